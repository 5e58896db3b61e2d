#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

/// Windows-1252 ("ANSI" on Brazilian and Western Windows), the code page of
/// every file the suite reads or writes. Every byte decodes to one UTF-16
/// unit: 0x80-0x9F as Windows maps them (0x80 "€", 0x96 "–", ...), and the
/// five bytes Windows leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) to the
/// control characters of the same number, so that they round-trip.
namespace Windows1252 {

/// The character for one byte.
char16_t toUnicode(unsigned char byte);

/// The byte for one character, or -1 when Windows-1252 has none.
int fromUnicode(char16_t ch);

/// Decodes bytes; never fails.
QString decode(QByteArrayView bytes);

/// Encodes text. Throws EncodingError naming the first character that the
/// code page cannot hold; never substitutes "?".
QByteArray encode(QStringView text);

/// True when encode() would succeed.
bool canEncode(QStringView text);

} // namespace Windows1252
