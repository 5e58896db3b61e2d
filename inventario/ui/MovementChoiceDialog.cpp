/*
 * Lets the user pick one movement out of a list of sources and hands the pick back as a position
 * in that list. The constructor sorts the sources into at most two headed groups of a tree and
 * stores each source's position in its row. From then on the dialog needs no copy of the list:
 * chosen() reads the position off the current row, and both the button and the double click accept
 * only through it.
 */
#include "MovementChoiceDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace inventario::ui {

MovementChoiceDialog::MovementChoiceDialog(const QList<MovementCopy::Source> &sources,
                                           QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"MovementChoiceDialog"_s);
    setWindowTitle(u"Copiar itens de outro movimento"_s);

    hintLabel = new QLabel(u"Escolha o movimento de onde copiar os itens (só os que têm inventário "
                           u"gravado neste programa). Na tela seguinte você vê os itens e "
                           u"escolhe o que fazer com os códigos que já existem."_s,
                           this);
    hintLabel->setObjectName(u"hintLabel"_s);
    hintLabel->setWordWrap(true);

    movementTree = new QTreeWidget(this);
    movementTree->setObjectName(u"movementTree"_s);
    movementTree->setColumnCount(3);
    movementTree->setHeaderLabels(
        {u"Nome Empresarial"_s, u"Inscrição Estadual"_s, u"Período Fiscal"_s});
    movementTree->setRootIsDecorated(false);
    movementTree->setItemsExpandable(false);
    movementTree->setSelectionMode(QAbstractItemView::SingleSelection);
    // The three pointers start null and serve as "not seen yet" marks: two for the groups, one for
    // the row selected at the start.
    QTreeWidgetItem *same = nullptr;
    QTreeWidgetItem *others = nullptr;
    QTreeWidgetItem *first = nullptr;
    for (int i = 0; i < sources.size(); ++i) {
        const MovementCopy::Source &source = sources[i];
        // A reference to the pointer itself, so the group created below is kept in same or others
        // and the next source of that kind reuses it. A group without sources is never made.
        QTreeWidgetItem *&group = source.sameTaxpayer ? same : others;
        if (!group) {
            group =
                new QTreeWidgetItem(movementTree, {source.sameTaxpayer ? u"Mesmo contribuinte"_s
                                                                       : u"Outros movimentos"_s});
            // Enabled but not selectable: a heading is no choice. It gets no Qt::UserRole data
            // either, which is how chosen() tells it from a row.
            group->setFlags(Qt::ItemIsEnabled);
            group->setFirstColumnSpanned(true);
            QFont bold = group->font(0);
            bold.setBold(true);
            group->setFont(0, bold);
        }
        auto *row = new QTreeWidgetItem(
            group, {source.name.isEmpty() ? u"(fora da lista do DUV)"_s : source.name, source.ie,
                    source.shownPeriod()});
        row->setData(0, Qt::UserRole, i);
        row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        if (!first)
            first = row;
    }
    movementTree->expandAll();
    movementTree->header()->resizeSection(0, 350);
    movementTree->header()->resizeSection(1, 130);
    if (first)
        movementTree->setCurrentItem(first);

    auto *buttons = new QDialogButtonBox(this);
    continueButton = buttons->addButton(u"Continuar..."_s, QDialogButtonBox::AcceptRole);
    continueButton->setObjectName(u"continueButton"_s);
    cancelButton = buttons->addButton(u"Cancelar"_s, QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(u"cancelButton"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (chosen() >= 0)
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(movementTree, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (chosen() >= 0)
            accept();
    });
    connect(movementTree, &QTreeWidget::currentItemChanged, this,
            [this] { continueButton->setEnabled(chosen() >= 0); });
    // The first row was made current before currentItemChanged was connected, so the button's
    // starting state has to be set here; with no sources it starts disabled.
    continueButton->setEnabled(chosen() >= 0);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hintLabel);
    layout->addWidget(movementTree, 1);
    layout->addWidget(buttons);
    resize(680, 420);
}

// Tests whether the data is there, not its value, because 0 is the position of the first source. A
// heading, or no current item at all, gives an invalid QVariant and so -1.
int MovementChoiceDialog::chosen() const
{
    const QTreeWidgetItem *item = movementTree->currentItem();
    const QVariant data = item ? item->data(0, Qt::UserRole) : QVariant();
    return data.isValid() ? data.toInt() : -1;
}

} // namespace inventario::ui
