#include "ValueConversion.h"

#include "FieldKind.h"
#include "PacketFormat.h"
#include "TableError.h"
#include "Windows1252.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace ValueConversion {

namespace {

enum class Kind
{
    Null,
    Text,
    Bool,
    Signed,
    Unsigned,
    Double,
    Date,
    Time,
    DateTime,
    Bytes
};

Kind kindOf(const QVariant &value)
{
    if (!value.isValid())
        return Kind::Null;
    switch (value.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::QChar:
        return Kind::Text;
    case QMetaType::Bool:
        return Kind::Bool;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
    case QMetaType::Char:
        return Kind::Signed;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        return Kind::Unsigned;
    case QMetaType::Double:
    case QMetaType::Float:
        return Kind::Double;
    case QMetaType::QDate:
        return Kind::Date;
    case QMetaType::QTime:
        return Kind::Time;
    case QMetaType::QDateTime:
        return Kind::DateTime;
    case QMetaType::QByteArray:
        return Kind::Bytes;
    default:
        return Kind::Text;
    }
}

const QDate FirstDate(1, 1, 1);
const QDate LastDate(9999, 12, 31);

QString dateText(const QDate &date)
{
    return date.toString(u"dd/MM/yyyy"_s);
}

QString timeText(const QTime &time)
{
    return time.toString(u"HH:mm:ss"_s);
}

QString dateTimeText(const QDateTime &value)
{
    QString text = dateText(value.date());
    if (value.time() != QTime(0, 0))
        text += u' ' + timeText(value.time());
    if (value.timeSpec() == Qt::OffsetFromUTC) {
        text += u' ' + zoneText(value);
    }
    return text;
}

[[noreturn]] void refuse(const FieldDef &def, const QVariant &value, const QString &reason)
{
    QString shown = textOf(value);
    if (shown.size() > 60)
        shown = shown.left(57) + u"..."_s;
    throw TableError(
        u"O campo \"%1\" não aceita o valor \"%2\": %3."_s.arg(def.name(), shown, reason));
}

std::optional<qint64> parseInteger(QStringView text)
{
    text = text.trimmed();
    if (text.startsWith(u'+'))
        text = text.mid(1);
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (ok)
        return value;
    return std::nullopt;
}

std::optional<QDate> parseDate(QStringView text)
{
    const QString trimmed = text.trimmed().toString();
    for (const QString &format : {u"dd/MM/yyyy"_s, u"d/M/yyyy"_s, u"yyyy-MM-dd"_s, u"yyyyMMdd"_s}) {
        const QDate date = QDate::fromString(trimmed, format);
        if (date.isValid())
            return date;
    }
    return std::nullopt;
}

std::optional<QTime> parseTime(QStringView text)
{
    const QString trimmed = text.trimmed().toString();
    for (const QString &format :
         {u"HH:mm:ss.zzz"_s, u"HH:mm:ss"_s, u"H:mm:ss"_s, u"HH:mm"_s, u"H:mm"_s}) {
        const QTime time = QTime::fromString(trimmed, format);
        if (time.isValid())
            return time;
    }
    return std::nullopt;
}

std::optional<QDateTime> parseDateTime(QStringView text)
{
    const QString trimmed = text.trimmed().toString();
    const qsizetype split = trimmed.indexOf(QRegularExpression(u"[ T]"_s));
    if (split < 0) {
        if (const auto date = parseDate(trimmed))
            return QDateTime(*date, QTime(0, 0), QTimeZone::utc());
        return std::nullopt;
    }
    QString timePart = trimmed.mid(split + 1).trimmed();
    std::optional<QTimeZone> zone;
    static const QRegularExpression offset(u"(Z|[+-]\\d\\d:?\\d\\d)$"_s);
    const QRegularExpressionMatch match = offset.match(timePart);
    if (match.hasMatch() && timePart.size() > match.capturedLength()) {
        const QString z = match.captured(1).remove(u':');
        zone = z == u"Z"_s ? QTimeZone::utc()
                           : QTimeZone((z.mid(1, 2).toInt() * 60 + z.mid(3, 2).toInt()) * 60 *
                                       (z.startsWith(u'-') ? -1 : 1));
        timePart = timePart.left(timePart.size() - match.capturedLength()).trimmed();
    }
    const auto date = parseDate(QStringView(trimmed).left(split));
    const auto time = parseTime(timePart);
    if (!date || !time)
        return std::nullopt;
    return QDateTime(*date, *time, zone.value_or(QTimeZone::utc()));
}

std::optional<bool> parseBoolean(QStringView text)
{
    const QString word = text.trimmed().toString().toLower();
    for (const char16_t *yes :
         {u"true", u"t", u"sim", u"s", u"yes", u"y", u"1", u"verdadeiro", u"v"})
        if (word == QStringView(yes))
            return true;
    for (const char16_t *no : {u"false", u"f", u"não", u"nao", u"n", u"no", u"0", u"falso"})
        if (word == QStringView(no))
            return false;
    return std::nullopt;
}

/// The exact decimal text of a number written by a person, or nullopt.
std::optional<QString> parseDecimalText(QStringView text)
{
    text = text.trimmed();
    QString out;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        if (text[i] == u'-')
            out += u'-';
        ++i;
    }
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128) {
            out += c;
            digits = true;
        } else if ((c == u'.' || c == u',') && !point) {
            out += u'.';
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits)
        return std::nullopt;
    return out;
}

/// Rounds decimal text to `places` digits after the point (half away from
/// zero) and writes it in the stored form: no leading zeros, exactly `places`
/// digits after the point.
QString roundDecimal(const QString &text, int places)
{
    QStringView rest(text);
    const bool negative = rest.startsWith(u'-');
    if (negative)
        rest = rest.mid(1);
    const qsizetype point = rest.indexOf(u'.');
    const QString integer = (point < 0 ? rest : rest.left(point)).toString();
    QString fraction = point < 0 ? QString() : rest.mid(point + 1).toString();
    bool roundUp = fraction.size() > places && fraction[places] >= u'5';
    fraction = fraction.left(places).leftJustified(places, u'0');
    QString digits = integer + fraction;
    if (roundUp) {
        qsizetype i = digits.size() - 1;
        for (; i >= 0; --i) {
            if (digits[i] == u'9') {
                digits[i] = u'0';
            } else {
                digits[i] = QChar(digits[i].unicode() + 1);
                break;
            }
        }
        if (i < 0)
            digits.prepend(u'1');
    }
    return decimalText(digits, places, negative);
}

/// A whole number from any source kind, or nullopt; `why` says why not.
std::optional<qint64> wholeNumber(const QVariant &value, QString *why)
{
    switch (kindOf(value)) {
    case Kind::Bool:
        return value.toBool() ? 1 : 0;
    case Kind::Signed:
        return value.toLongLong();
    case Kind::Unsigned: {
        const quint64 u = value.toULongLong();
        if (u > quint64(std::numeric_limits<qint64>::max())) {
            *why = u"número grande demais"_s;
            return std::nullopt;
        }
        return qint64(u);
    }
    case Kind::Double: {
        const double d = value.toDouble();
        if (!std::isfinite(d) || d != std::trunc(d) || d < -9.2233720368547758e18 ||
            d >= 9.2233720368547758e18) {
            *why = u"não é um número inteiro"_s;
            return std::nullopt;
        }
        return qint64(d);
    }
    case Kind::Text: {
        const QString text = value.toString();
        if (const auto i = parseInteger(text))
            return i;
        if (const auto d = parseNumber(text))
            return wholeNumber(*d, why);
        *why = u"não é um número inteiro"_s;
        return std::nullopt;
    }
    default:
        *why = u"não é um número"_s;
        return std::nullopt;
    }
}

std::optional<double> realNumber(const QVariant &value)
{
    switch (kindOf(value)) {
    case Kind::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case Kind::Signed:
        return double(value.toLongLong());
    case Kind::Unsigned:
        return double(value.toULongLong());
    case Kind::Double:
        return value.toDouble();
    case Kind::Text:
        return parseNumber(value.toString());
    default:
        return std::nullopt;
    }
}

QDateTime withoutZone(const QDateTime &value)
{
    return QDateTime(value.date(), value.time(), QTimeZone::utc());
}

bool inCalendar(const QDate &date)
{
    return date.isValid() && date >= FirstDate && date <= LastDate;
}

} // namespace

QString formatDouble(double value, int digits)
{
    if (std::isnan(value))
        return u"NAN"_s;
    if (std::isinf(value))
        return value < 0 ? u"-INF"_s : u"INF"_s;
    QString text = QString::number(value, 'g', digits);
    const qsizetype e = text.indexOf(u'e');
    if (e >= 0) {
        const int exponent = QStringView(text).mid(e + 1).toInt();
        text = text.left(e) + u'E' + QString::number(exponent);
    }
    return text;
}

std::optional<double> parseNumber(QStringView text)
{
    QString t = text.trimmed().toString();
    if (t.isEmpty())
        return std::nullopt;
    if (t.contains(u',')) {
        if (t.contains(u'.'))
            return std::nullopt;
        t.replace(u',', u'.');
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString zoneText(const QDateTime &value)
{
    const int minutes = value.offsetFromUtc() / 60;
    return QString(minutes < 0 ? u'-' : u'+') +
           u"%1:%2"_s.arg(std::abs(minutes) / 60, 2, 10, QChar(u'0'))
               .arg(std::abs(minutes) % 60, 2, 10, QChar(u'0'));
}

QString textOf(const QVariant &value)
{
    switch (kindOf(value)) {
    case Kind::Null:
        return {};
    case Kind::Bool:
        return value.toBool() ? u"True"_s : u"False"_s;
    case Kind::Signed:
        return QString::number(value.toLongLong());
    case Kind::Unsigned:
        return QString::number(value.toULongLong());
    case Kind::Double:
        return formatDouble(value.toDouble(), value.metaType().id() == QMetaType::Float ? 7 : 15);
    case Kind::Date:
        return dateText(value.toDate());
    case Kind::Time:
        return timeText(value.toTime());
    case Kind::DateTime:
        return dateTimeText(value.toDateTime());
    case Kind::Bytes:
        return Windows1252::decode(value.toByteArray());
    case Kind::Text:
        return value.toString();
    }
    return value.toString();
}

namespace {

// The conversions of toField(), one per kind of value; `value` is not null.

QVariant toText(const FieldDef &def, const FieldKind &kind, const QVariant &value)
{
    QString text = textOf(value);
    if (text.isEmpty())
        return {};
    if (def.textWidth() > 0)
        text.truncate(def.textWidth());
    if (kind.unit == 1 && !Windows1252::canEncode(text)) {
        try {
            Windows1252::encode(text);
        } catch (const EncodingError &error) {
            throw EncodingError(u"O campo \"%1\" não aceita o texto \"%2\": %3"_s.arg(
                def.name(), text, error.message()));
        }
    }
    return text;
}

QVariant toInteger(const FieldDef &def, const FieldKind &kind, const QVariant &value)
{
    QString why;
    const auto whole = wholeNumber(value, &why);
    if (!whole)
        refuse(def, value, why);
    if (*whole < kind.min || *whole > kind.max)
        refuse(def, value, u"fora do intervalo de %1 a %2"_s.arg(kind.min).arg(kind.max));
    return *whole;
}

QVariant toUnsigned64(const FieldDef &def, const QVariant &value)
{
    const Kind source = kindOf(value);
    if (source == Kind::Unsigned)
        return value.toULongLong();
    if (source == Kind::Text) {
        bool ok = false;
        const quint64 u = value.toString().trimmed().toULongLong(&ok, 10);
        if (ok)
            return u;
    }
    QString why;
    const auto whole = wholeNumber(value, &why);
    if (!whole)
        refuse(def, value, why);
    if (*whole < 0)
        refuse(def, value, u"número negativo"_s);
    return quint64(*whole);
}

QVariant toBoolean(const FieldDef &def, const QVariant &value)
{
    const Kind source = kindOf(value);
    if (source == Kind::Bool)
        return value.toBool();
    if (source == Kind::Text) {
        if (const auto b = parseBoolean(value.toString()))
            return *b;
        refuse(def, value, u"não é verdadeiro nem falso"_s);
    }
    if (const auto d = realNumber(value))
        return *d != 0.0;
    refuse(def, value, u"não é verdadeiro nem falso"_s);
}

QVariant toReal(const FieldDef &def, const FieldKind &kind, const QVariant &value)
{
    const auto d = realNumber(value);
    if (!d)
        refuse(def, value, u"não é um número"_s);
    if (kind.digits == SingleDigits) {
        if (std::isfinite(*d) && std::fabs(*d) > double(std::numeric_limits<float>::max()))
            refuse(def, value, u"número grande demais"_s);
        return double(float(*d));
    }
    return *d;
}

/// The exact decimal text of a value of any kind, or nullopt.
std::optional<QString> decimalSource(const QVariant &value)
{
    switch (kindOf(value)) {
    case Kind::Bool:
        return value.toBool() ? u"1"_s : u"0"_s;
    case Kind::Signed:
    case Kind::Unsigned:
        return textOf(value);
    case Kind::Double: {
        const double d = value.toDouble();
        if (std::isfinite(d))
            return QString::number(d, 'f', QLocale::FloatingPointShortest);
        return std::nullopt;
    }
    case Kind::Text:
        if (auto text = parseDecimalText(value.toString()))
            return text;
        if (const auto d = parseNumber(value.toString()))
            return QString::number(*d, 'f', QLocale::FloatingPointShortest);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

QVariant toDecimal(const FieldDef &def, const QVariant &value)
{
    const std::optional<QString> text = decimalSource(value);
    if (!text)
        refuse(def, value, u"não é um número"_s);
    const QString rounded = roundDecimal(*text, def.decimals());
    const qsizetype point = rounded.indexOf(u'.');
    QStringView integer = point < 0 ? QStringView(rounded) : QStringView(rounded).left(point);
    if (integer.startsWith(u'-'))
        integer = integer.mid(1);
    const qsizetype integerDigits = integer == u"0" ? 0 : integer.size();
    if (integerDigits > def.width() - def.decimals())
        refuse(
            def, value,
            u"não cabe em %1 dígitos com %2 casas decimais"_s.arg(def.width()).arg(def.decimals()));
    return rounded;
}

QVariant toDate(const FieldDef &def, const QVariant &value)
{
    const Kind source = kindOf(value);
    QDate date;
    if (source == Kind::Date)
        date = value.toDate();
    else if (source == Kind::DateTime)
        date = value.toDateTime().date();
    else if (source == Kind::Text)
        date = parseDate(value.toString()).value_or(QDate());
    if (!inCalendar(date))
        refuse(def, value, u"não é uma data válida"_s);
    return date;
}

QVariant toTime(const FieldDef &def, const QVariant &value)
{
    const Kind source = kindOf(value);
    QTime time;
    if (source == Kind::Time)
        time = value.toTime();
    else if (source == Kind::DateTime)
        time = value.toDateTime().time();
    else if (source == Kind::Text)
        time = parseTime(value.toString()).value_or(QTime());
    if (!time.isValid())
        refuse(def, value, u"não é uma hora válida"_s);
    return time;
}

QVariant toDateTime(const FieldDef &def, const QVariant &value, bool keepOffset)
{
    const Kind source = kindOf(value);
    QDateTime dt;
    if (source == Kind::DateTime)
        dt = value.toDateTime();
    else if (source == Kind::Date)
        dt = QDateTime(value.toDate(), QTime(0, 0), QTimeZone::utc());
    else if (source == Kind::Text)
        dt = parseDateTime(value.toString()).value_or(QDateTime());
    if (!dt.isValid() || !inCalendar(dt.date()))
        refuse(def, value, u"não é uma data e hora válida"_s);
    if (keepOffset)
        return QDateTime(dt.date(), dt.time(), QTimeZone(dt.offsetFromUtc()));
    return withoutZone(dt);
}

QVariant toBytes(const FieldDef &def, const FieldKind &kind, const QVariant &value)
{
    QByteArray bytes;
    if (kindOf(value) == Kind::Bytes) {
        bytes = value.toByteArray();
    } else {
        try {
            bytes = Windows1252::encode(textOf(value));
        } catch (const EncodingError &error) {
            throw EncodingError(u"O campo \"%1\" não aceita o texto \"%2\": %3"_s.arg(
                def.name(), textOf(value), error.message()));
        }
    }
    if (bytes.isEmpty())
        return {};
    if (kind.width == FieldWidth::InSize)
        bytes.resize(def.width(), '\0');
    else if (kind.width == FieldWidth::Varying)
        bytes.truncate(def.width());
    return bytes;
}

} // namespace

QVariant toField(const FieldDef &def, const QVariant &value)
{
    if (kindOf(value) == Kind::Null)
        return {};
    const FieldKind &kind = FieldKinds::of(def.type());
    switch (kind.value) {
    case FieldValue::Text:
        return toText(def, kind, value);
    case FieldValue::Integer:
        return toInteger(def, kind, value);
    case FieldValue::Unsigned64:
        return toUnsigned64(def, value);
    case FieldValue::Boolean:
        return toBoolean(def, value);
    case FieldValue::Real:
        return toReal(def, kind, value);
    case FieldValue::Decimal:
        return toDecimal(def, value);
    case FieldValue::Date:
        return toDate(def, value);
    case FieldValue::Time:
        return toTime(def, value);
    case FieldValue::DateTime:
        return toDateTime(def, value, false);
    case FieldValue::DateTimeOffset:
        return toDateTime(def, value, true);
    case FieldValue::Bytes:
        return toBytes(def, kind, value);
    }
    return {};
}

QString text(const FieldDef &def, const QVariant &value)
{
    if (!value.isValid())
        return {};
    const FieldKind &kind = FieldKinds::of(def.type());
    if (kind.value == FieldValue::Real)
        return formatDouble(value.toDouble(), kind.digits);
    return textOf(value);
}

double number(const FieldDef &def, const QVariant &value)
{
    if (!value.isValid() && def.isNumeric())
        return 0.0;
    const FieldValue kind = FieldKinds::of(def.type()).value;
    if (kind == FieldValue::Unsigned64)
        return double(value.toULongLong());
    if (kind == FieldValue::Decimal)
        return value.toString().toDouble();
    if (def.isNumeric())
        return value.toDouble();
    if (def.isText()) {
        if (const auto d = parseNumber(value.toString()))
            return *d;
    }
    throw TableError(
        u"O campo \"%1\" contém \"%2\", que não é um número."_s.arg(def.name(), text(def, value)));
}

qint64 integer(const FieldDef &def, const QVariant &value)
{
    if (!value.isValid() && def.isNumeric())
        return 0;
    if (def.isNumeric() || def.isText()) {
        QString why;
        QVariant source = value;
        if (FieldKinds::of(def.type()).value == FieldValue::Decimal) {
            const QString t = value.toString();
            const qsizetype point = t.indexOf(u'.');
            if (point >= 0 && QStringView(t).mid(point + 1).count(u'0') != t.size() - point - 1)
                why = u"não é um número inteiro"_s;
            source = t.left(point < 0 ? t.size() : point);
        }
        if (why.isEmpty()) {
            if (const auto whole = wholeNumber(source, &why))
                return *whole;
        }
        throw TableError(u"O campo \"%1\" contém \"%2\", que não é um número inteiro."_s.arg(
            def.name(), text(def, value)));
    }
    throw TableError(
        u"O campo \"%1\" contém \"%2\", que não é um número."_s.arg(def.name(), text(def, value)));
}

QString decimalText(QString digits, int places, bool negative)
{
    while (digits.size() < places)
        digits.prepend(u'0');
    QString integer = digits.left(digits.size() - places);
    const QString fraction = digits.right(places);
    while (integer.size() > 1 && integer.front() == u'0')
        integer.remove(0, 1);
    if (integer.isEmpty())
        integer = u"0"_s;
    const bool zero =
        std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c == u'0'; });
    QString text = (negative && !zero ? u"-"_s : QString()) + integer;
    if (places > 0)
        text += u'.' + fraction;
    return text;
}

} // namespace ValueConversion
