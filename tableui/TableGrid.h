#pragma once

#include <QPointer>
#include <QTableView>

class TableModel;

/// A grid over a TableModel that works as the system's data grids do: the
/// model's current row follows the grid's and the other way round; a
/// changed row is posted when the user leaves it (a refused post keeps the
/// user on it, still in edit, selected, and no editor opens elsewhere);
/// Escape outside a cell editor cancels the row's changes; a pick list
/// column edits through a drop-down list; the columns get the model's
/// widths. A click on a column title is told by titleClicked(), for the
/// window to change the order or the search column.
///
/// An open cell editor never outlives its row: before the model's own post,
/// move, append or delete its text is handed to the model, before a cancel
/// it is dropped (TableModel::editorsAboutToClose()), and a change of the
/// rows made meanwhile by code closes it without writing anything.
///
/// In an editable model the keys of the system's data grids work: Insert
/// appends a row, Down on the last row appends one (posting the row first;
/// not from a new row nothing was typed into), and Ctrl+Del asks the window
/// to delete the current row (deleteRequested(): the window asks first).
///
/// A text the model refuses for itself (a number it cannot read) stays in
/// its open editor, and the grid on its cell, to be corrected (or dropped
/// with Escape).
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

    /// Closes the open cell editor, if any, handing its text to the model
    /// (keepText; a refusal is told by the model's editRefused()) or
    /// dropping it.
    void endCellEditing(bool keepText);

    using QTableView::edit;

signals:
    /// A column title was clicked: its column and the name of its field.
    void titleClicked(int column, const QString &fieldName);
    /// Ctrl+Del on a row of an editable model: the window confirms and
    /// deletes it (TableModel::deleteRow()).
    void deleteRequested(int row);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void applyWidths();
    /// The data grid's keys of an editable model; true when the key was one.
    bool editingKey(QKeyEvent *event);
    /// Makes the grid's current row the model's current row.
    void followCursor(int row);
    /// Selects the current cell again when a refused move left the
    /// selection on the row the user tried to reach.
    void selectCurrent();

    TableModel *m_model = nullptr;
    bool m_following = false;
    bool m_moveRefused = false;     // the last move was refused (selectCurrent())
    bool m_forceClose = false;      // an editor closes whatever its text
    QPointer<QWidget> m_keptEditor; // kept open with a refused text
};
