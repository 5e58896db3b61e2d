#include "WrittenNumber.h"

using namespace Qt::Literals::StringLiterals;

namespace WrittenNumber {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isMinus(QChar c)
{
    // "-", the en dash some spreadsheets write before a currency, and the
    // minus sign.
    return c == u'-' || c == u'\u2013' || c == u'\u2212';
}

/// The parts of a number without sign and currency, as written.
struct Parts
{
    QStringView whole; ///< thousands marks included
    QStringView fraction;
    QChar thousands;
    bool grouped = false; ///< the whole part has thousands marks
};

/// The number without sign and currency: digits, marks and nothing else.
std::optional<Parts> splitDigits(QStringView text, QChar decimalMark)
{
    const QChar thousands = decimalMark == u',' ? u'.' : u',';
    const qsizetype mark = text.indexOf(decimalMark);
    if (mark >= 0 && text.indexOf(decimalMark, mark + 1) >= 0)
        return std::nullopt;
    Parts parts;
    parts.thousands = thousands;
    parts.whole = mark < 0 ? text : text.left(mark);
    parts.fraction = mark < 0 ? QStringView() : text.mid(mark + 1);
    if (parts.whole.isEmpty() && parts.fraction.isEmpty())
        return std::nullopt;
    for (QChar c : parts.fraction) {
        if (!isDigit(c))
            return std::nullopt;
    }
    parts.grouped = parts.whole.contains(thousands);
    if (parts.grouped) {
        // Groups of three after a first group of one to three digits.
        qsizetype group = 0;
        qsizetype groups = 0;
        for (QChar c : parts.whole) {
            if (c == thousands) {
                if (group == 0 || (groups == 0 && group > 3) || (groups > 0 && group != 3))
                    return std::nullopt;
                ++groups;
                group = 0;
            } else if (isDigit(c)) {
                ++group;
            } else {
                return std::nullopt;
            }
        }
        if (group != 3)
            return std::nullopt;
    } else {
        for (QChar c : parts.whole) {
            if (!isDigit(c))
                return std::nullopt;
        }
    }
    return parts;
}

/// The whole part's digits, without thousands marks and leading zeros.
QStringView significantWhole(const Parts &parts, QString &digits)
{
    QStringView whole = parts.whole;
    if (parts.grouped) {
        digits.reserve(whole.size());
        for (QChar c : whole) {
            if (c != parts.thousands)
                digits += c;
        }
        whole = digits;
    }
    qsizetype first = 0;
    while (first < whole.size() && whole[first] == u'0')
        ++first;
    return whole.sliced(first);
}

std::optional<Number> readDigits(QStringView text, QChar decimalMark)
{
    const std::optional<Parts> parts = splitDigits(text, decimalMark);
    if (!parts)
        return std::nullopt;
    QString digits;
    Number number;
    number.whole = significantWhole(*parts, digits).toString();
    number.fraction = parts->fraction.toString();
    return number;
}

/// The text without blanks, sign and currency around the number; `negative`
/// says whether its sign was a minus.
QStringView unsignedPart(QStringView input, bool &negative)
{
    QStringView text = input.trimmed();
    negative = false;
    bool signed_ = false;
    bool currency = false;
    if (text.size() > 2 && text.front() == u'(' && text.back() == u')') {
        negative = signed_ = true;
        text = text.sliced(1, text.size() - 2).trimmed();
    }
    // Sign and currency in either order: "-R$ 4,50", "R$ -4,50".
    for (int round = 0; round < 2; ++round) {
        if (!signed_ && !text.isEmpty() && (isMinus(text.front()) || text.front() == u'+')) {
            negative = isMinus(text.front());
            signed_ = true;
            text = text.sliced(1).trimmed();
        }
        if (!currency && text.startsWith(u"R$"_s, Qt::CaseInsensitive)) {
            currency = true;
            text = text.sliced(2).trimmed();
        }
    }
    return text;
}

/// Fifteen digits before the decimals keep every unit exact in a double.
constexpr qsizetype MaxWholeDigits = 15;

} // namespace

QString Number::plainText() const
{
    QString text = whole.isEmpty() ? u"0"_s : whole;
    if (!fraction.isEmpty())
        text += u'.' + fraction;
    return negative && !isZero() ? u'-' + text : text;
}

bool Number::isZero() const
{
    return whole.isEmpty() &&
           std::all_of(fraction.begin(), fraction.end(), [](QChar c) { return c == u'0'; });
}

std::optional<Number> read(QStringView input, QChar decimalMark, QString *problem)
{
    auto refuse = [&](const QString &why) -> std::optional<Number> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    bool negative = false;
    const QStringView text = unsignedPart(input, negative);
    if (text.isEmpty())
        return refuse(u"não é um número"_s);
    std::optional<Number> number = readDigits(text, decimalMark);
    // Without a place for the reason, none is worded (a number read only to
    // see whether it reads).
    if (!number && !problem)
        return std::nullopt;
    if (!number) {
        const QChar other = decimalMark == u',' ? u'.' : u',';
        if (const std::optional<Number> otherWay = readDigits(text, other)) {
            // "1.5" where the comma is the decimal mark: show it written so.
            Number shown = *otherWay;
            shown.negative = negative;
            QString written = shown.plainText();
            written.replace(u'.', decimalMark);
            return refuse(u"%1 separa os milhares; para os decimais use %2, como em \"%3\""_s.arg(
                decimalMark == u',' ? u"o ponto"_s : u"a vírgula"_s,
                decimalMark == u',' ? u"a vírgula"_s : u"o ponto"_s, written));
        }
        return refuse(u"não é um número"_s);
    }
    if (number->whole.size() > MaxWholeDigits)
        return refuse(u"número grande demais (no máximo 15 algarismos antes dos decimais)"_s);
    number->negative = negative;
    return number;
}

bool reads(QStringView input, QChar decimalMark)
{
    bool negative = false;
    const QStringView text = unsignedPart(input, negative);
    if (text.isEmpty())
        return false;
    const std::optional<Parts> parts = splitDigits(text, decimalMark);
    if (!parts)
        return false;
    QString digits;
    return significantWhole(*parts, digits).size() <= MaxWholeDigits;
}

QString howToWrite(QChar decimalMark)
{
    return decimalMark == u','
               ? u"use vírgula para os decimais e ponto só entre os milhares, como em \"1.234,56\""_s
               : u"use ponto para os decimais e vírgula só entre os milhares, como em \"1,234.56\""_s;
}

} // namespace WrittenNumber
