/*
 * Does decimal arithmetic on strings of digits of any length. A value is read as the whole number
 * in its digits divided by ten as many times as it has places, with the sign apart. Doubles and
 * stored values are first turned into text and read by parse(), while sums, products and cuts work
 * on the digits and hand theirs to the private constructor. That constructor brings the result to
 * one normal form, on which isZero(), the defaulted comparison and the digit counts rely.
 */
#include "ExactDecimal.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace inventario {

namespace {

/// More digits than any number the suite writes can have: a longer one
/// (an exponent such as "1E999999") is no number of a file.
constexpr qsizetype MaxDigits = 1000;

bool isAsciiDigit(QChar c)
{
    // Only "0" to "9" pass, unlike QChar::isDigit(), because the arithmetic takes a digit's value
    // as its code less that of "0".
    return c >= u'0' && c <= u'9';
}

} // namespace

// Brings digits to the normal form: "00500" with 2 places loses its leading zeros, then the two
// zeros after the point, and is held as "5" with 0 places.
ExactDecimal::ExactDecimal(QString digits, int places, bool negative)
{
    qsizetype begin = 0;
    while (begin < digits.size() && digits[begin] == u'0')
        ++begin;
    digits.remove(0, begin);
    // The test of places keeps the zeros of the whole part: "100" with 0 places stays as it is.
    // Places may exceed the number of digits, since 0.05 is "5" with 2 places.
    while (places > 0 && !digits.isEmpty() && digits.back() == u'0') {
        digits.chop(1);
        --places;
    }
    m_digits = digits;
    // Zero has a single form, without digits, places or sign, so "-0,00" compares equal to a
    // default object.
    m_places = m_digits.isEmpty() ? 0 : places;
    m_negative = negative && !m_digits.isEmpty();
}

std::optional<ExactDecimal> ExactDecimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // The shortest digits that read back as the same double (the same as
    // QString::number(value, 'f', QLocale::FloatingPointShortest), in a
    // fraction of its time: a full pass over a store makes two per item).
    char buffer[64];
    // Without a format argument to_chars picks the shorter of plain and exponent notation, so
    // parse() must accept texts such as "1e+23". It writes no terminating null, hence the length
    // taken from written.ptr.
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (written.ec != std::errc())
        return parse(QString::number(value, 'f', QLocale::FloatingPointShortest));
    return parse(QString::fromLatin1(buffer, written.ptr - buffer));
}

std::optional<ExactDecimal> ExactDecimal::parse(QStringView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    QString digits;
    int places = 0;
    bool point = false;
    bool anyDigit = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isAsciiDigit(c)) {
            // Leading zeros count toward the limit too, as they are removed only in the
            // constructor.
            if (digits.size() >= MaxDigits)
                return std::nullopt;
            digits += c;
            anyDigit = true;
            if (point)
                ++places;
        } else if ((c == u'.' || c == u',') && !point) {
            point = true;
        } else {
            // A second separator ends the number here, so "1.234,5" stops at the comma and is
            // refused below, where only an exponent may follow.
            break;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    if (i < text.size()) {
        if (text[i] != u'e' && text[i] != u'E')
            return std::nullopt;
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
            negativeExponent = text[i] == u'-';
            ++i;
        }
        if (i >= text.size())
            return std::nullopt;
        qint64 exponent = 0;
        for (; i < text.size(); ++i) {
            if (!isAsciiDigit(text[i]))
                return std::nullopt;
            exponent = exponent * 10 + (text[i].unicode() - u'0');
            // Testing after each digit stops a long exponent before it can overflow the integer.
            if (exponent > MaxDigits)
                return std::nullopt;
        }
        // The exponent only moves the point: "1.5E3" has digits "15" and 1 - 3 = -2 places, and
        // the two missing zeros are appended below to give 1500; "15E-3" gets 3 places, 0.015.
        places += int(negativeExponent ? exponent : -exponent);
    }
    if (places < 0) {
        if (digits.size() - places > MaxDigits)
            return std::nullopt;
        digits += QString(-places, u'0');
        places = 0;
    }
    if (places > MaxDigits)
        return std::nullopt;
    return ExactDecimal(digits, places, negative);
}

std::optional<ExactDecimal> ExactDecimal::fromValue(const QVariant &value)
{
    // Tested before the type, so a null variant of any type is zero, while an empty text that is
    // not null reaches parse() and gives nullopt.
    if (!value.isValid() || value.isNull())
        return ExactDecimal();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
        // Going through the integer's own digits keeps values beyond 2^53 exact, which a double
        // could not.
        return parse(QString::number(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        return parse(QString::number(value.toULongLong()));
    case QMetaType::QString:
        return parse(value.toString());
    default:
        return std::nullopt;
    }
}

int ExactDecimal::significantDigits() const
{
    return int(m_digits.size());
}

ExactDecimal ExactDecimal::operator*(const ExactDecimal &other) const
{
    if (isZero() || other.isZero())
        return {};
    const qsizetype a = m_digits.size(), b = other.m_digits.size();
    // A product of a and b digits has at most a + b digits, the highest in cell 0. The loops only
    // add up raw column sums; the carries follow in one pass: 25 x 5 leaves 0, 10, 25 and then
    // becomes 1, 2, 5.
    std::vector<int> product(a + b, 0);
    for (qsizetype i = a - 1; i >= 0; --i) {
        const int x = m_digits[i].unicode() - u'0';
        for (qsizetype j = b - 1; j >= 0; --j)
            product[i + j + 1] += x * (other.m_digits[j].unicode() - u'0');
    }
    for (qsizetype k = a + b - 1; k > 0; --k) {
        product[k - 1] += product[k] / 10;
        product[k] %= 10;
    }
    QString digits;
    digits.reserve(a + b);
    for (int d : product)
        digits += QChar(u'0' + d);
    // Places add up: 0.5 x 0.2 is "10" with 2 places, which the constructor shortens to 0.1.
    return ExactDecimal(digits, m_places + other.m_places, m_negative != other.m_negative);
}

ExactDecimal ExactDecimal::operator+(const ExactDecimal &other) const
{
    if (other.isZero())
        return *this;
    if (isZero())
        return other;
    // Both magnitudes as digits with the same places and the same length.
    const int places = qMax(m_places, other.m_places);
    QString a = m_digits + QString(places - m_places, u'0');
    QString b = other.m_digits + QString(places - other.m_places, u'0');
    // The extra leading zero takes the last carry, and equal lengths make the text comparison
    // below a comparison of magnitudes.
    const qsizetype length = qMax(a.size(), b.size()) + 1;
    a = a.rightJustified(length, u'0');
    b = b.rightJustified(length, u'0');
    bool negative = m_negative;
    if (m_negative != other.m_negative && a < b) {
        std::swap(a, b); // the larger magnitude first; its sign wins
        negative = other.m_negative;
    }
    const bool subtract = m_negative != other.m_negative;
    QString digits(length, u'0');
    int carry = 0;
    for (qsizetype k = length - 1; k >= 0; --k) {
        // With the carry or borrow, d lies between -10 and 19, so one correction by ten is enough.
        // For 2 + (-5.5) the operands are swapped, 055 - 020 gives 035, and the result is -3.5.
        int d = (a[k].unicode() - u'0') + (subtract ? -1 : 1) * (b[k].unicode() - u'0') + carry;
        carry = 0;
        if (d < 0) {
            d += 10;
            carry = -1;
        } else if (d > 9) {
            d -= 10;
            carry = 1;
        }
        digits[k] = QChar(u'0' + d);
    }
    return ExactDecimal(digits, places, negative);
}

ExactDecimal ExactDecimal::truncated(int places) const
{
    if (places >= m_places)
        return *this;
    // 113.2899 has 7 digits and 4 places; keeping 2 places leaves 7 - 2 = 5 digits, "11328".
    // Cutting the magnitude drops toward zero for both signs.
    const qsizetype kept = m_digits.size() - (m_places - places);
    if (kept <= 0)
        return {}; // every digit lies beyond the places kept
    return ExactDecimal(m_digits.left(kept), places, m_negative);
}

QString ExactDecimal::truncatedDigits(int places) const
{
    QString digits = m_digits;
    if (places >= m_places)
        digits += QString(places - m_places, u'0');
    else
        digits.chop(m_places - places);
    // The test of isZero() is needed because zero padded to 3 places would otherwise come out as
    // "000".
    return digits.isEmpty() || isZero() ? u"0"_s : digits;
}

QString ExactDecimal::text(QChar point, int minPlaces) const
{
    // Padding to one digit more than the places gives a value below one its zero before the point:
    // "5" with 2 places becomes "005", then "0.05".
    QString digits = m_digits.rightJustified(m_places + 1, u'0');
    QString result = m_negative ? u"-"_s : QString();
    result += QStringView(digits).left(digits.size() - m_places);
    if (m_places > 0 || minPlaces > 0) {
        result += point;
        result += QStringView(digits).right(m_places);
        result += QString(qMax(0, minPlaces - m_places), u'0');
    }
    return result;
}

} // namespace inventario
