#pragma once

#include <QByteArrayView>
#include <QStringView>

/// The order of text keys in indexes. The platform compares with the rules of
/// the Windows locale; this follows those rules for Latin text: punctuation
/// and symbols first, then digits, then letters, an accented letter beside
/// its plain one, lower case before upper case when nothing else differs.
/// Without regard to case, two texts are equal when they differ only in case.
namespace Collation {

/// Compares two Windows-1252 texts. Returns <0, 0 or >0. Case-sensitive
/// comparison gives 0 only for identical bytes.
int compare(QByteArrayView a, QByteArrayView b, bool caseInsensitive);

/// The same for UTF-16 text (wide string fields).
int compare(QStringView a, QStringView b, bool caseInsensitive);

} // namespace Collation
