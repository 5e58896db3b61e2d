/*
 * Checks the inventory's money totals from the arithmetic up: exact decimals, the value of one
 * item, the text of an amount, and then the totals of a whole store. Short descriptions become
 * items through items(), go into an OpenStore and are added up by totalsOf(). The result is
 * compared with sums worked by hand and with the amounts read back from the generated text file.
 * The last test keeps one tracker alive through a series of changes and compares it with a fresh
 * totalsOf() after the steps, so the order of those steps matters.
 */
#include "ExactDecimal.h"
#include "InventoryFixture.h"
#include "InventoryTotals.h"
#include "TableCursor.h"
#include "TextFileGenerator.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace inventario;

namespace {

ExactDecimal dec(const QString &text)
{
    // The result is dereferenced without a check, so the text must be one that parse() accepts. An
    // exponent is accepted too, which record74Totals() relies on.
    return *ExactDecimal::parse(text);
}

/// DUV's identification table as the generator reads it (by position):
/// the registration, the CNPJ, texts and numbers that are valid.
Table identification()
{
    QList<FieldDef> fields;
    // Because the columns are read by position, all 24 must exist even though nine are filled;
    // dropping one would shift those after it.
    for (int i = 0; i < 24; ++i)
        fields << FieldDef::string(u"F%1"_s.arg(i), 40);
    Table table(fields);
    TableCursor cursor(table);
    cursor.append();
    const QMap<int, QString> values = {{0, u"18123456789012"_s},
                                       {1, u"12345678000195"_s},
                                       {2, u"ARMAZÉM"_s},
                                       {3, u"BELÉM"_s},
                                       {4, u"PA"_s},
                                       {5, u"0"_s},
                                       {18, u"1"_s},
                                       {21, u"66035170"_s},
                                       {23, u"0"_s}};
    for (auto it = values.begin(); it != values.end(); ++it)
        cursor.field(it.key()).setText(it.value());
    // The row is complete only once posted; the texts above belong to an edit still open.
    cursor.post();
    return table;
}

/// Items given as "quantity x unit value type" ("192 0.59 1"; no type:
/// "94.817 8.52 -"), with codes of their own.
QList<Item> items(const QStringList &described)
{
    QList<Item> list;
    int code = 0;
    for (const QString &text : described) {
        // A description must have exactly three parts with single spaces between them, since
        // parts[0] to parts[2] are read without checking the count.
        const QStringList parts = text.split(u' ');
        // The number is padded to three digits ("P001", "P002"), so the order by code is also the
        // order of the list.
        list << Item{u"P%1"_s.arg(++code, 3, 10, QChar(u'0')),
                     u"PRODUTO %1"_s.arg(code),
                     u"UN"_s,
                     parts[0].toDouble(),
                     parts[1].toDouble(),
                     parts[2] == u"-" ? QString() : parts[2]};
    }
    return list;
}

/// The items' sum of the record 74 values (columns 38-50, two decimals)
/// of the lines, overall and by type (column 127).
InventoryTotals record74Totals(const QStringList &lines)
{
    InventoryTotals totals;
    for (const QString &line : lines) {
        // The columns count from 1 and mid() from 0, hence 126 for column 127 and 37 for column
        // 38. The amount has no decimal point: "0000000011328" followed by "E-2" is read as
        // 113.28. A blank type column is trimmed to an empty text before typeIndex() sees it.
        if (line.startsWith(u"74"_s))
            totals.count(InventoryTotals::typeIndex(line.mid(126, 1).trimmed()),
                         dec(line.mid(37, 13) + u"E-2"_s));
    }
    return totals;
}

} // namespace

class InventoryTotalsTest : public QObject
{
    Q_OBJECT

private slots:
    void sumsAndDifferencesAreExact_data();
    void sumsAndDifferencesAreExact();
    void itemValueIsCutFromTheExactProduct_data();
    void itemValueIsCutFromTheExactProduct();
    void moneyInBrazilianForm_data();
    void moneyInBrazilianForm();
    void totalsOfItems_data();
    void totalsOfItems();
    void totalsAreTheTextFilesRecord74Values_data();
    void totalsAreTheTextFilesRecord74Values();
    void trackerFollowsEveryChange();
};

void InventoryTotalsTest::sumsAndDifferencesAreExact_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QString>("difference");
    QTest::newRow("tenths") << u"0.1"_s << u"0.2"_s << u"0.3"_s << u"-0.1"_s;
    // The carry runs through all the digits, and the result is "1000", not "1000.00": text() drops
    // zeros at the end of the decimals.
    QTest::newRow("carry through") << u"999.99"_s << u"0.01"_s << u"1000"_s << u"999.98"_s;
    QTest::newRow("borrow through") << u"1"_s << u"-0.01"_s << u"0.99"_s << u"1.01"_s;
    QTest::newRow("to zero") << u"-2.5"_s << u"2.5"_s << u"0"_s << u"-5"_s;
    QTest::newRow("smaller minus larger") << u"0.05"_s << u"1"_s << u"1.05"_s << u"-0.95"_s;
    // The sum has 20 significant digits, more than the 17 or so a double can tell apart, so
    // arithmetic passing through a double would fail here.
    QTest::newRow("more digits than a double")
        << u"12345678901234567890.12"_s << u"0.88"_s << u"12345678901234567891"_s
        << u"12345678901234567889.24"_s;
}

void InventoryTotalsTest::sumsAndDifferencesAreExact()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, sum);
    QFETCH(QString, difference);
    QCOMPARE((dec(a) + dec(b)).text(), sum);
    QCOMPARE((dec(a) - dec(b)).text(), difference);
    // Repeats the sum with the operands exchanged, so that the longer or larger number stands on
    // either side.
    QCOMPARE((dec(b) + dec(a)).text(), sum);
}

void InventoryTotalsTest::itemValueIsCutFromTheExactProduct_data()
{
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("unitValue");
    QTest::addColumn<QString>("value");
    // Each product lies just below its decimals in binary: a double product
    // cut at two decimals would lose a cent.
    QTest::newRow("192 x 0,59") << 192.0 << 0.59 << u"113.28"_s;
    QTest::newRow("100 x 2,01") << 100.0 << 2.01 << u"201"_s;
    QTest::newRow("3 x 147,42") << 3.0 << 147.42 << u"442.26"_s;
    QTest::newRow("94,817 x 8,52") << 94.817 << 8.52 << u"807.84"_s;
    // The product is 0.285 exactly; cutting gives 0.28 where rounding would give 0.29.
    QTest::newRow("1 x 0,285 cut, not rounded") << 1.0 << 0.285 << u"0.28"_s;
    QTest::newRow("0,001 x 0,59 below a cent") << 0.001 << 0.59 << u"0"_s;
    // The exact product is 1234580236.67891, cut after the second decimal.
    QTest::newRow("millions") << 1234567.891 << 1000.01 << u"1234580236.67"_s;
}

void InventoryTotalsTest::itemValueIsCutFromTheExactProduct()
{
    QFETCH(double, quantity);
    QFETCH(double, unitValue);
    QFETCH(QString, value);
    // fromDouble() has to give the decimal as typed, 0.59, and not the binary value just below it.
    // With the latter, 192 times it would be 113.2799..., cut to 113.27.
    QCOMPARE(TextFileGenerator::itemValue(*ExactDecimal::fromDouble(quantity),
                                          *ExactDecimal::fromDouble(unitValue))
                 .text(),
             value);
}

void InventoryTotalsTest::moneyInBrazilianForm_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("zero") << u"0"_s << u"R$ 0,00"_s;
    QTest::newRow("cents") << u"0.5"_s << u"R$ 0,50"_s;
    QTest::newRow("three digits") << u"999"_s << u"R$ 999,00"_s;
    QTest::newRow("thousands") << u"1234.56"_s << u"R$ 1.234,56"_s;
    QTest::newRow("hundred thousand") << u"100000"_s << u"R$ 100.000,00"_s;
    QTest::newRow("millions") << u"1234567.8"_s << u"R$ 1.234.567,80"_s;
    // The minus sign stands before the currency symbol, not before the digits.
    QTest::newRow("negative") << u"-0.05"_s << u"-R$ 0,05"_s;
}

void InventoryTotalsTest::moneyInBrazilianForm()
{
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QCOMPARE(brazilianMoney(dec(value)), shown);
}

void InventoryTotalsTest::totalsOfItems_data()
{
    QTest::addColumn<QStringList>("described");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("types");
    // Zero takes the plural "itens", and with no items no type gets a line.
    QTest::newRow("empty") << QStringList() << u"0 itens, valor total R$ 0,00"_s << QStringList();
    // Worked by hand: 113,28 + 201,00 + 442,26 + 807,84 + 0,00.
    QTest::newRow("values below their decimals")
        << QStringList{u"192 0.59 1"_s, u"100 2.01 1"_s, u"3 147.42 2"_s, u"94.817 8.52 -"_s,
                       u"0.001 0.59 6"_s}
        << u"5 itens, valor total R$ 1.564,38"_s
        << QStringList{u"1 - Mercadorias: 2 itens, R$ 314,28"_s,
                       u"2 - Matérias-primas: 1 item, R$ 442,26"_s,
                       u"6 - Produtos em fabricação: 1 item, R$ 0,00"_s,
                       u"Sem tipo: 1 item, R$ 807,84"_s};
    // Each item cut first: three times 0,33, not the 0,999 of their sum.
    QTest::newRow("each item cut, then added")
        << QStringList{u"1 0.333 3"_s, u"1 0.333 3"_s, u"1 0.333 3"_s}
        << u"3 itens, valor total R$ 0,99"_s
        << QStringList{u"3 - Produtos intermediários: 3 itens, R$ 0,99"_s};
    // Type 7 lies outside 1 to 6 and is counted under "Sem tipo" instead of being dropped, so the
    // types still add up to the total: 1234580236.67 + 1 + 1 = 1234580238.67.
    QTest::newRow("a type out of range, large values")
        << QStringList{u"1234567.891 1000.01 4"_s, u"2 0.5 7"_s, u"1 1 5"_s}
        << u"3 itens, valor total R$ 1.234.580.238,67"_s
        << QStringList{u"4 - Materiais de embalagem: 1 item, R$ 1.234.580.236,67"_s,
                       u"5 - Produtos manufaturados: 1 item, R$ 1,00"_s,
                       u"Sem tipo: 1 item, R$ 1,00"_s};
}

void InventoryTotalsTest::totalsOfItems()
{
    QFETCH(QStringList, described);
    QFETCH(QString, summary);
    QFETCH(QStringList, types);
    OpenStore store;
    // These items include missing and out-of-range types, and they are added with false as the
    // second argument.
    for (const Item &item : items(described))
        QVERIFY(store.add(item, false));
    const InventoryTotals totals = totalsOf(store.dm.sqlcds7475());
    QCOMPARE(totals.summary(), summary);
    QCOMPARE(totals.typeLines(), types);
}

void InventoryTotalsTest::totalsAreTheTextFilesRecord74Values_data()
{
    // Uses the same rows again; their summary and types columns are simply not fetched by this
    // test.
    totalsOfItems_data();
}

void InventoryTotalsTest::totalsAreTheTextFilesRecord74Values()
{
    QFETCH(QStringList, described);
    OpenStore store;
    for (const Item &item : items(described))
        store.add(item, false);
    Table id = identification();
    const auto lines = TextFileGenerator::lines(store.dm, id, {QDate(2025, 12, 31), 1, 2026});
    // The result may be empty, so this check must come before the dereference below.
    QVERIFY(lines);
    // These totals come from the text of the finished lines, a separate route to the same amounts.
    // If the file and the screen cut an item differently, the two would part here.
    const InventoryTotals fromFile = record74Totals(*lines);
    const InventoryTotals totals = totalsOf(store.dm.sqlcds7475());
    QCOMPARE(totals.items, int(described.size()));
    QCOMPARE(totals.value.text(), fromFile.value.text());
    QCOMPARE(totals.typeLines(), fromFile.typeLines());
}

void InventoryTotalsTest::trackerFollowsEveryChange()
{
    OpenStore store;
    const Table &table = store.dm.sqlcds7475();
    int told = 0;
    // The tracker calls back into the local counter and follows the store's table, so both are
    // declared before it and outlive it.
    InventoryTotalsTracker tracker(table, [&told] { ++told; });
    // Returns the outcome instead of asserting it, so that a failure is reported at the step that
    // called it; the warning adds both summaries.
    const auto agrees = [&](const char *step) {
        if (!(tracker.totals() == totalsOf(table)))
            qWarning("%s: %s / %s", step, qPrintable(tracker.totals().summary()),
                     qPrintable(totalsOf(table).summary()));
        return tracker.totals() == totalsOf(table);
    };
    QCOMPARE(tracker.totals().items, 0);

    for (const Item &item : items({u"192 0.59 1"_s, u"100 2.01 2"_s, u"3 147.42 -"_s}))
        QVERIFY(store.add(item, false));
    QVERIFY(agrees("posts"));
    // 113.28 + 201.00 + 442.26 = 756.54, and the listener has been told once for each of the three
    // posts.
    QCOMPARE(tracker.totals().summary(), u"3 itens, valor total R$ 756,54"_s);
    QCOMPARE(told, 3);

    // A post that keeps the row where it stands: the value and the type.
    store.dm.moveTo(0);
    store.dm.edit();
    // The first row is 192 x 0.60 = 115.20 from here on, and its type goes from 1 to 5: the
    // tracker has to take the old amount from one type and add the new one to another.
    store.dm.setValue(TDM::Fields::VlrUnit, 0.6);
    store.dm.setText(TDM::Fields::CodTipoItem, u"5"_s);
    QCOMPARE(tracker.totals().summary(), u"3 itens, valor total R$ 756,54"_s); // not posted yet
    QVERIFY(store.dm.post());
    QVERIFY(agrees("edit"));
    QCOMPARE(tracker.totals().byType[5].value.text(), u"115.2"_s);

    // A new code sorts the row elsewhere.
    store.dm.moveTo(0);
    store.dm.edit();
    // "Z9" sorts after "P002" and "P003", so the row leaves position 0 in the same post that
    // changes its quantity. The old amount must not be looked up at the new position.
    store.dm.setText(TDM::Fields::CodProd, u"Z9"_s);
    store.dm.setValue(TDM::Fields::Quant, 10.0);
    QVERIFY(store.dm.post());
    QVERIFY(agrees("move"));

    // A cancelled edit changes nothing.
    store.dm.moveTo(1);
    store.dm.edit();
    store.dm.setValue(TDM::Fields::Quant, 1000.0);
    store.dm.cancel();
    QVERIFY(agrees("cancel"));

    store.dm.moveTo(1);
    store.dm.deleteRow();
    QVERIFY(agrees("delete"));
    QCOMPARE(tracker.totals().items, 2);

    // An import fills the store in bulk: one full pass at its end.
    told = 0;
    // Between begin and end the table is emptied and refilled; the totals are compared again only
    // after endBulkFill().
    store.dm.beginBulkFill();
    store.dm.emptyTable();
    for (const Item &item : items({u"94.817 8.52 1"_s, u"1 0.285 1"_s}))
        store.add(item, false);
    store.dm.endBulkFill();
    QVERIFY(agrees("import"));
    // 807.84 + 0.28, the second item being 0.285 cut. How many notices the import gives is left
    // open; at least one must arrive.
    QCOMPARE(tracker.totals().summary(), u"2 itens, valor total R$ 808,12"_s);
    QVERIFY(told >= 1);

    // Another movement opened: its own items.
    store.dm.open(u"18002"_s, u"012006"_s);
    // The tracker is not made anew: it must notice that the table it follows now holds another
    // movement, here one without items.
    QVERIFY(agrees("other movement"));
    QCOMPARE(tracker.totals().items, 0);
}

QTEST_GUILESS_MAIN(InventoryTotalsTest)
#include "InventoryTotalsTest.moc"
