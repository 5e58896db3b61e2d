/*
 * Translates between the bytes of a stored row and Qt values. A row is a bitmap with two blank
 * bits per field, followed by the values of the non-blank fields with no offsets between them, so
 * reaching a field means stepping over those before it. RowLayout does that walking: scan checks
 * the bounds of a row from a file, while slice and slices repeat the walk without bounds checks
 * and need a row that already fits the layout. The resulting slices go to decode, compare or
 * storesAsEncoded, and encodeValue produces the bytes for the opposite direction.
 */
#include "RecordCodec.h"

#include "Collation.h"
#include "FieldKind.h"
#include "PacketFormat.h"
#include "TableError.h"
#include "ValueConversion.h"
#include "Windows1252.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using namespace PacketFormat;

namespace RecordCodec {

namespace {

// Reads little-endian bytes independently of the machine's byte order and of alignment: 34 12
// gives 0x1234. size may be at most 8; with 0 the result is 0.
quint64 readUnsigned(const char *p, qsizetype size)
{
    quint64 value = 0;
    for (qsizetype i = 0; i < size; ++i)
        value |= quint64(static_cast<unsigned char>(p[i])) << (8 * i);
    return value;
}

qint64 readSigned(const char *p, qsizetype size)
{
    const quint64 raw = readUnsigned(p, size);
    if (size >= 8)
        return qint64(raw);
    // Extends the sign without a branch. The single byte 0xFE is 254; XOR with 0x80 gives 126, and
    // subtracting 128 gives -2. size must be at least 1 for the shift to be valid.
    const quint64 signBit = quint64(1) << (8 * size - 1);
    return qint64((raw ^ signBit) - signBit);
}

// Writes the low bytes first and drops whatever does not fit in size. Negative numbers arrive as
// two's complement, so -2 in two bytes becomes FE FF, which readSigned turns back into -2.
void appendUnsigned(QByteArray &out, quint64 value, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

double readDouble(const char *p)
{
    return qFromLittleEndian<double>(p);
}

float readFloat(const char *p)
{
    return qFromLittleEndian<float>(p);
}

void appendDouble(QByteArray &out, double value)
{
    char bytes[8];
    qToLittleEndian<double>(value, bytes);
    out.append(bytes, 8);
}

// Reads a 10-byte extended float: a 64-bit mantissa with an explicit integer bit, then 15 bits of
// exponent and the sign. The mantissa is rounded to the precision of a double.
double extendedToDouble(const char *p)
{
    const quint64 mantissa = readUnsigned(p, 8);
    const quint16 signExponent = quint16(readUnsigned(p + 8, 2));
    const bool negative = signExponent & 0x8000;
    // For the highest exponent, shifting out the integer bit leaves the fraction: 0 means
    // infinity, anything else not a number. Otherwise 16383 is the exponent bias and 63 the
    // mantissa bits below the point, so 2^63 with exponent 16383 is 1.0.
    const int exponent = signExponent & 0x7FFF;
    double value;
    if (exponent == 0 && mantissa == 0)
        value = 0.0;
    else if (exponent == 0x7FFF)
        value = (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity()
                                     : std::numeric_limits<double>::quiet_NaN();
    else
        value = std::ldexp(double(mantissa), exponent - 16383 - 63);
    return negative ? -value : value;
}

// The inverse of extendedToDouble. The sign is taken from the sign bit, so a negative zero keeps
// it.
void appendExtended(QByteArray &out, double value)
{
    quint64 mantissa = 0;
    quint16 signExponent = std::signbit(value) ? 0x8000 : 0;
    if (std::isnan(value)) {
        mantissa = 0xC000000000000000ull;
        signExponent |= 0x7FFF;
    } else if (std::isinf(value)) {
        mantissa = 0x8000000000000000ull;
        signExponent |= 0x7FFF;
    } else if (value != 0.0) {
        int exponent = 0;
        // A fraction of at least 0.5 times 2^64 always has the top bit set, as the explicit
        // integer bit requires. The format counts from [1, 2), hence the - 1: 2.0 is 0.5 * 2^2 and
        // gets exponent 2 - 1 + 16383 = 16384.
        const double fraction = std::frexp(std::fabs(value), &exponent); // [0.5, 1)
        mantissa = quint64(std::ldexp(fraction, 64));
        signExponent |= quint16(exponent - 1 + 16383);
    }
    appendUnsigned(out, mantissa, 8);
    appendUnsigned(out, signExponent, 2);
}

// Removes the padding of text by shortening the view; no bytes are copied, and zeros inside the
// text stay.
QByteArrayView withoutTrailingZeros(QByteArrayView bytes)
{
    while (!bytes.isEmpty() && bytes.back() == '\0')
        bytes.chop(1);
    return bytes;
}

// Goes unit by unit, because the bytes may be unaligned and are little-endian. An odd last byte
// would be ignored. stripZeros is for text that may be padded; memos keep their zeros.
QString utf16FromBytes(QByteArrayView bytes, bool stripZeros)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = qFromLittleEndian<quint16>(bytes.data() + 2 * i);
    if (stripZeros) {
        while (!text.isEmpty() && text.back() == QChar(u'\0'))
            text.chop(1);
    }
    return text;
}

// Writes the code units without a terminator; a character outside the basic plane takes two units,
// four bytes.
QByteArray utf16ToBytes(const QString &text)
{
    QByteArray bytes(2 * text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text[i].unicode(), bytes.data() + 2 * i);
    return bytes;
}

// A timestamp split into its stored parts: 16 bytes, or 20 with the zone. The fraction counts
// milliseconds, and the zone's hours and minutes each have their own sign.
struct SqlStamp
{
    qint16 year;
    quint16 month, day, hour, minute, second;
    quint32 fraction;
    qint16 zoneHours = 0, zoneMinutes = 0;
};

// Reads from fixed positions without checking the values, which is the task of checkStamp. Without
// a zone, both zone parts stay 0 and pass its range test.
SqlStamp readStamp(const char *p, bool withZone)
{
    SqlStamp s;
    s.year = qint16(readSigned(p, 2));
    s.month = quint16(readUnsigned(p + 2, 2));
    s.day = quint16(readUnsigned(p + 4, 2));
    s.hour = quint16(readUnsigned(p + 6, 2));
    s.minute = quint16(readUnsigned(p + 8, 2));
    s.second = quint16(readUnsigned(p + 10, 2));
    s.fraction = quint32(readUnsigned(p + 12, 4));
    if (withZone) {
        s.zoneHours = qint16(readSigned(p + 16, 2));
        s.zoneMinutes = qint16(readSigned(p + 18, 2));
    }
    return s;
}

// Returns nullopt for a valid stamp, otherwise the reason. The year needs its own limits because
// QDate accepts years outside 1 to 9999.
std::optional<QString> checkStamp(const SqlStamp &s)
{
    if (!QDate::isValid(s.year, s.month, s.day) || s.year < 1 || s.year > 9999)
        return u"data inválida (%1-%2-%3)"_s.arg(s.year).arg(s.month).arg(s.day);
    if (s.hour > 23 || s.minute > 59 || s.second > 59 || s.fraction > 999)
        return u"hora inválida (%1:%2:%3.%4)"_s.arg(s.hour).arg(s.minute).arg(s.second).arg(
            s.fraction);
    if (s.zoneHours < -14 || s.zoneHours > 14 || s.zoneMinutes < -59 || s.zoneMinutes > 59)
        return u"fuso horário inválido (%1:%2)"_s.arg(s.zoneHours).arg(s.zoneMinutes);
    return std::nullopt;
}

// A stamp without a zone becomes a UTC time, so no local daylight saving rule can shift or reject
// its clock time. With a zone, -3 hours and -30 minutes make an offset of -12600 seconds.
QDateTime stampToDateTime(const SqlStamp &s, bool withZone)
{
    const QDate date(s.year, s.month, s.day);
    const QTime time(s.hour, s.minute, s.second, int(s.fraction));
    if (withZone)
        return QDateTime(date, time, QTimeZone((s.zoneHours * 60 + s.zoneMinutes) * 60));
    return QDateTime(date, time, QTimeZone::utc());
}

// Writes the date and clock time as the value shows them in its own zone, without converting to
// UTC.
void appendStamp(QByteArray &out, const QDateTime &value, bool withZone)
{
    const QDate date = value.date();
    const QTime time = value.time();
    appendUnsigned(out, quint16(qint16(date.year())), 2);
    appendUnsigned(out, quint16(date.month()), 2);
    appendUnsigned(out, quint16(date.day()), 2);
    appendUnsigned(out, quint16(time.hour()), 2);
    appendUnsigned(out, quint16(time.minute()), 2);
    appendUnsigned(out, quint16(time.second()), 2);
    appendUnsigned(out, quint32(time.msec()), 4);
    if (withZone) {
        // Integer division rounds towards zero, so both parts get the offset's sign: -210 minutes
        // become -3 and -30, which stampToDateTime adds up again.
        const int offsetMinutes = value.offsetFromUtc() / 60;
        appendUnsigned(out, quint16(qint16(offsetMinutes / 60)), 2);
        appendUnsigned(out, quint16(qint16(offsetMinutes % 60)), 2);
    }
}

// Compares instead of subtracting, since the difference of two distant 64-bit numbers could
// overflow.
int sign(qint64 a, qint64 b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

// Not-a-number values equal each other and come after all numbers. With plain < they would seem
// equal to everything, which gives a sort no consistent order.
int compareDoubles(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) == std::isnan(b) ? 0 : std::isnan(a) ? 1 : -1;
    return a < b ? -1 : a > b ? 1 : 0;
}

// A decimal in normal form, so that equal numbers have equal parts: 007.50 and 7.5 both become "7"
// and "5".
struct Decimal
{
    bool negative = false;
    QString integer;  // without leading zeros
    QString fraction; // without trailing zeros
};

Decimal parseDecimal(const QString &text)
{
    Decimal d;
    QStringView rest(text);
    if (rest.startsWith(u'-')) {
        d.negative = true;
        rest = rest.mid(1);
    }
    const qsizetype point = rest.indexOf(u'.');
    QStringView integer = point < 0 ? rest : rest.left(point);
    QStringView fraction = point < 0 ? QStringView() : rest.mid(point + 1);
    while (!integer.isEmpty() && integer.front() == u'0')
        integer = integer.mid(1);
    while (!fraction.isEmpty() && fraction.back() == u'0')
        fraction.chop(1);
    d.integer = integer.toString();
    d.fraction = fraction.toString();
    // A zero loses its sign here, or -0.00 would sort before 0.
    if (d.integer.isEmpty() && d.fraction.isEmpty())
        d.negative = false;
    return d;
}

} // namespace

// For a varying type, the size in the type word is the width of the length prefix: 0x00490002
// gives a 2-byte prefix and no fixed size. Decimals ignore the declared size, and other types use
// it as the width of the value.
Layout layoutOf(const FieldDef &def)
{
    const bool checked = storageIsChecked(FieldKinds::of(def.type()).storage);
    const quint32 typeWord = def.typeWord();
    if (isVarying(typeWord))
        return {0, sizeOf(typeWord), checked};
    const quint32 base = baseOf(typeWord);
    if (base == PacketFormat::Bcd || base == PacketFormat::FmtBcd)
        return {BcdStoredSize, 0, checked};
    return {sizeOf(typeWord), 0, checked};
}

// Four fields share a bitmap byte, and a partly used byte counts in full: 5 fields need 2 bytes.
RowLayout::RowLayout(const QList<FieldDef> &fields) : m_bitmapSize(int((fields.size() + 3) / 4))
{
    m_layouts.reserve(size_t(fields.size()));
    for (const FieldDef &def : fields)
        m_layouts.push_back(layoutOf(def));
}

// Steps over the fields before the wanted one. The loop has no end of its own, so field must lie
// between 0 and fieldCount() - 1.
Slice RowLayout::slice(QByteArrayView row, int field) const
{
    const char *bitmap = row.data();
    const char *p = bitmap + m_bitmapSize;
    for (int k = 0;; ++k) {
        // A field with blank bits, be it null or unchanged, takes no bytes after the bitmap, so p
        // does not move for it.
        const bool stored = blankBits(bitmap, k) == 0;
        const Layout &l = m_layouts[size_t(k)];
        qsizetype rawSize = 0;
        qsizetype prefix = 0;
        if (stored) {
            if (l.prefix) {
                prefix = l.prefix;
                rawSize = prefix + qsizetype(readUnsigned(p, prefix));
            } else {
                rawSize = l.fixedSize;
            }
        }
        if (k == field) {
            if (!stored)
                return {};
            // The raw part covers prefix and value, the data part the value alone. With a 2-byte
            // prefix, 03 00 61 62 63 has a raw size of 5 and a data size of 3.
            return {false, p, rawSize, p + prefix, rawSize - prefix};
        }
        p += rawSize;
    }
}

// Finds all fields in one pass, where a slice call per field would start from the first value each
// time. out must have room for fieldCount() slices.
void RowLayout::slices(QByteArrayView row, Slice *out) const
{
    const char *bitmap = row.data();
    const char *p = bitmap + m_bitmapSize;
    const int count = fieldCount();
    for (int k = 0; k < count; ++k) {
        if (blankBits(bitmap, k) != 0) {
            out[k] = {};
            continue;
        }
        const Layout &l = m_layouts[size_t(k)];
        qsizetype rawSize = l.fixedSize;
        qsizetype prefix = 0;
        if (l.prefix) {
            prefix = l.prefix;
            rawSize = prefix + qsizetype(readUnsigned(p, prefix));
        }
        out[k] = {false, p, rawSize, p + prefix, rawSize - prefix};
        p += rawSize;
    }
}

// Measures a row and returns the length of bitmap and values, or -1 with a message and an offset
// relative to begin. It is the one walk that knows where the data ends.
qsizetype RowLayout::scan(const QList<FieldDef> &fields, const char *begin, const char *end,
                          QString *error, qsizetype *errorOffset) const
{
    // fail captures p by reference, so the error offset is the position reached when the check
    // failed.
    const char *p = begin;
    // Failures are rare: their messages are built out of the way.
    auto fail = [&](int field, int problem, quint64 length) {
        const QString name = field >= 0 ? fields[field].name() : QString();
        switch (problem) {
        case 0:
            *error = u"registro incompleto: o arquivo termina no meio do mapa de campos vazios"_s;
            break;
        case 1:
            *error = u"o valor do campo \"%1\" passa do fim do arquivo"_s.arg(name);
            break;
        case 2:
            *error = u"o comprimento do campo \"%1\" passa do fim do arquivo"_s.arg(name);
            break;
        case 3:
            *error = u"o conteúdo do campo \"%1\" não foi gravado no arquivo (blob pendente)"_s.arg(
                name);
            break;
        default:
            *error = u"o valor do campo \"%1\" (%2 bytes) passa do fim do arquivo"_s.arg(
                name, QString::number(length));
            break;
        }
        *errorOffset = p - begin;
        return qsizetype(-1);
    };
    if (end - p < m_bitmapSize) [[unlikely]]
        return fail(-1, 0, 0);
    const auto *bitmap = reinterpret_cast<const unsigned char *>(p);
    p += m_bitmapSize;
    const int count = int(m_layouts.size());
    const Layout *layouts = m_layouts.data();
    for (int k = 0; k < count; ++k) {
        // The blank bits of field k, read directly: field 5 is in byte 1, bits 2 and 3.
        if ((bitmap[k >> 2] >> ((k & 3) * 2)) & 3)
            continue;
        const Layout &l = layouts[k];
        const qsizetype prefix = l.prefix;
        qsizetype size = l.fixedSize;
        if (prefix == 0) {
            if (end - p < size) [[unlikely]]
                return fail(k, 1, 0);
        } else {
            // The prefix must be inside the data before it is read, and the subtraction in the
            // length test below relies on this too.
            if (end - p < prefix) [[unlikely]]
                return fail(k, 2, 0);
            const quint64 length =
                prefix == 1 ? quint64(static_cast<unsigned char>(*p)) : readUnsigned(p, prefix);
            // In a 4-byte prefix the top bit says that the content was left out of the file, so
            // the number is not a length. This test must precede the size test, which would report
            // the wrong problem.
            if (prefix == 4 && (length & 0x80000000u)) [[unlikely]]
                return fail(k, 3, length);
            // Compares with the number of bytes left instead of forming p + length, which could
            // overflow for a huge length.
            if (quint64(end - p - prefix) < length) [[unlikely]]
                return fail(k, 4, length);
            size = qsizetype(length);
        }
        // Content is checked after the bounds, because checkValue reads fixed positions without
        // looking at the size.
        if (l.checked) {
            if (const auto problem = checkValue(fields[k], QByteArrayView(p + prefix, size))) {
                *error = u"valor impossível no campo \"%1\": %2"_s.arg(fields[k].name(), *problem);
                *errorOffset = p - begin;
                return -1;
            }
        }
        p += prefix + size;
    }
    return p - begin;
}

// Finds values whose bytes fit but have no meaning, so that decode need not deal with them.
// Returns nullopt when the value is acceptable, also for kinds that have no rule here.
std::optional<QString> checkValue(const FieldDef &def, QByteArrayView bytes)
{
    const char *p = bytes.data();
    switch (FieldKinds::of(def.type()).storage) {
    case FieldStorage::DayNumber: {
        const qint32 day = qint32(readSigned(p, 4));
        if (day < 1 || day > MaxDayNumber)
            return u"dia %1 fora do calendário"_s.arg(day);
        break;
    }
    case FieldStorage::Milliseconds: {
        const qint32 ms = qint32(readSigned(p, 4));
        if (ms < 0 || ms >= MsPerDay)
            return u"hora de %1 milissegundos"_s.arg(ms);
        break;
    }
    case FieldStorage::TimeStamp: {
        const double ms = readDouble(p);
        // The number counts milliseconds from day 0, so day 1 starts at 86400000 and smaller
        // values are out of range. The upper limit is the start of the day after the last one,
        // which leaves the whole last day valid.
        if (!std::isfinite(ms) || ms < double(MsPerDay) ||
            ms >= double(MaxDayNumber + 1) * double(MsPerDay))
            return u"data e hora fora do calendário (%1)"_s.arg(ms, 0, 'g', 17);
        break;
    }
    case FieldStorage::Bcd: {
        // Byte 0 is the number of digits, byte 1 holds sign and places, and the digits follow two
        // to a byte, high half first. The maximum of 32 digits fills the remaining 16 of the 18
        // bytes.
        const int precision = static_cast<unsigned char>(p[0]);
        if (precision > BcdMaxDigits)
            return u"decimal com %1 dígitos"_s.arg(precision);
        for (int i = 0; i < precision; ++i) {
            const int byte = static_cast<unsigned char>(p[2 + i / 2]);
            const int digit = i % 2 == 0 ? byte >> 4 : byte & 0x0F;
            if (digit > 9)
                return u"dígito decimal inválido"_s;
        }
        break;
    }
    case FieldStorage::SqlStamp:
        return checkStamp(readStamp(p, false));
    case FieldStorage::SqlStampZone:
        return checkStamp(readStamp(p, true));
    case FieldStorage::WideText:
    case FieldStorage::WideMemo:
        if (bytes.size() % 2 != 0)
            return u"texto UTF-16 com número ímpar de bytes"_s;
        break;
    default:
        break;
    }
    return std::nullopt;
}

// A null field gives an invalid QVariant, which keeps it apart from an empty text or a zero.
QVariant decode(const FieldDef &def, const Slice &slice)
{
    if (slice.null)
        return {};
    const char *p = slice.data;
    const qsizetype size = slice.size;
    const FieldKind &kind = FieldKinds::of(def.type());
    switch (kind.storage) {
    case FieldStorage::Text:
        // Stripping the zeros also turns the single 0 byte that stands for an empty text back into
        // an empty text.
        return Windows1252::decode(withoutTrailingZeros(slice.bytes()));
    case FieldStorage::WideText:
        return utf16FromBytes(slice.bytes(), true);
    case FieldStorage::Memo:
        return Windows1252::decode(slice.bytes());
    case FieldStorage::WideMemo:
        return utf16FromBytes(slice.bytes(), false);
    case FieldStorage::Signed:
        return readSigned(p, size);
    case FieldStorage::Unsigned:
        // Only the 64-bit kind needs an unsigned result; the others are handed on as qint64, the
        // type that signed fields use.
        if (kind.value == FieldValue::Unsigned64)
            return readUnsigned(p, size);
        return qint64(readUnsigned(p, size));
    case FieldStorage::Boolean:
        return readUnsigned(p, size) != 0;
    case FieldStorage::Float:
        return size == 4 ? double(readFloat(p)) : readDouble(p);
    case FieldStorage::Extended:
        return extendedToDouble(p);
    case FieldStorage::Bcd:
        return decimalFromStored(slice.bytes());
    case FieldStorage::DayNumber:
        return dateFromDayNumber(qint32(readSigned(p, 4)));
    case FieldStorage::Milliseconds:
        return QTime::fromMSecsSinceStartOfDay(int(readSigned(p, 4)));
    case FieldStorage::TimeStamp: {
        // Rounds to whole milliseconds, then splits them into day and time: 90000000 is day 1 at
        // 01:00.
        const qint64 ms = std::llround(readDouble(p));
        return QDateTime(dateFromDayNumber(qint32(ms / MsPerDay)),
                         QTime::fromMSecsSinceStartOfDay(int(ms % MsPerDay)), QTimeZone::utc());
    }
    case FieldStorage::SqlStamp:
        return stampToDateTime(readStamp(p, false), false);
    case FieldStorage::SqlStampZone:
        return stampToDateTime(readStamp(p, true), true);
    case FieldStorage::Bytes:
        return QByteArray(p, size);
    }
    return {};
}

// Appends one value, with its length prefix if the layout has one. It does not test for null: a
// null is expressed in the row's bitmap and has no bytes here.
void encodeValue(const FieldDef &def, const Layout &layout, const QVariant &value, QByteArray &out)
{
    auto appendVarying = [&](const QByteArray &bytes) {
        // The limit follows from the prefix width. Four bytes allow only 0x7FFFFFFF, since scan
        // takes the top bit as a sign of absent content.
        const quint64 max = layout.prefix == 1 ? 0xFF : layout.prefix == 2 ? 0xFFFF : 0x7FFFFFFF;
        if (quint64(bytes.size()) > max)
            throw TableError(
                u"O valor do campo \"%1\" é longo demais (%2 bytes; o máximo é %3)."_s.arg(
                    def.name(), QString::number(bytes.size()), QString::number(max)));
        appendUnsigned(out, quint64(bytes.size()), layout.prefix);
        out.append(bytes);
    };
    // Fills a fixed-size field with zeros at the end; bytes beyond the field's size are cut off.
    auto appendFixed = [&](QByteArray bytes) {
        bytes.resize(layout.fixedSize, '\0');
        out.append(bytes);
    };

    switch (FieldKinds::of(def.type()).storage) {
    case FieldStorage::Text: {
        QByteArray bytes = Windows1252::encode(value.toString());
        if (layout.prefix == 0)
            return appendFixed(bytes);
        // An empty text that is not null is stored as one 0 byte.
        return appendVarying(bytes.isEmpty() ? QByteArray(1, '\0') : bytes);
    }
    case FieldStorage::WideText: {
        QByteArray bytes = utf16ToBytes(value.toString());
        if (layout.prefix == 0)
            return appendFixed(bytes);
        // An empty wide text needs two zero bytes, one whole code unit, because checkValue refuses
        // an odd length.
        return appendVarying(bytes.isEmpty() ? QByteArray(2, '\0') : bytes);
    }
    case FieldStorage::Memo:
        return appendVarying(Windows1252::encode(value.toString()));
    case FieldStorage::WideMemo:
        return appendVarying(utf16ToBytes(value.toString()));
    case FieldStorage::Bytes:
        if (layout.prefix == 0)
            return appendFixed(value.toByteArray());
        return appendVarying(value.toByteArray());
    case FieldStorage::Signed:
        // The cast keeps the two's complement bits, and appendUnsigned writes as many low bytes as
        // the field has.
        return appendUnsigned(out, quint64(value.toLongLong()), layout.fixedSize);
    case FieldStorage::Unsigned:
        return appendUnsigned(out, value.toULongLong(), layout.fixedSize);
    case FieldStorage::Boolean:
        // The platform writes 01 00 for true; any other non-zero value reads as true.
        return appendUnsigned(out, value.toBool() ? 1 : 0, layout.fixedSize);
    case FieldStorage::Float:
        if (layout.fixedSize == 4) {
            char bytes[4];
            qToLittleEndian<float>(float(value.toDouble()), bytes);
            out.append(bytes, 4);
            return;
        }
        return appendDouble(out, value.toDouble());
    case FieldStorage::Extended:
        return appendExtended(out, value.toDouble());
    case FieldStorage::Bcd:
        out.append(decimalToStored(value.toString(), def.width(), def.decimals()));
        return;
    case FieldStorage::DayNumber:
        return appendUnsigned(out, quint32(dayNumber(value.toDate())), 4);
    case FieldStorage::Milliseconds:
        return appendUnsigned(out, quint32(value.toTime().msecsSinceStartOfDay()), 4);
    case FieldStorage::TimeStamp: {
        const QDateTime dt = value.toDateTime();
        // Days and milliseconds are joined as integers and converted once. Even the last valid day
        // stays far below 2^53, so the double holds the result exactly.
        return appendDouble(out, double(qint64(dayNumber(dt.date())) * MsPerDay +
                                        dt.time().msecsSinceStartOfDay()));
    }
    case FieldStorage::SqlStamp:
        return appendStamp(out, value.toDateTime(), false);
    case FieldStorage::SqlStampZone:
        return appendStamp(out, value.toDateTime(), true);
    }
}

// Tells whether the stored bytes are certain to be what encodeValue would write for the decoded
// value. False does not prove a difference: kinds without a rule here, such as memos, return it
// too.
bool storesAsEncoded(const FieldDef &def, const Layout &layout, const Slice &slice)
{
    if (slice.null)
        return false;
    switch (FieldKinds::of(def.type()).storage) {
    case FieldStorage::Text: {
        // A stored text of length 0 does not qualify, because encodeValue writes an empty text as
        // one 0 byte.
        if (layout.prefix == 0 || slice.size == 0 || slice.rawSize != layout.prefix + slice.size)
            return false;
        // Bytes that Windows-1252 reads and writes back alike: no 0 (the
        // padding a read strips) and none of 0x80-0x9F.
        for (qsizetype i = 0; i < slice.size; ++i) {
            const auto byte = static_cast<unsigned char>(slice.data[i]);
            if (byte == 0 || (byte >= 0x80 && byte < 0xA0))
                return false;
        }
        return true;
    }
    case FieldStorage::Float:
        // A 4-byte float is excluded, and so is not-a-number, whose exact bits a conversion might
        // not preserve.
        return layout.fixedSize == 8 && slice.size == 8 && !std::isnan(readDouble(slice.data));
    default:
        return false;
    }
}

// Orders two slices of the same field. Nulls equal each other and come before every value.
int compare(const FieldDef &def, const Slice &a, const Slice &b, bool caseInsensitive)
{
    if (a.null || b.null)
        return a.null == b.null ? 0 : a.null ? -1 : 1;
    const char *pa = a.data;
    const char *pb = b.data;
    switch (FieldKinds::of(def.type()).storage) {
    case FieldStorage::Text:
        // Without the padding, a text compares alike whether it was stored with trailing zeros or
        // not.
        return Collation::compare(withoutTrailingZeros(a.bytes()), withoutTrailingZeros(b.bytes()),
                                  caseInsensitive);
    case FieldStorage::Memo:
        return Collation::compare(a.bytes(), b.bytes(), caseInsensitive);
    case FieldStorage::WideText:
    case FieldStorage::WideMemo: {
        const bool strip = FieldKinds::of(def.type()).storage == FieldStorage::WideText;
        return Collation::compare(utf16FromBytes(a.bytes(), strip),
                                  utf16FromBytes(b.bytes(), strip), caseInsensitive);
    }
    case FieldStorage::Signed:
    case FieldStorage::DayNumber:
    case FieldStorage::Milliseconds:
        // Day numbers and times of day are stored as signed integers that grow with time, so they
        // can be compared without building Qt objects.
        return sign(readSigned(pa, a.size), readSigned(pb, b.size));
    case FieldStorage::Unsigned: {
        const quint64 x = readUnsigned(pa, a.size);
        const quint64 y = readUnsigned(pb, b.size);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case FieldStorage::Boolean:
        return sign(readUnsigned(pa, a.size) != 0, readUnsigned(pb, b.size) != 0);
    case FieldStorage::Float:
    case FieldStorage::Extended:
    case FieldStorage::TimeStamp:
        return compareDoubles(decode(def, a).toDouble(), decode(def, b).toDouble());
    case FieldStorage::Bcd:
        return compareDecimals(decimalFromStored(a.bytes()), decimalFromStored(b.bytes()));
    case FieldStorage::SqlStamp:
    case FieldStorage::SqlStampZone: {
        // QDateTime compares moments: 12:00 at +02:00 and 10:00 at UTC are equal although their
        // stored bytes differ.
        const QDateTime x = decode(def, a).toDateTime();
        const QDateTime y = decode(def, b).toDateTime();
        return x < y ? -1 : y < x ? 1 : 0;
    }
    case FieldStorage::Bytes: {
        // Compares as unsigned bytes. If the common part is equal, the shorter value comes first.
        const int c = std::memcmp(pa, pb, size_t(std::min(a.size, b.size)));
        if (c != 0)
            return c < 0 ? -1 : 1;
        return sign(a.size, b.size);
    }
    }
    return 0;
}

// Needs at least two bytes plus the packed digits. The digit count is capped at 32, which keeps
// the reads within the 18 stored bytes.
QString decimalFromStored(QByteArrayView bytes)
{
    const int precision = std::min<int>(static_cast<unsigned char>(bytes[0]), BcdMaxDigits);
    // Byte 1 packs the number of places into its lower six bits and the sign into its top bit:
    // 0x82 is negative with two places.
    const int places = static_cast<unsigned char>(bytes[1]) & 0x3F;
    const bool negative = static_cast<unsigned char>(bytes[1]) & 0x80;
    QString digits;
    digits.reserve(std::max(precision, places));
    for (int i = 0; i < precision; ++i) {
        const int byte = static_cast<unsigned char>(bytes[2 + i / 2]);
        digits.append(QChar(u'0' + (i % 2 == 0 ? byte >> 4 : byte & 0x0F)));
    }
    return ValueConversion::decimalText(digits, places, negative);
}

// Packs a plain decimal text. With precision 5 and 2 places, -12.5 becomes the digits 01250,
// stored as 05 82 01 25 00 and zeros up to 18 bytes. Places beyond the field's own are kept, not
// rounded away.
QByteArray decimalToStored(const QString &text, int precision, int places)
{
    QStringView rest(text);
    bool negative = false;
    if (rest.startsWith(u'-')) {
        negative = true;
        rest = rest.mid(1);
    }
    const qsizetype point = rest.indexOf(u'.');
    QStringView integer = point < 0 ? rest : rest.left(point);
    QString fraction = point < 0 ? QString() : rest.mid(point + 1).toString();
    while (!integer.isEmpty() && integer.front() == u'0')
        integer = integer.mid(1);
    // As the platform writes them: at least the field's places, and the
    // digits zero-padded to its precision when they fit.
    if (fraction.size() < places && places <= 63)
        fraction += QString(places - fraction.size(), u'0');
    QString digits = integer.toString() + fraction;
    // Zeros can still lead after joining: 0.05 has an empty integer part and the fraction 05,
    // which leaves the digit 5. The number of places is taken from fraction, so the value does not
    // change.
    while (!digits.isEmpty() && digits.front() == u'0')
        digits.remove(0, 1);
    if (digits.isEmpty())
        digits = u"0"_s;
    if (digits.size() < precision && precision <= BcdMaxDigits)
        digits = QString(precision - digits.size(), u'0') + digits;
    // The limits of the format: 32 digits fit in the packed bytes, and the place count has six
    // bits. A longer number is refused, not shortened.
    if (digits.size() > BcdMaxDigits || fraction.size() > 63)
        throw TableError(
            u"O decimal %1 tem dígitos demais (o máximo é %2)."_s.arg(text).arg(BcdMaxDigits));
    QByteArray stored(BcdStoredSize, '\0');
    stored[0] = char(digits.size());
    stored[1] = char((negative ? 0x80 : 0) | (fraction.size() & 0x3F));
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const int digit = digits[i].unicode() - u'0';
        char &byte = stored[2 + i / 2];
        // Even positions fill the high half of a byte, odd ones the low half, as decimalFromStored
        // reads them.
        byte = char(static_cast<unsigned char>(byte) | (i % 2 == 0 ? digit << 4 : digit));
    }
    return stored;
}

// Works on the digits as text, so all 32 stay exact where a double would round them.
int compareDecimals(const QString &a, const QString &b)
{
    const Decimal x = parseDecimal(a);
    const Decimal y = parseDecimal(b);
    if (x.negative != y.negative)
        return x.negative ? -1 : 1;
    // Without leading zeros the longer integer part is the larger number, so 10 beats 9; text
    // order decides between equal lengths. Fractions compare from the left, which puts .5 above
    // .49.
    int magnitude = sign(x.integer.size(), y.integer.size());
    if (magnitude == 0)
        magnitude = x.integer.compare(y.integer);
    if (magnitude == 0)
        magnitude = x.fraction.compare(y.fraction);
    magnitude = magnitude < 0 ? -1 : magnitude > 0 ? 1 : 0;
    // Among negative numbers, the larger magnitude is the smaller value.
    return x.negative ? -magnitude : magnitude;
}

// Day 1 becomes Julian day 1721426, which is 0001-01-01; dayNumber subtracts the same constant to
// get back.
QDate dateFromDayNumber(qint32 day)
{
    return QDate::fromJulianDay(qint64(day) + JulianDayOfDayZero);
}

qint32 dayNumber(const QDate &date)
{
    return qint32(date.toJulianDay() - JulianDayOfDayZero);
}

} // namespace RecordCodec
