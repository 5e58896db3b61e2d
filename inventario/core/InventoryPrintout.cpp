#include "InventoryPrintout.h"

#include "ItemColumns.h"
#include "SafeFileWriter.h"
#include "Table.h"
#include "TableError.h"
#include "Windows1252.h"

#include <QList>

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace inventario {

namespace InventoryPrintout {

namespace {

constexpr int SignificantDigits = 15;

/// A double in the general form of the system's number-to-text conversion:
/// positional while the integral part has at most 15 digits and the value is
/// not below 0.00001, otherwise mantissa and exponent ("1,5E20", "1E-6").
/// The significant digits of |value| (without trailing zeros) and its
/// decimal exponent, rounded once to 15 digits.
std::pair<QString, int> significantDigits(double value)
{
    // The shortest text that reads back as the value: when it has at most
    // 15 digits it is also the value rounded to 15 digits (a normal double
    // is much closer to it than half a step of the 15th digit), found
    // without the general conversion. A subnormal has fewer digits of its
    // own and goes the general way.
    const bool normal = std::fabs(value) >= std::numeric_limits<double>::min();
    char buffer[64];
    const std::to_chars_result shortest = std::to_chars(
        buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const std::string_view text(buffer, size_t(shortest.ptr - buffer));
    const size_t e = text.find('e');
    QString digits;
    digits.reserve(SignificantDigits + 1);
    for (size_t i = 0; i < e; ++i) {
        if (text[i] != '.')
            digits += QLatin1Char(text[i]);
    }
    if (normal && digits.size() <= SignificantDigits) {
        int exponent = 0;
        std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                        exponent);
        return {digits, exponent};
    }
    // d.dddddddddddddde±XX: the 15 significant digits, rounded once.
    const QString scientific = QString::number(std::fabs(value), 'e', SignificantDigits - 1);
    const qsizetype at = scientific.indexOf(u'e');
    digits = scientific.left(at);
    digits.remove(u'.');
    const int exponent = scientific.mid(at + 1).toInt();
    qsizetype size = digits.size();
    while (size > 1 && digits[size - 1] == u'0')
        --size;
    digits.truncate(size);
    return {digits, exponent};
}

/// A double in the general form of the system's number-to-text conversion:
/// positional while the integral part has at most 15 digits and the value is
/// not below 0.00001, otherwise mantissa and exponent ("1,5E20", "1E-6").
QString generalForm(double value)
{
    if (value == 0 || !std::isfinite(value))
        return value == 0 ? u"0"_s : QString::number(value);
    const auto [digits, exponent] = significantDigits(value);
    const QStringView all(digits);

    QString text;
    text.reserve(digits.size() + 24);
    if (value < 0)
        text += u'-';
    if (exponent >= SignificantDigits || exponent < -5) {
        text += all.first(1);
        if (digits.size() > 1) {
            text += u',';
            text += all.sliced(1);
        }
        text += u'E';
        text += QString::number(exponent);
    } else if (exponent < 0) {
        text += u"0,"_s;
        text += QString(-exponent - 1, u'0');
        text += all;
    } else if (digits.size() <= exponent + 1) {
        text += all;
        text += QString(exponent + 1 - digits.size(), u'0');
    } else {
        text += all.first(exponent + 1);
        text += u',';
        text += all.sliced(exponent + 1);
    }
    return text;
}

} // namespace

void appendEscaped(QString &out, QStringView text)
{
    // Runs of characters that stand as they are are copied whole.
    qsizetype plain = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool special = c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'' ||
                             (c >= 0x80 && Windows1252::fromUnicode(c) < 0);
        if (!special)
            continue;
        out += text.sliced(plain, i - plain);
        switch (c) {
        case u'&':
            out += u"&amp;"_s;
            break;
        case u'<':
            out += u"&lt;"_s;
            break;
        case u'>':
            out += u"&gt;"_s;
            break;
        case u'"':
            out += u"&quot;"_s;
            break;
        case u'\'':
            out += u"&#39;"_s;
            break;
        default:
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                out += u"&#%1;"_s.arg(QChar::surrogateToUcs4(c, text[i + 1].unicode()));
                ++i;
            } else {
                out += u"&#%1;"_s.arg(c);
            }
        }
        plain = i + 1;
    }
    out += text.sliced(plain);
}

QString escaped(QStringView text)
{
    QString out;
    out.reserve(text.size() + 8);
    appendEscaped(out, text);
    return out;
}

QString valueText(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return generalForm(value.toDouble());
    default:
        return value.toString();
    }
}

QByteArray html(const Table &store, WorkEvents *work)
{
    QList<int> fields;
    for (const ItemColumns::Column &column : ItemColumns::all()) {
        const int index = store.fieldIndex(column.field);
        if (index < 0)
            throw TableError(u"O campo %1 não existe na tabela de itens."_s.arg(column.field));
        fields << index;
    }

    QString page;
    page.reserve(256 + store.rowCount() * 160);
    const auto line = [&page](QStringView text) {
        page += text;
        page += u"\r\n"_s;
    };
    line(u"<html><head>");
    line(u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">");
    line(u"<title>Ferramentas DUV - Inventário - versão 1.2 </title>");
    line(u"</head>");
    line(u"<body bgcolor=\"#FFFFFF\"><strong>Ferramentas DUV - Inventário - versão "
         u"1.03</strong><br><br>");
    line(u"<table border =1>");
    line(u"");
    for (const ItemColumns::Column &column : ItemColumns::all())
        line(u"<td>"_s + escaped(column.title) + u"</td>"_s);

    QString cells;
    WorkSteps steps(work, store.rowCount());
    steps.at(0);
    for (int row = 0; row < store.rowCount(); ++row) {
        steps.at(row + 1);
        line(u"<tr>");
        cells.clear();
        for (const int field : fields) {
            const QString text = valueText(store.valueAt(row, field));
            if (text.isEmpty())
                cells += u"<td>.</td>"_s;
            else {
                cells += u"<td> "_s;
                appendEscaped(cells, text);
                cells += u"</td>"_s;
            }
        }
        line(cells);
        line(u"</tr>");
    }
    line(u"</body></html>");
    // Everything that the code page cannot hold was escaped above.
    return Windows1252::encode(page);
}

void write(const QString &fileName, const Table &store, WorkEvents *work)
{
    SafeFileWriter::writeWholeFile(fileName, html(store, work));
}

} // namespace InventoryPrintout

} // namespace inventario
