/*
 * Adapts a LayoutTable to Qt's table views. Counts, cell values and column names are asked from
 * the table on each call, and nothing is cached. No change signals are sent from here, so the
 * table should keep its content while a view shows it.
 */
#include "LayoutTableModel.h"

namespace viewer::ui {

LayoutTableModel::LayoutTableModel(const LayoutTable &table, QObject *parent)
    : QAbstractTableModel(parent), m_table(table)
{}

int LayoutTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_table.rowCount();
}

int LayoutTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : LayoutTable::ColumnCount;
}

QVariant LayoutTableModel::data(const QModelIndex &index, int role) const
{
    // An index that passes has a column within the table, so the cast below gives a real column.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto column = LayoutTable::Column(index.column());
    switch (role) {
    case Qt::DisplayRole:
        // A null value shows as empty, as an empty text does.
        return m_table.value(index.row(), column);
    case Qt::ToolTipRole:
        if (column == LayoutTable::Campo || column == LayoutTable::Conteudo)
            return m_table.text(index.row(), column);
        return {};
    case Qt::TextAlignmentRole:
        // Columns that do not hold text are aligned to the right; text columns keep the view's own
        // alignment.
        if (!LayoutTable::isTextColumn(column))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant LayoutTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= LayoutTable::ColumnCount)
            return {};
        return LayoutTable::columnName(LayoutTable::Column(section));
    }
    if (section < 0 || section >= m_table.rowCount())
        return {};
    // Row headers count from 1: section 0 shows 1.
    return section + 1;
}

Qt::ItemFlags LayoutTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace viewer::ui
