#pragma once

#include <QString>
#include <QStringView>

#include <optional>

/// A number as a person writes it, in a grid cell or a spreadsheet's cell:
/// one rule for every place the suite reads one. With the decimal comma of
/// a Brazilian system, "1.234,56": the comma begins the decimals and a dot
/// groups the whole part by thousands (so "1.500" is fifteen hundred); the
/// other way round with a decimal point ("1,234.56"). Blanks around it, a
/// sign ("-", "+", the dashes "–" and "−" that spreadsheets write, or the
/// parentheses of accounting) before or after the currency "R$" are taken.
/// A text that does not read one way only under that rule ("1.5", "1,2,3",
/// "1.234.5") is refused: the message says how to write it.
namespace WrittenNumber {

struct Number
{
    bool negative = false;
    /// The whole part's digits without leading zeros ("" for zero).
    QString whole;
    /// The decimals as written, trailing zeros included.
    QString fraction;

    /// The number as plain text that reads back exactly, "-1234.5", "0.05":
    /// a point before the decimals, no grouping; never "-0".
    QString plainText() const;
    bool isZero() const;
};

/// The number in `text`, written with `decimalMark` (',' or '.'), or
/// nullopt with the reason in `problem` ("não é um número", with a hint
/// when the text reads with the other mark). An empty text is no number.
std::optional<Number> read(QStringView text, QChar decimalMark, QString *problem = nullptr);

/// Whether `text` reads as a number with `decimalMark`: read(), without
/// building the number.
bool reads(QStringView text, QChar decimalMark);

/// How a number is written with this mark, for messages: "use vírgula
/// para os decimais e ponto só entre os milhares, como em "1.234,56"".
QString howToWrite(QChar decimalMark);

} // namespace WrittenNumber
