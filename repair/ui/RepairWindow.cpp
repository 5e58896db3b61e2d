#include "RepairWindow.h"

#include "BusyAnimation.h"
#include "DuvFolder.h"
#include "ErrorReport.h"
#include "Prompts.h"
#include "RepairLock.h"
#include "TableGrid.h"
#include "TableModel.h"
#include "WorkerRun.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace repair::ui {

namespace {

const QString Avancar = u"Avançar"_s;
const QString Localizar = u"Localizar o DUV"_s;
const QString Recuperar = u"Recuperar o DUV"_s;
const QString Finalizar = u"Finalizar"_s;

const QString DialogTitle = u"Localize o diretório onde está o DUV"_s;
const QString DialogFilter = u"Arquivo DUV|duv.exe"_s;

/// No column is made wider than this, so that one long value never fills
/// the grid alone.
constexpr int MaxColumnWidth = 560;

} // namespace

/// Keeps a grid's columns wide enough for their titles and for the values
/// measured so far (a 14-digit registration, a taxpayer's name), up to
/// MaxColumnWidth; columns only widen until the table's fields change.
/// Every row is measured once the grid's model has settled, at the next turn
/// of the event loop; while the lists grow row by row, only the rows in
/// sight are, when the window asks.
class ColumnFitter : public QObject
{
public:
    ColumnFitter(TableGrid *grid, TableModel *model)
        : QObject(grid), m_grid(grid), m_model(model), m_metrics(grid->font())
    {
        m_latin1Advances.fill(-1);
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            if (m_widths.size() != m_model->columnCount())
                m_widths.clear();
            apply();
            if (m_measureEveryRow)
                scheduleAllRows();
        });
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int last) {
                    if (m_measureEveryRow)
                        fit(first, last);
                });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                    if (m_measureEveryRow)
                        fit(topLeft.row(), bottomRight.row());
                });
    }

    /// False while the lists change thousands of times; true measures every
    /// row again (at the next turn of the event loop).
    void setMeasureEveryRow(bool every)
    {
        m_measureEveryRow = every;
        if (every)
            scheduleAllRows();
    }

    /// The rows in sight: at the top of the grid, and around the list's
    /// current row, to which the grid goes when it next lays itself out.
    void fitShownRows()
    {
        constexpr int MaxRowsInSight = 100;
        const int rowHeight = std::max(m_grid->verticalHeader()->defaultSectionSize(), 1);
        const int inSight = std::min(m_grid->viewport()->height() / rowHeight + 1, MaxRowsInSight);
        const int top = std::max(m_grid->rowAt(0), 0);
        fit(top, top + inSight);
        const int current = m_model->currentRow();
        if (current >= 0)
            fit(current - inSight, current + inSight);
    }

private:
    void scheduleAllRows()
    {
        if (m_allRowsScheduled)
            return;
        m_allRowsScheduled = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_allRowsScheduled = false;
                if (m_measureEveryRow)
                    fit(0, m_model->rowCount() - 1);
            },
            Qt::QueuedConnection);
    }

    /// A text's width in the grid's font: the sum of its characters'
    /// advances, each measured once (measuring whole texts would take most
    /// of the time of a large repair's last repaint).
    int textWidth(const QString &text)
    {
        qreal width = 0;
        for (const QChar ch : text) {
            const char16_t code = ch.unicode();
            if (code < m_latin1Advances.size()) {
                qreal &advance = m_latin1Advances[code];
                if (advance < 0)
                    advance = m_metrics.horizontalAdvance(ch);
                width += advance;
                continue;
            }
            auto found = m_advances.constFind(code);
            if (found == m_advances.cend())
                found = m_advances.insert(code, m_metrics.horizontalAdvance(ch));
            width += *found;
        }
        return int(std::ceil(width));
    }

    void fit(int first, int last)
    {
        const int columns = m_model->columnCount();
        m_widths.resize(columns, 0);
        first = std::max(first, 0);
        last = std::min(last, m_model->rowCount() - 1);
        // A cell's text has a margin on each side and is laid out a pixel
        // wider than its advance; the grid line takes a pixel of the column.
        const int textMargin =
            m_grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_grid) + 1;
        const int padding = 2 * textMargin + 1 + (m_grid->showGrid() ? 1 : 0);
        QHeaderView *header = m_grid->horizontalHeader();
        for (int c = 0; c < columns; ++c) {
            int width = std::max(m_widths[c], header->sectionSizeHint(c));
            for (int r = first; r <= last && width < MaxColumnWidth; ++r)
                width =
                    std::max(width, textWidth(m_model->index(r, c).data().toString()) + padding);
            m_widths[c] = std::min(width, MaxColumnWidth);
        }
        apply();
    }

    void apply()
    {
        QHeaderView *header = m_grid->horizontalHeader();
        for (int c = 0; c < m_widths.size() && c < header->count(); ++c) {
            if (m_widths[c] > 0 && header->sectionSize(c) != m_widths[c])
                header->resizeSection(c, m_widths[c]);
        }
    }

    TableGrid *m_grid;
    TableModel *m_model;
    QFontMetricsF m_metrics;
    std::array<qreal, 256> m_latin1Advances;
    QHash<char16_t, qreal> m_advances;
    QList<int> m_widths;
    bool m_measureEveryRow = true;
    bool m_allRowsScheduled = false;
};

/// The repair's events, on the worker: each goes to the window queued, in
/// order; a message waits on the worker until the window's box is
/// dismissed. The walk's progress is not shown (the busy animation turns on
/// its own), nor the steps of the backup and of the final step.
class TForm1::QueuedEvents : public RebuildEvents
{
public:
    QueuedEvents(TForm1 &window, WorkerRun &work) : m_window(window), m_work(work) {}

    void message(const QString &text) override
    {
        m_work.ask<bool>(
            [window = &m_window, text] {
                window->showRepairMessage(text);
                return true;
            },
            false);
    }
    void busyStarted() override
    {
        m_work.post([window = &m_window] { window->busyStarted(); });
    }
    void busyEnded() override
    {
        m_work.post([window = &m_window] { window->busyEnded(); });
    }
    void folderVisited(int, int) override {}
    void closingText(const QString &text) override
    {
        m_work.post([window = &m_window, text] { window->setMemo(text); });
    }
    void playSound(const QString &name) override
    {
        m_work.post([window = &m_window, name] { window->m_sounds.play(name); });
    }
    void tableKept(const QString &) override {}
    void tablesWritten() override {}
    void tableReplaced(const QString &) override {}

private:
    TForm1 &m_window;
    WorkerRun &m_work;
};

const QString TForm1::IntroText =
    u"Este aplicativo visa corrigir alguns erros causados na base de dados do DUV originados por "
    u"queda de tensão, travamento do Windows®, vírus, utilização inadequada do computador, etc."
    u"\r\rTais erros apresentam-se caracteristicamente com o termo \"itemMnClick\" seguido de "
    u"referência a algum CDS. \r\rA seguir, clique em Avançar"_s;
const QString TForm1::LocateText =
    u"Após clicar no botão ao lado será aberta uma janela através da qual o usuário deverá "
    u"localizar a pasta onde está instalado o DUV.\r\rQuando visualizar o arquivo \"Duv.exe\" "
    u"clique duas vezes sobre ele"_s;
const QString TForm1::LocatedText =
    u"Clicando no botão ao lado haverá uma varredura nas tabelas de dados lançados pelo usuário, "
    u"de maneira a tentar reconstituir o que foi perdido.\r\rIMPORTANTE: O DUV DEVE ESTAR "
    u"FECHADO AGORA!!."_s;
const QString TForm1::HelpText =
    u"O RecuperaTabelas corrige as tabelas do DUV danificadas (os erros com o termo "
    u"\"itemMnClick\"): põe as cópias limpas da pasta Dados\\cdsLimpos no lugar das tabelas do "
    u"DUV e refaz a lista de contribuintes (Contribuintes.cds) e a de movimentos (Movimento.cds) "
    u"a partir das pastas de movimento.\r\r"
    u"1. Feche o DUV.\r"
    u"2. Clique em \"Avançar\" e depois em \"Localizar o DUV\": escolha o arquivo Duv.exe na "
    u"pasta onde o DUV está instalado.\r"
    u"3. Clique em \"Recuperar o DUV\". As abas Contribuintes e Movimento mostram as listas "
    u"refeitas.\r"
    u"4. Clique em \"Finalizar\" para gravar as listas e fechar o programa.\r\r"
    u"Antes de substituir qualquer tabela, a correção guarda as tabelas do DUV como estavam numa "
    u"pasta \"Dados_antes_da_correcao_\" com a data e a hora, ao lado da pasta Dados: para "
    u"desfazer a correção, copie-as de volta para a pasta Dados. Se a correção parar antes de "
    u"substituí-las, nada muda no DUV.\r\r"
    u"Depois da correção, abra o DUV e ajuste o cadastro de cada contribuinte."_s;
const QString TForm1::NoDataFolderText =
    u"A pasta \"%1\" não tem a pasta \"Dados\" do DUV.\r\rLocalize o arquivo \"Duv.exe\" na pasta "
    u"onde o DUV está instalado."_s;
const QString TForm1::ProgramFolderText =
    u"A pasta \"%1\" é a pasta deste programa, não a do DUV.\r\rLocalize o arquivo \"Duv.exe\" "
    u"na pasta onde o DUV está instalado."_s;

TForm1::TForm1(Prompts &prompts, const QString &pastaPrograma, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_prompts(prompts), m_pastaPrograma(pastaPrograma), m_dialogFolder(DuvFolder::defaultPath()),
      m_work(new WorkerRun(this)), m_events(std::make_unique<QueuedEvents>(*this, *m_work)),
      m_rebuild(*m_events), m_sounds(pastaPrograma)
{
    setObjectName(u"Form1"_s);
    setWindowTitle(u"Corretor de tabelas DUV"_s);
    // Wider and taller than the design's 620 by 410, so that the guidance
    // and the closing text (with the backup's folder) are read whole,
    // without scrolling, with the fonts of a stock Windows; it still fits a
    // 1024 by 768 screen.
    setFixedSize(620, 470);
    move(152, 110);
    QFont font(u"MS Sans Serif"_s);
    font.setPointSize(8);
    setFont(font);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(u"Memo1"_s);
    Memo1->setGeometry(8, 8, 424, 210);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont memoFont(u"MS Sans Serif"_s);
    memoFont.setPointSize(10);
    Memo1->setFont(memoFont);

    BitBtn1 = new QPushButton(Avancar, this);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    BitBtn1->setGeometry(440, 193, 113, 25);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);

    Label1 = new QLabel(this);
    Label1->setObjectName(u"Label1"_s);
    Label1->move(12, 222);
    Label1->resize(600, 16);

    Animate1 = new BusyAnimation(this);
    Animate1->setObjectName(u"Animate1"_s);
    Animate1->setGeometry(440, 8, 172, 60);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(u"PageControl1"_s);
    PageControl1->setGeometry(0, 470 - 227, 620, 227);
    const auto addTab = [this](const QString &name, const QString &caption, TableGrid *&grid,
                               const QString &gridName) {
        auto *tab = new QWidget;
        tab->setObjectName(name);
        grid = new TableGrid(tab);
        grid->setObjectName(gridName);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        auto *layout = new QVBoxLayout(tab);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(grid);
        PageControl1->addTab(tab, caption);
        return tab;
    };
    TabSheet1 = addTab(u"TabSheet1"_s, u"Contribuintes"_s, DBGrid1, u"DBGrid1"_s);
    TabSheet2 = addTab(u"TabSheet2"_s, u"Movimento"_s, DBGrid2, u"DBGrid2"_s);
    PageControl1->setCurrentIndex(0);

    // dsC and dsM: the grids show the lists being rebuilt, every field,
    // read-only and leaving the lists' cursors to the repair.
    m_dsC = std::make_unique<TableModel>(cdsDestinoC());
    m_dsM = std::make_unique<TableModel>(cdsDestinoM());
    DBGrid1->setTableModel(m_dsC.get());
    DBGrid2->setTableModel(m_dsM.get());
    m_fitC = new ColumnFitter(DBGrid1, m_dsC.get());
    m_fitM = new ColumnFitter(DBGrid2, m_dsM.get());

    Button1 = new QPushButton(u"Copia Arquivos"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setGeometry(512, 136, 65, 25);
    Button1->hide();
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);

    Button2 = new QPushButton(u"Localiza  o DUV"_s, this);
    Button2->setObjectName(u"Button2"_s);
    Button2->setGeometry(512, 104, 65, 25);
    Button2->hide();
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);

    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, &TForm1::showHelp);
}

TForm1::~TForm1()
{
    // The worker changes the lists and tells this window: it ends first.
    m_work->cancelAndWait();
    holdGrids(false);
    // The grids let go of the models before the tables go.
    DBGrid1->setTableModel(nullptr);
    DBGrid2->setTableModel(nullptr);
}

bool TForm1::isRepairing() const
{
    return m_work->isRunning();
}

void TForm1::showHelp()
{
    if (isRepairing())
        return;
    m_prompts.message(this, u"Ajuda - "_s + ProgramTitle, HelpText, Prompts::Icon::Information,
                      Prompts::Buttons::Ok, Prompts::Answer::Ok);
}

void TForm1::setMemo(const QString &text)
{
    Memo1->setPlainText(Prompts::shownText(text));
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    setWindowTitle(ProgramTitle);
    setMemo(IntroText);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (isRepairing()) {
        event->ignore();
        return;
    }
    // Lists that hold changes are written back to their files.
    ErrorReport::guard(m_prompts, this, [this] { m_rebuild.saveChangedLists(); });
    m_repairLock.reset();
    QWidget::closeEvent(event);
}

void TForm1::BitBtn1Click()
{
    if (isRepairing())
        return;
    // The caption is the step; the tests run from the last step back, so
    // one press performs one step.
    if (BitBtn1->text() == Finalizar) {
        if (ErrorReport::guard(m_prompts, this, [this] { m_rebuild.saveLists(); }))
            close();
        return;
    }
    if (BitBtn1->text() == Recuperar) {
        Button1Click();
        return;
    }
    if (BitBtn1->text() == Localizar)
        Button2Click();
    if (BitBtn1->text() == Avancar) {
        BitBtn1->setText(Localizar);
        setMemo(LocateText);
    }
}

void TForm1::Button2Click()
{
    // A refused folder is named; any other failure is shown with its cause,
    // and what was done before it stays.
    QString refusal;
    ErrorReport::guard(m_prompts, this, [&] {
        const QString file =
            m_prompts.openFileName(this, DialogTitle, m_dialogFolder, DialogFilter);
        if (file.isEmpty())
            return;
        const QString folder = QDir::cleanPath(QFileInfo(file).absolutePath());
        refusal = refusedFolder(file, folder);
        if (refusal.isEmpty()) {
            BitBtn1->setText(Recuperar);
            m_pastaDuv = folder;
            m_dialogFolder = folder;
            Label1->setText(u"Local do DUV: "_s + QDir::toNativeSeparators(m_pastaDuv));
            m_walk = TableRebuild::walkList(m_pastaDuv);
            setMemo(LocatedText);
        }
    });
    if (!refusal.isEmpty())
        m_prompts.tell(this, refusal, Prompts::Icon::Warning);
}

QString TForm1::refusedFolder(const QString &chosenFile, const QString &folder) const
{
    const QString shown = QDir::toNativeSeparators(folder);
    // A name typed in the program's own folder (where a dialog opens when
    // DUV's folder is missing) is not DUV's program.
    if (!QFileInfo(chosenFile).isFile() && QFileInfo(folder) == QFileInfo(m_pastaPrograma))
        return ProgramFolderText.arg(shown);
    if (!QFileInfo(DuvFolder(folder).dataFolder()).isDir())
        return NoDataFolderText.arg(shown);
    return {};
}

void TForm1::backToLocate()
{
    BitBtn1->setText(Localizar);
    setMemo(LocateText);
    Label1->clear();
    m_pastaDuv.clear();
    m_walk.clear();
}

void TForm1::Button1Click()
{
    // Also after the busy state ends the repair is not over: its last
    // message is still to come.
    if (isRepairing())
        return;
    m_refusedByOtherRepair = false;
    // A folder that is not DUV's is refused before the busy state, without
    // the error sound; a repair that stopped may have stopped at the wrong
    // folder: DUV is located again, the dialog starting where it was found.
    if (!ErrorReport::guard(m_prompts, this,
                            [this] { TableRebuild::checkInstallation(m_pastaDuv); })) {
        backToLocate();
        return;
    }
    // The repair takes the lock; the window keeps it until it closes.
    if (!m_repairLock || m_repairLock->duvFolder() != m_pastaDuv)
        m_repairLock = std::make_unique<RepairLock>(m_pastaDuv);
    BitBtn1->setEnabled(false);
    // Only the rows in sight are measured while a message of the repair
    // waits; every row once it has ended (showLists()).
    m_fitC->setMeasureEveryRow(false);
    m_fitM->setMeasureEveryRow(false);
    holdGrids(true);
    m_work->start([this, inputs = RebuildInputs{m_pastaDuv, m_pastaPrograma, m_walk},
                   lock = m_repairLock.get()] { return m_rebuild.run(inputs, *lock); },
                  [this](const RebuildOutcome &outcome) { repairEnded(outcome); },
                  [this](std::exception_ptr error) { repairFailed(error); });
}

void TForm1::showLists()
{
    holdGrids(false);
    m_fitC->setMeasureEveryRow(true);
    m_fitM->setMeasureEveryRow(true);
    BitBtn1->setEnabled(true);
}

void TForm1::repairEnded(const RebuildOutcome &outcome)
{
    showLists();
    showRepairMessage(outcome.message);
    BitBtn1->setText(Finalizar);
}

void TForm1::repairFailed(std::exception_ptr error)
{
    showLists();
    ErrorReport::guard(m_prompts, this, [&] {
        try {
            std::rethrow_exception(error);
        } catch (const RepairLockRefused &) {
            // The folder is right: the step stays.
            m_refusedByOtherRepair = true;
            throw;
        }
    });
    if (!m_refusedByOtherRepair)
        backToLocate();
}

void TForm1::showRepairMessage(const QString &text)
{
    // While the worker waits for the box, the lists stand still.
    const bool held = m_gridsHeld;
    holdGrids(false);
    m_fitC->fitShownRows();
    m_fitM->fitShownRows();
    m_prompts.tell(this, text);
    if (held)
        holdGrids(true);
}

void TForm1::busyStarted()
{
    BitBtn1->setEnabled(false);
    m_busyCursor.emplace();
    Animate1->show();
    Animate1->start();
}

void TForm1::holdGrids(bool hold)
{
    if (hold == m_gridsHeld)
        return;
    m_gridsHeld = hold;
    Table *const lists[] = {&m_rebuild.taxpayers(), &m_rebuild.periods()};
    if (hold) {
        // Nothing is told to the models row by row (they would be told on
        // the worker), and no grid asks them for a cell.
        DBGrid1->setTableModel(nullptr);
        DBGrid2->setTableModel(nullptr);
        for (Table *list : lists)
            list->beginBulkUpdate();
        return;
    }
    // The models reset to the lists as they are, before the grids ask.
    for (Table *list : lists)
        list->endBulkUpdate();
    DBGrid1->setTableModel(m_dsC.get());
    DBGrid2->setTableModel(m_dsM.get());
}

void TForm1::busyEnded()
{
    // The worker may still be finishing: the grids wait for the outcome.
    BitBtn1->setEnabled(true);
    BitBtn1->setFocus();
    Animate1->stop();
    Animate1->hide();
    m_busyCursor.reset();
}

} // namespace repair::ui
