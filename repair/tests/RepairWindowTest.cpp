#include "RepairWindow.h"

#include "BusyAnimation.h"
#include "DemoInstallation.h"
#include "ScriptedPrompts.h"
#include "TableGrid.h"
#include "TableModel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using RecuperaTabelas::TableRebuild;
using RecuperaTabelas::TForm1;

namespace {

const QString Title = u"Reparador de tabelas DUV - 1.0.1"_s;

QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            files.insert(QDir(folder).relativeFilePath(file.fileName()), file.readAll());
    }
    return files;
}

/// A demo installation and the window, shown, with scripted prompts.
struct Fixture
{
    Fixture()
    {
        DemoInstallation::Options options;
        options.taxpayers = 3;
        options.minProducts = options.maxProducts = 0;
        summary = DemoInstallation::write(duvDir.path(), options);
        window = std::make_unique<TForm1>(prompts, programDir.path());
        window->show();
    }

    QString dados() const { return QDir(duvDir.path()).filePath(u"Dados"_s); }
    QString caption() const { return window->BitBtn1->text(); }
    QString memo() const { return window->Memo1->toPlainText(); }
    void press() { QTest::mouseClick(window->BitBtn1, Qt::LeftButton); }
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
    std::unique_ptr<TForm1> window;
};

QStringList backups(const QString &duvFolder)
{
    return QDir(duvFolder).entryList({u"Dados_antes_da_correcao_*"_s}, QDir::Dirs);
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
    void typedNameIsAccepted();
    void closingBeforeRepairWritesNothing();
    void busyWhileRepairing();
    void stopEndsBusyState();
    void oneRepairAtATime();
};

void RepairWindowTest::startsWithIntroduction()
{
    Fixture f;
    QCOMPARE(f.window->windowTitle(), Title);
    QCOMPARE(f.window->size(), QSize(620, 410));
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

void RepairWindowTest::fourPressesRepair()
{
    Fixture f;
    QAbstractItemModelTester testerC(f.window->dsC(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester testerM(f.window->dsM(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest);

    f.press();
    QCOMPARE(f.caption(), u"Localizar o DUV"_s);
    QCOMPARE(f.memo(), Prompts::shownText(TForm1::LocateText));
    QCOMPARE(f.prompts.asked.size(), 0);

    f.prompts.answer(QDir(f.duvDir.path()).filePath(u"duv.exe"_s));
    f.press();
    QCOMPARE(f.prompts.asked.size(), 1);
    const ScriptedPrompts::Asked &dialog = f.prompts.asked.first();
    QCOMPARE(dialog.kind, ScriptedPrompts::Kind::OpenFile);
    QCOMPARE(dialog.caption, u"Localize o diretório onde está o DUV"_s);
    QCOMPARE(dialog.filter, u"Arquivo DUV|duv.exe"_s);
    QCOMPARE(f.caption(), u"Recuperar o DUV"_s);
    QCOMPARE(f.window->PastaDUV(), QDir::cleanPath(f.duvDir.path()));
    QCOMPARE(f.window->Label1->text(),
             u"Local do DUV: "_s + QDir::toNativeSeparators(QDir::cleanPath(f.duvDir.path())));
    QCOMPARE(f.window->walkList(), TableRebuild::walkList(f.duvDir.path()));
    QCOMPARE(f.memo(), Prompts::shownText(TForm1::LocatedText));

    f.press();
    QCOMPARE(f.prompts.messages(), QStringList{TableRebuild::SuccessMessage});
    QCOMPARE(f.caption(), u"Finalizar"_s);
    QVERIFY(f.memo().startsWith(TableRebuild::ClosingText));
    QVERIFY(f.memo().contains(QDir::toNativeSeparators(f.duvDir.path())));
    QVERIFY(f.window->BitBtn1->isEnabled());
    QVERIFY(!f.window->Animate1->isVisible());
    QCOMPARE(f.window->dsC()->rowCount(), 3);
    QCOMPARE(f.window->dsM()->rowCount(), int(f.summary.movements.size()));
    QCOMPARE(f.window->dsC()->columnCount(), 37);
    QCOMPARE(f.window->dsM()->columnCount(), 16);

    f.press();
    QVERIFY(!f.window->isVisible());
    QCOMPARE(Table::fromFile(QDir(f.dados()).filePath(u"Movimento.cds"_s)).rowCount(),
             int(f.summary.movements.size()));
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
    QCOMPARE(f.prompts.asked.size(), 2);
    QCOMPARE(f.caption(), u"Localizar o DUV"_s);
}

void RepairWindowTest::typedNameIsAccepted()
{
    // A name that exists nowhere: its folder is DUV's folder all the same,
    // and the repair then stops at the data version, reported.
    Fixture f;
    const QString elsewhere = QDir(f.programDir.path()).filePath(u"outro"_s);
    f.press();
    f.prompts.answer(elsewhere + u"/DUV.EXE"_s);
    f.press();
    QCOMPARE(f.caption(), u"Recuperar o DUV"_s);
    QCOMPARE(f.window->PastaDUV(), QDir::cleanPath(elsewhere));
    QCOMPARE(f.window->walkList(), QStringList());
    f.press();
    QCOMPARE(f.caption(), u"Recuperar o DUV"_s);
    QCOMPARE(f.prompts.asked.last().icon, Prompts::Icon::Error);
    QVERIFY(!QFileInfo::exists(elsewhere));
}

void RepairWindowTest::closingBeforeRepairWritesNothing()
{
    Fixture f;
    const QMap<QString, QByteArray> before = snapshot(f.duvDir.path());
    f.locate();
    QCOMPARE(f.caption(), u"Recuperar o DUV"_s);
    QVERIFY(f.window->close());
    f.window.reset();
    QCOMPARE(snapshot(f.duvDir.path()), before);
}

void RepairWindowTest::busyWhileRepairing()
{
    Fixture f;
    QFile::resize(QDir(f.dados()).filePath(f.summary.movements.at(0).folderName +
                                           u"/ApuracaoCreditoImposto.cds"_s),
                  5);
    f.locate();
    bool busySeen = false;
    f.prompts.onAsk = [&](const ScriptedPrompts::Asked &asked) {
        if (!asked.text.startsWith(u"Erro: Não carreguei"_s))
            return;
        busySeen = !f.window->BitBtn1->isEnabled() && f.window->Animate1->isVisible() &&
                   f.window->Animate1->isActive() && QApplication::overrideCursor() &&
                   QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    };
    f.press();
    QVERIFY(busySeen);
    QCOMPARE(f.prompts.messages().last(), u"1"_s + TableRebuild::FailureMessage);
    // With failures the repair still ends normally.
    QCOMPARE(f.caption(), u"Finalizar"_s);
    QVERIFY(!QApplication::overrideCursor());
}

void RepairWindowTest::stopEndsBusyState()
{
    Fixture f;
    QVERIFY(QFile::remove(QDir(f.dados()).filePath(u"cdsLimpos/VersaoDados.cds"_s)));
    f.locate();
    f.press();
    // Reported by the general error report, and the window usable again.
    QCOMPARE(f.prompts.asked.last().kind, ScriptedPrompts::Kind::Message);
    QCOMPARE(f.prompts.asked.last().caption, Title);
    QCOMPARE(f.prompts.asked.last().icon, Prompts::Icon::Error);
    QVERIFY(f.prompts.asked.last().text.contains(u"Não há versão dos dados"_s));
    QCOMPARE(f.caption(), u"Recuperar o DUV"_s);
    QVERIFY(f.window->BitBtn1->isEnabled());
    QVERIFY(!f.window->Animate1->isVisible());
    QVERIFY(!f.window->Animate1->isActive());
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(backups(f.duvDir.path()).size(), 1);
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
    const QMap<QString, QByteArray> before = snapshot(f.duvDir.path());

    ScriptedPrompts prompts;
    TForm1 second(prompts, f.programDir.path());
    second.show();
    prompts.answer(QDir(f.duvDir.path()).filePath(u"duv.exe"_s));
    for (int press = 0; press < 3; ++press)
        QTest::mouseClick(second.BitBtn1, Qt::LeftButton);
    QCOMPARE(second.BitBtn1->text(), u"Recuperar o DUV"_s);
    QCOMPARE(prompts.messages().size(), 1);
    const QString message = prompts.messages().first();
    QVERIFY2(message.startsWith(
                 u"Outra recuperação das tabelas do DUV em \"%1\" está em andamento (%2, "_s.arg(
                     QDir::toNativeSeparators(QDir::cleanPath(f.duvDir.path())),
                     QFileInfo(QCoreApplication::applicationFilePath()).fileName())),
             qPrintable(message));
    QVERIFY2(message.contains(u"processo %1)"_s.arg(QCoreApplication::applicationPid())),
             qPrintable(message));
    QVERIFY(second.BitBtn1->isEnabled());
    QCOMPARE(snapshot(f.duvDir.path()), before);

    f.press();
    QVERIFY(!f.window->isVisible());
    QTest::mouseClick(second.BitBtn1, Qt::LeftButton);
    QCOMPARE(prompts.messages().last(), TableRebuild::SuccessMessage);
    QCOMPARE(second.BitBtn1->text(), u"Finalizar"_s);
}

QTEST_MAIN(RepairWindowTest)
#include "RepairWindowTest.moc"
