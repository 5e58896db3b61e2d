/*
 * Runs item copies between movements on real store files in throwaway program folders, from
 * reading the source to saving the destination. The data goes one way: the source file is read
 * into a table, that table is planned against the destination's rows, and the plan is applied to
 * the open destination store. A fixture sets up both movements with one item code in common, so
 * new and clashing rows meet in a single plan. Bytes taken before and after an operation show
 * which files it left alone. The folder, the stores and the recorded prompts are built anew where
 * they are used, so no state passes between tests.
 */
#include "InventoryFixture.h"
#include "ItemSheetImport.h"
#include "MovementCopy.h"

#include "DuvError.h"
#include "DuvImport.h"
#include "TableCursor.h"
#include "TableFile.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace inventario;

namespace {

/// Appends an item to a store and posts it, checked or (as DUV's import
/// stores its rows) not.
void addItem(TDM &dm, const Item &item, bool checked = true)
{
    // The row is filled first and the checks are switched just before post(), which applies them.
    // They are switched on again at the end, so an unchecked row added here does not leave the
    // store's later posts unchecked.
    dm.append();
    dm.setText(TDM::Fields::CodProd, item.code);
    dm.setText(TDM::Fields::Desc, item.desc);
    dm.setText(TDM::Fields::Und, item.unit);
    dm.setValue(TDM::Fields::Quant, item.quant);
    dm.setValue(TDM::Fields::VlrUnit, item.value);
    dm.setText(TDM::Fields::CodTipoItem, item.type);
    dm.setValidarItens(checked);
    QVERIFY(dm.post());
    dm.setValidarItens(true);
}

/// One program folder with two movements of one taxpayer: last year's
/// (122005), with its items saved, and this year's (122006), open.
struct TwoMovements
{
    // The source is written through a local store that is closed before dm opens its own movement.
    // Nobody therefore holds 122005 when a test begins, while 122006 stays open for as long as the
    // fixture lives.
    TwoMovements()
    {
        TDM last(storeEvents, program.path());
        last.open(u"18001"_s, u"122005"_s);
        // Ends the first import of the new movement. Without it the movement would count as
        // interrupted, and reading it would bring a notice even when nothing is wrong.
        last.importDone();
        addItem(last, {u"A1"_s, u"Arroz"_s, u"KG"_s, 10.5, 3.25, u"1"_s});
        addItem(last, {u"B2"_s, u"Feijão"_s, u"KG"_s, 4.0, 7.9, u"1"_s});
        addItem(last, {u"C3"_s, u"Caixa"_s, u"UN"_s, 100.0, 0.35, u"4"_s});
        // B2 gets two fields that addItem() does not fill. They are what shows later whether a
        // replaced row was copied whole or just in its visible columns.
        last.locate(TDM::Fields::CodProd, u"B2"_s);
        last.edit();
        last.setText(TDM::Fields::CNPJposse, u"12345678000199"_s);
        last.setText(TDM::Fields::CodAnt, u"B0"_s);
        last.post();
        last.close();
        dm.open(u"18001"_s, u"122006"_s);
        dm.importDone();
        // The one clash: the code B2 is in both movements, but description, unit, quantity, value
        // and type all differ, so the surviving row tells which side won. A1 and C3 are new to
        // this store.
        addItem(dm, {u"B2"_s, u"Feijão preto"_s, u"SC"_s, 1.0, 1.0, u"2"_s});
    }
    QString lastFile() const { return TDM::inventoryFile(program.path(), u"18001"_s, u"122005"_s); }
    // Reads the source file again at each call, so a test may change that file between two plans.
    // A source that cannot be read makes read() throw before anything is planned, and dm is not
    // changed until the plan is applied.
    ItemSheetImport::Plan plan(bool replace, bool zero, bool allOrNothing = false)
    {
        ItemSheetImport::Choices choices{allOrNothing, replace};
        choices.zeroForCounting = zero;
        const MovementCopy::Read read = MovementCopy::read(program.path(), u"18001"_s, u"122005"_s);
        return ItemSheetImport::planCopy(read.items, dm.sqlcds7475(), choices);
    }

    // The order of these members matters: prompts must exist before storeEvents, which refers to
    // it, and both storeEvents and program before dm. Destruction runs the other way, so the store
    // goes before the folder and the events it was given.
    ProgramFolder program;
    ScriptedPrompts prompts;
    ShownStoreEvents storeEvents{prompts};
    TDM dm{storeEvents, program.path()};
};

QStringList shown(const QList<ItemSheetImport::Problem> &problems)
{
    QStringList lines;
    for (const ItemSheetImport::Problem &problem : problems)
        lines << problem.shown();
    return lines;
}

} // namespace

/// "Copiar itens de outro movimento...": the movements offered, the other
/// store read without touching it, and its items brought in through the
/// spreadsheet import's plan (every row checked, one save, the store given
/// back when anything fails).
class MovementCopyTest : public QObject
{
    Q_OBJECT

private slots:
    void sourcesOfTheTaxpayerFirst();
    void clashingCodesAndZeroing_data();
    void clashingCodesAndZeroing();
    void everyRowChecked();
    void unreadableSourceChangesNothing_data();
    void unreadableSourceChangesNothing();
    void sourceOpenElsewhereIsReadAsSaved();
};

// The files are created empty, so the sources are told by file name and by the DUV list alone.
// Names are matched without regard to case, as the one in capitals is offered too.
void MovementCopyTest::sourcesOfTheTaxpayerFirst()
{
    ProgramFolder program;
    for (const QString &name : {u"18001_200612_Inventario.cds"_s, u"18001_200512_Inventario.cds"_s,
                                u"18001_200601_Inventario.cds"_s, u"29002_200512_Inventario.cds"_s,
                                u"10003_200612_INVENTARIO.CDS"_s, u"77004_200611_Inventario.cds"_s,
                                // Not inventories of a movement.
                                u"18001_2005_Inventario.cds"_s, u"produto.cds"_s,
                                u"18001_200512_Inventario.cds.lock"_s}) {
        QFile file(program.file(u"Dados/"_s + name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    Table list({FieldDef::string(u"RazSoc"_s, 35), FieldDef::string(u"IE"_s, 14),
                FieldDef::string(u"PerFiscal"_s, 6)});
    TableCursor listCursor(list);
    list.open();
    // The list writes a period as month and year, the file name as year and month: 122005 here
    // belongs to 200512 there.
    for (const auto &[name, ie, period] : {std::tuple{u"MERCADO B"_s, u"29002"_s, u"122005"_s},
                                           std::tuple{u"ARMAZEM A"_s, u"10003"_s, u"122006"_s},
                                           std::tuple{u"PADARIA"_s, u"18001"_s, u"122005"_s}}) {
        listCursor.append();
        listCursor.setText(0, name);
        listCursor.setText(1, ie);
        listCursor.setText(2, period);
        listCursor.post();
    }
    QStringList shown;
    for (const MovementCopy::Source &source :
         MovementCopy::sources(program.path(), list, u"18001"_s, u"122006"_s))
        shown << source.shown() + (source.sameTaxpayer ? u" *"_s : QString());
    // The taxpayer's own movements come first, newest first, without 12/2006, the movement being
    // filled. The others are not sorted by period alone: 11/2006 follows 12/2005 because it is not
    // in the list. The name is looked up by registration and period together, so 18001 is PADARIA
    // for 12/2005 but unlisted for 01/2006.
    QCOMPARE(shown, (QStringList{u"(fora da lista do DUV) - 18001 - 01/2006 *"_s,
                                 u"PADARIA - 18001 - 12/2005 *"_s, u"ARMAZEM A - 10003 - 12/2006"_s,
                                 u"MERCADO B - 29002 - 12/2005"_s,
                                 u"(fora da lista do DUV) - 77004 - 11/2006"_s}));
}

// The four rows are the combinations of the two choices. Each expected item reads code,
// description, type, unit, quantity and unit value; an empty cnpjOfB2 means that the destination's
// own B2 was kept.
void MovementCopyTest::clashingCodesAndZeroing_data()
{
    QTest::addColumn<bool>("replace");
    QTest::addColumn<bool>("zero");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("cnpjOfB2");

    QTest::newRow("keep existing")
        << false << false
        << u"2 novos, 0 substituídos, 1 ignorado (já existe), 0 "
           u"recusados"_s
        << QStringList{u"A1|Arroz|1|KG|10.5|3.25"_s, u"B2|Feijão preto|2|SC|1|1"_s,
                       u"C3|Caixa|4|UN|100|0.35"_s}
        << QString();
    QTest::newRow("replace") << true << false
                             << u"2 novos, 1 substituído, 0 ignorados (já existem), 0 recusados"_s
                             << QStringList{u"A1|Arroz|1|KG|10.5|3.25"_s, u"B2|Feijão|1|KG|4|7.9"_s,
                                            u"C3|Caixa|4|UN|100|0.35"_s}
                             << u"12345678000199"_s;
    // Zeroing applies to the rows that are copied, not to those already there: A1 and C3 arrive
    // with 0 and 0, while the kept B2 still has its 1 and 1.
    QTest::newRow("keep existing, zeroed")
        << false << true << u"2 novos, 0 substituídos, 1 ignorado (já existe), 0 recusados"_s
        << QStringList{u"A1|Arroz|1|KG|0|0"_s, u"B2|Feijão preto|2|SC|1|1"_s,
                       u"C3|Caixa|4|UN|0|0"_s}
        << QString();
    QTest::newRow("replace, zeroed")
        << true << true << u"2 novos, 1 substituído, 0 ignorados (já existem), 0 recusados"_s
        << QStringList{u"A1|Arroz|1|KG|0|0"_s, u"B2|Feijão|1|KG|0|0"_s, u"C3|Caixa|4|UN|0|0"_s}
        << u"12345678000199"_s;
}

void MovementCopyTest::clashingCodesAndZeroing()
{
    QFETCH(bool, replace);
    QFETCH(bool, zero);
    TwoMovements movements;
    // Taken after the fixture has closed the source, so any later difference would come from the
    // copy itself.
    const QByteArray source = readBytes(movements.lastFile());
    const ItemSheetImport::Plan plan = movements.plan(replace, zero);
    QFETCH(QString, summary);
    QCOMPARE(plan.summary(), summary);
    QVERIFY(ItemSheetImport::apply(movements.dm, plan));

    QFETCH(QStringList, rows);
    // The rows are compared twice, in memory and read back from the file, since apply() must both
    // change the store and save it.
    QCOMPARE(itemRows(movements.dm.sqlcds7475()), rows);
    // Saved once, whole; the other movement's file as it was.
    const Table saved = Table::fromFile(movements.dm.fileName());
    QCOMPARE(itemRows(saved), rows);
    QCOMPARE(readBytes(movements.lastFile()), source);
    // A replaced row comes whole, the fields the grid does not show too.
    QFETCH(QString, cnpjOfB2);
    // Row 1 is B2, as the rows are in code order: A1, B2, C3.
    QCOMPARE(saved.textAt(1, saved.fieldIndex(TDM::Fields::CNPJposse)), cnpjOfB2);
    QCOMPARE(saved.textAt(1, saved.fieldIndex(TDM::Fields::CodAnt)),
             cnpjOfB2.isEmpty() ? QString() : u"B0"_s);

    if (zero) {
        // A zeroed row is checked whole when it is next edited.
        QVERIFY(movements.dm.locate(TDM::Fields::CodProd, u"A1"_s));
        // Setting the quantity to 2 leaves the unit value at 0, so the post fails on check 6 alone
        // and shows one message. The zeros were accepted by the import, not by the store's usual
        // checks.
        movements.dm.edit();
        movements.dm.setValue(TDM::Fields::Quant, 2.0);
        QVERIFY(!movements.dm.post());
        QCOMPARE(movements.prompts.messages().size(), 1);
        QVERIFY(movements.prompts.messages().first().contains(TDM::checkMessage(6)));
        movements.dm.cancel();
    }
}

void MovementCopyTest::everyRowChecked()
{
    TwoMovements movements;
    // Rows as DUV's import leaves them: no type, no quantity.
    {
        // A second store on the source's movement, in a block of its own so that it is gone before
        // the source is read for the plans.
        TDM other(movements.storeEvents, movements.program.path());
        other.open(u"18001"_s, u"122005"_s);
        addItem(other, {u"D4"_s, u"Sem tipo"_s, u"UN"_s, 0, 0, u""_s}, false);
        addItem(other, {u"E5"_s, u"Sem quantidade"_s, u"UN"_s, 0, 2.5, u"1"_s}, false);
    }
    const QByteArray before = readBytes(movements.dm.fileName());

    ItemSheetImport::Plan plan = movements.plan(false, false);
    // Each problem begins with row and column, both counted from 1: D4 is the fourth source row,
    // and quantity, value and type are fields 3, 4 and 9 counted from 0, hence 4:4, 4:5 and 4:10.
    // The order is that of the columns, so check 3 comes after 5 and 6.
    QCOMPARE(
        shown(plan.problemsInLineOrder()),
        (QStringList{u"4:4: Código \"D4\": Quantidade \"0\": %1."_s.arg(TDM::checkMessage(5)),
                     u"4:5: Código \"D4\": Valor unitário \"0\": %1."_s.arg(TDM::checkMessage(6)),
                     u"4:10: Código \"D4\": Tipo \"\": %1."_s.arg(TDM::checkMessage(3)),
                     u"5:4: Código \"E5\": Quantidade \"0\": %1."_s.arg(TDM::checkMessage(5))}));
    // Counts rows, not problems: D4 has three and E5 one, which makes two refused rows.
    QCOMPARE(plan.refusedRows, 2);

    // Zeroed, a zero is what counting starts from; a missing type is not.
    plan = movements.plan(false, true);
    QCOMPARE(shown(plan.refused),
             (QStringList{u"4:10: Código \"D4\": Tipo \"\": %1."_s.arg(TDM::checkMessage(3))}));
    // Of the five source rows A1, C3 and E5 are new, B2 already exists and D4 is still refused for
    // its type.
    QCOMPARE(plan.summary(), u"3 novos, 0 substituídos, 1 ignorado (já existe), 1 recusado"_s);

    // All or nothing: nothing stored, the file as it was.
    plan = movements.plan(false, true, true);
    // D4's refusal is enough to stop the whole plan here, although three other rows could be
    // stored.
    QVERIFY(!ItemSheetImport::apply(movements.dm, plan));
    QCOMPARE(readBytes(movements.dm.fileName()), before);
}

void MovementCopyTest::unreadableSourceChangesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("damaged") << QByteArray("\x96\x19\xE0\xBDgarbage, not a table", 23)
                             << u"Não foi possível ler o inventário do movimento 18001 de "
                                u"12/2005"_s;
    // Another program's table of the same name.
    Table other({FieldDef::string(u"Nome"_s, 10)});
    // A well-formed table without the code field, so it is refused for its contents and not
    // because it cannot be parsed.
    other.open();
    QTest::newRow("not an inventory") << TableFile::toBytes(other, TableFormat::Binary)
                                      << u"não é um inventário deste programa (não tem o campo "
                                         u"CodProd)"_s;
    // Empty bytes tell the test to leave the file missing instead of writing an empty one.
    QTest::newRow("missing") << QByteArray() << u"não tem inventário gravado neste programa"_s;
}

void MovementCopyTest::unreadableSourceChangesNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    TwoMovements movements;
    QVERIFY(QFile::remove(movements.lastFile()));
    if (!bytes.isEmpty()) {
        QFile file(movements.lastFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Taken once the source is in its bad state, so the comparison at the end covers just what the
    // failed read did to the folder.
    const QMap<QString, QByteArray> before = fingerprint(movements.program.path());
    try {
        // The exception must come from here. Reaching the next line means that the source was
        // accepted.
        movements.plan(true, false);
        QFAIL("read");
    } catch (const DuvError &error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(movements.lastFile())),
                 qPrintable(error.message()));
        // The first letter is left out so that the phrase matches with a capital or a small one.
        QVERIFY(error.message().contains(u"ada foi copiado"_s));
    }
    QCOMPARE(fingerprint(movements.program.path()), before);
    QCOMPARE(itemRows(movements.dm.sqlcds7475()), QStringList{u"B2|Feijão preto|2|SC|1|1"_s});
}

void MovementCopyTest::sourceOpenElsewhereIsReadAsSaved()
{
    TwoMovements movements;
    // Read while nobody holds it: its lock is released afterwards.
    QVERIFY(MovementCopy::read(movements.program.path(), u"18001"_s, u"122005"_s).notice.isEmpty());
    // A movement whose first import stopped half-way may lack items.
    {
        QFile marker(TDM::importMarker(movements.lastFile()));
        QVERIFY(marker.open(QIODevice::WriteOnly));
    }
    QVERIFY(MovementCopy::read(movements.program.path(), u"18001"_s, u"122005"_s)
                .notice.contains(u"não foi concluída"_s));
    // Removed so that the notice expected further down can come only from the store being open
    // elsewhere.
    QVERIFY(QFile::remove(TDM::importMarker(movements.lastFile())));
    // A second store in the same process is enough to act as the other program, because the
    // movement is held by a store and not by the process.
    TDM elsewhere(movements.storeEvents, movements.program.path());
    QVERIFY(TDM::isOpened(elsewhere.open(u"18001"_s, u"122005"_s)));
    addItem(elsewhere, {u"F6"_s, u"Fita"_s, u"RL"_s, 3.0, 4.0, u"4"_s});
    // What is typed there and not posted yet does not come.
    elsewhere.append();
    elsewhere.setText(TDM::Fields::CodProd, u"G7"_s);

    const MovementCopy::Read read =
        MovementCopy::read(movements.program.path(), u"18001"_s, u"122005"_s);
    QVERIFY2(read.notice.contains(u"está aberto em outro programa"_s), qPrintable(read.notice));
    QCOMPARE(column(read.items, QString::fromUtf16(TDM::Fields::CodProd)),
             (QStringList{u"A1"_s, u"B2"_s, u"C3"_s, u"F6"_s}));
    // Nothing taken from the program that holds it: it still saves.
    elsewhere.setText(TDM::Fields::Desc, u"Grampo"_s);
    elsewhere.setText(TDM::Fields::Und, u"CX"_s);
    elsewhere.setValue(TDM::Fields::Quant, 1.0);
    elsewhere.setValue(TDM::Fields::VlrUnit, 1.0);
    elsewhere.setText(TDM::Fields::CodTipoItem, u"1"_s);
    // Posts the pending G7. With A1, B2, C3 and F6 already saved, the file then has five rows.
    QVERIFY(elsewhere.post());
    QCOMPARE(Table::fromFile(movements.lastFile()).rowCount(), 5);
    QVERIFY(movements.prompts.messages().isEmpty());
}

QTEST_GUILESS_MAIN(MovementCopyTest)
#include "MovementCopyTest.moc"
