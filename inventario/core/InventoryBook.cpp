/*
 * Lays out the inventory register as pages and writes it as an HTML document in Windows-1252.
 * layout() groups the store's rows by item type, values them, keeps running totals and cuts the
 * result into pages; Writer then turns that Book into markup, and write() saves the encoded bytes.
 * Amounts travel as digit strings of cents from the item value through DigitSum to brazilian(), so
 * the totals are not summed in doubles. An item row of the Book holds only its store row for the
 * texts, so the table must not change or be reordered between the two steps.
 */
#include "InventoryBook.h"

#include "DuvError.h"
#include "DuvTables.h"
#include "InventoryPrintout.h"
#include "ItemColumns.h"
#include "SafeFileWriter.h"
#include "TDM.h"
#include "Table.h"
#include "TextFileGenerator.h"
#include "Windows1252.h"

#include <algorithm>
#include <array>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace inventario {

namespace InventoryBook {

namespace {

using InventoryPrintout::appendEscaped;
using InventoryPrintout::escaped;

/// A sum of non-negative whole numbers of any size (cents), in limbs of
/// nine decimal digits, the lowest first.
class DigitSum
{
public:
    // Takes the digits from the right in groups of nine, one for each limb: "1234567890" adds
    // 234567890 to the first limb and 1 to the second. The text must hold digits only, without
    // sign or separator.
    void add(QStringView digits)
    {
        std::size_t limb = 0;
        quint64 carry = 0;
        // The loop runs on while a carry is left, even past the last digit, where part stays 0:
        // 999999999 plus 1 leaves 0 in the first limb and opens a second one with 1.
        for (qsizetype end = digits.size(); end > 0 || carry; end -= Width, ++limb) {
            quint64 part = 0;
            for (qsizetype i = qMax<qsizetype>(0, end - Width); i < end; ++i)
                part = part * 10 + (digits[i].unicode() - u'0');
            if (limb == m_limbs.size())
                m_limbs.push_back(0);
            const quint64 sum = m_limbs[limb] + part + carry;
            m_limbs[limb] = quint32(sum % Base);
            carry = sum / Base;
        }
    }

    QString digits() const
    {
        qsizetype top = qsizetype(m_limbs.size()) - 1;
        while (top > 0 && m_limbs[top] == 0)
            --top;
        // No limb exists until something has been added, and such a sum is still shown as zero.
        if (top < 0)
            return u"0"_s;
        QString text = QString::number(m_limbs[top]);
        // Limbs below the top one need their leading zeros: the limbs 5 and 1, lowest first, are
        // 1000000005 and not 15.
        for (qsizetype i = top - 1; i >= 0; --i)
            text += u"%1"_s.arg(m_limbs[i], Width, 10, QChar(u'0'));
        return text;
    }

private:
    static constexpr int Width = 9;
    static constexpr quint64 Base = 1000000000;
    // Each limb stays below Base, which keeps the carry of an addition at 0 or 1.
    std::vector<quint32> m_limbs;
};

/// "12345678000195" as "12.345.678/0001-95"; anything else as it is.
QString cnpjShown(const QString &cnpj)
{
    const QString digits = cnpj.trimmed();
    if (digits.size() != 14 ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
        return digits;
    return u"%1.%2.%3/%4-%5"_s.arg(digits.mid(0, 2), digits.mid(2, 3), digits.mid(5, 3),
                                   digits.mid(8, 4), digits.mid(12, 2));
}

/// "84713012" as "8471.30.12"; anything else as it is.
QString ncmShown(const QString &ncm)
{
    // Blanks are not removed here, because classifications() stores its codes trimmed; a product
    // without a code arrives as an empty text and leaves its cell empty.
    if (ncm.size() != 8 ||
        !std::all_of(ncm.begin(), ncm.end(), [](QChar c) { return c.isDigit(); }))
        return ncm;
    return u"%1.%2.%3"_s.arg(ncm.mid(0, 4), ncm.mid(4, 2), ncm.mid(6, 2));
}

/// An exact decimal in Brazilian form with at least `minPlaces` decimals
/// and every digit it has: 0,285 stays 0,285, 3,1 gives 3,10.
QString brazilianExact(const ExactDecimal &value, int minPlaces)
{
    // Takes the plain text apart and hands it to brazilian() as digits and a number of places:
    // 12.5 with 2 places is "12.50", then "1250" with 2, and "12,50". The minus is set aside
    // first, since brazilian() would treat it as a digit when it places the dots.
    const QString text = value.text(u'.', minPlaces);
    const qsizetype point = text.indexOf(u'.');
    const bool negative = text.startsWith(u'-');
    const QString whole = text.mid(negative ? 1 : 0, point - (negative ? 1 : 0));
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    QString digits = whole + fraction;
    return (negative ? u"-"_s : QString()) + brazilian(digits, int(fraction.size()));
}

// The names between percent signs are filled in by document(). Item cells have a fixed height and
// do not wrap, so a long description is cut instead of making its row taller; layout() counts
// rows, not heights, and depends on that.
constexpr char16_t Style[] = uR"(<style>
@page { size: A4 landscape; margin: %MARGIN%mm; }
* { box-sizing: border-box; }
html, body { margin: 0; padding: 0; }
body { font-family: Arial, Helvetica, sans-serif; font-size: 8pt; color: #000; background: #fff; }
.page { width: %WIDTH%mm; height: %HEIGHT%mm; overflow: hidden; page-break-after: always; break-after: page; }
.page.last { page-break-after: auto; break-after: auto; }
.head { height: %HEAD%mm; overflow: hidden; }
.head .title { font-size: 13pt; font-weight: bold; text-align: center; padding-top: 1mm; }
.head .sheet { float: right; font-size: 9pt; font-weight: bold; }
.head table { width: 100%; border-collapse: collapse; margin-top: 2mm; font-size: 9pt; }
.head td { padding: 0.6mm 1mm; border: 0.2mm solid #000; white-space: nowrap; overflow: hidden; }
.head .label { font-size: 7pt; color: #333; }
table.items { width: 100%; border-collapse: collapse; table-layout: fixed; }
table.items th { height: 5mm; font-size: 7pt; line-height: 1.1; font-weight: bold; border: 0.2mm solid #000; padding: 0 1mm; text-align: center; overflow: hidden; }
table.items td { height: %ROW%mm; max-height: %ROW%mm; padding: 0 1mm; border-left: 0.2mm solid #000; border-right: 0.2mm solid #000; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; line-height: %ROW%mm; }
table.items td.num { text-align: right; font-variant-numeric: tabular-nums; }
table.items tr.group td { font-weight: bold; }
table.items tr.subtotal td, table.items tr.total td { font-weight: bold; border-top: 0.2mm solid #000; }
table.items tr.total td { border-bottom: 0.4mm double #000; }
table.items tr.carried td, table.items tr.brought td { font-style: italic; font-weight: bold; border-top: 0.2mm solid #000; border-bottom: 0.2mm solid #000; }
table.items tr:last-child td { border-bottom: 0.2mm solid #000; }
@media screen { body { background: #888; } .page { background: #fff; margin: 5mm auto; padding: 0; outline: 1px solid #444; } }
</style>)";

/// The columns: width in millimetres and title (Valor's three under one);
/// the widths add up to the page's.
struct Column
{
    int widthMm;
    const char16_t *title;
};
// The nine widths add up to 276 mm. A column added or removed here also needs its heading in
// page() and its cell in each kind of row.
constexpr std::array<Column, 9> Columns{{
    {20, u"Classificação Fiscal"},
    {27, u"Código"},
    {93, u"Discriminação"},
    {26, u"Quantidade"},
    {14, u"Unidade"},
    {24, u"Unitário"},
    {26, u"Parcial"},
    {26, u"Total"},
    {20, u"Observações"},
}};

// Holds references to the store, the taxpayer and the classifications, so these must outlive it.
// The field positions are looked up once because row() needs them for each item; layout() has
// already thrown if one of the three is absent. The page text is appended to and not cleared, so
// one Writer makes one document.
class Writer
{
public:
    Writer(const Table &store, const Taxpayer &taxpayer, const QDate &date,
           const Classifications &classifications)
        : m_store(store), m_taxpayer(taxpayer), m_date(date), m_classifications(classifications),
          m_code(store.fieldIndex(TDM::Fields::CodProd)),
          m_desc(store.fieldIndex(TDM::Fields::Desc)), m_unit(store.fieldIndex(TDM::Fields::Und))
    {}

    QString document(const Book &book)
    {
        m_page.reserve(4096 + book.rows.size() * 420);
        line(u"<!DOCTYPE html>");
        line(u"<html lang=\"pt-BR\"><head>");
        // The charset named here has to agree with the encoding that html() applies to the
        // finished text.
        line(u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">");
        line(u"<title>Registro de Inventário - "_s + escaped(m_taxpayer.name) + u" - "_s +
             m_date.toString(u"dd/MM/yyyy"_s) + u"</title>"_s);
        using namespace Geometry;
        QString style = QString::fromUtf16(Style);
        style.replace(u"%MARGIN%"_s, QString::number(MarginMm))
            .replace(u"%WIDTH%"_s, QString::number(PageWidthMm - 2 * MarginMm - 1))
            .replace(u"%HEIGHT%"_s, QString::number(PageHeightMm - 2 * MarginMm - SlackMm))
            .replace(u"%HEAD%"_s, QString::number(HeadMm))
            .replace(u"%ROW%"_s, QString::number(RowMm));
        // The style literal has bare line feeds; passing its lines through line() gives them the
        // same ending as the rest of the document.
        for (const QStringView styleLine : QStringView(style).split(u'\n'))
            line(styleLine);
        line(u"</head>");
        line(u"<body>");
        for (qsizetype i = 0; i < book.pages.size(); ++i)
            page(book, int(i));
        line(u"</body></html>");
        return m_page;
    }

private:
    void line(QStringView text)
    {
        m_page += text;
        m_page += u"\r\n"_s;
    }

    void page(const Book &book, int index)
    {
        const Page &page = book.pages[index];
        // The last page goes without the forced break, which could otherwise print an empty sheet
        // after it.
        const bool last = index == book.pages.size() - 1;
        line(last ? u"<div class=\"page last\">"_s : u"<div class=\"page\">"_s);
        line(u"<div class=\"head\">");
        line(u"<div class=\"sheet\">Folha %1 de %2</div>"_s.arg(index + 1).arg(book.pages.size()));
        line(u"<div class=\"title\">REGISTRO DE INVENTÁRIO</div>");
        line(u"<table>");
        line(u"<tr><td colspan=\"3\"><span class=\"label\">Firma:</span> "_s +
             escaped(m_taxpayer.name) + u"</td></tr>"_s);
        line(u"<tr><td><span class=\"label\">Inscrição Estadual:</span> "_s +
             escaped(m_taxpayer.registration) + u"</td><td><span class=\"label\">CNPJ:</span> "_s +
             escaped(cnpjShown(m_taxpayer.cnpj)) +
             u"</td><td><span class=\"label\">Município / UF:</span> "_s +
             escaped(m_taxpayer.city.trimmed()) +
             (m_taxpayer.state.trimmed().isEmpty() ? QString()
                                                   : u" / "_s + escaped(m_taxpayer.state)) +
             u"</td></tr>"_s);
        line(u"<tr><td colspan=\"3\"><span class=\"label\">Estoques existentes em:</span> "_s +
             m_date.toString(u"dd/MM/yyyy"_s) + u"</td></tr>"_s);
        line(u"</table>");
        line(u"</div>");

        line(u"<table class=\"items\">");
        QString cols = u"<colgroup>"_s;
        // The last column takes what is left, borders included.
        for (std::size_t i = 0; i + 1 < Columns.size(); ++i)
            cols += u"<col style=\"width:%1mm\">"_s.arg(Columns[i].widthMm);
        cols += u"<col>"_s;
        line(cols + u"</colgroup>"_s);
        line(u"<thead><tr><th rowspan=\"2\">Classificação Fiscal</th><th "
             u"rowspan=\"2\">Código</th><th rowspan=\"2\">Discriminação</th><th "
             u"rowspan=\"2\">Quantidade</th><th rowspan=\"2\">Unidade</th><th "
             u"colspan=\"3\">Valor</th><th rowspan=\"2\">Observações</th></tr>");
        line(u"<tr><th>Unitário</th><th>Parcial</th><th>Total</th></tr></thead>");
        line(u"<tbody>");
        // The two lines of sums come on top of the page's own rows, so a page can hold RowsPerPage
        // + 2 lines. An empty text means no such line: the first page brings nothing forward and
        // the last carries nothing.
        if (!page.broughtForward.isEmpty())
            sumRow(u"brought", u"Transporte", page.broughtForward);
        for (int i = page.firstRow; i < page.firstRow + page.rowCount; ++i)
            row(book.rows[i]);
        if (!page.carriedForward.isEmpty())
            sumRow(u"carried", u"A transportar", page.carriedForward);
        line(u"</tbody></table>");
        line(u"</div>");
    }

    // The sum stands in the eighth column, Total, like the subtotals. The titles are written
    // unescaped, so they must be fixed texts without markup characters.
    void sumRow(QStringView kind, QStringView title, const QString &cents)
    {
        line(u"<tr class=\""_s + kind.toString() + u"\"><td></td><td></td><td>"_s +
             title.toString() + u"</td><td></td><td></td><td></td><td></td><td class=\"num\">"_s +
             brazilian(cents, 2) + u"</td><td></td></tr>"_s);
    }

    // Whatever its kind, a row has nine cells to match the column group. An item's amount goes
    // into the seventh, Parcial, while subtotals and the grand total go into the eighth, so the
    // two columns do not mix.
    void row(const Row &row)
    {
        switch (row.kind) {
        case Row::Kind::Group:
            line(u"<tr class=\"group\"><td></td><td></td><td>"_s + escaped(row.text) +
                 u"</td><td></td><td></td><td></td><td></td><td></td><td></td></tr>"_s);
            break;
        case Row::Kind::Subtotal:
            line(u"<tr class=\"subtotal\"><td></td><td></td><td>Total de "_s + escaped(row.text) +
                 u"</td><td></td><td></td><td></td><td></td><td class=\"num\">"_s +
                 brazilian(row.cents, 2) + u"</td><td></td></tr>"_s);
            break;
        case Row::Kind::NoItems:
            line(u"<tr class=\"none\"><td></td><td></td><td>Nenhum item no "
                 u"inventário.</td><td></td><td></td><td></td><td></td><td></td><td></td></tr>");
            break;
        case Row::Kind::GrandTotal:
            line(u"<tr class=\"total\"><td></td><td></td><td>TOTAL GERAL</td><td></td><td></td>"
                 u"<td></td><td></td><td class=\"num\">"_s +
                 brazilian(row.cents, 2) + u"</td><td></td></tr>"_s);
            break;
        case Row::Kind::Item: {
            const QString code = m_store.textAt(row.storeRow, m_code);
            m_cells.clear();
            m_cells += u"<tr class=\"item\"><td>"_s;
            // The code is trimmed for the lookup because the keys are, while the cell beside it
            // shows the code as the store holds it.
            appendEscaped(m_cells, ncmShown(m_classifications.value(code.trimmed())));
            m_cells += u"</td><td>"_s;
            appendEscaped(m_cells, code);
            m_cells += u"</td><td>"_s;
            appendEscaped(m_cells, m_store.textAt(row.storeRow, m_desc));
            m_cells += u"</td><td class=\"num\">"_s;
            // The quantity is cut to three decimals and comes as digits with the point implied:
            // 2.5 gives "2500" and is shown as "2,500".
            m_cells += brazilian(row.quantity.truncatedDigits(3), 3);
            m_cells += u"</td><td>"_s;
            appendEscaped(m_cells, m_store.textAt(row.storeRow, m_unit));
            m_cells += u"</td><td class=\"num\">"_s;
            // The unit value keeps all its decimals, so 0.285 appears as 0,285 and not as 0,28.
            m_cells += brazilianExact(row.unitValue, 2);
            m_cells += u"</td><td class=\"num\">"_s;
            m_cells += brazilian(row.cents, 2);
            m_cells += u"</td><td></td><td></td></tr>"_s;
            line(m_cells);
            break;
        }
        }
    }

    const Table &m_store;
    const Taxpayer &m_taxpayer;
    const QDate m_date;
    const Classifications &m_classifications;
    const int m_code;
    const int m_desc;
    const int m_unit;
    QString m_page;
    QString m_cells;
};

} // namespace

// Takes the taxpayer from the first row alone; an empty table is an error, since the book could
// not name its owner.
Taxpayer Taxpayer::from(const Table &identification)
{
    namespace Id = DuvTables::Identificacao;
    if (identification.isEmpty())
        throw DuvError(u"A tabela de identificação do contribuinte (identificacao.cds) deste "
                       u"movimento está vazia."_s);
    // A table with fewer fields gives an empty text for the absent ones instead of failing.
    const auto text = [&identification](DuvTables::FieldRef ref) {
        return ref.position < identification.fieldDefs().size()
                   ? identification.textAt(0, ref.position).trimmed()
                   : QString();
    };
    // The values are matched to the members by position, so this order has to follow the
    // declaration of Taxpayer.
    return {text(Id::Nome_Contribuinte), text(Id::Insc_Estadual), text(Id::CNPJ_MF),
            text(Id::Municipio), text(Id::UF)};
}

// Maps trimmed product codes to trimmed classifications. Products with a blank classification are
// left out, and of several rows with the same code the last one that has a classification wins.
Classifications classifications(const Table &duvProducts)
{
    namespace Product = DuvTables::Produto;
    Classifications byCode;
    if (!duvProducts.isActive() ||
        duvProducts.fieldDefs().size() <=
            qMax(Product::Codigo_Produto.position, Product::Codigo_NBM.position))
        return byCode;
    for (int row = 0; row < duvProducts.rowCount(); ++row) {
        const QString ncm = duvProducts.textAt(row, Product::Codigo_NBM.position).trimmed();
        if (!ncm.isEmpty())
            byCode.insert(duvProducts.textAt(row, Product::Codigo_Produto.position).trimmed(), ncm);
    }
    return byCode;
}

// Gives the last day of the year before the period's: "032005" leads to 31/12/2004. The month is
// not looked at. A text of another length, or one whose year is no number above 1, gives an
// invalid date, which html() refuses.
QDate defaultDate(const QString &perFiscal)
{
    bool ok = false;
    const int year = perFiscal.size() == 6 ? perFiscal.mid(2, 4).toInt(&ok) : 0;
    return ok && year > 1 ? QDate(year - 1, 12, 31) : QDate();
}

// Expects bare digits without a sign. "123456789" with 2 places has 7 whole digits and becomes
// "1.234.567,89"; "5" with 2 places is taken as three digits, two of them zeros supplied by the
// lambda, and becomes "0,05".
QString brazilian(const QString &digits, int places)
{
    // Zeros on the left up to one whole digit; a dot before every group of
    // three whole digits but the first; the comma before the places. Made
    // in place, in a string of the text's size.
    const qsizetype size = std::max<qsizetype>(digits.size(), places + 1);
    const qsizetype zeros = size - digits.size();
    const qsizetype whole = size - places;
    // The characters start uninitialized, so this length must equal exactly what the loops write:
    // for 7 whole digits and 2 places that is 7 + 2 dots + 3 = 12.
    QString text(whole + (whole - 1) / 3 + (places > 0 ? places + 1 : 0), Qt::Uninitialized);
    QChar *out = text.data();
    const auto digit = [&](qsizetype i) { return i < zeros ? QChar(u'0') : digits[i - zeros]; };
    for (qsizetype i = 0; i < whole; ++i) {
        // A dot goes in where the whole digits still to come are a multiple of three; testing i
        // keeps it from the front of a number such as 123.
        if (i > 0 && (whole - i) % 3 == 0)
            *out++ = u'.';
        *out++ = digit(i);
    }
    if (places > 0) {
        *out++ = u',';
        for (qsizetype i = whole; i < size; ++i)
            *out++ = digit(i);
    }
    return text;
}

// Works in two passes: the first sorts the row numbers into groups, the second values the items
// and records the total after each book row. The pages are cut last, from the finished rows, so
// that their sums can be read off by row number.
Book layout(const Table &store, WorkEvents *work)
{
    const int code = store.fieldIndex(TDM::Fields::CodProd);
    const int type = store.fieldIndex(TDM::Fields::CodTipoItem);
    const int quant = store.fieldIndex(TDM::Fields::Quant);
    const int unitValue = store.fieldIndex(TDM::Fields::VlrUnit);
    if (code < 0 || type < 0 || store.fieldIndex(TDM::Fields::Desc) < 0 ||
        store.fieldIndex(TDM::Fields::Und) < 0)
        throw DuvError(u"A tabela de itens não tem os campos do inventário."_s);

    // The types 1 to 6 in their order, then the items without one.
    const QStringList titles = ItemColumns::tiposDeItem();
    constexpr int NoType = 6;
    std::array<QList<int>, 7> groups;
    const int n = store.rowCount();
    WorkSteps steps(work, n);
    qint64 step = 0;
    steps.at(0);
    for (int row = 0; row < n; ++row) {
        const QString itemType = store.textAt(row, type).trimmed();
        // The character gives the group's index: "3" goes to group 2. A blank, "7" or "10" falls
        // into the last group, so no item is left out of the book. Within a group the items keep
        // the store's order.
        const int group = itemType.size() == 1 && itemType[0] >= u'1' && itemType[0] <= u'6'
                              ? itemType[0].unicode() - u'1'
                              : NoType;
        groups[group] << row;
    }

    Book book;
    book.items = n;
    book.rows.reserve(n + 2 * 7 + 1);
    // Must stay parallel to book.rows: each append to the rows needs its own push here, even for a
    // row that adds nothing, or the pages would show the sums of other rows.
    std::vector<QString> running; // the running total after each row
    running.reserve(n + 16);
    DigitSum total;
    QString totalNow = u"0"_s;
    for (int group = 0; group <= NoType; ++group) {
        // A type without items gets neither a title nor a subtotal.
        if (groups[group].isEmpty())
            continue;
        const QString title = group < NoType ? titles.value(group) : u"Itens sem tipo"_s;
        book.rows.append({Row::Kind::Group, -1, title, {}, {}, {}});
        running.push_back(totalNow);
        DigitSum subtotal;
        for (const int row : groups[group]) {
            steps.at(++step);
            TextFileGenerator::ItemValue value;
            // The error is thrown again with the product's code in front, so that the user can
            // find the item to correct.
            try {
                value = TextFileGenerator::itemValue(store, row, quant, unitValue);
            } catch (const DuvError &error) {
                throw DuvError(u"Produto %1: %2"_s.arg(store.textAt(row, code), error.message()));
            }
            // DigitSum adds digits without regard to sign, so a negative value has to be refused
            // before it reaches the sums.
            if (value.value.isNegative())
                throw DuvError(
                    u"Produto %1: o valor %2 é negativo e não pode ser escriturado."_s.arg(
                        store.textAt(row, code), brazilianExact(value.value, 2)));
            const QString cents = value.cents();
            // The sums take the same cents that the row shows, so the printed amounts of a group
            // add up to its subtotal to the cent.
            subtotal.add(cents);
            total.add(cents);
            totalNow = total.digits();
            book.rows.append({Row::Kind::Item, row, {}, cents, value.quantity, value.unitValue});
            running.push_back(totalNow);
        }
        book.rows.append({Row::Kind::Subtotal, -1, title, subtotal.digits(), {}, {}});
        running.push_back(totalNow);
    }
    // An empty store still gives two rows, this one and a grand total of 0,00, and therefore one
    // page.
    if (n == 0) {
        book.rows.append({Row::Kind::NoItems, -1, {}, {}, {}, {}});
        running.push_back(totalNow);
    }
    book.totalCents = total.digits();
    book.rows.append({Row::Kind::GrandTotal, -1, {}, book.totalCents, {}, {}});
    running.push_back(totalNow);

    const int rows = int(book.rows.size());
    // Pages are filled by row count alone, across group limits: if RowsPerPage were 30, 70 rows
    // would give pages of 30, 30 and 10.
    for (int first = 0; first < rows; first += RowsPerPage) {
        Page page;
        page.firstRow = first;
        page.rowCount = qMin(RowsPerPage, rows - first);
        // The amount brought forward is the running total after the previous page's last row, the
        // very entry that page used as its carried amount, so the two agree.
        if (first > 0)
            page.broughtForward = running[first - 1];
        if (first + page.rowCount < rows)
            page.carriedForward = running[first + page.rowCount - 1];
        book.pages << page;
    }
    return book;
}

QByteArray html(const Table &store, const Taxpayer &taxpayer, const QDate &inventoryDate,
                const Classifications &classifications, WorkEvents *work)
{
    // Checked before the layout, so a bad date fails without the items being worked through.
    if (!inventoryDate.isValid())
        throw DuvError(u"Data do inventário inválida."_s);
    const Book book = layout(store, work);
    Writer writer(store, taxpayer, inventoryDate, classifications);
    // Everything that the code page cannot hold was escaped.
    return Windows1252::encode(writer.document(book));
}

void write(const QString &fileName, const Table &store, const Taxpayer &taxpayer,
           const QDate &inventoryDate, const Classifications &classifications, WorkEvents *work)
{
    // The whole document is built before the writer is called, so an error in an item or the date
    // is thrown before the file is touched.
    SafeFileWriter::writeWholeFile(fileName,
                                   html(store, taxpayer, inventoryDate, classifications, work));
}

} // namespace InventoryBook

} // namespace inventario
