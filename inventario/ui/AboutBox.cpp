/*
 * Builds the about box in one constructor, with no slots or handlers of its own. A sunken panel
 * holds the icon on the left and a column of labels on the right, with the OK button centred below
 * it. The widgets are kept in public members, so code outside the class can reach them, and each
 * also gets an object name for lookups. The order of steps matters in one place: fonts are set
 * before label heights are measured from them.
 */
#include "AboutBox.h"

#include <QFrame>
#include <QIcon>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace inventario::ui {

// The title goes to the Version label only; the window's own caption is the fixed text set below.
// The widgets and layouts hang from this dialog or from the panel, so Qt's parent ownership frees
// them with it.
TAboutBox::TAboutBox(const QString &title, const QIcon &icon, QWidget *parent) : QDialog(parent)
{
    setObjectName(u"AboutBox"_s);
    setWindowTitle(u"Ferramenta DUV. Inventário."_s);
    setWindowIcon(icon);
    // Closing the about box before "OK" ends the program: it is the only
    // window then.
    setAttribute(Qt::WA_QuitOnClose);

    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);

    ProgramIcon = new QLabel(panel);
    ProgramIcon->setObjectName(u"ProgramIcon"_s);
    // 64 by 64 is an upper bound: QIcon does not scale a smaller image up, and a null icon leaves
    // the label blank.
    ProgramIcon->setPixmap(icon.pixmap(64, 64));
    ProgramIcon->setAlignment(Qt::AlignTop);

    ProductName = new QLabel(u"Ferramenta DUV. Inventário."_s, panel);
    ProductName->setObjectName(u"ProductName"_s);
    QFont bold = ProductName->font();
    bold.setBold(true);
    // A quarter larger than the default font: 10 points become 12.5.
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    // Must come before the height loop below, which reads this label's font metrics; set later,
    // the minimum height would be that of the smaller font.
    ProductName->setFont(bold);

    Version = new QLabel(title, panel);
    Version->setObjectName(u"Version"_s);
    // A one-line label is given the font's whole height: where the text's
    // own bounding box is measured lower (Wine's fonts), the accents on the
    // capitals would be cut off.
    for (QLabel *line : {ProductName, Version})
        line->setMinimumHeight(line->fontMetrics().height());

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
    // The stretch of 1 gives the texts all the width the icon leaves.
    panelLayout->addLayout(texts, 1);

    OKButton = new QPushButton(u"OK"_s, this);
    OKButton->setObjectName(u"OKButton"_s);
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    // The word-wrapped labels have no natural width, so the panel's fixed width decides where
    // their lines break and hence how tall the dialog is.
    panel->setFixedWidth(420);
    // Holds the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace inventario::ui
