#pragma once

// Names shared by the XML reader and writer. Not part of the library's
// interface.

#include "FieldDef.h"

#include <QString>

#include <optional>

namespace XmlFormat {

/// The fieldtype word of a kind ("string", "i4", "bin.hex", ...); empty for
/// the kinds the XML form lacks (LargeUInt, Extended).
QString fieldType(FieldType type);

/// The Type word of a <PARAM> for a parameter type word: "i1" ... "ui8" for
/// plain integers, otherwise the type word in hexadecimal ("0x00820002").
/// With a name, bit 31 (round trip) is left out: it goes in Roundtrip.
QString parameterType(quint32 typeWord);
/// The type word of a <PARAM>'s Type: the integer names, BooleanTypeName,
/// StringTypeName, FloatTypeName, the date and time names, or a type word in
/// hexadecimal.
std::optional<quint32> parameterTypeWord(const QString &type);

/// The platform's Type words of <PARAM> values that are not integers:
/// TRUE/FALSE (stored 01 00 / 00 00), text (stored as SUBTYPE is), a float.
inline constexpr QStringView BooleanTypeName = u"boolean";
inline constexpr QStringView StringTypeName = u"string";
inline constexpr QStringView FloatTypeName = u"r8";
/// Days, times and timestamps, written as the fields of those kinds are.
inline constexpr QStringView DateTypeName = u"date";
inline constexpr QStringView TimeTypeName = u"time";
inline constexpr QStringView DateTimeTypeName = u"dateTime";
/// Wide text (stored UTF-16LE after a 2-byte length in bytes) and bytes
/// (stored after a 4-byte length, written in base64).
inline constexpr QStringView WideStringTypeName = u"string.uni";
inline constexpr QStringView BytesTypeName = u"bin.hex";

/// The fieldtype of a structured (ADT) field of an old file: a <FIELD>
/// holding its children's <FIELD>s inside <FIELDS>.
inline constexpr QStringView AdtTypeName = u"adt";

/// Known table parameters written as attributes of <PARAMS>, with the type
/// word each must have to be written so.
std::optional<quint32> knownParameterType(const QString &name);

/// A field name as an XML attribute name: the characters that cannot be in
/// one become "_".
QString attributeName(const QString &fieldName);

} // namespace XmlFormat
