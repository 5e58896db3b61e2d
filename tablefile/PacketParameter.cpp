/*
 * Builds optional parameters as little-endian bytes and reads such bytes back according to their
 * type word. The builders pair a fixed type word with a value in the matching layout; the readers
 * take the size and the varying and array bits from the word and check them against the stored
 * length before touching the bytes. A value that does not match gives nullopt or an empty list
 * instead of an exception, so a caller can treat an odd parameter as absent.
 */
#include "PacketParameter.h"

#include "PacketFormat.h"
#include "Windows1252.h"

#include <QtEndian>

using namespace PacketFormat;

namespace {

// Puts the bytes together with the lowest first, so 34 12 gives 0x1234. The size must not exceed
// 8, or the shift would pass the width of the result.
quint64 readUnsigned(const char *p, quint32 size)
{
    quint64 value = 0;
    for (quint32 i = 0; i < size; ++i)
        value |= quint64(static_cast<unsigned char>(p[i])) << (8 * i);
    return value;
}

} // namespace

const PacketParameter *PacketParameter::find(const QList<PacketParameter> &parameters,
                                             QStringView name)
{
    for (const PacketParameter &parameter : parameters) {
        if (parameter.name.compare(name, Qt::CaseInsensitive) == 0)
            return &parameter;
    }
    return nullptr;
}

PacketParameter PacketParameter::integer(const QString &name, qint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian<qint32>(value, bytes.data());
    return {name, Int32Parameter, bytes};
}

PacketParameter PacketParameter::u16Array(const QString &name, const QList<quint16> &values)
{
    // The values 1 and 3 become 02 00 00 00 01 00 03 00: a 4-byte count, then two bytes for each
    // element, which is the 4 + 2 * 2 bytes that fitsType() expects.
    QByteArray bytes(4 + 2 * values.size(), Qt::Uninitialized);
    qToLittleEndian<quint32>(quint32(values.size()), bytes.data());
    for (qsizetype i = 0; i < values.size(); ++i)
        qToLittleEndian<quint16>(values[i], bytes.data() + 4 + 2 * i);
    return {name, U16ArrayParameter, bytes};
}

PacketParameter PacketParameter::u16(const QString &name, quint16 value)
{
    QByteArray bytes(2, Qt::Uninitialized);
    qToLittleEndian<quint16>(value, bytes.data());
    return {name, U16Parameter, bytes};
}

PacketParameter PacketParameter::text(const QString &name, const QString &value)
{
    const QByteArray encoded = Windows1252::encode(value);
    QByteArray bytes(2, Qt::Uninitialized);
    // The length counts the closing 0 byte, so "ab" is stored as 03 00 61 62 00.
    qToLittleEndian<quint16>(quint16(encoded.size() + 1), bytes.data());
    bytes += encoded;
    bytes += '\0';
    return {name, TextParameter, bytes};
}

bool PacketParameter::fitsType() const
{
    const quint64 size = typeWord & SizeMask;
    const quint64 stored = quint64(value.size());
    if (typeWord & ArrayBit) {
        if (stored < 4)
            return false;
        // The count is widened to 64 bits so that a huge one cannot wrap around and match a short
        // value by accident.
        const quint64 count = qFromLittleEndian<quint32>(value.constData());
        return stored == 4 + count * size;
    }
    if (typeWord & VaryingBit) {
        if ((size != 1 && size != 2 && size != 4) || stored < size)
            return false;
        return stored == size + readUnsigned(value.constData(), quint32(size));
    }
    return stored == size;
}

std::optional<qint64> PacketParameter::toInteger() const
{
    const quint32 base = baseOf(typeWord);
    const quint32 size = typeWord & SizeMask;
    if ((typeWord & (VaryingBit | ArrayBit)) || (base != Int && base != UInt && base != Bool))
        return std::nullopt;
    if ((size != 1 && size != 2 && size != 4 && size != 8) || value.size() != qsizetype(size))
        return std::nullopt;
    const quint64 raw = readUnsigned(value.constData(), size);
    if (base == Int && size < 8) {
        // Extends the sign from the stored width: the 2-byte value 0xFFFE becomes 0x7FFE after the
        // xor, and subtracting 0x8000 leaves -2.
        const quint64 signBit = quint64(1) << (8 * size - 1);
        return qint64((raw ^ signBit) - signBit);
    }
    return qint64(raw);
}

QList<quint32> PacketParameter::toArray() const
{
    const quint32 base = baseOf(typeWord);
    const quint32 size = typeWord & SizeMask;
    if (!(typeWord & ArrayBit) || (base != Int && base != UInt) ||
        (size != 1 && size != 2 && size != 4))
        return {};
    if (value.size() < 4)
        return {};
    const quint32 count = qFromLittleEndian<quint32>(value.constData());
    // The count must agree with the bytes present before it is used, since it decides both how
    // much is reserved and how far the loop reads.
    if (quint64(value.size() - 4) != quint64(count) * size)
        return {};
    QList<quint32> result;
    result.reserve(count);
    for (quint32 i = 0; i < count; ++i)
        result.append(quint32(readUnsigned(value.constData() + 4 + qsizetype(i) * size, size)));
    return result;
}

std::optional<QString> PacketParameter::toText() const
{
    const quint32 size = typeWord & SizeMask;
    if (baseOf(typeWord) != ZString || (typeWord & ArrayBit))
        return std::nullopt;
    QByteArrayView bytes;
    if (typeWord & VaryingBit) {
        if ((size != 1 && size != 2 && size != 4) || value.size() < qsizetype(size))
            return std::nullopt;
        const quint64 length = readUnsigned(value.constData(), size);
        if (quint64(value.size()) != size + length)
            return std::nullopt;
        bytes = QByteArrayView(value).sliced(size);
    } else {
        bytes = QByteArrayView(value);
    }
    // Removes the terminator that text() adds, and further zeros if there are several; a value of
    // zeros alone becomes an empty text, not nullopt.
    while (!bytes.isEmpty() && bytes.back() == '\0')
        bytes.chop(1);
    return Windows1252::decode(bytes);
}
