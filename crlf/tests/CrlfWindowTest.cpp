#include "CrlfWindow.h"

#include "ScriptedPrompts.h"

#include "WindowTestMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using crlf::ui::TForm1;

class CrlfWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void startsWithPromptAndLayout();
    void workedExampleThroughTheButton();
    void cancelledDialogChangesNothing();
    void dialogStartsInTheLastFolder();
    void f1ShowsTheHelp();
    void missingFileLeavesOnlyTheHeader();
    void unwritableCopyGoesToErrorReport();
    void stoppedMidwayLeavesNoCopy_data();
    void stoppedMidwayLeavesNoCopy();

private:
    QString writeFile(const QString &name, const QByteArray &data);
    /// Clicks the button and waits until the run it started, if any, has
    /// shown its outcome.
    [[nodiscard]] static bool click(TForm1 &window)
    {
        QTest::mouseClick(window.Button1, Qt::LeftButton);
        return QTest::qWaitFor([&] { return !window.isWorking(); }, 60000);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void CrlfWindowTest::initTestCase()
{
    QCoreApplication::setApplicationName(crlf::ui::ProgramTitle);
}

void CrlfWindowTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

QString CrlfWindowTest::writeFile(const QString &name, const QByteArray &data)
{
    const QString path = m_dir->filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return path;
}

void CrlfWindowTest::startsWithPromptAndLayout()
{
    ScriptedPrompts prompts;
    TForm1 window(prompts);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), crlf::ui::ProgramTitle);
    QCOMPARE(window.RichEdit1->toPlainText(),
             u"Escolha seu arquivo texto a ser verificado, clicando no botão abaixo."_s);
    QCOMPARE(window.size(), QSize(223, 316));
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QCOMPARE(window.RichEdit1->geometry(), QRect(8, 4, 209, 276));
    QCOMPARE(window.Button1->geometry(), QRect(9, 283, 113, 25));
    QCOMPARE(window.Button1->text(), u"Abrir arquivo"_s);
    QVERIFY(!window.RichEdit1->isReadOnly());
    QCOMPARE(window.RichEdit1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(window.findChild<QPushButton *>(u"Button1"_s), window.Button1);
}

void CrlfWindowTest::workedExampleThroughTheButton()
{
    const QString path = writeFile(u"x.txt"_s, "10AB\r\n11CD\n  \r\n\r\n50EF\r\r\n60GH");
    ScriptedPrompts prompts;
    prompts.answer(path);
    TForm1 window(prompts);
    window.show();
    bool disabledDuringRun = false;
    bool busyDuringRun = false;
    prompts.onAsk = [&](const ScriptedPrompts::Asked &asked) {
        if (asked.text == u"Terminou"_s) {
            disabledDuringRun = !window.Button1->isEnabled();
            busyDuringRun = QGuiApplication::overrideCursor() != nullptr;
        }
    };
    QVERIFY(click(window));

    QCOMPARE(prompts.asked.size(), 2);
    const auto &dialog = prompts.asked[0];
    QCOMPARE(dialog.kind, ScriptedPrompts::Kind::OpenFile);
    QCOMPARE(dialog.caption, u"Escolha seu arquivo texto a ser verificado"_s);
    QCOMPARE(dialog.filter, u"Arquivo texto (*.txt)|*.txt"_s);
    QCOMPARE(prompts.asked[1].text, u"Terminou"_s);
    QCOMPARE(prompts.asked[1].buttons, Prompts::Buttons::Ok);
    QVERIFY(disabledDuringRun);
    QVERIFY(!busyDuringRun);
    QVERIFY(window.Button1->isEnabled());

    const QString copy = m_dir->filePath(u"CorrigeCRLF_x.txt"_s);
    QCOMPARE(
        window.RichEdit1->toPlainText(),
        u"Linha\t\tSeqüência\n2\t\tLF\n5\t\tCRCRLF\n\nSeu arquivo corrigido e salvo com o nome \n"_s +
            QDir::toNativeSeparators(copy));
    QFile result(copy);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), QByteArray("10AB\r\n11CD\r\n50EF\r\n60GH\r\n"));
}

void CrlfWindowTest::cancelledDialogChangesNothing()
{
    ScriptedPrompts prompts;
    prompts.cancel();
    TForm1 window(prompts);
    window.show();
    const QString before = window.RichEdit1->toPlainText();
    QVERIFY(click(window));
    QCOMPARE(prompts.asked.size(), 1);
    QCOMPARE(window.RichEdit1->toPlainText(), before);
}

void CrlfWindowTest::dialogStartsInTheLastFolder()
{
    const QString path = writeFile(u"x.txt"_s, "10AB\r\n");
    ScriptedPrompts prompts;
    prompts.answer(path).answer(Prompts::Answer::Ok).cancel();
    TForm1 window(prompts);
    window.show();
    QVERIFY(click(window));
    // The first time in the user's documents, then where the last file was.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QVERIFY(!documents.isEmpty());
    QCOMPARE(prompts.asked[0].initial, documents);
    QCOMPARE(prompts.asked[1].text, u"Terminou"_s);
    QVERIFY(click(window));
    QCOMPARE(prompts.asked.size(), 3);
    QCOMPARE(prompts.asked[2].kind, ScriptedPrompts::Kind::OpenFile);
    QCOMPARE(prompts.asked[2].initial, m_dir->path());
}

void CrlfWindowTest::f1ShowsTheHelp()
{
    ScriptedPrompts prompts;
    TForm1 window(prompts);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QString report = window.RichEdit1->toPlainText();
    QTest::keyClick(window.RichEdit1, Qt::Key_F1);
    QCOMPARE(prompts.asked.size(), 1);
    QCOMPARE(prompts.asked[0].kind, ScriptedPrompts::Kind::Message);
    QCOMPARE(prompts.asked[0].caption, u"Ajuda"_s);
    QVERIFY(prompts.asked[0].text.contains(u"\"Abrir arquivo\""_s));
    QVERIFY(prompts.asked[0].text.contains(u"\"CorrigeCRLF_\""_s));
    QCOMPARE(window.RichEdit1->toPlainText(), report);
}

void CrlfWindowTest::missingFileLeavesOnlyTheHeader()
{
    ScriptedPrompts prompts;
    prompts.answer(m_dir->filePath(u"sumiu.txt"_s));
    TForm1 window(prompts);
    window.show();
    QVERIFY(click(window));
    QCOMPARE(prompts.asked.size(), 1);
    QCOMPARE(window.RichEdit1->toPlainText(), u"Linha\t\tSeqüência"_s);
}

void CrlfWindowTest::unwritableCopyGoesToErrorReport()
{
    const QString path = writeFile(u"x.txt"_s, "a\nb\r\n");
    QVERIFY(QDir(m_dir->path()).mkdir(u"CorrigeCRLF_x.txt"_s));
    ScriptedPrompts prompts;
    prompts.answer(path);
    TForm1 window(prompts);
    window.show();
    QVERIFY(click(window));

    QCOMPARE(prompts.asked.size(), 2);
    const auto &error = prompts.asked[1];
    QCOMPARE(error.icon, Prompts::Icon::Error);
    QCOMPARE(error.caption, crlf::ui::ProgramTitle);
    QVERIFY2(error.text.contains(u"CorrigeCRLF_x.txt"_s), qPrintable(error.text));
    QVERIFY(!prompts.messages().contains(u"Terminou"_s));
    QCOMPARE(window.RichEdit1->toPlainText(), u"Linha\t\tSeqüência\n1\t\tLF"_s);
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(window.Button1->isEnabled());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("a\nb\r\n"));
}

void CrlfWindowTest::stoppedMidwayLeavesNoCopy_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancelar") << u"cancel"_s;
    QTest::newRow("window closed") << u"close"_s;
    QTest::newRow("window destroyed") << u"destroy"_s;
}

void CrlfWindowTest::stoppedMidwayLeavesNoCopy()
{
    QFETCH(QString, how);
    // Big enough that the run is far from its end when it is stopped, right
    // after it started.
    QByteArray text = QByteArray("0123456789abcdef\r\n").repeated(3 << 20);
    text.prepend("sem CR\n");
    const QString path = writeFile(u"x.txt"_s, text);
    ScriptedPrompts prompts;
    prompts.answer(path);
    auto window = std::make_unique<TForm1>(prompts);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *progress = window->findChild<QWidget *>(u"workProgress"_s);
    auto *cancel = window->findChild<QPushButton *>(u"workCancel"_s);
    QVERIFY(progress && cancel);

    QTest::mouseClick(window->Button1, Qt::LeftButton);
    QVERIFY(window->isWorking());
    QVERIFY(!window->Button1->isEnabled());
    QVERIFY(!progress->isVisible()); // not before the work has taken a while
    if (how == u"cancel"_s)
        cancel->click();
    else if (how == u"close"_s)
        window->close();
    else
        window.reset(); // waits for the worker: no crash, nothing left behind
    if (window) {
        QVERIFY(QTest::qWaitFor([&] { return !window->isWorking(); }, 60000));
        QVERIFY(window->Button1->isEnabled());
        QVERIFY(!progress->isVisible());
        QVERIFY(window->RichEdit1->toPlainText().startsWith(u"Linha\t\tSeqüência"_s));
        QVERIFY(!window->RichEdit1->toPlainText().contains(u"Seu arquivo corrigido"_s));
    }
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(prompts.messages(), QStringList());
    // The chosen file alone: no copy, no temporary file.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"x.txt"_s});
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.size(), text.size());
}

DUV_WINDOW_TEST_MAIN(CrlfWindowTest)
#include "CrlfWindowTest.moc"
