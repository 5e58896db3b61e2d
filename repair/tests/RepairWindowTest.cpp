#include "RepairWindow.h"

#include "BusyAnimation.h"
#include "DefaultFolderDemo.h"
#include "DemoInstallation.h"
#include "DuvError.h"
#include "DuvFolder.h"
#include "LocatePrompts.h"
#include "ModalDialogs.h"
#include "ScriptedPrompts.h"
#include "TableGrid.h"
#include "TableModel.h"
#include "TestFiles.h"

#include "WindowTestMain.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using repair::TableRebuild;
using repair::ui::TForm1;

namespace {

const QString &Title = repair::ui::ProgramTitle;

// The base data set of the tests. fourPressesRepair expects 3 taxpayer rows because of the 3 here,
// so the two must change together.
DemoInstallation::Options threeTaxpayers()
{
    DemoInstallation::Options options;
    options.taxpayers = 3;
    options.minProducts = options.maxProducts = 0;
    return options;
}

/// Presses the wizard button as a user does; a repair the press starts runs
/// on a worker, and is waited for until its last message was shown.
void press(TForm1 &window)
{
    QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isRepairing(), 60000);
    // The grids measure every row at the next turn of the event loop.
    QCoreApplication::processEvents();
}

/// A demo installation and the window, shown, with scripted prompts.
struct Fixture
{
    // The installation is complete before the window is built. programDir stays empty, so a repair
    // started from here finds no CFOP.cds of the tool's own in it.
    explicit Fixture(const DemoInstallation::Options &options = threeTaxpayers())
    {
        summary = DemoInstallation::write(duvDir.path(), options);
        window = std::make_unique<TForm1>(prompts, programDir.path());
        window->show();
    }

    QString dados() const { return QDir(duvDir.path()).filePath(u"Dados"_s); }
    /// Makes every `every`-th movement folder fail to load.
    void breakMovements(int every)
    {
        for (qsizetype i = every - 1; i < summary.movements.size(); i += every) {
            QFile::resize(QDir(dados()).filePath(summary.movements.at(i).folderName +
                                                 u"/ApuracaoCreditoImposto.cds"_s),
                          5);
        }
    }
    QString caption() const { return window->BitBtn1->text(); }
    QString memo() const { return window->Memo1->toPlainText(); }
    void press() { ::press(*window); }
    /// Presses up to "Recuperar o DUV", choosing duv.exe.
    void locate()
    {
        prompts.answer(QDir(duvDir.path()).filePath(u"duv.exe"_s));
        press();
        press();
    }

    QTemporaryDir duvDir;
    QTemporaryDir programDir;
    DemoInstallation::Summary summary;
    ScriptedPrompts prompts;
    // Declared last so that it is destroyed first, while the prompts it was given and the two
    // temporary folders still exist.
    std::unique_ptr<TForm1> window;
};

// The pattern also matches a folder that still ends in the incomplete suffix, so a count of 1
// means one backup in either state.
QStringList backups(const QString &duvFolder)
{
    return QDir(duvFolder).entryList({u"Dados_antes_da_correcao_*"_s}, QDir::Dirs);
}

/// The cells of rows first..last that the grid cuts, as "row/field: text".
QStringList cutCells(const TableGrid *grid, int first, int last)
{
    QStringList cut;
    const QAbstractItemModel *model = grid->model();
    // A column's width includes the grid line when it is drawn, so the text has one pixel less. A
    // column 80 wide with grid lines leaves 79, and a cell that wants 80 counts as cut.
    const int gridLine = grid->showGrid() ? 1 : 0;
    for (int r = std::max(first, 0); r <= last && r < model->rowCount(); ++r) {
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex index = model->index(r, c);
            if (grid->columnWidth(c) - gridLine < grid->sizeHintForIndex(index).width()) {
                cut << u"%1/%2: %3"_s.arg(r).arg(model->headerData(c, Qt::Horizontal).toString(),
                                                 index.data().toString());
            }
        }
    }
    return cut;
}

/// The rows a grid has in sight.
std::pair<int, int> rowsInSight(const TableGrid *grid)
{
    // rowAt gives -1 where there is no row, which becomes 0 here.
    const int first = std::max(grid->rowAt(0), 0);
    int last = grid->rowAt(grid->viewport()->height() - 1);
    // The rows end above the bottom of the viewport, so the model's last row is the last in sight.
    // An empty grid gives the pair 0 and -1, over which cutCells loops no times.
    if (last < 0)
        last = grid->model()->rowCount() - 1;
    return {first, last};
}

} // namespace

/// RecuperaTabelas's wizard driven as a user drives it: presses of the
/// wizard button, the open dialog and the message boxes answered by
/// ScriptedPrompts.
class RepairWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(Title); }
    void startsWithIntroduction();
    void fourPressesRepair();
    void cancelledDialogKeepsLocateStep();
    void failedLocateIsShownWithItsCause();
    void defaultFolderIsLocatedAndRepaired();
    void chosenFolder_data();
    void chosenFolder();
    void locateDialogOpensWithNoNameTyped();
    void locateDialogTakesATypedName();
    void closingBeforeRepairWritesNothing();
    void busyWhileRepairing();
    void repairRunsBesideTheWindow();
    void stopGoesBackToLocate();
    void gridsShowListsAtEveryMessage();
    void columnsFitTheirValues();
    void oneRepairAtATime();
    void stopClearsTheLists();
    void refusedFolderGetsNoLock();
    void textsFitTheMemo_data();
    void textsFitTheMemo();
    void f1ShowsHelp();
};

void RepairWindowTest::startsWithIntroduction()
{
    Fixture f;
    QCOMPARE(f.window->windowTitle(), Title);
    QCOMPARE(f.window->size(), QSize(620, 470));
    QCOMPARE(f.caption(), u"Avançar"_s);
    QCOMPARE(f.memo(), Prompts::shownText(TForm1::IntroText));
    QVERIFY(f.memo().contains(u"com o termo \"itemMnClick\" seguido de referência a algum CDS. \n\n"
                              u"A seguir, clique em Avançar"_s));
    QCOMPARE(f.window->Label1->text(), QString());
    QVERIFY(!f.window->Animate1->isVisible());
    QCOMPARE(f.window->PageControl1->currentIndex(), 0);
    QCOMPARE(f.window->PageControl1->tabText(0), u"Contribuintes"_s);
    QCOMPARE(f.window->PageControl1->tabText(1), u"Movimento"_s);
    QCOMPARE(f.window->dsC()->columnCount(), 0);
    QVERIFY(!f.window->Button1->isVisible());
    QVERIFY(!f.window->Button2->isVisible());
}

// The whole successful path, one press per step: introduction, locating, repair, finishing. Each
// step's caption and text are checked before the next press, so a failure points at the step that
// went wrong.
void RepairWindowTest::fourPressesRepair()
{
    Fixture f;
    // Attached before the repair so that the testers see the models change while rows are added,
    // not just their final state. A broken model rule is then reported as a test failure.
    QAbstractItemModelTester testerC(f.window->dsC(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester testerM(f.window->dsM(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest);

    f.press();
    QCOMPARE(f.caption(), u"Localizar o DUV"_s);
    QCOMPARE(f.memo(), Prompts::shownText(TForm1::LocateText));
    // Leaving the introduction asks nothing; the dialog belongs to the second press.
    QCOMPARE(f.prompts.asked.size(), 0);

    f.prompts.answer(QDir(f.duvDir.path()).filePath(u"duv.exe"_s));
    f.press();
    QCOMPARE(f.prompts.asked.size(), 1);
    const ScriptedPrompts::Asked &dialog = f.prompts.asked.first();
    QCOMPARE(dialog.kind, ScriptedPrompts::Kind::OpenFile);
    QCOMPARE(dialog.caption, u"Localize o diretório onde está o DUV"_s);
    QCOMPARE(dialog.filter, u"Arquivo DUV|duv.exe"_s);
    // Nothing has been located yet, so the dialog starts from the default folder. After a stopped
    // repair it starts from the folder found before, as stopGoesBackToLocate checks.
    QCOMPARE(dialog.initial, DuvFolder::defaultPath());
    QCOMPARE(f.caption(), u"Recuperar o DUV"_s);
    QCOMPARE(f.window->PastaDUV(), QDir::cleanPath(f.duvDir.path()));
    QCOMPARE(f.window->Label1->text(),
             u"Local do DUV: "_s + QDir::toNativeSeparators(QDir::cleanPath(f.duvDir.path())));
    QCOMPARE(f.window->walkList(), TableRebuild::walkList(f.duvDir.path()));
    QCOMPARE(f.memo(), Prompts::shownText(TForm1::LocatedText));

    f.press();
    // The success message is the only one, so the folders of the walk list that hold no movement
    // were passed over without a complaint.
    QCOMPARE(f.prompts.messages(), QStringList{TableRebuild::SuccessMessage});
    QCOMPARE(f.caption(), u"Finalizar"_s);
    QVERIFY(f.memo().startsWith(TableRebuild::ClosingText));
    // ClosingText is a constant and cannot hold a temporary path, so this shows that the memo
    // names a place in DUV's folder after the fixed text.
    QVERIFY(f.memo().contains(QDir::toNativeSeparators(f.duvDir.path())));
    QVERIFY(f.window->BitBtn1->isEnabled());
    QVERIFY(!f.window->Animate1->isVisible());
    // The taxpayer list ends with one row for each of the 3 taxpayers, while the period list has
    // one row for each movement folder.
    QCOMPARE(f.window->dsC()->rowCount(), 3);
    QCOMPARE(f.window->dsM()->rowCount(), int(f.summary.movements.size()));
    QCOMPARE(f.window->dsC()->columnCount(), 37);
    QCOMPARE(f.window->dsM()->columnCount(), 16);

    f.press();
    QVERIFY(!f.window->isVisible());
    // Read back from the disk after the window has closed, so the count does not rest on the table
    // in memory.
    QCOMPARE(Table::fromFile(QDir(f.dados()).filePath(u"Movimento.cds"_s)).rowCount(),
             int(f.summary.movements.size()));
}

// The locate dialog opens in DUV's default folder: a DUV installed there is
// chosen as it opens, repaired, and its old tables kept beside it.
void RepairWindowTest::defaultFolderIsLocatedAndRepaired()
{
    const DefaultFolderDemo demo(threeTaxpayers());
    if (!demo.isValid())
        QSKIP(qPrintable(demo.why()));
    ScriptedPrompts prompts;
    QTemporaryDir programDir;
    TForm1 window(prompts, programDir.path());
    window.show();
    press(window);
    prompts.answer(QDir(demo.path()).filePath(u"duv.exe"_s));
    press(window);
    QCOMPARE(prompts.asked.first().initial, demo.path());
    QCOMPARE(window.BitBtn1->text(), u"Recuperar o DUV"_s);
    QCOMPARE(window.PastaDUV(), QDir::cleanPath(QDir::fromNativeSeparators(demo.path())));
    QVERIFY(window.walkList().size() > demo.summary().movements.size());
    QCOMPARE(window.walkList(), TableRebuild::walkList(demo.path()));

    press(window);
    QCOMPARE(prompts.messages(), QStringList{TableRebuild::SuccessMessage});
    QCOMPARE(backups(demo.path()).size(), 1);
    QCOMPARE(window.dsM()->rowCount(), int(demo.summary().movements.size()));
}

void RepairWindowTest::cancelledDialogKeepsLocateStep()
{
    Fixture f;
    f.press();
    f.prompts.cancel();
    f.press();
    QCOMPARE(f.caption(), u"Localizar o DUV"_s);
    QCOMPARE(f.window->Label1->text(), QString());
    QCOMPARE(f.memo(), Prompts::shownText(TForm1::LocateText));
    f.prompts.cancel();
    f.press();
    // Each press opened a dialog of its own: a cancel neither moves the wizard on nor blocks the
    // next attempt.
    QCOMPARE(f.prompts.asked.size(), 2);
    QCOMPARE(f.caption(), u"Localizar o DUV"_s);
}

void RepairWindowTest::locateDialogTakesATypedName()
{
    // A name typed into the real dialog is taken even when no such file
    // exists: its folder is what counts.
    QTemporaryDir duv;
    QVERIFY(QDir(duv.path()).mkdir(u"Dados"_s));
    ModalAnswer<QFileDialog> type([](QFileDialog &dialog) {
        auto *name = dialog.findChild<QLineEdit *>(u"fileNameEdit"_s);
        QVERIFY(name);
        QTest::keyClicks(name, u"duv.exe"_s);
        QTest::keyClick(name, Qt::Key_Return);
    });
    repair::ui::LocatePrompts prompts;
    const QString chosen = prompts.openFileName(nullptr, u"Localize o diretório onde está o DUV"_s,
                                                duv.path(), u"Arquivo DUV|duv.exe"_s);
    QVERIFY(type.answered());
    QCOMPARE(QFileInfo(chosen).fileName(), u"duv.exe"_s);
    QCOMPARE(QFileInfo(QFileInfo(chosen).absolutePath()).canonicalFilePath(),
             QFileInfo(duv.path()).canonicalFilePath());
}

void RepairWindowTest::failedLocateIsShownWithItsCause()
{
    // A locate step that fails is not passed over in silence: its cause is
    // shown, and the step stays.
    Fixture f;
    f.press();
    const QString cause = u"A pasta \"X:\\DUV\" não pôde ser lida: dispositivo não pronto."_s;
    // The exception leaves from inside the prompt and travels into the window's locate step. The
    // hook also runs for the error box that follows, so it must throw for the open dialog alone.
    f.prompts.onAsk = [&](const ScriptedPrompts::Asked &asked) {
        if (asked.kind == ScriptedPrompts::Kind::OpenFile)
            throw FileError(cause);
    };
    f.press();
    QCOMPARE(f.prompts.messages(), QStringList{cause});
    QCOMPARE(f.prompts.asked.last().icon, Prompts::Icon::Error);
    QCOMPARE(f.prompts.asked.last().caption, Title);
    QCOMPARE(f.caption(), u"Localizar o DUV"_s);
    QCOMPARE(f.window->PastaDUV(), QString());
    QCOMPARE(f.window->Label1->text(), QString());
}

void RepairWindowTest::chosenFolder_data()
{
    // The folder of the chosen file, inside DUV's demo installation or the
    // program's folder; a refused folder gets its message and the step
    // stays, before the repair could stop at it.
    QTest::addColumn<bool>("inProgramFolder");
    QTest::addColumn<QString>("subFolder");
    QTest::addColumn<bool>("makeDados");
    QTest::addColumn<bool>("makeDuvExe");
    QTest::addColumn<QString>("chosen");
    // An empty refusal means the folder is accepted; otherwise it is the message text, with a
    // place for the folder's name.
    QTest::addColumn<QString>("refusal");

    // The empty sub-folder stands for the base folder itself, where the demo installation already
    // has its "Dados", so nothing is to be made.
    QTest::newRow("name typed in DUV's folder")
        << false << QString() << false << false << u"DUV.EXE"_s << QString();
    QTest::newRow("folder that does not exist")
        << true << u"outro"_s << false << false << u"DUV.EXE"_s << TForm1::NoDataFolderText;
    QTest::newRow("duv.exe in a folder without Dados")
        << true << u"vazia"_s << false << true << u"duv.exe"_s << TForm1::NoDataFolderText;
    // This row and the next both have "Dados" in the program's folder. Without a duv.exe there the
    // folder is refused, with one it is accepted.
    QTest::newRow("name typed in the program's folder")
        << true << QString() << true << false << u"DUV"_s << TForm1::ProgramFolderText;
    QTest::newRow("duv.exe in the program's folder")
        << true << QString() << true << true << u"duv.exe"_s << QString();
}

void RepairWindowTest::chosenFolder()
{
    QFETCH(bool, inProgramFolder);
    QFETCH(QString, subFolder);
    QFETCH(bool, makeDados);
    QFETCH(bool, makeDuvExe);
    QFETCH(QString, chosen);
    QFETCH(QString, refusal);

    Fixture f;
    QDir base(inProgramFolder ? f.programDir.path() : f.duvDir.path());
    const QString folder = QDir::cleanPath(base.filePath(subFolder));
    // Skipped when neither flag is set, which keeps "outro" a folder that really does not exist.
    if (makeDuvExe || makeDados)
        QVERIFY(QDir().mkpath(folder));
    if (makeDados)
        QVERIFY(QDir(folder).mkdir(u"Dados"_s));
    if (makeDuvExe) {
        // An empty file is enough, since the locate step is tested on the file's presence. It is
        // closed at the end of this block, before the window looks for it.
        QFile exe(QDir(folder).filePath(chosen));
        QVERIFY(exe.open(QIODevice::WriteOnly));
    }

    f.press();
    f.prompts.answer(QDir(folder).filePath(chosen));
    f.press();
    if (refusal.isEmpty()) {
        QCOMPARE(f.prompts.messages(), QStringList());
        QCOMPARE(f.caption(), u"Recuperar o DUV"_s);
        QCOMPARE(f.window->PastaDUV(), folder);
        QCOMPARE(f.window->walkList(), TableRebuild::walkList(folder));
        return;
    }
    QCOMPARE(f.prompts.messages(), QStringList{refusal.arg(QDir::toNativeSeparators(folder))});
    QCOMPARE(f.prompts.asked.last().icon, Prompts::Icon::Warning);
    QCOMPARE(f.caption(), u"Localizar o DUV"_s);
    QCOMPARE(f.memo(), Prompts::shownText(TForm1::LocateText));
    QCOMPARE(f.window->PastaDUV(), QString());
    QCOMPARE(f.window->Label1->text(), QString());
    // This counts most for the refused program folder, which does have a "Dados": the refusal must
    // not leave a new list in it.
    QVERIFY(!QFileInfo::exists(QDir(folder).filePath(u"Dados/Contribuintes.cds"_s)));

    // The next press opens the dialog again, where it opened before.
    f.prompts.answer(QDir(f.duvDir.path()).filePath(u"duv.exe"_s));
    f.press();
    QCOMPARE(f.prompts.asked.last().kind, ScriptedPrompts::Kind::OpenFile);
    QCOMPARE(f.prompts.asked.last().initial, DuvFolder::defaultPath());
    QCOMPARE(f.caption(), u"Recuperar o DUV"_s);
    QCOMPARE(f.window->PastaDUV(), QDir::cleanPath(f.duvDir.path()));
}

void RepairWindowTest::locateDialogOpensWithNoNameTyped()
{
    // DUV's folder is missing but a folder above it exists: the dialog opens
    // there, not in the working folder with "DUV" typed in.
    QTemporaryDir drive;
    QVERIFY(QDir(drive.path()).mkdir(u"Arquivos de programas"_s));
    const QString existing = QDir(drive.path()).filePath(u"Arquivos de programas"_s);
    const QString missing = existing + u"/Korvani/DUV"_s;

    QString openedIn;
    QString typed = u"(not seen)"_s;
    ModalAnswer<QFileDialog> look([&](QFileDialog &dialog) {
        openedIn = dialog.directory().absolutePath();
        if (auto *name = dialog.findChild<QLineEdit *>(u"fileNameEdit"_s))
            typed = name->text();
        dialog.reject();
    });
    repair::ui::LocatePrompts prompts;
    QCOMPARE(prompts.openFileName(nullptr, u"Localize o diretório onde está o DUV"_s, missing,
                                  u"Arquivo DUV|duv.exe"_s),
             QString());
    QVERIFY(look.answered());
    QCOMPARE(openedIn, existing);
    QCOMPARE(typed, QString());

    QCOMPARE(repair::ui::LocatePrompts::startFolder(existing), existing);
    QCOMPARE(repair::ui::LocatePrompts::startFolder(u"DUV"_s), QDir::homePath());
}

void RepairWindowTest::closingBeforeRepairWritesNothing()
{
    Fixture f;
    const QMap<QString, QByteArray> before = TestFiles::snapshot(f.duvDir.path());
    f.locate();
    QCOMPARE(f.caption(), u"Recuperar o DUV"_s);
    QVERIFY(f.window->close());
    // The window is destroyed before the second snapshot, so anything written by its destructor
    // would be caught too.
    f.window.reset();
    QCOMPARE(TestFiles::snapshot(f.duvDir.path()), before);
}

void RepairWindowTest::busyWhileRepairing()
{
    Fixture f;
    QFile::resize(QDir(f.dados()).filePath(f.summary.movements.at(0).folderName +
                                           u"/ApuracaoCreditoImposto.cds"_s),
                  5);
    f.locate();
    bool busySeen = false;
    qsizetype askedWhenPressedAgain = -1;
    f.prompts.onAsk = [&](const ScriptedPrompts::Asked &asked) {
        if (asked.text == u"1"_s + TableRebuild::FailureMessage) {
            // The button is usable again, but the repair is not over.
            const qsizetype before = f.prompts.asked.size();
            QTest::mouseClick(f.window->BitBtn1, Qt::LeftButton);
            askedWhenPressedAgain = f.prompts.asked.size() - before;
        }
        if (!asked.text.startsWith(u"Erro: Não carreguei"_s))
            return;
        busySeen = !f.window->BitBtn1->isEnabled() && f.window->Animate1->isVisible() &&
                   f.window->Animate1->isActive() && QApplication::overrideCursor() &&
                   QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    };
    f.press();
    QVERIFY(busySeen);
    QCOMPARE(askedWhenPressedAgain, 0);
    QCOMPARE(f.prompts.messages().last(), u"1"_s + TableRebuild::FailureMessage);
    // With failures the repair still ends normally.
    QCOMPARE(f.caption(), u"Finalizar"_s);
    QVERIFY(!QApplication::overrideCursor());
}

// The press returns at once: the repair goes on on a worker, the window
// disabled and not to be closed, the grids off the lists until it ends.
void RepairWindowTest::repairRunsBesideTheWindow()
{
    Fixture f;
    f.locate();
    QTest::mouseClick(f.window->BitBtn1, Qt::LeftButton);
    QVERIFY(f.window->isRepairing());
    QVERIFY(!f.window->BitBtn1->isEnabled());
    QCOMPARE(f.window->DBGrid1->model() == f.window->dsC(), false);
    QCOMPARE(f.window->DBGrid2->model() == f.window->dsM(), false);
    QVERIFY(!f.window->close());
    QCOMPARE(f.prompts.messages(), QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(!f.window->isRepairing(), 60000);
    QCOMPARE(f.prompts.messages(), QStringList{TableRebuild::SuccessMessage});
    QVERIFY(f.window->isVisible());
    QVERIFY(f.window->BitBtn1->isEnabled());
    QCOMPARE(f.window->DBGrid1->model(), f.window->dsC());
    QCOMPARE(f.window->DBGrid2->model(), f.window->dsM());
    QCOMPARE(f.window->DBGrid2->verticalHeader()->count(), int(f.summary.movements.size()));
}

void RepairWindowTest::stopGoesBackToLocate()
{
    Fixture f;
    const QString clean = QDir(f.dados()).filePath(u"cdsLimpos/VersaoDados.cds"_s);
    QFile cleanFile(clean);
    QVERIFY(cleanFile.open(QIODevice::ReadOnly));
    const QByteArray version = cleanFile.readAll();
    cleanFile.close();
    QVERIFY(!version.isEmpty());
    QVERIFY(QFile::remove(clean));
    f.locate();
    f.press();
    // Reported by the general error report, the window usable again.
    QCOMPARE(f.prompts.asked.last().kind, ScriptedPrompts::Kind::Message);
    QCOMPARE(f.prompts.asked.last().caption, Title);
    QCOMPARE(f.prompts.asked.last().icon, Prompts::Icon::Error);
    QVERIFY(f.prompts.asked.last().text.contains(u"Não há versão dos dados"_s));
    QVERIFY(f.window->BitBtn1->isEnabled());
    QVERIFY(!f.window->Animate1->isVisible());
    QVERIFY(!f.window->Animate1->isActive());
    QVERIFY(!QApplication::overrideCursor());
    // Nothing was replaced: the backup made before the stop is gone.
    QCOMPARE(backups(f.duvDir.path()).size(), 0);
    // DUV is to be located again.
    QCOMPARE(f.caption(), u"Localizar o DUV"_s);
    QCOMPARE(f.memo(), Prompts::shownText(TForm1::LocateText));
    QCOMPARE(f.window->Label1->text(), QString());
    QCOMPARE(f.window->PastaDUV(), QString());

    // Mended, the installation is located again from where it was found and
    // repaired.
    QFile restored(clean);
    QVERIFY(restored.open(QIODevice::WriteOnly));
    QCOMPARE(restored.write(version), version.size());
    restored.close();
    const qsizetype asked = f.prompts.asked.size();
    f.prompts.answer(QDir(f.duvDir.path()).filePath(u"duv.exe"_s));
    f.press();
    QCOMPARE(f.prompts.asked.size(), asked + 1);
    QCOMPARE(f.prompts.asked.last().initial, QDir::cleanPath(f.duvDir.path()));
    QCOMPARE(f.caption(), u"Recuperar o DUV"_s);
    f.press();
    QCOMPARE(f.prompts.messages().last(), TableRebuild::SuccessMessage);
    QCOMPARE(f.caption(), u"Finalizar"_s);
    QCOMPARE(f.window->dsM()->rowCount(), int(f.summary.movements.size()));
}

void RepairWindowTest::gridsShowListsAtEveryMessage()
{
    // While a message box waits, the grids show every row the lists hold.
    DemoInstallation::Options options = threeTaxpayers();
    options.taxpayers = 8;
    Fixture f(options);
    // Every second folder fails, and each failure brings a message, which gives the hook several
    // moments during the walk at which to compare.
    f.breakMovements(2);
    f.locate();
    const TForm1 &window = *f.window;
    QStringList seen;
    QStringList expected;
    f.prompts.onAsk = [&](const ScriptedPrompts::Asked &asked) {
        if (asked.kind != ScriptedPrompts::Kind::Message)
            return;
        // The header's count is what the view has taken in, which can lag behind the model. It is
        // compared with the rows of the lists themselves, read at the same moment.
        const auto shown = [](const TableGrid *grid) { return grid->verticalHeader()->count(); };
        seen << u"%1 %2"_s.arg(shown(f.window->DBGrid1)).arg(shown(f.window->DBGrid2));
        expected
            << u"%1 %2"_s.arg(window.cdsDestinoC().rowCount()).arg(window.cdsDestinoM().rowCount());
    };
    f.press();
    // Without enough messages the two lists could be equal because both are short or empty.
    QVERIFY(f.prompts.messages().size() >= 4);
    QCOMPARE(seen, expected);
}

void RepairWindowTest::columnsFitTheirValues()
{
    // Registrations of 14 digits, long names: no cell is cut, neither in
    // sight while a message box waits, nor anywhere after the repair.
    DemoInstallation::Options options = threeTaxpayers();
    options.awkwardCases = true;
    Fixture f(options);
    f.breakMovements(3);
    f.locate();
    QStringList cutWhileAsked;
    f.prompts.onAsk = [&](const ScriptedPrompts::Asked &asked) {
        if (asked.kind != ScriptedPrompts::Kind::Message)
            return;
        // The taxpayer page is in front during the repair, so its grid is the one measured while a
        // box waits, and just for the rows in sight.
        const auto [first, last] = rowsInSight(f.window->DBGrid1);
        cutWhileAsked << cutCells(f.window->DBGrid1, first, last);
    };
    f.press();
    QCOMPARE(f.caption(), u"Finalizar"_s);
    QCOMPARE(cutWhileAsked, QStringList());
    for (int tab = 0; tab < 2; ++tab) {
        // The page is brought to the front before its grid is measured, since a hidden page need
        // not have been laid out.
        f.window->PageControl1->setCurrentIndex(tab);
        const TableGrid *grid = tab == 0 ? f.window->DBGrid1 : f.window->DBGrid2;
        // The options ask for 3 taxpayers, so more than 3 rows in the first grid shows that the
        // awkward cases reached the list.
        QVERIFY(grid->model()->rowCount() > 3);
        QCOMPARE(cutCells(grid, 0, grid->model()->rowCount() - 1), QStringList());
    }
}

// Two windows on one DUV folder: while the first is open after its repair
// (its "Finalizar" writes the lists again), the second's repair is refused,
// names who holds the folder and writes nothing; once the first has closed
// it runs.
void RepairWindowTest::oneRepairAtATime()
{
    Fixture f;
    f.locate();
    f.press();
    QCOMPARE(f.caption(), u"Finalizar"_s);
    const QMap<QString, QByteArray> before = TestFiles::snapshot(f.duvDir.path());

    ScriptedPrompts prompts;
    TForm1 second(prompts, f.programDir.path());
    second.show();
    prompts.answer(QDir(f.duvDir.path()).filePath(u"duv.exe"_s));
    for (int i = 0; i < 3; ++i)
        press(second);
    QCOMPARE(second.BitBtn1->text(), u"Recuperar o DUV"_s);
    QCOMPARE(prompts.messages().size(), 1);
    const QString message = prompts.messages().first();
    QVERIFY2(message.startsWith(
                 u"Outra recuperação das tabelas do DUV em \"%1\" está em andamento (%2, "_s.arg(
                     QDir::toNativeSeparators(QDir::cleanPath(f.duvDir.path())),
                     QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName())),
             qPrintable(message));
    QVERIFY2(message.contains(u"processo %1)"_s.arg(QCoreApplication::applicationPid())),
             qPrintable(message));
    QVERIFY(second.BitBtn1->isEnabled());
    QCOMPARE(TestFiles::snapshot(f.duvDir.path()), before);

    f.press();
    QVERIFY(!f.window->isVisible());
    press(second);
    QCOMPARE(prompts.messages().last(), TableRebuild::SuccessMessage);
    QCOMPARE(second.BitBtn1->text(), u"Finalizar"_s);
}

// After a repair that stopped in its final step, the tabs do not show the
// rebuilt lists as if they were DUV's tables now.
void RepairWindowTest::stopClearsTheLists()
{
    Fixture f;
    QVERIFY(QFile::remove(QDir(f.dados()).filePath(u"Mascara.cds"_s)));
    QVERIFY(QDir(f.dados()).mkdir(u"Mascara.cds"_s));
    f.locate();
    f.press();
    QVERIFY2(f.prompts.messages().last().contains(u"Não foi possível substituir a tabela"_s),
             qPrintable(f.prompts.messages().last()));
    QCOMPARE(f.caption(), u"Localizar o DUV"_s);
    QCOMPARE(f.window->dsC()->rowCount(), 0);
    QCOMPARE(f.window->dsM()->rowCount(), 0);
    QCOMPARE(f.window->DBGrid1->verticalHeader()->count(), 0);
    QCOMPARE(f.window->DBGrid2->verticalHeader()->count(), 0);
}

// A folder that is not DUV's (no clean copies) is refused before the repair
// lock is written into it.
void RepairWindowTest::refusedFolderGetsNoLock()
{
    Fixture f;
    QVERIFY(QDir(QDir(f.dados()).filePath(u"cdsLimpos"_s)).removeRecursively());
    const QMap<QString, QByteArray> before = TestFiles::snapshot(f.duvDir.path());
    f.locate();
    f.press();
    QVERIFY2(f.prompts.messages().last().contains(u"cdsLimpos\" não existe"_s),
             qPrintable(f.prompts.messages().last()));
    QVERIFY(!QFileInfo::exists(QDir(f.duvDir.path()).filePath(u"RecuperaTabelas.lock"_s)));
    QCOMPARE(TestFiles::snapshot(f.duvDir.path()), before);
}

void RepairWindowTest::textsFitTheMemo_data()
{
    QTest::addColumn<int>("presses");
    QTest::newRow("introduction") << 0;
    QTest::newRow("locate guidance") << 1;
    QTest::newRow("DUV located") << 2;
    QTest::newRow("closing text, with the backup's folder") << 3;
}

// Each text of the wizard is read whole without scrolling: DUV in a folder
// as deep as its default one, the backup's folder named in the closing text.
void RepairWindowTest::textsFitTheMemo()
{
    QFETCH(int, presses);
    QTemporaryDir dir;
    const QString duv = dir.filePath(u"Arquivos de programas/Korvani/DUV"_s);
    DemoInstallation::write(duv, threeTaxpayers());
    QTemporaryDir program;
    ScriptedPrompts prompts;
    TForm1 window(prompts, program.path());
    window.show();
    prompts.answer(QDir(duv).filePath(u"duv.exe"_s));
    for (int i = 0; i < presses; ++i)
        press(window);
    if (presses == 3) {
        QCOMPARE(window.BitBtn1->text(), u"Finalizar"_s);
        QVERIFY(window.Memo1->toPlainText().contains(u"Dados_antes_da_correcao_"_s));
    }
    QCoreApplication::processEvents();
    QCOMPARE(window.Memo1->verticalScrollBar()->maximum(), 0);
    // The button and the animation stand beside the text, not over it.
    QVERIFY(!window.Memo1->geometry().intersects(window.BitBtn1->geometry()));
    QVERIFY(!window.Memo1->geometry().intersects(window.Animate1->geometry()));
    QVERIFY(!window.Animate1->geometry().intersects(window.BitBtn1->geometry()));
    QVERIFY(window.Label1->geometry().bottom() < window.PageControl1->geometry().top());
}

void RepairWindowTest::f1ShowsHelp()
{
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QTest::keyClick(f.window.get(), Qt::Key_F1);
    QCOMPARE(f.prompts.asked.size(), 1);
    QCOMPARE(f.prompts.asked.last().kind, ScriptedPrompts::Kind::Message);
    QCOMPARE(f.prompts.asked.last().text, TForm1::HelpText);
    // The wizard's step is unchanged.
    QCOMPARE(f.caption(), u"Avançar"_s);
}

// The test class is declared in this source, so the moc output has to be included below it for its
// slots to be found.
DUV_WINDOW_TEST_MAIN(RepairWindowTest)
#include "RepairWindowTest.moc"
