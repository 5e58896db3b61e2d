#pragma once

#include "RowPoster.h"
#include "Table.h"
#include "TableCursor.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class FileLock;
class Prompts;

namespace inventario {

/// The inventory tool's data module: the item store `sqlcds7475` of the open
/// movement (one row per product, what records 74 and 75 of the fiscal text
/// file need), its checks on post and its file.
///
/// Every post and every delete writes the whole store to the movement's
/// inventory file, PastaPrograma/Dados/<IE>_<YYYY><MM>_Inventario.cds, a
/// table file of the tool's own; DUV's folder is never written. What it
/// refuses is told to its Events; other failures are thrown for the
/// caller's error report.
class TDM : public RowPoster
{
public:
    /// What the store refuses, with the message for the user, for the front
    /// end to show (ShownStoreEvents shows them as the tool always has).
    class Events
    {
    public:
        virtual ~Events() = default;
        /// Another program holds the movement open, or its lock file is a
        /// symbolic link or no file; it stays closed here.
        virtual void movementHeldElsewhere(const QString &message) = 0;
        /// The movement's new inventory file could not be written.
        virtual void storeNotCreated(const QString &message) = 0;
        /// The row in edit fails the checks on post (checksMessage()).
        virtual void rowRefused(const QString &message) = 0;
    };

    /// Names of the store's fields, in file order.
    struct Fields
    {
        static constexpr char16_t CodProd[] = u"CodProd";
        static constexpr char16_t Desc[] = u"Desc";
        static constexpr char16_t Und[] = u"Und";
        static constexpr char16_t Quant[] = u"Quant";
        static constexpr char16_t VlrUnit[] = u"VlrUnit";
        static constexpr char16_t CodPosse[] = u"CodPosse";
        static constexpr char16_t CNPJposse[] = u"CNPJposse";
        static constexpr char16_t IEposse[] = u"IEposse";
        static constexpr char16_t UFposse[] = u"UFposse";
        static constexpr char16_t CodTipoItem[] = u"CodTipoItem";
        static constexpr char16_t PerdAnt[] = u"PerdAnt";
        static constexpr char16_t CodAnt[] = u"CodAnt";
        static constexpr char16_t AliqICMS[] = u"AliqICMS";
    };
    /// The store's unique primary index on CodProd.
    static constexpr char16_t CodeIndex[] = u"sqlCds7475Index1";
    /// The application's order by description (not unique).
    static constexpr char16_t DescriptionIndex[] = u"sqlCds7475IndexDesc";

    /// The store's numbers are 64-bit floating point, which holds 15
    /// significant digits exactly: below these limits every quantity with 3
    /// decimals and every unit value with 2 (what the grid shows and the
    /// fiscal text file writes) reads back exactly as it was typed. A larger
    /// one is refused on post (checks 7 and 8), never kept changed.
    static constexpr double QuantLimit = 1e12;
    static constexpr double VlrUnitLimit = 1e13;

    enum class Order
    {
        CodProd,
        Desc
    };

    /// The 13 fields of the store, in order.
    static QList<FieldDef> itemFields();
    /// Display format of a numeric field ("#######0.000", ...); empty for text.
    static QString displayFormat(const QString &field);

    /// The inventory file of a movement. Throws DuvError when the
    /// registration or the period would lead the name out of its folder.
    static QString inventoryFile(const QString &programFolder, const QString &ie,
                                 const QString &perFiscal);

    /// What open() found.
    enum class Opened
    {
        Existing,          ///< the movement's inventory file, read
        New,               ///< a new, empty inventory file, made: its first import is to run
        ImportInterrupted, ///< a file whose first import did not complete: to run again
        HeldElsewhere,     ///< refused: another program holds the movement (told)
        NotCreated,        ///< refused: the new file could not be written (told)
    };
    /// Whether the store is open after an open() that found this.
    static bool isOpened(Opened found) { return found <= Opened::ImportInterrupted; }

    class Transaction;

    TDM(Events &events, const QString &programFolder);
    ~TDM();

    /// Opens the store on a movement's inventory file, creating the file
    /// empty when it does not exist yet (Opened::New). When the new file
    /// cannot be written, tells storeNotCreated() "Erro ao gravar " + its
    /// path and the cause, leaves the store closed and returns NotCreated. A
    /// file that cannot be loaded throws (FileError, TableFileError naming
    /// it) and leaves the store closed.
    ///
    /// The first import counts as done only when it completed: a new file
    /// gets a marker beside it (importMarker()) that only importDone()
    /// removes. Opening a file that still has its marker returns
    /// ImportInterrupted, so that the import runs again.
    ///
    /// One program at a time holds a movement open: the store keeps a lock
    /// (lockFile()) until it is closed or another movement is opened. When
    /// another program (or another TDM) holds it, tells
    /// movementHeldElsewhere() who does and names the lock file, leaves the
    /// store closed and returns HeldElsewhere, without touching the file. A
    /// lock file that is a symbolic link is refused the same way.
    Opened open(const QString &ie, const QString &perFiscal);
    bool isOpen() const { return m_sqlcds7475.isActive(); }
    /// The open movement's inventory file; empty while none is open.
    const QString &fileName() const { return m_fileName; }

    /// The item store, to read (grids, the generator). Rows change only
    /// through the functions below, so that every post runs the checks.
    const Table &sqlcds7475() const { return m_sqlcds7475; }
    /// Stores the row in edit of a cursor on the store (a grid's edit
    /// session, TableModel::setPoster()) as post() does: the checks while
    /// ValidarItens is on (rowRefused() and false when one fails, the row
    /// staying in edit), KeyViolationError for a duplicate code, then the
    /// save (FileError, the row staying stored in memory).
    bool postRow(TableCursor &row) override;
    /// Deletes a cursor's current row and saves, as deleteRow() does.
    void deleteRow(TableCursor &row) override;
    /// The checks on post: on from the start; a Transaction sets them for
    /// its life (off during the import from DUV).
    bool ValidarItens() const { return m_validarItens; }
    void setValidarItens(bool on) { m_validarItens = on; }

    // ---- The row in edit (the errors of TableCursor's functions of the same name)

    void edit() { m_cursor.edit(); }
    void append() { m_cursor.append(); }
    void cancel() { m_cursor.cancel(); }
    void setValue(QStringView field, const QVariant &value);
    void setValue(int field, const QVariant &value) { m_cursor.setValue(field, value); }
    void setText(QStringView field, const QString &text);
    void setText(int field, const QString &text) { m_cursor.setText(field, text); }
    /// The state of the store's current row (Browse, Edit, Insert;
    /// Inactive while closed), and its position in the active order (-1
    /// while appending or on an empty store).
    TableCursor::State state() const { return m_cursor.state(); }
    bool isEditing() const { return m_cursor.isEditing(); }
    int recNo() const { return m_cursor.recNo(); }
    /// A field of the current row (the edited value while in edit).
    QString text(QStringView field) const;
    QVariant value(QStringView field) const;

    /// Posts the row in edit. While ValidarItens is on, the checks run
    /// first: if any fails, rowRefused() gets one message listing the
    /// failures and false is returned with the row still in edit. A duplicate code throws
    /// KeyViolationError (row still in edit). The store is then saved: a
    /// failed save throws FileError, the row staying posted in memory.
    bool post();
    /// Posts without saving: the import saves once at its end.
    bool postWithoutSaving();

    // ---- Rows by value: how the imports change the store --------------------

    /// Stores a new item: one value per field in field order (fewer: the
    /// rest null), converted as setValue() converts; the checks while
    /// ValidarItens is on (rowRefused() told, -1 returned, nothing stored);
    /// then saved, or left for the commit of the Transaction running.
    /// Returns the item's position. The errors of setValue() and post(),
    /// nothing stored.
    int insertItem(const QVariantList &values);
    /// Fields by position and their new values.
    using Changes = QList<std::pair<int, QVariant>>;
    /// Changes fields of the item at a position (the others as stored), as
    /// insertItem() stores a new one; returns its position once stored, or
    /// -1 when refused.
    int updateItem(int position, const Changes &changes);
    /// Removes the item at a position, saved as insertItem() is.
    void removeItem(int position);
    /// Deletes the current row and saves (FileError as post()).
    void deleteRow();
    /// Writes the whole store to the open movement's file, safely.
    void save();
    /// Records that the first import of the open movement completed (and
    /// was saved): removes the marker. Throws FileError when it cannot.
    void importDone();
    /// Whether the open movement's first import has not completed yet: its
    /// marker is there (open() said ImportInterrupted or New, and
    /// importDone() was not called since).
    bool importPending() const;
    /// The marker of an inventory file whose first import has not completed:
    /// the file's name + ".importacao". Empty, it sits beside the file; the
    /// file itself keeps its format.
    static QString importMarker(const QString &inventoryFile);
    /// The lock of an inventory file: the file's name + ".lock", beside it.
    static QString lockFile(const QString &inventoryFile);
    /// Removes every row, without saving.
    void emptyTable();
    /// Around filling the store in bulk (the import): views are told once,
    /// at the end, and the order by description is built once then instead
    /// of being kept row by row. The rows keep the order by code meanwhile;
    /// the end restores the active order. Not nested.
    void beginBulkFill();
    void endBulkFill();
    /// For the first import: the new items inserted from now on are
    /// appended without their order by code nor the check of its unique
    /// codes, which checkKeys() does once for all (Table::deferKeys()).
    void deferKeys();
    /// Sorts the items deferred and checks their codes: a repeated code
    /// throws the KeyViolationError its insertItem() would have thrown, the
    /// store keeping the items before it (Table::checkDeferredKeys()).
    void checkKeys();
    bool keysDeferred() const { return m_sqlcds7475.keysDeferred(); }

    // ---- Moving: a row in edit is posted first, as post() does; when that
    // is refused, the cursor stays and false is returned.

    bool first();
    /// Makes the row at a position (in the active order) current; TableError
    /// when out of range.
    bool moveTo(int position);
    /// Moves to the first row, in the active order, whose field begins with
    /// the text (case kept; `options` as Table::findRow()). False, staying
    /// put, when there is none.
    bool locate(QStringView field, const QString &text,
                Table::LocateOptions options = Table::PartialKey);
    /// The item search: the position of the first row, in the active
    /// order, whose field begins with the text, capitals and accents
    /// ignored (SearchText: "FE" finds "Feijão"); -1 when there is none.
    /// The window selects the row.
    int search(QStringView field, const QString &text) const;

    void setOrder(Order order);
    Order order() const { return m_order; }

    /// Closes the store without saving (every change was saved when made)
    /// and releases its lock.
    void close();

    /// The numbers (1-8) of the checks that the row in edit fails, in order:
    /// the six of the item's fields, then 7 and 8 for a quantity or unit
    /// value that the store cannot hold exactly (QuantLimit, VlrUnitLimit).
    QList<int> failedChecks() const;
    /// The same checks on the current row (the row in edit) of any table with
    /// the store's fields: the spreadsheet import checks its rows with them
    /// before anything is stored.
    static QList<int> failedChecks(const TableCursor &row);
    /// The same checks on the row at a position (in the active order) of a
    /// table with the store's fields: rows stored without them (an import,
    /// an older file) are looked at before the fiscal text file is written.
    static QList<int> failedChecksAt(const Table &table, int position);
    /// The checks by number, as failedChecks() gives them.
    enum Check
    {
        CodeCheck = 1,
        DescriptionCheck,
        TypeCheck,
        UnitCheck,
        QuantityCheck,
        UnitValueCheck,
        QuantityLimitCheck,
        UnitValueLimitCheck,
    };
    /// The message of one check (1-8), as checksMessage() lists it.
    static QString checkMessage(int check);
    /// The field (Fields) a check (1-8) tests.
    static QStringView checkedField(int check);
    /// "Campos com valores inválidos:" and one line per failed check.
    static QString checksMessage(const QList<int> &failures);

    const QString PastaPrograma;

private:
    /// The checks and the post of a row in edit, without the save.
    bool postChecked(TableCursor &row);
    /// Posts the row in edit with the checks, saved unless in a transaction;
    /// cancelled when refused or when `fill` throws.
    int storeItem(const std::function<void()> &fill);
    void defineIndexes();
    /// Whether an item is stored from its values, without the row in edit.
    bool changesInPlace() const;
    static IndexDef descriptionIndex();

    Table m_sqlcds7475;
    TableCursor m_cursor{m_sqlcds7475}; // the current row and the row in edit
    std::unique_ptr<FileLock> m_lock;
    bool m_validarItens = true;
    Transaction *m_transaction = nullptr; // the one running, if any
    Events &m_events;
    QString m_fileName;
    Order m_order = Order::CodProd;
};

/// One change of the store in many rows (the import from DUV, a
/// spreadsheet, a copy from another movement), kept or undone whole. While
/// it lives the checks on post are as it says (ValidarItens; setValidarItens()
/// for a row that needs otherwise), the views are told once, at its end (a
/// bulk fill), and the rows it posts are saved together by commit().
///
/// commit() keeps the rows and saves the store (unless told not to); a save
/// that fails throws FileError, the rows staying in memory as after a post
/// whose save failed. rollback(), explicit (also after a commit whose save
/// failed; after one that saved it does nothing) or on destruction without a
/// commit, puts back the rows and the file's bytes as they were when the
/// transaction began. One at a time on a
/// store; TableError when another is running or no movement is open.
class TDM::Transaction
{
public:
    Transaction(TDM &dm, bool checks);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    /// The checks on post for the rows posted from now on.
    void setValidarItens(bool on);
    /// Keeps the rows and saves them (`save` false: only keeps them).
    void commit(bool save = true);
    /// Puts back the rows and the file as they were. Throws FileError when
    /// the file cannot be written back (the destructor only logs it).
    void rollback();

private:
    friend class TDM;
    /// The store is about to write its file: its bytes are kept first.
    void keepFile();
    void end();

    TDM &m_dm;
    bool m_checksBefore;
    bool m_running = true; // not yet committed nor rolled back
    bool m_rolledBack = false;
    bool m_committed = false; // and saved: final
    Table::Rows m_before;     // the rows as they were
    std::optional<QByteArray> m_fileBefore;
};

/// The store's refusals shown as the inventory tool shows them, through the
/// Prompts given (message boxes in the window, lines on standard error in
/// duvtool): the lock and the file in information boxes captioned with the
/// application's name, the checks in an error box "Erros de preenchimento".
class ShownStoreEvents : public TDM::Events
{
public:
    explicit ShownStoreEvents(Prompts &prompts) : m_prompts(prompts) {}

    void movementHeldElsewhere(const QString &message) override;
    void storeNotCreated(const QString &message) override;
    void rowRefused(const QString &message) override;

private:
    Prompts &m_prompts;
};

} // namespace inventario
