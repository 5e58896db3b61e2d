#include "CrlfWindow.h"

#include "BusyCursor.h"
#include "ErrorReport.h"
#include "Prompts.h"
#include "WorkProgress.h"
#include "WorkerRun.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace crlf::ui {

namespace {

const QString DialogTitle = u"Escolha seu arquivo texto a ser verificado"_s;
const QString DialogFilter = u"Arquivo texto (*.txt)|*.txt"_s;

} // namespace

/// The run's report, on the worker: it forwards each event to the window,
/// queued. The report's lines are gathered and handed over in batches (at
/// each progress and before any other event), as a report may hold millions.
class TForm1::QueuedReport : public LineEndFixer::Report
{
public:
    QueuedReport(TForm1 &window, WorkerRun &work) : m_window(window), m_work(work) {}

    void addLine(const QString &line) override { m_lines.append(line); }
    void copyStarting() override
    {
        flush();
        m_work.post([window = &m_window] { window->m_busy.emplace(); });
    }
    void progress(qint64 done, qint64 total) override
    {
        flush();
        m_work.post(
            [window = &m_window, done, total] { window->m_progress->setProgress(done, total); });
    }
    bool keepGoing() override { return !m_work.cancelRequested(); }

    /// Hands over the lines gathered so far.
    void flush()
    {
        if (m_lines.isEmpty())
            return;
        m_work.post(
            [window = &m_window, text = m_lines.join(u'\n')] { window->appendReport(text); });
        m_lines.clear();
    }

private:
    TForm1 &m_window;
    WorkerRun &m_work;
    QStringList m_lines;
};

TForm1::TForm1(Prompts &prompts, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_prompts(prompts), m_work(new WorkerRun(this))
{
    setObjectName(u"TForm1"_s);
    setFixedSize(223, 316);
    move(196, 132);

    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setObjectName(u"RichEdit1"_s);
    RichEdit1->setGeometry(8, 4, 209, 276);
    QFont font(u"MS Sans Serif"_s);
    font.setPixelSize(13);
    RichEdit1->setFont(font);
    // Tab stops every half inch, as rich-edit boxes place them, so that the
    // report's two tabs line the sequences up under "Seqüência".
    RichEdit1->setTabStopDistance(48);
    RichEdit1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    Button1 = new QPushButton(u"Abrir arquivo"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setGeometry(9, 283, 113, 25);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    m_work->disableWhileRunning(Button1);

    // Over the button, which the work leaves disabled anyway.
    m_progress = new WorkProgress(*m_work, this);
    m_progress->setGeometry(9, 283, 208, 25);

    // F1, the platform's help key: what the program does, in a few lines.
    auto *help = new QAction(this);
    help->setObjectName(u"AjudaF1"_s);
    help->setShortcut(QKeySequence::HelpContents);
    help->setShortcutContext(Qt::WindowShortcut);
    connect(help, &QAction::triggered, this, &TForm1::showHelp);
    addAction(help);
}

void TForm1::showHelp()
{
    m_prompts.inform(
        this, u"Ajuda"_s,
        u"Este programa verifica os fins de linha de um arquivo texto e grava uma cópia corrigida "
        u"ao "
        u"lado dele.\n\n"
        u"Clique em \"Abrir arquivo\" e escolha o arquivo. O relatório lista cada linha que "
        u"não termina em CR LF, com o número da linha e o que a termina (por exemplo \"LF\" ou "
        u"\"CRCRLF\").\n\n"
        u"A cópia fica na mesma pasta, com o nome \"CorrigeCRLF_\" seguido do nome do arquivo: "
        u"cada linha termina em CR LF e as linhas em branco são deixadas de fora. O arquivo "
        u"escolhido não é alterado."_s);
}

TForm1::~TForm1()
{
    // The worker reports to this window: it ends before the window goes.
    m_work->cancelAndWait();
}

bool TForm1::isWorking() const
{
    return m_work->isRunning();
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    RichEdit1->setPlainText(
        u"Escolha seu arquivo texto a ser verificado, clicando no botão abaixo."_s);
    setWindowTitle(ProgramTitle);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Closing during a run abandons it: the corrected copy is not written.
    m_closing = true;
    m_work->cancel();
    QWidget::closeEvent(event);
}

void TForm1::Button1Click()
{
    if (m_work->isRunning())
        return;
    QString fileName;
    if (!ErrorReport::guard(m_prompts, this, [&] {
            // The folder of the file checked last.
            fileName = m_prompts.openFileName(
                this, DialogTitle,
                Prompts::startIn(m_lastFile.isEmpty() ? QString()
                                                      : QFileInfo(m_lastFile).absolutePath()),
                DialogFilter);
        }))
        return;
    if (fileName.isEmpty())
        return;
    m_lastFile = fileName;
    checkAndCopy(fileName);
}

void TForm1::checkAndCopy(const QString &fileName)
{
    if (m_work->isRunning())
        return;
    RichEdit1->clear();
    m_work->start(
        [this, fileName] {
            QueuedReport report(*this, *m_work);
            try {
                const LineEndFixer::Outcome outcome = LineEndFixer::run(fileName, report);
                report.flush();
                return outcome;
            } catch (...) {
                report.flush(); // the report keeps the lines added before the failure
                throw;
            }
        },
        [this](LineEndFixer::Outcome outcome) { runEnded(outcome); },
        [this](std::exception_ptr error) {
            m_busy.reset();
            ErrorReport::guard(m_prompts, this, [&] { std::rethrow_exception(error); });
        });
}

void TForm1::runEnded(LineEndFixer::Outcome outcome)
{
    m_busy.reset();
    if (outcome == LineEndFixer::Outcome::Finished && !m_closing)
        m_prompts.tell(this, u"Terminou"_s);
}

void TForm1::appendReport(const QString &lines)
{
    RichEdit1->appendPlainText(lines);
}

} // namespace crlf::ui
