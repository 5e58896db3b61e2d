#pragma once

#include "LayoutTable.h"

#include <QAbstractTableModel>

namespace viewer::ui {

/// The layout table for a grid: one row per field, the seven columns in
/// table order, titled with their names. Read-only: nothing can be edited.
/// The table must outlive the model.
class LayoutTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit LayoutTableModel(const LayoutTable &table, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    const LayoutTable &m_table;
};

} // namespace viewer::ui
