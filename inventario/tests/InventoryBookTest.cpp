/*
 * Tests the inventory book in three forms: the rows and pages of its layout, the HTML made from
 * them, and the PDF a browser prints from that HTML. The stores are built in temporary program
 * folders, and the record-74 values of the text file serve as the reference for the book's item
 * values, subtotals and grand total. Amounts travel as strings of digits counting cents and become
 * readable text through `brazilian`, which is therefore tested on its own first. The layout then
 * supplies the expected page counts and carried amounts for the HTML and PDF checks. The printing
 * test depends on external programs and skips itself where they are absent.
 */
#include "InventoryBook.h"
#include "InventoryFixture.h"
#include "TDM.h"
#include "TextFileGenerator.h"

#include "DuvError.h"
#include "DuvTables.h"
#include "TableCursor.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;
using namespace inventario;

namespace {

/// DUV's identification table of a movement: every field, the ones the
/// book's head reads filled.
Table identification()
{
    QList<FieldDef> fields;
    // Cells are addressed further down by the `position` of a field reference, so the columns have
    // to be added in the order of the layout array, with none left out.
    for (const DuvTables::FieldLayout &field : DuvTables::Identificacao::Fields)
        fields << FieldDef::string(QString::fromUtf16(field.name), 40);
    Table table(fields);
    TableCursor cursor(table);
    cursor.append();
    // The same state registration that `Store` opens its movement with, so that the taxpayer row
    // and the movement agree.
    cursor.field(DuvTables::Identificacao::Insc_Estadual.position).setText(u"18123456789012"_s);
    cursor.field(DuvTables::Identificacao::CNPJ_MF.position).setText(u"12345678000195"_s);
    // Carries an accent, an ampersand and angle brackets on purpose: the escaping and printing
    // tests look for this exact name in the output.
    cursor.field(DuvTables::Identificacao::Nome_Contribuinte.position)
        .setText(u"MERCEARIA SÃO JOSÉ & FILHOS <LTDA>"_s);
    cursor.field(DuvTables::Identificacao::Municipio.position).setText(u"RECIFE"_s);
    cursor.field(DuvTables::Identificacao::UF.position).setText(u"PE"_s);
    // These four fields just get some non-empty text; no check in these tests looks at their
    // content.
    for (const DuvTables::FieldRef number :
         {DuvTables::Identificacao::Fax, DuvTables::Identificacao::Numero,
          DuvTables::Identificacao::CEP, DuvTables::Identificacao::Telefone})
        cursor.field(number.position).setText(u"1"_s);
    // Closes the edit begun by `append`; the field values have to be set between the two calls.
    cursor.post();
    return table;
}

/// Quantities and unit values that a double holds only nearly (0,59 is
/// 0,58999999999999996891...): their record-74 values are exact only when
/// multiplied as decimals.
const QVariant Quantities[] = {192.0, 1.005, 0.001, 3.333, 12.5, 7.0, 1000.0};
// Picked by (i / 3) % 7 while quantities go by i % 7, so the value changes every third item and
// the pairs repeat after 21 items.
const QVariant Values[] = {0.59, 0.285, 1.15, 0.07, 19.99, 4.1, 0.29};

/// A store of n items, their types taken in turn from `types` ("" = none).
struct Store : OpenStore
{
    // Period 012006 is January 2006, the same month and year that `record74Values` passes to the
    // text file generator.
    Store(int n, const QStringList &types) : OpenStore(u"18123456789012"_s, u"012006"_s)
    {
        // Item 0 gets a description with a quote, a tag and a ready-made entity, which the
        // escaping and printing tests search for. The others get plain numbered names.
        for (int i = 0; i < n; ++i) {
            const QString desc =
                i == 0 ? u"PREGO 2\" <b>&amp; AÇO"_s : u"PRODUTO %1"_s.arg(i, 5, 10, QChar(u'0'));
            // The number is padded to five digits, so codes sort as text in numeric order and stay
            // distinct. With the types "1", "2" and none, item 4 is P00004, of type "2", with
            // quantity 12.5 and value 0.285: 3.5625, cut to 356 cents. Posting without the checks
            // is how the import stores rows.
            add({u"P%1"_s.arg(i, 5, 10, QChar(u'0')), desc, u"UN"_s,
                 Quantities[i % std::size(Quantities)], Values[(i / 3) % std::size(Values)],
                 types.isEmpty() ? QString() : types[i % types.size()]},
                false);
        }
    }

    /// Code -> value in cents of every record 74 of the text file.
    QMap<QString, qint64> record74Values()
    {
        Table id = identification();
        const auto lines = TextFileGenerator::lines(dm, id, {QDate(2005, 12, 31), 1, 2006});
        QMap<QString, qint64> values;
        // Lines of other record types are passed over. The code is the 14 characters from offset
        // 10 and the value the 13 from offset 37, read as whole cents: 0000000011328 gives 11328,
        // that is 113,28. Two records with one code would collapse into a single entry, which the
        // caller notices by comparing the map's size with the number of items.
        for (const QString &line : *lines) {
            if (line.startsWith(u"74"_s))
                values.insert(line.mid(10, 14).trimmed(), line.mid(37, 13).toLongLong());
        }
        return values;
    }
};

/// The amounts of the rows of one kind ("carried", "brought", "total") in
/// the page's order.
QStringList amounts(const QString &page, const QString &kind)
{
    QStringList found;
    // The dot does not match a line break, so a row must stand on one line of the HTML to be
    // found; the greedy part then leads to the last numeric cell of that line. The quotes around
    // the class keep "total" from also matching "subtotal".
    const QRegularExpression row(u"<tr class=\""_s + kind +
                                 u"\">.*<td class=\"num\">([0-9.,]+)</td>"_s);
    for (auto it = row.globalMatch(page); it.hasNext();)
        found << it.next().captured(1);
    return found;
}

QString browserPath()
{
    // The first name found on the search path wins; an empty result tells the caller to skip its
    // test.
    for (const QString &name : {u"chromium"_s, u"chromium-browser"_s, u"google-chrome"_s}) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

} // namespace

// Qt Test runs a slot once for each row added by the slot of the same name ending in `_data`, and
// the `QFETCH` names must match the column names given there.
class InventoryBookTest : public QObject
{
    Q_OBJECT

private slots:
    void brazilian_data();
    void brazilian();
    void pagesAndCarriedTotals_data();
    void pagesAndCarriedTotals();
    void totalsBeyondSixtyFourBits();
    void headEscapedOnEveryPage();
    void classificationAndValuesShown();
    void negativeValueRefused();
    void defaultDate_data();
    void defaultDate();
    void chromiumPrintsThePages();
};

void InventoryBookTest::brazilian_data()
{
    // `digits` is a number without separators whose last `places` digits are the decimals: 123456
    // with 2 places is 1.234,56.
    QTest::addColumn<QString>("digits");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("shown");
    QTest::newRow("zero") << u"0"_s << 2 << u"0,00"_s;
    QTest::newRow("cents") << u"5"_s << 2 << u"0,05"_s;
    QTest::newRow("quantity") << u"5"_s << 3 << u"0,005"_s;
    QTest::newRow("thousands") << u"123456"_s << 2 << u"1.234,56"_s;
    // Exactly three whole digits: the edge where a thousands point must not yet appear.
    QTest::newRow("three digits") << u"12345"_s << 2 << u"123,45"_s;
    QTest::newRow("millions") << u"100000000"_s << 2 << u"1.000.000,00"_s;
    QTest::newRow("whole") << u"1234"_s << 0 << u"1.234"_s;
    // An empty string of digits counts as zero and still shows the asked number of decimals.
    QTest::newRow("no digits") << QString() << 2 << u"0,00"_s;
    QTest::newRow("no digits, whole") << QString() << 0 << u"0"_s;
    QTest::newRow("as many digits as places") << u"12"_s << 2 << u"0,12"_s;
    // Grouping has to hold over many thousands points, since the totals tested below run to 28
    // digits.
    QTest::newRow("long") << u"1234567890123456789"_s << 3 << u"1.234.567.890.123.456,789"_s;
}

void InventoryBookTest::brazilian()
{
    // The digits are handed over as text and not as a number, which lets the same function format
    // totals too large for an integer type.
    QFETCH(QString, digits);
    QFETCH(int, places);
    QFETCH(QString, shown);
    QCOMPARE(InventoryBook::brazilian(digits, places), shown);
}

// The figures of this table are those of RowsPerPage rows a page.
void InventoryBookTest::pagesAndCarriedTotals_data()
{
    // Guards the page counts below: if the page size changes, this fails first and shows that the
    // table must be recalculated.
    QCOMPARE(InventoryBook::RowsPerPage, 27);
    QTest::addColumn<int>("items");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("groups");
    // No item: one line saying so and the grand total of zero.
    QTest::newRow("0 items") << 0 << QStringList{u"1"_s} << 1 << 0;
    // Four rows: the group's title, the item, the subtotal and the grand total.
    QTest::newRow("1 item") << 1 << QStringList{u"1"_s} << 1 << 1;
    // 60 items + 3 groups x (title, subtotal) + grand total = 67 rows.
    QTest::newRow("60 items, two types and none")
        << 60 << QStringList{u"1"_s, u"2"_s, QString()} << 3 << 3;
    // 2000 items + 6 x 2 + 1 = 2013 rows.
    QTest::newRow("2000 items, six types")
        << 2000 << QStringList{u"6"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s} << 75 << 6;
}

void InventoryBookTest::pagesAndCarriedTotals()
{
    // The first part checks the rows against the text file, the second the pages against the rows,
    // the third the HTML against the pages. A mistake in an early part therefore shows up again in
    // the later ones.
    QFETCH(int, items);
    QFETCH(QStringList, types);
    QFETCH(int, pages);
    QFETCH(int, groups);
    Store store(items, types);
    const Table &table = store.dm.sqlcds7475();
    const QMap<QString, qint64> record74 = store.record74Values();
    // Fails if an item has no record 74 or if two items share a code, either of which would make
    // the comparisons by code below meaningless.
    QCOMPARE(record74.size(), items);

    const InventoryBook::Book book = InventoryBook::layout(table);
    QCOMPARE(book.pages.size(), pages);
    QCOMPARE(book.items, items);

    // Each item once; groups in the types' order, each closed by its
    // subtotal; the grand total last.
    const int code = table.fieldIndex(TDM::Fields::CodProd);
    // `running` grows over the whole book, while `subtotal` starts again at each group title. Both
    // add up record-74 values and not the book's own amounts, so the book is not measured against
    // itself.
    qint64 running = 0, subtotal = 0, grand = 0;
    int itemRows = 0, groupRows = 0, lastType = 0;
    std::vector<qint64> runningAfter;
    for (const InventoryBook::Row &row : book.rows) {
        switch (row.kind) {
        case InventoryBook::Row::Kind::Group: {
            // A title begins with the digit of its type, and the group without a type is ranked 7,
            // after type 6. Types must strictly rise, so a repeated or misplaced group fails. In
            // the case of six types the store begins with type 6, which shows that the book does
            // not simply follow the order of entry.
            ++groupRows;
            const int type =
                row.text.startsWith(u"Itens sem tipo"_s) ? 7 : row.text[0].digitValue();
            QVERIFY2(type > lastType, qPrintable(row.text));
            lastType = type;
            subtotal = 0;
            break;
        }
        case InventoryBook::Row::Kind::Item: {
            ++itemRows;
            // The default of -1 makes a code unknown to the text file fail; the map's usual
            // default of 0 could pass for an empty or zero amount.
            const qint64 value = record74.value(table.textAt(row.storeRow, code), -1);
            QCOMPARE(row.cents.toLongLong(), value);
            running += value;
            subtotal += value;
            break;
        }
        case InventoryBook::Row::Kind::Subtotal:
            QCOMPARE(row.cents.toLongLong(), subtotal);
            break;
        case InventoryBook::Row::Kind::NoItems:
            QCOMPARE(items, 0);
            break;
        case InventoryBook::Row::Kind::GrandTotal:
            // Compares addresses, not contents: the grand total has to be the very last row, so it
            // can also occur just once.
            QCOMPARE(&row, &book.rows.last());
            grand = row.cents.toLongLong();
            break;
        }
        // One entry for each row, titles and subtotals included, so that the index of a row in the
        // book is also its index here. Only item rows raise the sum, so subtotals are not counted
        // twice.
        runningAfter.push_back(running);
    }
    QCOMPARE(itemRows, items);
    QCOMPARE(groupRows, groups);
    qint64 fileSum = 0;
    for (const qint64 value : record74)
        fileSum += value;
    // With no items both sides are zero, so the empty book is covered by the same comparison.
    QCOMPARE(grand, fileSum);
    QCOMPARE(book.totalCents.toLongLong(), fileSum);

    // The pages hold every row in order, RowsPerPage each but the last;
    // each foot carries the running total to the next head.
    int next = 0;
    // `next` is the row at which the coming page must start, which rules out gaps and overlaps.
    // For 67 rows the pages start at 0, 27 and 54, hold 27, 27 and 13 rows, and `next` ends at 67.
    for (qsizetype i = 0; i < book.pages.size(); ++i) {
        const InventoryBook::Page &page = book.pages[i];
        QCOMPARE(page.firstRow, next);
        if (i + 1 < book.pages.size())
            QCOMPARE(page.rowCount, InventoryBook::RowsPerPage);
        next += page.rowCount;
        // The sum after the page's last row, whatever its kind; a page that ends on a title or
        // subtotal carries the same amount as the item before it.
        const qint64 carried = runningAfter[page.firstRow + page.rowCount - 1];
        if (i + 1 < book.pages.size()) {
            QCOMPARE(page.carriedForward.toLongLong(), carried);
            QCOMPARE(book.pages[i + 1].broughtForward, page.carriedForward);
        } else {
            // An empty string, not "0", means that there is no carry line. The first page's
            // brought amount and the last page's carried amount follow this rule.
            QVERIFY(page.carriedForward.isEmpty());
        }
        if (i == 0)
            QVERIFY(page.broughtForward.isEmpty());
    }
    QCOMPARE(next, int(book.rows.size()));

    // The document: one block a page, each with its head; the amounts
    // carried and brought as the book has them.
    Table id = identification();
    const QString html = QString::fromLatin1(
        InventoryBook::html(table, InventoryBook::Taxpayer::from(id), QDate(2005, 12, 31), {}));
    // The search text stops before the closing quote of the class, so it matches both `page` and
    // `page last`. What precedes the first match is the document's head and is dropped; each
    // remaining block begins with the rest of its class attribute.
    QStringList blocks = html.split(u"<div class=\"page"_s);
    blocks.removeFirst();
    QCOMPARE(blocks.size(), pages);
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const QString &block = blocks[i];
        QVERIFY(block.contains(u"Folha %1 de %2"_s.arg(i + 1).arg(pages)));
        QVERIFY(block.contains(u"31/12/2005"_s));
        const InventoryBook::Page &page = book.pages[i];
        // An empty list is expected where the page has no such amount, so a carry line printed by
        // mistake on the first or last page fails as well.
        QCOMPARE(amounts(block, u"brought"_s),
                 page.broughtForward.isEmpty()
                     ? QStringList()
                     : QStringList{InventoryBook::brazilian(page.broughtForward, 2)});
        QCOMPARE(amounts(block, u"carried"_s),
                 page.carriedForward.isEmpty()
                     ? QStringList()
                     : QStringList{InventoryBook::brazilian(page.carriedForward, 2)});
        // The rows for amounts brought and carried are left out of this count: they come on top of
        // `rowCount` and do not use up any of the 27 rows.
        QCOMPARE(block.count(u"<tr class=\"item\">"_s) + block.count(u"<tr class=\"group\">"_s) +
                     block.count(u"<tr class=\"subtotal\">"_s) +
                     block.count(u"<tr class=\"none\">"_s) + block.count(u"<tr class=\"total\">"_s),
                 page.rowCount);
        // Only the last page goes without a page break after it.
        QCOMPARE(block.startsWith(u" last\""_s), i == blocks.size() - 1);
    }
    QCOMPARE(amounts(blocks.last(), u"total"_s),
             QStringList{InventoryBook::brazilian(QString::number(fileSum), 2)});
}

// Quantities and values near the store's limits: products of 25 digits,
// whose sum no 64-bit number holds.
void InventoryBookTest::totalsBeyondSixtyFourBits()
{
    OpenStore store;
    // Posted without the item checks, as in `Store`.
    QVERIFY(
        store.add({u"A"_s, u"A"_s, u"UN"_s, 999999999999.999, 9999999999999.99, u"1"_s}, false));
    QVERIFY(
        store.add({u"B"_s, u"B"_s, u"UN"_s, 999999999999.999, 9999999999999.99, u"1"_s}, false));
    const InventoryBook::Book book = InventoryBook::layout(store.dm.sqlcds7475());
    // 999999999999,999 x 9999999999999,99 = 9999999999999980000000000,00001
    QCOMPARE(book.rows[1].cents, u"999999999999998000000000000"_s);
    // Twice the item's cents, already cut to whole cents: 28 digits, while a signed 64-bit number
    // ends at 19. That is why this test compares strings and does not use `toLongLong` as the test
    // above does.
    QCOMPARE(book.totalCents, u"1999999999999996000000000000"_s);
    QCOMPARE(InventoryBook::brazilian(book.totalCents, 2),
             u"19.999.999.999.999.960.000.000.000,00"_s);
}

void InventoryBookTest::headEscapedOnEveryPage()
{
    // One type gives 60 items, a title, a subtotal and the grand total: 63 rows, hence three pages
    // and three heads. The name is expected once more besides those heads.
    Store store(60, {u"1"_s});
    Table id = identification();
    const QByteArray html = InventoryBook::html(
        store.dm.sqlcds7475(), InventoryBook::Taxpayer::from(id), QDate(2005, 12, 31), {});
    // The name's "&" and "<" as text on each of the three pages, the
    // description's quote and markup too; no element from the values.
    QCOMPARE(html.count("MERCEARIA S\xC3O JOS\xC9 &amp; FILHOS &lt;LTDA&gt;"), 3 + 1);
    // The stored description already contains the characters `&amp;`, so correct output shows
    // `&amp;amp;`: a value is escaped as plain text even when it looks like an entity. The bytes
    // are windows-1252, one for each accented letter; the hex escapes end where they should
    // because the letter after each is not a hex digit.
    QVERIFY(html.contains("<td>PREGO 2&quot; &lt;b&gt;&amp;amp; A\xC7O</td>"));
    QVERIFY(!html.contains("<b>"));
    QVERIFY(!html.contains("<LTDA>"));
    QVERIFY(html.contains("charset=windows-1252"));
    QVERIFY(html.contains("CNPJ:</span> 12.345.678/0001-95"));
    QVERIFY(html.contains("Inscri\xE7\xE3o Estadual:</span> 18123456789012"));
    QVERIFY(html.contains("@page { size: A4 landscape;"));
    // Every line ends with CR LF.
    QCOMPARE(html.count("\r\n"), html.count('\n'));
}

void InventoryBookTest::classificationAndValuesShown()
{
    OpenStore store;
    // Posted with the item checks on, unlike the generated stores.
    QVERIFY(store.add({u"10"_s, u"CAIXA"_s, u"CX"_s, 192.0, 0.59, u"1"_s}));
    QVERIFY(store.add({u"20"_s, u"FIO"_s, u"M"_s, 1234.5, 0.285, u"1"_s}));

    // DUV's product table: the NCM of product 10 only.
    QList<FieldDef> fields;
    for (const DuvTables::FieldLayout &field : DuvTables::Produto::Fields)
        fields << FieldDef::string(QString::fromUtf16(field.name), 60);
    Table products(fields);
    TableCursor productsCursor(products);
    for (const auto &[code, ncm] :
         {std::pair{u"10"_s, u"48191000"_s}, std::pair{u"20"_s, QString()}}) {
        productsCursor.append();
        productsCursor.field(DuvTables::Produto::Codigo_Produto.position).setText(code);
        productsCursor.field(DuvTables::Produto::Codigo_NBM.position).setText(ncm);
        productsCursor.post();
    }
    const InventoryBook::Classifications ncm = InventoryBook::classifications(products);
    // A product whose NCM is empty gets no entry at all, and its row in the book then shows an
    // empty first cell.
    QCOMPARE(ncm, (InventoryBook::Classifications{{u"10"_s, u"48191000"_s}}));

    Table id = identification();
    const QByteArray html = InventoryBook::html(
        store.dm.sqlcds7475(), InventoryBook::Taxpayer::from(id), QDate(2005, 12, 31), ncm);
    // 192 x 0,59 = 113,28 exactly; 1234,5 x 0,285 = 351,8325, cut: 351,83.
    QVERIFY(html.contains("<tr class=\"item\"><td>4819.10.00</td><td>10</td><td>CAIXA</td>"
                          "<td class=\"num\">192,000</td><td>CX</td><td class=\"num\">0,59</td>"
                          "<td class=\"num\">113,28</td>"));
    QVERIFY(html.contains("<tr class=\"item\"><td></td><td>20</td><td>FIO</td>"
                          "<td class=\"num\">1.234,500</td><td>M</td>"
                          "<td class=\"num\">0,285</td><td class=\"num\">351,83</td>"));
    // 11328 + 35183 = 46511 cents. With a single group, the subtotal and the grand total are the
    // same amount.
    QVERIFY(html.contains("Total de 1 - Mercadorias</td><td></td><td></td><td></td><td></td>"
                          "<td class=\"num\">465,11</td>"));
    QVERIFY(html.contains("TOTAL GERAL</td><td></td><td></td><td></td><td></td>"
                          "<td class=\"num\">465,11</td>"));
}

// The text file refuses a negative value; the book does not add it up.
void InventoryBookTest::negativeValueRefused()
{
    OpenStore store;
    // The checks are off so that the negative quantity gets into the store; the layout is then
    // what has to refuse it. The value is -2 x 1 = -2,00.
    QVERIFY(store.add({u"X1"_s, u"X"_s, u"UN"_s, -2.0, 1.0, u"1"_s}, false));
    try {
        // The call must throw: reaching the next line is itself the failure. The message has to
        // name the product and the value in Brazilian notation, and only its beginning is
        // compared.
        InventoryBook::layout(store.dm.sqlcds7475());
        QFAIL("no error");
    } catch (const DuvError &error) {
        QVERIFY2(error.message().startsWith(u"Produto X1: o valor -2,00 é negativo"_s),
                 qPrintable(error.message()));
    }
}

void InventoryBookTest::defaultDate_data()
{
    QTest::addColumn<QString>("period");
    QTest::addColumn<QDate>("date");
    // The period is two digits of month and four of year. The default is 31 December of the year
    // before, whatever the month: 2005 gives 2004.
    QTest::newRow("June 2005") << u"062005"_s << QDate(2004, 12, 31);
    QTest::newRow("January 2026") << u"012026"_s << QDate(2025, 12, 31);
    // A period too short to hold a year, or one whose year is not a number, gives a null date and
    // no error.
    QTest::newRow("no period") << u"20"_s << QDate();
    QTest::newRow("no year") << u"06ABCD"_s << QDate();
}

void InventoryBookTest::defaultDate()
{
    QFETCH(QString, period);
    QFETCH(QDate, date);
    QCOMPARE(InventoryBook::defaultDate(period), date);
}

// The book as a browser prints it: A4 pages, as many as the book has, with
// the amounts carried and the grand total where they belong.
void InventoryBookTest::chromiumPrintsThePages()
{
#ifdef Q_OS_WIN
    QSKIP("no browser for Windows on the build machine: the Linux build prints the book with "
          "Chromium");
#endif
    // Missing programs skip the test and do not fail it, so the suite can run on a machine without
    // a browser or the PDF tools.
    const QString browser = browserPath();
    if (browser.isEmpty())
        QSKIP("Chromium não está instalado (./test.sh instala o pacote chromium).");
    const QString pdfinfo = QStandardPaths::findExecutable(u"pdfinfo"_s);
    const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
    if (pdfinfo.isEmpty() || pdftotext.isEmpty())
        QSKIP("pdfinfo e pdftotext não estão instalados (pacote poppler-utils).");

    // The three-page case from the layout test: 60 items in three groups, 67 rows.
    Store store(60, {u"1"_s, u"2"_s, QString()});
    const QString file = store.program.file(QString::fromUtf16(InventoryBook::FileName));
    Table id = identification();
    InventoryBook::write(file, store.dm.sqlcds7475(), InventoryBook::Taxpayer::from(id),
                         QDate(2005, 12, 31), {});
    const InventoryBook::Book book = InventoryBook::layout(store.dm.sqlcds7475());

    // A profile folder of its own keeps the run apart from any browser already open under this
    // account. It is declared before the process, so it is removed after it: destroying a
    // `QProcess` first kills a browser still running and waits for it to end.
    QTemporaryDir profile;
    const QString pdf = store.program.file(u"livro.pdf"_s);
    QProcess chromium;
    chromium.start(browser, {u"--headless"_s, u"--no-sandbox"_s, u"--disable-gpu"_s,
                             u"--user-data-dir="_s + profile.path(), u"--no-pdf-header-footer"_s,
                             u"--print-to-pdf="_s + pdf, QUrl::fromLocalFile(file).toString()});
    // Also false when the browser could not be started, not just after the two minutes.
    QVERIFY2(chromium.waitForFinished(120000), "Chromium não terminou em 2 minutos.");
    // Success is judged by the PDF being there; otherwise the browser's own error output becomes
    // the failure message.
    QVERIFY2(QFileInfo::exists(pdf), chromium.readAllStandardError().constData());

    QProcess info;
    info.start(pdfinfo, {pdf});
    QVERIFY(info.waitForFinished(60000));
    const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
    // The line break after the number makes the match exact: 3 pages must not be satisfied by a
    // count that merely begins with 3.
    QVERIFY2(infoText.contains(QRegularExpression(u"Pages:\\s+%1\\n"_s.arg(book.pages.size()))),
             qPrintable(infoText));
    QVERIFY2(infoText.contains(u"(A4)"_s), qPrintable(infoText));
    // A4 on its side is 297 x 210 mm, about 841.9 x 595.3 points. Comparing only the leading
    // digits leaves room for rounding, and the width coming first proves the landscape
    // orientation.
    QVERIFY2(infoText.contains(u"841.") && infoText.contains(u"x 59"), qPrintable(infoText));

    // Page by page (pdftotext parts them with a form feed): its sheet
    // number, the amount brought, the amount carried, the grand total.
    QProcess text;
    // `-layout` keeps the columns of a printed row on one line, so a label and its amount stay
    // next to each other for the patterns below; the final "-" sends the text to standard output.
    text.start(pdftotext, {u"-layout"_s, pdf, u"-"_s});
    QVERIFY(text.waitForFinished(60000));
    QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(u'\f');
    // A form feed also follows the last page, so splitting three pages gives four pieces, the last
    // one blank.
    if (pages.last().trimmed().isEmpty())
        pages.removeLast();
    QCOMPARE(pages.size(), book.pages.size());
    const QRegularExpression brought(u"Transporte\\s+([0-9.,]+)"_s);
    const QRegularExpression carried(u"A transportar\\s+([0-9.,]+)"_s);
    const QRegularExpression total(u"TOTAL GERAL\\s+([0-9.,]+)"_s);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const QString &page = pages[i];
        QVERIFY2(page.contains(u"Folha %1 de %2"_s.arg(i + 1).arg(pages.size())), qPrintable(page));
        QVERIFY(page.contains(u"REGISTRO DE INVENTÁRIO"_s));
        QVERIFY(page.contains(u"MERCEARIA SÃO JOSÉ & FILHOS <LTDA>"_s));
        const InventoryBook::Page &expected = book.pages[i];
        // A pattern without a match captures an empty string, which equals the `QString()`
        // expected on the first page. The check thus also proves that no amount brought is printed
        // there; the carried amount on the last page works the same way.
        QCOMPARE(brought.match(page).captured(1),
                 expected.broughtForward.isEmpty()
                     ? QString()
                     : InventoryBook::brazilian(expected.broughtForward, 2));
        QCOMPARE(carried.match(page).captured(1),
                 expected.carriedForward.isEmpty()
                     ? QString()
                     : InventoryBook::brazilian(expected.carriedForward, 2));
    }
    QCOMPARE(total.match(pages.last()).captured(1), InventoryBook::brazilian(book.totalCents, 2));
    // In print the description must look exactly as it was typed, its literal `&amp;` included:
    // escaping too little or twice would change it. Item 0 belongs to type 1, the first group,
    // hence the first page.
    QVERIFY(pages.first().contains(u"PREGO 2\" <b>&amp; AÇO"_s));
}

// Runs the tests under a `QCoreApplication`, so no display is needed; the browser is a separate
// process. The `.moc` include must follow because a class with `Q_OBJECT` is defined in this
// source and not in a header.
QTEST_GUILESS_MAIN(InventoryBookTest)
#include "InventoryBookTest.moc"
