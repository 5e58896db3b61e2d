#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

/// One optional parameter of a table file, at the level of a field or of the
/// whole table: a name, the type word that describes its value, and the value
/// exactly as stored after the type word (for an array the element count and
/// the elements, for a varying value its length prefix and bytes). Parameters
/// the suite does not interpret travel through read and write unchanged.
struct PacketParameter
{
    QString name;
    quint32 typeWord = 0;
    QByteArray value;

    bool operator==(const PacketParameter &other) const = default;

    /// A signed 32-bit integer parameter (type word 0x00010004), as LCID and
    /// AUTOINCVALUE are stored.
    static PacketParameter integer(const QString &name, qint32 value);
    /// The first parameter of that name (case ignored), or nullptr.
    static const PacketParameter *find(const QList<PacketParameter> &parameters, QStringView name);
    /// An array of unsigned 16-bit numbers (type word 0x00820002), as
    /// DEFAULT_ORDER, PRIMARY_KEY and UNIQUE_KEY are stored.
    static PacketParameter u16Array(const QString &name, const QList<quint16> &values);
    /// A parameter holding a 16-bit unsigned number (type word 0x00020002),
    /// as WIDTH and DECIMALS are stored.
    static PacketParameter u16(const QString &name, quint16 value);
    /// A text parameter stored as SUBTYPE is (type word 0x00490002, 2-byte
    /// length counting a terminating 0 byte). Throws EncodingError when the
    /// text has a character outside Windows-1252.
    static PacketParameter text(const QString &name, const QString &value);

    /// Whether the value has the layout its type word asks for, as the
    /// binary reader reads it and the writer writes it: a scalar of the
    /// word's size, a count and that many elements, or a length prefix of
    /// 1, 2 or 4 bytes and that many bytes.
    bool fitsType() const;

    /// The value as an integer when it is one scalar integer (signed,
    /// unsigned or boolean) of 1, 2, 4 or 8 bytes; nullopt otherwise.
    std::optional<qint64> toInteger() const;
    /// The elements of an array of unsigned integers; empty when the value is
    /// not such an array.
    QList<quint32> toArray() const;
    /// The value as text when it is a string (terminating 0 bytes removed);
    /// nullopt otherwise.
    std::optional<QString> toText() const;
};
