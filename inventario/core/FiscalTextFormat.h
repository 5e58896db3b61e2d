#pragma once

#include <QDate>
#include <QString>

namespace inventario {

class ExactDecimal;

/// The field rules of the inventory's fiscal text file. Every rule gives a
/// text of exactly its width, so that each record keeps its layout's columns.
namespace FiscalTextFormat {

/// The text followed by blanks up to width characters; a longer text is cut
/// to width.
QString CompletaBrancos(const QString &text, int width);

/// The integral number in plain decimal digits with "0" put in front up to
/// width characters. The generator only writes non-negative numbers.
QString ZerosEsquerda(double number, int width);

/// The number with `decimals` implied decimals: its exact decimal value
/// times ten `decimals` times, the fraction dropped (toward zero, never
/// rounded: 0,285 with two decimals gives 28), written in plain digits and
/// zero-padded to width; of a longer result only the rightmost width digits
/// are kept. Throws DuvError for a negative number, which no numeric field
/// of the layout can hold.
QString FormataNumero(int decimals, int width, const ExactDecimal &number);

/// The same for the decimal that a double stands for
/// (ExactDecimal::fromDouble(): 0.59 is 0,59, never 0,5899...). Also throws
/// DuvError for infinity and NaN.
QString FormataNumero(int decimals, int width, double number);

/// The position of the first control character of the text (a line end, a
/// tab, any of U+0000-U+001F and U+007F-U+009F), or -1. A record of the
/// file holds none: a line end would split it in two.
qsizetype firstControlCharacter(QStringView text);
/// "U+000D": a character named for a message.
QString codePoint(QChar c);

/// YYYYMMDD.
QString DataAAAAMMDD(const QDate &date);

/// The last day of the date's month.
QDate UltimoDiaMes(const QDate &date);

} // namespace FiscalTextFormat

} // namespace inventario
