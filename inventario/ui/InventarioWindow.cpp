/*
 * Lets the user pick a movement from DUV's folder, edit its items in a grid, and import, export
 * and print them. The constructor builds four pages and their models; the item pages open only
 * while PodeTrocarAba() holds. Long work goes through runWork(), which takes the views off the
 * tables when the work changes them, runs on the worker and comes back to the GUI thread to
 * finish. Methods that read the stored rows or leave the row in edit first call postPending() or
 * settleRowInEdit(), and stop when the row is refused. Errors are shown by ErrorReport::guard().
 */
#include "InventarioWindow.h"

#include "BusyCursor.h"
#include "WorkEvents.h"
#include "WorkerRun.h"
#include "WorkProgress.h"
#include "DuvFolder.h"
#include "DuvImport.h"
#include "ErrorReport.h"
#include "GerarTextoDialog.h"
#include "InventarioApp.h"
#include "InventoryBook.h"
#include "InventoryPrintout.h"
#include "InventoryTotals.h"
#include "ItemColumns.h"
#include "ItemSheetExport.h"
#include "ItemSheetImport.h"
#include "Opener.h"
#include "Prompts.h"
#include "MovementChoiceDialog.h"
#include "MovementCopy.h"
#include "SheetImportDialog.h"
#include "TDM.h"
#include "TableGrid.h"
#include "TableModel.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace inventario::ui {

namespace {

/// Turns every typed letter into a capital, as the search boxes do.
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // The input is rewritten in place and accepted whatever it holds, so typing is never blocked
    // and the search slots receive text already in capitals.
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

/// A one-line label that shows as much of its text as fits, the middle
/// left out ("…"), so that a long text never widens its window.
class ElidingLabel : public QLabel
{
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // The text is shortened anew at each painting for the width of that moment. text() keeps the
    // whole string, and a wider window shows more of it again.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect area = contentsRect();
        style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(),
                              fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()),
                              foregroundRole());
    }
};

/// A label whose text wraps within the width its layout gives it, never
/// asking for more.
QLabel *wrappingLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    // With the horizontal policy Ignored the layout disregards the width the text would like, so a
    // long text makes the label taller, not the window wider.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// Put into Label1 when a search finds nothing; the next click on a searchable title replaces it.
const QString SearchHint = u"Clique no cabeçalho das colunas \"Código do produto\" ou "
                           u"\"Descrição\", e digite abaixo um texto para localizá-lo na "
                           u"tabela."_s;

TableGrid *newGrid(const QString &name, QWidget *parent)
{
    auto *grid = new TableGrid(parent);
    grid->setObjectName(name);
    return grid;
}

/// Columns without a width of their own get the grid's usual one: as many
/// characters as the field holds (a number about 12), each as wide as a
/// digit at least (a CNPJ or a registration shows whole), with the cell's
/// margins. Every column is at least as wide as its title in the system's
/// font.
void applyDefaultWidths(TableGrid *grid)
{
    // With digits 7 pixels wide and margins of 10, a text field of 14 characters gets 14 * 7 + 10
    // = 108 and a number 12 * 7 + 10 = 94. A title of 120 pixels needs 120 + 16 = 136 and wins
    // over both. Nothing is done for a grid without a model or a model without a table.
    TableModel *model = grid->tableModel();
    if (!model || !model->table())
        return;
    const QFontMetrics metrics = grid->fontMetrics();
    const int character = std::max(metrics.averageCharWidth(), metrics.horizontalAdvance(u'0'));
    const int margins = std::max(
        10, 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1) + 4);
    const QFontMetrics titleMetrics = grid->horizontalHeader()->fontMetrics();
    const QList<FieldDef> &defs = model->table()->fieldDefs();
    for (int c = 0; c < model->columnCount(); ++c) {
        const int field = model->fieldOf(c);
        // A column that stands for no field has no definition to measure by and keeps its width.
        if (field < 0)
            continue;
        const FieldDef &def = defs[field];
        // The clamp keeps a one-character field usable and stops a field of 200 characters at 60.
        const int characters = def.isText() ? std::clamp(def.width(), 2, 60) : 12;
        const int title =
            titleMetrics.horizontalAdvance(model->headerData(c, Qt::Horizontal).toString()) + 16;
        // A width set on the column replaces the computed one, but the title's width still applies
        // as the minimum.
        const int width = model->columns()[c].width > 0 ? model->columns()[c].width
                                                        : characters * character + margins;
        grid->horizontalHeader()->resizeSection(c, std::max(title, width));
    }
}

} // namespace

// The order matters: the pages make the grids, createModels() fills them, and the page guard is
// connected only after all tabs exist, because adding the first tab already changes the current
// page while TabSheet4 is still unset.
TForm1::TForm1(Prompts &prompts, Opener &opener, TDM &dm, DuvImport &duv,
               const InventoryFolders &folders, const QString &startDuvFolder, QWidget *parent)
    : QMainWindow(parent), m_prompts(prompts), m_opener(opener), m_dm(dm), m_folders(folders),
      m_startDuvFolder(startDuvFolder), m_duv(duv), m_work(new WorkerRun(this))
{
    setObjectName(u"Form1"_s);
    setWindowTitle(u"Inventário DUV"_s);
    setWindowIcon(InventarioApp::programIcon());

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(createTopBar());

    PageControl1 = new QTabWidget(central);
    PageControl1->setObjectName(u"PageControl1"_s);
    PageControl1->addTab(createItemPage(), u"Seu Inventário (digite aqui)"_s);
    PageControl1->addTab(createDuvTablePage(DBGrid2, u"TabSheet2"_s),
                         u"Tabela de Produtos (importado do DUV)"_s);
    // createDuvTablePage() hands out only the grid, so the page is fetched by its position. The
    // indexes 1 and 2 here depend on the order of the addTab() calls.
    TabSheet2 = PageControl1->widget(1);
    PageControl1->addTab(createDuvTablePage(DBGrid3, u"TabSheet3"_s),
                         u"Inventário (importado do DUV)"_s);
    TabSheet3 = PageControl1->widget(2);
    PageControl1->addTab(createMovementPage(), u"Contribuintes Cadastrados"_s);
    layout->addWidget(PageControl1, 1);
    setCentralWidget(central);

    StatusBar1Panel = new ElidingLabel(u"Arquivo:"_s, this);
    StatusBar1Panel->setObjectName(u"StatusBar1Panel"_s);
    statusBar()->setObjectName(u"StatusBar1"_s);
    statusBar()->setSizeGripEnabled(true);
    statusBar()->addWidget(StatusBar1Panel, 1);
    // The long work's progress, beside the file's name; the page and its
    // buttons are disabled meanwhile.
    m_progress = new WorkProgress(*m_work, this);
    m_progress->setObjectName(u"workProgress"_s);
    m_progress->setMinimumWidth(320);
    m_progress->cancelButton()->setText(u"Ca&ncelar"_s); // every button of the window has its key
    statusBar()->addPermanentWidget(m_progress);
    // Only the central widget is disabled. The status bar lies outside it, so the cancel button
    // there can still be pressed during a run.
    m_work->disableWhileRunning(central);

    // The page guard: other pages open only once a movement is open.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        ErrorReport::guard(m_prompts, this, [this, index] {
            // A cell editor left open on a hidden page hands its text to the
            // row in edit, which stays in edit.
            if (PageControl1->widget(index) != TabSheet1)
                DBGrid1->endCellEditing(true);
            if (!PodeTrocarAba() && PageControl1->widget(index) != TabSheet4)
                PageControl1->setCurrentWidget(TabSheet4);
        });
    });
    createModels();
    // F1 shows the program's help, as "Ajuda".
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &TForm1::BitBtn2Click);
    showPodeTrocarAba();
    PageControl1->setCurrentWidget(TabSheet4);
    // Shown maximized; its normal size leaves room for the title bar and the
    // task bar.
    QSize normal(1100, 720);
    // With 1024 x 728 available the size becomes 1004 x 648; with 1920 x 1040 it stays 1100 x 720.
    // The contents' minimum size wins over both.
    if (const QScreen *shownOn = screen())
        normal = normal.boundedTo(shownOn->availableGeometry().size() - QSize(20, 80));
    resize(normal.expandedTo(minimumSizeHint()));
}

// Needs the four grids, so it runs after the pages are built. The item columns follow
// ItemColumns::all() in order, and DBGrid1TitleClick() relies on that when it looks a column up by
// its index.
void TForm1::createModels()
{
    QList<TableColumn> itemColumns;
    for (const ItemColumns::Column &c : ItemColumns::all()) {
        TableColumn column;
        column.field = QStringView(c.field).toString();
        column.title = QStringView(c.title).toString();
        column.titleAlignment = c.titleAlignment;
        column.width = c.width;
        column.displayFormat = TDM::displayFormat(column.field);
        // Each pick list entry pairs the first character of the item type's text with the whole
        // text.
        if (column.field == TDM::Fields::CodTipoItem) {
            column.alignment = Qt::AlignCenter;
            for (const QString &tipo : ItemColumns::tiposDeItem())
                column.pickList << PickItem{tipo.left(1), tipo};
        }
        itemColumns << column;
    }
    m_itemModel = std::make_unique<TableModel>(m_dm.sqlcds7475());
    m_itemModel->setColumns(itemColumns);
    // Rows are posted and deleted through the store: its checks and its save.
    m_itemModel->setPoster(m_dm);
    m_itemModel->setEditable(true);
    // The model has no window of its own to report in, so the reason for a refused edit is shown
    // from here.
    connect(m_itemModel.get(), &TableModel::editRefused, this,
            [this](const QString &message) { ErrorReport::show(m_prompts, this, message); });
    DBGrid1->setTableModel(m_itemModel.get());

    // Ctrl+Del in the grid: the navigator's delete, which asks first.
    connect(DBGrid1, &TableGrid::deleteRequested, this,
            [this] { ErrorReport::guard(m_prompts, this, [this] { navigate(NavDelete); }); });
    connect(DBGrid1, &TableGrid::titleClicked, this, [this](int column, const QString &) {
        ErrorReport::guard(m_prompts, this, [this, column] { DBGrid1TitleClick(column); });
    });

    m_duvProductModel = std::make_unique<TableModel>(m_duv.duvProducts());
    DBGrid2->setTableModel(m_duvProductModel.get());
    m_duvInventoryModel = std::make_unique<TableModel>(m_duv.duvInventory());
    DBGrid3->setTableModel(m_duvInventoryModel.get());

    TableColumn razSoc(QStringView(DuvImport::RazSoc).toString(), u"Nome Empresarial"_s);
    razSoc.width = 350;
    TableColumn ie(QStringView(DuvImport::IE).toString(), u"Inscrição Estadual"_s);
    ie.width = 100;
    TableColumn perFiscal(QStringView(DuvImport::PerFiscal).toString(), u"Período Fiscal"_s);
    perFiscal.alignment = Qt::AlignRight | Qt::AlignVCenter;
    perFiscal.width = 100;
    perFiscal.editMask = u"!99/9999;0;_"_s;
    m_movementModel = std::make_unique<TableModel>(m_duv.movementList());
    m_movementModel->setColumns({razSoc, ie, perFiscal});
    DBGrid4->setTableModel(m_movementModel.get());

    // The widths are set once now and again after every model reset, since a reset makes the
    // header lay out its sections anew.
    for (TableGrid *grid : {DBGrid1, DBGrid2, DBGrid3, DBGrid4}) {
        applyDefaultWidths(grid);
        connect(grid->tableModel(), &QAbstractItemModel::modelReset, grid,
                [grid] { applyDefaultWidths(grid); });
    }
}

TForm1::~TForm1()
{
    // The worker uses the store and DUV's tables, which the models listen
    // to: it ends before they go.
    m_work->cancelAndWait();
}

/// The events of the window's long work, on the worker: the progress is
/// posted to the progress bar, the "go on?" is the run's cancel.
class TForm1::QueuedWork : public WorkEvents
{
public:
    explicit QueuedWork(TForm1 &window) : m_window(window) {}

    void progress(qint64 done, qint64 total) override
    {
        // Runs on the worker, which must not touch widgets. The posted function holds copies of
        // the pointer and the numbers, because this object ends with the work.
        m_window.m_work->post(
            [progress = m_window.m_progress, done, total] { progress->setProgress(done, total); });
    }
    bool keepGoing() override { return !m_window.m_work->cancelRequested(); }

private:
    TForm1 &m_window;
};

bool TForm1::isWorking() const
{
    return m_work->isRunning();
}

// Takes the views off the tables before a worker changes them, and puts them back afterwards. The
// totals tracker listens to the same item table, so it is dropped and made again; between the two
// calls totals() and showTotals() must not be used. The movement list's model is not among those
// detached.
void TForm1::detachViews(bool detached)
{
    for (TableModel *model :
         {m_itemModel.get(), m_duvProductModel.get(), m_duvInventoryModel.get()})
        model->setDetached(detached);
    // Attaching twice is allowed: closeEvent() asks for it even when the run had detached nothing,
    // and an existing tracker is then kept.
    if (detached)
        m_totals.reset();
    else if (!m_totals)
        m_totals =
            std::make_unique<InventoryTotalsTracker>(m_dm.sqlcds7475(), [this] { showTotals(); });
    if (!detached)
        showTotals();
}

// The common path of all long work in this window. work runs on the worker and returns whether it
// succeeded; then runs on the GUI thread with that result, or with false after an error or a
// cancel. changesTables must be true for work that writes to a table shown here. The call returns
// once the run has started, so both functions must own what they capture.
bool TForm1::runWork(bool changesTables, std::function<bool(WorkEvents &)> work,
                     std::function<void(bool)> then)
{
    if (m_work->isRunning())
        return false;
    if (changesTables)
        detachViews(true);
    // Shared by the good and the failed end. The views come back before then is called, because
    // then usually moves the grid to a row.
    const auto ended = [this, changesTables, then](bool done) {
        if (changesTables)
            detachViews(false);
        then(done);
    };
    return m_work->start(
        [this, work = std::move(work)] {
            QueuedWork events(*this);
            return work(events);
        },
        [this, ended](bool done) { ErrorReport::guard(m_prompts, this, [&] { ended(done); }); },
        [this, ended](std::exception_ptr error) {
            // The error is thrown once to recognise a cancel, which needs no message, and again
            // inside a guard for anything else.
            bool cancelled = false;
            try {
                std::rethrow_exception(error);
            } catch (const WorkCancelled &) {
                cancelled = true; // as before: nothing to tell
            } catch (...) {
            }
            ErrorReport::guard(m_prompts, this, [&] {
                if (!cancelled)
                    std::rethrow_exception(error);
            });
            // A guard of its own: in the one above, the rethrown error would skip this call, and
            // the views would stay detached and the window without its totals.
            ErrorReport::guard(m_prompts, this, [&] { ended(false); });
        });
}

QWidget *TForm1::createTopBar()
{
    auto *bar = new QWidget(this);
    Label2 = wrappingLabel(u"Razão Social"_s, bar);
    Label2->setObjectName(u"Label2"_s);
    QFont bold = Label2->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    Label2->setFont(bold);
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogHelpButton), u"&Ajuda"_s, bar);
    BitBtn2->setObjectName(u"BitBtn2"_s);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(Label2, 1);
    layout->addWidget(BitBtn2);
    return bar;
}

QWidget *TForm1::createNavigator()
{
    DBNavigator1 = new QWidget(this);
    DBNavigator1->setObjectName(u"DBNavigator1"_s);
    auto *layout = new QHBoxLayout(DBNavigator1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Makes one navigator button. All of them share one handler, which passes the button itself,
    // and navigate() tells them apart by comparing it with the members set below.
    const auto button = [&](const QString &name, const QString &symbol, const QString &hint) {
        auto *b = new QToolButton(DBNavigator1);
        b->setObjectName(name);
        b->setText(symbol);
        b->setToolTip(hint);
        b->setFixedSize(30, 26);
        QFont font = b->font();
        font.setPointSizeF(font.pointSizeF() * 1.1);
        font.setBold(true);
        b->setFont(font);
        connect(b, &QToolButton::clicked, this,
                [this, b] { ErrorReport::guard(m_prompts, this, [this, b] { navigate(b); }); });
        layout->addWidget(b);
        return b;
    };
    NavFirst = button(u"NavFirst"_s, u"|◀"_s, u"Primeiro registro"_s);
    NavPrior = button(u"NavPrior"_s, u"◀"_s, u"Registro anterior"_s);
    NavNext = button(u"NavNext"_s, u"▶"_s, u"Próximo registro"_s);
    NavLast = button(u"NavLast"_s, u"▶|"_s, u"Último registro"_s);
    NavInsert = button(u"NavInsert"_s, u"+"_s, u"Inserir novo registro"_s);
    NavDelete = button(u"NavDelete"_s, u"−"_s, u"Excluir registro"_s);
    NavPost = button(u"NavPost"_s, u"✓"_s, u"Confirmar"_s);
    NavCancel = button(u"NavCancel"_s, u"✗"_s, u"Cancelar"_s);
    return DBNavigator1;
}

QWidget *TForm1::createItemPage()
{
    TabSheet1 = new QWidget(this);
    TabSheet1->setObjectName(u"TabSheet1"_s);

    auto *panel = new QWidget(TabSheet1);
    panel->setObjectName(u"Panel1"_s);
    // The hint after a failed search is long: it has the panel's width
    // above the box, and wraps when that is not enough.
    Label1 = wrappingLabel(u"Texto para Pesquisa"_s, panel);
    Label1->setObjectName(u"Label1"_s);
    Edit1 = new QLineEdit(panel);
    Edit1->setObjectName(u"Edit1"_s);
    // Makes the typed text capital before textChanged reaches Edit1Change().
    Edit1->setValidator(new UpperCaseValidator(Edit1));
    Edit1->setToolTip(u"Para pesquisar, antes clique no título da coluna desejada"_s);
    Edit1->setMinimumWidth(260);
    connect(Edit1, &QLineEdit::textChanged, this, &TForm1::Edit1Change);

    BitBtn1 = new QPushButton(u"&Importar Produtos"_s, panel);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    importSheetButton = new QPushButton(u"Importar p&lanilha (CSV)..."_s, panel);
    importSheetButton->setObjectName(u"importSheetButton"_s);
    connect(importSheetButton, &QPushButton::clicked, this,
            [this] { ErrorReport::guard(m_prompts, this, [this] { importSheet(); }); });
    exportSheetButton = new QPushButton(u"&Exportar planilha (CSV)..."_s, panel);
    exportSheetButton->setObjectName(u"exportSheetButton"_s);
    connect(exportSheetButton, &QPushButton::clicked, this,
            [this] { ErrorReport::guard(m_prompts, this, [this] { exportSheet(); }); });
    copyMovementButton = new QPushButton(u"&Copiar itens de outro movimento..."_s, panel);
    copyMovementButton->setObjectName(u"copyMovementButton"_s);
    connect(copyMovementButton, &QPushButton::clicked, this,
            [this] { ErrorReport::guard(m_prompts, this, [this] { copyFromMovement(); }); });
    Button1 = new QPushButton(u"&Gerar arquivo texto"_s, panel);
    Button1->setObjectName(u"Button1"_s);
    // Stays disabled until openMovement() enables it; a movement that fails to open disables it
    // again.
    Button1->setEnabled(false);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    Button3 = new QPushButton(u"Imprimir &Tabela "_s, panel);
    Button3->setObjectName(u"Button3"_s);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    printBookButton = new QPushButton(u"Imprimir Li&vro de Inventário"_s, panel);
    printBookButton->setObjectName(u"printBookButton"_s);
    printBookButton->setToolTip(u"Grava o Registro de Inventário em páginas A4, com os totais, e "
                                u"o abre no navegador para imprimir"_s);
    connect(printBookButton, &QPushButton::clicked, this,
            [this] { ErrorReport::guard(m_prompts, this, [this] { printBook(); }); });
    Label6 = wrappingLabel(u"Clique no cabeçalho de uma das colunas \"Código do produto\" ou "
                           u"\"Descrição\", para definir ORDENAÇÂO e localizar um ITEM"_s,
                           panel);
    Label6->setObjectName(u"Label6"_s);
    Label6->setStyleSheet(u"color: #000080;"_s);

    auto *row = new QHBoxLayout;
    row->addWidget(Edit1, 0, Qt::AlignBottom);
    row->addSpacing(12);
    row->addWidget(createNavigator(), 0, Qt::AlignBottom);
    row->addSpacing(12);
    // Both bring items in: the copy under the import.
    auto *fill = new QVBoxLayout;
    fill->setSpacing(2);
    fill->addWidget(copyMovementButton);
    fill->addWidget(BitBtn1);
    row->addLayout(fill);
    row->addStretch(1);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(6, 6, 6, 4);
    panelLayout->addWidget(Label1);
    panelLayout->addLayout(row);
    // The other buttons below, beside the hint, the two of the spreadsheet
    // one above the other: one row of every button would be wider than a
    // small screen, or a large one at 150% (with Windows' wider fonts too).
    auto *sheet = new QVBoxLayout;
    sheet->setSpacing(2);
    sheet->addWidget(importSheetButton);
    sheet->addWidget(exportSheetButton);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(Label6, 1);
    buttonRow->addWidget(Button1, 0, Qt::AlignBottom);
    buttonRow->addWidget(Button3, 0, Qt::AlignBottom);
    buttonRow->addWidget(printBookButton, 0, Qt::AlignBottom);
    buttonRow->addLayout(sheet);
    panelLayout->addLayout(buttonRow);

    DBGrid1 = newGrid(u"DBGrid1"_s, TabSheet1);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);

    totalsLabel = wrappingLabel(QString(), TabSheet1);
    totalsLabel->setObjectName(u"totalsLabel"_s);
    // The text is read as HTML, so showTotals() has to escape whatever it puts in.
    totalsLabel->setTextFormat(Qt::RichText);
    totalsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    totalsLabel->setContentsMargins(6, 2, 6, 4);
    // Made after totalsLabel, which its callback writes to, and before the showTotals() call
    // below, which reads it.
    m_totals =
        std::make_unique<InventoryTotalsTracker>(m_dm.sqlcds7475(), [this] { showTotals(); });

    auto *layout = new QVBoxLayout(TabSheet1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(totalsLabel);
    showTotals();
    return TabSheet1;
}

// grid is a reference to the window's own member, which is set here. The page's name decides the
// grid's name: TabSheet2 gets DBGrid2, and any other name DBGrid3.
QWidget *TForm1::createDuvTablePage(TableGrid *&grid, const QString &name)
{
    auto *page = new QWidget(this);
    page->setObjectName(name);
    grid = newGrid(name == u"TabSheet2"_s ? u"DBGrid2"_s : u"DBGrid3"_s, page);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // These tables are DUV's own data, shown for reference, so no gesture opens a cell editor.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
    return page;
}

QWidget *TForm1::createMovementPage()
{
    TabSheet4 = new QWidget(this);
    TabSheet4->setObjectName(u"TabSheet4"_s);

    auto *folderLabel = new QLabel(u"Informe o caminho para a pasta do DUV."_s, TabSheet4);
    folderLabel->setObjectName(u"Label3"_s);
    JvDirectoryEdit1 = new QLineEdit(TabSheet4);
    JvDirectoryEdit1->setObjectName(u"JvDirectoryEdit1"_s);
    JvDirectoryEdit1Button = new QToolButton(TabSheet4);
    JvDirectoryEdit1Button->setObjectName(u"JvDirectoryEdit1Button"_s);
    JvDirectoryEdit1Button->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    JvDirectoryEdit1Button->setToolTip(u"Procurar a pasta do DUV"_s);
    connect(JvDirectoryEdit1Button, &QToolButton::clicked, this,
            &TForm1::JvDirectoryEdit1ButtonClick);
    // Enter reads the folder typed, as choosing it with the button does.
    connect(JvDirectoryEdit1, &QLineEdit::returnPressed, this, [this] {
        ErrorReport::guard(m_prompts, this, [this] {
            readChosenDuvFolder(
                QDir::cleanPath(QDir::fromNativeSeparators(JvDirectoryEdit1->text().trimmed())));
        });
    });

    auto *searchLabel = new QLabel(u"Pesquise por Razão Social"_s, TabSheet4);
    searchLabel->setObjectName(u"Label4"_s);
    Edit2 = new QLineEdit(TabSheet4);
    Edit2->setObjectName(u"Edit2"_s);
    Edit2->setValidator(new UpperCaseValidator(Edit2));
    connect(Edit2, &QLineEdit::textChanged, this, &TForm1::Edit2Change);

    auto *chooseLabel =
        new QLabel(u"Selecione abaixo o contribuinte desejado. Dê preferência a um movimento no "
                   u"qual já tenha digitado itens de mercadoria."_s,
                   TabSheet4);
    chooseLabel->setObjectName(u"Label5"_s);
    chooseLabel->setWordWrap(true);
    Button2 = new QPushButton(u"Abrir o &Movimento"_s, TabSheet4);
    Button2->setObjectName(u"Button2"_s);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);

    DBGrid4 = newGrid(u"DBGrid4"_s, TabSheet4);
    DBGrid4->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid4->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid4->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(DBGrid4, &QAbstractItemView::doubleClicked, this, &TForm1::Button2Click);
    // Enter on the list opens the movement too.
    for (const QKeyCombination key :
         {QKeyCombination(Qt::Key_Return), QKeyCombination(Qt::Key_Enter)}) {
        // The shortcut works only while the list itself has the focus, so Enter in the folder
        // field still reads the folder. The main Enter key and the one on the keypad are different
        // keys to Qt, hence two shortcuts.
        auto *enter =
            new QShortcut(QKeySequence(key), DBGrid4, nullptr, nullptr, Qt::WidgetShortcut);
        connect(enter, &QShortcut::activated, this, &TForm1::Button2Click);
    }

    auto *folder = new QHBoxLayout;
    folder->setSpacing(0);
    folder->addWidget(JvDirectoryEdit1, 1);
    folder->addWidget(JvDirectoryEdit1Button);
    auto *choose = new QHBoxLayout;
    choose->addWidget(chooseLabel, 1);
    choose->addWidget(Button2);

    auto *top = new QVBoxLayout;
    top->addWidget(folderLabel);
    top->addLayout(folder);
    top->addSpacing(6);
    top->addWidget(searchLabel);
    top->addWidget(Edit2);
    top->addSpacing(6);
    top->addLayout(choose);
    auto *topRow = new QHBoxLayout;
    topRow->addLayout(top);
    topRow->addStretch(1);

    auto *layout = new QVBoxLayout(TabSheet4);
    layout->addLayout(topRow);
    auto *gridRow = new QHBoxLayout;
    gridRow->addWidget(DBGrid4);
    gridRow->addStretch(1);
    layout->addLayout(gridRow, 1);
    DBGrid4->setMinimumWidth(660);
    Edit2->setFixedWidth(350);
    JvDirectoryEdit1->setMinimumWidth(560);
    return TabSheet4;
}

// Both parts are needed: the import must have a movement open and the store its item file. Closing
// the store alone, as movementOpened() does after a failure, is therefore enough to lock the
// pages.
bool TForm1::PodeTrocarAba() const
{
    return m_duv.hasOpenMovement() && m_dm.isOpen();
}

// Has to be called again whenever the result of PodeTrocarAba() may have changed, since the tabs
// do not follow it by themselves. The movement page is never disabled, so there is always a page
// to choose from.
void TForm1::showPodeTrocarAba()
{
    const bool allowed = PodeTrocarAba();
    for (int i = 0; i < PageControl1->count(); ++i) {
        if (PageControl1->widget(i) != TabSheet4)
            PageControl1->setTabEnabled(i, allowed);
    }
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // FormShow() belongs to the first showing only. The flag is set before the call, so a show
    // event that arrives while a message is open there does not start it again.
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        ErrorReport::guard(m_prompts, this, [this] { FormShow(); });
    }
}

void TForm1::FormShow()
{
    setWindowTitle(QCoreApplication::applicationName());
    showPodeTrocarAba();
    const QString folder = m_startDuvFolder.isEmpty() ? DuvFolder::defaultPath() : m_startDuvFolder;
    // Only a folder without DUV gets this message; when reading failed, readDuvFolder() has
    // already shown the cause.
    if (readDuvFolder(folder) == FolderRead::NoDuv)
        m_prompts.inform(this, u"Informação"_s,
                         u"O DUV não está instalado na pasta padrão.\rInforme o caminho correto "
                         u"para verificação."_s);
    JvDirectoryEdit1->setText(QDir::toNativeSeparators(folder));
    PageControl1->setCurrentWidget(TabSheet4);
}

// Turns the exceptions of the reading into three results, so that each caller words its own
// message for a folder without DUV. Failed means that a message has already been shown.
TForm1::FolderRead TForm1::readDuvFolder(const QString &folder)
{
    BusyCursor busy;
    try {
        m_duv.readDuvFolder(folder);
        // A folder without DUV is handled apart from the general errors below, which would
        // otherwise show a message of their own.
        return FolderRead::Read;
    } catch (const DuvNotInFolderError &) {
        return FolderRead::NoDuv;
    } catch (const std::exception &error) {
        // DUV's tables are there but cannot be read: the cause, not "no DUV".
        ErrorReport::show(m_prompts, this, ErrorReport::messageOf(error));
    }
    return FolderRead::Failed;
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (m_work->isRunning()) {
        // Closing mid-way stops the work, which leaves everything as before.
        m_work->cancelAndWait();
        // Puts the views back before the row in edit is settled below, since that goes through the
        // item model.
        detachViews(false);
    }
    // Becomes false only when settleRowInEdit() says that the user stays on the row. An error in
    // settling or closing is shown by the guard and does not stop the window from closing.
    bool leave = true;
    ErrorReport::guard(m_prompts, this, [this, &leave] {
        leave = settleRowInEdit();
        if (leave)
            m_dm.close();
    });
    if (!leave) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    // Ends the program explicitly: the about box is only hidden and does not count as the end of
    // the run.
    QCoreApplication::quit();
}

bool TForm1::rowInEditHasValues() const
{
    return m_itemModel->isEditing() && !m_itemModel->isBlankNewRow();
}

// Answers whether the row in edit may be left. True means that it was posted, discarded or not
// there at all; after false the caller must give up, as the user is back on the row.
bool TForm1::settleRowInEdit()
{
    if (!m_dm.isOpen())
        return true;
    // The open cell editor's text belongs to the row (a refusal is shown).
    DBGrid1->endCellEditing(true);
    // A new row in which nothing was typed is dropped without a question.
    if (!rowInEditHasValues()) {
        m_itemModel->cancel();
        return true;
    }
    const Prompts::Answer answer = m_prompts.message(
        this, QCoreApplication::applicationName(), u"Gravar o item em edição?"_s,
        Prompts::Icon::Question, Prompts::Buttons::YesNoCancel, Prompts::Answer::Yes);
    if (answer == Prompts::Answer::No) {
        m_itemModel->cancel();
        return true;
    }
    // Yes posts with the checks; a refusal (its message shown) or Cancel
    // keeps the user on the row.
    if (answer == Prompts::Answer::Yes && postPending())
        return true;
    // The question may have come up on another page, for example when a second movement is opened,
    // so the item page is brought back first.
    PageControl1->setCurrentWidget(TabSheet1);
    DBGrid1->setFocus();
    return false;
}

// For a folder the user chose, as opposed to the start folder. The field shows the folder even
// when the reading failed, so that a mistyped path can be corrected, but a movement can be opened
// only after a good reading.
bool TForm1::readChosenDuvFolder(const QString &folder)
{
    const FolderRead result = readDuvFolder(folder);
    if (result == FolderRead::NoDuv)
        m_prompts.tell(this, u"Você tentou abrir uma pasta onde não está o DUV. Tente Outra vez"_s);
    const bool read = result == FolderRead::Read;
    JvDirectoryEdit1->setText(QDir::toNativeSeparators(folder));
    Button2->setEnabled(read);
    return read;
}

void TForm1::JvDirectoryEdit1ButtonClick()
{
    const QString folder = m_prompts.existingDirectory(
        this, u"Procurar pasta"_s, QDir::fromNativeSeparators(JvDirectoryEdit1->text()));
    // An empty path means that the user cancelled the choice; the folder read before stays.
    if (!folder.isEmpty())
        ErrorReport::guard(m_prompts, this,
                           [this, &folder] { readChosenDuvFolder(QDir::cleanPath(folder)); });
}

void TForm1::Edit2Change(const QString &text)
{
    // Runs at each change of the text. Clearing the box searches for nothing and leaves the list
    // where it is.
    ErrorReport::guard(m_prompts, this, [this, &text] {
        if (text.trimmed().isEmpty())
            return;
        const int row = m_duv.findCompanyName(text);
        if (row < 0)
            m_prompts.tell(this, u"Nome Empresarial não encontrado."_s);
        else
            m_movementModel->setCurrentRow(row);
    });
}

bool TForm1::openMovement()
{
    const Table &list = m_duv.movementList();
    // The row is taken from the model, so the button, a double click and Enter all open the same
    // selected movement.
    const int row = m_movementModel->currentRow();
    // settleRowInEdit() stands last because it may ask the user something; the cheaper reasons to
    // refuse are tested before it.
    if (m_work->isRunning() || row < 0 || row >= list.rowCount() || !settleRowInEdit())
        return false;
    // Registration and period are copied out as text, so the worker does not need the list or its
    // current row.
    const QString ie = list.textAt(row, list.fieldPosition(DuvImport::IE));
    const QString perFiscal = list.textAt(row, list.fieldPosition(DuvImport::PerFiscal));
    // Cannot be clicked yet, as the page is disabled during the run; movementOpened() takes it
    // back if the opening fails.
    Button1->setEnabled(true);
    // The opening reads DUV's tables and, the first time, imports them: on
    // the worker, which asks "import again?" through the window.
    return runWork(
        true,
        [this, ie, perFiscal](WorkEvents &events) {
            // Only Refused counts as not opened. An exception or a cancel reaches movementOpened()
            // as false too, through runWork().
            return m_duv.openMovement(ie, perFiscal, &events) != DuvImport::Opening::Refused;
        },
        [this](bool opened) { movementOpened(opened); });
}

void TForm1::movementOpened(bool opened)
{
    if (!opened) {
        // A movement opened only in part (one of DUV's tables missing or
        // damaged) would write the text file with another taxpayer's
        // identification, and one whose inventory file could not be made
        // has nothing to type into: the window goes back to having no
        // movement open.
        m_dm.close();
        // Undoes what openMovement() enabled. The store is already closed at this point, so
        // showPodeTrocarAba() below finds the pages locked.
        Button1->setEnabled(false);
        Label2->setText(u"Razão Social"_s);
        StatusBar1Panel->setText(u"Arquivo:"_s);
        showPodeTrocarAba();
        PageControl1->setCurrentWidget(TabSheet4);
        return;
    }
    StatusBar1Panel->setText(u"Arquivo: "_s + QDir::toNativeSeparators(m_dm.fileName()));
    // Possible only because runWork() has attached the model again before calling this method.
    m_itemModel->setCurrentRow(0); // the first item, imported or not
    Label2->setText(m_duv.companyLabel());
    // The tabs are enabled before the switch to the item page, which is still disabled when the
    // first movement opens.
    showPodeTrocarAba();
    PageControl1->setCurrentWidget(TabSheet1);
    Button2->setEnabled(true);
}

void TForm1::Button2Click()
{
    ErrorReport::guard(m_prompts, this, [this] { openMovement(); });
}

bool TForm1::importProducts()
{
    // The row in edit is posted first, so the import meets a store without half-typed rows; a
    // refused row stops it.
    if (m_work->isRunning() || !m_dm.isOpen() || !postPending())
        return false;
    return runWork(
        true, [this](WorkEvents &events) { return m_duv.importProducts(&events); },
        [this](bool) {
            // Done whatever the result, so after a cancel or an error the grid also stands on a
            // definite row.
            m_itemModel->setCurrentRow(0); // the first item of what was imported
            PageControl1->setCurrentWidget(TabSheet1);
        });
}

// Reads the chosen file on the GUI thread, lets the user look it over in SheetImportDialog, and
// leaves the storing to storeConfirmed(). Until that is confirmed the item table stays untouched.
bool TForm1::importSheet()
{
    if (!m_dm.isOpen() || !postPending())
        return false;
    const QString fileName = m_prompts.openFileName(
        this, u"Importar planilha (CSV)"_s, SheetImportDialog::documentsFolder(),
        u"Planilha CSV (*.csv;*.txt)|*.csv;*.txt|Todos os arquivos (*.*)|*.*"_s);
    if (fileName.isEmpty())
        return false;
    // Filled inside the guard: if the reading throws, the message is shown, the guard returns
    // false and the empty value is never used.
    std::optional<ItemSheetImport> sheet;
    if (!ErrorReport::guard(m_prompts, this, [&] {
            BusyCursor busy;
            sheet = ItemSheetImport::read(fileName);
        }))
        return false;
    SheetImportDialog dialog(m_prompts, std::move(*sheet), m_dm.sqlcds7475(), fileName, this);
    return storeConfirmed(dialog, u"Planilha importada: "_s);
}

// Takes the same way as importSheet(), with another movement's stored items in place of a file.
// Both end in the same dialog and in storeConfirmed().
bool TForm1::copyFromMovement()
{
    if (!m_dm.isOpen() || !postPending())
        return false;
    const QList<MovementCopy::Source> sources = MovementCopy::sources(
        m_dm.PastaPrograma, m_duv.movementList(), m_duv.openRegistration(), m_duv.openPeriod());
    // Without a source the choice dialog would be empty, so the user is told what to do instead.
    if (sources.isEmpty()) {
        m_prompts.tell(this, u"Nenhum outro movimento tem inventário gravado neste programa: "
                             u"abra antes o movimento de onde quer copiar os itens."_s);
        return false;
    }
    MovementChoiceDialog choice(sources, this);
    if (choice.exec() != QDialog::Accepted || choice.chosen() < 0)
        return false;
    // Refers into the local list of sources, which lives until the method ends and so outlasts its
    // use by the dialog below.
    const MovementCopy::Source &source = sources[choice.chosen()];
    std::optional<MovementCopy::Read> read;
    if (!ErrorReport::guard(m_prompts, this, [&] {
            BusyCursor busy;
            read = MovementCopy::read(m_dm.PastaPrograma, source.ie, source.perFiscal);
        }))
        return false;
    SheetImportDialog dialog(m_prompts, std::move(*read), source.shown(), m_dm.sqlcds7475(), this);
    return storeConfirmed(dialog, u"Itens copiados: "_s);
}

// The common end of importSheet() and copyFromMovement(): runs the dialog, then stores its plan on
// the worker. True means only that the storing has started; done is the beginning of the message
// shown when it succeeds.
bool TForm1::storeConfirmed(SheetImportDialog &dialog, const QString &done)
{
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The dialog is a local of the caller and is gone while the worker still runs, so the plan is
    // copied out and shared by the work and its closing message.
    auto plan = std::make_shared<const ItemSheetImport::Plan>(dialog.plan());
    return runWork(
        true,
        [this, plan](WorkEvents &events) { return ItemSheetImport::apply(m_dm, *plan, &events); },
        [this, plan, done](bool stored) {
            // The grid on the last row stored.
            if (stored && m_dm.recNo() >= 0)
                m_itemModel->setCurrentRow(m_dm.recNo());
            PageControl1->setCurrentWidget(TabSheet1);
            if (stored)
                m_prompts.tell(this, done + plan->summary() + u'.');
        });
}

bool TForm1::exportSheet()
{
    if (!m_dm.isOpen() || !postPending())
        return false;
    // Proposes the store's file name with another ending in the documents folder. Only the last
    // suffix is dropped: "a.b.dat" becomes "a.b.csv".
    const QString initial =
        QDir(SheetImportDialog::documentsFolder())
            .filePath(QFileInfo(m_dm.fileName()).completeBaseName() + u".csv"_s);
    const QString fileName = m_prompts.saveFileName(this, u"Exportar planilha (CSV)"_s, initial,
                                                    u"Planilha CSV (*.csv)|*.csv"_s);
    if (fileName.isEmpty())
        return false;
    // Written directly on the GUI thread under a busy cursor, without a progress bar or a cancel.
    const bool written = ErrorReport::guard(m_prompts, this, [&] {
        BusyCursor busy;
        ItemSheetExport::write(fileName, m_dm.sqlcds7475());
    });
    if (written) {
        const int items = m_dm.sqlcds7475().rowCount();
        // One row reads "1 item"; 0 or 5 rows read "0 itens" and "5 itens". The word and the path
        // are filled in by one call, so a "%3" inside the path is not taken for a place to fill.
        m_prompts.tell(
            this, u"Planilha gravada: %1 %2 em \"%3\"."_s.arg(items).arg(
                      items == 1 ? u"item"_s : u"itens"_s, QDir::toNativeSeparators(fileName)));
    }
    return written;
}

void TForm1::BitBtn1Click()
{
    ErrorReport::guard(m_prompts, this, [this] { importProducts(); });
}

void TForm1::Button1Click()
{
    // The row in edit is posted (or refused) before the file is made of the
    // rows stored.
    if (m_frmGerarTexto && postPending()) {
        // From here on inventoryDate() uses the dialog's date. It is set before exec(), which
        // returns only when the dialog closes.
        m_textDialogShown = true;
        ErrorReport::guard(m_prompts, this, [this] { m_frmGerarTexto->exec(); });
    }
}

// Returns whether the printout was started, not whether it was written. The page opens in the
// browser only when the work has ended well; an error or a cancel gives false, and nothing is
// opened.
bool TForm1::printTable()
{
    if (m_work->isRunning() || !m_dm.isOpen() || !postPending())
        return false;
    const QString fileName =
        m_dm.PastaPrograma + u'/' + QStringView(InventoryPrintout::FileName).toString();
    // The model is moved here, before the run, because the worker may read the table but must not
    // touch the model.
    m_itemModel->setCurrentRow(0); // the grid back on the first item
    // The store is only read: the grids go on showing it.
    return runWork(
        false,
        [this, fileName](WorkEvents &events) {
            InventoryPrintout::write(fileName, m_dm.sqlcds7475(), &events);
            return true;
        },
        [this, fileName](bool written) {
            if (written)
                showInBrowser(fileName);
        });
}

void TForm1::showInBrowser(const QString &fileName)
{
    if (!m_opener.openInBrowser(fileName))
        ErrorReport::show(
            m_prompts, this,
            u"Não foi possível abrir o navegador para mostrar o arquivo \"%1\"."_s.arg(
                QDir::toNativeSeparators(fileName)));
}

QDate TForm1::inventoryDate() const
{
    // Before its first showing the dialog holds only the date its constructor chose, which does
    // not know the movement, so the date is then worked out from the open period.
    if (m_frmGerarTexto && m_textDialogShown)
        return m_frmGerarTexto->dtInventario->date();
    return InventoryBook::defaultDate(m_duv.openPeriod());
}

// Works as printTable() does, but the page also needs the taxpayer, the date and the
// classifications. They are gathered on the GUI thread and copied into the work, which then takes
// only the items from the store.
bool TForm1::printBook()
{
    if (m_work->isRunning() || !m_dm.isOpen() || !m_duv.hasOpenMovement() || !postPending())
        return false;
    const QString fileName =
        m_dm.PastaPrograma + u'/' + QStringView(InventoryBook::FileName).toString();
    m_itemModel->setCurrentRow(0); // the grid back on the first item
    std::optional<InventoryBook::Taxpayer> taxpayer;
    std::optional<InventoryBook::Classifications> classifications;
    // An identification or a product table that cannot be read ends the printing here, with its
    // message, before any file is touched.
    if (!ErrorReport::guard(m_prompts, this, [&] {
            taxpayer = InventoryBook::Taxpayer::from(m_duv.duvIdentification());
            classifications = InventoryBook::classifications(m_duv.duvProducts());
        }))
        return false;
    return runWork(
        false,
        [this, fileName, taxpayer = *taxpayer, classifications = *classifications,
         date = inventoryDate()](WorkEvents &events) {
            InventoryBook::write(fileName, m_dm.sqlcds7475(), taxpayer, date, classifications,
                                 &events);
            return true;
        },
        [this, fileName](bool written) {
            if (written)
                showInBrowser(fileName);
        });
}

void TForm1::Button3Click()
{
    ErrorReport::guard(m_prompts, this, [this] { printTable(); });
}

void TForm1::BitBtn2Click()
{
    const QString readme = m_folders.shippedFolder + u"/leiame.txt"_s;
    // A missing file and a viewer that does not start get different messages; the second names the
    // path, so the user can open the help by hand.
    ErrorReport::guard(m_prompts, this, [this, &readme] {
        const QString shown = QDir::toNativeSeparators(readme);
        if (!QFileInfo::exists(readme))
            ErrorReport::show(m_prompts, this,
                              u"O arquivo de ajuda \"%1\" não foi encontrado."_s.arg(shown));
        else if (!m_opener.openInTextViewer(readme))
            ErrorReport::show(m_prompts, this,
                              u"Não foi possível abrir a ajuda num editor de texto.\rO arquivo de "
                              u"ajuda está em \"%1\"."_s.arg(shown));
    });
}

void TForm1::DBGrid1TitleClick(int column)
{
    const auto columns = ItemColumns::all();
    // The index comes from the grid and is checked before it is used in the column list.
    if (column < 0 || column >= int(columns.size()))
        return;
    const QString field = QStringView(columns[column].field).toString();
    if (field != TDM::Fields::CodProd && field != TDM::Fields::Desc) {
        m_prompts.tell(this, u"Utilize apenas as colunas \"Código do Produto\" ou \"Descriçao\""_s);
        return;
    }
    // Sorting changes the places of the rows, so the row in edit is posted first; if it is
    // refused, order and search column stay as they were.
    if (!postPending())
        return;
    Edit1->setEnabled(true);
    // Edit1Change() searches in this column from now on. Until the first click it is empty, and
    // typing in the box does nothing.
    CampoPesquisa = field;
    TituloPesquisa = QStringView(columns[column].title).toString();
    Label1->setText(u"Procurar texto na coluna "_s + TituloPesquisa);
    ErrorReport::guard(m_prompts, this, [this, &field] {
        // The store keeps the order, so the rows are sorted by the same column that is searched.
        m_dm.setOrder(field == TDM::Fields::Desc ? TDM::Order::Desc : TDM::Order::CodProd);
    });
    DBGrid1->viewport()->update();
}

void TForm1::Edit1Change(const QString &text)
{
    // Blank text, no column chosen yet and a closed store all mean that there is nothing to
    // search; none of them deserves a message.
    if (text.trimmed().isEmpty() || CampoPesquisa.isEmpty() || !m_dm.isOpen())
        return;
    ErrorReport::guard(m_prompts, this, [this, &text] {
        // Finding a row moves the grid away from the current one, so a row in edit has to be
        // accepted first.
        if (!postPending())
            return;
        const int row = m_dm.search(CampoPesquisa, text);
        if (row >= 0) {
            m_itemModel->setCurrentRow(row);
            return;
        }
        m_prompts.tell(this, u"Texto não encontrado na coluna "_s + TituloPesquisa);
        Label1->setText(SearchHint);
    });
}

// The reference points into the tracker and is valid only until detachViews() drops it at the
// start of work that changes the tables.
const InventoryTotals &TForm1::totals() const
{
    return m_totals->totals();
}

void TForm1::showTotals()
{
    const InventoryTotals &totals = m_totals->totals();
    // Only the tags written here are markup. The summary and the type lines are escaped, so a "<"
    // or "&" in them shows as itself.
    QString text = u"<b>Total do inventário: "_s + totals.summary().toHtmlEscaped() + u"</b>"_s;
    const QStringList types = totals.typeLines();
    if (!types.isEmpty())
        text += u"<br>"_s + types.join(u"   |   "_s).toHtmlEscaped();
    totalsLabel->setText(text);
}

// Called with an item's code when the user picks it in the list of problems; the text file dialog
// has closed itself by then. Returns false when the store is closed, the row in edit is refused or
// no row has the code.
bool TForm1::goToItem(const QString &code)
{
    if (!m_dm.isOpen() || !postPending())
        return false;
    PageControl1->setCurrentWidget(TabSheet1);
    bool found = false;
    ErrorReport::guard(m_prompts, this, [this, &code, &found] {
        // By the code's exact text, in the grid's order.
        const Table &items = m_dm.sqlcds7475();
        const int codProd = items.fieldIndex(TDM::Fields::CodProd);
        // The texts must match exactly, so "10" does not find "010". With a code that occurs
        // twice, the first row the model accepts is taken and ends the loop.
        for (int row = 0; row < items.rowCount() && !found; ++row) {
            if (items.textAt(row, codProd) == code)
                found = m_itemModel->setCurrentRow(row);
        }
    });
    DBGrid1->setFocus();
    return found;
}

// Returns true when nothing is left pending, which includes a closed store. Callers must stop on
// false, because the row is then still in edit and not stored.
bool TForm1::postPending()
{
    // The model's post hands the open cell editor's text over first.
    return !m_dm.isOpen() || m_itemModel->post();
}

void TForm1::navigate(QToolButton *button)
{
    if (!m_dm.isOpen())
        return;
    TableModel &items = *m_itemModel;
    // Only the four moves post the row first. Cancel must not, as it would store what the user
    // wants to drop, and Post does so in its own branch.
    const bool move =
        button == NavFirst || button == NavPrior || button == NavNext || button == NavLast;
    // A move posts the row in edit even when it stays (the last row's next).
    if (move && !postPending()) {
        DBGrid1->setFocus();
        return;
    }
    // Read after the post, so the step counts from the row on which the grid stands then.
    const int current = items.currentRow();
    if (button == NavCancel) {
        items.cancel();
    } else if (button == NavPost) {
        postPending();
    } else if (button == NavFirst) {
        items.setCurrentRow(0);
    } else if (button == NavPrior) {
        // Stays within the table: from row 0 this gives max(-1, 0) = 0. In the next branch, with 5
        // rows and the grid on row 4, the result is min(5, 4) = 4.
        items.setCurrentRow(std::max(current - 1, 0));
    } else if (button == NavNext) {
        items.setCurrentRow(std::min(current + 1, items.rowCount() - 1));
    } else if (button == NavLast) {
        items.setCurrentRow(items.rowCount() - 1);
    } else if (button == NavInsert) {
        items.appendRow();
    } else if (button == NavDelete && current >= 0 &&
               m_prompts.askYesNo(this, QCoreApplication::applicationName(), u"Excluir registro?"_s,
                                  Prompts::Icon::Question, Prompts::Answer::No)) {
        // Reached only with a current row and after a yes; without a row the question is not
        // asked, and No is its default answer, so a hasty Enter deletes nothing.
        items.deleteRow(current);
    }
    // The click took the focus to the button; giving it back lets the user go on typing in the
    // grid.
    DBGrid1->setFocus();
}

} // namespace inventario::ui
