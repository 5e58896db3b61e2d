#pragma once

#include "FieldDef.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

/// How values pass between the kinds of field: what TableCursor::setValue() stores,
/// and how text(), number() and integer() read a value.
namespace ValueConversion {

/// The value that a field stores for a value of any kind (null for a null
/// QVariant, and for empty text in text, bytes and blob fields), already cut
/// to the field's width. Throws TableError naming the field when the value
/// cannot be converted, EncodingError when text does not fit Windows-1252.
QVariant toField(const FieldDef &def, const QVariant &value);

/// A stored value (or null) as text; see Table::text().
QString text(const FieldDef &def, const QVariant &value);
/// A stored value (or null) as a number; see Table::number().
double number(const FieldDef &def, const QVariant &value);
/// A stored value (or null) as a whole number; see Table::integer().
qint64 integer(const FieldDef &def, const QVariant &value);

/// Any value as text, by its own kind (the rules of Table::text()).
QString textOf(const QVariant &value);

/// A date-time's offset from UTC as "+HH:MM" or "-HH:MM", as every text
/// form of the suite writes it.
QString zoneText(const QDateTime &value);

/// A double as the platform prints it: up to `digits` significant digits,
/// "." for the point, an exponent only for very large or small numbers
/// ("1E20").
QString formatDouble(double value, int digits = 15);

/// Parses a number written by a person: blanks around it, "." or "," as the
/// decimal point, an optional exponent. nullopt when it is not a number.
std::optional<double> parseNumber(QStringView text);

/// The exact text of a decimal from its digits (integer part then `places`
/// fraction digits, leading zeros allowed): "-12.50", "0.05", "7"; a value
/// of zero is never negative.
QString decimalText(QString digits, int places, bool negative);

} // namespace ValueConversion
