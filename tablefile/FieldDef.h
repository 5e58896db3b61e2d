#pragma once

#include "PacketParameter.h"

#include <QFlags>
#include <QList>
#include <QString>

/// The kinds of field a table holds, named as the platform's client dataset
/// names its field kinds. Each kind has one stored form in the file (its type
/// word) and one kind of value in memory (see Table::value()):
///
/// | kind                                  | value in memory                 |
/// |---------------------------------------|---------------------------------|
/// | String, FixedChar, WideString, Memo, WideMemo | QString                 |
/// | ShortInt, SmallInt, Integer, LargeInt, Byte, Word, LongWord, AutoInc | qint64 |
/// | LargeUInt                             | quint64                         |
/// | Boolean                               | bool                            |
/// | Float, Currency, Single, Extended     | double                          |
/// | Bcd, FmtBcd                           | QString, the exact decimal text ("-12.50") |
/// | Date                                  | QDate                           |
/// | Time                                  | QTime                           |
/// | DateTime, SqlTimeStamp                | QDateTime (UTC, that is without a zone) |
/// | SqlTimeStampOffset                    | QDateTime with its offset from UTC |
/// | Bytes, VarBytes, Blob                 | QByteArray                      |
///
/// Everything else about a kind (type word, width rule, range, XML form) is
/// stated once, in the table of FieldKind.cpp; a new kind is a value here
/// and a row there.
enum class FieldType
{
    String,             ///< 8-bit text up to width() characters
    FixedChar,          ///< as String, marked as fixed-length text
    WideString,         ///< UTF-16 text up to width() characters
    ShortInt,           ///< signed 8 bit
    SmallInt,           ///< signed 16 bit
    Integer,            ///< signed 32 bit
    LargeInt,           ///< signed 64 bit
    Byte,               ///< unsigned 8 bit
    Word,               ///< unsigned 16 bit
    LongWord,           ///< unsigned 32 bit
    LargeUInt,          ///< unsigned 64 bit
    AutoInc,            ///< signed 32 bit, numbered by the table on post
    Boolean,            ///< true or false
    Float,              ///< 64-bit floating point
    Currency,           ///< 64-bit floating point marked as money
    Single,             ///< 32-bit floating point
    Extended,           ///< 80-bit floating point (read as a double)
    Bcd,                ///< decimal, width() digits of precision, decimals() after the point
    FmtBcd,             ///< as Bcd
    Date,               ///< a day
    Time,               ///< a time of day to the millisecond
    DateTime,           ///< a day and a time to the millisecond
    SqlTimeStamp,       ///< a day and a time, stored field by field
    SqlTimeStampOffset, ///< as SqlTimeStamp, with an offset from UTC
    Bytes,              ///< exactly width() bytes
    VarBytes,           ///< up to width() bytes
    Memo,               ///< 8-bit text of any length
    WideMemo,           ///< UTF-16 text of any length
    Blob,               ///< bytes of any length (subtype() tells which kind)
};

/// The value a kind holds in memory (see FieldType) and so how values are
/// converted to it and written as text.
enum class FieldValue : quint8
{
    Text,           ///< QString
    Integer,        ///< qint64 within the kind's range
    Unsigned64,     ///< quint64
    Boolean,        ///< bool
    Real,           ///< double
    Decimal,        ///< QString, the exact decimal text
    Date,           ///< QDate
    Time,           ///< QTime
    DateTime,       ///< QDateTime without a zone (UTC)
    DateTimeOffset, ///< QDateTime with its offset from UTC
    Bytes,          ///< QByteArray
};

/// The kind's name as the suite prints it ("String", "Integer", "Date", ...).
QString fieldTypeName(FieldType type);

/// The definition of one field: name, kind, width, decimals and attributes,
/// and the parameters that the file stores with it.
class FieldDef
{
public:
    enum Attribute : quint16
    {
        Hidden = 0x0001,
        ReadOnly = 0x0002,
        Required = 0x0004, ///< a post with this field null is refused
        Link = 0x0008,
    };
    Q_DECLARE_FLAGS(Attributes, Attribute)

    FieldDef() = default;

    /// A field of the given kind. width: characters for String, FixedChar and
    /// WideString (required, 1 to 65535), bytes for Bytes and VarBytes
    /// (required), digits of precision for Bcd and FmtBcd (1 to 32; 0 means
    /// 32), the declared size for memos and blobs (0: none); ignored for the
    /// other kinds. decimals: digits after the point for Bcd and FmtBcd.
    /// Throws TableError for an empty name, a name that Windows-1252 cannot
    /// hold or that is longer than 255 bytes, or a width out of range.
    FieldDef(const QString &name, FieldType type, int width = 0, int decimals = 0);

    static FieldDef string(const QString &name, int width)
    {
        return FieldDef(name, FieldType::String, width);
    }
    static FieldDef integer(const QString &name) { return FieldDef(name, FieldType::Integer); }
    static FieldDef smallInt(const QString &name) { return FieldDef(name, FieldType::SmallInt); }
    static FieldDef float64(const QString &name) { return FieldDef(name, FieldType::Float); }
    static FieldDef currency(const QString &name) { return FieldDef(name, FieldType::Currency); }
    static FieldDef boolean(const QString &name) { return FieldDef(name, FieldType::Boolean); }
    static FieldDef date(const QString &name) { return FieldDef(name, FieldType::Date); }
    static FieldDef time(const QString &name) { return FieldDef(name, FieldType::Time); }
    static FieldDef dateTime(const QString &name) { return FieldDef(name, FieldType::DateTime); }
    static FieldDef memo(const QString &name) { return FieldDef(name, FieldType::Memo); }

    const QString &name() const { return m_name; }
    FieldType type() const { return m_type; }
    /// As given to the constructor (for a field read from a file: its WIDTH
    /// parameter, or the byte size of a fixed Bytes or non-varying string; a
    /// varying string or VarBytes whose WIDTH is missing, 0 or too large
    /// takes the widest width its length prefix is written for: 254 bytes
    /// with a 1-byte prefix, 65535 with a 2-byte one).
    int width() const { return m_width; }
    /// The most characters a text value of the field keeps: width() for the
    /// kinds whose width bounds their text (String, FixedChar, WideString;
    /// a longer text is cut to it when stored), 0 for every other kind (a
    /// memo's declared size bounds nothing; the rest hold no text).
    int textWidth() const;
    int decimals() const { return m_decimals; }
    /// The SUBTYPE parameter ("Text", "Binary", "Money", "Autoinc", ...);
    /// empty when there is none.
    const QString &subtype() const { return m_subtype; }

    Attributes attributes() const { return m_attributes; }
    FieldDef &setAttributes(Attributes attributes);
    bool isRequired() const { return m_attributes.testFlag(Required); }
    bool isReadOnly() const { return m_attributes.testFlag(ReadOnly); }

    /// Text kinds: String, FixedChar, WideString, Memo, WideMemo.
    bool isText() const;
    /// Integer kinds, floating-point kinds and decimals.
    bool isNumeric() const;
    /// The value the kind holds in memory, which tells how to show or
    /// convert it without naming every kind.
    FieldValue valueKind() const;

    // The stored form, for the readers and writers and for inspection.

    /// The 32-bit type word of the file (base type, size, varying bit).
    quint32 typeWord() const { return m_typeWord; }
    /// Every parameter stored with the field, in file order (WIDTH, DECIMALS,
    /// SUBTYPE and any other the file had, such as ORIGIN or PROVFLAGS).
    const QList<PacketParameter> &parameters() const { return m_parameters; }

    /// The field that a file describes. Throws TableError, with a Portuguese
    /// message naming the field, when the type word is not one of a kind
    /// above (structured fields, nested tables, arrays, references, unknown
    /// codes) or does not agree with itself.
    static FieldDef fromStored(const QString &name, quint32 typeWord, quint16 attributes,
                               const QList<PacketParameter> &parameters);

    bool operator==(const FieldDef &other) const = default;

private:
    QString m_name;
    FieldType m_type = FieldType::String;
    int m_width = 0;
    int m_decimals = 0;
    QString m_subtype;
    Attributes m_attributes;
    quint32 m_typeWord = 0;
    QList<PacketParameter> m_parameters;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(FieldDef::Attributes)
