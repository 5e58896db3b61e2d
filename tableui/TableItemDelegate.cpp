#include "TableItemDelegate.h"

#include "TableModel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaProperty>
#include <QScrollBar>

QWidget *TableItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    const QStringList choices = index.data(TableModel::PickListRole).toStringList();
    if (choices.isEmpty())
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("pickList"));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(choices);
    // The list shows its entries whole, however narrow the column.
    QAbstractItemView *list = combo->view();
    int widest = 0;
    for (const QString &choice : choices)
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(choice));
    list->setMinimumWidth(widest + 2 * list->frameWidth() +
                          list->verticalScrollBar()->sizeHint().width() + 12);
    return combo;
}

void TableItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // A row given back its values by a refusal shows them, but its editor
    // keeps the text being judged.
    if (editor->property(CommittingProperty).toBool())
        return;
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const QString text = index.data(Qt::EditRole).toString();
        const int found = combo->findText(text);
        if (found >= 0)
            combo->setCurrentIndex(found);
        else
            combo->setEditText(text);
        // A key that opens the editor replaces the choice, as it replaces
        // the text of any other cell.
        // Selected from the end back, so that its beginning, the value,
        // is what the cell shows.
        const int length = int(combo->currentText().size());
        combo->lineEdit()->setSelection(length, -length);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TableItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                     const QModelIndex &index) const
{
    QVariant value;
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        value = combo->currentText();
    } else {
        const QByteArray name = editor->metaObject()->userProperty().name();
        if (name.isEmpty()) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        value = editor->property(name.constData());
    }
    // While the model judges the text (and a refusal's message box takes
    // the focus), the editor must stay; a text refused for itself stays in
    // its editor afterwards.
    editor->setProperty(CommittingProperty, true);
    const bool stored = model->setData(index, value, Qt::EditRole);
    editor->setProperty(CommittingProperty, false);
    auto *tableModel = qobject_cast<TableModel *>(model);
    editor->setProperty(RefusedProperty, !stored && tableModel && tableModel->lastValueRefused());
}
