#pragma once

#include <QTableView>

class TableModel;

/// A grid over a TableModel that works as the system's data grids do: the
/// table's cursor follows the grid's current row and the other way round; a
/// changed row is posted when the user leaves it (a refused post keeps the
/// user on it, still in edit); Escape outside a cell editor cancels the
/// row's changes; a pick list column edits through a drop-down list; the
/// columns get the model's widths. A click on a column title is told by
/// titleClicked(), for the window to change the order or the search column.
///
/// Rows have one fixed height, so that millions of rows scroll smoothly.
class TableGrid : public QTableView
{
    Q_OBJECT

public:
    explicit TableGrid(QWidget *parent = nullptr);

    /// Shows the model; the grid does not own it. Null shows nothing.
    void setTableModel(TableModel *model);
    TableModel *tableModel() const { return m_model; }

signals:
    /// A column title was clicked: its column and the name of its field.
    void titleClicked(int column, const QString &fieldName);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyWidths();
    /// Makes the grid's current row the model's current row.
    void followCursor(int row);

    TableModel *m_model = nullptr;
    bool m_following = false;
};
