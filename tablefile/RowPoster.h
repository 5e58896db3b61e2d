#pragma once

class TableCursor;

/// Where the rows of an edit session are stored (TableModel::setPoster()):
/// the owner of a table that runs its checks before a row is stored and
/// saves after, such as the inventory's item store. The session is a cursor
/// on the owner's table; the owner stores it through Table::postRow() and
/// Table::deleteRow().
class RowPoster
{
public:
    virtual ~RowPoster() = default;
    /// Stores the cursor's row in edit: true when stored (or when none was
    /// in edit), false when refused after telling why, the row staying in
    /// edit. May throw DuvError, the row staying in edit unless it was
    /// stored before the error (a failed save).
    virtual bool postRow(TableCursor &row) = 0;
    /// Deletes the cursor's current row. May throw DuvError; a delete that
    /// threw after deleting (a failed save) leaves the row deleted.
    virtual void deleteRow(TableCursor &row) = 0;
};
