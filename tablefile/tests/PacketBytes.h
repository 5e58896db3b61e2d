#pragma once

// Builds binary packets byte by byte for the tests, exactly as the format's
// description lays them out: header, field descriptors, parameters, records.

#include <QByteArray>
#include <QList>
#include <QtEndian>

namespace PacketBytes {

inline QByteArray u8(int value)
{
    return QByteArray(1, char(value));
}

inline QByteArray u16(int value)
{
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(quint16(value), b.data());
    return b;
}

inline QByteArray u32(quint32 value)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(value, b.data());
    return b;
}

inline QByteArray f64(double value)
{
    QByteArray b(8, '\0');
    qToLittleEndian<double>(value, b.data());
    return b;
}

/// A 1-byte length and the bytes (field and parameter names).
inline QByteArray name(const QByteArray &text)
{
    return u8(int(text.size())) + text;
}

inline QByteArray param(const QByteArray &paramName, quint32 typeWord, const QByteArray &value)
{
    return name(paramName) + u32(typeWord) + value;
}

inline QByteArray widthParam(int width)
{
    return param("WIDTH", 0x00020002, u16(width));
}

inline QByteArray subtypeParam(const QByteArray &subtype)
{
    return param("SUBTYPE", 0x00490002, u16(int(subtype.size()) + 1) + subtype + '\0');
}

inline QByteArray u16ArrayParam(const QByteArray &paramName, const QList<int> &values)
{
    QByteArray v = u32(quint32(values.size()));
    for (int x : values)
        v += u16(x);
    return param(paramName, 0x00820002, v);
}

inline QByteArray u32ArrayParam(const QByteArray &paramName, const QList<quint32> &values)
{
    QByteArray v = u32(quint32(values.size()));
    for (quint32 x : values)
        v += u32(x);
    return param(paramName, 0x00820004, v);
}

inline QByteArray field(const QByteArray &fieldName, quint32 typeWord,
                        const QList<QByteArray> &params = {}, int attributes = 0)
{
    QByteArray b = name(fieldName) + u32(typeWord) + u16(attributes) + u16(int(params.size()));
    for (const QByteArray &p : params)
        b += p;
    return b;
}

/// A whole packet: the 24-byte header as the platform writes it, then the
/// descriptors, the table parameters and the records.
inline QByteArray packet(const QList<QByteArray> &fields, const QList<QByteArray> &tableParams,
                         const QList<QByteArray> &records, int major = 1)
{
    QByteArray metadata;
    for (const QByteArray &f : fields)
        metadata += f;
    metadata += u16(int(tableParams.size()));
    for (const QByteArray &p : tableParams)
        metadata += p;
    const int dataOffset = 24 + int(metadata.size());
    QByteArray header = u32(0xBDE01996) + u16(major) + u16(0) + u32(24) + u16(int(fields.size())) +
                        u32(quint32(records.size())) + u32(3) + u16(dataOffset);
    QByteArray all = header + metadata;
    for (const QByteArray &r : records)
        all += r;
    return all;
}

/// A varying 8-bit string with a 1-byte prefix.
inline QByteArray str(const QByteArray &text)
{
    return u8(int(text.size())) + text;
}

} // namespace PacketBytes
