/*
 * Validates a text's bytes on a worker and lists the findings in a dockable table, from which the
 * user can jump to one, copy rows or save them as CSV. start() hands over the bytes, QueuedEvents
 * brings progress back, and runFinished() fills the model that feeds the table, the title and both
 * exports. One run exists at a time: start(), stop(), clear() and the destructor first cancel the
 * current one and wait. Choices and outcomes leave the panel as signals.
 */
#include "ValidationPanel.h"

#include "ErrorReport.h"
#include "FindingsModel.h"
#include "Prompts.h"
#include "SafeFileWriter.h"
#include "WorkProgress.h"
#include "WorkerRun.h"

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace viewer::ui {

namespace {

const QString CsvFilter = u"Arquivo CSV (*.csv)|*.csv"_s;

} // namespace

/// The check's events, on the worker: the progress goes to the panel's
/// bar, queued; the "go on?" poll reads the run's cancel.
class ValidationPanel::QueuedEvents : public FileValidator::Events
{
public:
    QueuedEvents(WorkerRun &work, WorkProgress &bar, qint64 total)
        : m_work(work), m_bar(bar), m_total(total)
    {}

    void progress(qint64 bytesDone) override
    {
        // The closure carries the bar's address and the two numbers instead of this, because it
        // may run after the QueuedEvents object, a local of the worker's function, is gone.
        m_work.post(
            [bar = &m_bar, bytesDone, total = m_total] { bar->setProgress(bytesDone, total); });
    }
    bool keepGoing() override { return !m_work.cancelRequested(); }

private:
    WorkerRun &m_work;
    WorkProgress &m_bar;
    const qint64 m_total;
};

ValidationPanel::ValidationPanel(Prompts &prompts, QWidget *parent)
    : QDockWidget(parent), m_prompts(prompts), m_model(new FindingsModel(this)),
      m_work(new WorkerRun(this))
{
    // QMainWindow identifies a dock by this name when it saves and restores its layout, so
    // renaming it would lose a stored position.
    setObjectName(u"ValidationDock"_s);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);

    auto *content = new QWidget(this);
    FindingsList = new QTableView(content);
    FindingsList->setObjectName(u"FindingsList"_s);
    FindingsList->setModel(m_model);
    FindingsList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FindingsList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FindingsList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FindingsList->setWordWrap(false);
    FindingsList->verticalHeader()->hide();
    FindingsList->verticalHeader()->setDefaultSectionSize(FindingsList->fontMetrics().height() + 6);
    FindingsList->horizontalHeader()->setStretchLastSection(true);
    FindingsList->horizontalHeader()->setHighlightSections(false);
    FindingsList->setColumnWidth(FindingsModel::Linha, 60);
    FindingsList->setColumnWidth(FindingsModel::Colunas, 70);
    FindingsList->setColumnWidth(FindingsModel::Gravidade, 70);
    FindingsList->setColumnWidth(FindingsModel::Campo, 240);
    FindingsList->setContextMenuPolicy(Qt::ActionsContextMenu);
    const auto show = [this](const QModelIndex &index) {
        if (const Finding *f = m_model->finding(index.row()))
            emit findingActivated(*f);
    };
    connect(FindingsList, &QAbstractItemView::clicked, this, show);
    connect(FindingsList, &QAbstractItemView::activated, this, show);

    CopyAction = new QAction(u"&Copiar"_s, FindingsList);
    CopyAction->setObjectName(u"CopyFindings"_s);
    CopyAction->setShortcut(QKeySequence::Copy);
    CopyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(CopyAction, &QAction::triggered, this, &ValidationPanel::copy);
    FindingsList->addAction(CopyAction);
    OtherLineAction = new QAction(u"Ir para a &outra linha"_s, FindingsList);
    OtherLineAction->setObjectName(u"OtherLineAction"_s);
    OtherLineAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    OtherLineAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    OtherLineAction->setEnabled(false);
    connect(OtherLineAction, &QAction::triggered, this, &ValidationPanel::goToOtherLine);
    FindingsList->addAction(OtherLineAction);
    connect(FindingsList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ValidationPanel::updateOtherLineAction);
    // A model reset clears the current index without emitting currentChanged, so without this the
    // action could stay enabled for a finding that is gone.
    connect(m_model, &QAbstractItemModel::modelReset, this,
            &ValidationPanel::updateOtherLineAction);
    auto *saveAction = new QAction(u"Salvar como CS&V ..."_s, FindingsList);
    connect(saveAction, &QAction::triggered, this, &ValidationPanel::askSaveCsv);
    FindingsList->addAction(saveAction);

    CopyButton = new QPushButton(u"Copiar"_s, content);
    CopyButton->setObjectName(u"CopyButton"_s);
    CopyButton->setToolTip(u"Copia as linhas selecionadas (ou todas), separadas por tabulação"_s);
    connect(CopyButton, &QPushButton::clicked, this, &ValidationPanel::copy);
    SaveButton = new QPushButton(u"Salvar CSV ..."_s, content);
    SaveButton->setObjectName(u"SaveButton"_s);
    connect(SaveButton, &QPushButton::clicked, this, &ValidationPanel::askSaveCsv);
    // Shown a second into a run, beside the buttons; "Cancelar" leaves the
    // list as it was.
    m_progress = new WorkProgress(*m_work, content);
    ValidationProgress = m_progress->bar();
    ValidationProgress->setObjectName(u"ValidationProgress"_s);
    CancelButton = m_progress->cancelButton();
    CancelButton->setToolTip(u"Interrompe a validação; a lista fica como estava"_s);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(CopyButton);
    buttons->addWidget(SaveButton);
    buttons->addWidget(m_progress, 1);
    buttons->addStretch(0);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addLayout(buttons);
    layout->addWidget(FindingsList, 1);
    setWidget(content);

    updateTitle();
}

ValidationPanel::~ValidationPanel()
{
    // The run reads the validator, a member: it ends before the members go.
    m_work->cancelAndWait();
}

bool ValidationPanel::isRunning() const
{
    return m_work->isRunning();
}

void ValidationPanel::start(QByteArray bytes)
{
    // A run under way is of a text or a request that is no longer current:
    // dropped, its outcome never shown.
    m_work->cancelAndWait();
    m_work->start(
        [this, bytes = std::move(bytes)] {
            QueuedEvents events(*m_work, *m_progress, bytes.size());
            return m_validator.validate(bytes, {}, &events);
        },
        [this](ValidationResult result) { runFinished(std::move(result)); },
        [this](std::exception_ptr error) {
            // The title is put back first, so it no longer announces a running check while the
            // error is dealt with. Rethrowing inside guard() gives the worker's exception the same
            // handling as a failure in saveCsv().
            updateTitle();
            ErrorReport::guard(m_prompts, this, [&] { std::rethrow_exception(error); });
        });
    setWindowTitle(u"Validação: verificando ..."_s);
    show();
}

void ValidationPanel::stop()
{
    m_work->cancelAndWait();
    updateTitle();
}

bool ValidationPanel::stepFinding(int step)
{
    // An empty list must leave here, before the remainder below would divide by zero.
    const int count = int(m_model->result().findings.size());
    if (count == 0)
        return false;
    const QModelIndex current = FindingsList->currentIndex();
    // With no current row, or one without a finding, a forward step starts at the first finding
    // and a backward step at the last.
    int row = current.isValid() && m_model->finding(current.row()) ? current.row() + step
              : step > 0                                           ? 0
                                                                   : count - 1;
    // C++ remainders keep the sign of the dividend, hence the added count. With 5 findings, row 4
    // and step 1 give 5, then 0; row 0 and step -1 give -1, then 4.
    row = (row % count + count) % count;
    const QModelIndex index = m_model->index(row, 0);
    FindingsList->setCurrentIndex(index);
    FindingsList->scrollTo(index);
    // setCurrentIndex() emits neither clicked nor activated, so the signal is sent here. The
    // dereference relies on findings filling rows 0 to count - 1, with any note row after them.
    emit findingActivated(*m_model->finding(row));
    return true;
}

void ValidationPanel::clear()
{
    // The run ends first, so that its result cannot refill the model once it is emptied.
    m_work->cancelAndWait();
    m_model->clear();
    FindingsList->clearSpans();
    updateTitle();
}

void ValidationPanel::runFinished(ValidationResult result)
{
    // A cancelled result is discarded whole, even if it holds findings, so the table does not show
    // a partial check.
    if (result.cancelled) {
        updateTitle(); // the findings of the run before
        emit cancelled();
        return;
    }
    m_model->setResult(std::move(result));
    const int note = m_model->noteRow();
    // Spans belong to the view and go by row number, so an old one would stretch over a finding's
    // row in the new list. A negative note row means there is none.
    FindingsList->clearSpans();
    if (note >= 0)
        FindingsList->setSpan(note, 0, 1, FindingsModel::ColumnCount);
    FindingsList->scrollToTop();
    updateTitle();
    emit finished();
}

void ValidationPanel::goToOtherLine()
{
    // row() is -1 when nothing is current, so finding() must return null for rows outside the
    // list.
    const Finding *f = m_model->finding(FindingsList->currentIndex().row());
    if (f && f->otherLine > 0)
        emit otherLineActivated(*f);
}

void ValidationPanel::updateOtherLineAction()
{
    const Finding *f = m_model->finding(FindingsList->currentIndex().row());
    OtherLineAction->setEnabled(f && f->otherLine > 0);
}

void ValidationPanel::updateTitle()
{
    setWindowTitle(m_model->title());
}

void ValidationPanel::copy()
{
    // Rows arrive in selection order and are not sorted here. With nothing selected the list is
    // empty, which toTabSeparated() must take as all rows to match the button's tooltip.
    QList<int> rows;
    for (const QModelIndex &index : FindingsList->selectionModel()->selectedRows())
        rows << index.row();
    QGuiApplication::clipboard()->setText(m_model->toTabSeparated(rows));
}

void ValidationPanel::askSaveCsv()
{
    const QString name =
        m_prompts.saveFileName(this, u"Salvar validação"_s, m_suggested, CsvFilter);
    if (!name.isEmpty())
        saveCsv(name);
}

// The CSV text is built inside the guarded call too, so a failure there is handled like a failed
// write.
bool ValidationPanel::saveCsv(const QString &fileName)
{
    return ErrorReport::guard(m_prompts, this,
                              [&] { SafeFileWriter::writeWholeFile(fileName, m_model->toCsv()); });
}

} // namespace viewer::ui
