#pragma once

#include "Field.h"
#include "Table.h"
#include "TableListener.h"

#include <QString>
#include <QVariant>

#include <vector>

/// A cursor over a Table, as the platform's datasets walk theirs: first()
/// and next() walk the rows in the table's active order; next() on the last
/// row leaves it current and sets eof(). A row is changed between edit() or
/// append() and post() or cancel(); moving the cursor while a row is in
/// edit posts it first. Reading a field gives the current row's value (the
/// edited value while in edit); on an empty table every field reads as null.
///
/// Each walker makes its own: the table holds rows, not a current row, so
/// two cursors on one table never disturb each other. A cursor stays on its
/// row while others (another cursor, Table::insertRow(), ...) change the
/// table around it; when its own row is removed, the row below takes its
/// place (its edit of that row is dropped); when the rows are replaced as a
/// whole (a load, close, emptyTable()), it goes to the first row. Posting
/// goes through the table, with its checks and errors (TableError,
/// KeyViolationError, EncodingError for a value), and its listeners are
/// told row by row.
///
/// The cursor tells its own listeners (addListener()) what concerns it
/// alone, in TableListener's terms: cursorMoved(), appendStarted(),
/// appendCancelled(), editValueChanged(), and rowChanged() for an edit it
/// cancelled; the table tells its listeners the changes to its rows. Nothing
/// is told during the table's bulk update.
///
/// A new cursor is on the table's first row. Its listeners are told
/// tableDestroyed() when the cursor goes. The table must outlive the
/// cursor, or the cursor's every use throws TableError once it is gone.
/// Field handles (field()) point to the cursor. Not copied, not moved.
class TableCursor
{
public:
    enum class State
    {
        Inactive, ///< the table is closed
        Browse,   ///< no row being changed
        Edit,     ///< the current row is being changed (edit())
        Insert,   ///< a new row is being filled (append())
    };

    explicit TableCursor(Table &table);
    /// A cursor that cannot store: it walks the rows and keeps a row in edit
    /// of its own (an edit session), but post() and deleteRow() throw
    /// TableError; only the table's owner stores it, through
    /// Table::postRow() and Table::deleteRow() with the cursor. Looking at a
    /// table does not change it.
    explicit TableCursor(const Table &table);
    ~TableCursor();
    TableCursor(const TableCursor &) = delete;
    TableCursor &operator=(const TableCursor &) = delete;

    /// The table walked (TableError once it was destroyed).
    Table &table() const;

    /// Inactive while the table is closed.
    State state() const;
    /// True while a row is being changed (Edit or Insert).
    bool isEditing() const { return state() == State::Edit || state() == State::Insert; }

    // ---- The table's shape, for convenience --------------------------------

    bool isActive() const { return table().isActive(); }
    int rowCount() const { return table().rowCount(); }
    bool isEmpty() const { return table().isEmpty(); }
    int fieldCount() const { return table().fieldCount(); }
    int fieldIndex(QStringView name) const { return table().fieldIndex(name); }
    const QList<FieldDef> &fieldDefs() const { return table().fieldDefs(); }

    /// The field at a position counted from 0, of this cursor's row.
    /// Throws TableError when there is none.
    Field field(int index);
    /// The named field (without regard to case). Throws TableError naming
    /// the field when the table has none of that name.
    Field field(QStringView name);

    // ---- Moving ---------------------------------------------------------------

    /// Position of the current row in the active order, from 0; -1 when the
    /// table is empty and while appending.
    int recNo() const;
    /// Makes the row at a position current (TableError when out of range).
    void setRecNo(int position);
    void first();
    void last();
    /// Moves to the next row; on the last row sets eof() and stays.
    void next();
    /// Moves to the previous row; on the first row sets bof() and stays.
    void prior();
    /// True after next() passed the last row, and on an empty table.
    bool eof() const;
    /// True after first() and prior() on the first row, and on an empty table.
    bool bof() const;
    /// Moves to the row Table::findRow() finds; false, staying, when there
    /// is none. A row in edit is posted first.
    bool locate(QStringView fieldName, const QVariant &value, Table::LocateOptions options = {});
    bool locate(int field, const QVariant &value, Table::LocateOptions options = {});

    // ---- Changing -------------------------------------------------------------

    /// Starts changing the current row (on an empty table: append()).
    void edit();
    /// Starts a new row with every field null, placed after the last row.
    void append();
    /// Stores the row being changed through the table (its checks: required
    /// fields, AutoInc, unique indexes) and stays on it in the active order.
    /// On any error nothing is stored and the row stays in edit with its
    /// values. A no-op when no row is in edit.
    void post();
    /// Drops the changes of the row in edit (an appended row disappears) and
    /// returns to the row that was current. A no-op when no row is in edit.
    void cancel();
    /// Deletes the current row; the next row becomes current (the previous
    /// one when it was the last). A row being appended is cancelled instead.
    /// Throws TableError on an empty table.
    void deleteRow();

    // ---- Values of the current row (also reachable through Field) --------
    // value(): with its null state (a null QVariant for null, otherwise the
    // kind's value type); text(): as Table::textAt() gives it; number(): a
    // number as it is, a null number field 0, text parsed (blanks around it
    // allowed, "." or "," as the decimal point), TableError for text that is
    // not a number, booleans, dates and bytes; integer(): as number() but
    // also refusing a fraction or a value beyond 64 bits.

    QVariant value(int field) const;
    QString text(int field) const;
    double number(int field) const;
    qint64 integer(int field) const;
    bool isNull(int field) const;
    /// Sets a field of the row in edit, converted as Table::insertRow()
    /// converts values. Throws TableError when no row is in edit or the
    /// value cannot be converted, EncodingError as the table does.
    void setValue(int field, const QVariant &value);
    void setText(int field, const QString &text);
    void clear(int field);

    // ---- Listening ------------------------------------------------------------

    /// Registers a listener of this cursor's own events (see above); it must
    /// be removed before it is destroyed. Adding one twice does nothing more.
    void addListener(TableListener *listener);
    void removeListener(TableListener *listener);
    /// True while this cursor's own post or delete is being stored and told:
    /// the insertion, move or removal the table tells is this cursor's.
    bool isPosting() const { return m_posting; }

private:
    friend class Table;

    // Told by the table.
    void rowInserted(int at);
    void rowMoved(int from, int to);
    void rowRemoved(int at);
    void rowsReplaced();
    void tableDestroyed();

    const Table::Private &data() const;
    void requireActive() const;
    void requireEdit() const;
    void requireWritable() const;
    void requireOn(const Table &table) const;
    /// post() and deleteRow() without the check of requireWritable().
    void store();
    void remove();
    void checkField(int field) const;
    void moveTo(int position);
    std::vector<TableListener *> listenersToTell() const;
    int cursorMark() const;
    void tellCursorMoved(int markBefore) const;
    template <typename Move> void moving(Move &&move);

    Table *m_table;
    const Table::Private *m_data = nullptr; // the table's content, as of the last replacement
    State m_state = State::Browse;
    int m_pos = -1;
    bool m_bof = true;
    bool m_eof = true;
    std::vector<QVariant> m_buffer; // values of the row in edit
    int m_savedPos = -1;            // position to return to when an append is cancelled
    bool m_posting = false;         // this cursor's own change is being stored
    bool m_readOnly = false;
    std::vector<TableListener *> m_listeners;
};
