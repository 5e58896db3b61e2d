#pragma once

// What each kind of field is, stated once: its name, its value in memory,
// how it is stored in the binary packet (type word, width rule, SUBTYPE),
// which stored forms read back as it, its range, and its XML form. The
// definition (FieldDef), the binary reader and writer (RecordCodec), the XML
// reader and writer and the conversions (ValueConversion) read this table
// instead of switching on FieldType. Not part of the library's interface.
//
// A new kind is a new FieldType and one row in FieldKinds (FieldKind.cpp);
// a kind that stores its value differently also needs a Storage, which
// RecordCodec encodes and decodes.

#include "FieldDef.h"
#include "PacketFormat.h"

#include <QStringView>

#include <array>
#include <limits>
#include <optional>
#include <span>

/// How a value lies in a record of the binary packet.
enum class FieldStorage : quint8
{
    Text,      ///< 8-bit text, trailing 0 bytes dropped; empty text is one 0 byte
    Memo,      ///< 8-bit text of any length, kept as stored
    WideText,  ///< UTF-16LE text, trailing 0 characters dropped
    WideMemo,  ///< UTF-16LE text of any length
    Signed,    ///< little-endian signed integer of the type word's size
    Unsigned,  ///< little-endian unsigned integer of the type word's size
    Boolean,   ///< integer of the type word's size, 0 = false (true: 1, as the platform writes it)
    Float,     ///< IEEE float of 4 or 8 bytes (the type word's size)
    Extended,  ///< 80-bit float
    Bcd,       ///< the 18-byte decimal
    DayNumber, ///< i32 day, 1 = 0001-01-01
    Milliseconds, ///< i32 milliseconds after midnight
    TimeStamp,    ///< double: day number x 86 400 000 + milliseconds
    SqlStamp,     ///< 16 bytes, field by field
    SqlStampZone, ///< SqlStamp and the zone's hours and minutes
    Bytes,        ///< raw bytes
};

/// Whether a stored value of this storage can be impossible, so that a
/// reader must check it (dates, times, decimals, odd UTF-16 lengths).
constexpr bool storageIsChecked(FieldStorage storage)
{
    switch (storage) {
    case FieldStorage::WideText:
    case FieldStorage::WideMemo:
    case FieldStorage::Bcd:
    case FieldStorage::DayNumber:
    case FieldStorage::Milliseconds:
    case FieldStorage::TimeStamp:
    case FieldStorage::SqlStamp:
    case FieldStorage::SqlStampZone:
        return true;
    default:
        return false;
    }
}

/// What the width of a field means and how it shapes the stored form.
enum class FieldWidth : quint8
{
    None,      ///< no width: the type word's size is the kind's `size`
    Varying,   ///< up to width characters of `unit` bytes (required, 1 to 65535 / unit):
               ///< varying, with a 1-byte length below 255 bytes, else 2; WIDTH stored
    InSize,    ///< exactly width bytes (required): the type word's size; no WIDTH
    Precision, ///< digits of a decimal (1 to 32; 0 means 32), with DECIMALS; WIDTH stored
    Declared,  ///< the declared size of a memo or blob (0: none), stored as WIDTH when given
};

/// Which sizes of the non-varying form of the kind's base type read back as
/// the kind.
enum class FixedForm : quint8
{
    None,      ///< the kind is only stored varying
    Listed,    ///< the sizes in FieldKind::sizes
    WidthSize, ///< any non-zero multiple of `unit`: the width in the type word
    AnySize,   ///< any size (decimals are 18 bytes whatever the type word says)
};

/// How the XML form's SUBTYPE attribute of the kind is chosen.
enum class XmlSubtype : quint8
{
    Parameter, ///< none of its own: a stored SUBTYPE parameter may stand there
    Own,       ///< the field's subtype when it is one of readSubtypes, else `subtype`
    CatchAll,  ///< the field's subtype unless it would read back as another kind
               ///< of the same XML type, else `subtype`
    Marker,    ///< exactly `xmlMarker`, which tells the kind apart and is not a
               ///< stored parameter (fixed bytes: "Bytes"; var-bytes: none)
};

/// Bit n set: size n (below 32 bytes).
constexpr quint32 sizeBits(std::initializer_list<int> sizes)
{
    quint32 bits = 0;
    for (int size : sizes)
        bits |= quint32(1) << size;
    return bits;
}

/// One kind of field. Rows are in FieldKinds, in FieldType order.
struct FieldKind
{
    FieldType type;
    /// The kind's name as the suite prints it ("String", "BCD", ...).
    QStringView name;
    FieldValue value;
    FieldStorage storage;

    // The stored form: type word and parameters.

    /// The base type written in the type word.
    quint32 base;
    /// The type word's size when the width does not give it (FieldWidth::None:
    /// the value's bytes; Precision: 18 for 32 digits, see typeWordFor(); Declared: the 4-byte
    /// length prefix).
    quint32 size = 0;
    FieldWidth width = FieldWidth::None;
    /// Bytes per character of text (2 for UTF-16); 1 for everything else.
    int unit = 1;
    /// The SUBTYPE parameter written for the kind; empty for none.
    QStringView subtype = {};
    /// Attributes every field of the kind has (AutoInc is read-only).
    quint16 attributes = 0;

    // Reading the stored form: which type words and subtypes give the kind.

    /// The stored subtypes (compared without regard to case) that make a
    /// stored form this kind rather than the kind without readSubtypes that
    /// shares the form; empty for that kind.
    std::array<QStringView, 3> readSubtypes = {};
    FixedForm fixedForm = FixedForm::Listed;
    /// FixedForm::Listed: the sizes read, as sizeBits().
    quint32 sizes = 0;
    /// The length-prefix widths of the varying form read, as sizeBits(); 0
    /// when the kind is never varying.
    quint32 prefixes = 0;
    /// Another base type whose Listed sizes read as the kind (a 4-byte FLOAT
    /// is a Single); 0 for none.
    quint32 otherBase = 0;

    // Values.

    /// FieldValue::Integer: the range a value must fall in.
    qint64 min = std::numeric_limits<qint64>::min();
    qint64 max = std::numeric_limits<qint64>::max();
    /// FieldValue::Real: the significant digits of the text of a value;
    /// SingleDigits also rounds every value to 32-bit precision.
    int digits = 15;

    // The XML form.

    /// The fieldtype word; empty when the XML form lacks the kind.
    QStringView xmlType = {};
    XmlSubtype xmlSubtype = XmlSubtype::Parameter;
    /// XmlSubtype::Marker: the SUBTYPE attribute that marks the kind.
    QStringView xmlMarker = {};

    /// The type word a new field of the kind with this width stores.
    quint32 typeWordFor(int fieldWidth) const;
    /// Whether a stored type word's base, size and varying bit fit the kind.
    bool readsForm(quint32 storedBase, quint32 storedSize, bool varying) const;
    /// Whether a stored subtype selects the kind (readSubtypes).
    bool readsSubtype(QStringView storedSubtype) const;
    /// The largest width the kind takes (Varying, InSize, Declared).
    int maxWidth() const;
    /// The width of a stored field of the kind: its WIDTH parameter when
    /// that is in range, else what the stored form allows (a varying field
    /// without a WIDTH of 1 or more: the widest width written with its
    /// length prefix, 254 bytes with a 1-byte prefix, 65535 with a wider one).
    int storedWidth(quint32 storedSize, bool varying, std::optional<qint64> declared) const;
    bool isNumeric() const
    {
        return value == FieldValue::Integer || value == FieldValue::Unsigned64 ||
               value == FieldValue::Real || value == FieldValue::Decimal;
    }
};

/// The significant digits of a 32-bit float's text.
constexpr int SingleDigits = 7;
/// The largest width any field takes (WIDTH is a 16-bit number).
constexpr int MaxFieldWidth = 65535;

namespace FieldKinds {

/// One more than the last FieldType.
constexpr int Count = int(FieldType::Blob) + 1;

/// The rows, one per FieldType in its order (FieldKind.cpp).
extern const FieldKind Table[Count];

inline std::span<const FieldKind, Count> all()
{
    return std::span<const FieldKind, Count>(Table);
}

/// The row of a kind.
inline const FieldKind &of(FieldType type)
{
    return Table[size_t(type)];
}

/// The kind a stored type word and subtype describe; nullptr when none does.
/// `knownBase` tells whether some kind is stored with that base type (the
/// type word then does not agree with itself).
const FieldKind *fromStored(quint32 typeWord, QStringView subtype, bool *knownBase);

/// The kind an XML fieldtype word names, with its SUBTYPE and whether it has
/// a WIDTH (which tell the bin.hex kinds apart); nullptr when none.
const FieldKind *fromXml(QStringView xmlType, QStringView subtype, bool hasWidth);

} // namespace FieldKinds
