#include "AboutBox.h"

#include "GerarTextoDialog.h"
#include "InventarioWindow.h"
#include "Prompts.h"
#include "ResourceIcons.h"
#include "SingleInstanceGuard.h"
#include "TDM.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace Inventario {

QString TAboutBox::applicationTitle()
{
    return u"Inventário DUV 1.0.7 - 20060324"_s;
}

QString TAboutBox::oneInstanceIdentifier()
{
    return u"Inventario"_s;
}

QString TAboutBox::oneInstanceMessage()
{
    return u"Este programa já está rodando!"_s;
}

QIcon TAboutBox::programIcon()
{
    return ResourceIcons::program(u"DUV_Inventario"_s);
}

bool TAboutBox::claimSingleInstance(SingleInstanceGuard &guard, Prompts &prompts)
{
    if (guard.claim())
        return true;
    prompts.message(nullptr, applicationTitle(), oneInstanceMessage(), Prompts::Icon::Warning);
    return false;
}

TAboutBox::TAboutBox(Prompts &prompts, Opener &opener, InventoryFolders folders,
                     QString pastaDuvPadrao, QWidget *parent)
    : QDialog(parent), m_prompts(prompts), m_opener(opener), m_folders(std::move(folders)),
      m_pastaDuvPadrao(std::move(pastaDuvPadrao))
{
    setObjectName(u"AboutBox"_s);
    setWindowTitle(u"Ferramenta DUV. Inventário."_s);
    setWindowIcon(programIcon());
    // Closing the about box before "OK" ends the program: it is the only
    // window then.
    setAttribute(Qt::WA_QuitOnClose);

    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);

    ProgramIcon = new QLabel(panel);
    ProgramIcon->setObjectName(u"ProgramIcon"_s);
    ProgramIcon->setPixmap(programIcon().pixmap(64, 64));
    ProgramIcon->setAlignment(Qt::AlignTop);

    ProductName = new QLabel(u"Ferramenta DUV. Inventário."_s, panel);
    ProductName->setObjectName(u"ProductName"_s);
    QFont bold = ProductName->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    ProductName->setFont(bold);

    Version = new QLabel(applicationTitle(), panel);
    Version->setObjectName(u"Version"_s);

    Comments = new QLabel(u"Este produto é oferecido como ferramenta de apoio à preparação do "
                          u"Inventário para o DUV. Serve apenas para os casos em que o item "
                          u"esteja na posse e propriedade do declarante. "_s,
                          panel);
    Comments->setObjectName(u"Comments"_s);
    Comments->setWordWrap(true);

    Comments2 = new QLabel(
        u"OS DADOS JÁ DIGITADOS NO DUV NÃO SOFRERÃO QUALQUER ALTERAÇÃO COM ESTE PROGRAMA."_s,
        panel);
    Comments2->setObjectName(u"Comments2"_s);
    Comments2->setWordWrap(true);
    QFont strong = Comments2->font();
    strong.setBold(true);
    Comments2->setFont(strong);

    Copyright = new QLabel(u"Ferramentas DUV: programa livre de apoio ao contribuinte, "
                           u"sem garantia de qualquer espécie."_s,
                           panel);
    Copyright->setObjectName(u"Copyright"_s);
    Copyright->setWordWrap(true);

    Sugestoes = new QLabel(u"Sugestões: escreva ao responsável pelo programa na sua "
                           u"organização."_s,
                           panel);
    Sugestoes->setObjectName(u"Sugestoes"_s);
    Sugestoes->setWordWrap(true);

    auto *texts = new QVBoxLayout;
    texts->addWidget(ProductName);
    texts->addWidget(Version);
    texts->addSpacing(8);
    texts->addWidget(Comments);
    texts->addWidget(Comments2);
    texts->addSpacing(8);
    texts->addWidget(Copyright);
    texts->addWidget(Sugestoes);
    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->addWidget(ProgramIcon, 0, Qt::AlignTop);
    panelLayout->addLayout(texts, 1);

    OKButton = new QPushButton(u"OK"_s, this);
    OKButton->setObjectName(u"OKButton"_s);
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    panel->setFixedWidth(420);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TAboutBox::~TAboutBox()
{
    // The windows go before the store they show.
    delete m_frmGerarTexto;
    delete m_form1;
}

void TAboutBox::OKButtonClick()
{
    if (m_form1) {
        m_form1->show();
        hide();
        return;
    }
    m_dm = std::make_unique<TDM>(m_prompts, m_folders.pastaPrograma);
    m_form1 = new TForm1(m_prompts, m_opener, *m_dm, m_folders, m_pastaDuvPadrao);
    m_frmGerarTexto = new TfrmGerarTexto(m_prompts, m_opener, *m_dm, m_form1->duvImport(), m_form1);
    m_form1->setGerarTextoDialog(m_frmGerarTexto);
    m_form1->showMaximized();
    hide();
}

void TAboutBox::bringToFront()
{
    QWidget *window = m_form1 ? static_cast<QWidget *>(m_form1) : this;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace Inventario
