#include "InventoryPrintout.h"

#include "ItemColumns.h"
#include "SafeFileWriter.h"
#include "Table.h"
#include "TableError.h"
#include "Windows1252.h"

#include <QList>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace inventario {

namespace InventoryPrintout {

namespace {

constexpr int SignificantDigits = 15;

/// A double in the general form of the system's number-to-text conversion:
/// positional while the integral part has at most 15 digits and the value is
/// not below 0.00001, otherwise mantissa and exponent ("1,5E20", "1E-6").
QString generalForm(double value)
{
    if (value == 0 || !std::isfinite(value))
        return value == 0 ? u"0"_s : QString::number(value);
    // d.dddddddddddddde±XX: the 15 significant digits, rounded once.
    const QString scientific = QString::number(std::fabs(value), 'e', SignificantDigits - 1);
    const qsizetype e = scientific.indexOf(u'e');
    QString digits = scientific.left(e);
    digits.remove(u'.');
    const int exponent = scientific.mid(e + 1).toInt();
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);

    QString text = value < 0 ? u"-"_s : QString();
    if (exponent >= SignificantDigits || exponent < -5) {
        text += digits.left(1);
        if (digits.size() > 1)
            text += u',' + digits.mid(1);
        text += u'E' + QString::number(exponent);
    } else if (exponent < 0) {
        text += u"0,"_s + QString(-exponent - 1, u'0') + digits;
    } else if (digits.size() <= exponent + 1) {
        text += digits + QString(exponent + 1 - digits.size(), u'0');
    } else {
        text += digits.left(exponent + 1) + u',' + digits.mid(exponent + 1);
    }
    return text;
}

} // namespace

QString escaped(QStringView text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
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
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                out += u"&#%1;"_s.arg(QChar::surrogateToUcs4(c, text[i + 1]));
                ++i;
            } else if (Windows1252::fromUnicode(c.unicode()) < 0) {
                out += u"&#%1;"_s.arg(c.unicode());
            } else {
                out += c;
            }
        }
    }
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
            else
                cells += u"<td> "_s + escaped(text) + u"</td>"_s;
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
