#include "DisplayFormat.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr QChar DecimalSeparator = u',';
constexpr QChar ThousandsSeparator = u'.';

bool isNumberPlaceholder(QChar c)
{
    return c == u'0' || c == u'#' || c == u'.' || c == u',';
}

/// Splits at ";" outside quotes.
QStringList sections(const QString &format)
{
    QStringList result{QString()};
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            result.append(QString());
            continue;
        }
        result.last().append(c);
    }
    return result;
}

QString withoutQuotes(const QString &text)
{
    QString result;
    for (const QChar c : text) {
        if (c != u'"' && c != u'\'')
            result.append(c);
    }
    return result;
}

QString grouped(const QString &digits)
{
    QString result;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            result.append(ThousandsSeparator);
        result.append(digits[i]);
    }
    return result;
}

/// One section applied to a number that is not negative.
QString formatSection(double value, const QString &section, bool negative)
{
    qsizetype first = -1;
    qsizetype last = -1;
    QChar quote;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (isNumberPlaceholder(c)) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0) // no digits at all: the section is literal text
        return withoutQuotes(section);

    const QString prefix = withoutQuotes(section.left(first));
    const QString suffix = withoutQuotes(section.mid(last + 1));
    const QString core = section.mid(first, last - first + 1);
    const bool thousands = core.contains(u',');
    const qsizetype point = core.indexOf(u'.');
    const QString integerPart = point < 0 ? core : core.left(point);
    const QString decimalPart = point < 0 ? QString() : core.mid(point + 1);

    int minInteger = 0;
    const qsizetype firstZero = integerPart.indexOf(u'0');
    if (firstZero >= 0) {
        for (qsizetype i = firstZero; i < integerPart.size(); ++i)
            minInteger += integerPart[i] == u'0' || integerPart[i] == u'#';
    }
    int maxDecimals = 0;
    int minDecimals = 0;
    for (const QChar c : decimalPart) {
        if (c == u'0' || c == u'#')
            ++maxDecimals;
        if (c == u'0')
            minDecimals = maxDecimals;
    }

    const QString fixed = QString::number(value, 'f', maxDecimals);
    const qsizetype dot = fixed.indexOf(u'.');
    QString digits = dot < 0 ? fixed : fixed.left(dot);
    QString decimals = dot < 0 ? QString() : fixed.mid(dot + 1);
    while (decimals.size() > minDecimals && decimals.endsWith(u'0'))
        decimals.chop(1);
    if (digits == u"0"_s && minInteger == 0)
        digits.clear();
    while (digits.size() < minInteger)
        digits.prepend(u'0');
    if (thousands)
        digits = grouped(digits);

    const bool allZero =
        std::none_of(fixed.begin(), fixed.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    QString result = prefix;
    if (negative && !allZero)
        result.append(u'-');
    result.append(digits);
    if (!decimals.isEmpty())
        result.append(DecimalSeparator).append(decimals);
    return result + suffix;
}

struct MaskItem
{
    bool literal;
    QChar c;
};

/// The shaping part of a mask, item by item, and whether it stores literals.
std::pair<QList<MaskItem>, bool> parseMask(const QString &mask)
{
    const QStringList parts = mask.split(u';');
    const bool storesLiterals = parts.size() < 2 || parts[1].trimmed() != u"0"_s;
    QList<MaskItem> items;
    const QString &shape = parts[0];
    for (qsizetype i = 0; i < shape.size(); ++i) {
        const QChar c = shape[i];
        if (c == u'!' || c == u'>' || c == u'<')
            continue;
        if (c == u'\\' && i + 1 < shape.size()) {
            items.append({true, shape[++i]});
            continue;
        }
        static const QString placeholders = u"09#LlAaCc"_s;
        items.append({!placeholders.contains(c), c});
    }
    return {items, storesLiterals};
}

} // namespace

QString DisplayFormat::formatNumber(double value, const QString &format)
{
    if (std::isnan(value))
        return u"NAN"_s;
    if (std::isinf(value))
        return value < 0 ? u"-INF"_s : u"INF"_s;
    if (format.isEmpty()) {
        QString text = QString::number(value, 'g', 15);
        text.replace(u'.', DecimalSeparator);
        text.replace(u'e', u'E');
        return text;
    }
    const QStringList parts = sections(format);
    if (value == 0 && parts.size() > 2 && !parts[2].isEmpty())
        return formatSection(0, parts[2], false);
    if (value < 0 && parts.size() > 1 && !parts[1].isEmpty())
        return formatSection(-value, parts[1], false);
    return formatSection(std::fabs(value), parts[0], value < 0);
}

QString DisplayFormat::applyMask(const QString &stored, const QString &mask)
{
    const auto [items, storesLiterals] = parseMask(mask);
    if (storesLiterals)
        return stored;
    QString shown;
    qsizetype next = 0;
    for (const MaskItem &item : items) {
        if (next >= stored.size())
            break;
        if (item.literal)
            shown.append(item.c);
        else
            shown.append(stored[next++]);
    }
    return shown + stored.mid(next);
}

QString DisplayFormat::unapplyMask(const QString &typed, const QString &mask)
{
    const auto [items, storesLiterals] = parseMask(mask);
    if (storesLiterals)
        return typed;
    QString stored;
    qsizetype next = 0;
    for (const MaskItem &item : items) {
        if (next >= typed.size())
            break;
        if (!item.literal)
            stored.append(typed[next++]);
        else if (typed[next] == item.c)
            ++next;
    }
    return stored + typed.mid(next);
}
