#pragma once

#include <QStyledItemDelegate>

/// The cell editor of a TableGrid: a drop-down list for a column with a pick
/// list (TableModel::PickListRole), where a choice can also be typed, and
/// the standard editors elsewhere. Choosing writes the choice's text, which
/// the model stores as the choice's value.
class TableItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
};
