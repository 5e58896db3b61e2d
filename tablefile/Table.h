#pragma once

#include "FieldDef.h"
#include "IndexDef.h"
#include "PacketParameter.h"

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TableCursor;
class TableListener;

/// The two forms of a table file.
enum class TableFormat
{
    Binary, ///< the binary data packet (".cds")
    Xml,    ///< the XML data packet (".xml")
};

/// A client-dataset table held whole in memory, a store of rows: field
/// definitions, indexes, the rows with their null states, and the file
/// reading and writing, as DUV's tables and the suite's own table files are
/// used. It has no current row: a walker makes a TableCursor of its own,
/// and callers that hold values read and change rows by position
/// (rowValues(), insertRow(), updateRow(), removeRow(), findRow()).
///
/// Rows are seen in the active order: the active index's, or without one the
/// file's default order ("DEFAULT_ORDER") when there is one, or else the
/// order in which rows were stored and appended. Positions (valueAt(),
/// rowValues(), a cursor's recNo()) count in that order from 0. The active
/// order belongs to the store, not to a cursor: positions, the listeners'
/// and the cursors' alike, mean one order for every user of the table.
///
/// A table is bound to no file: it is read by fromFile() or loadFromFile()
/// and written only when a caller saves it (saveToFile()); closing or
/// destroying it never writes anything.
///
/// Errors are exceptions: TableError for a wrong operation or a value that a
/// field cannot hold, KeyViolationError for a duplicate key on post,
/// TableFileError for a damaged file, FileError for a file that cannot be
/// read or written. A Table is moved, not copied.
///
/// Every change is told to the table's listeners (addListener(),
/// TableListener), row by row, or as one reset for a bulk update. The
/// listeners belong to the Table object, not to its content: moving a table
/// leaves them where they were, and tells the listeners of both objects that
/// their content was replaced.
class Table
{
public:
    enum LocateOption
    {
        CaseInsensitive = 0x1, ///< text compared without regard to case
        PartialKey = 0x2,      ///< text fields match when they begin with the value
    };
    Q_DECLARE_FLAGS(LocateOptions, LocateOption)

    /// A closed table without fields.
    Table();
    /// An open, empty table with these fields (the platform's CreateDataSet).
    /// Throws TableError for two fields with the same name (compared without
    /// regard to case).
    explicit Table(const QList<FieldDef> &fields);
    /// Tells the cursors and the listeners; writes nothing.
    ~Table();

    Table(Table &&other) noexcept;
    Table &operator=(Table &&other) noexcept;
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    // ---- Files ----------------------------------------------------------

    /// Reads a whole table file, binary or XML (told apart by the content).
    /// The result is open on its first row. Throws
    /// FileError when the file cannot be read, TableFileError when it is
    /// damaged or not a table, KeyViolationError when its rows break its own
    /// unique index.
    static Table fromFile(const QString &fileName);

    /// Opens the table empty on its fields (TableError when it has none).
    /// Does nothing when the table is already open.
    void open();
    /// Creates an empty open table on these fields, after closing the table.
    /// The application's indexes stay defined (TableError when one names a
    /// field the new fields lack).
    void createDataSet(const QList<FieldDef> &fields);
    /// Closes the table: the rows are dropped, unsaved changes included
    /// (nothing is written), and every cursor's row in edit with them. The
    /// fields and indexes stay defined.
    void close();
    bool isActive() const;

    /// Closes the table (as close() does) and reads the given file, binary or
    /// XML, in its place; every cursor goes to the first row. The file's own
    /// fields, default index and rows replace the old ones, and the
    /// application's indexes are built again on the new rows (the active one
    /// stays active). The errors of fromFile(); on an error the table is
    /// closed.
    void loadFromFile(const QString &fileName);
    /// Writes the whole table to a file, creating or replacing it safely
    /// (never half written): its fields, its default index and its rows in
    /// that index's order. A cursor's row in edit is not included.
    /// Does not change the changed state (isModified()). Throws FileError
    /// when the file cannot be written, TableError when the XML form cannot
    /// hold a field (64-bit unsigned or 80-bit floating point).
    void saveToFile(const QString &fileName, TableFormat format = TableFormat::Binary) const;

    /// True when rows were posted, deleted or emptied since the table was
    /// opened or loaded (or since markUnchanged()): for an owner that saves
    /// only what changed.
    bool isModified() const;
    /// Takes the rows as they are as the table's starting point, as if just
    /// loaded (or just saved): isModified() tells changes made after this.
    void markUnchanged();

    // ---- Fields ---------------------------------------------------------

    int fieldCount() const;
    const QList<FieldDef> &fieldDefs() const;
    QStringList fieldNames() const;
    /// The position of the named field (without regard to case), or -1.
    int fieldIndex(QStringView name) const;
    /// The position of the named field, matched without regard to case
    /// (FieldByName). Throws TableError naming the field when the table has
    /// none of that name.
    int fieldPosition(QStringView name) const;
    /// The named field's definition (the errors of fieldPosition()).
    const FieldDef &fieldDef(QStringView name) const;

    // ---- Indexes and order ----------------------------------------------

    QList<IndexDef> indexes() const;
    /// Adds an index and builds it on the rows. Throws TableError for an
    /// unknown field, an empty key list or a name already used, and
    /// KeyViolationError when the index is unique and two rows share a key.
    /// On a closed table the index is only defined: its fields are looked up
    /// when the table is created, opened or loaded (as the platform's index
    /// definitions are), and it survives loadFromFile().
    void addIndex(const IndexDef &index);
    /// Removes the named index (a no-op when there is none). If it was the
    /// active order, the default order becomes active.
    void removeIndex(const QString &name);
    /// Removes every index, the file's default order included.
    void clearIndexes();
    /// Makes the named index the active order; an empty name returns to the
    /// default order. Every cursor stays on its row. Throws TableError for an
    /// unknown name.
    void setActiveIndex(const QString &name);
    /// The name of the active index; empty for the default order.
    QString activeIndex() const;

    // ---- Rows -------------------------------------------------------------

    /// Number of rows (a row a cursor is appending is not counted until
    /// posted).
    int rowCount() const;
    bool isEmpty() const;
    /// Removes every row.
    void emptyTable();

    /// The rows as they are at one moment, copied (their bytes, their order
    /// in each index): what restoreRows() puts back, for a change of many
    /// rows that must be undone whole.
    class Rows
    {
    private:
        friend class Table;
        QByteArray bytes;                                   // each row after its status byte
        std::vector<std::pair<qsizetype, qsizetype>> spans; // each row's start and size
        std::vector<QString> foreignTexts;
        std::vector<std::pair<QString, std::vector<quint32>>> orders; // by index name
        qint64 nextAutoInc = 1;
        bool modified = false;
        int fieldCount = 0;
    };
    Rows copyRows() const;
    /// Puts the rows copied back in place of the rows there are (a bulk
    /// update; every cursor goes to the first row), the changed state as it
    /// was. The fields must be those of the copy (TableError otherwise).
    void restoreRows(const Rows &rows);

    // ---- Rows by position, for callers that hold values ---------------------
    //
    // Positions count in the active order from 0. These change the store
    // without a cursor, with the checks, conversions and errors of a
    // cursor's post (TableCursor::post()); the listeners are told row by
    // row. The cursors on the table stay on their rows.

    /// The stored values of the row at a position, one per field (a null
    /// QVariant for null). TableError when out of range.
    QVariantList rowValues(int position) const;
    /// Stores a new row: one value per field in field order (fewer: the
    /// rest null), each converted to its field's type: a null QVariant
    /// stays null; text is parsed for number, boolean, date and time
    /// fields; numbers become their text in text fields. Text longer than
    /// the field's width is cut; empty text (or bytes) in a text, bytes or
    /// blob field stores null, as the platform's fields do. A number with a
    /// fraction is refused by an integer field, a value outside its range
    /// too; decimals are rounded to the field's places (half away from
    /// zero) and refused when they do not fit its precision. Then the
    /// checks: a required field must not be null, a null AutoInc field is
    /// numbered, every unique index is checked. Returns the row's position.
    /// On any error nothing is stored: TableError (the message names the
    /// field and the value), KeyViolationError for a duplicate key,
    /// EncodingError for text that Windows-1252 cannot hold in an 8-bit text
    /// field. The read-only attribute is not enforced.
    int insertRow(const QVariantList &values);
    /// Replaces the values of the row at a position, as insertRow() stores
    /// a new one; returns the row's position once stored (a changed key
    /// moves it in the active order).
    int updateRow(int position, const QVariantList &values);
    /// Changes some fields of the row at a position, by position and new
    /// value, the others kept as stored: as updateRow() with the row's
    /// values and these in their place, without decoding the fields left as
    /// they were. TableError for a field out of range.
    int updateFields(int position, const QList<std::pair<int, QVariant>> &changes);
    /// Removes the row at a position (TableError when out of range).
    void removeRow(int position);

    /// For filling a table with many new rows: from now on insertRow() (and
    /// a cursor's post of a new row) appends the row with every check and
    /// conversion but its indexes' order and the check of their unique
    /// keys, which checkDeferredKeys() does once for all of them. Meanwhile
    /// the new rows sit in every order after the others, in the order they
    /// came. Any other change of a row ends the deferral first, as
    /// checkDeferredKeys() does. A table with an AutoInc field is not
    /// deferred (its numbering is checked row by row).
    void deferKeys();
    /// Ends the deferral: sorts the rows appended into every index and checks
    /// the unique ones. When a row repeats the key of a row stored or
    /// appended before it, that row and every row appended after it are
    /// dropped, and KeyViolationError is thrown with the message its own
    /// insertRow() would have given: the table then holds what it would have
    /// held had the rows been inserted one by one up to that refusal. A
    /// no-op when the keys are not deferred.
    void checkDeferredKeys();
    bool keysDeferred() const;
    /// The position of the first row, in the active order, whose field
    /// equals the value converted to the field's type (PartialKey: whose
    /// text begins with it; CaseInsensitive: text without regard to case; a
    /// null value finds a null field); -1 when there is none, or when the
    /// value cannot be converted to the field's type. Throws TableError for
    /// an unknown field.
    int findRow(QStringView fieldName, const QVariant &value, LocateOptions options = {}) const;
    int findRow(int field, const QVariant &value, LocateOptions options = {}) const;

    /// Stores the row a cursor on this table has in edit, as its post()
    /// does; for an owner that lets others keep rows in edit through
    /// cursors on the const table (which cannot store themselves) and stores
    /// them after its own checks. TableError for a cursor of another table.
    void postRow(TableCursor &row);
    /// Deletes a cursor's current row, as its deleteRow() does.
    void deleteRow(TableCursor &row);

    // ---- Values by position ---------------------------------------------------

    /// The stored value of a field of the row at a position, with its null
    /// state: a null QVariant for null, otherwise the kind's value type (see
    /// FieldType). TableError when out of range.
    QVariant valueAt(int position, int field) const;
    /// The value as text: null gives "", numbers their decimal text ("12.5",
    /// no thousands separators), booleans "True" or "False", dates
    /// "dd/MM/yyyy", times "HH:mm:ss", date-times "dd/MM/yyyy HH:mm:ss" (the
    /// date alone at midnight), bytes decoded as Windows-1252.
    QString textAt(int position, int field) const;

    // ---- Table properties -------------------------------------------------

    /// The Windows locale id stored with the table (LCID), or 0 when the
    /// file had none. Kept as read; tables created in memory have none.
    int localeId() const;
    void setLocaleId(int lcid);
    /// The table-level parameters of the file other than those the table
    /// manages itself (indexes, change log, AUTOINCVALUE, LCID), in file
    /// order; written back unchanged.
    QList<PacketParameter> otherParameters() const;

    // ---- Change notification ----------------------------------------------

    /// Registers a listener to be told of every change (see TableListener).
    /// The table does not own it; a listener must be removed before it is
    /// destroyed, and is told tableDestroyed() if the table goes first.
    /// Adding one twice has no further effect.
    /// Listening does not change the table: a const table can be listened to.
    void addListener(TableListener *listener) const;
    /// Removes a listener; a no-op when it is not registered.
    void removeListener(TableListener *listener) const;

    /// Starts a bulk update (a load, an import, a rebuild): the listeners
    /// are told aboutToBeReset() now and reset() at the matching
    /// endBulkUpdate(), and nothing row by row in between. Bulk updates
    /// nest; only the outermost pair is told. Costs nothing without
    /// listeners.
    void beginBulkUpdate();
    /// Ends a bulk update begun with beginBulkUpdate(); a no-op when none is
    /// running.
    void endBulkUpdate();
    bool isInBulkUpdate() const { return m_bulkDepth > 0; }

    /// A bulk update for the life of the object, ended also when an
    /// exception leaves the scope.
    class BulkUpdate
    {
    public:
        explicit BulkUpdate(Table &table) : m_table(table) { m_table.beginBulkUpdate(); }
        ~BulkUpdate() { m_table.endBulkUpdate(); }
        BulkUpdate(const BulkUpdate &) = delete;
        BulkUpdate &operator=(const BulkUpdate &) = delete;

    private:
        Table &m_table;
    };

    struct Private;

private:
    friend class TableCursor;
    friend class TableReader;
    friend class TableWriter;
    friend class XmlTableReader;
    friend class XmlTableWriter;

    /// The listeners to tell of a change now: none during a bulk update.
    std::vector<TableListener *> listenersToTell() const;

    /// Stores a row from values already converted: the checks, the store,
    /// the cursors followed, `placed` with the row's position, then the
    /// listeners told. `editRow` is the row's id, or -1 for a new row.
    /// `self` is the cursor posting, if any: it places itself.
    /// `editPosition` is the edited row's position when the caller knows it.
    int storeValues(std::vector<QVariant> values, qint64 editRow,
                    const std::function<void(int)> &placed, const TableCursor *self = nullptr,
                    int editPosition = -1);
    /// A row already encoded: its unique keys checked, then stored as
    /// storeValues() stores it.
    int storeEncoded(const QByteArray &encoded, qint64 editRow,
                     const std::function<void(int)> &placed, const TableCursor *self,
                     int editPosition);
    /// Appends a new row while the keys are deferred (deferKeys()).
    int appendDeferred(const QByteArray &encoded, const std::function<void(int)> &placed,
                       const TableCursor *self);
    /// Removes the row at a position; `removed` runs before the listeners
    /// are told that it went.
    void removeAt(int position, const std::function<void()> &removed,
                  const TableCursor *self = nullptr);
    /// Whether a cursor other than `self` follows the rows.
    bool othersFollow(const TableCursor *self) const { return m_cursors.size() > (self ? 1u : 0u); }
    std::vector<QVariant> convertValues(const QVariantList &values) const;
    /// The rows were replaced as a whole: every cursor goes to the first.
    void resetCursors();
    /// Keeps every cursor on its row while the order changes.
    class KeepCursors;

    std::unique_ptr<Private> d;
    // Not part of the content: they stay with this object when it is moved.
    mutable std::vector<TableListener *> m_listeners;
    mutable std::vector<TableCursor *> m_cursors;
    int m_bulkDepth = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Table::LocateOptions)
