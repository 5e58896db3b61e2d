#pragma once

#include "WorkEvents.h"

#include "CsvReader.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <vector>

class Table;

namespace inventario {

class TDM;

/// The import of items from a spreadsheet saved as CSV: the file read and
/// its columns chosen (ItemSheetImport::read, then the setters), every row
/// converted and checked against the store before anything is stored
/// (plan()), and the plan applied to the store in one step (apply()).
class ItemSheetImport
{
public:
    /// The item's columns that a file may hold, in the grid's order.
    enum Column
    {
        Code,
        Description,
        Type,
        Unit,
        Quantity,
        UnitValue,
    };
    static constexpr int ColumnCount = 6;
    /// For each of the item's columns, the file's column (from 0), or -1.
    using ColumnMap = std::array<int, ColumnCount>;

    /// "Código", "Descrição", "Tipo", "Unidade", "Quantidade", "Valor
    /// unitário": the titles the export writes and the messages use.
    static QString columnTitle(Column column);
    /// The key of a column in a map given as text ("codigo", "descricao",
    /// "tipo", "unidade", "quantidade", "valor").
    static QString columnKey(Column column);

    /// A row refused, or a row stored with a change (a text cut, a number
    /// rounded): its line in the file (from 1), the file's column (from 1;
    /// 0 for the whole row), the value as the file has it and the message.
    struct Problem
    {
        int line = 0;
        int column = 0;
        QString value;
        QString message;
        /// "LINE:COLUMN: message".
        QString shown() const;
    };

    /// One row converted, ready to be stored.
    struct Item
    {
        int line = 0;
        QString code, description, type, unit;
        double quantity = 0, unitValue = 0;
        bool replaces = false;
        /// Copied from another movement: the whole row, the store's 13
        /// fields in order (possession, previous code... as the other store
        /// has them), stored in place of the six fields above. Empty for a
        /// spreadsheet's row, which sets the six fields only.
        QVariantList row;
        /// Zeroed for counting again (Choices::zeroForCounting): stored
        /// without checks 5 and 6, as DUV's import stores its rows, and
        /// checked whole when the row is next edited.
        bool awaitsCounting = false;
    };

    struct Choices
    {
        /// Store nothing when a row is refused (otherwise the good rows go in).
        bool allOrNothing = false;
        /// A code that the store has already: its row is replaced (otherwise
        /// the file's row is skipped).
        bool replaceExisting = false;
        /// A new code that only leading zeros tell from a code of the store
        /// or of an earlier row ("1" and "000001", as a spreadsheet that read
        /// the code as a number saves it): its row is left out (otherwise it
        /// is stored as a new item). Either way the plan names such codes.
        bool leaveOutZeroTwins = false;
        /// A copy from another movement (planCopy()): quantity and unit value
        /// set to zero, to be counted again. Checks 5 and 6, which a zero
        /// fails by design, are waived for these rows; every other check
        /// still refuses a row.
        bool zeroForCounting = false;
    };

    struct Plan
    {
        Choices choices;
        QList<Item> items;      ///< every good row, skipped ones excluded
        QList<Problem> refused; ///< a row may have several
        QList<Problem> notes;   ///< good rows stored with a change
        /// New codes that only leading zeros tell from another (see
        /// Choices::leaveOutZeroTwins); to be asked about before storing.
        QList<Problem> zeroTwins;
        int newRows = 0;
        int replacing = 0;
        int skipped = 0;
        int refusedRows = 0;
        int leftOut = 0; ///< zero twins left out
        /// The refused rows and the notes together, in the file's line order.
        QList<Problem> problemsInLineOrder() const;
        /// Whether apply() stores anything.
        bool storesAnything() const
        {
            return !items.isEmpty() && !(choices.allOrNothing && !refused.isEmpty());
        }
        /// "N novos, M substituídos, S ignorados (já existem), R recusados" (rows;
        /// "1 novo", "1 ignorado (já existe)"... for one).
        QString summary() const;
    };

    /// Reads a CSV file and guesses how it is laid out (separator, header,
    /// columns, decimal mark). Throws DuvError with a message for the user
    /// when nothing can be read from it: missing or unreadable, larger than
    /// CsvReader::MaxFileSize (refused before reading), empty, a binary
    /// file, an Excel workbook ("salve como CSV"), a header without rows.
    static ItemSheetImport read(const QString &fileName);
    /// The same from bytes already read; `name` names them in messages.
    static ItemSheetImport fromBytes(const QByteArray &bytes, const QString &name);

    QChar separator() const { return m_separator; }
    /// Splits the file again with another separator; header and columns are
    /// guessed again.
    void setSeparator(QChar separator);
    CsvReader::Encoding encoding() const { return m_encoding; }
    /// The number of records of the file, the header included (rows left
    /// blank are none).
    qsizetype recordCount() const { return m_recordCount; }
    /// The file's first records, the header included: up to
    /// PreviewRecords of them, for a preview. The others are read again as
    /// plan() needs them, one at a time.
    const QList<CsvReader::Record> &firstRecords() const { return m_firstRecords; }
    static constexpr int PreviewRecords = 101;
    /// Whether the first record is a header of column names.
    bool hasHeader() const { return m_hasHeader; }
    /// Each of these guesses the decimal mark again from the columns chosen.
    void setHasHeader(bool header);
    /// The number of columns: the header's, or the first row's.
    int columnCount() const;
    /// The titles of the file's columns: the header's, or "Coluna N".
    QStringList fileColumns() const;
    const ColumnMap &columns() const { return m_columns; }
    void setColumns(const ColumnMap &columns);
    /// ',' or '.', as the file's numbers use it.
    QChar decimalMark() const { return m_decimalMark; }
    void setDecimalMark(QChar mark) { m_decimalMark = mark; }
    /// One type for every row ("1" to "6", or an entry of the grid's pick
    /// list), for a list without a type column; empty: from the type
    /// column. Throws DuvError for any other type.
    void setTypeForAll(const QString &type);
    const QString &typeForAll() const { return m_typeForAll; }

    /// A column map given as text, "codigo=1,descricao=3,..." (columns from
    /// 1, or a title in the first row, which makes it a header), over the
    /// columns guessed; throws DuvError naming what it cannot understand.
    void setColumns(const QString &map);

    /// Converts and checks every row against the store (its fields, its six
    /// checks, its unique code, the codes it holds) without changing it.
    /// Numbers are read by WrittenNumber's rule with decimalMark(). Throws
    /// DuvError when a column of the item is not chosen (the type's may be
    /// left out when typeForAll() is set).
    Plan plan(const Table &store, const Choices &choices) const;

    /// The same plan for the items of another movement's store (read by
    /// MovementCopy): every row of `source`, in its order, judged against
    /// `store` as a spreadsheet's row is (its checks, the codes the store
    /// has: kept, replaced or skipped as chosen), carrying all 13 fields.
    /// A Problem's line is the item's position in `source` (from 1), its
    /// column the field's (from 1). Throws DuvError when `source` lacks one
    /// of the store's fields.
    static Plan planCopy(const Table &source, const Table &store, const Choices &choices);

    /// Stores the plan's rows in the open store and saves it once, whole, in
    /// one TDM::Transaction with the checks. Does nothing and returns false
    /// when the plan stores nothing. On any failure (the save included) the
    /// transaction is rolled back, the store given back its rows as they
    /// were, and the error is thrown: the file keeps its previous content.
    /// Each row stored is told to `work`; told not to go on, the same
    /// rollback, and WorkCancelled is thrown.
    static bool apply(TDM &dm, const Plan &plan, WorkEvents *work = nullptr);

private:
    void guessLayout();
    void guessDecimalMark();
    /// Calls `use` with every record of the file (blank rows left out) and
    /// its place among them (from 0, the header's 0).
    template <typename Use> void forEachRecord(Use use) const;

    /// The file's bytes, of which the text is m_textSize from m_textStart
    /// (without a byte order mark or an end-of-file mark).
    QByteArray m_bytes;
    qsizetype m_textStart = 0;
    qsizetype m_textSize = 0;
    QList<CsvReader::Record> m_firstRecords;
    qsizetype m_recordCount = 0;
    /// The values of a column that read with one decimal mark only.
    struct DecimalVotes
    {
        int commas = 0;
        int points = 0;
    };
    /// Column by column: of the records after the first, and of the first
    /// (which votes when it is no header).
    std::vector<DecimalVotes> m_decimalVotes, m_firstDecimalVotes;
    QString m_name;
    QChar m_separator = u';';
    CsvReader::Encoding m_encoding = CsvReader::Encoding::Windows1252;
    bool m_hasHeader = false;
    ColumnMap m_columns{};
    QChar m_decimalMark = u',';
    QString m_typeForAll;
};

} // namespace inventario
