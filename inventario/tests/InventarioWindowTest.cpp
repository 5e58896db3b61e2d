#include "AboutBox.h"
#include "DuvImport.h"
#include "FixedPitchFont.h"
#include "GenerationProblemsDialog.h"
#include "GerarTextoDialog.h"
#include "InventoryTotals.h"
#include "InventarioApp.h"
#include "TextFileGenerator.h"
#include "WorkProgress.h"
#include "WorkerRun.h"
#include "InventarioWindow.h"
#include "InventoryFixture.h"
#include "InventoryBook.h"
#include "InventoryPrintout.h"
#include "ItemSheetImport.h"
#include "Opener.h"
#include "MovementChoiceDialog.h"
#include "SheetImportDialog.h"
#include "SingleInstanceGuard.h"
#include "TDM.h"

#include "DefaultFolderDemo.h"
#include "DemoInstallation.h"
#include "DuvFolder.h"
#include "SafeFileWriter.h"
#include "ScriptedPrompts.h"
#include "TableGrid.h"
#include "TableModel.h"
#include "Windows1252.h"

#include "ModalDialogs.h"
#include "TableCursor.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QTableWidget>
#include <QApplication>
#include <QHeaderView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QLayout>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QToolButton>
#include <QUuid>

#include <atomic>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using namespace inventario;
using namespace inventario::ui;

namespace {

/// Waits for the window's long work (run on its worker) to hand over its
/// outcome; false when it does not end in time.
template <typename Window> bool workEnded(Window &window)
{
    return QTest::qWaitFor([&] { return !window.isWorking(); }, 60000);
}

/// A field of the item grid's current row (the edited value while in edit):
/// the grid's edit session, not the store.
QString gridText(TForm1 &form, QStringView field)
{
    const TableCursor &row = form.itemModel()->cursor();
    return row.text(row.fieldIndex(field));
}
QVariant gridValue(TForm1 &form, QStringView field)
{
    const TableCursor &row = form.itemModel()->cursor();
    return row.value(row.fieldIndex(field));
}

/// Chooses the movement of a registration in the window's movement list, as
/// a click on its row does; false when the list does not hold it.
bool selectMovement(TForm1 &form, const QString &registration)
{
    const int row = form.duvImport().movementList().findRow(DuvImport::IE, registration);
    return row >= 0 && form.DBGrid4->tableModel()->setCurrentRow(row);
}

/// Records what the windows ask other programs to show.
struct RecordingOpener : Opener
{
    bool openInBrowser(const QString &fileName) override
    {
        browser << fileName;
        return answer;
    }
    bool openInTextViewer(const QString &fileName) override
    {
        textViewer << fileName;
        return answer;
    }
    bool openFolder(const QString &folder) override
    {
        folders << folder;
        return answer;
    }
    QStringList browser, textViewer, folders;
    // Returned by all three requests. Set to false, it plays a computer on which the other program
    // cannot be started; the request is recorded all the same.
    bool answer = true;
};

/// A small DUV installation: two taxpayers with one period each.
struct DemoDuv
{
    /// `inventoryPercent`: the share of products with an inventory row
    /// (those without come in without quantity and type).
    explicit DemoDuv(int inventoryPercent = 100)
    {
        DemoInstallation::Options options;
        options.inventoryPercent = inventoryPercent;
        options.taxpayers = 2;
        options.minPeriods = options.maxPeriods = 1;
        options.minProducts = options.maxProducts = 12;
        summary = DemoInstallation::write(dir.path(), options);
    }
    QString path() const { return dir.path(); }
    const DemoInstallation::Movement &movement(int i) const { return summary.movements[i]; }

    QTemporaryDir dir;
    DemoInstallation::Summary summary;
};

/// The program as a user starts it: the about box, then "OK".
struct Program
{
    explicit Program(const QString &pastaDuv)
        : app(prompts, opener, InventoryFolders{program.path(), program.path(), false}, pastaDuv)
    {
        app.start();
        // The main form is created only when the about box is accepted, so form1() gives a null
        // pointer before this click.
        QTest::mouseClick(app.aboutBox().OKButton, Qt::LeftButton);
        form = app.form1();
        form->activateWindow();
        // Kept instead of checked here, because a failing QVERIFY only leaves the function it
        // stands in and could not stop the test from a constructor. Tests that need the focus
        // check it themselves.
        active = QTest::qWaitForWindowActive(form);
    }

    /// Moves the movement list to the movement and opens it with the button.
    bool open(const DemoInstallation::Movement &movement)
    {
        if (!selectMovement(*form, movement.registration))
            return false;
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        if (!workEnded(*form))
            return false;
        return form->PageControl1->currentWidget() == form->TabSheet1;
    }

    // app receives the folder, the prompts and the opener in its initialiser, so these have to be
    // declared above it and are destroyed after it.
    ProgramFolder program;
    ScriptedPrompts prompts;
    RecordingOpener opener;
    InventarioApp app;
    TForm1 *form = nullptr;
    bool active = false;
};

// Initialised before main runs, so applicationTitle() is called here while no application object
// exists yet.
const QString Title = InventarioApp::applicationTitle();

/// Every item of the store marked as the taxpayer's own in its own hands
/// (possession 1), so that only what a test sets is listed before writing.
void ownEveryItem(TDM &dm)
{
    // Stored as the import stores them, whether they pass the checks or not.
    dm.setValidarItens(false);
    for (int row = 0; row < dm.sqlcds7475().rowCount(); ++row) {
        dm.moveTo(row);
        dm.edit();
        dm.setText(TDM::Fields::CodPosse, u"1"_s);
        dm.post();
    }
    dm.setValidarItens(true);
    dm.first();
}

/// The fiscal period of a movement (MMYYYY) as the dialog's month index and
/// year text.
std::pair<int, QString> periodOf(const DemoInstallation::Movement &movement)
{
    return {movement.period.left(2).toInt() - 1, movement.period.mid(2)};
}

/// Clicks the title of a grid column.
void clickTitle(TableGrid *grid, int column)
{
    // The viewport position already allows for horizontal scrolling. Half the width is added
    // because a press near the edge of a title would start resizing the column: a title at 200
    // that is 100 wide is clicked at 250.
    QHeaderView *header = grid->horizontalHeader();
    const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
}

/// Delivers the layout requests that changed widgets posted, and those that
/// handling them posts in turn up the widget tree, until none is left.
/// Returns false when they never stop.
bool settleLayouts()
{
    struct Counter : QObject
    {
        int delivered = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::LayoutRequest)
                ++delivered;
            return false;
        }
    } counter;
    qApp->installEventFilter(&counter);
    bool settled = false;
    for (int pass = 0; pass < 100 && !settled; ++pass) {
        counter.delivered = 0;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        settled = counter.delivered == 0;
    }
    qApp->removeEventFilter(&counter);
    return settled;
}

/// Types text into a cell of the grid as a user does: F2, the text, Enter.
void typeInCell(TableGrid *grid, int column, const QString &text)
{
    // Only the column changes; the row stays the grid's current one, so callers choose the row
    // first.
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(grid->currentIndex().row(), column));
    QTest::keyClick(grid, Qt::Key_F2);
    // The editor is reached as the widget that F2 gave the focus to. If the grid still has it, no
    // editor was opened and the check below fails.
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && editor != grid);
    // The editor opens with the old content; selecting it makes the typed text replace it instead
    // of being added.
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets pending events run, so that the text has reached the model before the caller looks at
    // it.
    QCoreApplication::processEvents();
}

/// Chooses an entry of a pick list cell's drop-down list.
void pickInCell(TableGrid *grid, int column, int entry)
{
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(grid->currentIndex().row(), column));
    QTest::keyClick(grid, Qt::Key_F2);
    QWidget *focus = QApplication::focusWidget();
    // The focus can be in the combo box or in a child of it, such as its edit line, so the parent
    // is tried as well.
    auto *combo = qobject_cast<QComboBox *>(focus);
    if (!combo && focus)
        combo = qobject_cast<QComboBox *>(focus->parentWidget());
    QVERIFY(combo);
    combo->setCurrentIndex(entry);
    // Choosing the entry changes only the editor; Return is what hands the value over to the cell.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
}

/// Opens the editor of a cell of the grid's current row and types into it,
/// leaving it open (an empty text empties the cell).
void typeInOpenEditor(TableGrid *grid, int column, const QString &text)
{
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(grid->currentIndex().row(), column));
    QTest::keyClick(grid, Qt::Key_F2);
    auto *line = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(line);
    line->selectAll();
    // keyClicks with an empty text would send no key at all, so the selected content is deleted
    // with Backspace.
    if (text.isEmpty())
        QTest::keyClick(line, Qt::Key_Backspace);
    else
        QTest::keyClicks(line, text);
    // indexWidget returns the editor as long as it is open. The tests built on this helper need it
    // open when the next click comes.
    QVERIFY(grid->indexWidget(grid->currentIndex()));
}

} // namespace

/// DUV_Inventario's windows driven as a user drives them, every box
/// answered by ScriptedPrompts and every other program replaced by a
/// recording Opener.
class InventarioWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aboutBoxComesFirst();
    void secondCopyWarnsAndActivatesTheFirst();
    void pagesWaitForAMovement();
    void movementOpenedFromTheList();
    void folderMessages();
    void defaultFolderWithoutDuv();
    void damagedDuvFolderShowsTheCause();
    void movementWithMissingTableIsNotHalfOpen();
    void movementWhoseStoreCannotBeMadeIsNotOpened();
    void itemsTypedInTheGridAreChecked();
    void titleClicksOrderAndSearch();
    void searchIgnoresCapitalsAndAccents();
    void itemPageShowsTheTotals();
    void openCellEditorBeforeAnAction_data();
    void openCellEditorBeforeAnAction();
    void emptyNewRowGoesWithTheWindow();
    void typedRowAskedAboutWhenTheMovementIsLeft_data();
    void typedRowAskedAboutWhenTheMovementIsLeft();
    void longTextsNeverWidenTheWindow();
    void windowsFitTheScreen();
    void duvInventoryShowsThePossessorsNumbersWhole();
    void enterActsAsTheButtons();
    void insertKeepsTheCurrentColumn();
    void keysOfTheItemGridAndButtons();
    void cancelledWorkLeavesEverythingAsBefore_data();
    void cancelledWorkLeavesEverythingAsBefore();
    void closingMidWorkStopsIt();
    void cancelledTextFileWritesNothing_data();
    void cancelledTextFileWritesNothing();
    void dialogWritesTheTextFile();
    void dialogYearsRunToNextYear_data();
    void dialogYearsRunToNextYear();
    void dialogStartsOnTheMovementsPeriod();
    void dialogListsProblemsBeforeWriting();
    void dialogGoesToTheItemOfAProblem();
    void dateFieldOpensItsCalendarFromTheKeyboard_data();
    void dateFieldOpensItsCalendarFromTheKeyboard();
    void printoutWrittenAndShown();
    void bookWrittenAndShown();
    void spreadsheetImportedThroughThePreview();
    void spreadsheetExportedInTheGridsOrder();
    void itemsCopiedFromAnotherMovement();
    void spreadsheetCodeTwinButForZerosIsAsked();
    void helpOpensTheReadme();
    void failedOpeningsSayWhereTheFileIs_data();
    void failedOpeningsSayWhereTheFileIs();
    void movementOpenElsewhereIsNotOpened();
};

void InventarioWindowTest::initTestCase()
{
    // Qt Test calls this slot once, before the first test.
    QApplication::setApplicationName(Title);
}

void InventarioWindowTest::aboutBoxComesFirst()
{
    // The application is built by hand, since Program would already have clicked OK and the state
    // before that is what matters here.
    DemoDuv duv;
    ProgramFolder program;
    ScriptedPrompts prompts;
    RecordingOpener opener;
    InventarioApp app(prompts, opener, InventoryFolders{program.path(), program.path(), false},
                      duv.path());
    app.start();
    TAboutBox &about = app.aboutBox();
    QVERIFY(about.isVisible());
    QCOMPARE(about.Version->text(), Title);
    QCOMPARE(about.ProductName->text(), u"Ferramenta DUV. Inventário."_s);
    QVERIFY(about.Comments->text().endsWith(u"declarante. "_s));
    QVERIFY(about.OKButton->isDefault());
    QVERIFY(!app.form1());

    // Return is sent to the box and not to the button, which works only because OK is its default
    // button.
    QTest::keyClick(&about, Qt::Key_Return);
    TForm1 *form = app.form1();
    QVERIFY(form);
    QVERIFY(app.frmGerarTexto());
    QVERIFY(app.dm());
    QVERIFY(!about.isVisible());
    QVERIFY(form->isVisible());
    QCOMPARE(form->windowTitle(), Title);
    // Without a movement the program starts on the page with the movement list, and the labels
    // show their texts without a name or file.
    QCOMPARE(form->PageControl1->currentWidget(), form->TabSheet4);
    QVERIFY(!form->Button1->isEnabled());
    QCOMPARE(form->Label2->text(), u"Razão Social"_s);
    QCOMPARE(form->StatusBar1Panel->text(), u"Arquivo:"_s);
    QCOMPARE(form->JvDirectoryEdit1->text(), QDir::toNativeSeparators(duv.path()));
    QCOMPARE(form->duvImport().movementList().rowCount(), 2);
    QCOMPARE(prompts.asked.size(), 0);
}

void InventarioWindowTest::secondCopyWarnsAndActivatesTheFirst()
{
    // The new identifier makes the name unique, so neither a running copy of the program nor
    // another test run can be taken for the first copy.
    const QString name = u"InventarioWindowTest-"_s + QUuid::createUuid().toString(QUuid::Id128);
    SingleInstanceGuard first(name);
    QVERIFY(first.claim());
    // Set up before the second copy exists; a signal sent earlier would not be counted.
    QSignalSpy activated(&first, &SingleInstanceGuard::activationRequested);

    // The second copy runs on a thread of its own, as it would in a process
    // of its own: the first one answers from its event loop meanwhile.
    ScriptedPrompts prompts;
    // Starts as true, so that the check below fails if the second copy never wrote its result.
    std::atomic<bool> claimed = true;
    std::atomic<bool> done = false;
    std::thread secondCopy([&] {
        SingleInstanceGuard second(name);
        claimed = InventarioApp::claimSingleInstance(second, prompts);
        done = true;
    });
    // The macro keeps the event loop going while it waits, and the first copy needs that loop to
    // answer. Joining at once would block it. The prompts are looked at only after the join, when
    // the other thread no longer uses them.
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    secondCopy.join();
    QVERIFY(!claimed);
    QCOMPARE(prompts.asked.size(), 1);
    QCOMPARE(prompts.asked[0].caption, Title);
    QCOMPARE(prompts.asked[0].text, u"Este programa já está rodando!"_s);
    QCOMPARE(prompts.asked[0].icon, Prompts::Icon::Warning);
    // Waits again, because the request may arrive through the event loop a little after the second
    // copy has finished.
    QTRY_COMPARE(activated.size(), 1);
}

void InventarioWindowTest::pagesWaitForAMovement()
{
    DemoDuv duv;
    Program p(duv.path());
    TForm1 &form = *p.form;
    // setCurrentWidget switches pages in code, where a disabled tab does not stop it, so the form
    // itself has to turn the change back to the list page.
    for (QWidget *page : {form.TabSheet1, form.TabSheet2, form.TabSheet3}) {
        form.PageControl1->setCurrentWidget(page);
        QCOMPARE(form.PageControl1->currentWidget(), form.TabSheet4);
        QVERIFY(!form.PageControl1->isTabEnabled(form.PageControl1->indexOf(page)));
    }
    QVERIFY(p.open(duv.movement(0)));
    // Opening has left TabSheet1 in front, so it comes last; asked for first, it would be no
    // change of page at all.
    for (QWidget *page : {form.TabSheet2, form.TabSheet3, form.TabSheet4, form.TabSheet1}) {
        form.PageControl1->setCurrentWidget(page);
        QCOMPARE(form.PageControl1->currentWidget(), page);
    }
}

void InventarioWindowTest::movementOpenedFromTheList()
{
    DemoDuv duv;
    const auto before = fingerprint(duv.path());
    Program p(duv.path());
    TForm1 &form = *p.form;
    const DemoInstallation::Movement &movement = duv.movement(1);
    QVERIFY(p.open(movement));

    const QString file = p.program.file(u"Dados/"_s + movement.folderName + u"_Inventario.cds"_s);
    QCOMPARE(form.StatusBar1Panel->text(), u"Arquivo: "_s + QDir::toNativeSeparators(file));
    QCOMPARE(form.Label2->text(),
             u"Razão Social: "_s + movement.taxpayerName + u" - "_s + movement.registration);
    QVERIFY(form.Button1->isEnabled());
    QCOMPARE(p.app.dm()->sqlcds7475().rowCount(), movement.products);
    QCOMPARE(form.duvImport().duvProducts().rowCount(), movement.products);
    QCOMPARE(form.duvImport().duvInventory().rowCount(), movement.inventoryRows);
    QVERIFY(QFileInfo::exists(file));
    QCOMPARE(p.prompts.asked.size(), 0); // a new file imports without asking

    // "Importar Produtos" asks; No leaves everything as it is.
    p.prompts.answer(Prompts::Answer::No);
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    QVERIFY(workEnded(form));
    QCOMPARE(p.prompts.asked.size(), 1);
    QCOMPARE(p.prompts.asked[0].caption, u"ATENÇÃO"_s);
    QCOMPARE(p.app.dm()->sqlcds7475().rowCount(), movement.products);

    // DUV's files were only read.
    QCOMPARE(fingerprint(duv.path()), before);
}

void InventarioWindowTest::folderMessages()
{
    DemoDuv duv;
    QTemporaryDir notDuv;
    Program p(notDuv.path());
    TForm1 &form = *p.form;
    // The whole list is compared, so this must be the only message at the start.
    QCOMPARE(p.prompts.messages(),
             QStringList{u"O DUV não está instalado na pasta padrão.\rInforme o caminho correto "
                         u"para verificação."_s});
    QCOMPARE(p.prompts.asked[0].icon, Prompts::Icon::Information);

    // The scripted answer is the folder chosen in the dialog that the button opens. A folder
    // without DUV chosen this way gets a different message from the one at the start.
    p.prompts.answer(notDuv.path());
    QTest::mouseClick(form.JvDirectoryEdit1Button, Qt::LeftButton);
    QCOMPARE(p.prompts.messages().last(),
             u"Você tentou abrir uma pasta onde não está o DUV. Tente Outra vez"_s);
    QVERIFY(!form.Button2->isEnabled());

    // The same window recovers: a good folder enables the button again and fills the list.
    p.prompts.answer(duv.path());
    QTest::mouseClick(form.JvDirectoryEdit1Button, Qt::LeftButton);
    QVERIFY(form.Button2->isEnabled());
    QCOMPARE(form.duvImport().movementList().rowCount(), 2);
    QCOMPARE(form.JvDirectoryEdit1->text(), QDir::toNativeSeparators(duv.path()));

    // A name that is not in the list.
    QTest::keyClicks(form.Edit2, u"zz"_s);
    // The search runs while the text is being typed and may report more than once, so only the
    // last message is compared. The box turns the letters into capitals.
    QCOMPARE(form.Edit2->text(), u"ZZ"_s);
    QCOMPARE(p.prompts.messages().last(), u"Nome Empresarial não encontrado."_s);
}

// DUV's default folder when the program is started without one: the
// message says DUV is not installed there.
void InventarioWindowTest::defaultFolderWithoutDuv()
{
    // DUV's default folder, held empty so that no other test fills it meanwhile.
    const DefaultFolderDemo place(DefaultFolderDemo::Empty);
    if (!place.isValid())
        QSKIP(qPrintable(place.why()));
    // An empty folder name makes the program fall back on DUV's default path, which the folder box
    // then shows.
    Program p{QString()};
    QCOMPARE(p.prompts.asked.last().text,
             u"O DUV não está instalado na pasta padrão.\rInforme o caminho correto para "
             u"verificação."_s);
    QCOMPARE(p.prompts.asked.last().icon, Prompts::Icon::Information);
    QCOMPARE(p.form->JvDirectoryEdit1->text(), QDir::toNativeSeparators(DuvFolder::defaultPath()));
}

// A folder whose DUV tables are there but damaged shows what is wrong with
// them, not that DUV is not there; "Abrir o Movimento" is disabled.
void InventarioWindowTest::damagedDuvFolderShowsTheCause()
{
    DemoDuv duv;
    Program p(duv.path());
    TForm1 &form = *p.form;
    // The program has started on good tables; the file is cut to half afterwards, so the list must
    // give up an installation that it had already shown.
    const QString movements = DuvFolder(duv.path()).dataTable(u"Movimento.cds"_s);
    const QByteArray good = readBytes(movements);
    SafeFileWriter::writeWholeFile(movements, good.left(good.size() / 2));
    // Drops whatever was asked at the start, so the two entries counted below are the choice of
    // folder and the error.
    p.prompts.asked.clear();
    p.prompts.answer(duv.path());
    QTest::mouseClick(form.JvDirectoryEdit1Button, Qt::LeftButton);
    QCOMPARE(p.prompts.asked.size(), 2);
    const QString shown = p.prompts.asked.last().text;
    QVERIFY2(shown.contains(u"Movimento.cds"_s), qPrintable(shown));
    // This wording belongs to a folder without DUV and would send the user looking for another
    // folder instead of at the damaged file.
    QVERIFY(!shown.contains(u"não está o DUV"_s));
    QCOMPARE(p.prompts.asked.last().icon, Prompts::Icon::Error);
    QVERIFY(!form.Button2->isEnabled());
}

void InventarioWindowTest::movementWithMissingTableIsNotHalfOpen()
{
    DemoDuv duv;
    const DemoInstallation::Movement &movement = duv.movement(0);
    // Removed before the program starts. The list does not depend on this table, so the movement
    // is still offered and only its opening fails.
    QVERIFY(QFile::remove(
        DuvFolder(duv.path())
            .movementTable(movement.registration, movement.period, u"produto.cds"_s)));
    Program p(duv.path());
    TForm1 &form = *p.form;
    // The failure comes while DUV's tables are being read, and everything of this movement has to
    // be undone: store, button and page.
    QVERIFY(!p.open(movement));
    QCOMPARE(p.prompts.asked.size(), 1);
    QCOMPARE(p.prompts.asked[0].icon, Prompts::Icon::Error);
    QVERIFY(p.prompts.asked[0].text.contains(u"produto.cds"_s));
    // Nothing of the movement is left open to write a text file from.
    QVERIFY(!form.Button1->isEnabled());
    QVERIFY(!p.app.dm()->isOpen());
    QCOMPARE(form.PageControl1->currentWidget(), form.TabSheet4);
    // Tries to reach the page in code, to show that it is barred and not merely out of view.
    form.PageControl1->setCurrentWidget(form.TabSheet1);
    QCOMPARE(form.PageControl1->currentWidget(), form.TabSheet4);

    // The other movement still opens.
    QVERIFY(p.open(duv.movement(1)));
    QVERIFY(form.Button1->isEnabled());
}

// The movement's inventory file cannot be created ("Dados" is a file, not a
// folder): the user is told, and no movement is left open over no file.
void InventarioWindowTest::movementWhoseStoreCannotBeMadeIsNotOpened()
{
    DemoDuv duv;
    Program p(duv.path());
    TForm1 &form = *p.form;
    // The folder has to go first, as no file can take its name while it exists. From then on
    // nothing can be created below that name, whatever rights the user has.
    QVERIFY(QDir(p.program.file(u"Dados"_s)).removeRecursively());
    SafeFileWriter::writeWholeFile(p.program.file(u"Dados"_s), "not a folder");
    QVERIFY(!p.open(duv.movement(0)));
    QCOMPARE(p.prompts.asked.size(), 1);
    // Only the beginning is compared; the full text goes on with details that depend on the
    // temporary folder.
    QVERIFY2(p.prompts.asked[0].text.startsWith(u"Erro ao gravar"_s),
             qPrintable(p.prompts.asked[0].text));
    QVERIFY(!form.Button1->isEnabled());
    QVERIFY(!p.app.dm()->isOpen());
    // Status bar and label must look as they do before any opening, or the user would take the
    // movement for an open one.
    QCOMPARE(form.StatusBar1Panel->text(), u"Arquivo:"_s);
    QCOMPARE(form.Label2->text(), u"Razão Social"_s);
    QCOMPARE(form.PageControl1->currentWidget(), form.TabSheet4);
}

void InventarioWindowTest::itemsTypedInTheGridAreChecked()
{
    DemoDuv duv;
    Program p(duv.path());
    QVERIFY(p.open(duv.movement(0)));
    TForm1 &form = *p.form;
    TDM &dm = *p.app.dm();
    TableModel &model = *form.itemModel();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const int items = dm.sqlcds7475().rowCount();
    QCOMPARE(model.rowCount(), items);
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), u"Tipo de item"_s);
    // Widths as given, widened only where the title does not fit.
    QVERIFY(form.DBGrid1->horizontalHeader()->sectionSize(0) >= 122);
    QVERIFY(form.DBGrid1->horizontalHeader()->sectionSize(5) >= 108);

    // Insert appends, even from a row in the middle; the grid gets the focus.
    QVERIFY(p.active);
    form.DBGrid1->setCurrentIndex(model.index(3, 0));
    QTest::mouseClick(form.NavInsert, Qt::LeftButton);
    QCOMPARE(model.rowCount(), items + 1);
    QCOMPARE(form.DBGrid1->currentIndex().row(), items);
    QVERIFY(form.DBGrid1->hasFocus());

    // A row missing its type, unit, quantity and value: one box, row kept.
    typeInCell(form.DBGrid1, 0, u"ZZ1"_s);
    typeInCell(form.DBGrid1, 1, u"CAIXA DE PAPELÃO"_s);
    QTest::mouseClick(form.NavPost, Qt::LeftButton);
    QCOMPARE(p.prompts.asked.size(), 1);
    QCOMPARE(p.prompts.asked[0].caption, u"Erros de preenchimento"_s);
    QCOMPARE(p.prompts.asked[0].text,
             u"Campos com valores inválidos:\rCódido do tipo de item deve estar entre 1 e 6\r"
             u"Unidade não informada\rA quantidade não pode ser zero ou menor\r"
             u"Valor unitário deve ser maior do que zero\r"_s);
    QVERIFY(form.itemModel()->isEditing());
    QCOMPARE(dm.sqlcds7475().rowCount(), items);

    // Completed (the type from its pick list, numbers with a comma) and
    // posted by leaving the row.
    pickInCell(form.DBGrid1, 2, 2);
    typeInCell(form.DBGrid1, 3, u"CX"_s);
    typeInCell(form.DBGrid1, 4, u"2,5"_s);
    typeInCell(form.DBGrid1, 5, u"1,25"_s);
    QTest::keyClick(form.DBGrid1, Qt::Key_Up);
    QCOMPARE(p.prompts.asked.size(), 1);
    QVERIFY(!form.itemModel()->isEditing());
    QCOMPARE(dm.sqlcds7475().rowCount(), items + 1);
    QVERIFY(dm.locate(TDM::Fields::CodProd, u"ZZ1"_s, {}));
    QCOMPARE(dm.text(TDM::Fields::CodTipoItem), u"3"_s);
    QCOMPARE(dm.value(TDM::Fields::Quant).toDouble(), 2.5);
    const int row = dm.recNo();
    QCOMPARE(model.index(row, 4).data().toString(), u"2,500"_s);
    QCOMPARE(model.index(row, 5).data().toString(), u"1,25"_s);
    // ...and saved.
    Table saved = Table::fromFile(dm.fileName());
    QCOMPARE(saved.rowCount(), items + 1);

    // A code that another item has is refused; the row stays in edit.
    QTest::mouseClick(form.NavInsert, Qt::LeftButton);
    typeInCell(form.DBGrid1, 0, u"ZZ1"_s);
    typeInCell(form.DBGrid1, 1, u"OUTRA"_s);
    pickInCell(form.DBGrid1, 2, 0);
    typeInCell(form.DBGrid1, 3, u"UN"_s);
    typeInCell(form.DBGrid1, 4, u"1"_s);
    typeInCell(form.DBGrid1, 5, u"1"_s);
    QTest::mouseClick(form.NavPost, Qt::LeftButton);
    QCOMPARE(p.prompts.asked.size(), 2);
    QCOMPARE(p.prompts.asked[1].icon, Prompts::Icon::Error);
    QVERIFY(p.prompts.asked[1].text.contains(u"ZZ1"_s));
    QVERIFY(form.itemModel()->isEditing());
    QTest::mouseClick(form.NavCancel, Qt::LeftButton);
    QCOMPARE(model.rowCount(), items + 1);
    QCOMPARE(Table::fromFile(dm.fileName()).rowCount(), items + 1);

    // Delete asks first.
    p.prompts.answer(Prompts::Answer::No);
    QTest::mouseClick(form.NavDelete, Qt::LeftButton);
    QCOMPARE(model.rowCount(), items + 1);
    p.prompts.answer(Prompts::Answer::Yes);
    QTest::mouseClick(form.NavDelete, Qt::LeftButton);
    QCOMPARE(model.rowCount(), items);
    QCOMPARE(Table::fromFile(dm.fileName()).rowCount(), items);

    // First and last.
    QTest::mouseClick(form.NavLast, Qt::LeftButton);
    QCOMPARE(form.DBGrid1->currentIndex().row(), items - 1);
    QTest::mouseClick(form.NavFirst, Qt::LeftButton);
    QCOMPARE(form.DBGrid1->currentIndex().row(), 0);
    QCOMPARE(form.itemModel()->currentRow(), 0);
}

void InventarioWindowTest::titleClicksOrderAndSearch()
{
    DemoDuv duv;
    Program p(duv.path());
    QVERIFY(p.open(duv.movement(0)));
    TForm1 &form = *p.form;
    TDM &dm = *p.app.dm();
    for (const auto &[code, desc] :
         {std::pair{u"A0"_s, u"CAIXA D'ÁGUA 500 L"_s}, std::pair{u"Z9"_s, u"CAIXA ACÚSTICA"_s},
          std::pair{u"M5"_s, u"Caixa pequena"_s}}) {
        dm.append();
        dm.setText(TDM::Fields::CodProd, code);
        dm.setText(TDM::Fields::Desc, desc);
        dm.setText(TDM::Fields::Und, u"UN"_s);
        dm.setText(TDM::Fields::CodTipoItem, u"1"_s);
        dm.setValue(TDM::Fields::Quant, 1.0);
        dm.setValue(TDM::Fields::VlrUnit, 1.0);
        QVERIFY(dm.post());
    }

    // Before a column is chosen, typing searches nothing.
    QTest::keyClicks(form.Edit1, u"ca"_s);
    QCOMPARE(form.Edit1->text(), u"CA"_s);
    QCOMPARE(p.prompts.asked.size(), 0);
    form.Edit1->clear();

    // Another column: the message, nothing else changes.
    for (const int column : {2, 3, 4, 5}) {
        clickTitle(form.DBGrid1, column);
        QCOMPARE(p.prompts.messages().last(),
                 u"Utilize apenas as colunas \"Código do Produto\" ou \"Descriçao\""_s);
    }
    QCOMPARE(p.prompts.asked.size(), 4);
    QCOMPARE(dm.order(), TDM::Order::CodProd);
    QVERIFY(form.campoPesquisa().isEmpty());
    QCOMPARE(form.Label1->text(), u"Texto para Pesquisa"_s);

    clickTitle(form.DBGrid1, 1);
    QCOMPARE(dm.order(), TDM::Order::Desc);
    QCOMPARE(form.campoPesquisa(), u"Desc"_s);
    QCOMPARE(form.Label1->text(), u"Procurar texto na coluna Descrição"_s);
    TableModel &model = *form.itemModel();
    for (int row = 1; row < model.rowCount(); ++row)
        QVERIFY(model.index(row - 1, 1)
                    .data()
                    .toString()
                    .compare(model.index(row, 1).data().toString(), Qt::CaseInsensitive) <= 0);

    // CAIXA finds the first description that begins with it, in capitals.
    QTest::keyClicks(form.Edit1, u"caixa"_s);
    QCOMPARE(form.Edit1->text(), u"CAIXA"_s);
    QCOMPARE(gridText(form, TDM::Fields::Desc), u"CAIXA ACÚSTICA"_s);
    QCOMPARE(model.index(form.DBGrid1->currentIndex().row(), 1).data().toString(),
             u"CAIXA ACÚSTICA"_s);
    QCOMPARE(p.prompts.asked.size(), 4);

    QTest::keyClicks(form.Edit1, u" d"_s);
    QCOMPARE(gridText(form, TDM::Fields::Desc), u"CAIXA D'ÁGUA 500 L"_s);
    QTest::keyClicks(form.Edit1, u"x"_s);
    QCOMPARE(p.prompts.messages().last(), u"Texto não encontrado na coluna Descrição"_s);
    QCOMPARE(gridText(form, TDM::Fields::Desc), u"CAIXA D'ÁGUA 500 L"_s);
    QVERIFY(form.Label1->text().startsWith(u"Clique no cabeçalho das colunas"_s));

    // Back to the code order.
    clickTitle(form.DBGrid1, 0);
    QCOMPARE(dm.order(), TDM::Order::CodProd);
    QCOMPARE(model.index(model.rowCount() - 1, 0).data().toString(), u"Z9"_s);
}

void InventarioWindowTest::searchIgnoresCapitalsAndAccents()
{
    DemoDuv duv;
    Program p(duv.path());
    QVERIFY(p.open(duv.movement(0)));
    TForm1 &form = *p.form;
    TDM &dm = *p.app.dm();
    for (const auto &[code, desc] :
         {std::pair{u"~F1"_s, u"Feijão carioca"_s}, std::pair{u"~A1"_s, u"AÇÚCAR REFINADO"_s}}) {
        dm.append();
        dm.setText(TDM::Fields::CodProd, code);
        dm.setText(TDM::Fields::Desc, desc);
        dm.setText(TDM::Fields::Und, u"KG"_s);
        dm.setText(TDM::Fields::CodTipoItem, u"1"_s);
        dm.setValue(TDM::Fields::Quant, 1.0);
        dm.setValue(TDM::Fields::VlrUnit, 1.0);
        QVERIFY(dm.post());
    }
    clickTitle(form.DBGrid1, 1);
    const int asked = int(p.prompts.asked.size());
    TableModel &model = *form.itemModel();
    // The box shows capitals; the search finds the lower-case, accented name.
    QTest::keyClicks(form.Edit1, u"feij"_s);
    QCOMPARE(form.Edit1->text(), u"FEIJ"_s);
    QCOMPARE(gridText(form, TDM::Fields::Desc), u"Feijão carioca"_s);
    QCOMPARE(model.index(form.DBGrid1->currentIndex().row(), 1).data().toString(),
             u"Feijão carioca"_s);
    form.Edit1->clear();
    QTest::keyClicks(form.Edit1, u"acucar r"_s);
    QCOMPARE(form.Edit1->text(), u"ACUCAR R"_s);
    QCOMPARE(gridText(form, TDM::Fields::Desc), u"AÇÚCAR REFINADO"_s);
    QCOMPARE(p.prompts.asked.size(), asked);
    // The codes too: "~a" finds "~A1".
    clickTitle(form.DBGrid1, 0);
    form.Edit1->clear();
    QTest::keyClicks(form.Edit1, u"~a"_s);
    QCOMPARE(gridText(form, TDM::Fields::CodProd), u"~A1"_s);
}

void InventarioWindowTest::itemPageShowsTheTotals()
{
    DemoDuv duv;
    Program p(duv.path());
    QVERIFY(p.open(duv.movement(0)));
    TForm1 &form = *p.form;
    TDM &dm = *p.app.dm();
    const auto shown = [&form] { return form.totalsLabel->text(); };
    const auto shows = [&] {
        const InventoryTotals totals = totalsOf(dm.sqlcds7475());
        return form.totals() == totals && shown().contains(totals.summary()) &&
               shown().contains(totals.typeLines().value(0));
    };
    QVERIFY2(shows(), qPrintable(shown()));
    const int items = dm.sqlcds7475().rowCount();
    QVERIFY(shown().contains(u"Total do inventário: %1 itens"_s.arg(items)));

    // A post: 192 x 0,59 adds 113,28 to the type 6.
    dm.append();
    dm.setText(TDM::Fields::CodProd, u"~NOVO"_s);
    dm.setText(TDM::Fields::Desc, u"CAIXA"_s);
    dm.setText(TDM::Fields::Und, u"UN"_s);
    dm.setText(TDM::Fields::CodTipoItem, u"6"_s);
    dm.setValue(TDM::Fields::Quant, 192.0);
    dm.setValue(TDM::Fields::VlrUnit, 0.59);
    QVERIFY(dm.post());
    QVERIFY2(shows(), qPrintable(shown()));
    QVERIFY2(shown().contains(u"6 - Produtos em fabricação: 1 item, R$ 113,28"_s),
             qPrintable(shown()));

    // A delete through the navigator, of the new row chosen in the grid.
    QVERIFY(form.itemModel()->setCurrentRow(dm.recNo()));
    p.prompts.answer(Prompts::Answer::Yes);
    QTest::mouseClick(form.NavDelete, Qt::LeftButton);
    QCOMPARE(dm.sqlcds7475().rowCount(), items);
    QVERIFY2(shows(), qPrintable(shown()));
    QVERIFY(!shown().contains(u"6 - Produtos"_s));

    // An import again.
    p.prompts.answer(Prompts::Answer::Yes);
    QVERIFY(form.importProducts());
    QVERIFY(workEnded(form));
    QVERIFY2(shows(), qPrintable(shown()));
}

void InventarioWindowTest::openCellEditorBeforeAnAction_data()
{
    QTest::addColumn<bool>("newRow");    // "+" first, else the first row
    QTest::addColumn<int>("column");     // of the editor left open
    QTest::addColumn<QString>("typed");  // into it
    QTest::addColumn<QString>("action"); // a button's name, or "page"
    QTest::addColumn<QString>("told");   // what the message says, if any
    QTest::addColumn<bool>("editing");   // the row still in edit

    // On a new row with only its code typed the other five checks fail. Check 5 is the one for the
    // quantity, as the last row of this table shows.
    const QString checks = TDM::checksMessage({2, 3, 4, 5, 6});
    QTest::newRow("cancel") << true << 0 << u"QQ"_s << u"NavCancel"_s << QString() << false;
    QTest::newRow("post") << true << 0 << u"QQ"_s << u"NavPost"_s << checks << true;
    for (const QString &move : {u"NavFirst"_s, u"NavPrior"_s, u"NavNext"_s, u"NavLast"_s})
        QTest::addRow("%s", qPrintable(move)) << true << 0 << u"QQ"_s << move << checks << true;
    QTest::newRow("insert") << true << 0 << u"QQ"_s << u"NavInsert"_s << checks << true;
    // The question comes even though the row was never posted, and it replaces the messages of the
    // checks: a row that is to go is not checked first.
    QTest::newRow("delete") << true << 0 << u"QQ"_s << u"NavDelete"_s << u"Excluir registro?"_s
                            << false;
    QTest::newRow("import") << true << 0 << u"QQ"_s << u"BitBtn1"_s << checks << true;
    // Leaving the page neither posts nor drops the row: no message, and the edit goes on when the
    // user comes back.
    QTest::newRow("page change") << true << 0 << u"QQ"_s << u"page"_s << QString() << true;
    // Here an existing row is edited and its quantity emptied. Cancel must bring the old value
    // back unasked, while the import is refused, since the row cannot be posted.
    QTest::newRow("cancel, emptied quantity")
        << false << 4 << QString() << u"NavCancel"_s << QString() << false;
    QTest::newRow("import, emptied quantity")
        << false << 4 << QString() << u"BitBtn1"_s << TDM::checksMessage({5}) << true;
}

// A cell editor left open when the user clicks a button or changes page is
// closed first: before a cancel its text is dropped, before anything else
// it goes to its own row, whose post may be refused. Either way the grid and
// the store stay in step, and what is typed afterwards is stored.
void InventarioWindowTest::openCellEditorBeforeAnAction()
{
    QFETCH(bool, newRow);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, action);
    QFETCH(QString, told);
    QFETCH(bool, editing);

    DemoDuv duv;
    Program p(duv.path());
    QVERIFY(p.open(duv.movement(0)));
    TForm1 &form = *p.form;
    TDM &dm = *p.app.dm();
    TableModel &model = *form.itemModel();
    const int items = dm.sqlcds7475().rowCount();
    QVERIFY(p.active);

    form.DBGrid1->setCurrentIndex(model.index(0, 0));
    if (newRow)
        QTest::mouseClick(form.NavInsert, Qt::LeftButton);
    const int row = model.currentRow();
    typeInOpenEditor(form.DBGrid1, column, typed);

    p.prompts.answer(Prompts::Answer::Yes); // the delete's question
    if (action == u"page"_s)
        form.PageControl1->setCurrentWidget(form.TabSheet4);
    else
        QTest::mouseClick(form.findChild<QWidget *>(action), Qt::LeftButton);
    QVERIFY(workEnded(form));

    QVERIFY(!form.DBGrid1->indexWidget(form.DBGrid1->currentIndex()));
    QCOMPARE(p.prompts.messages(), told.isEmpty() ? QStringList() : QStringList{told});
    QCOMPARE(form.itemModel()->isEditing(), editing);
    QCOMPARE(model.rowCount(),
             dm.sqlcds7475().rowCount() +
                 (form.itemModel()->cursor().state() == TableCursor::State::Insert ? 1 : 0));
    if (editing) {
        // The text went to its row and stays there, on the row shown.
        QCOMPARE(model.currentRow(), row);
        QCOMPARE(model.index(row, column).data().toString(), typed);
        form.PageControl1->setCurrentWidget(form.TabSheet1);
        QCOMPARE(form.DBGrid1->currentIndex().row(), row);
        QVERIFY(form.DBGrid1->selectionModel()->isSelected(form.DBGrid1->currentIndex()));
        QTest::mouseClick(form.NavCancel, Qt::LeftButton);
    }
    QCOMPARE(model.rowCount(), items);
    QCOMPARE(Table::fromFile(dm.fileName()).rowCount(), items);

    // What is typed next is stored, shown and saved.
    p.prompts.asked.clear();
    form.DBGrid1->setCurrentIndex(model.index(1, 0));
    typeInCell(form.DBGrid1, 3, u"KG"_s);
    typeInCell(form.DBGrid1, 4, u"9"_s);
    pickInCell(form.DBGrid1, 2, 0);
    typeInCell(form.DBGrid1, 5, u"2,5"_s);
    QTest::keyClick(form.DBGrid1, Qt::Key_Up);
    QCOMPARE(p.prompts.messages(), QStringList());
    QVERIFY(!form.itemModel()->isEditing());
    QCOMPARE(model.index(1, 3).data().toString(), u"KG"_s);
    QCOMPARE(model.index(1, 4).data().toString(), u"9,000"_s);
    const Table saved = Table::fromFile(dm.fileName());
    QCOMPARE(saved.textAt(1, saved.fieldIndex(TDM::Fields::Und)), u"KG"_s);
    QCOMPARE(saved.valueAt(1, saved.fieldIndex(TDM::Fields::Quant)).toDouble(), 9.0);
}

// Closing the window on a new row nothing was typed into: no question,
// and the row, never posted, is not saved.
void InventarioWindowTest::emptyNewRowGoesWithTheWindow()
{
    DemoDuv duv;
    Program p(duv.path());
    QVERIFY(p.open(duv.movement(0)));
    TForm1 &form = *p.form;
    TDM &dm = *p.app.dm();
    const QString file = dm.fileName();
    const int items = dm.sqlcds7475().rowCount();
    QTest::mouseClick(form.NavInsert, Qt::LeftButton);
    QVERIFY(form.itemModel()->isEditing());
    QVERIFY(form.close());
    QCOMPARE(p.prompts.asked.size(), 0);
    QVERIFY(!dm.isOpen());
    QCOMPARE(Table::fromFile(file).rowCount(), items);
}

// A row typed and not posted, its last cell's editor still open, when the
// window is closed or another movement is opened: "Gravar o item em
// edição?". Yes posts it with the checks (and stays when they refuse it),
// No drops it, Cancel goes back to it; the movement is left only after Yes
// that posted or No.
void InventarioWindowTest::typedRowAskedAboutWhenTheMovementIsLeft_data()
{
    QTest::addColumn<bool>("closing"); // else: another movement opened
    QTest::addColumn<Prompts::Answer>("answer");
    QTest::addColumn<bool>("complete"); // the row passes the checks
    QTest::addColumn<bool>("left");
    QTest::addColumn<bool>("saved");
    for (const bool closing : {true, false}) {
        const char *how = closing ? "closing: " : "other movement: ";
        auto row = [&](const char *name) {
            return &QTest::newRow((QByteArray(how) + name).constData());
        };
        *row("yes") << closing << Prompts::Answer::Yes << true << true << true;
        *row("yes, refused") << closing << Prompts::Answer::Yes << false << false << false;
        *row("no") << closing << Prompts::Answer::No << true << true << false;
        *row("cancel") << closing << Prompts::Answer::Cancel << true << false << false;
    }
}

void InventarioWindowTest::typedRowAskedAboutWhenTheMovementIsLeft()
{
    QFETCH(bool, closing);
    QFETCH(Prompts::Answer, answer);
    QFETCH(bool, complete);
    QFETCH(bool, left);
    QFETCH(bool, saved);

    DemoDuv duv;
    Program p(duv.path());
    QVERIFY(p.open(duv.movement(0)));
    TForm1 &form = *p.form;
    TDM &dm = *p.app.dm();
    const QString file = dm.fileName();
    const int items = dm.sqlcds7475().rowCount();
    QTest::mouseClick(form.NavInsert, Qt::LeftButton);
    typeInCell(form.DBGrid1, 0, u"ZZ9"_s);
    typeInCell(form.DBGrid1, 1, u"PORCA"_s);
    if (complete) {
        pickInCell(form.DBGrid1, 2, 0);
        typeInCell(form.DBGrid1, 3, u"UN"_s);
        typeInCell(form.DBGrid1, 4, u"3"_s);
    }
    typeInOpenEditor(form.DBGrid1, 5, u"2,5"_s);

    p.prompts.answer(answer);
    bool wentAway = false;
    if (closing) {
        wentAway = form.close();
    } else {
        form.PageControl1->setCurrentWidget(form.TabSheet4);
        wentAway = p.open(duv.movement(1)) && dm.fileName() != file;
    }
    QVERIFY(!p.prompts.asked.isEmpty());
    QCOMPARE(p.prompts.asked[0].text, u"Gravar o item em edição?"_s);
    QCOMPARE(p.prompts.asked[0].buttons, Prompts::Buttons::YesNoCancel);
    QCOMPARE(p.prompts.asked[0].caption, Title);
    // A refused row gets the checks' box, nothing else.
    QCOMPARE(p.prompts.asked.size(), complete ? 1 : 2);
    QCOMPARE(wentAway, left);
    QCOMPARE(Table::fromFile(file).rowCount(), saved ? items + 1 : items);
    if (left) {
        QCOMPARE(dm.isOpen(), !closing);
        return;
    }
    // Back on the row, with everything typed.
    QVERIFY(form.isVisible());
    QCOMPARE(dm.fileName(), file);
    QCOMPARE(form.PageControl1->currentWidget(), form.TabSheet1);
    QVERIFY(form.itemModel()->isEditing());
    QCOMPARE(gridText(form, TDM::Fields::CodProd), u"ZZ9"_s);
    QCOMPARE(gridValue(form, TDM::Fields::VlrUnit).toDouble(), 2.5);
}

// A failed search's long hint, a long company name and a long file name
// wrap or are shortened: the window stays maximised and fits a 1024 pixels
// wide screen, the search box keeps its width.
void InventarioWindowTest::longTextsNeverWidenTheWindow()
{
    DemoDuv duv;
    Program p(duv.path());
    QVERIFY(p.open(duv.movement(0)));
    TForm1 &form = *p.form;
    QVERIFY(form.isMaximized());
    const int minimumWidth = form.minimumSizeHint().width();
    QVERIFY2(minimumWidth <= 1024, qPrintable(QString::number(minimumWidth)));
    const int searchWidth = form.Edit1->width();

    clickTitle(form.DBGrid1, 0);
    QTest::keyClicks(form.Edit1, u"QQQ"_s);
    QCOMPARE(p.prompts.messages().last(), u"Texto não encontrado na coluna Código do produto"_s);
    QVERIFY(form.Label1->text().startsWith(u"Clique no cabeçalho das colunas"_s));
    form.Label2->setText(u"Razão Social: "_s + QString(200, u'X') + u" - 123456789"_s);
    form.StatusBar1Panel->setText(u"Arquivo: "_s + QString(300, u'y'));
    QVERIFY(settleLayouts());

    QCOMPARE(form.minimumSizeHint().width(), minimumWidth);
    QVERIFY(form.minimumWidth() <= minimumWidth);
    QVERIFY(form.isMaximized());
    QCOMPARE(form.Edit1->width(), searchWidth);
}

// Every window fits the screen it is shown on, with room for its title bar
// and for Windows' task bar, and nothing of it cut: the main window's
// smallest size on every page, the dialogs' sizes no smaller than their
// contents need. CTest runs this on 1280 x 1024 at 100% and 150%, and on
// 1920 x 1080 at 150% (the scale factor, and the fonts alone).
void InventarioWindowTest::windowsFitTheScreen()
{
    DemoDuv duv;
    Program p(duv.path());
    QVERIFY(p.open(duv.movement(0)));
    TForm1 &form = *p.form;
    const QScreen *screen = form.screen();
    QVERIFY(screen);
    // A title bar and the task bar, at the screen's scale.
    const QSize room = screen->availableGeometry().size() - QSize(0, 80);
    qInfo("screen %dx%d (ratio %g, font %g dpi)", screen->geometry().width(),
          screen->geometry().height(), screen->devicePixelRatio(), screen->logicalDotsPerInch());
    auto fits = [&](const QString &what, QSize size) {
        const bool ok = size.width() <= room.width() && size.height() <= room.height();
        return std::pair{ok, u"%1: %2x%3 on %4x%5"_s.arg(what)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(room.width())
                                 .arg(room.height())};
    };
    for (QWidget *page : {form.TabSheet1, form.TabSheet2, form.TabSheet3, form.TabSheet4}) {
        form.PageControl1->setCurrentWidget(page);
        QCoreApplication::processEvents();
        const auto [ok, said] =
            fits(u"main window"_s, form.minimumSizeHint().expandedTo(form.minimumSize()));
        QVERIFY2(ok, qPrintable(said));
        const auto [normalOk, normalSaid] =
            fits(u"main window, not maximized"_s, form.normalGeometry().size());
        QVERIFY2(normalOk, qPrintable(normalSaid));
    }

    TfrmGerarTexto &dialog = *p.app.frmGerarTexto();
    dialog.show();
    QCoreApplication::processEvents();
    {
        const auto [ok, said] = fits(u"text file dialog"_s, dialog.size());
        QVERIFY2(ok, qPrintable(said));
        const QSize needed = dialog.layout()->totalMinimumSize();
        QVERIFY2(needed.width() <= dialog.width() && needed.height() <= dialog.height(),
                 qPrintable(u"text file dialog cut: needs %1x%2, has %3x%4"_s.arg(needed.width())
                                .arg(needed.height())
                                .arg(dialog.width())
                                .arg(dialog.height())));
    }
    dialog.hide();

    TAboutBox &about = p.app.aboutBox();
    about.show();
    QCoreApplication::processEvents();
    {
        const auto [ok, said] = fits(u"about box"_s, about.size());
        QVERIFY2(ok, qPrintable(said));
        // Each label as tall as its text at its width (accents on capitals
        // included: the font's whole height).
        for (QLabel *label : about.findChildren<QLabel *>()) {
            if (label->text().isEmpty() || !label->pixmap().isNull())
                continue;
            const int needed = label->wordWrap() ? label->heightForWidth(label->width())
                                                 : label->fontMetrics().height();
            QVERIFY2(label->height() >= needed, qPrintable(label->text()));
        }
    }
    about.hide();
}

// On "Inventário (importado do DUV)", the possessor's CNPJ and state
// registration (14 digits each) fit their columns, margins included.
void InventarioWindowTest::duvInventoryShowsThePossessorsNumbersWhole()
{
    DemoDuv duv;
    Program p(duv.path());
    QVERIFY(p.open(duv.movement(0)));
    TableGrid &grid = *p.form->DBGrid3;
    const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    const int digits = grid.fontMetrics().horizontalAdvance(u"88888888888888"_s);
    for (const QString &field : {u"CNPJ_Possuidor"_s, u"IE_Possuidor"_s}) {
        const int column = grid.tableModel()->columnOf(field);
        QVERIFY2(column >= 0, qPrintable(field));
        const int width = grid.horizontalHeader()->sectionSize(column);
        QVERIFY2(width >= digits + 2 * margin + 1,
                 qPrintable(u"%1: %2 < %3"_s.arg(field).arg(width).arg(digits + 2 * margin + 1)));
    }
}

// Enter in the DUV folder box reads the folder, as its browse button does;
// Enter on the movement list opens the movement, as "Abrir o Movimento".
void InventarioWindowTest::enterActsAsTheButtons()
{
    DemoDuv duv;
    QTemporaryDir notDuv;
    Program p(notDuv.path());
    TForm1 &form = *p.form;
    QVERIFY(p.active);
    p.prompts.asked.clear();

    form.JvDirectoryEdit1->setFocus();
    form.JvDirectoryEdit1->setText(QDir::toNativeSeparators(duv.path()));
    QTest::keyClick(form.JvDirectoryEdit1, Qt::Key_Return);
    QCOMPARE(p.prompts.asked.size(), 0);
    QCOMPARE(form.duvImport().movementList().rowCount(), 2);
    QVERIFY(form.Button2->isEnabled());
    // The list read is shown from its first movement, which the button opens.
    QCOMPARE(form.DBGrid4->tableModel()->currentRow(), 0);
    QCOMPARE(form.DBGrid4->currentIndex().row(), 0);

    QVERIFY(selectMovement(form, duv.movement(1).registration));
    form.DBGrid4->setFocus();
    QTest::keyClick(form.DBGrid4, Qt::Key_Return);
    QVERIFY(workEnded(form));
    QCOMPARE(form.PageControl1->currentWidget(), form.TabSheet1);
    QCOMPARE(form.StatusBar1Panel->text().contains(duv.movement(1).folderName), true);
}

// "+" starts the new row in the column the user was in.
void InventarioWindowTest::insertKeepsTheCurrentColumn()
{
    DemoDuv duv;
    Program p(duv.path());
    QVERIFY(p.open(duv.movement(0)));
    TForm1 &form = *p.form;
    const int items = p.app.dm()->sqlcds7475().rowCount();
    form.DBGrid1->setFocus();
    form.DBGrid1->setCurrentIndex(form.itemModel()->index(3, 4));
    QTest::mouseClick(form.NavInsert, Qt::LeftButton);
    QCOMPARE(form.DBGrid1->currentIndex().row(), form.itemModel()->rowCount() - 1);
    QCOMPARE(form.DBGrid1->currentIndex().column(), 4);
    QTest::keyClicks(form.DBGrid1, u"7"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(gridValue(form, TDM::Fields::Quant).toDouble(), 7.0);

    // The same from a row that "+" posts, its editor still open.
    typeInCell(form.DBGrid1, 0, u"ZZ7"_s);
    typeInCell(form.DBGrid1, 1, u"ARRUELA"_s);
    pickInCell(form.DBGrid1, 2, 0);
    typeInCell(form.DBGrid1, 3, u"UN"_s);
    typeInCell(form.DBGrid1, 5, u"1,5"_s);
    typeInOpenEditor(form.DBGrid1, 4, u"8"_s);
    QTest::mouseClick(form.NavInsert, Qt::LeftButton);
    QCOMPARE(p.prompts.messages(), QStringList());
    QCOMPARE(form.DBGrid1->currentIndex().row(), form.itemModel()->rowCount() - 1);
    QCOMPARE(form.DBGrid1->currentIndex().column(), 4);
    QCOMPARE(Table::fromFile(p.app.dm()->fileName()).rowCount(), items + 1);
}

// The items grid's keys: Insert and Down on the last row add a row,
// Ctrl+Del deletes after asking as the navigator's delete does. Every
// button of the windows has a letter of its own (Alt+letter).
void InventarioWindowTest::keysOfTheItemGridAndButtons()
{
    DemoDuv duv;
    Program p(duv.path());
    QVERIFY(p.open(duv.movement(0)));
    TForm1 &form = *p.form;
    TDM &dm = *p.app.dm();
    TableModel &model = *form.itemModel();
    const int items = model.rowCount();
    form.DBGrid1->setFocus();
    form.DBGrid1->setCurrentIndex(model.index(2, 1));
    QTest::keyClick(form.DBGrid1, Qt::Key_Insert);
    QCOMPARE(model.rowCount(), items + 1);
    QCOMPARE(form.DBGrid1->currentIndex().row(), items);
    QTest::keyClick(form.DBGrid1, Qt::Key_Escape);
    form.DBGrid1->setCurrentIndex(model.index(items - 1, 1));
    QTest::keyClick(form.DBGrid1, Qt::Key_Down);
    QCOMPARE(model.rowCount(), items + 1);
    QTest::keyClick(form.DBGrid1, Qt::Key_Escape);

    form.DBGrid1->setCurrentIndex(model.index(1, 1));
    const QString second = gridText(form, TDM::Fields::CodProd);
    p.prompts.answer(Prompts::Answer::No);
    QTest::keyClick(form.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(p.prompts.messages(), QStringList{u"Excluir registro?"_s});
    QCOMPARE(model.rowCount(), items);
    p.prompts.answer(Prompts::Answer::Yes);
    QTest::keyClick(form.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(model.rowCount(), items - 1);
    QCOMPARE(Table::fromFile(dm.fileName()).rowCount(), items - 1);
    QVERIFY(!dm.locate(TDM::Fields::CodProd, second));

    // Letters: one per button, none shared within a window.
    TfrmGerarTexto &dialog = *p.app.frmGerarTexto();
    for (QWidget *window : {static_cast<QWidget *>(&form), static_cast<QWidget *>(&dialog)}) {
        QStringList letters;
        for (QPushButton *button : window->findChildren<QPushButton *>()) {
            if (button->window() != window)
                continue;
            const QKeySequence letter = QKeySequence::mnemonic(button->text());
            QVERIFY2(!letter.isEmpty(), qPrintable(button->text()));
            QVERIFY2(!letters.contains(letter.toString()), qPrintable(button->text()));
            letters << letter.toString();
        }
    }
    p.prompts.asked.clear();
    QTest::keyClick(&form, Qt::Key_T, Qt::AltModifier); // "Imprimir Tabela "
    QVERIFY(workEnded(form));
    QTRY_COMPARE(p.opener.browser, QStringList{p.program.file(u"htmlfile.html"_s)});
}

void InventarioWindowTest::dialogWritesTheTextFile()
{
    DemoDuv duv;
    Program p(duv.path());
    const DemoInstallation::Movement &movement = duv.movement(0);
    QVERIFY(p.open(movement));
    // Imported rows may fail the checks; only posted rows are written.
    TfrmGerarTexto &dialog = *p.app.frmGerarTexto();
    QCOMPARE(dialog.windowTitle(), u"Gerar Arquivo Texto"_s);
    QVERIFY(FixedPitchFont::isFixedPitch(dialog.Memo1->font()));
    dialog.show(); // on the movement's period
    QVERIFY(dialog.Button1->isEnabled());
    QVERIFY(dialog.totalsLabel->text().isEmpty());

    dialog.cbPerFiscal->setCurrentIndex(1); // Fevereiro
    QVERIFY(dialog.Button1->isEnabled());
    dialog.cbAnoPerFiscal->setCurrentText(u"2004"_s);
    ownEveryItem(*p.app.dm());
    // Not the movement's period, and a period that ends before the
    // inventory date (31/12 before the movement's year): the two things
    // listed, written as they are.
    QVERIFY(movement.period != u"022004"_s);
    QStringList listed;
    {
        ModalAnswer<GenerationProblemsDialog> list([&listed](GenerationProblemsDialog &d) {
            for (int row = 0; row < d.problemsGrid->rowCount(); ++row)
                listed << d.problemsGrid->item(row, 2)->text();
            QTest::mouseClick(d.writeButton, Qt::LeftButton);
        });
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
        QVERIFY(workEnded(dialog));
        QVERIFY(list.answered());
    }
    QCOMPARE(listed.size(), 2);
    QVERIFY2(listed[1].startsWith(u"A data do inventário (%1) é posterior ao último dia do "
                                  u"período fiscal escolhido (29/02/2004)"_s.arg(
                                      dialog.dtInventario->date().toString(u"dd/MM/yyyy"_s))),
             qPrintable(listed[1]));
    QVERIFY2(
        listed[0].contains(u"(02/2004)"_s) &&
            listed[0].contains(u"(%1/%2)"_s.arg(movement.period.left(2), movement.period.mid(2))),
        qPrintable(listed[0]));

    const QString file = p.program.file(u"TXT/"_s + movement.folderName + u"_Inventario.txt"_s);
    QCOMPARE(dialog.Label3->text(), u"Arquivo: "_s + QDir::toNativeSeparators(file));
    const QByteArray bytes = readBytes(file);
    const QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.size(), 2 * movement.products + 3 + 1); // + the empty rest after the last CR LF
    QVERIFY(lines[0].startsWith("10"));
    QCOMPARE(lines[0].mid(107, 16), "2004020120040229");
    QCOMPARE(dialog.Memo1->toPlainText().split(u'\n').size(), 2 * movement.products + 3);
    QCOMPARE(p.prompts.asked.size(), 0);
    // The totals of the file written: those of the store.
    QCOMPARE(dialog.totalsLabel->text().section(u'\n', 0, 0),
             u"Total do arquivo: "_s + totalsOf(p.app.dm()->sqlcds7475()).summary());
    QVERIFY(dialog.totalsLabel->text().contains(u"1 - Mercadorias: "_s));

    // The file's own period: nothing to list, written at once without a
    // question, and the whole-file check finds nothing.
    const int month = dialog.cbPerFiscal->currentIndex();
    const QString year = dialog.cbAnoPerFiscal->currentText();
    dialog.cbPerFiscal->setCurrentIndex(movement.period.left(2).toInt() - 1);
    dialog.cbAnoPerFiscal->setCurrentText(movement.period.mid(2));
    {
        ModalAnswer<GenerationProblemsDialog> list([](GenerationProblemsDialog &d) { d.reject(); });
        QVERIFY(QFile::remove(file));
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
        QVERIFY(workEnded(dialog));
        QVERIFY(!list.answered());
    }
    QVERIFY(QFileInfo::exists(file));
    QCOMPARE(p.prompts.asked.size(), 0);
    QCOMPARE(dialog.fileCheckLabel->text(), u"Conferência do arquivo: 0 erros, 0 avisos"_s);
    dialog.cbPerFiscal->setCurrentIndex(month);
    dialog.cbAnoPerFiscal->setCurrentText(year);

    // The values stay for the next showing; the folder button opens TXT.
    QCOMPARE(dialog.cbPerFiscal->currentIndex(), 1);
    QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    QCOMPARE(p.opener.folders, QStringList{p.program.path() + u"/TXT/"_s});

    // A TXT folder that cannot be written: the error, no file.
    QVERIFY(QFile::remove(file));
    QVERIFY(QDir(p.program.path()).rmdir(u"TXT"_s));
    ModalAnswer<GenerationProblemsDialog> writeAnyway(
        [](GenerationProblemsDialog &d) { QTest::mouseClick(d.writeButton, Qt::LeftButton); });
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    QVERIFY(workEnded(dialog));
    QVERIFY(writeAnyway.answered());
    QCOMPARE(p.prompts.asked.size(), 1);
    QCOMPARE(p.prompts.asked[0].icon, Prompts::Icon::Error);
    QVERIFY(!QFileInfo::exists(file));
}

void InventarioWindowTest::dialogYearsRunToNextYear_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("lastYear");
    QTest::newRow("2008, the old list's end") << QDate(2008, 3, 1) << u"2009"_s;
    QTest::newRow("early 2026") << QDate(2026, 1, 4) << u"2027"_s;
    QTest::newRow("last day of 2026") << QDate(2026, 12, 31) << u"2027"_s;
    QTest::newRow("new year 2027") << QDate(2027, 1, 1) << u"2028"_s;
}

void InventarioWindowTest::dialogYearsRunToNextYear()
{
    QFETCH(QDate, today);
    QFETCH(QString, lastYear);
    DemoDuv duv;
    Program p(duv.path());
    QVERIFY(p.open(duv.movement(0)));
    TfrmGerarTexto &dialog = *p.app.frmGerarTexto();
    dialog.setClock([today] { return today; });
    dialog.show();
    QStringList years;
    for (int i = 0; i < dialog.cbAnoPerFiscal->count(); ++i)
        years << dialog.cbAnoPerFiscal->itemText(i);
    QCOMPARE(years.first(), u"2004"_s);
    QCOMPARE(years.last(), lastYear);
    QCOMPARE(years.size(), lastYear.toInt() - 2004 + 1);
    // Every year of the list can be chosen and is the one written.
    dialog.cbAnoPerFiscal->setCurrentText(lastYear);
    QCOMPARE(dialog.cbAnoPerFiscal->currentText(), lastYear);
    // A year other than the movement's is listed before writing; written
    // all the same.
    ModalAnswer<GenerationProblemsDialog> writeAnyway(
        [](GenerationProblemsDialog &d) { QTest::mouseClick(d.writeButton, Qt::LeftButton); });
    QVERIFY(dialog.generate());
    QVERIFY(workEnded(dialog));
    QVERIFY(writeAnyway.answered());
    QCOMPARE(dialog.Memo1->toPlainText().left(2), u"10"_s);
    QCOMPARE(dialog.Memo1->toPlainText().mid(107, 4), lastYear);
}

void InventarioWindowTest::dialogStartsOnTheMovementsPeriod()
{
    DemoDuv duv;
    Program p(duv.path());
    const DemoInstallation::Movement &first = duv.movement(0);
    const DemoInstallation::Movement &second = duv.movement(1);
    QVERIFY(p.open(first));
    TfrmGerarTexto &dialog = *p.app.frmGerarTexto();
    dialog.setClock([] { return QDate(2026, 6, 15); });
    const auto startsOn = [&dialog](const QString &period) {
        const int month = period.left(2).toInt();
        const int year = period.mid(2).toInt();
        return dialog.cbPerFiscal->currentIndex() == month - 1 &&
               dialog.cbAnoPerFiscal->currentText() == QString::number(year) &&
               dialog.dtInventario->date() == QDate(year - 1, 12, 31) &&
               dialog.Button1->isEnabled();
    };
    dialog.show();
    QVERIFY2(startsOn(first.period), qPrintable(first.period));

    // Changed by the user, the values stay for the next showing.
    dialog.cbPerFiscal->setCurrentIndex(2);
    dialog.cbAnoPerFiscal->setCurrentText(u"2027"_s);
    dialog.dtInventario->setDate(QDate(2026, 3, 31));
    dialog.hide();
    dialog.show();
    QCOMPARE(dialog.cbPerFiscal->currentIndex(), 2);
    QCOMPARE(dialog.cbAnoPerFiscal->currentText(), u"2027"_s);
    QCOMPARE(dialog.dtInventario->date(), QDate(2026, 3, 31));
    dialog.hide();

    // Another movement: the dialog starts on its period.
    QVERIFY(p.open(second));
    dialog.show();
    QVERIFY2(startsOn(second.period), qPrintable(second.period));
    dialog.hide();
}

// Before writing, the list of what the validator would refuse or the user
// should know: "Voltar" writes nothing; "Gravar assim mesmo" writes, and the
// whole-file check's count is shown under the memo.
void InventarioWindowTest::dialogListsProblemsBeforeWriting()
{
    DemoDuv duv(50);
    Program p(duv.path());
    const DemoInstallation::Movement &movement = duv.movement(0);
    QVERIFY(movement.inventoryRows < movement.products);
    QVERIFY(p.open(movement));
    ownEveryItem(*p.app.dm());
    TfrmGerarTexto &dialog = *p.app.frmGerarTexto();
    dialog.show(); // on the movement's period, the inventory on 31/12 before it
    const auto [month, year] = periodOf(movement);
    dialog.cbPerFiscal->setCurrentIndex((month + 1) % 12); // not the movement's
    dialog.cbAnoPerFiscal->setCurrentText(year);
    const QString file = p.program.file(u"TXT/"_s + movement.folderName + u"_Inventario.txt"_s);
    const qsizetype asked = p.prompts.asked.size();

    // The items without an inventory row in DUV: no type, no quantity, no
    // unit value; each named with its code and description.
    QStringList untyped, descriptions;
    const Table &items = p.app.dm()->sqlcds7475();
    for (int row = 0; row < items.rowCount(); ++row) {
        if (items.textAt(row, items.fieldIndex(TDM::Fields::CodTipoItem)).trimmed().isEmpty()) {
            untyped << items.textAt(row, items.fieldIndex(TDM::Fields::CodProd)).trimmed();
            descriptions << items.textAt(row, items.fieldIndex(TDM::Fields::Desc)).trimmed();
        }
    }
    QCOMPARE(untyped.size(), movement.products - movement.inventoryRows);

    QStringList rows;
    bool periodCannotBeGoneTo = false;
    ModalAnswer<GenerationProblemsDialog> back([&](GenerationProblemsDialog &list) {
        for (int row = 0; row < list.problemsGrid->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < 3; ++column)
                cells << list.problemsGrid->item(row, column)->text();
            rows << cells.join(u'|');
        }
        QCOMPARE(list.questionLabel->text(), u"Gravar assim mesmo?"_s);
        QVERIFY(list.backButton->isDefault());
        list.problemsGrid->setCurrentCell(0, 0);
        periodCannotBeGoneTo = !list.goToItemButton->isEnabled();
        QTest::mouseClick(list.backButton, Qt::LeftButton);
    });
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    QVERIFY(workEnded(dialog));
    QVERIFY(back.answered());
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(p.prompts.asked.size(), asked); // no other question
    QVERIFY(dialog.fileCheckLabel->text().isEmpty());
    // The period first, then per item: quantity, unit value, type.
    QCOMPARE(rows.size(), 1 + 3 * untyped.size());
    QVERIFY2(rows[0].startsWith(u"|(período fiscal)|O período fiscal escolhido"_s),
             qPrintable(rows[0]));
    QVERIFY(periodCannotBeGoneTo);
    for (qsizetype i = 0; i < untyped.size(); ++i) {
        const QString item = untyped[i] + u'|' + descriptions[i] + u'|';
        QCOMPARE(rows[1 + 3 * i], item + TDM::checkMessage(5));
        QCOMPARE(rows[2 + 3 * i], item + TDM::checkMessage(6));
        QVERIFY2(rows[3 + 3 * i].startsWith(item + u"Sem o tipo de item"_s),
                 qPrintable(rows[3 + 3 * i]));
    }

    // Written as it is: the check's count, the erros of the untyped items.
    ModalAnswer<GenerationProblemsDialog> write([](GenerationProblemsDialog &list) {
        QTest::mouseClick(list.writeButton, Qt::LeftButton);
    });
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    QVERIFY(workEnded(dialog));
    QVERIFY(write.answered());
    QVERIFY(QFileInfo::exists(file));
    const QString count = dialog.fileCheckLabel->text();
    QVERIFY2(count.startsWith(u"Conferência do arquivo: "_s) &&
                 !count.startsWith(u"Conferência do arquivo: 0 erros"_s) &&
                 count.contains(u"DUVViewer"_s),
             qPrintable(count));
    QCOMPARE(p.prompts.asked.size(), asked);
}

// "Ir para o item" (or a double click) closes the list and the dialog and
// makes the item the grid's current row on the items page; nothing written.
void InventarioWindowTest::dialogGoesToTheItemOfAProblem()
{
    DemoDuv duv(50);
    Program p(duv.path());
    const DemoInstallation::Movement &movement = duv.movement(0);
    QVERIFY(p.open(movement));
    ownEveryItem(*p.app.dm());
    TForm1 &form = *p.form;
    TfrmGerarTexto &dialog = *p.app.frmGerarTexto();
    const auto [month, year] = periodOf(movement);
    dialog.cbPerFiscal->setCurrentIndex(month);
    dialog.cbAnoPerFiscal->setCurrentText(year);
    const QString file = p.program.file(u"TXT/"_s + movement.folderName + u"_Inventario.txt"_s);

    for (const bool doubleClick : {false, true}) {
        form.PageControl1->setCurrentWidget(form.TabSheet2);
        form.DBGrid1->setCurrentIndex(form.DBGrid1->model()->index(0, 0));
        dialog.show();
        QString chosen;
        ModalAnswer<GenerationProblemsDialog> go([&](GenerationProblemsDialog &list) {
            // The last row: the last untyped item's type.
            const int row = list.problemsGrid->rowCount() - 1;
            chosen = list.problemsGrid->item(row, 0)->text();
            list.problemsGrid->setCurrentCell(row, 1);
            if (doubleClick) {
                QTableWidgetItem *cell = list.problemsGrid->item(row, 1);
                list.problemsGrid->scrollToItem(cell);
                const QPoint at = list.problemsGrid->visualItemRect(cell).center();
                // A press first, as a user's double click begins.
                QTest::mousePress(list.problemsGrid->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(list.problemsGrid->viewport(), Qt::LeftButton, {}, at);
            } else {
                QVERIFY(list.goToItemButton->isEnabled());
                QTest::mouseClick(list.goToItemButton, Qt::LeftButton);
            }
        });
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
        QVERIFY(workEnded(dialog));
        QVERIFY(go.answered());
        QVERIFY(!chosen.isEmpty());
        QVERIFY(!QFileInfo::exists(file));
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(form.PageControl1->currentWidget(), form.TabSheet1);
        const int current = form.DBGrid1->currentIndex().row();
        const Table &items = p.app.dm()->sqlcds7475();
        QVERIFY(current > 0);
        QCOMPARE(form.itemModel()->currentRow(), current);
        QCOMPARE(items.textAt(current, items.fieldIndex(TDM::Fields::CodProd)).trimmed(), chosen);
    }
}

// In "Gerar Arquivo Texto", the date field's calendar opens from the
// keyboard as a Windows date picker's does, the date unchanged; Escape
// closes the calendar first, then the dialog.
void InventarioWindowTest::dateFieldOpensItsCalendarFromTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("section"); // 0 day, 2 year

    QTest::newRow("Alt+Down on the day")
        << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::AltModifier) << 0;
    QTest::newRow("Alt+Down on the year")
        << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::AltModifier) << 2;
    QTest::newRow("Alt+Up") << int(Qt::Key_Up) << Qt::KeyboardModifiers(Qt::AltModifier) << 0;
    QTest::newRow("F4") << int(Qt::Key_F4) << Qt::KeyboardModifiers() << 2;
}

void InventarioWindowTest::dateFieldOpensItsCalendarFromTheKeyboard()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, section);

    DemoDuv duv;
    Program p(duv.path());
    QVERIFY(p.open(duv.movement(0)));
    TfrmGerarTexto &dialog = *p.app.frmGerarTexto();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QDateEdit &date = *dialog.dtInventario;
    date.setFocus();
    date.setCurrentSectionIndex(section);
    const QDate before = date.date();

    QTest::keyClick(&date, Qt::Key(key), modifiers);
    QWidget *popup = QApplication::activePopupWidget();
    QVERIFY(popup);
    QVERIFY(popup->findChild<QCalendarWidget *>());
    QCOMPARE(date.date(), before);

    QTest::keyClick(popup, Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QVERIFY(dialog.isVisible());
    QCOMPARE(date.date(), before);
    dialog.hide();
}

void InventarioWindowTest::printoutWrittenAndShown()
{
    DemoDuv duv;
    Program p(duv.path());
    QVERIFY(p.open(duv.movement(0)));
    QTest::mouseClick(p.form->Button3, Qt::LeftButton);
    QVERIFY(workEnded(*p.form));
    const QString file = p.program.file(u"htmlfile.html"_s);
    QCOMPARE(p.opener.browser, QStringList{file});
    QCOMPARE(readBytes(file), InventoryPrintout::html(p.app.dm()->sqlcds7475()));
    QVERIFY(readBytes(file).count("<tr>") == duv.movement(0).products);

    // No browser: the error, the file stays.
    p.opener.answer = false;
    QTest::mouseClick(p.form->Button3, Qt::LeftButton);
    QVERIFY(workEnded(*p.form));
    QCOMPARE(p.prompts.asked.size(), 1);
    QVERIFY(p.prompts.asked[0].text.contains(QDir::toNativeSeparators(file)));
    QVERIFY(QFileInfo::exists(file));
}

// "Imprimir Livro de Inventário": the book of the open movement beside the
// printout, on 31/12 of the year before the period until the text-file
// dialog was shown, on the dialog's date after.
void InventarioWindowTest::bookWrittenAndShown()
{
    DemoDuv duv;
    Program p(duv.path());
    const DemoInstallation::Movement &movement = duv.movement(0);
    QVERIFY(p.open(movement));
    TForm1 &form = *p.form;
    QCOMPARE(form.printBookButton->parentWidget(), form.Button3->parentWidget());
    QCOMPARE(form.printBookButton->text().remove(u'&'), u"Imprimir Livro de Inventário"_s);
    DuvImport &import = form.duvImport();
    const QDate yearBefore(movement.period.right(4).toInt() - 1, 12, 31);
    QCOMPARE(form.inventoryDate(), yearBefore);

    QTest::mouseClick(form.printBookButton, Qt::LeftButton);
    QVERIFY(workEnded(form));
    const QString file = p.program.file(u"livro_inventario.html"_s);
    QCOMPARE(p.opener.browser, QStringList{file});
    const auto expected = [&](const QDate &date) {
        return InventoryBook::html(p.app.dm()->sqlcds7475(),
                                   InventoryBook::Taxpayer::from(import.duvIdentification()), date,
                                   InventoryBook::classifications(import.duvProducts()));
    };
    QCOMPARE(readBytes(file), expected(yearBefore));
    QVERIFY(readBytes(file).contains(yearBefore.toString(u"dd/MM/yyyy"_s).toLatin1()));
    QCOMPARE(readBytes(file).count("<tr class=\"item\">"), movement.products);
    QVERIFY(p.prompts.asked.isEmpty());

    // The dialog's date once it was shown.
    TfrmGerarTexto &dialog = *p.app.frmGerarTexto();
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.dtInventario->setDate(QDate(2005, 6, 30));
        dialog.reject();
    });
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QCOMPARE(form.inventoryDate(), QDate(2005, 6, 30));
    QTest::mouseClick(form.printBookButton, Qt::LeftButton);
    QVERIFY(workEnded(form));
    QCOMPARE(readBytes(file), expected(QDate(2005, 6, 30)));

    // No browser: the error, the file stays.
    p.opener.answer = false;
    QTest::mouseClick(form.printBookButton, Qt::LeftButton);
    QVERIFY(workEnded(form));
    QCOMPARE(p.prompts.asked.size(), 1);
    QVERIFY(p.prompts.asked[0].text.contains(QDir::toNativeSeparators(file)));
    QVERIFY(QFileInfo::exists(file));
}

void InventarioWindowTest::spreadsheetImportedThroughThePreview()
{
    DemoDuv duv;
    Program p(duv.path());
    QVERIFY(p.open(duv.movement(0)));
    TForm1 &form = *p.form;
    const Table &store = p.app.dm()->sqlcds7475();
    const int before = form.itemModel()->rowCount();
    const QString existing = store.textAt(0, store.fieldIndex(TDM::Fields::CodProd));
    // "Tp" names no column of the item: the type is chosen by hand.
    const QString file = p.program.file(u"itens.csv"_s);
    QFile csv(file);
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write(Windows1252::encode(u"Descrição;Cód.;Unid;Qtde;Preço;Tp\r\n"
                                  u"Parafuso;PL1;UN;2;1,50;1\r\n"
                                  u"Prego;PL2;UN;abc;1;1\r\n"
                                  u"Outro;"_s +
                                  existing + u";CX;1;2;3\r\n"_s));
    csv.close();
    const QString list = p.program.file(u"recusadas.txt"_s);
    p.prompts.answer(file).answer(list);

    QString notChosen, chosenSkipping, chosenReplacing, previewCell, typeTitle, typeForAll;
    ModalAnswer<SheetImportDialog> preview([&](SheetImportDialog &dialog) {
        previewCell = dialog.previewGrid->item(1, 3)->text();
        notChosen = dialog.summaryLabel->text() +
                    (dialog.importButton->isEnabled() ? u" (enabled)"_s : QString());
        QComboBox *type = dialog.columnBoxes[ItemSheetImport::Type];
        // One type for every row is offered after the file's columns.
        type->setCurrentIndex(type->findText(u"Todas as linhas: 2 - Matérias-primas"_s));
        typeForAll = dialog.summaryLabel->text() +
                     (dialog.importButton->isEnabled() ? u" (enabled)"_s : QString());
        type->setCurrentIndex(type->findData(5));
        typeTitle = dialog.previewGrid->horizontalHeaderItem(5)->text();
        chosenSkipping = dialog.summaryLabel->text();
        QTest::mouseClick(dialog.replaceBox, Qt::LeftButton);
        chosenReplacing = dialog.summaryLabel->text();
        QTest::mouseClick(dialog.saveProblemsButton, Qt::LeftButton);
        QTest::mouseClick(dialog.importButton, Qt::LeftButton);
    });
    QTest::mouseClick(form.importSheetButton, Qt::LeftButton);
    QVERIFY(workEnded(form));
    QVERIFY(preview.answered());
    QCOMPARE(p.prompts.asked[0].initial, SheetImportDialog::documentsFolder());
    QCOMPARE(p.prompts.asked[0].filter,
             u"Planilha CSV (*.csv;*.txt)|*.csv;*.txt|Todos os arquivos (*.*)|*.*"_s);
    QCOMPARE(previewCell, u"abc"_s);
    QCOMPARE(notChosen,
             u"Escolha a coluna do arquivo que tem \"Tipo\", ou um tipo para todas as linhas."_s);
    QCOMPARE(typeForAll, u"1 novo, 0 substituídos, 1 ignorado (já existe), 1 recusado (enabled)"_s);
    QCOMPARE(typeTitle, u"Tp\n→ Tipo"_s);
    QCOMPARE(chosenSkipping, u"1 novo, 0 substituídos, 1 ignorado (já existe), 1 recusado"_s);
    QCOMPARE(chosenReplacing, u"1 novo, 1 substituído, 0 ignorados (já existem), 1 recusado"_s);
    QCOMPARE(
        readBytes(list),
        Windows1252::encode(u"3:4: Quantidade \"abc\": não é um número (use vírgula para os "
                            u"decimais e ponto só entre os milhares, como em \"1.234,56\").\r\n"
                            u"1 novo, 1 substituído, 0 ignorados (já existem), 1 recusado\r\n"_s));
    QCOMPARE(p.prompts.messages().last(),
             u"Planilha importada: 1 novo, 1 substituído, 0 ignorados (já existem), 1 "
             u"recusado."_s);

    // The grid shows the result; the file holds it.
    QCOMPARE(form.itemModel()->rowCount(), before + 1);
    const Table saved = Table::fromFile(p.app.dm()->fileName());
    QCOMPARE(saved.rowCount(), before + 1);
    QVERIFY(p.app.dm()->locate(TDM::Fields::CodProd, existing));
    QCOMPARE(p.app.dm()->text(TDM::Fields::Desc), u"Outro"_s);
    QVERIFY(p.app.dm()->locate(TDM::Fields::CodProd, u"PL1"_s));
    QCOMPARE(p.app.dm()->text(TDM::Fields::Und), u"UN"_s);

    // Cancelled: nothing stored.
    const QByteArray savedBytes = readBytes(p.app.dm()->fileName());
    p.prompts.answer(file);
    ModalAnswer<SheetImportDialog> cancel(
        [](SheetImportDialog &dialog) { QTest::mouseClick(dialog.cancelButton, Qt::LeftButton); });
    QTest::mouseClick(form.importSheetButton, Qt::LeftButton);
    QVERIFY(workEnded(form));
    QVERIFY(cancel.answered());
    QCOMPARE(readBytes(p.app.dm()->fileName()), savedBytes);
}

void InventarioWindowTest::itemsCopiedFromAnotherMovement()
{
    // Two periods of each taxpayer.
    QTemporaryDir duv;
    DemoInstallation::Options options;
    options.taxpayers = 2;
    options.minPeriods = options.maxPeriods = 2;
    options.minProducts = options.maxProducts = 12;
    const DemoInstallation::Summary demo = DemoInstallation::write(duv.path(), options);
    QCOMPARE(demo.movements[0].registration, demo.movements[1].registration);
    Program p(duv.path());
    TForm1 &form = *p.form;
    TDM &dm = *p.app.dm();
    auto openPeriod = [&](const QString &ie, const QString &period) {
        const Table &list = form.duvImport().movementList();
        for (int i = 0; i < list.rowCount(); ++i) {
            if (list.textAt(i, list.fieldIndex(DuvImport::IE)) == ie &&
                list.textAt(i, list.fieldIndex(DuvImport::PerFiscal)) == period) {
                form.DBGrid4->tableModel()->setCurrentRow(i);
                QTest::mouseClick(form.Button2, Qt::LeftButton);
                return workEnded(form) && form.PageControl1->currentWidget() == form.TabSheet1;
            }
        }
        return false;
    };
    const QString ie = demo.movements[0].registration;
    const QString last = demo.movements[0].period;
    const QString shownLast = last.left(2) + u'/' + last.mid(2);
    // Nothing to copy from yet: said so, no dialog.
    QVERIFY(openPeriod(ie, last));
    QTest::mouseClick(form.copyMovementButton, Qt::LeftButton);
    QVERIFY(p.prompts.messages().last().startsWith(u"Nenhum outro movimento"_s));
    dm.append();
    dm.setText(TDM::Fields::CodProd, u"PL1"_s);
    dm.setText(TDM::Fields::Desc, u"Parafuso"_s);
    dm.setText(TDM::Fields::Und, u"UN"_s);
    dm.setValue(TDM::Fields::Quant, 2.0);
    dm.setValue(TDM::Fields::VlrUnit, 1.5);
    dm.setText(TDM::Fields::CodTipoItem, u"1"_s);
    QVERIFY(dm.post());
    const int lastYear = dm.sqlcds7475().rowCount();
    QVERIFY(openPeriod(ie, demo.movements[1].period));
    const int before = dm.sqlcds7475().rowCount();
    const QByteArray lastYearFile = readBytes(TDM::inventoryFile(p.program.path(), ie, last));

    QStringList choices;
    QString fileLabel, keeping, zeroing;
    ModalAnswer<MovementChoiceDialog> choice([&](MovementChoiceDialog &dialog) {
        for (int g = 0; g < dialog.movementTree->topLevelItemCount(); ++g) {
            const QTreeWidgetItem *group = dialog.movementTree->topLevelItem(g);
            choices << group->text(0);
            for (int r = 0; r < group->childCount(); ++r)
                choices << group->child(r)->text(1) + u' ' + group->child(r)->text(2);
        }
        QTest::mouseClick(dialog.continueButton, Qt::LeftButton);
    });
    ModalAnswer<SheetImportDialog> preview([&](SheetImportDialog &dialog) {
        fileLabel = dialog.fileLabel->text();
        keeping = dialog.summaryLabel->text();
        // On its box: the check box takes clicks on its box and its text.
        QTest::mouseClick(dialog.zeroBox, Qt::LeftButton, {},
                          QPoint(8, dialog.zeroBox->height() / 2));
        zeroing = dialog.summaryLabel->text();
        QTest::mouseClick(dialog.importButton, Qt::LeftButton);
    });
    QTest::mouseClick(form.copyMovementButton, Qt::LeftButton);
    QVERIFY(workEnded(form));
    QVERIFY(choice.answered());
    QVERIFY(preview.answered());
    // The taxpayer's other period first: the one chosen.
    QCOMPARE(choices.mid(0, 2), (QStringList{u"Mesmo contribuinte"_s, ie + u' ' + shownLast}));
    QVERIFY2(fileLabel.contains(shownLast + u" (%1 itens)"_s.arg(lastYear)), qPrintable(fileLabel));
    // DUV's products are in both: this year's are kept; PL1 is new.
    QVERIFY2(keeping.startsWith(u"1 novo, 0 substituídos, "_s), qPrintable(keeping));
    QVERIFY2(zeroing.startsWith(u"1 novo, 0 substituídos, "_s), qPrintable(zeroing));
    QVERIFY(p.prompts.messages().last().startsWith(u"Itens copiados: 1 novo"_s));
    QCOMPARE(form.itemModel()->rowCount(), before + 1);
    const Table saved = Table::fromFile(dm.fileName());
    QCOMPARE(saved.rowCount(), before + 1);
    QVERIFY(dm.locate(TDM::Fields::CodProd, u"PL1"_s));
    QCOMPARE(dm.text(TDM::Fields::Desc), u"Parafuso"_s);
    QCOMPARE(dm.value(TDM::Fields::Quant).toDouble(), 0.0);
    QCOMPARE(readBytes(TDM::inventoryFile(p.program.path(), ie, last)), lastYearFile);

    // A damaged inventory to copy from: its message, the store as it was.
    {
        QFile damaged(TDM::inventoryFile(p.program.path(), ie, last));
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("damaged");
    }
    const QByteArray storeBytes = readBytes(dm.fileName());
    ModalAnswer<MovementChoiceDialog> again([](MovementChoiceDialog &dialog) {
        QTest::mouseClick(dialog.continueButton, Qt::LeftButton);
    });
    QTest::mouseClick(form.copyMovementButton, Qt::LeftButton);
    QVERIFY(again.answered());
    QVERIFY2(p.prompts.messages().last().contains(u"Não foi possível ler o inventário"_s),
             qPrintable(p.prompts.messages().last()));
    QCOMPARE(readBytes(dm.fileName()), storeBytes);
}

void InventarioWindowTest::spreadsheetExportedInTheGridsOrder()
{
    DemoDuv duv;
    Program p(duv.path());
    QVERIFY(p.open(duv.movement(0)));
    clickTitle(p.form->DBGrid1, 1); // by description
    const QString file = p.program.file(u"itens.csv"_s);
    p.prompts.answer(file);
    QTest::mouseClick(p.form->exportSheetButton, Qt::LeftButton);
    // It starts in the documents folder, and says what it wrote.
    QCOMPARE(p.prompts.asked.size(), 2);
    QCOMPARE(p.prompts.asked[0].initial,
             QDir(SheetImportDialog::documentsFolder())
                 .filePath(duv.movement(0).folderName + u"_Inventario.csv"_s));
    const QList<QByteArray> lines = readBytes(file).split('\n');
    const Table &store = p.app.dm()->sqlcds7475();
    QCOMPARE(p.prompts.messages().last(),
             u"Planilha gravada: %1 itens em \"%2\"."_s.arg(store.rowCount())
                 .arg(QDir::toNativeSeparators(file)));
    QCOMPARE(lines.size(), store.rowCount() + 2); // header, rows, nothing after the last CR LF
    const int desc = store.fieldIndex(TDM::Fields::Desc);
    for (int i = 0; i < store.rowCount(); ++i)
        QVERIFY(lines[i + 1].contains(Windows1252::encode(store.textAt(i, desc))));
}

// A code that only a leading zero tells from an item's code is named before
// anything is stored; "Não" leaves its row out.
void InventarioWindowTest::spreadsheetCodeTwinButForZerosIsAsked()
{
    DemoDuv duv;
    Program p(duv.path());
    QVERIFY(p.open(duv.movement(0)));
    const Table &store = p.app.dm()->sqlcds7475();
    const int before = store.rowCount();
    const QString existing = store.textAt(0, store.fieldIndex(TDM::Fields::CodProd));
    const QString file = p.program.file(u"itens.csv"_s);
    QFile csv(file);
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write(Windows1252::encode(u"Código;Descrição;Tipo;Unidade;Quantidade;Valor unitário\r\n"
                                  u"0"_s +
                                  existing + u";Outro;1;UN;1;1\r\nNOVO1;Novo;1;UN;1;1\r\n"_s));
    csv.close();
    p.prompts.answer(file).answer(Prompts::Answer::No);
    ModalAnswer<SheetImportDialog> preview(
        [](SheetImportDialog &dialog) { QTest::mouseClick(dialog.importButton, Qt::LeftButton); });
    QTest::mouseClick(p.form->importSheetButton, Qt::LeftButton);
    QVERIFY(workEnded(*p.form));
    QVERIFY(preview.answered());
    const QStringList messages = p.prompts.messages();
    QCOMPARE(messages.size(), 2);
    QVERIFY2(messages[0].contains(u"2:1: Código \"0%1\": só os zeros à esquerda o separam de o "
                                  u"código \"%1\""_s.arg(existing)),
             qPrintable(messages[0]));
    QCOMPARE(messages[1], u"Planilha importada: 1 novo, 0 substituídos, 0 ignorados (já "
                          u"existem), 0 recusados, 1 deixado de fora (zeros à esquerda)."_s);
    QCOMPARE(store.rowCount(), before + 1);
    QVERIFY(!p.app.dm()->locate(TDM::Fields::CodProd, u"0"_s + existing));
}

void InventarioWindowTest::helpOpensTheReadme()
{
    DemoDuv duv;
    Program p(duv.path());
    const QString readme = p.program.file(u"leiame.txt"_s);
    QTest::mouseClick(p.form->BitBtn2, Qt::LeftButton);
    QCOMPARE(p.opener.textViewer, QStringList()); // no leiame.txt: said, with where it should be
    QCOMPARE(p.prompts.messages(),
             QStringList{u"O arquivo de ajuda \"%1\" não foi encontrado."_s.arg(
                 QDir::toNativeSeparators(readme))});

    QFile leiame(readme);
    QVERIFY(leiame.open(QIODevice::WriteOnly));
    leiame.close();
    p.prompts.asked.clear();
    QTest::mouseClick(p.form->BitBtn2, Qt::LeftButton);
    QCOMPARE(p.opener.textViewer, QStringList{readme});
    QCOMPARE(p.prompts.asked.size(), 0);

    // F1 is the same as the button.
    QTest::keyClick(p.form, Qt::Key_F1);
    QCOMPARE(p.opener.textViewer, (QStringList{readme, readme}));
}

// When the system cannot show the readme, the printout or the text file's
// folder, the window says what it could not open and where it is.
void InventarioWindowTest::failedOpeningsSayWhereTheFileIs_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("help") << u"help"_s;
    QTest::newRow("printout") << u"printout"_s;
    QTest::newRow("folder") << u"folder"_s;
}

void InventarioWindowTest::failedOpeningsSayWhereTheFileIs()
{
    QFETCH(QString, what);
    DemoDuv duv;
    Program p(duv.path());
    QVERIFY(p.open(duv.movement(0)));
    QFile leiame(p.program.file(u"leiame.txt"_s));
    QVERIFY(leiame.open(QIODevice::WriteOnly));
    leiame.close();
    p.opener.answer = false;
    QString where;
    if (what == u"help"_s) {
        where = leiame.fileName();
        QTest::mouseClick(p.form->BitBtn2, Qt::LeftButton);
    } else if (what == u"printout"_s) {
        where = p.program.file(u"htmlfile.html"_s);
        QTest::mouseClick(p.form->Button3, Qt::LeftButton);
        QVERIFY(workEnded(*p.form));
    } else {
        where = p.program.path() + u"/TXT/"_s;
        TfrmGerarTexto &dialog = *p.app.frmGerarTexto();
        dialog.show();
        QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
        dialog.hide();
    }
    QCOMPARE(p.prompts.asked.size(), 1);
    QCOMPARE(p.prompts.asked[0].icon, Prompts::Icon::Error);
    const QString said = p.prompts.asked[0].text;
    QVERIFY2(said.startsWith(u"Não foi possível abrir"_s), qPrintable(said));
    QVERIFY2(said.contains(u'"' + QDir::toNativeSeparators(where) + u'"'), qPrintable(said));
}

// Another program on the same program folder (another user) has the
// movement open: the window says who, opens nothing and writes nothing.
void InventarioWindowTest::movementOpenElsewhereIsNotOpened()
{
    DemoDuv duv;
    Program p(duv.path());
    TForm1 &form = *p.form;
    ScriptedPrompts otherPrompts;
    ShownStoreEvents otherEvents(otherPrompts);
    TDM other(otherEvents, p.program.path());
    QVERIFY(TDM::isOpened(other.open(duv.movement(0).registration, duv.movement(0).period)));
    const QByteArray stored = readBytes(other.fileName());

    QVERIFY(!p.open(duv.movement(0)));
    QCOMPARE(p.prompts.messages().size(), 1);
    QVERIFY2(p.prompts.messages().first().startsWith(
                 u"Este movimento já está aberto em outro programa ("_s),
             qPrintable(p.prompts.messages().first()));
    QCOMPARE(p.prompts.asked.first().icon, Prompts::Icon::Warning);
    QVERIFY(!form.Button1->isEnabled());
    QVERIFY(!p.app.dm()->isOpen());
    QCOMPARE(form.StatusBar1Panel->text(), u"Arquivo:"_s);
    QCOMPARE(form.PageControl1->currentWidget(), form.TabSheet4);
    QCOMPARE(readBytes(other.fileName()), stored);

    other.close();
    QVERIFY(p.open(duv.movement(0)));
}

void InventarioWindowTest::cancelledWorkLeavesEverythingAsBefore_data()
{
    QTest::addColumn<QString>("action"); // the button, or "open" for the first import
    QTest::newRow("first import") << u"open"_s;
    QTest::newRow("import again") << u"BitBtn1"_s;
    QTest::newRow("printout") << u"Button3"_s;
    QTest::newRow("book") << u"printBookButton"_s;
}

// "Cancelar" stops the work at its next step: the store's rows and its file
// as they were (the first import still to be done), no page written, nothing
// told, the window as before and usable again.
void InventarioWindowTest::cancelledWorkLeavesEverythingAsBefore()
{
    QFETCH(QString, action);
    DemoDuv duv;
    Program p(duv.path());
    QVERIFY(p.active);
    TForm1 &form = *p.form;
    const bool first = action == u"open"_s;
    if (!first) {
        QVERIFY(p.open(duv.movement(0)));
        QVERIFY(form.itemModel()->rowCount() > 0);
        p.prompts.answer(Prompts::Answer::Yes); // "import again?"
    }
    const QStringList rowsBefore = first ? QStringList() : itemRows(p.app.dm()->sqlcds7475());
    const auto filesBefore = fingerprint(p.program.path());
    const int toldBefore = int(p.prompts.messages().size());
    // The user cancels as soon as the work is on.
    const auto cancel = connect(&form.workerRun(), &WorkerRun::started, &form,
                                [&form] { form.workProgress()->cancelButton()->click(); });
    if (first)
        QVERIFY(selectMovement(form, duv.movement(0).registration));
    QTest::mouseClick(form.findChild<QWidget *>(first ? u"Button2"_s : action), Qt::LeftButton);
    QVERIFY(workEnded(form));
    disconnect(cancel);

    TDM &dm = *p.app.dm();
    // Only the question, for the import again.
    QCOMPARE(p.prompts.messages().size(), toldBefore + (action == u"BitBtn1"_s ? 1 : 0));
    QVERIFY(p.opener.browser.isEmpty());
    QVERIFY(form.centralWidget()->isEnabled());
    if (first) {
        // Opened with nothing imported: the next opening imports.
        QCOMPARE(dm.sqlcds7475().rowCount(), 0);
        QVERIFY(dm.importPending());
        QCOMPARE(Table::fromFile(dm.fileName()).rowCount(), 0);
        QCOMPARE(form.itemModel()->rowCount(), 0);
    } else {
        QCOMPARE(itemRows(dm.sqlcds7475()), rowsBefore);
        QCOMPARE(fingerprint(p.program.path()), filesBefore);
        QCOMPARE(form.itemModel()->rowCount(), rowsBefore.size());
        QCOMPARE(form.itemModel()->currentRow(), 0);
    }
    // The same work, not cancelled, runs to its end.
    p.prompts.answer(Prompts::Answer::Yes);
    if (first)
        QVERIFY(selectMovement(form, duv.movement(0).registration));
    QTest::mouseClick(form.findChild<QWidget *>(first ? u"Button2"_s : action), Qt::LeftButton);
    QVERIFY(workEnded(form));
    QVERIFY(dm.sqlcds7475().rowCount() > 0);
    QCOMPARE(form.itemModel()->rowCount(), dm.sqlcds7475().rowCount());
    if (action == u"Button3"_s || action == u"printBookButton"_s)
        QCOMPARE(p.opener.browser.size(), 1);
}

// Closing the window while its worker imports stops the work and waits for
// it: no crash, and the store is left whole (imported or not at all).
void InventarioWindowTest::closingMidWorkStopsIt()
{
    QTemporaryDir duv;
    DemoInstallation::Options options;
    options.taxpayers = 1;
    options.minPeriods = options.maxPeriods = 1;
    options.minProducts = options.maxProducts = 20000;
    const DemoInstallation::Summary demo = DemoInstallation::write(duv.path(), options);
    Program p(duv.path());
    QVERIFY(p.active);
    TForm1 &form = *p.form;
    QVERIFY(selectMovement(form, demo.movements[0].registration));
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    const bool midWay = form.isWorking();
    const DemoInstallation::Movement &m = demo.movements[0];
    const QString fileName =
        TDM::inventoryFile(p.app.dm()->PastaPrograma, m.registration, m.period);
    QVERIFY(form.close());
    QVERIFY(!form.isWorking());
    QVERIFY(!p.app.dm()->isOpen());
    const int stored = Table::fromFile(fileName).rowCount();
    QVERIFY2(stored == 0 || stored == 20000, qPrintable(QString::number(stored)));
    if (midWay)
        QCOMPARE(stored, 0);
}

void InventarioWindowTest::cancelledTextFileWritesNothing_data()
{
    QTest::addColumn<int>("stage"); // the run cancelled: 1 making the lines, 2 writing them
    QTest::newRow("making the lines") << 1;
    QTest::newRow("writing the file") << 2;
}

// "Cancelar" in the text-file dialog: no file and no temporary one, nothing
// told, the dialog usable again; not cancelled, the file is written.
void InventarioWindowTest::cancelledTextFileWritesNothing()
{
    QFETCH(int, stage);
    DemoDuv duv;
    Program p(duv.path());
    const DemoInstallation::Movement &movement = duv.movement(0);
    QVERIFY(p.open(movement));
    ownEveryItem(*p.app.dm());
    TfrmGerarTexto &dialog = *p.app.frmGerarTexto();
    dialog.show(); // on the movement's period: nothing to list
    dialog.cbPerFiscal->setCurrentIndex(movement.period.left(2).toInt() - 1);
    dialog.cbAnoPerFiscal->setCurrentText(movement.period.mid(2));
    const QString file =
        TextFileGenerator::filePath(p.program.path(), movement.registration, movement.period);
    const auto before = fingerprint(p.program.path());
    int runs = 0;
    const auto cancel = connect(&dialog.workerRun(), &WorkerRun::started, &dialog, [&] {
        if (++runs == stage)
            dialog.workProgress()->cancelButton()->click();
    });
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    QVERIFY(workEnded(dialog));
    disconnect(cancel);
    QCOMPARE(runs, stage);
    QVERIFY(!dialog.written());
    QCOMPARE(fingerprint(p.program.path()), before);
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(p.prompts.asked.size(), 0);
    QVERIFY(dialog.Button1->isEnabled());

    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    QVERIFY(workEnded(dialog));
    QVERIFY(dialog.written());
    QVERIFY(QFileInfo::exists(file));
    dialog.reject();
}

QTEST_MAIN(InventarioWindowTest)
#include "InventarioWindowTest.moc"
