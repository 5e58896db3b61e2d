#pragma once

#include "RowPoster.h"
#include "TableCursor.h"
#include "TableListener.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Table;

/// One choice of a column's pick list: the value stored and the text the
/// editor offers for it ("1" and "1 - Mercadorias").
struct PickItem
{
    QString value;
    QString text;

    bool operator==(const PickItem &) const = default;
};

/// One column of a TableModel: the field it shows and how.
struct TableColumn
{
    TableColumn() = default;
    explicit TableColumn(QString fieldName, QString columnTitle = {})
        : field(std::move(fieldName)), title(std::move(columnTitle))
    {}

    /// The field's name, matched without regard to case. A column whose
    /// field the table lacks shows nothing and cannot be edited.
    QString field;
    /// The column's title; empty: the field's name.
    QString title;
    /// Alignment of the values; empty: numbers to the right, the rest to the
    /// left, vertically centred.
    Qt::Alignment alignment;
    /// Alignment of the title; empty: left, vertically centred.
    Qt::Alignment titleAlignment;
    /// Width in pixels; 0: the view's default (TableGrid applies it).
    int width = 0;
    /// Number format for number fields, used to show and to edit
    /// ("#######0.000", see DisplayFormat); empty: the general form.
    QString displayFormat;
    /// Edit mask for text fields ("!99/9999;0;_", see DisplayFormat), used to
    /// show and to edit.
    QString editMask;
    /// Choices the editor offers (TableGrid shows a drop-down list). Choosing
    /// one stores its value; typing one's text stores its value too.
    QList<PickItem> pickList;
    /// Show the pick list text of the stored value instead of the value.
    bool showPickText = false;
    /// Never editable, even in an editable model.
    bool readOnly = false;
};

/// A Table seen as a Qt table model, for a grid (QTableView, TableGrid).
///
/// Rows are the table's rows in its active order; a row being appended
/// (the model's cursor's append()) is shown as one more row at the end until
/// it is posted or cancelled. Columns are, by default, every field of the table in its
/// order, titled with the field's name; setColumns() chooses which fields, in
/// which order, with which titles, alignments, widths and formats. Cells are
/// read from the table when a view asks for them, in constant time per cell,
/// so a table of millions of rows shows at once.
///
/// The model never polls: it listens to the table (TableListener) and
/// passes every change on as the matching model signals (rows inserted,
/// moved, removed, data changed), and a bulk update of the table as one
/// model reset. Changes made to the table directly, by code, show as well
/// as those made through the model, with one difference: rows that code
/// appends at the end of the table (no order, or an order that puts them
/// last) are gathered and shown together at the next turn of the event
/// loop, or at once before any other change is told, or by
/// showPendingRows(). A grid that grows while a long job appends rows thus
/// pays for one insertion per repaint instead of one per row (a view's
/// insertion costs time in proportion to the rows it already has).
///
/// The current row and the row in edit are the model's edit session, a
/// TableCursor of its own (cursor()); the table has no current row. Another
/// writer's changes to the table show as they are stored; another cursor's
/// row in edit does not show until it is posted.
///
/// Read-only by default. setEditable(true) lets a view edit the cells
/// through the cursor's edit and post: setting a cell puts its row in
/// edit (posting first the row that was in edit, if another), and the row
/// stays in edit, as the platform's grids leave it, until post() (the
/// grid's confirm, or a move to another row, see setCurrentRow()) or
/// cancel(). Posting and deleting go through the table itself (the cursor's
/// post() and deleteRow()), or through the owner's RowPoster
/// (setPoster()), so that a store's checks run and it saves. A refused post
/// leaves the row in edit with its values: post() and setData() return
/// false, and the reason is told through editRefused() when the post threw;
/// a post function that returns false has reported the refusal itself
/// (through the caller's Prompts). The model never shows a message box.
///
/// The table must outlive the model or tell it when it goes
/// (TableListener::tableDestroyed(), which Table does): a model whose table
/// is gone is empty. The model does not own the table, nor the functions'
/// captures. Use on the thread that owns the table.
class TableModel : public QAbstractTableModel, private TableListener
{
    Q_OBJECT

public:
    enum Role
    {
        /// QStringList: the texts of the column's pick list (header or cell).
        PickListRole = Qt::UserRole + 1,
        /// int: the column's width in pixels, 0 for the default (header).
        WidthRole,
        /// QString: the name of the column's field (header).
        FieldNameRole,
    };

    /// Posts the row the model's cursor has in edit; returns false when it
    /// refused (the row stays in edit) after reporting why; may throw
    /// DuvError, which the model reports through editRefused().
    using PostFunction = std::function<bool(TableCursor &row)>;
    /// Deletes the cursor's current row (its deleteRow() and whatever a
    /// store does after, such as saving); may throw DuvError.
    using DeleteFunction = std::function<void(TableCursor &row)>;

    /// A read-only model over the table, every field a column, with a
    /// cursor of its own (TableCursor) for its current row and its row in
    /// edit; it can be made editable.
    explicit TableModel(Table &table, QObject *parent = nullptr);
    /// A model over a table it may not store into: editable only once a
    /// RowPoster of the table's owner is given (setPoster()).
    explicit TableModel(const Table &table, QObject *parent = nullptr);
    ~TableModel() override;

    /// The table shown; null once it was destroyed.
    const Table *table() const { return m_table; }

    /// Detached, the model shows no rows and neither reads the table nor
    /// listens to it, so that work on another thread may change the table
    /// meanwhile; attached again, it reads the table anew (one reset).
    /// Changed only while nothing else uses the table.
    void setDetached(bool detached);
    bool isDetached() const { return m_detached; }

    /// Chooses the columns; an empty list shows every field. Resets the
    /// model.
    void setColumns(const QList<TableColumn> &columns);
    /// The columns as shown (with every field when none were chosen).
    const QList<TableColumn> &columns() const { return m_columns; }
    /// The table field shown in a column, or -1.
    int fieldOf(int column) const;
    /// The first column showing the named field, or -1.
    int columnOf(QStringView fieldName) const;

    /// Editing needs a model made on a Table that is not const, or a
    /// poster; without, this does nothing.
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }
    /// How rows are posted and deleted; empty functions restore the
    /// cursor's post() and deleteRow().
    void setPostFunction(PostFunction post);
    void setDeleteFunction(DeleteFunction remove);
    /// Rows posted and deleted through the owner of the table (it must
    /// outlive the model); the model can then be made editable.
    void setPoster(RowPoster &poster);

    /// The model's edit session: its current row and its row in edit, for
    /// the code that fills a row (an import into a shown row, a test).
    TableCursor &cursor() { return *m_cursor; }
    const TableCursor &cursor() const { return *m_cursor; }

    /// The current row: the row being appended while there is one,
    /// otherwise the cursor's (-1 on an empty or closed table).
    int currentRow() const;
    /// True while a row is in edit (or being appended).
    bool isEditing() const;
    /// True for a new row that nothing was typed into yet.
    bool isBlankNewRow() const;
    /// True for the row shown for the cursor's append() until it is posted.
    bool isAppendedRow(int row) const;
    /// Makes a row the current row, posting first the row in edit
    /// when it is another one. False, with the cursor left on the row in
    /// edit, when that post is refused. The posted row may move, and the
    /// row numbers with it: callers holding a row across this call should
    /// hold a QPersistentModelIndex.
    bool setCurrentRow(int row);
    /// Posts the row in edit (true when none is). False when refused, the
    /// row staying in edit.
    bool post();
    /// Drops the changes of the row in edit; an appended row disappears.
    void cancel();
    /// Starts a new row at the end (the cursor's append()), posting first the row
    /// in edit. False when the model is read-only or that post is refused.
    bool appendRow();
    /// Shows at once the rows appended by code and not shown yet.
    void showPendingRows();
    /// Deletes a row through the delete function: the appended row is
    /// cancelled; another row in edit is posted first. False when the model
    /// is read-only, the post is refused or the delete threw (reported
    /// through editRefused(); a delete that threw after deleting, such as a
    /// failed save, still returns true).
    bool deleteRow(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    /// Display: the value as text, with the column's format, mask or pick
    /// text; numbers with "," before the decimals; null as nothing. Edit: the
    /// same text (a pick list column: its choice's text, when the value is
    /// one). TextAlignment, PickListRole as the column says.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    /// Edit role only: the text (or any value) converted to the field's type,
    /// through the column's mask, number format and pick list. False, with
    /// editRefused() told, when the table refuses the value; false without
    /// a word when the cell is not editable or posting the row that was in
    /// edit is refused.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    /// Whether the last setData() was refused for its value itself (a text
    /// that is not a number, say), rather than for the row or the moment:
    /// the text typed is worth keeping in its editor to be corrected.
    bool lastValueRefused() const { return m_valueRefused; }
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    /// Appends one row, wherever `row` points (as the system's insert
    /// button appends): only count 1 in an editable model.
    bool insertRows(int row, int count, const QModelIndex &parent = {}) override;
    /// Deletes the rows one by one (deleteRow()); stops at the first refusal.
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;

    /// True while a change of the table is being told to the views (between
    /// the "about to" signals and their ends): the model then refuses every
    /// edit and move, since the table may not be changed from inside its
    /// own change.
    bool isTellingChange() const { return m_telling > 0; }

signals:
    /// The current row changed (currentRow()).
    void currentRowChanged(int row);
    /// Told before the model's own post, move, append, delete and cancel
    /// change the table: a view closes its open cell editor first, handing
    /// its text over (`commit` true) or dropping it (`commit` false: before
    /// a cancel, or the delete of the row in edit), so that no editor
    /// outlives its row or writes into another. A text handed over and
    /// refused stops the operation, which then returns false.
    void editorsAboutToClose(bool commit);
    /// A value or a post was refused; the message is the user's, in
    /// Portuguese, for the window to show through its Prompts.
    void editRefused(const QString &message);

private:
    // TableListener
    void rowAboutToBeInserted(int position) override;
    void rowInserted(int position) override;
    void rowAboutToBeRemoved(int position) override;
    void rowRemoved(int position) override;
    void rowAboutToBeMoved(int from, int to) override;
    void rowMoved(int from, int to) override;
    void rowChanged(int position) override;
    void editValueChanged(int field) override;
    void appendStarted() override;
    void appendCancelled() override;
    void aboutToBeReset() override;
    void reset() override;
    void cursorMoved() override;
    void tableDestroyed() override;

    /// Reads the table again: columns, row count, the appended row.
    void refresh();
    /// The stored row the cursor has in edit.
    bool isEditedRow(int row) const
    {
        return m_table && m_cursor->state() == TableCursor::State::Edit && row == m_cursor->recNo();
    }
    int shownStoredRows() const { return m_rows - (m_appending ? 1 : 0); }
    void scheduleShowing();
    /// While alive, the table's changes are told to the views at once: the
    /// model's own operations, whose callers expect to see their result.
    struct Immediate;
    QVariant cellValue(int row, int field) const;
    /// The cell as text; nullopt for null (or nothing to show).
    std::optional<QString> cellText(const TableColumn &column, int row, int field) const;
    QVariant storedValue(const TableColumn &column, int field, const QVariant &value) const;
    /// Puts the row in edit (posting another one first); false when refused.
    bool editRow(const QPersistentModelIndex &index, bool *started);
    /// Asks the views to close their editors (editorsAboutToClose()); false
    /// when a text they handed over was refused.
    bool closeEditors(bool commit);
    /// post() without closing the editors first.
    bool postRow();

    const Table *m_table;
    bool m_detached = false;
    bool m_storable = false;               // a non-const table, or a poster
    std::unique_ptr<TableCursor> m_cursor; // the current row and the row in edit
    QList<TableColumn> m_chosen;           // as the caller gave them; empty: every field
    QList<TableColumn> m_columns;          // as shown
    QList<int> m_fields;                   // field of each shown column, or -1
    int m_rows = 0;                        // rows as the views know them, the appended one included
    bool m_appending = false;              // the last row is the one being appended
    bool m_movingAppended = false;
    bool m_insertingAppended = false; // the appended row is being posted
    // Appended by code and not shown yet (see showPendingRows()).
    int m_pendingRows = 0;
    bool m_pendingAppend = false;  // the row being appended, not shown yet
    bool m_pendingCursor = false;  // a cursor move to tell once shown
    bool m_insertGathered = false; // the insertion being told joined the pending rows
    bool m_showingScheduled = false;
    int m_immediate = 0;
    int m_telling = 0;             // changes being told (see isTellingChange())
    bool m_closingEditors = false; // editorsAboutToClose() is being told
    bool m_editorRefused = false;  // a value set meanwhile was refused
    bool m_valueRefused = false;   // see lastValueRefused()
    bool m_editable = false;
    PostFunction m_post;
    DeleteFunction m_delete;
};
