#pragma once

/// Told of every change to one Table's rows, their order and its cursor, so
/// that a view never has to poll the table (Table::addListener()).
///
/// Positions count in the table's active order from 0, as Table::valueAt()
/// does. A change to the rows comes as a pair of calls around it: the
/// "about to" call sees the table as it was, the other one as it is now, and
/// nothing else is told between the two. A bulk update
/// (Table::beginBulkUpdate(), and every operation that replaces the rows or
/// their order: open, close, load, empty, a change of the active order) is
/// told only as aboutToBeReset() before and reset() after it, however many
/// rows it touches.
///
/// The table tells the changes to its rows; a TableCursor tells its own
/// listeners what concerns its current row and its row in edit. The row a
/// cursor is appending (TableCursor::append()) is not counted by
/// Table::rowCount() until it is posted: the cursor's appendStarted() tells
/// that it exists, editValueChanged() that one of its fields was set, and
/// then either appendCancelled() or the table's
/// rowAboutToBeInserted()/rowInserted() with the place where the post put
/// it (TableCursor::isPosting() tells that it is that cursor's).
///
/// Calls come from inside the table's own functions, on the thread that
/// changes the table. A listener may read the table but must neither change
/// it nor throw. Every function does nothing by default.
class TableListener
{
public:
    virtual ~TableListener() = default;

    /// The appended row, being posted, is about to take this position / has
    /// taken it; the rows from there on move one down.
    virtual void rowAboutToBeInserted(int /*position*/) {}
    virtual void rowInserted(int /*position*/) {}
    /// The row at this position is about to be deleted / was deleted.
    virtual void rowAboutToBeRemoved(int /*position*/) {}
    virtual void rowRemoved(int /*position*/) {}
    /// A post moves the row at `from` to `to`, its position once moved (the
    /// changed key sorts it elsewhere in the active order).
    virtual void rowAboutToBeMoved(int /*from*/, int /*to*/) {}
    virtual void rowMoved(int /*from*/, int /*to*/) {}
    /// The values of the row at this position changed where it stands: a
    /// post that did not move it, or a cancelled edit.
    virtual void rowChanged(int /*position*/) {}
    /// A field of the row in edit or being appended was set.
    virtual void editValueChanged(int /*field*/) {}
    /// append() started a new row / cancel() dropped it.
    virtual void appendStarted() {}
    virtual void appendCancelled() {}
    /// The rows, their order or the fields are about to be replaced as a
    /// whole / were replaced: read everything again.
    virtual void aboutToBeReset() {}
    virtual void reset() {}
    /// A cursor's current row changed (TableCursor::recNo(), or the start or
    /// end of an append).
    virtual void cursorMoved() {}
    /// The table is being destroyed: forget it. Nothing may be read from it.
    virtual void tableDestroyed() {}
};
