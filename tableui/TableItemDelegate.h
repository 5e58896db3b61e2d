#pragma once

#include <QStyledItemDelegate>

/// The cell editor of a TableGrid: a drop-down list for a column with a pick
/// list (TableModel::PickListRole), where a choice can also be typed, and
/// the standard editors elsewhere. Choosing writes the choice's text, which
/// the model stores as the choice's value.
///
/// While an editor's text is being handed to the model its property
/// CommittingProperty is true; a text the model refused for itself
/// (TableModel::lastValueRefused()) leaves RefusedProperty true on the
/// editor, for the grid to keep it open with that text.
class TableItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr const char *CommittingProperty = "duvCommitting";
    static constexpr const char *RefusedProperty = "duvRefused";

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
};
