#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

/// Text separated by `;`, `,` or tabs, as spreadsheets save it ("CSV"):
/// fields in double quotes may hold the separator, line breaks and doubled
/// quotes; lines end in CR LF or LF. Brazilian spreadsheets write `;` and
/// Windows-1252; others write `,` and UTF-8, with or without a byte order
/// mark.
namespace CsvReader {

enum class Encoding
{
    Windows1252,
    Utf8
};

/// One record of the file and the line (from 1) where it begins; a quoted
/// field with line breaks makes the next record begin further down.
struct Record
{
    int line = 0;
    QStringList fields;
    /// A quote opened in this record and never closed: the rest of the text
    /// went into its last field, up to `lastLine`.
    bool unclosedQuote = false;
    int lastLine = 0;
};

/// The largest file read: far above any stock list, so that a wrong file
/// (a disk image, a video) is refused before it is read.
constexpr qint64 MaxFileSize = 128ll * 1024 * 1024;

/// Decodes a file's bytes: UTF-8 when it begins with the byte order mark
/// (which is dropped) or when every byte is valid UTF-8, otherwise
/// Windows-1252. `encoding` receives what was chosen. The end-of-file mark
/// of old DOS programs (Ctrl+Z, 0x1A) at the end is no text.
QString decode(QByteArrayView bytes, Encoding *encoding = nullptr);

/// The separator of a text: of `;`, tab and `,`, the one found outside
/// quotes on the most of the first lines, the same number of times on each;
/// `;` when none is.
QChar detectSeparator(QStringView text);

/// Splits a text into records. An unclosed quote runs to the end of the
/// text, as spreadsheets read it.
QList<Record> parse(QStringView text, QChar separator);

/// A field as a record line holds it: quoted when it has the separator, a
/// quote, a line break or blanks at its ends.
QString quoted(const QString &field, QChar separator);

} // namespace CsvReader
