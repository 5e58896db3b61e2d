/*
 * Tests the list of DUV's movements and the import of a movement's products into the inventory
 * store, against a demo installation written to a temporary folder. A test builds a Fixture, picks
 * a movement with select() and opens it with open(), which uses the movement select() recorded and
 * so must come second. It then compares the store, the store's file on disk and the questions the
 * scripted prompts recorded. Failures are staged by rewriting or removing DUV's tables on disk
 * before the opening, and answers are scripted before the call that asks.
 */
#include "DuvImport.h"
#include "InventoryFixture.h"
#include "TDM.h"

#include "Collation.h"
#include "DefaultFolderDemo.h"
#include "DemoInstallation.h"
#include "DuvFolder.h"
#include "DuvNames.h"
#include "SafeFileWriter.h"
#include "ScriptedPrompts.h"
#include "TableCursor.h"
#include "Windows1252.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace inventario;
using DemoInstallation::Awkward;

namespace {

// Compared as a whole with the text shown, so a change to the program's wording must be made here
// too.
const QString ImportQuestion = u"Esta ação apagará os dados já digitados neste programa. OS DADOS "
                               u"DO DUV PERMANECERÃO INALTERADOS. Continua?"_s;

/// A demo DUV installation with its awkward cases, and the inventory tool
/// around it.
struct Fixture
{
    Fixture()
    {
        DemoInstallation::Options options;
        options.awkwardCases = true;
        options.inventoryPercent = 80; // products without inventory rows too
        // The installation has to be on disk before it is read. The summary keeps what was
        // written, and the tests take their expected counts and names from it.
        summary = DemoInstallation::write(duvDir.path(), options);
        duv.readDuvFolder(duvDir.path());
    }

    /// Chooses the movement, by registration and period, as the window's
    /// list does; false when the list does not hold it.
    bool select(const DemoInstallation::Movement &m)
    {
        const Table &list = duv.movementList();
        for (int row = 0; row < list.rowCount(); ++row) {
            // Both texts must be equal in full, blanks at the end included, so a registration that
            // lost its trailing blanks in the list would not be found.
            if (list.textAt(row, list.fieldPosition(DuvImport::IE)) == m.registration &&
                list.textAt(row, list.fieldPosition(DuvImport::PerFiscal)) == m.period) {
                chosen = {m.registration, m.period};
                chosenRow = row;
                return true;
            }
        }
        return false;
    }
    /// Opens the movement chosen.
    bool open()
    {
        // An import that stopped halfway still counts as opened here; only a refusal gives false.
        // Tests of a stopped import can therefore verify open() and then look at the store.
        return duv.openMovement(chosen.first, chosen.second) != DuvImport::Opening::Refused;
    }

    // Gives the first movement with the case asked for, among others it may have. Its absence is
    // an error in the demo data, not in the code under test, so the program is ended.
    const DemoInstallation::Movement &movement(Awkward awkward) const
    {
        for (const auto &m : summary.movements) {
            if (m.awkward.testFlag(awkward))
                return m;
        }
        qFatal("no such movement");
    }
    // The first movement with no awkward case at all, hence the same one at each call within a
    // fixture.
    const DemoInstallation::Movement &ordinary() const
    {
        for (const auto &m : summary.movements) {
            if (!m.awkward)
                return m;
        }
        qFatal("no ordinary movement");
    }
    QString movementTable(const DemoInstallation::Movement &m, const QString &name) const
    {
        return DuvFolder(duvDir.path()).movementTable(m.registration, m.period, name);
    }

    // Members are built in this order and destroyed in reverse. The store needs the program folder
    // and its events, and the import needs the prompts, its events and the store, so none of them
    // can move above what it uses.
    QTemporaryDir duvDir;
    ProgramFolder program;
    ScriptedPrompts prompts;
    ShownStoreEvents storeEvents{prompts};
    TDM dm{storeEvents, program.path()};
    ShownImportEvents events{prompts};
    DuvImport duv{prompts, events, dm};
    DemoInstallation::Summary summary;
    std::pair<QString, QString> chosen; // registration and period
    int chosenRow = -1;                 // its row in the list
};

} // namespace

// Qt Test runs these slots as tests; one whose name ends in _data supplies the rows with which the
// slot of the same name is run.
class DuvImportTest : public QObject
{
    Q_OBJECT

private slots:
    void listHoldsEveryMovementByName();
    void foldersWithoutDuv();
    void damagedDuvTableKeepsItsCause();
    void defaultFolderIsReadFirst();
    void searchByNameKeepsCase();
    void firstOpeningImportsWithoutAsking();
    void reopeningShowsWhatWasSavedAndAsksBeforeImport();
    void awkwardMovementImportsWhatMatches();
    void duplicateProductStopsImportKeepingWhatWasPosted();
    void controlCharactersFromDuvBecomeBlanks();
    void numberTheStoreCannotHoldStopsImport_data();
    void numberTheStoreCannotHoldStopsImport();
    void importWithoutProductsLeavesFileAsItWas();
    void unreadableMovementTableStopsOpening();
    void failedFirstImportIsDoneAgain_data();
    void failedFirstImportIsDoneAgain();
    void duvFilesAreNeverWritten();
    void importTellsItsProgress();
    void cancelledImportLeavesEverythingAsBefore_data();
    void cancelledImportLeavesEverythingAsBefore();
};

void DuvImportTest::listHoldsEveryMovementByName()
{
    Fixture f;
    const Table &list = f.duv.movementList();
    // With the count equal here, finding each movement of the summary below also shows that the
    // list has no row too many.
    QCOMPARE(list.rowCount(), f.summary.movements.size());
    QCOMPARE(list.fieldNames(), (QStringList{u"RazSoc"_s, u"IE"_s, u"PerFiscal"_s}));
    const QStringList names = column(list, u"RazSoc"_s);
    // In the order of names as indexes sort text (an accented letter beside
    // its plain one).
    for (qsizetype i = 1; i < names.size(); ++i)
        QVERIFY2(Collation::compare(Windows1252::encode(names[i - 1]),
                                    Windows1252::encode(names[i]), false) <= 0,
                 qPrintable(names[i - 1] + u" > "_s + names[i]));

    // Every movement is there with its taxpayer's name; one without a
    // taxpayer row shows an empty name; registrations keep their blanks.
    for (const auto &m : f.summary.movements) {
        QVERIFY2(f.select(m), qPrintable(m.registration + u' ' + m.period));
        const QString expected =
            m.awkward.testFlag(Awkward::NoTaxpayerRow) ? QString() : m.taxpayerName;
        QCOMPARE(list.textAt(f.chosenRow, list.fieldPosition(DuvImport::RazSoc)), expected);
    }
    // Checks the demo data itself: without a registration ending in a blank, the loop above would
    // say nothing about blanks being kept.
    QVERIFY(f.movement(Awkward::TrailingBlanks).registration.endsWith(u' '));
}

void DuvImportTest::foldersWithoutDuv()
{
    Fixture f;
    QTemporaryDir empty;
    QVERIFY_THROWS_EXCEPTION(DuvNotInFolderError, f.duv.readDuvFolder(empty.path()));
    // The fixture had already read a full list, so zero rows show that a failed reading clears the
    // old list instead of leaving it on view.
    QCOMPARE(f.duv.movementList().rowCount(), 0);

    // DUV's default folder, held empty so that no other test fills it meanwhile.
    if (const DefaultFolderDemo place(DefaultFolderDemo::Empty); place.isValid())
        QVERIFY_THROWS_EXCEPTION(DuvNotInFolderError,
                                 f.duv.readDuvFolder(DuvFolder::defaultPath()));
    // The same object reads a good folder again after its failures.
    f.duv.readDuvFolder(f.duvDir.path());
    QCOMPARE(f.duv.movementList().rowCount(), f.summary.movements.size());
    // The failures reached the caller as exceptions; none was shown in a box.
    QCOMPARE(f.prompts.asked.size(), 0);
}

// A table of DUV that is there but damaged is not "DUV is not here": its
// own error names the file.
void DuvImportTest::damagedDuvTableKeepsItsCause()
{
    Fixture f;
    const QString taxpayers = DuvFolder(f.duvDir.path()).dataTable(DuvNames::Contribuintes);
    const QByteArray good = readBytes(taxpayers);
    // Half of its bytes remain, so the file is still found under its name but cannot be read
    // through.
    SafeFileWriter::writeWholeFile(taxpayers, good.left(good.size() / 2));
    try {
        f.duv.readDuvFolder(f.duvDir.path());
        QFAIL("a damaged table must not read");
    } catch (const DuvNotInFolderError &error) {
        QFAIL(qPrintable(error.message()));
    } catch (const DuvError &error) {
        // The message has to name the damaged table, so that the user knows which file to look at.
        QVERIFY2(error.message().contains(DuvNames::Contribuintes), qPrintable(error.message()));
    }
}

// A DUV installed in its default folder is listed without asking for a
// folder, and its movements open from there.
void DuvImportTest::defaultFolderIsReadFirst()
{
    const DefaultFolderDemo demo;
    if (!demo.isValid())
        QSKIP(qPrintable(demo.why()));
#ifdef Q_OS_WIN
    QCOMPARE(demo.path(), u"C:\\Arquivos de programas\\Korvani\\DUV"_s);
#endif
    // The parts are put together by hand here because Fixture reads its own temporary installation
    // as soon as it is built.
    ProgramFolder program;
    ScriptedPrompts prompts;
    ShownStoreEvents storeEvents{prompts};
    TDM dm{storeEvents, program.path()};
    ShownImportEvents events{prompts};
    DuvImport duv{prompts, events, dm};
    duv.readDuvFolder(DuvFolder::defaultPath());
    QCOMPARE(duv.movementList().rowCount(), demo.summary().movements.size());
    const Table &list = duv.movementList();
    // Asks for Opened itself, which is stricter than Fixture::open(): an incomplete import would
    // fail here.
    QCOMPARE(duv.openMovement(list.textAt(0, list.fieldPosition(DuvImport::IE)),
                              list.textAt(0, list.fieldPosition(DuvImport::PerFiscal))),
             DuvImport::Opening::Opened);
    QCOMPARE(prompts.asked.size(), 0);
    // The movement came with its products, not just as an empty store.
    QVERIFY(dm.sqlcds7475().rowCount() > 0);
}

void DuvImportTest::searchByNameKeepsCase()
{
    Fixture f;
    const auto &m = f.ordinary();
    const QString prefix = m.taxpayerName.left(5);
    // The start of the name must hold a letter that changes with case; otherwise the search in the
    // other case would look for the same text and find it.
    QVERIFY(prefix.toUpper() != prefix.toLower());
    const Table &list = f.duv.movementList();
    const int row = f.duv.findCompanyName(prefix);
    QVERIFY(row >= 0);
    QVERIFY(list.textAt(row, list.fieldPosition(DuvImport::RazSoc)).startsWith(prefix));
    // The first such name.
    for (int before = 0; before < row; ++before)
        QVERIFY(!list.textAt(before, list.fieldPosition(DuvImport::RazSoc)).startsWith(prefix));

    // A start such as "PADAR" is sought as "padar", and one with any small letter is sought in
    // capitals, so the text always differs from the one found above. The -1 also relies on the
    // demo having no name that begins that way.
    const QString otherCase = prefix == prefix.toUpper() ? prefix.toLower() : prefix.toUpper();
    QCOMPARE(f.duv.findCompanyName(otherCase), -1);
    QCOMPARE(f.prompts.asked.size(), 0);
}

void DuvImportTest::firstOpeningImportsWithoutAsking()
{
    Fixture f;
    const auto &m = f.ordinary();
    QVERIFY(f.select(m));
    QVERIFY(f.open());
    // A first import has no typed rows to lose, so there is nothing to ask.
    QCOMPARE(f.prompts.asked.size(), 0);
    QVERIFY(f.duv.hasOpenMovement());
    QVERIFY(!f.dm.importPending());
    QVERIFY(f.dm.ValidarItens());
    QCOMPARE(f.duv.companyLabel(),
             u"Razão Social: "_s + m.taxpayerName + u" - "_s + m.registration);
    QCOMPARE(f.duv.movementFolder(),
             DuvFolder(f.duvDir.path()).movementFolder(m.registration, m.period));

    const Table &items = f.dm.sqlcds7475();
    QCOMPARE(items.rowCount(), m.products);
    // The import moves through the store as it works; the user must find it on the first item
    // afterwards.
    QCOMPARE(f.dm.recNo(), 0);
    // Read back from disk, which shows that the rows were saved and are not only in memory.
    QCOMPARE(Table::fromFile(f.dm.fileName()).rowCount(), m.products);

    // Every product by position, its inventory values by its code.
    Table produtos = Table::fromFile(f.movementTable(m, DuvNames::Produto));
    TableCursor produtosCursor(produtos);
    Table inventario = Table::fromFile(f.movementTable(m, DuvNames::Inventario));
    TableCursor inventarioCursor(inventario);
    for (produtosCursor.first(); !produtosCursor.eof(); produtosCursor.next()) {
        // Found by code and not by row number, because the store may keep its items in another
        // order than DUV's table.
        QVERIFY(f.dm.locate(u"CodProd"_s, produtosCursor.field(2).text()));
        QCOMPARE(f.dm.text(TDM::Fields::CodProd), produtosCursor.field(2).text());
        // The store's description is cut at 53 characters: one of 60 is compared by its first 53,
        // a shorter one whole. The unit is cut at 6 in the same way.
        QCOMPARE(f.dm.text(TDM::Fields::Desc), produtosCursor.field(4).text().left(53));
        QCOMPARE(f.dm.text(TDM::Fields::Und), produtosCursor.field(5).text().left(6));
        QCOMPARE(f.dm.text(TDM::Fields::CodAnt), produtosCursor.field(11).text());
        QCOMPARE(f.dm.text(TDM::Fields::PerdAnt), produtosCursor.field(12).text());
    }
    int withValues = 0;
    for (inventarioCursor.first(); !inventarioCursor.eof(); inventarioCursor.next()) {
        // Inventory rows are joined to items by the product code, which is column 1 here and
        // column 2 in the product table.
        QVERIFY(f.dm.locate(u"CodProd"_s, inventarioCursor.field(1).text()));
        QCOMPARE(f.dm.value(TDM::Fields::Quant).toDouble(), inventarioCursor.field(2).number());
        QCOMPARE(f.dm.value(TDM::Fields::VlrUnit).toDouble(), inventarioCursor.field(9).number());
        QCOMPARE(f.dm.text(TDM::Fields::CodTipoItem), inventarioCursor.field(8).text().left(1));
        QCOMPARE(f.dm.text(TDM::Fields::UFposse), inventarioCursor.field(7).text());
        ++withValues;
    }
    // Shows that the loop went through the number of rows the demo wrote, so the checks inside it
    // did not pass for want of rows.
    QCOMPARE(withValues, m.inventoryRows);
    if (m.inventoryRows < m.products) {
        // A product without inventory row keeps empty values.
        const int codProd = items.fieldIndex(TDM::Fields::CodProd);
        for (int row = 0; row < items.rowCount(); ++row) {
            // The first product without an inventory row is enough. Its fields must be null, which
            // is not the same as a quantity of zero that someone entered.
            if (!inventarioCursor.locate(1, items.textAt(row, codProd))) {
                QVERIFY(items.valueAt(row, items.fieldIndex(TDM::Fields::Quant)).isNull());
                QVERIFY(items.valueAt(row, items.fieldIndex(TDM::Fields::CodTipoItem)).isNull());
                break;
            }
        }
    }
}

void DuvImportTest::reopeningShowsWhatWasSavedAndAsksBeforeImport()
{
    Fixture f;
    const auto &m = f.ordinary();
    QVERIFY(f.select(m));
    QVERIFY(f.open());
    // One row is deleted so that the store differs from DUV. If the next opening imported again
    // unasked, the count would be back at the full number of products instead of one less.
    f.dm.first();
    f.dm.deleteRow();
    const int kept = m.products - 1;

    QVERIFY(f.select(m));
    QVERIFY(f.open());
    QCOMPARE(f.prompts.asked.size(), 0);
    QCOMPARE(f.dm.sqlcds7475().rowCount(), kept);

    // The bytes are kept so that answering No can be shown to leave the file untouched, not merely
    // with as many rows.
    const QByteArray saved = readBytes(f.dm.fileName());
    // The answer is scripted first, because the question is asked inside the call that follows.
    f.prompts.answer(Prompts::Answer::No);
    QVERIFY(!f.duv.importProducts());
    QCOMPARE(f.prompts.asked.size(), 1);
    const auto &question = f.prompts.asked[0];
    QCOMPARE(question.caption, u"ATENÇÃO"_s);
    QCOMPARE(question.text, ImportQuestion);
    QCOMPARE(question.icon, Prompts::Icon::Warning);
    QCOMPARE(question.buttons, Prompts::Buttons::YesNo);
    // The default is No, so pressing Enter without reading does not erase the typed rows.
    QCOMPARE(question.defaultAnswer, Prompts::Answer::No);
    QCOMPARE(f.dm.sqlcds7475().rowCount(), kept);
    QCOMPARE(readBytes(f.dm.fileName()), saved);

    f.prompts.answer(Prompts::Answer::Yes);
    QVERIFY(f.duv.importProducts());
    // The deleted product is back, both here and in the file, as the import replaces the rows
    // instead of adding to them.
    QCOMPARE(f.dm.sqlcds7475().rowCount(), m.products);
    QCOMPARE(Table::fromFile(f.dm.fileName()).rowCount(), m.products);
}

void DuvImportTest::awkwardMovementImportsWhatMatches()
{
    Fixture f;
    const auto &m = f.movement(Awkward::PrefixProductCodes);
    QVERIFY(f.select(m));
    QVERIFY(f.open());
    QCOMPARE(f.dm.sqlcds7475().rowCount(), m.products);
    // An inventory row whose code matches no product must not create an item.
    QVERIFY(!f.dm.locate(u"CodProd"_s, DemoInstallation::OrphanInventoryCode));

    Table inventario = Table::fromFile(f.movementTable(m, DuvNames::Inventario));
    TableCursor inventarioCursor(inventario);
    // One code is the beginning of the other, so a search that accepted partial matches could stop
    // at 1234 when asked for 123 and give an item the other's quantity.
    for (const QString &code : {u"123"_s, u"1234"_s}) {
        QVERIFY(inventarioCursor.locate(1, code));
        // The result is not checked here because the next line compares the code of the row
        // reached.
        f.dm.locate(u"CodProd", code, {});
        QCOMPARE(f.dm.text(TDM::Fields::CodProd), code);
        QCOMPARE(f.dm.value(TDM::Fields::Quant).toDouble(), inventarioCursor.field(2).number());
    }

    // Registration with trailing blanks, identification spelled otherwise.
    const auto &blanks = f.movement(Awkward::CapitalizedIdentificacao);
    QVERIFY(f.select(blanks));
    QVERIFY(f.open());
    // The underscore must follow the registration directly, which fails if blanks at its end were
    // trimmed from the file name.
    QVERIFY(f.dm.fileName().contains(blanks.registration + u'_'));
    QVERIFY(f.duv.companyLabel().contains(blanks.taxpayerName));
}

void DuvImportTest::duplicateProductStopsImportKeepingWhatWasPosted()
{
    Fixture f;
    const auto &m = f.ordinary();
    QVERIFY(m.products >= 4);
    // DUV's product table gets a second row with the code of its second row.
    const QString productFile = f.movementTable(m, DuvNames::Produto);
    Table produtos = Table::fromFile(productFile);
    TableCursor produtosCursor(produtos);
    // Row numbers start at 0, so this is the second row.
    produtosCursor.setRecNo(1);
    const QString duplicated = produtosCursor.field(2).text();
    // The values are copied out before append(), which moves the cursor to the new row.
    QList<QVariant> values;
    for (int i = 0; i < produtos.fieldCount(); ++i)
        values << produtosCursor.value(i);
    // The indexes go first, as the table is about to hold two rows with the same code.
    produtos.clearIndexes();
    produtosCursor.append();
    for (int i = 0; i < produtos.fieldCount(); ++i)
        produtosCursor.field(i).setValue(values[i]);
    produtosCursor.post();
    produtos.saveToFile(productFile);

    QVERIFY(f.select(m));
    // This still passes although the import stops, because open() is false only for a refusal.
    QVERIFY(f.open());
    QCOMPARE(f.prompts.asked.size(), 1);
    QCOMPARE(f.prompts.asked[0].icon, Prompts::Icon::Error);
    // The message must name the code, so that the user can find the double entry in DUV.
    QVERIFY2(f.prompts.asked[0].text.contains(duplicated), qPrintable(f.prompts.asked[0].text));
    QVERIFY(f.dm.ValidarItens());
    // The refused row must not be left half entered: the store is back in browsing and ready for
    // use.
    QCOMPARE(f.dm.state(), TableCursor::State::Browse);
    // Every product before the duplicate stays, in the store and its file;
    // the inventory pass did not run.
    QCOMPARE(f.dm.sqlcds7475().rowCount(), m.products);
    Table stored = Table::fromFile(f.dm.fileName());
    TableCursor storedCursor(stored);
    QCOMPARE(stored.rowCount(), m.products);
    // Quantities come from the inventory table in a second pass, so a null in each row shows that
    // this pass never started.
    for (storedCursor.first(); !storedCursor.eof(); storedCursor.next())
        QVERIFY(storedCursor.field(u"Quant").isNull());
}

void DuvImportTest::controlCharactersFromDuvBecomeBlanks()
{
    // Another program wrote line ends and a tab into DUV's texts; the
    // inventory row of the product carries the same code, line end and all.
    Fixture f;
    const auto &m = f.ordinary();
    const QString productFile = f.movementTable(m, DuvNames::Produto);
    const QString inventoryFile = f.movementTable(m, DuvNames::Inventario);
    Table produtos = Table::fromFile(productFile);
    TableCursor produtosCursor(produtos);
    Table inventario = Table::fromFile(inventoryFile);
    TableCursor inventarioCursor(inventario);
    QVERIFY(inventario.rowCount() > 0);
    produtos.clearIndexes();
    inventario.clearIndexes();
    inventarioCursor.first();
    // The product is sought by the code of the first inventory row, so both rows changed below
    // belong to the same item.
    QVERIFY(
        produtosCursor.locate(produtosCursor.field(2).name(), inventarioCursor.field(1).text()));
    produtosCursor.edit();
    produtosCursor.field(2).setText(u"X\r\n1"_s);
    produtosCursor.field(4).setText(u"LINHA 1\r\nLINHA 2"_s);
    produtosCursor.field(5).setText(u"K\tG"_s);
    produtosCursor.post();
    produtos.saveToFile(productFile);
    inventarioCursor.edit();
    // The same damaged code as in the product table. If the two were cleaned differently they
    // would no longer match and the quantity would be lost.
    inventarioCursor.field(1).setText(u"X\r\n1"_s);
    inventarioCursor.field(8).setText(u"\n"_s);
    inventarioCursor.post();
    // Kept to check after the import that the two rows were still joined.
    const double quantity = inventarioCursor.field(2).number();
    inventario.saveToFile(inventoryFile);

    QVERIFY(f.select(m));
    QVERIFY(f.open());
    QCOMPARE(f.prompts.asked.size(), 0);
    QVERIFY(!f.dm.importPending());
    // Each control character becomes one blank, so CR LF gives two and the code "X", CR, LF, "1"
    // turns into "X  1" with its length unchanged.
    QVERIFY(f.dm.locate(TDM::Fields::CodProd, u"X  1"_s, Table::LocateOptions()));
    QCOMPARE(f.dm.text(TDM::Fields::Desc), u"LINHA 1  LINHA 2"_s);
    QCOMPARE(f.dm.text(TDM::Fields::Und), u"K G"_s);
    // A value that was nothing but a line end becomes a blank, not a null.
    QCOMPARE(f.dm.text(TDM::Fields::CodTipoItem), u" "_s);
    QCOMPARE(f.dm.value(TDM::Fields::Quant).toDouble(), quantity);
    // Goes over the texts of all items, not just the one changed, so that no field escapes the
    // check.
    for (const QString &row : itemRows(f.dm.sqlcds7475())) {
        for (QChar c : row)
            QVERIFY2(c.category() != QChar::Other_Control, qPrintable(row));
    }
}

void DuvImportTest::numberTheStoreCannotHoldStopsImport_data()
{
    // The position is the column in DUV's inventory table, 2 for the quantity and 9 for the unit
    // value. With asText that column is first turned into a text field. The last two columns are
    // the parts of the message that change from case to case.
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("asText");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("why");
    // DUV's own fields are doubles: 999999999999999,999 is 1E15 there.
    QTest::newRow("quantity of 16 digits")
        << 2 << false << u"999999999999999.999"_s << u"a quantidade 1000000000000000"_s
        << u"a quantidade deve ser menor do que "
           u"1.000.000.000.000"_s;
    // The unit value has a limit of its own, ten times that of the quantity; the value here is
    // exactly the limit, which must already be refused.
    QTest::newRow("unit value of 14 digits")
        << 9 << false << u"10000000000000"_s << u"o valor unitário 10000000000000"_s
        << u"valor unitário deve ser menor do que "
           u"10.000.000.000.000"_s;
    // Another program's table may hold the number as text, with every digit.
    QTest::newRow("quantity as text, 18 digits")
        << 2 << true << u"999999999999999,999"_s << u"a quantidade 999999999999999,999"_s
        << u"a quantidade deve ser menor do que 1.000.000.000.000"_s;
    // Far below the limit in size and refused for its length alone: 19 digits where 15 are kept.
    QTest::newRow("quantity as text, 19 decimals")
        << 2 << true << u"0,1234567890123456789"_s << u"a quantidade 0,1234567890123456789"_s
        << u"são algarismos demais (o inventário guarda até 15)"_s;
}

void DuvImportTest::numberTheStoreCannotHoldStopsImport()
{
    QFETCH(int, position);
    QFETCH(bool, asText);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(QString, why);
    Fixture f;
    const auto &m = f.ordinary();
    const QString inventoryFile = f.movementTable(m, DuvNames::Inventario);
    Table original = Table::fromFile(inventoryFile);
    TableCursor originalCursor(original);
    QList<FieldDef> fields = original.fieldDefs();
    // Forty characters hold the longest value of the rows above without cutting it, so the import
    // sees all its digits.
    if (asText)
        fields[position] = FieldDef::string(fields[position].name(), 40);
    // The changed field type needs a new table, into which the rows are then copied one by one.
    Table inventario(fields);
    TableCursor inventarioCursor(inventario);
    for (originalCursor.first(); !originalCursor.eof(); originalCursor.next()) {
        inventarioCursor.append();
        for (int i = 0; i < original.fieldCount(); ++i)
            inventarioCursor.field(i).setValue(originalCursor.value(i));
        inventarioCursor.post();
    }
    // Only the first row gets the bad number; its code is the one the message must name.
    inventarioCursor.first();
    inventarioCursor.edit();
    inventarioCursor.field(position).setText(value);
    inventarioCursor.post();
    const QString code = inventarioCursor.field(1).text();
    inventario.saveToFile(inventoryFile);

    QVERIFY(f.select(m));
    QVERIFY(f.open());
    QCOMPARE(f.prompts.asked.size(), 1);
    QCOMPARE(f.prompts.asked[0].icon, Prompts::Icon::Error);
    // The whole text is compared: the code, the number as the user sees it in DUV, and the reason
    // it cannot be kept.
    QCOMPARE(f.prompts.asked[0].text,
             u"O produto \"%1\" tem no DUV %2, que o inventário não guarda exatamente: %3. "
             u"Corrija-o no DUV e importe os produtos novamente."_s.arg(code, shown, why));
    // The import did not complete: it runs again at the next opening.
    QVERIFY(f.dm.importPending());
    QVERIFY(f.dm.locate(TDM::Fields::CodProd, code, Table::LocateOptions()));
    // In the unit value case the quantity is good in itself, yet it stays null as well: an item
    // does not take half of an inventory row.
    QVERIFY(f.dm.value(TDM::Fields::Quant).isNull());
}

void DuvImportTest::importWithoutProductsLeavesFileAsItWas()
{
    Fixture f;
    const auto &m = f.ordinary();
    QVERIFY(f.select(m));
    QVERIFY(f.open());
    // Taken after the first import, so it is the file with all the products in it.
    const QByteArray saved = readBytes(f.dm.fileName());

    Table produtos = Table::fromFile(f.movementTable(m, DuvNames::Produto));
    produtos.emptyTable();
    produtos.saveToFile(f.movementTable(m, DuvNames::Produto));
    QVERIFY(f.select(m));
    QVERIFY(f.open());
    // The reopened store holds rows, so the import asks before it replaces them.
    f.prompts.answer(Prompts::Answer::Yes);
    QVERIFY(f.duv.importProducts());
    // Store and file part ways here: the rows are gone from the store, but an import that found no
    // products did not save over the file.
    QCOMPARE(f.dm.sqlcds7475().rowCount(), 0);
    QCOMPARE(readBytes(f.dm.fileName()), saved);

    // Opened again, the old rows are back.
    QVERIFY(f.select(m));
    QVERIFY(f.open());
    QCOMPARE(f.dm.sqlcds7475().rowCount(), m.products);
}

void DuvImportTest::unreadableMovementTableStopsOpening()
{
    Fixture f;
    const auto &m = f.ordinary();
    // Removing the product table lets the movement still appear in the list, which was read
    // before, while its opening cannot find what it imports.
    QVERIFY(QFile::remove(f.movementTable(m, DuvNames::Produto)));
    QVERIFY(f.select(m));
    try {
        f.open();
        QFAIL("the opening must stop");
    } catch (const FileError &error) {
        QVERIFY2(error.message().contains(DuvNames::Produto), qPrintable(error.message()));
    }
    // The error left the opening before a movement was set, so nothing counts as open.
    QVERIFY(!f.duv.hasOpenMovement());
}

void DuvImportTest::failedFirstImportIsDoneAgain_data()
{
    // The first case breaks the reading of DUV's table, the other two stop among the products.
    // Typing in between is tried only where the failure leaves an open store to type in.
    QTest::addColumn<bool>("damagedTable");
    QTest::addColumn<bool>("typedMeanwhile");
    QTest::newRow("damaged product table") << true << false;
    QTest::newRow("duplicate product, nothing typed since") << false << false;
    QTest::newRow("duplicate product, a row typed since") << false << true;
}

// A first import that did not complete leaves its marker: every later
// opening says so and imports again, until one completes.
void DuvImportTest::failedFirstImportIsDoneAgain()
{
    QFETCH(bool, damagedTable);
    QFETCH(bool, typedMeanwhile);
    Fixture f;
    const auto &m = f.ordinary();
    const QString productFile = f.movementTable(m, DuvNames::Produto);
    const QByteArray good = readBytes(productFile);
    if (damagedTable) {
        SafeFileWriter::writeWholeFile(productFile, good.left(good.size() / 2));
    } else {
        Table produtos = Table::fromFile(productFile);
        // The cursor starts on the first row, so the first product is the one repeated at the end.
        TableCursor produtosCursor(produtos);
        QList<QVariant> values;
        for (int i = 0; i < produtos.fieldCount(); ++i)
            values << produtosCursor.value(i);
        produtos.clearIndexes();
        produtosCursor.append();
        for (int i = 0; i < produtos.fieldCount(); ++i)
            produtosCursor.field(i).setValue(values[i]);
        produtosCursor.post();
        produtos.saveToFile(productFile);
    }
    QVERIFY(f.select(m));
    try {
        f.open();
        // Each way out checks that it belongs to its case: the duplicate returns normally, and the
        // damaged table must end in the exception below.
        QVERIFY(!damagedTable);
    } catch (const FileError &) {
        QVERIFY(damagedTable);
    }
    QVERIFY(f.dm.importPending());
    // Worked out from the registration and period, so it does not depend on the store being open
    // after the failure.
    const QString arquivo = TDM::inventoryFile(f.dm.PastaPrograma, m.registration, m.period);
    QVERIFY(QFileInfo::exists(TDM::importMarker(arquivo)));
    if (typedMeanwhile && f.dm.isOpen()) {
        // Deleting a row stands for work the user did after the failed import.
        f.dm.first();
        f.dm.deleteRow();
    }

    // Rows kept from the failed import or typed since are only replaced
    // after the usual question.
    const bool asks = f.dm.isOpen() && !f.dm.sqlcds7475().isEmpty();
    // Guards the two paths: after a duplicate the posted rows are there to be asked about, after a
    // damaged table there are none.
    QCOMPARE(asks, !damagedTable);
    // DUV's table is whole again, so this time the import can complete.
    SafeFileWriter::writeWholeFile(productFile, good);
    f.prompts.asked.clear();
    // Two boxes come in this order: the notice that the last import was not completed, then the
    // question about replacing the rows. Without rows only the notice appears.
    if (asks)
        f.prompts.answer(Prompts::Answer::Ok).answer(Prompts::Answer::Yes);
    QVERIFY(f.select(m));
    QVERIFY(f.open());
    QVERIFY(!f.prompts.asked.isEmpty());
    QVERIFY2(f.prompts.asked[0].text.contains(u"não foi concluída"_s),
             qPrintable(f.prompts.asked[0].text));
    QCOMPARE(f.prompts.asked.size(), asks ? 2 : 1);
    QCOMPARE(f.dm.sqlcds7475().rowCount(), m.products);
    QVERIFY(!f.dm.importPending());
    // The marker must go once an import completes, otherwise each later opening would import again
    // over the user's work.
    QVERIFY(!QFileInfo::exists(TDM::importMarker(arquivo)));

    // Done: the next opening neither says nor asks anything.
    f.prompts.asked.clear();
    QVERIFY(f.select(m));
    QVERIFY(f.open());
    QCOMPARE(f.prompts.asked.size(), 0);
    QCOMPARE(f.dm.sqlcds7475().rowCount(), m.products);
}

void DuvImportTest::duvFilesAreNeverWritten()
{
    Fixture f;
    // Taken after the demo was written and listed, so a difference later can only come from the
    // openings, imports and the new reading below.
    const auto before = fingerprint(f.duvDir.path());
    for (const auto &m : f.summary.movements) {
        QVERIFY(f.select(m));
        QVERIFY(f.open());
        f.prompts.answer(Prompts::Answer::Yes);
        // The result is not looked at: whether a movement imports in full does not matter here,
        // only that DUV's files stay the same.
        f.duv.importProducts();
    }
    f.duv.readDuvFolder(f.duvDir.path());
    QCOMPARE(fingerprint(f.duvDir.path()), before);
}

void DuvImportTest::importTellsItsProgress()
{
    Fixture f;
    const auto &m = f.ordinary();
    QVERIFY(f.select(m));
    StoppingWork work;
    QCOMPARE(f.duv.openMovement(m.registration, m.period, &work), DuvImport::Opening::Opened);
    QCOMPARE(f.dm.sqlcds7475().rowCount(), m.products);
    QVERIFY(!work.shown.isEmpty());
    QVERIFY(work.forward());
    // One step for each product and one for each inventory row: 10 products with 8 inventory rows
    // make 18 steps.
    const qint64 total = m.products + m.inventoryRows;
    // The last step is always told, because it is the first to reach the full thousand thousandths
    // by which progress is measured.
    QCOMPARE(work.shown.last(), std::make_pair(total, total));
}

void DuvImportTest::cancelledImportLeavesEverythingAsBefore_data()
{
    QTest::addColumn<bool>("first"); // the first import of the movement, else one again
    // How many times the job is let go on before it is stopped. A negative number is counted from
    // the end of the products, whose number is known only once the fixture exists.
    QTest::addColumn<int>("stopAfter");
    QTest::newRow("first, at once") << true << 0;
    QTest::newRow("first, among the products") << true << 3;
    QTest::newRow("again, among the products") << false << 3;
    QTest::newRow("again, among the inventory rows") << false << -2; // products + 2
}

void DuvImportTest::cancelledImportLeavesEverythingAsBefore()
{
    QFETCH(bool, first);
    QFETCH(int, stopAfter);
    Fixture f;
    const auto &m = f.ordinary();
    QVERIFY(f.select(m));
    // Subtracting the negative adds it: with 10 products, -2 becomes 12, which is past the
    // products and among the inventory rows.
    if (stopAfter < 0)
        stopAfter = m.products - stopAfter;
    StoppingWork work(stopAfter);
    QStringList rowsBefore;
    QByteArray fileBefore;
    if (first) {
        // The cancel does not come out as an exception; the opening reports an incomplete import.
        QCOMPARE(f.duv.openMovement(m.registration, m.period, &work),
                 DuvImport::Opening::ImportIncomplete);
        // The new store stays empty, its import still to be done.
        QVERIFY(f.dm.importPending());
        QCOMPARE(f.dm.sqlcds7475().rowCount(), 0);
        // The file of the new store exists but has no rows, so no part of the import was saved.
        QCOMPARE(Table::fromFile(f.dm.fileName()).rowCount(), 0);
    } else {
        QVERIFY(f.open());
        // A row is deleted so that the state to return to differs from what DUV holds; a fresh
        // import could not be mistaken for it.
        f.dm.first();
        f.dm.deleteRow();
        rowsBefore = itemRows(f.dm.sqlcds7475());
        fileBefore = readBytes(f.dm.fileName());
        f.prompts.answer(Prompts::Answer::Yes);
        // The Yes above let the import begin, so the false comes from the cancel and not from the
        // question.
        QVERIFY(!f.duv.importProducts(&work));
        QCOMPARE(itemRows(f.dm.sqlcds7475()), rowsBefore);
        QCOMPARE(readBytes(f.dm.fileName()), fileBefore);
        // Unlike a first import, one that is cancelled over existing rows leaves nothing to be
        // done again: the old rows are complete.
        QVERIFY(!f.dm.importPending());
    }
    // The job asks once per step: with 3 it is let go on three times and stopped at the fourth,
    // and it must not ask again after that.
    QCOMPARE(work.asked, stopAfter + 1);
    QVERIFY(f.dm.ValidarItens());
    // The single box in the repeated case is the question answered above.
    QCOMPARE(f.prompts.asked.size(), first ? 0 : 1); // a cancel is no failure to tell
    // The store takes the next change as usual.
    f.prompts.answer(Prompts::Answer::Yes);
    // A full import after the cancel shows that the store was not left locked or in the middle of
    // a change.
    QVERIFY(f.duv.importProducts());
    QCOMPARE(f.dm.sqlcds7475().rowCount(), m.products);
    QVERIFY(!f.dm.importPending());
}

// Runs the tests without creating an application object, so nothing here may depend on one or on
// its event loop.
QTEST_APPLESS_MAIN(DuvImportTest)
#include "DuvImportTest.moc"
