/*
 * Holds the rules of the field kinds as one constant table and answers questions from it. When a
 * field is made, maxWidth() limits its width and typeWordFor() turns that width into a type word;
 * when one is read, fromStored() picks the row by base, size, varying bit and subtype, using
 * readsForm() and readsSubtype(), and storedWidth() then gets the width back. fromXml() searches
 * the same table by XML type name. The searches go through the rows in order, so the order of rows
 * matters as well as their content.
 */
#include "FieldKind.h"

#include <limits>

using namespace PacketFormat;

namespace {

constexpr qint32 Int32Min = std::numeric_limits<qint32>::min();
constexpr qint32 Int32Max = std::numeric_limits<qint32>::max();
constexpr quint32 UInt32Max = std::numeric_limits<quint32>::max();
constexpr quint32 AnyPrefix = sizeBits({1, 2, 4});
/// Varying values of fewer bytes than this are stored with a 1-byte
/// length, wider ones with a 2-byte length.
constexpr qint64 ShortPrefixLimit = 255;

} // namespace

// One row per FieldType, in its order.
// clang-format off
constexpr FieldKind FieldKinds::Table[FieldKinds::Count] = {
    {.type = FieldType::String, .name = u"String", .value = FieldValue::Text,
     .storage = FieldStorage::Text, .base = ZString, .width = FieldWidth::Varying,
     .fixedForm = FixedForm::WidthSize, .prefixes = AnyPrefix, .xmlType = u"string"},
    {.type = FieldType::FixedChar, .name = u"FixedChar", .value = FieldValue::Text,
     .storage = FieldStorage::Text, .base = ZString, .width = FieldWidth::Varying,
     .subtype = u"FixedChar", .readSubtypes = {u"FixedChar"},
     .fixedForm = FixedForm::WidthSize, .prefixes = AnyPrefix, .xmlType = u"string",
     .xmlSubtype = XmlSubtype::Own},
    {.type = FieldType::WideString, .name = u"WideString", .value = FieldValue::Text,
     .storage = FieldStorage::WideText, .base = Unicode, .width = FieldWidth::Varying, .unit = 2,
     .fixedForm = FixedForm::WidthSize, .prefixes = AnyPrefix, .xmlType = u"string.uni"},

    {.type = FieldType::ShortInt, .name = u"ShortInt", .value = FieldValue::Integer,
     .storage = FieldStorage::Signed, .base = Int, .size = 1, .sizes = sizeBits({1}),
     .min = -128, .max = 127, .xmlType = u"i1"},
    {.type = FieldType::SmallInt, .name = u"SmallInt", .value = FieldValue::Integer,
     .storage = FieldStorage::Signed, .base = Int, .size = 2, .sizes = sizeBits({2}),
     .min = -32768, .max = 32767, .xmlType = u"i2"},
    {.type = FieldType::Integer, .name = u"Integer", .value = FieldValue::Integer,
     .storage = FieldStorage::Signed, .base = Int, .size = 4, .sizes = sizeBits({4}),
     .min = Int32Min, .max = Int32Max, .xmlType = u"i4"},
    {.type = FieldType::LargeInt, .name = u"LargeInt", .value = FieldValue::Integer,
     .storage = FieldStorage::Signed, .base = Int, .size = 8, .sizes = sizeBits({8}),
     .xmlType = u"i8"},
    {.type = FieldType::Byte, .name = u"Byte", .value = FieldValue::Integer,
     .storage = FieldStorage::Unsigned, .base = UInt, .size = 1, .sizes = sizeBits({1}),
     .min = 0, .max = 255, .xmlType = u"ui1"},
    {.type = FieldType::Word, .name = u"Word", .value = FieldValue::Integer,
     .storage = FieldStorage::Unsigned, .base = UInt, .size = 2, .sizes = sizeBits({2}),
     .min = 0, .max = 65535, .xmlType = u"ui2"},
    {.type = FieldType::LongWord, .name = u"LongWord", .value = FieldValue::Integer,
     .storage = FieldStorage::Unsigned, .base = UInt, .size = 4, .sizes = sizeBits({4}),
     .min = 0, .max = UInt32Max, .xmlType = u"ui4"},
    // The XML form has no 64-bit unsigned integers.
    {.type = FieldType::LargeUInt, .name = u"LargeUInt", .value = FieldValue::Unsigned64,
     .storage = FieldStorage::Unsigned, .base = UInt, .size = 8, .sizes = sizeBits({8})},
    {.type = FieldType::AutoInc, .name = u"AutoInc", .value = FieldValue::Integer,
     .storage = FieldStorage::Signed, .base = Int, .size = 4, .subtype = u"Autoinc",
     .attributes = FieldDef::ReadOnly, .readSubtypes = {u"Autoinc"}, .sizes = sizeBits({4}),
     .min = Int32Min, .max = Int32Max, .xmlType = u"i4", .xmlSubtype = XmlSubtype::Own},

    {.type = FieldType::Boolean, .name = u"Boolean", .value = FieldValue::Boolean,
     .storage = FieldStorage::Boolean, .base = Bool, .size = 2, .sizes = sizeBits({1, 2, 4, 8}),
     .xmlType = u"boolean"},

    {.type = FieldType::Float, .name = u"Float", .value = FieldValue::Real,
     .storage = FieldStorage::Float, .base = Float, .size = 8, .sizes = sizeBits({8}),
     .xmlType = u"r8"},
    {.type = FieldType::Currency, .name = u"Currency", .value = FieldValue::Real,
     .storage = FieldStorage::Float, .base = Float, .size = 8, .subtype = u"Money",
     .readSubtypes = {u"Money"}, .sizes = sizeBits({8}), .xmlType = u"r8",
     .xmlSubtype = XmlSubtype::Own},
    {.type = FieldType::Single, .name = u"Single", .value = FieldValue::Real,
     .storage = FieldStorage::Float, .base = PacketFormat::Single, .size = 4,
     .sizes = sizeBits({4}), .otherBase = Float, .digits = SingleDigits, .xmlType = u"r4"},
    // The XML form has no 80-bit floats.
    {.type = FieldType::Extended, .name = u"Extended", .value = FieldValue::Real,
     .storage = FieldStorage::Extended, .base = Float, .size = 10, .sizes = sizeBits({10})},

    {.type = FieldType::Bcd, .name = u"BCD", .value = FieldValue::Decimal,
     .storage = FieldStorage::Bcd, .base = PacketFormat::Bcd, .size = BcdStoredSize,
     .width = FieldWidth::Precision, .fixedForm = FixedForm::AnySize, .xmlType = u"fixed"},
    {.type = FieldType::FmtBcd, .name = u"FMTBcd", .value = FieldValue::Decimal,
     .storage = FieldStorage::Bcd, .base = PacketFormat::FmtBcd, .size = BcdStoredSize,
     .width = FieldWidth::Precision, .fixedForm = FixedForm::AnySize, .xmlType = u"fixedFMT"},

    {.type = FieldType::Date, .name = u"Date", .value = FieldValue::Date,
     .storage = FieldStorage::DayNumber, .base = PacketFormat::Date, .size = 4,
     .sizes = sizeBits({4}), .xmlType = u"date"},
    {.type = FieldType::Time, .name = u"Time", .value = FieldValue::Time,
     .storage = FieldStorage::Milliseconds, .base = PacketFormat::Time, .size = 4,
     .sizes = sizeBits({4}), .xmlType = u"time"},
    {.type = FieldType::DateTime, .name = u"DateTime", .value = FieldValue::DateTime,
     .storage = FieldStorage::TimeStamp, .base = TimeStamp, .size = 8, .sizes = sizeBits({8}),
     .xmlType = u"dateTime"},
    {.type = FieldType::SqlTimeStamp, .name = u"SQLTimeStamp", .value = FieldValue::DateTime,
     .storage = FieldStorage::SqlStamp, .base = PacketFormat::SqlTimeStamp, .size = 16,
     .sizes = sizeBits({16}), .xmlType = u"SQLdateTime"},
    {.type = FieldType::SqlTimeStampOffset, .name = u"SQLTimeStampOffset",
     .value = FieldValue::DateTimeOffset, .storage = FieldStorage::SqlStampZone,
     .base = PacketFormat::SqlTimeStampOffset, .size = 20, .sizes = sizeBits({20}),
     .xmlType = u"SQLdateTimeOffset"},

    // Bytes, var-bytes, memos and blobs share the BYTES base type, and in
    // the XML form bin.hex; SUBTYPE and WIDTH tell them apart.
    {.type = FieldType::Bytes, .name = u"Bytes", .value = FieldValue::Bytes,
     .storage = FieldStorage::Bytes, .base = PacketFormat::Bytes, .width = FieldWidth::InSize,
     .fixedForm = FixedForm::WidthSize, .xmlType = u"bin.hex",
     .xmlSubtype = XmlSubtype::Marker, .xmlMarker = u"Bytes"},
    {.type = FieldType::VarBytes, .name = u"VarBytes", .value = FieldValue::Bytes,
     .storage = FieldStorage::Bytes, .base = PacketFormat::Bytes, .width = FieldWidth::Varying,
     .fixedForm = FixedForm::None, .prefixes = sizeBits({1, 2}), .xmlType = u"bin.hex",
     .xmlSubtype = XmlSubtype::Marker},
    {.type = FieldType::Memo, .name = u"Memo", .value = FieldValue::Text,
     .storage = FieldStorage::Memo, .base = PacketFormat::Bytes, .size = 4,
     .width = FieldWidth::Declared, .subtype = u"Text",
     .readSubtypes = {u"Text", u"HMemo", u"Formatted"}, .fixedForm = FixedForm::None,
     .prefixes = sizeBits({4}), .xmlType = u"bin.hex", .xmlSubtype = XmlSubtype::Own},
    {.type = FieldType::WideMemo, .name = u"WideMemo", .value = FieldValue::Text,
     .storage = FieldStorage::WideMemo, .base = PacketFormat::Bytes, .size = 4,
     .width = FieldWidth::Declared, .unit = 2, .subtype = u"WideText",
     .readSubtypes = {u"WideText"}, .fixedForm = FixedForm::None, .prefixes = sizeBits({4}),
     .xmlType = u"bin.hex", .xmlSubtype = XmlSubtype::Own},
    {.type = FieldType::Blob, .name = u"Blob", .value = FieldValue::Bytes,
     .storage = FieldStorage::Bytes, .base = PacketFormat::Bytes, .size = 4,
     .width = FieldWidth::Declared, .subtype = u"Binary", .fixedForm = FixedForm::None,
     .prefixes = sizeBits({4}), .xmlType = u"bin.hex", .xmlSubtype = XmlSubtype::CatchAll},
};
// clang-format on

namespace {

constexpr const FieldKind (&Kinds)[FieldKinds::Count] = FieldKinds::Table;

// Row i must hold the kind whose enum value is i: String is row 0, FixedChar row 1. The assertion
// below runs this at compile time, so a misplaced row stops the build.
constexpr bool inFieldTypeOrder()
{
    for (size_t i = 0; i < std::size(Kinds); ++i) {
        if (size_t(Kinds[i].type) != i)
            return false;
    }
    return true;
}
static_assert(inFieldTypeOrder(), "one row per FieldType, in its order");

// The size can come straight from a file's type word, and shifting a 32-bit value by 32 or more is
// undefined, so such sizes count as not listed. A size of 4 tests the mask 0x10.
constexpr bool hasBit(quint32 bits, quint32 size)
{
    return size < 32 && (bits & (quint32(1) << size)) != 0;
}

} // namespace

// What goes into the size part of the word depends on the width rule: the size of the length
// prefix, the width itself, or a size fixed by the kind. storedWidth() does the reverse and has to
// change along with it.
quint32 FieldKind::typeWordFor(int fieldWidth) const
{
    switch (width) {
    case FieldWidth::Varying:
        // The limit is in bytes, so the width is first multiplied by the unit: a WideString of 127
        // characters takes 254 bytes and a 1-byte prefix, one of 128 takes 256 bytes and a 2-byte
        // prefix.
        return typeWord(base, qint64(fieldWidth) * unit < ShortPrefixLimit ? 1 : 2, true);
    case FieldWidth::InSize:
        return typeWord(base, quint32(fieldWidth));
    case FieldWidth::Declared:
        // The size is that of the length prefix, 4 for memos and blobs; the declared width is not
        // in the word and is kept only as the WIDTH parameter.
        return typeWord(base, size, true);
    case FieldWidth::Precision: {
        // The platform's size: the precision and places bytes and the digit
        // bytes the precision needs (19 digits: 0x0C), whatever is stored.
        const int digits = fieldWidth < 1 || fieldWidth > BcdMaxDigits ? BcdMaxDigits : fieldWidth;
        // Two digits share a byte and an odd one takes a byte of its own: 5 digits give 2 + 3 = 5,
        // and the full 32 give 2 + 16 = 18.
        return typeWord(base, quint32(2 + (digits + 1) / 2));
    }
    case FieldWidth::None:
        break;
    }
    return typeWord(base, size);
}

bool FieldKind::readsForm(quint32 storedBase, quint32 storedSize, bool varying) const
{
    // In a varying word the size is that of the length prefix, so it is held against prefixes and
    // not sizes. This is what parts var-bytes (1 or 2) from memos and blobs (4), which share a
    // base.
    if (varying)
        return storedBase == base && hasBit(prefixes, storedSize);
    // Single has a base of its own but is also read from the Float base when the size is 4; sizes
    // 8 and 10 belong to other rows.
    if (otherBase != 0 && storedBase == otherBase)
        return hasBit(sizes, storedSize);
    if (storedBase != base)
        return false;
    switch (fixedForm) {
    // Var-bytes, memos and blobs are read only as varying values, so a fixed BYTES word is left to
    // Bytes.
    case FixedForm::None:
        return false;
    case FixedForm::Listed:
        return hasBit(sizes, storedSize);
    case FixedForm::WidthSize:
        // The size has to be a whole number of units: for WideString 20 bytes make 10 characters,
        // while 21 are refused. A size of 0 would give a width of 0.
        return storedSize != 0 && storedSize % quint32(unit) == 0;
    case FixedForm::AnySize:
        return true;
    }
    return false;
}

bool FieldKind::readsSubtype(QStringView storedSubtype) const
{
    for (QStringView name : readSubtypes) {
        // A kind with fewer names than the array has places leaves the rest empty; without the
        // first test a field with no SUBTYPE would match them.
        if (!name.isEmpty() && storedSubtype.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

int FieldKind::maxWidth() const
{
    switch (width) {
    case FieldWidth::None:
        return 0;
    case FieldWidth::Varying:
        // MaxFieldWidth counts bytes, so a kind with 2-byte units may have half as many
        // characters.
        return MaxFieldWidth / unit;
    case FieldWidth::Precision:
        return BcdMaxDigits;
    case FieldWidth::InSize:
    case FieldWidth::Declared:
        break;
    }
    return MaxFieldWidth;
}

int FieldKind::storedWidth(quint32 storedSize, bool varying, std::optional<qint64> declared) const
{
    // A declared width of 0, below 0 or above the maximum is treated as if the file had none.
    const bool declaredFits = declared && *declared >= 1 && *declared <= maxWidth();
    switch (width) {
    case FieldWidth::None:
        return 0;
    case FieldWidth::Varying:
        // A fixed form states its byte size in the word, and WIDTH is ignored: 20 bytes of
        // WideString are 10 characters.
        if (!varying)
            return int(storedSize) / unit;
        // A WideString with a 1-byte prefix and no WIDTH gets 254 / 2 = 127 characters, which
        // typeWordFor() turns into a 1-byte prefix again.
        if (declaredFits)
            return int(*declared);
        // Without a WIDTH of 1 or more the length prefix is the only width
        // the file states: the widest field written with that prefix, so
        // that the field is written back, in either form, as it was read.
        return int((storedSize == 1 ? ShortPrefixLimit - 1 : MaxFieldWidth) / unit);
    case FieldWidth::InSize:
        return int(storedSize);
    case FieldWidth::Precision:
        return declaredFits ? int(*declared) : BcdMaxDigits;
    case FieldWidth::Declared:
        return declaredFits ? int(*declared) : 0;
    }
    return 0;
}

namespace FieldKinds {

// A row that names the subtype wins wherever it stands; failing that, the first fitting row
// without subtype names is taken, or null if there is none. The result points into the constant
// table, so the caller must not free it, and knownBase must not be null, as it is written without
// a test.
const FieldKind *fromStored(quint32 typeWord, QStringView subtype, bool *knownBase)
{
    const quint32 base = baseOf(typeWord);
    const quint32 size = sizeOf(typeWord);
    const bool varying = isVarying(typeWord);
    // The kind without readSubtypes that has the form, unless a kind with
    // readSubtypes names the subtype.
    const FieldKind *plain = nullptr;
    *knownBase = false;
    for (const FieldKind &kind : Kinds) {
        // An otherBase of 0 means that the kind has no second base, so it is ruled out before the
        // comparison; a stored base of 0 must not match it.
        if (kind.base != base && (kind.otherBase == 0 || kind.otherBase != base))
            continue;
        *knownBase = true;
        // knownBase is already set here, so that the caller can tell a known base in a form that
        // no kind reads from a base that no kind has.
        if (!kind.readsForm(base, size, varying))
            continue;
        if (kind.readSubtypes[0].isEmpty()) {
            // The search goes on after a plain match, since a row naming the subtype may follow: a
            // 4-byte integer with SUBTYPE Autoinc meets Integer first and AutoInc later. BYTES
            // with a 4-byte prefix and an unlisted subtype ends up as Blob.
            if (!plain)
                plain = &kind;
        } else if (kind.readsSubtype(subtype)) {
            return &kind;
        }
    }
    return plain;
}

const FieldKind *fromXml(QStringView xmlType, QStringView subtype, bool hasWidth)
{
    for (const FieldKind &kind : Kinds) {
        // LargeUInt and Extended have no XML type and are skipped, so no XML field is read as
        // either of them, not even one with an empty type name.
        if (kind.xmlType.isEmpty() || kind.xmlType != xmlType)
            continue;
        // A marker names its kind; var-bytes are marked by a width and no
        // SUBTYPE at all.
        if (kind.xmlSubtype == XmlSubtype::Marker &&
            (subtype != kind.xmlMarker || (kind.xmlMarker.isEmpty() && !hasWidth)))
            continue;
        return &kind;
    }
    return nullptr;
}

} // namespace FieldKinds
