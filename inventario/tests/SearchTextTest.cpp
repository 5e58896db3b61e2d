/*
 * Pins down text search in two steps: first the folding that removes capitals and accents, then
 * the store search built on the same idea of equality. The search returns a row position in the
 * active order, or a negative number when nothing matches. Its result is checked against the
 * expected code and against the folding itself, by going through the rows that come before it.
 */
#include "InventoryFixture.h"
#include "SearchText.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace inventario;

class SearchTextTest : public QObject
{
    Q_OBJECT

private slots:
    void foldedWithoutCapitalsAndAccents_data();
    void foldedWithoutCapitalsAndAccents();
    void storeSearchFindsTheFirstInTheActiveOrder_data();
    void storeSearchFindsTheFirstInTheActiveOrder();
};

void SearchTextTest::foldedWithoutCapitalsAndAccents_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("plain capitals") << u"CAIXA 500 L"_s << u"caixa 500 l"_s;
    QTest::newRow("tilde") << u"Feijão"_s << u"feijao"_s;
    QTest::newRow("capital tilde") << u"FEIJÃO"_s << u"feijao"_s;
    QTest::newRow("cedilla") << u"AÇÚCAR"_s << u"acucar"_s;
    QTest::newRow("acute and circumflex") << u"É PÊSSEGO Ô"_s << u"e pessego o"_s;
    QTest::newRow("grave and diaeresis") << u"À LINGÜIÇA"_s << u"a linguica"_s;
    // The accents are separate combining characters here, one of them on the i. Both must go, so
    // folding cannot be a mere table of ready-made accented letters.
    QTest::newRow("decomposed already") << u"Fei\u0301jao\u0303"_s << u"feijao"_s;
    QTest::newRow("no letters") << u"12,5 / 3"_s << u"12,5 / 3"_s;
}

void SearchTextTest::foldedWithoutCapitalsAndAccents()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(SearchText::folded(text), folded);
}

void SearchTextTest::storeSearchFindsTheFirstInTheActiveOrder_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found"); // code; empty: none
    // In the order by description FEIJÃO comes before Feijão preto.
    QTest::newRow("fe finds FEIJÃO") << u"Desc"_s << u"fe"_s << u"F2"_s;
    QTest::newRow("FE as the box shows it") << u"Desc"_s << u"FE"_s << u"F2"_s;
    QTest::newRow("FEIJAO P finds Feijão preto") << u"Desc"_s << u"FEIJAO P"_s << u"F1"_s;
    QTest::newRow("FEIJÃO with the tilde") << u"Desc"_s << u"FEIJÃO"_s << u"F2"_s;
    QTest::newRow("ACUCAR finds AÇÚCAR") << u"Desc"_s << u"ACUCAR"_s << u"A2"_s;
    QTest::newRow("CAFE finds CAFÉ first") << u"Desc"_s << u"CAFE"_s << u"C1"_s;
    // CAFE is a prefix of both C1 and C2 and stops at the first; one more letter leaves C2 alone.
    QTest::newRow("CAFEI finds CAFEÍNA") << u"Desc"_s << u"CAFEI"_s << u"C2"_s;
    QTest::newRow("ETER finds ÉTER") << u"Desc"_s << u"ETER"_s << u"E1"_s;
    QTest::newRow("none") << u"Desc"_s << u"FEIJOADA"_s << QString();
    // The typed text is a prefix and folded on both sides: ç-1 and Ç-10 become c-1 and c-10.
    QTest::newRow("codes too") << u"CodProd"_s << u"ç-1"_s << u"Ç-10"_s;
}

void SearchTextTest::storeSearchFindsTheFirstInTheActiveOrder()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, found);
    OpenStore store;
    // Added out of order, F2 before F1 and A2 before A1, so a right answer has to come from the
    // store's sorting.
    for (const auto &[code, desc] :
         {std::pair{u"F2"_s, u"FEIJÃO"_s}, std::pair{u"F1"_s, u"Feijão preto"_s},
          std::pair{u"A2"_s, u"AÇÚCAR CRISTAL"_s}, std::pair{u"A1"_s, u"Arroz"_s},
          std::pair{u"C1"_s, u"CAFÉ"_s}, std::pair{u"C2"_s, u"CAFEÍNA"_s},
          std::pair{u"E1"_s, u"ÉTER"_s}, std::pair{u"Ç-10"_s, u"CAÇAROLA"_s}})
        QVERIFY(store.add({code, desc, u"UN"_s, 1.0, 1.0, u"1"_s}));
    // Sorts by the field being searched, so the first match is the first in that field's own
    // order.
    store.dm.setOrder(field == u"Desc"_s ? TDM::Order::Desc : TDM::Order::CodProd);
    // The position found, for the window to select; the store's rows as
    // they were.
    const Table &items = store.dm.sqlcds7475();
    const int row = store.dm.search(field, typed);
    // An empty expected code demands a negative row; the loop at the end then covers the whole
    // store to show that no row matches.
    QCOMPARE(row >= 0, !found.isEmpty());
    if (row >= 0)
        QCOMPARE(items.textAt(row, items.fieldIndex(TDM::Fields::CodProd)), found);
    // The first in the active order: no row before it matches.
    for (int before = 0; before < (row >= 0 ? row : items.rowCount()); ++before)
        QVERIFY(!SearchText::folded(items.textAt(before, items.fieldIndex(field)))
                     .startsWith(SearchText::folded(typed)));
}

QTEST_GUILESS_MAIN(SearchTextTest)
#include "SearchTextTest.moc"
