/*
 * Builds the main window of a viewer and editor for fixed-column text files and joins the text,
 * the layout table, the status bars, the search dialogs and the findings panel. A released key, a
 * mouse click, a search hit, a line jump and a chosen finding all end in locate, which asks
 * FieldLocator for the field at the position and shows it in the grid and the bars. Loads and
 * saves run under ErrorReport::guard, whose result tells the callers whether they may go on.
 * Salvar writes to m_fileName, while file dialogs start from m_dialogFile. The constructor creates
 * menus and toolbar before it sets the no-file state, which touches their actions.
 */
#include "ViewerWindow.h"

#include "BusyCursor.h"
#include "DuvError.h"
#include "ErrorReport.h"
#include "FieldCodes.h"
#include "FieldLocator.h"
#include "FileSystem.h"
#include "FileValidator.h"
#include "FindDialog.h"
#include "LayoutTable.h"
#include "LayoutTableModel.h"
#include "Prompts.h"
#include "Record90Totals.h"
#include "RulesDialog.h"
#include "StatusPanels.h"
#include "SuiteVersion.h"
#include "TextEditor.h"
#include "ToolIcons.h"
#include "ValidationPanel.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace viewer::ui {

namespace {

const QString DialogTitle = u"Browse"_s;
const QString DialogFilter = u"Arquivos texto (*.txt)|*.txt|Todos os arquivos (*.*)|*.*"_s;
const QString NotDuvFormat = u"Arquivo Não está no formato do DUV."_s;
const QString NotFoundQuestion = u"Texto não encontrado!\rDeseja Continuar do Início?"_s;
const QString FileCaption = u"- Arquivo: "_s;

// The locator reads columns 1-15 and clips its highlight to the line; no
// field reaches past this column, so longer lines need not be copied whole.
constexpr qsizetype LocatorLineLimit = 40000;

// Returns the path of the first URL that names a local file, skipping others: a web link followed
// by two files gives the first file. An empty string means that there is nothing to open, and the
// drag and drop handlers test for that.
QString firstLocalFile(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls())
        return {};
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return {};
}

} // namespace

// The layout table comes from the built-in one and is shared by the grid's model, the field
// locator, the code help and the record 90 totals, so that they agree on row numbers.
TForm1::TForm1(Prompts &prompts, QWidget *parent)
    : QMainWindow(parent), m_prompts(prompts), m_table(LayoutTable::builtIn())
{
    setObjectName(u"TForm1"_s);
    QFont font(u"MS Sans Serif"_s);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);
    resize(748, 583);
    // Centres the window on the free part of the main screen; resize must come first, since rect()
    // supplies the window's own centre. With 1920x1040 free at the origin, the centres are
    // (959,519) and (373,291), so the window goes to (586,228).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    setAcceptDrops(true);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(u"PageControl1"_s);
    PageControl1->setDocumentMode(false);

    // Created without a parent; addTab below hands both pages to PageControl1, which then owns
    // them.
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(u"TabSheet1"_s);
    DBGrid1 = new QTableView(TabSheet1);
    DBGrid1->setObjectName(u"DBGrid1"_s);
    m_model = new LayoutTableModel(m_table, this);
    DBGrid1->setModel(m_model);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setTabKeyNavigation(true);
    DBGrid1->setShowGrid(true);
    DBGrid1->setWordWrap(false);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height that follows the font: a font 13 pixels high gives rows of 19.
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    for (int c = 0; c < LayoutTable::ColumnCount; ++c)
        DBGrid1->setColumnWidth(c, 64);
    DBGrid1->setColumnWidth(LayoutTable::Campo, 200);
    DBGrid1->setColumnWidth(LayoutTable::Conteudo, 200);
    // The descriptions take the width the other columns leave.
    DBGrid1->horizontalHeader()->setSectionResizeMode(LayoutTable::Conteudo, QHeaderView::Stretch);
    auto *gridLayout = new QVBoxLayout(TabSheet1);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(DBGrid1);

    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(u"TabSheet2"_s);
    ToolBar1 = new QToolBar(TabSheet2);
    ToolBar1->setObjectName(u"ToolBar1"_s);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    RichEdit1 = new TextEditor(TabSheet2);
    RichEdit1->setObjectName(u"RichEdit1"_s);
    auto *textLayout = new QVBoxLayout(TabSheet2);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(0);
    textLayout->addWidget(ToolBar1);
    textLayout->addWidget(RichEdit1, 1);

    // The order matters: the layout page is tab 0 and the text page tab 1, and the start-up state
    // and LayoutDUVPort41520011Click address them by these numbers.
    PageControl1->addTab(TabSheet1, u"Layout DUV - KQ 415/01"_s);
    PageControl1->addTab(TabSheet2, u"Arquivo TXT - DUV"_s);

    // Panels are addressed by index: locate writes the line to 0, the column to 1 and the record
    // type to 2, so a new panel in between would shift them.
    StatusBar1 = new StatusPanels({100, 150, 130}, {u"Linha"_s, u"Coluna"_s, u"Registro Tipo:"_s},
                                  false, this);
    StatusBar1->setObjectName(u"StatusBar1"_s);
    StatusBar2 = new StatusPanels({300}, {u"Campo:"_s}, true, this);
    StatusBar2->setObjectName(u"StatusBar2"_s);
    // A field's name and description run to some 220 characters: whole,
    // on a second line where the window is narrow.
    StatusBar2->setMaxLines(0, 3);
    StatusBar3 = new StatusPanels({300}, {QString()}, false, this);
    StatusBar3->setObjectName(u"StatusBar3"_s);
    // Hidden until showCodeHelp has something to show for the field at the cursor.
    StatusBar3->hide();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PageControl1, 1);
    setCentralWidget(central);
    // The status bars stay at the window's bottom edge, below the findings
    // list that docks under the editor.
    auto *statusArea = new QStatusBar(this);
    statusArea->setObjectName(u"StatusArea"_s);
    statusArea->setSizeGripEnabled(false);
    statusArea->setContentsMargins(0, 0, 0, 0);
    auto *bars = new QWidget(statusArea);
    auto *barsLayout = new QVBoxLayout(bars);
    barsLayout->setContentsMargins(0, 0, 0, 0);
    barsLayout->setSpacing(0);
    barsLayout->addWidget(StatusBar1);
    barsLayout->addWidget(StatusBar2);
    barsLayout->addWidget(StatusBar3);
    statusArea->addWidget(bars, 1);
    setStatusBar(statusArea);

    // Stays hidden until a check starts, as ValidationPanel::start shows the panel. Its two
    // signals bring the chosen finding back to the editor here.
    ValidationDock = new ValidationPanel(m_prompts, this);
    addDockWidget(Qt::BottomDockWidgetArea, ValidationDock);
    ValidationDock->hide();
    connect(ValidationDock, &ValidationPanel::findingActivated, this, &TForm1::showFinding);
    connect(ValidationDock, &ValidationPanel::otherLineActivated, this, &TForm1::showOtherLine);

    // Both dialogs live as long as the window, so the text searched for last is still there when
    // "Localizar Próxima" or "Substituir" opens them again.
    FindDialog1 = new FindDialog(FindDialog::Mode::Find, this);
    ReplaceDialog1 = new FindDialog(FindDialog::Mode::Replace, this);
    connect(FindDialog1, &FindDialog::findRequested, this, &TForm1::FindDialog1Find);
    connect(ReplaceDialog1, &FindDialog::findRequested, this, &TForm1::ReplaceDialog1Find);
    connect(ReplaceDialog1, &FindDialog::replaceRequested, this, &TForm1::ReplaceDialog1Replace);
    connect(ReplaceDialog1, &FindDialog::replaceAllRequested, this,
            &TForm1::ReplaceDialog1ReplaceAll);

    // Must run before setFileOpenState below, which dereferences the Editar menu and the toolbar
    // actions, and after ToolBar1 and RichEdit1 exist.
    createMenus();
    createToolBar();
    connect(RichEdit1, &TextEditor::keyReleased, this, &TForm1::RichEdit1KeyUp);
    connect(RichEdit1, &TextEditor::mouseReleased, this, &TForm1::RichEdit1MouseUp);

    // Start-up state: no file yet, the layout page hidden, the text page current.
    PageControl1->setTabVisible(0, false);
    // The text page stays current until the user asks for the layout page, by the Ajuda menu or
    // F1.
    PageControl1->setCurrentIndex(1);
    setFileOpenState(false);
    setWindowTitle(ProgramTitle);
    RichEdit1->setFocus();
}

TForm1::~TForm1() = default;

void TForm1::createMenus()
{
    // Adds one item to a menu and connects it to a slot of this window. An empty key sequence
    // leaves the item without a shortcut, and an empty icon leaves it without a picture.
    auto action = [this](QMenu *menu, const QString &name, const QString &caption,
                         const QKeySequence &shortcut, const QIcon &icon, void (TForm1::*slot)()) {
        auto *a = menu->addAction(icon, caption);
        a->setObjectName(name);
        a->setShortcut(shortcut);
        a->setIconVisibleInMenu(true);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    menuBar()->setObjectName(u"MainMenu1"_s);
    Arquivo1 = menuBar()->addMenu(u"&Arquivo"_s);
    Arquivo1->setObjectName(u"Arquivo1"_s);
    Abrir1 = action(Arquivo1, u"Abrir1"_s, u"&Abrir ..."_s, QKeySequence(Qt::CTRL | Qt::Key_A),
                    ToolIcons::open(), &TForm1::Abrir1Click);
    Salvar1 = action(Arquivo1, u"Salvar1"_s, u"&Salvar"_s, QKeySequence(Qt::CTRL | Qt::Key_B),
                     ToolIcons::save(), &TForm1::Salvar1Click);
    // Ctrl+S as well, as other programs save.
    Salvar1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_B), QKeySequence(Qt::CTRL | Qt::Key_S)});
    SalvarComo1 = action(Arquivo1, u"SalvarComo1"_s, u"Salvar &Como ..."_s, {}, ToolIcons::saveAs(),
                         &TForm1::SalvarComo1Click);
    // This item and the two that step through findings sit in the Arquivo menu, so
    // setFileOpenState does not disable them: text typed with no file open can be checked too, and
    // validar has a file name ready for that case.
    Validar1 = action(Arquivo1, u"Validar1"_s, u"&Validar"_s, QKeySequence(Qt::Key_F9), {},
                      &TForm1::validar);
    ProximaOcorrencia1 = action(Arquivo1, u"ProximaOcorrencia1"_s, u"Pró&xima ocorrência"_s,
                                QKeySequence(Qt::Key_F8), {}, &TForm1::ProximaOcorrencia1Click);
    OcorrenciaAnterior1 =
        action(Arquivo1, u"OcorrenciaAnterior1"_s, u"Ocorrência a&nterior"_s,
               QKeySequence(Qt::SHIFT | Qt::Key_F8), {}, &TForm1::OcorrenciaAnterior1Click);
    Arquivo1->addSeparator();
    Sair1 = action(Arquivo1, u"Sair1"_s, u"Sai&r"_s, {}, {}, &TForm1::Sair1Click);

    Editar1 = menuBar()->addMenu(u"&Editar"_s);
    Editar1->setObjectName(u"Editar1"_s);
    Desfazer1 = action(Editar1, u"Desfazer1"_s, u"&Desfazer"_s, QKeySequence(Qt::CTRL | Qt::Key_Z),
                       {}, &TForm1::Desfazer1Click);
    Editar1->addSeparator();
    Localizar1 =
        action(Editar1, u"Localizar1"_s, u"&Localizar ..."_s, QKeySequence(Qt::CTRL | Qt::Key_F),
               ToolIcons::find(), &TForm1::Localizar1Click);
    LocalizarProxima1 =
        action(Editar1, u"LocalizarProxima1"_s, u"Localizar &Próxima"_s, QKeySequence(Qt::Key_F3),
               ToolIcons::findNext(), &TForm1::LocalizarProxima1Click);
    Substituir1 =
        action(Editar1, u"Substituir1"_s, u"&Substituir ..."_s, QKeySequence(Qt::CTRL | Qt::Key_H),
               ToolIcons::replace(), &TForm1::Substituir1Click);
    Editar1->addSeparator();
    IrParaLinha1 = action(Editar1, u"IrParaLinha1"_s, u"&Ir para Linha nº ..."_s, {},
                          ToolIcons::goToLine(), &TForm1::IrParaLinha1Click);
    Editar1->addSeparator();
    CorrigirTotais901 =
        action(Editar1, u"CorrigirTotais901"_s, u"Corrigir &totais do registro 90"_s,
               QKeySequence(Qt::CTRL | Qt::Key_T), {}, &TForm1::CorrigirTotais901Click);

    Ajuda1 = menuBar()->addMenu(u"Aj&uda"_s);
    Ajuda1->setObjectName(u"Ajuda1"_s);
    LayoutDUVPort41520011 =
        action(Ajuda1, u"LayoutDUVPort41520011"_s, u"Layout DUV Port. 415/2001"_s, {}, {},
               &TForm1::LayoutDUVPort41520011Click);
    // Qt flips a checkable action before it emits triggered, so LayoutDUVPort41520011Click already
    // reads the new state from isChecked().
    LayoutDUVPort41520011->setCheckable(true);
    // F1, the platform's help key: the layout page, which is the program's
    // help; it stays shown when it already is.
    auto *help = new QAction(this);
    help->setObjectName(u"AjudaF1"_s);
    help->setShortcut(QKeySequence::HelpContents);
    help->setShortcutContext(Qt::WindowShortcut);
    // setChecked does not emit triggered, so the slot has to be called by hand. Setting the state
    // to true rather than flipping it is what keeps the page open on a second F1.
    connect(help, &QAction::triggered, this, [this] {
        LayoutDUVPort41520011->setChecked(true);
        LayoutDUVPort41520011Click();
    });
    // F1 belongs to no menu, and a QAction's shortcut works only once the action is added to a
    // widget.
    addAction(help);
    RegrasValidacao1 = action(Ajuda1, u"RegrasValidacao1"_s, u"&Regras da validação"_s, {}, {},
                              &TForm1::RegrasValidacao1Click);
    Ajuda1->addSeparator();
    Sobre1 = action(Ajuda1, u"Sobre1"_s, u"&Sobre"_s, {}, {}, &TForm1::Sobre1Click);
}

void TForm1::createToolBar()
{
    // Makes toolbar actions of their own, separate from the menu's, so a change of enabled state
    // has to be applied to both. widgetForAction finds the button only after addAction has created
    // it, hence the order.
    auto button = [this](const QString &name, const QIcon &icon, const QString &hint,
                         void (TForm1::*slot)()) {
        auto *a = new QAction(icon, hint, this);
        a->setObjectName(name);
        a->setToolTip(hint);
        ToolBar1->addAction(a);
        ToolBar1->widgetForAction(a)->setFixedSize(33, 25);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    ToolBar1->addSeparator();
    ToolButtonAbrir =
        button(u"ToolButtonAbrir"_s, ToolIcons::open(), u"Abrir"_s, &TForm1::Abrir1Click);
    ToolButtonSalvar =
        button(u"ToolButtonSalvar"_s, ToolIcons::save(), u"Salvar"_s, &TForm1::Salvar1Click);
    ToolButtonSalvarComo = button(u"ToolButtonSalvarComo"_s, ToolIcons::saveAs(), u"Salvar Como"_s,
                                  &TForm1::SalvarComo1Click);
    ToolBar1->addSeparator();
    ToolButtonLocalizar = button(u"ToolButtonLocalizar"_s, ToolIcons::find(), u"Localizar"_s,
                                 &TForm1::Localizar1Click);
    ToolButtonLocalizarProxima = button(u"ToolButtonLocalizarProxima"_s, ToolIcons::findNext(),
                                        u"Localizar Próxima"_s, &TForm1::LocalizarProxima1Click);
    ToolButtonSubstituir = button(u"ToolButtonSubstituir"_s, ToolIcons::replace(), u"Substituir"_s,
                                  &TForm1::Substituir1Click);
    ToolBar1->addSeparator();
    ToolButtonIrParaLinha = button(u"ToolButtonIrParaLinha"_s, ToolIcons::goToLine(),
                                   u"Ir para linha nº"_s, &TForm1::IrParaLinha1Click);
}

// Switches what needs an open file on or off. Salvar and Salvar Como in the Arquivo menu are not
// among them, so writeTo can be reached with no file name and has to deal with that.
void TForm1::setFileOpenState(bool open)
{
    m_fileOpen = open;
    for (QAction *a : {ToolButtonSalvar, ToolButtonSalvarComo, ToolButtonLocalizar,
                       ToolButtonLocalizarProxima, ToolButtonSubstituir, ToolButtonIrParaLinha})
        a->setEnabled(open);
    // The menu and each of its items, so that their shortcuts follow.
    Editar1->menuAction()->setEnabled(open);
    // Goes through the menu's own list, so an item added to Editar1 in createMenus follows the
    // state without a change here.
    for (QAction *a : Editar1->actions())
        a->setEnabled(open);
}

// Sets the bare title again only while no file is named; otherwise the caption with the file name,
// set by setCurrentFile, stays.
void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_fileName.isEmpty())
        setWindowTitle(ProgramTitle);
}

// Asks about unsaved changes before anything is closed or stopped, so that a refused close leaves
// the dialogs open and a running check untouched.
void TForm1::closeEvent(QCloseEvent *event)
{
    if (!maybeSave()) {
        event->ignore();
        return;
    }
    FindDialog1->close();
    ReplaceDialog1->close();
    // A check under way is abandoned with the window.
    ValidationDock->stop();
    QMainWindow::closeEvent(event);
}

// Tells the caller whether the current text may be dropped: true when it is unmodified, when it
// was saved, or when the user chose not to save. Callers stop on false, so a failed save also
// keeps the text and the window.
bool TForm1::maybeSave()
{
    if (!RichEdit1->isModified())
        return true;
    const QString text =
        m_fileName.isEmpty()
            ? u"O texto foi alterado.\nDeseja salvar as alterações?"_s
            : u"O arquivo \"%1\" foi alterado.\nDeseja salvar as alterações?"_s.arg(
                  FileSystem::shown(m_fileName));
    switch (m_prompts.message(this, ProgramTitle, text, Prompts::Icon::Question,
                              Prompts::Buttons::YesNoCancel, Prompts::Answer::Yes)) {
    case Prompts::Answer::Yes:
        // Text that has no file yet needs a name first; leaving that dialog without one counts as
        // a cancel, not as a "No".
        if (m_fileName.isEmpty()) {
            const QString name = m_prompts.saveFileName(
                this, DialogTitle, Prompts::startIn(m_dialogFile), DialogFilter);
            return !name.isEmpty() && saveFileAs(name);
        }
        return saveFile();
    case Prompts::Answer::No:
        return true;
    // Cancelling the question keeps the text and stops the open, drop or close that asked.
    default:
        return false;
    }
}

// Replaces the text without asking, so callers run maybeSave first. Returns whether the load went
// through.
bool TForm1::openFile(const QString &fileName)
{
    const QString path = FileSystem::absolutePath(fileName);
    // Set before the load, so that even after a failed open the next file dialog starts from this
    // file.
    m_dialogFile = path;
    return ErrorReport::guard(m_prompts, this, [&] {
        {
            // The inner block ends the busy cursor before the format message can appear. The file
            // is loaded before setDocument is called, so a load that throws leaves the old text,
            // its findings and its file name as they were.
            BusyCursor busy;
            RichEdit1->setDocument(TextDocument::load(path));
        }
        // The findings were those of the text just replaced.
        ValidationDock->clear();
        // A first line that does not begin with "10" brings a message but does not refuse the
        // file: it becomes the current file all the same.
        if (RichEdit1->document().lineSlice(0, 0, 2) != u"10"_s)
            m_prompts.message(this, u"Erro"_s, NotDuvFormat, Prompts::Icon::Error);
        setCurrentFile(path);
        setFileOpenState(true);
    });
}

// Makes a file the one that Salvar writes to. Call it only after a load or save has succeeded, as
// openFile and saveFileAs do.
void TForm1::setCurrentFile(const QString &fileName)
{
    m_fileName = fileName;
    m_dialogFile = fileName;
    setWindowTitle(ProgramTitle + FileCaption + FileSystem::shown(fileName));
}

// Throws on failure, so it must run inside ErrorReport::guard. The text is marked unmodified only
// after save returns; after a failed write maybeSave still asks about the changes.
void TForm1::writeTo(const QString &fileName)
{
    BusyCursor busy;
    if (fileName.isEmpty())
        throw FileError(u"Não foi possível criar o arquivo: nenhum arquivo foi aberto. "
                        u"Use \"Salvar Como\" para escolher um nome."_s);
    RichEdit1->document().save(fileName);
    RichEdit1->setModified(false);
}

bool TForm1::saveFile()
{
    return ErrorReport::guard(m_prompts, this, [&] { writeTo(m_fileName); });
}

// The new name is taken over only after the write: if it throws, Salvar still goes to the former
// file and the title stays.
bool TForm1::saveFileAs(const QString &fileName)
{
    const QString path = FileSystem::absolutePath(fileName);
    return ErrorReport::guard(m_prompts, this, [&] {
        writeTo(path);
        setCurrentFile(path);
    });
}

void TForm1::Abrir1Click()
{
    // Asked before the file dialog, so a cancel here spares the user from choosing a file in vain.
    if (!maybeSave())
        return;
    QString name;
    // The guard covers only the dialog; openFile has its own. A failure in the dialog or an empty
    // name ends the command with the current text unchanged.
    if (ErrorReport::guard(m_prompts, this,
                           [&] {
                               name = m_prompts.openFileName(
                                   this, DialogTitle, Prompts::startIn(m_dialogFile), DialogFilter);
                           }) &&
        !name.isEmpty())
        openFile(name);
}

void TForm1::Salvar1Click()
{
    saveFile();
}

void TForm1::SalvarComo1Click()
{
    QString name;
    if (ErrorReport::guard(m_prompts, this,
                           [&] {
                               name = m_prompts.saveFileName(
                                   this, DialogTitle, Prompts::startIn(m_dialogFile), DialogFilter);
                           }) &&
        !name.isEmpty())
        saveFileAs(name);
}

void TForm1::Sair1Click()
{
    close();
}

void TForm1::Desfazer1Click()
{
    RichEdit1->undo();
}

void TForm1::Localizar1Click()
{
    // A new search starts with an empty box, whereas LocalizarProxima1Click shows the same dialog
    // with its last text kept.
    FindDialog1->setFindText(QString());
    FindDialog1->showModeless();
}

void TForm1::LocalizarProxima1Click()
{
    FindDialog1->showModeless();
}

void TForm1::Substituir1Click()
{
    // Takes over the text of the find dialog only when this one has none, so a pair already typed
    // here is not overwritten.
    if (ReplaceDialog1->findText().isEmpty())
        ReplaceDialog1->setFindText(FindDialog1->findText());
    ReplaceDialog1->showModeless();
}

void TForm1::IrParaLinha1Click()
{
    const QString answer =
        m_prompts.inputText(this, u"Ir para linha"_s, u"Ir parfa linha nº: "_s, QString())
            .value_or(QString())
            .trimmed();
    if (answer.isEmpty())
        return;
    // An answer that is not a whole number is dropped without a message, like an empty one.
    const auto number = parseWholeNumber(answer);
    if (!number)
        return;
    // A number outside the text goes to its first or its last line.
    const qsizetype line =
        qBound<qsizetype>(0, qsizetype(*number) - 1, RichEdit1->document().lineCount() - 1);
    RichEdit1->setCaret({line, 0});
    RichEdit1->ensureCaretVisible();
    RichEdit1->setFocus();
    runLocator(VirtualKey::End);
}

void TForm1::CorrigirTotais901Click()
{
    fixRecord90Totals();
}

// Works in two stages: the plan is computed without editing, and only a plan with no problem and a
// real change is applied. Otherwise the user is told why and the text is left alone.
void TForm1::fixRecord90Totals()
{
    ErrorReport::guard(m_prompts, this, [&] {
        const QString caption = u"Corrigir totais do registro 90"_s;
        Record90Totals::Plan plan;
        {
            BusyCursor busy;
            plan = Record90Totals::plan(RichEdit1->document(), m_table);
        }
        if (!plan.problem.isEmpty()) {
            m_prompts.inform(this, caption, plan.problem, Prompts::Icon::Warning);
            return;
        }
        // Leaving here keeps a needless step out of the undo history.
        if (plan.changesNothing(RichEdit1->document())) {
            m_prompts.inform(this, caption, u"Os totais do registro 90 já estão certos."_s);
            return;
        }
        TextPosition first;
        {
            BusyCursor busy;
            // The whole correction is a single step for undo. The lambda also hands out the
            // position that the caret is moved to afterwards.
            RichEdit1->editAsOneStep(
                [&](TextDocument &doc) { first = Record90Totals::apply(doc, plan); });
        }
        RichEdit1->setCaret(first);
        RichEdit1->ensureCaretVisible();
        RichEdit1->setFocus();
        // Updates the status bars for the new caret position without selecting the field, so the
        // caret stays where it was put.
        locate(VirtualKey::End, false);
    });
}

void TForm1::LayoutDUVPort41520011Click()
{
    const bool show = LayoutDUVPort41520011->isChecked();
    PageControl1->setTabVisible(0, show);
    PageControl1->setCurrentIndex(show ? 0 : 1);
}

// The dialog is created at the first request and reused after that; raising and activating it
// brings it forward when it is already open behind another window.
void TForm1::RegrasValidacao1Click()
{
    if (!m_rulesDialog)
        m_rulesDialog = new RulesDialog(this);
    m_rulesDialog->show();
    m_rulesDialog->raise();
    m_rulesDialog->activateWindow();
}

void TForm1::Sobre1Click()
{
    m_prompts.inform(this, u"Sobre"_s,
                     ProgramTitle +
                         u"\n\nVisualizador de arquivos texto do DUV no leiaute da Portaria "
                         u"415/2001: para a posição do cursor, mostra o tipo de registro e o "
                         u"campo, com suas colunas, tamanho e descrição.\n\n"_s +
                         u"%1 %2"_s.arg(Suite::ProductName, Suite::Version));
}

// Searches from the end of the selection, or from the top of the text when nothing is selected, so
// repeated calls move from match to match. Returns false once the user declines to start over.
// With selectField the selection grows from the match to its field, and the next search goes on
// from the field's end.
bool TForm1::findNext(FindDialog *dialog, bool selectField)
{
    const QString needle = dialog->findText();
    for (;;) {
        const TextPosition from =
            RichEdit1->hasSelection() ? RichEdit1->selectionEnd() : TextPosition{};
        std::optional<TextRange> found;
        {
            BusyCursor busy;
            found = RichEdit1->document().find(needle, from);
        }
        if (found) {
            RichEdit1->setFocus();
            RichEdit1->setSelection(found->start, found->end);
            RichEdit1->ensureCaretVisible();
            locate(VirtualKey::End, selectField);
            return true;
        }
        if (m_prompts.message(this, u"Atenção"_s, NotFoundQuestion, Prompts::Icon::Warning,
                              Prompts::Buttons::YesNo,
                              Prompts::Answer::Yes) != Prompts::Answer::Yes) {
            dialog->close();
            return false;
        }
        RichEdit1->setCaret(RichEdit1->selectionStart());
    }
}

void TForm1::FindDialog1Find()
{
    findNext(FindDialog1, true);
}

// In the replace dialog the match stays selected (so that "Substituir"
// replaces exactly it); the status bars still name its field.
void TForm1::ReplaceDialog1Find()
{
    findNext(ReplaceDialog1, false);
}

void TForm1::ReplaceDialog1Replace()
{
    const QString needle = ReplaceDialog1->findText();
    const QString replacement = ReplaceDialog1->replaceText();
    // Replaces only when the selection is the searched text, ignoring case: with "abc" sought, a
    // selected "ABC" qualifies. With any other selection the button merely finds the next match,
    // which a second press then replaces.
    if (RichEdit1->hasSelection() &&
        RichEdit1->selectedText().compare(needle, Qt::CaseInsensitive) == 0) {
        // The length is compared because a different one would shift the columns after it.
        // Declining returns before the search, so the match stays selected.
        if (RichEdit1->selectedText().size() != replacement.size() &&
            !confirmLengthChange(u"da linha %1"_s.arg(RichEdit1->selectionStart().line + 1)))
            return;
        RichEdit1->insertText(replacement);
    }
    findNext(ReplaceDialog1, false);
}

// `where` completes the sentence after "muda o tamanho", as in "da linha 12" or "de 3 linhas".
// "No" is the default, and anything but "Yes" refuses.
bool TForm1::confirmLengthChange(const QString &where)
{
    // The three texts go into one arg call, which fills all the places in a single pass; with
    // chained calls, a "%2" typed by the user would itself be replaced.
    const QString text =
        u"\"%1\" e \"%2\" têm tamanhos diferentes: a substituição muda o tamanho %3, e os "
        u"campos que vêm depois do texto substituído saem das colunas do leiaute.\n\n"
        u"Deseja substituir assim mesmo?"_s.arg(ReplaceDialog1->findText(),
                                                ReplaceDialog1->replaceText(), where);
    return m_prompts.message(this, u"Atenção"_s, text, Prompts::Icon::Warning,
                             Prompts::Buttons::YesNo, Prompts::Answer::No) == Prompts::Answer::Yes;
}

void TForm1::ReplaceDialog1ReplaceAll()
{
    const QString needle = ReplaceDialog1->findText();
    const QString replacement = ReplaceDialog1->replaceText();
    // Every line of the file is a record of fixed columns.
    if (needle.size() != replacement.size()) {
        // Counted only when the lengths differ, as the number is needed just for the question.
        qsizetype lines = 0;
        {
            BusyCursor busy;
            lines = RichEdit1->document().linesContaining(needle);
        }
        // With no line to change there is nothing to confirm; the code runs on to the "não
        // encontrado" message below.
        if (lines > 0 &&
            !confirmLengthChange(lines == 1 ? u"de 1 linha"_s : u"de %1 linhas"_s.arg(lines)))
            return;
    }
    qsizetype count = 0;
    {
        BusyCursor busy;
        // All replacements form one undo step, so a single "Desfazer" takes them back together.
        RichEdit1->editAsOneStep(
            [&](TextDocument &doc) { count = doc.replaceAll(needle, replacement); });
    }
    if (count == 0)
        m_prompts.inform(this, u"Atenção"_s, u"Texto não encontrado!"_s, Prompts::Icon::Warning);
}

void TForm1::RichEdit1KeyUp(quint16 virtualKey)
{
    runLocator(virtualKey);
}

// End is the key code passed for every move that has no released key behind it: the mouse, a line
// jump, a search hit, a finding or the corrected totals.
void TForm1::RichEdit1MouseUp()
{
    runLocator(VirtualKey::End);
}

void TForm1::runLocator(quint16 virtualKey)
{
    locate(virtualKey, true);
}

// Shows the field at the end of the selection, or at the caret when nothing is selected, so
// callers place the caret or selection first. Returns the locator's answer, which showFinding uses
// to check the field against its finding.
FieldLocation TForm1::locate(quint16 virtualKey, bool selectField)
{
    const TextPosition end = RichEdit1->selectionEnd();
    const QString line =
        RichEdit1->document().lineSlice(end.line, 0, qMax(end.column, LocatorLineLimit));
    const FieldLocation found =
        FieldLocator::locateField(m_table, line, end.line, end.column, virtualKey);
    // Done before the test below, so the grid follows the locator even when no field was found;
    // the status bars then keep their former texts.
    DBGrid1->selectRow(found.currentRow);
    if (!found.found)
        return found;
    // Both sides must agree: the locator says whether the field is to be selected, and the caller
    // whether the selection may change.
    if (found.selects && selectField)
        RichEdit1->setSelection({end.line, found.selectionStart},
                                {end.line, found.selectionStart + found.selectionLength});
    StatusBar1->setText(0, found.linha);
    StatusBar1->setText(1, found.coluna);
    StatusBar1->setText(2, found.registroTipo);
    StatusBar2->setText(0, found.campo);
    if (found.beyondLayout) {
        showCodeHelp(-1, {});
    } else {
        // Only a position inside the layout has a row to read; beyond it the code help is cleared
        // instead.
        const LayoutRow &row = m_table.row(found.currentRow);
        // Cuts the field's value out of the line; `ini` counts from 1. With ini 16 and tamanho 3
        // it takes indexes 15 to 17, and on a line of 10 characters the start is held at 10, which
        // gives an empty value.
        showCodeHelp(found.currentRow,
                     QStringView(line).mid(qMin<qsizetype>(row.ini - 1, line.size()), row.tamanho));
    }
    RichEdit1->ensureCaretVisible();
    return found;
}

// Shows what FieldCodes knows about the value, in the third status bar and in the editor's
// tooltip. A row of -1, or a field without help, clears both, so nothing of the previous field
// lingers.
void TForm1::showCodeHelp(int row, QStringView value)
{
    const std::optional<FieldCodes::Help> help =
        row >= 0 ? FieldCodes::help(m_table, row, value) : std::nullopt;
    if (!help) {
        StatusBar3->hide();
        StatusBar3->setText(0, QString());
        StatusBar3->setToolTipText(0, QString());
        RichEdit1->setToolTip(QString());
        return;
    }
    StatusBar3->setText(0, help->value);
    StatusBar3->setToolTipText(0, help->allowed);
    RichEdit1->setToolTip(help->value + u"\n\n"_s + help->allowed);
    StatusBar3->show();
}

// Hands the panel the text's bytes rather than the document, so the check covers the text as it is
// now, unsaved changes included.
void TForm1::validar()
{
    ErrorReport::guard(m_prompts, this, [&] {
        const QByteArray bytes = RichEdit1->document().bytesForCheck();
        // The list's proposed name sits beside the file and loses only the last suffix:
        // "dados.parte1.txt" gives "dados.parte1_validacao.csv". Text without a file gives
        // "arquivo_validacao.csv".
        const QFileInfo file(m_fileName.isEmpty() ? u"arquivo.txt"_s : m_fileName);
        ValidationDock->setSuggestedFileName(
            file.dir().filePath(file.completeBaseName() + u"_validacao.csv"_s));
        ValidationDock->start(bytes);
    });
}

// Shows a finding in the text page. Unlike IrParaLinha1Click it does not give the editor the
// focus, since the findings list keeps it for walking on with the keys.
void TForm1::showFinding(const Finding &finding)
{
    const TextDocument &doc = RichEdit1->document();
    // Finding lines count from 1. The text may have been edited since the check, so a line past
    // the end falls back to the last one.
    const qsizetype line = qBound<qsizetype>(0, finding.line - 1, doc.lineCount() - 1);
    PageControl1->setCurrentWidget(TabSheet2);
    // The status bars name the field that holds the finding's first column;
    // the selection is the finding's own columns all the same.
    RichEdit1->setCaret({line, finding.first});
    const FieldLocation found = locate(VirtualKey::End, false);
    // Set after locate, which reads the end of the selection and would otherwise name the field of
    // the last column. Columns 5 to 8 become the positions 4 to 8, four characters.
    RichEdit1->setSelection({line, finding.first - 1}, {line, finding.last});
    RichEdit1->ensureCaretVisible();
    if (!found.found || found.beyondLayout)
        return;
    const LayoutRow &row = m_table.row(found.currentRow);
    // For a finding at column 8 when the locator answered with a field of columns 10 to 15, the
    // bars would name the wrong field, so the finding's own columns and field name replace it.
    if (finding.first < row.ini || finding.first > row.fim) {
        // Columns no field covers: the locator's scan ran on to a later one.
        StatusBar1->setText(
            1, StatusText::columns(finding.first, finding.last, finding.last - finding.first + 1));
        StatusBar2->setText(0, StatusText::field(finding.field));
        showCodeHelp(-1, {});
    }
}

void TForm1::showOtherLine(const Finding &finding)
{
    const TextDocument &doc = RichEdit1->document();
    // Zero means that the finding concerns a single record, so there is nowhere to go.
    if (finding.otherLine <= 0)
        return;
    const qsizetype line = qBound<qsizetype>(0, finding.otherLine - 1, doc.lineCount() - 1);
    PageControl1->setCurrentWidget(TabSheet2);
    RichEdit1->setCaret({line, 0});
    locate(VirtualKey::End, false);
    // Selects the whole record from its end back to column 0, the reverse of showFinding's order,
    // so that the line's start is the position given last.
    RichEdit1->setSelection({line, doc.lineLength(line)}, {line, 0});
    RichEdit1->ensureCaretVisible();
}

void TForm1::ProximaOcorrencia1Click()
{
    // With no findings the step does nothing, and the key passes without a message.
    ValidationDock->stepFinding(1);
}

void TForm1::OcorrenciaAnterior1Click()
{
    ValidationDock->stepFinding(-1);
}

void TForm1::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt delivers a drop only if the drag was accepted, so a drag without a local file is turned
    // away here and in dragMoveEvent.
    if (!firstLocalFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent *event)
{
    if (!firstLocalFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent *event)
{
    // Of several files only the first is opened.
    const QString file = firstLocalFile(event->mimeData());
    if (file.isEmpty())
        return;
    event->acceptProposedAction();
    // The drop replaces the current text, so unsaved changes are asked about first; a cancel
    // leaves everything as it was.
    if (maybeSave())
        openFile(file);
}

} // namespace viewer::ui
