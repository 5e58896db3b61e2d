#pragma once

#include <QDate>
#include <QString>

/// The field rules of the inventory's fiscal text file. Every rule gives a
/// text of exactly its width, so that each record keeps its layout's columns.
namespace FiscalTextFormat {

/// The text followed by blanks up to width characters; a longer text is cut
/// to width.
QString CompletaBrancos(const QString &text, int width);

/// The integral number in plain decimal digits with "0" put in front up to
/// width characters. The generator only writes non-negative numbers.
QString ZerosEsquerda(double number, int width);

/// number multiplied by ten `decimals` times (each product a 64-bit double),
/// its fraction dropped (toward zero, no rounding), written in plain digits
/// and zero-padded to width; of a longer result only the rightmost width
/// digits are kept. Throws DuvError for a negative or non-finite number,
/// which no numeric field of the layout can hold.
QString FormataNumero(int decimals, int width, double number);

/// YYYYMMDD.
QString DataAAAAMMDD(const QDate &date);

/// The last day of the date's month.
QDate UltimoDiaMes(const QDate &date);

} // namespace FiscalTextFormat
