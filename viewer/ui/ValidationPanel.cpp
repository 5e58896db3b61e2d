#include "ValidationPanel.h"

#include "ErrorReport.h"
#include "FindingsModel.h"
#include "Prompts.h"
#include "SafeFileWriter.h"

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
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace viewer::ui {

namespace {

const QString CsvFilter = u"Arquivo CSV (*.csv)|*.csv"_s;
// Runs shorter than this show no progress bar.
constexpr int ProgressDelay = 150;

} // namespace

ValidationPanel::ValidationPanel(Prompts &prompts, QWidget *parent)
    : QDockWidget(parent), m_prompts(prompts), m_model(new FindingsModel(this)),
      m_progressTimer(new QTimer(this))
{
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
    ValidationProgress = new QProgressBar(content);
    ValidationProgress->setObjectName(u"ValidationProgress"_s);
    ValidationProgress->setRange(0, 1000);
    ValidationProgress->setTextVisible(false);
    ValidationProgress->hide();

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(CopyButton);
    buttons->addWidget(SaveButton);
    buttons->addWidget(ValidationProgress, 1);
    buttons->addStretch(0);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addLayout(buttons);
    layout->addWidget(FindingsList, 1);
    setWidget(content);

    m_progressTimer->setInterval(ProgressDelay);
    connect(m_progressTimer, &QTimer::timeout, this, &ValidationPanel::showProgress);
    updateTitle();
}

ValidationPanel::~ValidationPanel()
{
    cancelRun();
    // The threads end soon once cancelled; they must not outlive the
    // validator they read.
    for (const QPointer<QThread> &thread : m_threads) {
        if (thread) {
            thread->wait();
            delete thread.data();
        }
    }
}

void ValidationPanel::start(QByteArray bytes)
{
    cancelRun();
    auto run = std::make_shared<Run>();
    run->total = bytes.size();
    m_run = run;
    const FileValidator *validator = &m_validator;
    QThread *thread = QThread::create([run, validator, bytes = std::move(bytes)] {
        run->result = validator->validate(bytes, {}, [&run](qint64 done) {
            run->done = done;
            return !run->cancel;
        });
    });
    connect(thread, &QThread::finished, this, [this, thread, run] {
        thread->deleteLater();
        if (run == m_run)
            runFinished(run);
    });
    m_threads.erase(std::remove_if(m_threads.begin(), m_threads.end(),
                                   [](const QPointer<QThread> &t) { return t.isNull(); }),
                    m_threads.end());
    m_threads.emplace_back(thread);
    ValidationProgress->setValue(0);
    m_progressTimer->start();
    setWindowTitle(u"Validação: verificando ..."_s);
    show();
    thread->start();
}

bool ValidationPanel::stepFinding(int step)
{
    const int count = int(m_model->result().findings.size());
    if (count == 0)
        return false;
    const QModelIndex current = FindingsList->currentIndex();
    int row = current.isValid() && m_model->finding(current.row()) ? current.row() + step
              : step > 0                                           ? 0
                                                                   : count - 1;
    row = (row % count + count) % count;
    const QModelIndex index = m_model->index(row, 0);
    FindingsList->setCurrentIndex(index);
    FindingsList->scrollTo(index);
    emit findingActivated(*m_model->finding(row));
    return true;
}

void ValidationPanel::clear()
{
    cancelRun();
    m_model->clear();
    FindingsList->clearSpans();
    updateTitle();
}

void ValidationPanel::cancelRun()
{
    if (m_run)
        m_run->cancel = true;
    m_run.reset();
    m_progressTimer->stop();
    ValidationProgress->hide();
}

void ValidationPanel::showProgress()
{
    if (!m_run || m_run->total <= 0)
        return;
    ValidationProgress->show();
    ValidationProgress->setValue(int(m_run->done * 1000 / m_run->total));
}

void ValidationPanel::runFinished(const std::shared_ptr<Run> &run)
{
    m_run.reset();
    m_progressTimer->stop();
    ValidationProgress->hide();
    m_model->setResult(std::move(run->result));
    const int note = m_model->noteRow();
    FindingsList->clearSpans();
    if (note >= 0)
        FindingsList->setSpan(note, 0, 1, FindingsModel::ColumnCount);
    FindingsList->scrollToTop();
    updateTitle();
    emit finished();
}

void ValidationPanel::goToOtherLine()
{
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

bool ValidationPanel::saveCsv(const QString &fileName)
{
    return ErrorReport::guard(m_prompts, this,
                              [&] { SafeFileWriter::writeWholeFile(fileName, m_model->toCsv()); });
}

} // namespace viewer::ui
