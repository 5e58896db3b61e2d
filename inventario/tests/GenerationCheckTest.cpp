#include "GenerationCheck.h"

#include "DuvTables.h"
#include "TDM.h"
#include "Table.h"
#include "TableCursor.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace inventario;

namespace {

/// One item of a store, as stored without the checks (an import).
struct Row
{
    QString code = u"100"_s, desc = u"Arroz"_s, unit = u"KG"_s;
    QVariant quant = 2.5, value = 4.1;
    QString type = u"1"_s, posse;
};

Table storeOf(const QList<Row> &rows)
{
    Table store(TDM::itemFields());
    TableCursor storeCursor(store);
    for (const Row &row : rows) {
        storeCursor.append();
        storeCursor.setText(store.fieldIndex(TDM::Fields::CodProd), row.code);
        storeCursor.setText(store.fieldIndex(TDM::Fields::Desc), row.desc);
        storeCursor.setText(store.fieldIndex(TDM::Fields::Und), row.unit);
        storeCursor.setValue(store.fieldIndex(TDM::Fields::Quant), row.quant);
        storeCursor.setValue(store.fieldIndex(TDM::Fields::VlrUnit), row.value);
        storeCursor.setText(store.fieldIndex(TDM::Fields::CodTipoItem), row.type);
        storeCursor.setText(store.fieldIndex(TDM::Fields::CodPosse), row.posse);
        storeCursor.post();
    }
    return store;
}

/// The problems as "kind code check" words, to compare whole.
QStringList summary(const QList<GenerationCheck::Problem> &problems)
{
    QStringList words;
    for (const GenerationCheck::Problem &p : problems) {
        const char *kind = p.kind == GenerationCheck::Kind::FailsCheck        ? "check"
                           : p.kind == GenerationCheck::Kind::WithoutType     ? "type"
                           : p.kind == GenerationCheck::Kind::HeldByOthers    ? "held"
                           : p.kind == GenerationCheck::Kind::DateAfterPeriod ? "date"
                                                                              : "period";
        words << u"%1 %2 %3"_s.arg(QString::fromLatin1(kind), p.code).arg(p.check);
    }
    return words;
}

} // namespace

class GenerationCheckTest : public QObject
{
    Q_OBJECT

private slots:
    void findsEachKindOfProblem_data();
    void findsEachKindOfProblem();
    void possessionOfDuvsInventoryCountsWhenTheStoreHasNone();
    void inventoryDateAfterThePeriod_data();
    void inventoryDateAfterThePeriod();
    void fileCheckTextCountsAndPointsToTheViewer_data();
    void fileCheckTextCountsAndPointsToTheViewer();
};

void GenerationCheckTest::findsEachKindOfProblem_data()
{
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<QStringList>("expected");

    const Row good;
    QTest::newRow("nothing to say") << QList<Row>{good} << 1 << 2006 << QStringList{};
    QTest::newRow("empty store") << QList<Row>{} << 1 << 2006 << QStringList{};
    QTest::newRow("period of another month")
        << QList<Row>{good} << 2 << 2006 << QStringList{u"period  0"_s};
    QTest::newRow("period of another year")
        << QList<Row>{good} << 1 << 2005 << QStringList{u"period  0"_s};

    Row zero = good;
    zero.code = u"200"_s;
    zero.quant = 0.0;
    zero.value = QVariant();
    QTest::newRow("zero quantity, no unit value")
        << QList<Row>{good, zero} << 1 << 2006 << QStringList{u"check 200 5"_s, u"check 200 6"_s};

    Row blank = good;
    blank.desc = u"  "_s;
    blank.unit.clear();
    QTest::newRow("no description, no unit")
        << QList<Row>{blank} << 1 << 2006 << QStringList{u"check 100 2"_s, u"check 100 4"_s};

    Row huge = good;
    huge.quant = 2e12;
    QTest::newRow("quantity the store cannot hold")
        << QList<Row>{huge} << 1 << 2006 << QStringList{u"check 100 7"_s};

    // The type is one problem of its own, not also check 3.
    for (const QString &type : {u""_s, u" "_s, u"0"_s, u"7"_s, u"X"_s}) {
        Row untyped = good;
        untyped.type = type;
        QTest::addRow("type \"%s\"", qPrintable(type))
            << QList<Row>{untyped} << 1 << 2006 << QStringList{u"type 100 0"_s};
    }

    for (const QString &posse : {u"2"_s, u"3"_s, u"9"_s}) {
        Row held = good;
        held.posse = posse;
        QTest::addRow("possession %s", qPrintable(posse))
            << QList<Row>{held} << 1 << 2006 << QStringList{u"held 100 0"_s};
    }
    Row own = good;
    own.posse = u"1"_s;
    QTest::newRow("possession 1 is the file's") << QList<Row>{own} << 1 << 2006 << QStringList{};

    // The demo's items without an inventory row: every kind, in order.
    Row bare = good;
    bare.code = u"300"_s;
    bare.quant = QVariant();
    bare.value = QVariant();
    bare.type.clear();
    bare.posse = u"3"_s;
    QTest::newRow("all at once, period first")
        << QList<Row>{good, bare} << 12 << 2005
        << QStringList{u"period  0"_s, u"check 300 5"_s, u"check 300 6"_s, u"type 300 0"_s,
                       u"held 300 0"_s};
}

void GenerationCheckTest::findsEachKindOfProblem()
{
    QFETCH(QList<Row>, rows);
    QFETCH(int, month);
    QFETCH(int, year);
    QFETCH(QStringList, expected);
    const Table store = storeOf(rows);
    const QList<GenerationCheck::Problem> problems =
        GenerationCheck::problems(store, {month, year, u"012006"_s, {}, {}});
    QCOMPARE(summary(problems), expected);
    for (const GenerationCheck::Problem &p : problems) {
        QVERIFY(!p.what.isEmpty());
        const QString line = GenerationCheck::shown(p);
        if (p.kind == GenerationCheck::Kind::OtherPeriod) {
            QVERIFY2(line.contains(u"(%1/%2)"_s.arg(month, 2, 10, QChar(u'0')).arg(year)) &&
                         line.contains(u"(01/2006)"_s),
                     qPrintable(line));
        } else {
            // Named by its code and description.
            const auto row = std::find_if(rows.begin(), rows.end(),
                                          [&](const Row &r) { return r.code == p.code; });
            QVERIFY(row != rows.end());
            QCOMPARE(p.description, row->desc);
            QVERIFY2(line.startsWith(p.code + u" - "_s), qPrintable(line));
        }
        if (p.kind == GenerationCheck::Kind::FailsCheck)
            QCOMPARE(p.what, TDM::checkMessage(p.check));
    }
}

void GenerationCheckTest::inventoryDateAfterThePeriod_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QStringList>("expected");
    // The file of January 2006 (the movement's own period).
    QTest::newRow("the year before") << QDate(2005, 12, 31) << QStringList{};
    QTest::newRow("the period's last day") << QDate(2006, 1, 31) << QStringList{};
    QTest::newRow("the day after the period") << QDate(2006, 2, 1) << QStringList{u"date  0"_s};
    QTest::newRow("no date given") << QDate() << QStringList{};
}

void GenerationCheckTest::inventoryDateAfterThePeriod()
{
    QFETCH(QDate, date);
    QFETCH(QStringList, expected);
    const Table store = storeOf({Row{}});
    const QList<GenerationCheck::Problem> problems =
        GenerationCheck::problems(store, {1, 2006, u"012006"_s, {}, date});
    QCOMPARE(summary(problems), expected);
    if (!problems.isEmpty()) {
        QCOMPARE(GenerationCheck::shown(problems[0]),
                 u"A data do inventário (01/02/2006) é posterior ao último dia do período fiscal "
                 u"escolhido (31/01/2006): o validador recusa os registros 74 de um arquivo "
                 u"assim"_s);
    }
}

void GenerationCheckTest::possessionOfDuvsInventoryCountsWhenTheStoreHasNone()
{
    namespace Inventory = DuvTables::Inventario;
    Table duv = DuvTables::newTable(DuvTables::InventarioLayout);
    TableCursor duvCursor(duv);
    const auto add = [&duvCursor](const QString &code, const QString &posse) {
        duvCursor.append();
        duvCursor.setText(Inventory::Codigo_Produto.position, code);
        duvCursor.setText(Inventory::Codigo_Posse.position, posse);
        duvCursor.post();
    };
    add(u"100"_s, u"2"_s);
    add(u"200"_s, u"3"_s);
    add(u"300"_s, u"1"_s);
    const QHash<QString, QString> possession = GenerationCheck::possessionInDuv(duv);
    QCOMPARE(possession.size(), 3);
    QCOMPARE(possession.value(u"200"_s), u"3"_s);

    Row typed; // typed in the grid: no possession of its own
    Row imported;
    imported.code = u"200"_s;
    imported.posse = u"1"_s; // the store's own comes first
    Row third;
    third.code = u"300"_s;
    const Table store = storeOf({typed, imported, third});
    QCOMPARE(summary(GenerationCheck::problems(store, {1, 2006, u"012006"_s, possession, {}})),
             QStringList{u"held 100 0"_s});
    // A table that is not DUV's inventory gives nothing.
    QVERIFY(GenerationCheck::possessionInDuv(Table()).isEmpty());
}

void GenerationCheckTest::fileCheckTextCountsAndPointsToTheViewer_data()
{
    QTest::addColumn<qint64>("errors");
    QTest::addColumn<qint64>("warnings");
    QTest::addColumn<QString>("expected");
    QTest::newRow("clean") << qint64(0) << qint64(0)
                           << u"Conferência do arquivo: 0 erros, 0 avisos"_s;
    QTest::newRow("one of each") << qint64(1) << qint64(1)
                                 << u"Conferência do arquivo: 1 erro, 1 aviso. Abra o arquivo no "
                                    u"DUVViewer para ver os erros antes de entregá-lo."_s;
    QTest::newRow("avisos only") << qint64(0) << qint64(3)
                                 << u"Conferência do arquivo: 0 erros, 3 avisos"_s;
}

void GenerationCheckTest::fileCheckTextCountsAndPointsToTheViewer()
{
    QFETCH(qint64, errors);
    QFETCH(qint64, warnings);
    QFETCH(QString, expected);
    QCOMPARE(GenerationCheck::fileCheckText(errors, warnings), expected);
}

QTEST_GUILESS_MAIN(GenerationCheckTest)
#include "GenerationCheckTest.moc"
