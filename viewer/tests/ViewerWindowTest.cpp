#include "ViewerWindow.h"

#include "FieldLocator.h"
#include "FindDialog.h"
#include "LayoutTable.h"
#include "LayoutTableModel.h"
#include "ScriptedPrompts.h"
#include "StatusPanels.h"
#include "SuiteVersion.h"
#include "TextEditor.h"
#include "ValidationRules.h"

#include "WindowTestMain.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;
using namespace viewer;
using namespace viewer::ui;

namespace {

// A reference rather than a copy: copying the string during static initialization could read it
// before its own unit has built it.
const QString &Title = viewer::ui::ProgramTitle;

// Pads the start text with digits that show their own position: the character at zero-based index
// i is i % 10. So filled("10", 127) begins "10234567890123", its next zero after the record type
// is at index 10, and indexes 95-96 hold "56". Tests take their expected values from this. A start
// already as long as the length comes back unchanged.
QByteArray filled(const QByteArray &start, int length)
{
    // The pattern starts from the size of the start text, so a longer start such as "60M" takes
    // the place of the first digits and the rest stay aligned with their columns.
    QByteArray line = start;
    while (line.size() < length)
        line += char('0' + line.size() % 10);
    return line;
}

/// A small fiscal file: lines 1-6 are types 10, 11, 60 M, 88/10/20, 50 and
/// 90 (longer than its layout); "CNPJ" occurs in line 5 only (in the last
/// field), "MARIA" in line 4.
QByteArray fiscalFile()
{
    // The text lengths are 127, 126, 170, 30, 244 and 140 characters. The last line also ends in a
    // line break, so the editor counts seven lines, the seventh empty. Tests use that empty line
    // as one that has no layout.
    return filled("10", 127) + "\r\n" + filled("11", 126) + "\r\n" + filled("60M", 170) + "\r\n" +
           "880000000011020MARIA CONTADORA\r\n" + filled("50", 240) + "CNPJ\r\n" +
           filled("90", 140) + "\r\n";
}

} // namespace

/// DUVViewer's window driven as a user drives it: keys, mouse, menus, the
/// find dialog, drops; every box answered by ScriptedPrompts.
class ViewerWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() once, and init() and cleanup() around every test function and
    // every data row. A slot whose name ends in _data supplies the rows of the slot with the same
    // name, and its column names must match those fetched there.
    void initTestCase();
    void init();
    void cleanup();
    void startsWithNoFile();
    void gridShowsTheWholeTableReadOnly();
    void rulesOfTheCheckAreShownReadOnly();
    void ctrlAOpensAFileAndSelectsNothing();
    void oddFilesOpenAfterAMessage_data();
    void oddFilesOpenAfterAMessage();
    void unreadableFileChangesNothing();
    void statusFollowsTheCaret();
    void layoutPageFollowsTheLocator();
    void codedFieldsSayWhatTheValueMeans();
    void dropOpensTheFirstFileOnly();
    void savesAndSavesAs();
    void saveBeforeAnyFileIsReported();
    void undoBelongsToTheMenu();
    void ctrlTFixesRecord90AndCtrlZUndoesIt();
    void editCommandsWaitForAFile();
    void findSelectsTheFieldAndGoesOn();
    void findAsksToStartAgain();
    void enterInTheSearchBoxFindsNext_data();
    void enterInTheSearchBoxFindsNext();
    void goToLine_data();
    void goToLine();
    void asksBeforeLosingChanges_data();
    void asksBeforeLosingChanges();
    void replaceDialogReplaces();
    void replaceAsksBeforeChangingLineLengths_data();
    void replaceAsksBeforeChangingLineLengths();
    void exitAndAbout();
    void ctrlSSavesAndF1ShowsTheLayout();

private:
    QString writeFile(const QString &name, const QByteArray &data);
    void openWindow();
    // Clicks so that the caret lands at the given position, which also runs the field locator.
    // Setting the caret in the editor directly does not update the status bar.
    void clickAt(TextPosition at, Qt::MouseButton button = Qt::LeftButton);
    QString status() const;
    QByteArray readFile(const QString &path) const;

    // The order of these members matters: they are destroyed from last to first, so the window
    // goes before the prompts it uses and the folder goes last, as in cleanup().
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<TForm1> m_window;
    // Full path of the sample file, written anew by init(), so a test may overwrite it without
    // touching the next one.
    QString m_fiscal;
};

// The application name belongs to the whole process, so it is set once here and not for each
// window.
void ViewerWindowTest::initTestCase()
{
    QCoreApplication::setApplicationName(Title);
}

// The folder must exist before the sample file is written, and the prompts before the window,
// which is constructed with them.
void ViewerWindowTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_fiscal = writeFile(u"fiscal.txt"_s, fiscalFile());
    m_prompts = std::make_unique<ScriptedPrompts>();
    openWindow();
}

// Takes the fixture down in the reverse order of init(), so that the window never outlives the
// prompts it was given.
void ViewerWindowTest::cleanup()
{
    if (m_window) {
        // Many tests leave the text changed. Clearing the flag keeps the question about unsaved
        // changes from coming up while the window goes away. The window may be absent if init()
        // stopped early, hence the check around it.
        m_window->RichEdit1->setModified(false);
        m_window.reset();
    }
    m_prompts.reset();
    m_dir.reset();
}

// Key clicks and menu shortcuts work only in an active window, so this waits until the window is
// really exposed and active before it gives the focus to the editor. A window system that refuses
// activation fails here and not in some later key press.
void ViewerWindowTest::openWindow()
{
    m_window = std::make_unique<TForm1>(*m_prompts);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_window->RichEdit1->setFocus();
}

// Creates or overwrites a file in the test's folder and returns its full path. The bytes are
// written as they are, without line break translation. The file is closed when the function
// returns, so the caller can read it at once.
QString ViewerWindowTest::writeFile(const QString &name, const QByteArray &data)
{
    const QString path = m_dir->filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
    return path;
}

// Returns the raw bytes, so comparisons also cover line breaks and the encoding. The marker text
// for a file that cannot be opened makes a missing file differ from an empty one in a failed
// comparison.
QByteArray ViewerWindowTest::readFile(const QString &path) const
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

// Places the caret and scrolls first, because a click outside the visible part of the editor would
// hit nothing, and asks for the point only afterwards, because scrolling changes it.
void ViewerWindowTest::clickAt(TextPosition at, Qt::MouseButton button)
{
    TextEditor *editor = m_window->RichEdit1;
    editor->setCaret(at);
    editor->ensureCaretVisible();
    // One pixel to the right of the position and half a row down lies inside the cell that follows
    // it, so rounding cannot move the hit to the cell or row next to it.
    const QPoint point = editor->pointOf(at) + QPoint(1, int(editor->cellSize().height() / 2));
    QTest::mouseClick(editor->viewport(), button, {}, point);
}

// Joins the three panels of the first bar and the single one of the second, for example "Linha: 1
// | Coluna: 1-2 (2) | Registro Tipo: 10 | Campo: Tipo (10)". The third bar, with the meaning of
// coded values, is not part of it and is checked separately.
QString ViewerWindowTest::status() const
{
    return QStringList{m_window->StatusBar1->text(0), m_window->StatusBar1->text(1),
                       m_window->StatusBar1->text(2), m_window->StatusBar2->text(0)}
        .join(u" | "_s);
}

// Pins down the state before any file is open: page titles, panel sizes, captions, shortcuts and
// what is enabled. A new menu item or tool button that is meant to be there must be added to the
// lists here.
void ViewerWindowTest::startsWithNoFile()
{
    TForm1 &w = *m_window;
    QCOMPARE(w.windowTitle(), Title);
    QCOMPARE(w.PageControl1->count(), 2);
    QCOMPARE(w.PageControl1->tabText(0), u"Layout DUV - KQ 415/01"_s);
    QCOMPARE(w.PageControl1->tabText(1), u"Arquivo TXT - DUV"_s);
    QVERIFY(!w.PageControl1->isTabVisible(0));
    QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet2);
    // An empty document still counts as one line.
    QCOMPARE(w.RichEdit1->document().lineCount(), 1);
    QCOMPARE(w.RichEdit1->toPlainText(), QString());
    QCOMPARE(status(), u"Linha | Coluna | Registro Tipo: | Campo:"_s);
    QCOMPARE(w.StatusBar1->panel(0)->width(), 100);
    QCOMPARE(w.StatusBar1->panel(1)->width(), 150);
    QVERIFY(w.StatusBar1->panel(2)->width() >= 130); // the last panel takes the rest
    QVERIFY(w.StatusBar2->panel(0)->width() >= 300);
    // The two bars are stacked, with the field name below the line, column and record type.
    QVERIFY(w.StatusBar1->geometry().bottom() < w.StatusBar2->geometry().top());

    // Menus, captions, shortcuts.
    QCOMPARE(w.menuBar()->actions().size(), 3);
    QCOMPARE(w.Arquivo1->title(), u"&Arquivo"_s);
    QCOMPARE(w.Editar1->title(), u"&Editar"_s);
    QCOMPARE(w.Ajuda1->title(), u"Aj&uda"_s);
    // The captions are compared with their "&" marks, so a changed access key also fails. An empty
    // braces entry means that the item has no shortcut.
    const QList<std::tuple<QAction *, QString, QKeySequence>> items = {
        {w.Abrir1, u"&Abrir ..."_s, QKeySequence(u"Ctrl+A"_s)},
        {w.Salvar1, u"&Salvar"_s, QKeySequence(u"Ctrl+B"_s)},
        {w.SalvarComo1, u"Salvar &Como ..."_s, {}},
        {w.Sair1, u"Sai&r"_s, {}},
        {w.Desfazer1, u"&Desfazer"_s, QKeySequence(u"Ctrl+Z"_s)},
        {w.Localizar1, u"&Localizar ..."_s, QKeySequence(u"Ctrl+F"_s)},
        {w.LocalizarProxima1, u"Localizar &Próxima"_s, QKeySequence(u"F3"_s)},
        {w.Substituir1, u"&Substituir ..."_s, QKeySequence(u"Ctrl+H"_s)},
        {w.IrParaLinha1, u"&Ir para Linha nº ..."_s, {}},
        {w.CorrigirTotais901, u"Corrigir &totais do registro 90"_s, QKeySequence(u"Ctrl+T"_s)},
        {w.LayoutDUVPort41520011, u"Layout DUV Port. 415/2001"_s, {}},
        {w.RegrasValidacao1, u"&Regras da validação"_s, {}},
        {w.Sobre1, u"&Sobre"_s, {}},
    };
    for (const auto &[action, caption, shortcut] : items) {
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->shortcut(), shortcut);
    }
    // The layout item is checkable and follows whether the layout page is shown, and the page
    // starts hidden.
    QVERIFY(!w.LayoutDUVPort41520011->isChecked());

    // Enabled states: only the open button and the menus but "Editar".
    QVERIFY(w.Arquivo1->menuAction()->isEnabled() && w.Ajuda1->menuAction()->isEnabled());
    QVERIFY(!w.Editar1->menuAction()->isEnabled());
    for (QAction *a : w.Arquivo1->actions() + w.Ajuda1->actions())
        QVERIFY(a->isEnabled());
    // The separators are recorded as "|", so one comparison checks both the order of the buttons
    // and how they are grouped.
    QStringList hints;
    QStringList enabled;
    for (QAction *a : w.ToolBar1->actions()) {
        if (a->isSeparator()) {
            hints << u"|"_s;
            continue;
        }
        hints << a->toolTip();
        if (a->isEnabled())
            enabled << a->toolTip();
        QCOMPARE(w.ToolBar1->widgetForAction(a)->size(), QSize(33, 25));
        QVERIFY(!a->icon().isNull());
    }
    QCOMPARE(hints,
             (QStringList{u"|"_s, u"Abrir"_s, u"Salvar"_s, u"Salvar Como"_s, u"|"_s, u"Localizar"_s,
                          u"Localizar Próxima"_s, u"Substituir"_s, u"|"_s, u"Ir para linha nº"_s}));
    // With no file open only the open button may be used; the rest are enabled by opening a file,
    // as the Ctrl+A test checks.
    QCOMPARE(enabled, QStringList{u"Abrir"_s});
}

// Checks the table behind the layout page: its size, titles and a few known cells, and that
// neither the view nor the model lets a user change it.
void ViewerWindowTest::gridShowsTheWholeTableReadOnly()
{
    QTableView *grid = m_window->DBGrid1;
    QAbstractItemModel *model = grid->model();
    // The tester watches the model for as long as it lives and reports broken model rules as test
    // failures, so it is created before the model is used.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model->rowCount(), 748);
    QCOMPARE(model->columnCount(), 7);
    QStringList titles;
    for (int c = 0; c < 7; ++c)
        titles << model->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{u"ordem"_s, u"campo"_s, u"conteudo"_s, u"tamanho"_s, u"ini"_s,
                                  u"fim"_s, u"formato"_s}));
    QCOMPARE(grid->columnWidth(1), 200);
    QCOMPARE(grid->columnWidth(2), 200);
    QCOMPARE(model->data(model->index(1, 2)).toString(),
             u"CNPJ/MF do estabelecimento informante"_s);
    // Column 5 is "fim". Row 1 is the field that the caret test shows at columns 3-16 of record
    // 10, so it ends at 16.
    QCOMPARE(model->data(model->index(1, 5)), QVariant(16));
    // Record 54's "CST" has no formato: shown empty, as record 76's empty one.
    QVERIFY(!model->data(model->index(90, 6)).isValid());
    // Three separate barriers are checked: the view starts no editor, the model does not flag the
    // cell as editable, and a direct setData() call is refused and leaves the value at 35.
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!(model->flags(model->index(3, 3)) & Qt::ItemIsEditable));
    QVERIFY(!model->setData(model->index(3, 3), 99));
    QCOMPARE(model->data(model->index(3, 3)), QVariant(35));
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
}

// Goes through the open dialog, where most other tests call openFile(), so the dialog's caption,
// filter and starting place are checked here. Ctrl+A opens a file in this program, which is why
// the test also makes sure that the text was not selected.
void ViewerWindowTest::ctrlAOpensAFileAndSelectsNothing()
{
    m_prompts->answer(m_fiscal);
    QTest::keyClick(m_window->RichEdit1, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(m_prompts->asked.size(), 1);
    // This reference points into the list of prompts asked, so it is read before the next prompt
    // is added, which could move the entries.
    const auto &dialog = m_prompts->asked[0];
    QCOMPARE(dialog.kind, ScriptedPrompts::Kind::OpenFile);
    // The first time in the user's documents, not at the top of the disk.
    QCOMPARE(dialog.initial, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    QVERIFY(!dialog.initial.isEmpty());
    QCOMPARE(dialog.caption, u"Browse"_s);
    QCOMPARE(dialog.filter, u"Arquivos texto (*.txt)|*.txt|Todos os arquivos (*.*)|*.*"_s);

    TForm1 &w = *m_window;
    // Six records and the empty line after the last line break.
    QCOMPARE(w.RichEdit1->document().lineCount(), 7);
    QCOMPARE(w.RichEdit1->document().line(3), u"880000000011020MARIA CONTADORA"_s);
    QVERIFY(!w.RichEdit1->hasSelection());
    QCOMPARE(w.RichEdit1->caret(), (TextPosition{0, 0}));
    QCOMPARE(w.windowTitle(), Title + u"- Arquivo: "_s + QDir::toNativeSeparators(m_fiscal));
    QCOMPARE(w.currentFileName(), m_fiscal);
    for (QAction *a : w.ToolBar1->actions())
        QVERIFY(a->isEnabled());
    QVERIFY(w.Editar1->menuAction()->isEnabled());

    // The dialog proposes the file last opened.
    m_prompts->cancel();
    QTest::keyClick(m_window->RichEdit1, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(m_prompts->asked.size(), 2);
    // After a file was opened the dialog starts from its full path and no longer from the
    // documents folder. Cancelling leaves the open text alone.
    QCOMPARE(m_prompts->asked[1].initial, m_fiscal);
    QCOMPARE(w.RichEdit1->document().lineCount(), 7);
}

// The message is expected when the first line is not of type 10, as in the first three rows. Line
// counts include the empty line after a final break: "10A\r11B\r60M\r" gives 4, because a lone
// carriage return also ends a line.
void ViewerWindowTest::oddFilesOpenAfterAMessage_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("message");
    QTest::addColumn<int>("lines");
    QTest::newRow("first line of type 11") << QByteArray("11ABC\r\n10DEF\r\n") << true << 3;
    QTest::newRow("empty file") << QByteArray() << true << 1;
    // The explicit length of 7 is needed because the data begins with a zero byte, at which a
    // plain C string would end.
    QTest::newRow("binary") << QByteArray("\x00\x01\x02\xff\xfe\x1a\x00", 7) << true << 1;
    QTest::newRow("lone CRs") << QByteArray("10A\r11B\r60M\r") << false << 4;
    QTest::newRow("a line of 100,000 characters") << filled("10", 100000) + "\r\n" << false << 2;
}

// A file in an unexpected format is still opened after the message, and the title, the open state
// and the buttons are the same as for a good one.
void ViewerWindowTest::oddFilesOpenAfterAMessage()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, message);
    QFETCH(int, lines);
    const QString path = writeFile(u"odd.txt"_s, data);
    // Calling openFile() directly shows no file dialog, so a format message is the first and only
    // prompt recorded.
    QVERIFY(m_window->openFile(path));
    // The status keeps its texts until the next caret event.
    QCOMPARE(status(), u"Linha | Coluna | Registro Tipo: | Campo:"_s);
    if (message) {
        QCOMPARE(m_prompts->asked.size(), 1);
        QCOMPARE(m_prompts->asked[0].text, u"Arquivo Não está no formato do DUV."_s);
        QCOMPARE(m_prompts->asked[0].caption, u"Erro"_s);
        QCOMPARE(m_prompts->asked[0].icon, Prompts::Icon::Error);
        QCOMPARE(m_prompts->asked[0].buttons, Prompts::Buttons::Ok);
    } else {
        QCOMPARE(m_prompts->asked.size(), 0);
    }
    QCOMPARE(m_window->RichEdit1->document().lineCount(), lines);
    QCOMPARE(m_window->windowTitle(), Title + u"- Arquivo: "_s + QDir::toNativeSeparators(path));
    QVERIFY(m_window->isFileOpen());
    QVERIFY(m_window->ToolButtonIrParaLinha->isEnabled());

    // The locator on the file's last line (and an End on a long one) is harmless.
    QTest::keyClick(m_window->RichEdit1, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(m_window->RichEdit1, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(m_window->RichEdit1, Qt::Key_End);
    // Grabbing the window forces it to be painted, so the drawing of the odd text is exercised as
    // well and not just its loading.
    QVERIFY(m_window->grab().width() > 0);
}

// A failed open must keep the previous file in every respect: title, current name and text.
void ViewerWindowTest::unreadableFileChangesNothing()
{
    QVERIFY(m_window->openFile(m_fiscal));
    const QString caption = m_window->windowTitle();
    m_prompts->answer(m_dir->filePath(u"sumiu.txt"_s));
    QTest::keyClick(m_window->RichEdit1, Qt::Key_A, Qt::ControlModifier);
    // The first prompt is the file dialog, the second the error about the file that does not
    // exist.
    QCOMPARE(m_prompts->asked.size(), 2);
    const auto &error = m_prompts->asked[1];
    QCOMPARE(error.caption, Title);
    QCOMPARE(error.icon, Prompts::Icon::Error);
    QVERIFY2(error.text.contains(u"sumiu.txt"_s), qPrintable(error.text));
    QCOMPARE(m_window->windowTitle(), caption);
    QCOMPARE(m_window->currentFileName(), m_fiscal);
    QCOMPARE(m_window->RichEdit1->document().lineCount(), 7);
    // No busy cursor may be left behind on the failing path.
    QVERIFY(!QGuiApplication::overrideCursor());
}

// Follows one window through clicks, keys and a drag. The steps build on each other: each arrow
// key starts from the field selected by the step before, so they cannot be reordered.
void ViewerWindowTest::statusFollowsTheCaret()
{
    QVERIFY(m_window->openFile(m_fiscal));
    TextEditor *editor = m_window->RichEdit1;

    // The worked example: a click after the fifth character of the type-10 line.
    clickAt({0, 5});
    QCOMPARE(status(), u"Linha: 1 | Coluna: 3-16 (14) | Registro Tipo: 10 | "
                       u"Campo: CNPJ/MF (CNPJ/MF do estabelecimento informante)"_s);
    // The status counts columns from 1 and includes both ends, while positions count from 0 and
    // the end is exclusive, so columns 3-16 are the selection from 2 to 16.
    QCOMPARE(editor->selectionStart(), (TextPosition{0, 2}));
    QCOMPARE(editor->selectionEnd(), (TextPosition{0, 16}));

    // Right walks field by field; Left walks back.
    QTest::keyClick(editor, Qt::Key_Right);
    QCOMPARE(m_window->StatusBar1->text(1), u"Coluna: 17-30 (14)"_s);
    // Columns 17-30 are the 14 characters from index 16 on.
    QCOMPARE(editor->selectedText(), QString::fromLatin1(filled("10", 127).mid(16, 14)));
    QTest::keyClick(editor, Qt::Key_Right);
    QCOMPARE(m_window->StatusBar1->text(1), u"Coluna: 31-65 (35)"_s);
    QTest::keyClick(editor, Qt::Key_Left);
    QCOMPARE(m_window->StatusBar1->text(1), u"Coluna: 17-30 (14)"_s);

    // Home: the caret goes to the line's start, the status names the start
    // row, the selection stays as the key left it.
    QTest::keyClick(editor, Qt::Key_Home);
    QCOMPARE(status(), u"Linha: 1 | Coluna: 1-2 (2) | Registro Tipo: 10 | Campo: Tipo (10)"_s);
    QVERIFY(!editor->hasSelection());

    // Down to the 60 M line: End scan from its subtype.
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Down);
    QCOMPARE(m_window->StatusBar1->text(0), u"Linha: 3"_s);
    QCOMPARE(m_window->StatusBar1->text(2), u"Registro Tipo: 60M"_s);
    QCOMPARE(m_window->StatusBar2->text(0), u"Campo: Subtipo (M)"_s);

    // Type 88, detail found further on; the highlight stops at the line's end.
    clickAt({3, 20});
    QCOMPARE(m_window->StatusBar1->text(2), u"Registro Tipo: 88-10-20"_s);
    // The status gives the field's full width from the layout, 16-55. The line has just 30
    // characters, so the selection covers columns 16-30.
    QCOMPARE(m_window->StatusBar1->text(1), u"Coluna: 16-55 (40)"_s);
    QCOMPARE(editor->selectedText(), u"MARIA CONTADORA"_s);

    // A right-button release also runs the locator.
    clickAt({5, 3}, Qt::RightButton);
    QCOMPARE(m_window->StatusBar1->text(2), u"Registro Tipo: 90"_s);

    // Beyond the layout's last column: nothing selected, no field named.
    clickAt({5, 135});
    // The line is 140 characters long, so column 135 exists in the text although the layout of
    // record 90 ends at 126.
    QCOMPARE(m_window->StatusBar1->text(1), u"Coluna: 135"_s);
    QCOMPARE(m_window->StatusBar2->text(0), u"Campo: (após a última coluna do registro, 126)"_s);
    QVERIFY(!editor->hasSelection());

    // A line with no layout leaves everything as it was.
    const QString before = status();
    clickAt({6, 0});
    QCOMPARE(status(), before);
    // The caret still moves to the clicked place; the status bar alone keeps the old texts.
    QCOMPARE(editor->caret(), (TextPosition{6, 0}));

    // Mouse drag across part of a line: the field left of the selection's end.
    QTest::mousePress(editor->viewport(), Qt::LeftButton, {},
                      editor->pointOf({0, 1}) + QPoint(1, 5));
    QTest::mouseMove(editor->viewport(), editor->pointOf({0, 20}) + QPoint(1, 5));
    QTest::mouseRelease(editor->viewport(), Qt::LeftButton, {},
                        editor->pointOf({0, 20}) + QPoint(1, 5));
    // The drag ends after column 20, which lies in the field 17-30, so that whole field replaces
    // the dragged selection from 1 to 20.
    QCOMPARE(m_window->StatusBar1->text(1), u"Coluna: 17-30 (14)"_s);
    QCOMPARE(editor->selectionStart(), (TextPosition{0, 16}));
}

// Uses a record 74 because it has several fields whose values come from a code table. The third
// status bar is shown just for such fields and gives the meaning of the value; its tool tip lists
// the allowed values, and the editor's tool tip repeats both.
void ViewerWindowTest::codedFieldsSayWhatTheValueMeans()
{
    // Record 74: possession 1 (column 51), UF "PE" (80-81), item type 1 (127).
    const QByteArray r74 = "7420051231" + QByteArray("CODIGO").leftJustified(14, ' ') +
                           QByteArray(26, '0') + "1" + QByteArray(14, '0') + QByteArray(14, ' ') +
                           "PE" + QByteArray(45, ' ') + "1" + QByteArray(14, '0') + "00000";
    // Guards the hand-built line: 10 + 14 + 26 + 1 + 14 + 14 + 2 + 45 + 1 + 14 + 5 = 146. A piece
    // of the wrong length would shift the columns clicked below.
    QCOMPARE(r74.size(), 146);
    QVERIFY(m_window->openFile(
        writeFile(u"inventario.txt"_s, filled("10", 127) + "\r\n" + r74 + "\r\n")));
    TForm1 &w = *m_window;
    QVERIFY(!w.StatusBar3->isVisible());

    clickAt({1, 127});
    QVERIFY(w.StatusBar2->text(0).startsWith(
        u"Campo: Código de Identificação dos Tipos de Itens Inventariados"_s));
    QVERIFY(w.StatusBar3->isVisible());
    QCOMPARE(w.StatusBar3->text(0), u"Valor: 1 - Mercadorias"_s);
    const QString allowed = w.StatusBar3->panel(0)->toolTip();
    QVERIFY2(allowed.contains(u"\n6 - Produtos em fabricação"_s), qPrintable(allowed));
    QVERIFY(w.RichEdit1->toolTip().startsWith(u"Valor: 1 - Mercadorias\n\n"_s));
    QVERIFY(w.RichEdit1->toolTip().endsWith(allowed));
    // The window's width changes nothing of it.
    w.resize(w.width() + 40, w.height());
    // The resize is laid out through events, so they are handled before the tool tip is compared.
    QCoreApplication::processEvents();
    QCOMPARE(w.StatusBar3->panel(0)->toolTip(), allowed);

    // A field without a code table: the help goes.
    QTest::keyClick(w.RichEdit1, Qt::Key_Left);
    QVERIFY(w.StatusBar2->text(0).startsWith(u"Campo: Brancos"_s));
    QVERIFY(!w.StatusBar3->isVisible());
    QCOMPARE(w.RichEdit1->toolTip(), QString());

    // Columns 82-126 are one blank field, so two steps left of column 127 reach the "PE" in
    // columns 80-81.
    QTest::keyClick(w.RichEdit1, Qt::Key_Left);
    QCOMPARE(w.StatusBar3->text(0), u"Valor: PE - Pernambuco"_s);
    clickAt({1, 51});
    QCOMPARE(w.StatusBar3->text(0),
             u"Valor: 1 - Mercadorias de propriedade do informante e em seu poder"_s);
    // Record 10's UF holds "56" in this file: not a state.
    clickAt({0, 97});
    // The digit pattern puts "56" at indexes 95-96, that is columns 96-97. A value that is not in
    // the table is quoted and reported instead of being left without help.
    QCOMPARE(w.StatusBar3->text(0), u"Valor \"56\": não está na tabela de Unidade da Federação"_s);
}

// The layout table keeps its current row on the field the locator found, even while its page is
// hidden, so the page shows the right row once it is opened.
void ViewerWindowTest::layoutPageFollowsTheLocator()
{
    TForm1 &w = *m_window;
    QVERIFY(w.openFile(m_fiscal));
    clickAt({2, 20});
    w.Ajuda1->setActiveAction(nullptr);
    w.LayoutDUVPort41520011->trigger();
    QVERIFY(w.LayoutDUVPort41520011->isChecked());
    QVERIFY(w.PageControl1->isTabVisible(0));
    QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet1);
    const LayoutTable &table = LayoutTable::builtIn();
    const int row = w.DBGrid1->currentIndex().row();
    // Column 20 of the type 60 M line lies in the field that runs from 12 to 31. The row number of
    // the grid is also the index into the built-in table.
    QCOMPARE(table.row(row).ini, qint16(12));
    QCOMPARE(table.row(row).fim, qint16(31));
    QVERIFY(w.DBGrid1->selectionModel()->isRowSelected(row, {}));

    // The same item switches the page off again, and the text page becomes the current one.
    w.LayoutDUVPort41520011->trigger();
    QVERIFY(!w.LayoutDUVPort41520011->isChecked());
    QVERIFY(!w.PageControl1->isTabVisible(0));
    QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet2);

    // A line of no layout moves the table to its first row.
    clickAt({6, 0});
    // The table and the status bar treat this line differently: the status keeps its old texts, as
    // the caret test checks, while the table goes back to the top.
    QCOMPARE(w.DBGrid1->currentIndex().row(), 0);
}

// Drags are simulated by sending the events straight to the window. Delivery is immediate, so the
// effect can be checked right after each call.
void ViewerWindowTest::dropOpensTheFirstFileOnly()
{
    const QString second = writeFile(u"b.txt"_s, "11B\r\n");
    const QString third = writeFile(u"c.txt"_s, "11C\r\n");
    // The events hold a pointer to this data, not a copy, so it must stay alive until both have
    // been handled.
    QMimeData mime;
    mime.setUrls(
        {QUrl::fromLocalFile(m_fiscal), QUrl::fromLocalFile(second), QUrl::fromLocalFile(third)});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(m_window->currentFileName(), m_fiscal);
    QCOMPARE(m_window->RichEdit1->document().lineCount(), 7);
    QVERIFY(m_window->isFileOpen());
    // Several files in one drop are no reason for a message; the second and third are passed over
    // without a word.
    QVERIFY(m_prompts->asked.isEmpty());

    // Something that is no file is refused.
    QMimeData text;
    text.setText(u"10ABC"_s);
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &refused);
    QVERIFY(!refused.isAccepted());
}

// Covers the encoding on disk as well as the commands: plain save, save under another name, and a
// save that cannot be done.
void ViewerWindowTest::savesAndSavesAs()
{
    TForm1 &w = *m_window;
    QVERIFY(w.openFile(m_fiscal));
    w.RichEdit1->setCaret({2, 3});
    // The characters are sent as the text of one key event without a key code, so they reach the
    // editor unchanged whatever the keyboard layout.
    QTest::sendKeyEvent(QTest::Click, w.RichEdit1, Qt::Key_unknown, u"é–"_s, Qt::NoModifier);
    QVERIFY(w.RichEdit1->isModified());
    QTest::keyClick(w.RichEdit1, Qt::Key_B, Qt::ControlModifier);
    QVERIFY(m_prompts->asked.isEmpty());
    QVERIFY(!w.RichEdit1->isModified());
    QByteArray expected = fiscalFile();
    expected.insert(filled("10", 127).size() + filled("11", 126).size() + 4 + 3, "\xe9\x96");
    QCOMPARE(readFile(m_fiscal), expected);

    // Save as: the new name becomes the current file; an existing file is replaced.
    const QString other = writeFile(u"copia.txt"_s, "old");
    m_prompts->answer(other);
    w.ToolButtonSalvarComo->trigger();
    QCOMPARE(m_prompts->asked.last().kind, ScriptedPrompts::Kind::SaveFile);
    QCOMPARE(m_prompts->asked.last().caption, u"Browse"_s);
    QCOMPARE(m_prompts->asked.last().initial, m_fiscal);
    // The file held "old" before, so equality shows that it was replaced as a whole. No question
    // about overwriting is recorded by the window itself.
    QCOMPARE(readFile(other), expected);
    QCOMPARE(w.currentFileName(), other);
    QCOMPARE(w.windowTitle(), Title + u"- Arquivo: "_s + QDir::toNativeSeparators(other));

    // A character the file cannot hold: reported, the file left as it was.
    w.RichEdit1->setCaret({0, 0});
    // The arrow U+2192 has no code in Windows-1252, so the text cannot be written.
    w.RichEdit1->insertText(u"\u2192");
    QTest::keyClick(w.RichEdit1, Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(m_prompts->asked.last().icon, Prompts::Icon::Error);
    QVERIFY2(m_prompts->asked.last().text.startsWith(u"Linha 1: "_s),
             qPrintable(m_prompts->asked.last().text));
    // The check of the characters must come before the target is truncated, otherwise the good
    // file on disk would be lost. The text stays marked as changed, since it has not been saved.
    QCOMPARE(readFile(other), expected);
    QVERIFY(w.RichEdit1->isModified());
    QVERIFY(!QGuiApplication::overrideCursor());
}

// Text can be typed before any file is open. A plain save then has no name to write to and must
// report that, while saving under a new name works.
void ViewerWindowTest::saveBeforeAnyFileIsReported()
{
    TForm1 &w = *m_window;
    QTest::sendKeyEvent(QTest::Click, w.RichEdit1, Qt::Key_unknown, u"10X"_s, Qt::NoModifier);
    QTest::keyClick(w.RichEdit1, Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(m_prompts->asked.size(), 1);
    QCOMPARE(m_prompts->asked[0].icon, Prompts::Icon::Error);
    QCOMPARE(m_prompts->asked[0].caption, Title);
    // The folder holds just the file written by init(), so the failed save created nothing.
    QVERIFY(QDir(m_dir->path()).entryList(QDir::Files) == QStringList{u"fiscal.txt"_s});

    // Save as works and leaves the tool bar as it was.
    const QString path = m_dir->filePath(u"novo.txt"_s);
    m_prompts->answer(path);
    w.SalvarComo1->trigger();
    // The bytes are exactly what was typed; no line break is added at the end.
    QCOMPARE(readFile(path), QByteArray("10X"));
    QVERIFY(!w.ToolButtonSalvar->isEnabled());
    QVERIFY(!w.Editar1->menuAction()->isEnabled());
    QCOMPARE(w.currentFileName(), path);
    // Having a current name and having an open file are two states: saving under a name sets the
    // first, while the second, which enables the editing commands, stays off.
    QVERIFY(!w.isFileOpen());
}

// The shortcut acts through the menu item, so it follows the enabled state of the Edit menu. If
// the editor handled Ctrl+Z itself, the typed "ab" would vanish here before a file is open.
void ViewerWindowTest::undoBelongsToTheMenu()
{
    TForm1 &w = *m_window;
    // No file yet: Ctrl+Z does nothing.
    QTest::sendKeyEvent(QTest::Click, w.RichEdit1, Qt::Key_unknown, u"ab"_s, Qt::NoModifier);
    QTest::keyClick(w.RichEdit1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.RichEdit1->toPlainText(), u"ab"_s);

    QVERIFY(w.openFile(m_fiscal));
    w.RichEdit1->setCaret({0, 2});
    QTest::sendKeyEvent(QTest::Click, w.RichEdit1, Qt::Key_unknown, u"xyz"_s, Qt::NoModifier);
    QCOMPARE(w.RichEdit1->document().line(0).left(5), u"10xyz"_s);
    QTest::keyClick(w.RichEdit1, Qt::Key_Z, Qt::ControlModifier);
    // The three letters came in one key event, so a single undo removes them all and the text
    // counts as unchanged again.
    QCOMPARE(w.RichEdit1->document().line(0), QString::fromLatin1(filled("10", 127)));
    QVERIFY(!w.RichEdit1->isModified());
}

// The command rebuilds the whole record 90 from the rest of the text, and does so as one undo
// step. The caret may stand in another record when it is given.
void ViewerWindowTest::ctrlTFixesRecord90AndCtrlZUndoesIt()
{
    TForm1 &w = *m_window;
    QVERIFY(w.openFile(m_fiscal));
    const QString before = w.RichEdit1->toPlainText();
    w.RichEdit1->setCaret({1, 5});
    QTest::keyClick(w.RichEdit1, Qt::Key_T, Qt::ControlModifier);
    QVERIFY(m_prompts->asked.isEmpty());
    // Types 50, 60 and 88 once each; six lines in all, the 90 included.
    const QString cnpjAndIe = QString::fromLatin1(filled("10", 127).mid(2, 28));
    // Each total is a type of two digits and a count of eight: 50, 60 and 88 with 1, and 99 with
    // all 6 lines. That makes 2 + 28 + 40 = 70 characters, padded with blanks to 125 and closed by
    // "1" at column 126. The old line of 140 characters is therefore shortened too.
    const QString fixed = (u"90"_s + cnpjAndIe + u"5000000001600000000188000000019900000006"_s)
                              .leftJustified(125, u' ') +
                          u"1"_s;
    const QStringList lines = w.RichEdit1->toPlainText().split(u'\n');
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines[5], fixed);
    QCOMPARE(lines[6], QString());
    QCOMPARE(w.RichEdit1->caret(), (TextPosition{5, 0}));
    QVERIFY(w.RichEdit1->isModified());
    QVERIFY(status().contains(u"Registro Tipo: 90"_s));

    // Right already: said, nothing changed, no undo step added.
    QTest::keyClick(w.RichEdit1, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(m_prompts->asked.size(), 1);
    QVERIFY(m_prompts->asked[0].text.contains(u"já estão certos"_s));

    // One Ctrl+Z gives the old text back.
    QTest::keyClick(w.RichEdit1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.RichEdit1->toPlainText(), before);
    QVERIFY(!w.RichEdit1->isModified());
    // If the second Ctrl+T had added an empty step, one undo would not have emptied the undo
    // stack.
    QVERIFY(!w.RichEdit1->canUndo());

    // Without record 10 the text stays as it is, after a message.
    w.RichEdit1->setCaret({0, 0});
    QTest::keyClick(w.RichEdit1, Qt::Key_Delete);
    // Deleting the first character turns "10" into "02", so no line of type 10 is left to take the
    // two fields from.
    const QString without10 = w.RichEdit1->toPlainText();
    QTest::keyClick(w.RichEdit1, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(m_prompts->asked.size(), 2);
    QVERIFY(m_prompts->asked[1].text.contains(u"registro 10"_s));
    QCOMPARE(w.RichEdit1->toPlainText(), without10);
}

// The dialogs for finding and replacing open on a shortcut only once a file is open; before that
// the keys are ignored without a message.
void ViewerWindowTest::editCommandsWaitForAFile()
{
    TForm1 &w = *m_window;
    for (auto [key, mods] :
         {std::pair{Qt::Key_F, Qt::ControlModifier}, std::pair{Qt::Key_H, Qt::ControlModifier},
          std::pair{Qt::Key_F3, Qt::NoModifier}})
        QTest::keyClick(w.RichEdit1, key, mods);
    QVERIFY(!w.FindDialog1->isVisible());
    QVERIFY(!w.ReplaceDialog1->isVisible());
    QVERIFY(m_prompts->asked.isEmpty());

    QVERIFY(w.openFile(m_fiscal));
    QTest::keyClick(w.RichEdit1, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(w.FindDialog1->isVisible());
    // The find dialog must not block the window, since the user goes on working in the text
    // between two searches.
    QVERIFY(!w.FindDialog1->isModal());
}

// Follows the search position through several needles. A find selects the whole field that holds
// the match, and the next one continues after it; a mouse click in the text sends the search back
// to the top.
void ViewerWindowTest::findSelectsTheFieldAndGoesOn()
{
    TForm1 &w = *m_window;
    QVERIFY(w.openFile(m_fiscal));
    // An old text is put in first to show that Ctrl+F clears the box. With the box empty there is
    // nothing to search for, so the button is disabled.
    w.FindDialog1->setFindText(u"old text"_s);
    QTest::keyClick(w.RichEdit1, Qt::Key_F, Qt::ControlModifier);
    FindDialog *dialog = w.FindDialog1;
    QCOMPARE(dialog->findText(), QString());
    QVERIFY(!dialog->FindButton->isEnabled());
    QTest::keyClicks(dialog->FindEdit, u"contad"_s);
    QTest::mouseClick(dialog->FindButton, Qt::LeftButton);
    // The match "CONTAD" in line 4, then the field that holds its last character.
    QCOMPARE(w.StatusBar1->text(0), u"Linha: 4"_s);
    QCOMPARE(w.StatusBar1->text(1), u"Coluna: 16-55 (40)"_s);
    QCOMPARE(w.RichEdit1->selectedText(), u"MARIA CONTADORA"_s);
    // After a find the focus is back in the editor, so the arrow keys go on from the field just
    // found.
    QVERIFY(w.RichEdit1->hasFocus());

    // "cnpj": in line 5's last columns, after which the next search goes on.
    dialog->setFindText(u"cnpj"_s);
    QTest::mouseClick(dialog->FindButton, Qt::LeftButton);
    QCOMPARE(w.RichEdit1->selectionStart().line, 4);
    QCOMPARE(w.StatusBar1->text(2), u"Registro Tipo: 50"_s);

    // "0" is everywhere: a click resets the start to the top of the text.
    dialog->setFindText(u"0"_s);
    clickAt({5, 0});
    w.RichEdit1->setCaret({5, 0});
    QTest::mouseClick(dialog->FindButton, Qt::LeftButton);
    // The first "0" is at index 1, in the type field, so the selection starts at 0. The next one
    // is at index 10, inside columns 3-16, which is why the second find names CNPJ/MF.
    QCOMPARE(w.RichEdit1->selectionStart(), (TextPosition{0, 0}));
    QCOMPARE(w.StatusBar2->text(0), u"Campo: Tipo (10)"_s);
    QTest::mouseClick(dialog->FindButton, Qt::LeftButton);
    QCOMPARE(w.StatusBar2->text(0), u"Campo: CNPJ/MF (CNPJ/MF do estabelecimento informante)"_s);

    // F3 opens the dialog with the text kept, without searching.
    dialog->hide();
    const TextPosition caret = w.RichEdit1->caret();
    QTest::keyClick(w.RichEdit1, Qt::Key_F3);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->findText(), u"0"_s);
    QCOMPARE(w.RichEdit1->caret(), caret);
}

// Checks the question asked when the end of the text is reached. Yes searches from the top in the
// same click, No gives up and closes the dialog.
void ViewerWindowTest::findAsksToStartAgain()
{
    TForm1 &w = *m_window;
    QVERIFY(w.openFile(m_fiscal));
    w.LocalizarProxima1->trigger();
    FindDialog *dialog = w.FindDialog1;
    dialog->setFindText(u"MARIA"_s);
    QTest::mouseClick(dialog->FindButton, Qt::LeftButton);
    QCOMPARE(w.RichEdit1->selectionStart().line, 3);
    // Not found after the field: Yes starts again from the top.
    m_prompts->answer(Prompts::Answer::Yes);
    QTest::mouseClick(dialog->FindButton, Qt::LeftButton);
    QCOMPARE(m_prompts->asked.size(), 1);
    const auto &question = m_prompts->asked[0];
    QCOMPARE(question.text, u"Texto não encontrado!\rDeseja Continuar do Início?"_s);
    QCOMPARE(question.caption, u"Atenção"_s);
    QCOMPARE(question.buttons, Prompts::Buttons::YesNo);
    QCOMPARE(question.icon, Prompts::Icon::Warning);
    QCOMPARE(w.RichEdit1->selectionStart().line, 3);
    QVERIFY(dialog->isVisible());

    // A text that is nowhere: each Yes asks again, No closes the dialog.
    dialog->setFindText(u"nada disso"_s);
    // Three answers give three more questions on top of the one already recorded, hence four in
    // all.
    m_prompts->answer(Prompts::Answer::Yes)
        .answer(Prompts::Answer::Yes)
        .answer(Prompts::Answer::No);
    QTest::mouseClick(dialog->FindButton, Qt::LeftButton);
    QCOMPARE(m_prompts->asked.size(), 4);
    // Counts prompts that came without a queued answer; zero shows that no extra question was
    // asked.
    QCOMPARE(m_prompts->unscripted, 0);
    QVERIFY(!dialog->isVisible());
}

// Runs the same steps in the find dialog and in both boxes of the replace dialog, as Enter has to
// mean "find next" in all three places.
void ViewerWindowTest::enterInTheSearchBoxFindsNext_data()
{
    QTest::addColumn<bool>("replacing");
    QTest::addColumn<bool>("inReplaceBox"); // Enter in "Substituir por" instead
    QTest::newRow("Localizar") << false << false;
    QTest::newRow("Substituir, search box") << true << false;
    QTest::newRow("Substituir, replace box") << true << true;
}

// In a Qt dialog a push button that has the focus can take over Enter. The test therefore leaves
// the focus on "Cancelar" twice and then presses Enter in a box: if the button still held Enter,
// the dialog would close instead of searching.
void ViewerWindowTest::enterInTheSearchBoxFindsNext()
{
    QFETCH(bool, replacing);
    QFETCH(bool, inReplaceBox);
    TForm1 &w = *m_window;
    QVERIFY(w.openFile(m_fiscal));
    const QString before = w.RichEdit1->toPlainText();
    FindDialog *dialog = replacing ? w.ReplaceDialog1 : w.FindDialog1;
    // Used twice, so it first makes the main window active again; the shortcut would not reach it
    // while a dialog is active. It then waits for the dialog, because activation is not immediate.
    auto open = [&] {
        w.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &w);
        QTest::keyClick(w.RichEdit1, replacing ? Qt::Key_H : Qt::Key_F, Qt::ControlModifier);
        QVERIFY(dialog->isVisible());
        dialog->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), dialog);
        QVERIFY(dialog->FindEdit->hasFocus());
    };
    open();
    QTest::keyClicks(dialog->FindEdit, u"0"_s);
    // Tab to "Cancelar" and press it: the dialog closes with it focused.
    for (int i = 0; i < 8 && !dialog->CancelButton->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The number of Tab steps differs between the two dialogs, so the loop stops at the button and
    // is limited to 8 steps, and this check catches a button that was never reached.
    QVERIFY(dialog->CancelButton->hasFocus());
    QTest::keyClick(dialog->CancelButton, Qt::Key_Space);
    QVERIFY(!dialog->isVisible());

    // Opened again: Enter in a box finds, and the dialog stays.
    open();
    // The find dialog opens with an empty box and needs the text again, while the replace dialog
    // still has the one typed before.
    if (!replacing)
        QTest::keyClicks(dialog->FindEdit, u"0"_s);
    QLineEdit *box = inReplaceBox ? dialog->ReplaceEdit : dialog->FindEdit;
    if (inReplaceBox)
        QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->hasFocus());
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(dialog->isVisible());
    // The "0" of "10": the find dialog selects its field (Tipo, columns
    // 1-2), the replace dialog the match alone.
    QCOMPARE(w.RichEdit1->selectionStart(), (TextPosition{0, replacing ? 1 : 0}));
    QCOMPARE(w.RichEdit1->selectionEnd(), (TextPosition{0, 2}));

    // Back in the box after "Cancelar" had the focus: Enter finds the next.
    dialog->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), dialog);
    dialog->CancelButton->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(box, Qt::LeftButton);
    // The Enter key of the number pad has a key code of its own, so it is tried as well as Return.
    QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(dialog->isVisible());
    // The next "0" is at index 10. The find dialog selects its field from index 2, the replace
    // dialog the match itself; both lie beyond index 1.
    QVERIFY(w.RichEdit1->selectionStart() > (TextPosition{0, 1}));
    // Shows that Enter in the replace box searches too and does not replace anything.
    QCOMPARE(w.RichEdit1->toPlainText(), before);
    QVERIFY(m_prompts->asked.isEmpty());
}

void ViewerWindowTest::goToLine_data()
{
    QTest::addColumn<QString>("answer"); // "<cancel>" cancels the box
    QTest::addColumn<int>("line");       // 0: nothing happens
    QTest::addColumn<QString>("field");
    QTest::newRow("trailing blank") << u"3 "_s << 3 << u"Campo: Subtipo (M)"_s;
    QTest::newRow("blanks around") << u"  4  "_s << 4 << u"Campo: Tipo (88)"_s;
    QTest::newRow("letters first") << u"x12"_s << 0 << QString();
    QTest::newRow("empty") << QString() << 0 << QString();
    QTest::newRow("cancelled") << u"<cancel>"_s << 0 << QString();
    QTest::newRow("zero: first line") << u"0"_s << 1 << u"Campo: Tipo (10)"_s;
    QTest::newRow("past the end: last line") << u"999"_s << 7 << QString();
}

// Goes through the input box of the tool button. Cancelling and confirming an empty box are
// separate rows, because the box reports them differently.
void ViewerWindowTest::goToLine()
{
    QFETCH(QString, answer);
    QFETCH(int, line);
    QFETCH(QString, field);
    TForm1 &w = *m_window;
    QVERIFY(w.openFile(m_fiscal));
    // A starting place away from the top shows whether an answer that is no number really leaves
    // the caret alone. Setting it does not run the locator, so the status still reads "Linha" in
    // that case.
    w.RichEdit1->setCaret({1, 5});
    if (answer == u"<cancel>"_s)
        m_prompts->cancel();
    else
        m_prompts->answer(answer);
    w.ToolButtonIrParaLinha->trigger();
    QCOMPARE(m_prompts->asked.size(), 1);
    QCOMPARE(m_prompts->asked[0].kind, ScriptedPrompts::Kind::Input);
    QCOMPARE(m_prompts->asked[0].caption, u"Ir para linha"_s);
    QCOMPARE(m_prompts->asked[0].text, u"Ir parfa linha nº: "_s);
    QCOMPARE(m_prompts->asked[0].initial, QString());
    if (line == 0) {
        QCOMPARE(w.RichEdit1->caret(), (TextPosition{1, 5}));
        QCOMPARE(w.StatusBar1->text(0), u"Linha"_s);
        return;
    }
    // The locator may have selected a field on the new line, so the end of the selection is
    // compared and not an exact position. The answer counts from 1, the position from 0.
    QCOMPARE(w.RichEdit1->selectionEnd().line, line - 1);
    QVERIFY(w.RichEdit1->hasFocus());
    if (!field.isEmpty()) {
        QCOMPARE(w.StatusBar1->text(0), u"Linha: %1"_s.arg(line));
        QCOMPARE(w.StatusBar2->text(0), field);
    }
}

// The two results are separate: "goesOn" says whether the action happened, "saved" whether the old
// file was written first. No goes on without saving, Cancel does neither.
void ViewerWindowTest::asksBeforeLosingChanges_data()
{
    QTest::addColumn<int>("action"); // 0 close, 1 open, 2 drop
    QTest::addColumn<int>("answer"); // Prompts::Answer
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<bool>("saved");
    using A = Prompts::Answer;
    QTest::newRow("close, cancel") << 0 << int(A::Cancel) << false << false;
    QTest::newRow("close, no") << 0 << int(A::No) << true << false;
    QTest::newRow("close, yes") << 0 << int(A::Yes) << true << true;
    QTest::newRow("open, cancel") << 1 << int(A::Cancel) << false << false;
    QTest::newRow("open, yes") << 1 << int(A::Yes) << true << true;
    QTest::newRow("drop, no") << 2 << int(A::No) << true << false;
    QTest::newRow("drop, cancel") << 2 << int(A::Cancel) << false << false;
}

// One changed text is put through closing, opening and dropping, which must all ask the same
// question before the text is given up.
void ViewerWindowTest::asksBeforeLosingChanges()
{
    QFETCH(int, action);
    QFETCH(int, answer);
    QFETCH(bool, goesOn);
    QFETCH(bool, saved);
    TForm1 &w = *m_window;
    QVERIFY(w.openFile(m_fiscal));
    const QString other = writeFile(u"outro.txt"_s, "10OUTRO\r\n");
    w.RichEdit1->setCaret({0, 0});
    QTest::sendKeyEvent(QTest::Click, w.RichEdit1, Qt::Key_unknown, u"#"_s, Qt::NoModifier);

    // The question about the changes comes before the file dialog, so its answer is queued first.
    // After Cancel the file dialog is not reached and the second answer stays unused.
    m_prompts->answer(Prompts::Answer(answer));
    if (action == 1)
        m_prompts->answer(other);
    bool closed = false;
    if (action == 0) {
        closed = w.close();
    } else if (action == 1) {
        QTest::keyClick(w.RichEdit1, Qt::Key_A, Qt::ControlModifier);
    } else {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(other)});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&w, &enter);
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &drop);
    }
    QVERIFY(!m_prompts->asked.isEmpty());
    const auto &question = m_prompts->asked[0];
    QCOMPARE(question.buttons, Prompts::Buttons::YesNoCancel);
    QCOMPARE(question.caption, Title);
    QCOMPARE(question.text, u"O arquivo \"%1\" foi alterado.\nDeseja salvar as alterações?"_s.arg(
                                QDir::toNativeSeparators(m_fiscal)));
    // The typed "#" stands before "10", so the file on disk starts with "#10" only if it was
    // saved.
    QCOMPARE(readFile(m_fiscal).startsWith("#10"), saved);
    if (action == 0) {
        QCOMPARE(closed, goesOn);
        QCOMPARE(w.isVisible(), !goesOn);
    } else {
        QCOMPARE(w.currentFileName(), goesOn ? other : m_fiscal);
        // If the action did not go on, the changed text must still be in the editor, with its "#".
        QCOMPARE(w.RichEdit1->document().line(0).startsWith(u"#"_s), !goesOn);
    }
}

// "MARIA" and "JOANA" both have five letters and "0" and "o" one, so the line lengths stay the
// same and the question about them does not come up.
void ViewerWindowTest::replaceDialogReplaces()
{
    TForm1 &w = *m_window;
    QVERIFY(w.openFile(m_fiscal));
    QTest::keyClick(w.RichEdit1, Qt::Key_H, Qt::ControlModifier);
    FindDialog *dialog = w.ReplaceDialog1;
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), u"Substituir"_s);
    dialog->setFindText(u"maria"_s);
    QTest::keyClicks(dialog->ReplaceEdit, u"JOANA"_s);
    // Find keeps the match selected (the status still names its field).
    QTest::mouseClick(dialog->FindButton, Qt::LeftButton);
    // The replace dialog has to keep the match itself selected, because "Substituir" acts on it;
    // with the whole field selected, the surname would be replaced too.
    QCOMPARE(w.RichEdit1->selectedText(), u"MARIA"_s);
    QCOMPARE(w.StatusBar1->text(1), u"Coluna: 16-55 (40)"_s);
    // After replacing, the dialog looks for the next match at once. There is none, so it asks
    // whether to start again, and that question needs an answer in the queue.
    m_prompts->answer(Prompts::Answer::No);
    QTest::mouseClick(dialog->ReplaceButton, Qt::LeftButton);
    QCOMPARE(w.RichEdit1->document().line(3), u"880000000011020JOANA CONTADORA"_s);
    QCOMPARE(m_prompts->asked.size(), 1); // nothing more to replace: asked, answered No
    QVERIFY(!dialog->isVisible());

    // Replace all, undone at once.
    w.Substituir1->trigger();
    dialog->setFindText(u"0"_s);
    dialog->ReplaceEdit->setText(u"o"_s);
    QTest::mouseClick(dialog->ReplaceAllButton, Qt::LeftButton);
    QVERIFY(!w.RichEdit1->toPlainText().contains(u'0'));
    // Just the zero at index 1 lies in the first four characters, so "1023" becomes "1o23".
    QCOMPARE(w.RichEdit1->document().line(0).left(4), u"1o23"_s);
    w.Desfazer1->trigger();
    // One undo takes back the replacements in all lines but keeps the earlier "JOANA", so
    // replacing all is a single step of its own.
    QCOMPARE(w.RichEdit1->document().line(3), u"880000000011020JOANA CONTADORA"_s);

    dialog->setFindText(u"nada"_s);
    QTest::mouseClick(dialog->ReplaceAllButton, Qt::LeftButton);
    QCOMPARE(m_prompts->asked.last().text, u"Texto não encontrado!"_s);
}

// In these files a field is found by its column, so a replacement of another length shifts what
// follows. "MARIA" to "ANA" is two characters shorter, "MARIA" to "MARIAS" one longer.
void ViewerWindowTest::replaceAsksBeforeChangingLineLengths_data()
{
    QTest::addColumn<bool>("all"); // "Substituir tudo", or one "Substituir"
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<int>("answer");    // Prompts::Answer
    QTest::addColumn<QString>("where"); // in the question
    QTest::addColumn<QString>("line4"); // line 4 afterwards
    const QString unchanged = u"880000000011020MARIA CONTADORA"_s;
    using A = Prompts::Answer;
    QTest::newRow("all, one line, no")
        << true << u"maria"_s << u"ANA"_s << int(A::No) << u"de 1 linha,"_s << unchanged;
    QTest::newRow("all, one line, yes") << true << u"maria"_s << u"ANA"_s << int(A::Yes)
                                        << u"de 1 linha,"_s << u"880000000011020ANA CONTADORA"_s;
    // Six lines contain a "0"; the seventh is empty and is not counted.
    QTest::newRow("all, every line, no")
        << true << u"0"_s << u"00"_s << int(A::No) << u"de 6 linhas,"_s << unchanged;
    QTest::newRow("one, no") << false << u"maria"_s << u"MARIAS"_s << int(A::No) << u"da linha 4,"_s
                             << unchanged;
    QTest::newRow("one, yes") << false << u"maria"_s << u"MARIAS"_s << int(A::Yes)
                              << u"da linha 4,"_s << u"880000000011020MARIAS CONTADORA"_s;
}

// The question must come before the text is touched: after No the line is as it was and the text
// is not even marked as changed.
void ViewerWindowTest::replaceAsksBeforeChangingLineLengths()
{
    QFETCH(bool, all);
    QFETCH(QString, needle);
    QFETCH(QString, replacement);
    QFETCH(int, answer);
    QFETCH(QString, where);
    QFETCH(QString, line4);
    TForm1 &w = *m_window;
    QVERIFY(w.openFile(m_fiscal));
    QTest::keyClick(w.RichEdit1, Qt::Key_H, Qt::ControlModifier);
    FindDialog *dialog = w.ReplaceDialog1;
    dialog->setFindText(needle);
    dialog->ReplaceEdit->setText(replacement);
    // A single replacement works on the selected match, so it has to be found first. Replacing all
    // needs no selection.
    if (!all) {
        QTest::mouseClick(dialog->FindButton, Qt::LeftButton);
        QCOMPARE(w.RichEdit1->selectedText(), u"MARIA"_s);
    }
    m_prompts->answer(Prompts::Answer(answer));
    QTest::mouseClick(all ? dialog->ReplaceAllButton : dialog->ReplaceButton, Qt::LeftButton);
    QVERIFY(!m_prompts->asked.isEmpty());
    const auto &question = m_prompts->asked[0];
    QCOMPARE(question.caption, u"Atenção"_s);
    QCOMPARE(question.buttons, Prompts::Buttons::YesNo);
    // No is the preset button, so a hasty Enter does not shift any columns.
    QCOMPARE(question.defaultAnswer, Prompts::Answer::No);
    QVERIFY2(question.text.contains(u"a substituição muda o tamanho "_s + where),
             qPrintable(question.text));
    QVERIFY(question.text.endsWith(u"Deseja substituir assim mesmo?"_s));
    QCOMPARE(w.RichEdit1->document().line(3), line4);
    QCOMPARE(w.RichEdit1->isModified(), answer == int(Prompts::Answer::Yes));
    QCOMPARE(m_prompts->asked.size(), 1);
    QCOMPARE(m_prompts->unscripted, 0);
}

// The rules window is built from the rule list itself, so the test compares the table with that
// list and not with fixed counts.
void ViewerWindowTest::rulesOfTheCheckAreShownReadOnly()
{
    TForm1 &w = *m_window;
    QVERIFY(w.Ajuda1->actions().contains(w.RegrasValidacao1));
    w.RegrasValidacao1->trigger();
    // The dialog is not a member of the window, so it is looked up by its object name. That name
    // is part of what the test relies on.
    auto *dialog = w.findChild<QDialog *>(u"RegrasValidacao"_s);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), u"Regras da validação"_s);
    auto *table = dialog->findChild<QTableWidget *>(u"TabelaRegras"_s);
    QVERIFY(table);
    const std::vector<ValidationRule> &rules = ValidationRules::all();
    QCOMPARE(table->rowCount(), int(rules.size()));
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The row is searched by the rule's code, so adding or sorting rules does not break the test.
    int row = -1;
    for (int r = 0; r < table->rowCount(); ++r) {
        if (table->item(r, 0)->text() == u"PERIODO-10"_s)
            row = r;
    }
    QVERIFY(row >= 0);
    const ValidationRule &rule = ValidationRules::rule(u"PERIODO-10");
    QCOMPARE(table->item(row, 1)->text(), u"erro"_s);
    // What a finding fills in is shown as "…".
    QCOMPARE(table->item(row, 3)->text(),
             u"O período do registro 10 vai de … a …: deve ir do primeiro ao último dia de um "
             u"mesmo mês."_s);
    QCOMPARE(table->item(row, 5)->text(), rule.source);
    // Asked again, the same window comes forward.
    w.RegrasValidacao1->trigger();
    // A second window would show up as a second child with the same name.
    QCOMPARE(w.findChildren<QDialog *>(u"RegrasValidacao"_s).size(), 1);
    auto *close = dialog->findChild<QPushButton *>(u"Fechar"_s);
    QVERIFY(close);
    close->click();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(m_prompts->asked.size(), 0);
}

void ViewerWindowTest::exitAndAbout()
{
    TForm1 &w = *m_window;
    w.Sobre1->trigger();
    QCOMPARE(m_prompts->asked.size(), 1);
    QCOMPARE(m_prompts->asked[0].caption, u"Sobre"_s);
    QVERIFY(m_prompts->asked[0].text.startsWith(Title));
    // The program's own version first, then the suite's.
    QVERIFY(
        m_prompts->asked[0].text.endsWith(u"\n\nFerramentas DUV "_s + Suite::Version.toString()));
    // The text has not been changed, so closing asks nothing and the window disappears at once.
    w.Sair1->trigger();
    QVERIFY(!w.isVisible());
}

// Saving has two shortcuts; the menu item shows just Ctrl+B, so Ctrl+S is checked here.
void ViewerWindowTest::ctrlSSavesAndF1ShowsTheLayout()
{
    TForm1 &w = *m_window;
    QVERIFY(w.openFile(m_fiscal));
    // Ctrl+S and Ctrl+B both save, from the editor.
    w.RichEdit1->setCaret({0, 0});
    QTest::keyClicks(w.RichEdit1, u"#"_s);
    QTest::keyClick(w.RichEdit1, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(readFile(m_fiscal).startsWith("#10"));
    QVERIFY(!w.RichEdit1->isModified());
    // The caret stands after the "#" just typed, so the next character follows it and the file
    // then starts with "#$10".
    QTest::keyClicks(w.RichEdit1, u"$"_s);
    QTest::keyClick(w.RichEdit1, Qt::Key_B, Qt::ControlModifier);
    QVERIFY(readFile(m_fiscal).startsWith("#$10"));
    QVERIFY(m_prompts->asked.isEmpty());

    // F1: the layout page, the program's help; a second F1 keeps it shown.
    for (int i = 0; i < 2; ++i) {
        // Showing the page can move the focus, so the second F1 goes to whichever widget has it by
        // then. F1 only ever shows the page, while the menu item switches it on and off.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        QVERIFY(w.PageControl1->isTabVisible(0));
        QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet1);
        QVERIFY(w.LayoutDUVPort41520011->isChecked());
    }
    // The menu item still hides it.
    w.LayoutDUVPort41520011->trigger();
    QVERIFY(!w.PageControl1->isTabVisible(0));
    QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet2);
}

// The test class is declared in this source file, so its generated moc code has to be included
// here, after the class; without it the program would not link.
DUV_WINDOW_TEST_MAIN(ViewerWindowTest)
#include "ViewerWindowTest.moc"
