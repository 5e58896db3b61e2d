#include "CrlfWindow.h"

#include "BusyCursor.h"
#include "ErrorReport.h"
#include "Prompts.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>

using namespace Qt::Literals::StringLiterals;

namespace crlf::ui {

namespace {

const QString DialogTitle = u"Escolha seu arquivo texto a ser verificado"_s;
const QString DialogFilter = u"Arquivo texto (*.txt)|*.txt"_s;

} // namespace

TForm1::TForm1(Prompts &prompts, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_prompts(prompts)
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

TForm1::~TForm1() = default;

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
    QWidget::closeEvent(event);
}

void TForm1::Button1Click()
{
    if (m_running)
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
    m_running = true;
    Button1->setEnabled(false);
    RichEdit1->clear();
    m_pendingLines.clear();
    LineEndFixer::Outcome outcome = LineEndFixer::Outcome::Abandoned;
    const bool ran = ErrorReport::guard(m_prompts, this, [&] {
        // The busy cursor goes when the run ends, whichever way it ends.
        const auto resetCursor = qScopeGuard([this] { m_busy.reset(); });
        try {
            outcome = LineEndFixer::run(fileName, *this);
        } catch (...) {
            flushReport(); // the report keeps the lines added before the failure
            throw;
        }
    });
    flushReport();
    if (ran && outcome == LineEndFixer::Outcome::Finished)
        m_prompts.tell(this, u"Terminou"_s);
    m_running = false;
    Button1->setEnabled(true);
}

void TForm1::addLine(const QString &line)
{
    m_pendingLines.append(line);
}

void TForm1::copyStarting()
{
    m_busy.emplace();
}

bool TForm1::idle()
{
    flushReport();
    QCoreApplication::processEvents();
    return !m_closing;
}

void TForm1::flushReport()
{
    if (m_pendingLines.isEmpty())
        return;
    RichEdit1->appendPlainText(m_pendingLines.join(u'\n'));
    m_pendingLines.clear();
}

} // namespace crlf::ui
