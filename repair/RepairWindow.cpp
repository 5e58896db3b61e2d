#include "RepairWindow.h"

#include "BusyAnimation.h"
#include "DuvFolder.h"
#include "ErrorReport.h"
#include "Prompts.h"
#include "RepairLock.h"
#include "TableGrid.h"
#include "TableModel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace RecuperaTabelas {

namespace {

const QString Avancar = u"Avançar"_s;
const QString Localizar = u"Localizar o DUV"_s;
const QString Recuperar = u"Recuperar o DUV"_s;
const QString Finalizar = u"Finalizar"_s;

const QString DialogTitle = u"Localize o diretório onde está o DUV"_s;
const QString DialogFilter = u"Arquivo DUV|duv.exe"_s;

/// The window repaints at most this often during the repair.
constexpr int RepaintInterval = 40;

/// Holds off the user's input while the repair runs: keys and clicks meant
/// for the window are dropped, not kept for later, so that a click made
/// while busy never lands on the button once it reads "Finalizar". Input to
/// a message box the repair shows goes through.
class InputBlocker : public QObject
{
public:
    explicit InputBlocker(QWidget *window) : m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
            break;
        default:
            return false;
        }
        if (QApplication::activeModalWidget())
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        return widget && widget->window() == m_window;
    }

private:
    QWidget *m_window;
};

} // namespace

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

TForm1::TForm1(Prompts &prompts, const QString &pastaPrograma, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_prompts(prompts), m_pastaPrograma(pastaPrograma), m_rebuild(prompts, *this),
      m_sounds(pastaPrograma)
{
    setObjectName(u"Form1"_s);
    setWindowTitle(u"Corretor de tabelas DUV"_s);
    setFixedSize(620, 410);
    move(152, 110);
    QFont font(u"MS Sans Serif"_s);
    font.setPointSize(8);
    setFont(font);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(u"Memo1"_s);
    Memo1->setGeometry(8, 8, 305, 145);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont memoFont(u"MS Sans Serif"_s);
    memoFont.setPointSize(10);
    Memo1->setFont(memoFont);

    BitBtn1 = new QPushButton(Avancar, this);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    BitBtn1->setGeometry(320, 128, 113, 25);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);

    Label1 = new QLabel(this);
    Label1->setObjectName(u"Label1"_s);
    Label1->move(12, 155);
    Label1->resize(600, 16);

    Animate1 = new BusyAnimation(this);
    Animate1->setObjectName(u"Animate1"_s);
    Animate1->setGeometry(328, 8, 272, 60);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(u"PageControl1"_s);
    PageControl1->setGeometry(0, 410 - 227, 620, 227);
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
    m_dsC = std::make_unique<TableModel>(std::as_const(m_rebuild.cdsDestinoC));
    m_dsM = std::make_unique<TableModel>(std::as_const(m_rebuild.cdsDestinoM));
    DBGrid1->setTableModel(m_dsC.get());
    DBGrid2->setTableModel(m_dsM.get());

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
}

TForm1::~TForm1()
{
    // The grids let go of the models before the tables go.
    DBGrid1->setTableModel(nullptr);
    DBGrid2->setTableModel(nullptr);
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
    setWindowTitle(QCoreApplication::applicationName());
    setMemo(IntroText);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (m_repairing) {
        event->ignore();
        return;
    }
    // Lists that hold changes are written back to their files.
    ErrorReport::guard(m_prompts, this, [this] {
        for (Table *list : {&m_rebuild.cdsDestinoC, &m_rebuild.cdsDestinoM}) {
            if (list->isActive() && list->isModified())
                list->close();
        }
    });
    m_repairLock.reset();
    QWidget::closeEvent(event);
}

void TForm1::BitBtn1Click()
{
    // The caption is the step; the tests run from the last step back, so
    // one press performs one step.
    if (BitBtn1->text() == Finalizar) {
        if (ErrorReport::guard(m_prompts, this, [this] { m_rebuild.saveLists(); }))
            close();
        return;
    }
    if (BitBtn1->text() == Recuperar) {
        if (Button1Click())
            BitBtn1->setText(Finalizar);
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
    // The locate step reports nothing; what was done before a failure stays.
    try {
        const QString file =
            m_prompts.openFileName(this, DialogTitle, DuvFolder::defaultPath(), DialogFilter);
        if (file.isEmpty())
            return;
        BitBtn1->setText(Recuperar);
        m_pastaDuv = QDir::cleanPath(QFileInfo(file).absolutePath());
        Label1->setText(u"Local do DUV: "_s + QDir::toNativeSeparators(m_pastaDuv));
        m_rebuild.walk = TableRebuild::walkList(m_pastaDuv);
        setMemo(LocatedText);
    } catch (const std::exception &) {
    }
}

bool TForm1::Button1Click()
{
    if (m_repairing)
        return false;
    m_rebuild.PastaDUV = m_pastaDuv;
    m_rebuild.PastaPrograma = m_pastaPrograma;
    return ErrorReport::guard(m_prompts, this, [this] {
        if (!m_repairLock || m_repairLock->pastaDuv() != m_pastaDuv)
            m_repairLock = std::make_unique<RepairLock>(m_pastaDuv);
        m_repairLock->take();
        m_rebuild.Button1Click();
    });
}

void TForm1::busyStarted()
{
    m_repairing = true;
    BitBtn1->setEnabled(false);
    m_busyCursor.emplace();
    Animate1->show();
    Animate1->start();
    m_inputBlocker = std::make_unique<InputBlocker>(this);
    qApp->installEventFilter(m_inputBlocker.get());
    QCoreApplication::processEvents();
    // The lists change row by row thousands of times: the grids are told in
    // one reset each time the window repaints, not at every row.
    holdGrids(true);
    m_sinceRepaint.start();
}

void TForm1::holdGrids(bool hold)
{
    for (Table *list : {&m_rebuild.cdsDestinoC, &m_rebuild.cdsDestinoM}) {
        if (hold && !list->isInBulkUpdate())
            list->beginBulkUpdate();
        else if (!hold && list->isInBulkUpdate())
            list->endBulkUpdate();
    }
}

void TForm1::folderVisited(int, int)
{
    if (m_sinceRepaint.elapsed() < RepaintInterval)
        return;
    holdGrids(false);
    QCoreApplication::processEvents();
    holdGrids(true);
    m_sinceRepaint.restart();
}

void TForm1::busyEnded()
{
    holdGrids(false);
    BitBtn1->setEnabled(true);
    BitBtn1->setFocus();
    Animate1->stop();
    Animate1->hide();
    m_busyCursor.reset();
    m_inputBlocker.reset();
    m_repairing = false;
}

void TForm1::closingText(const QString &text)
{
    setMemo(text);
}

void TForm1::playSound(const QString &name)
{
    m_sounds.play(name);
}

} // namespace RecuperaTabelas
