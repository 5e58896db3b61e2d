#pragma once

// The inside of a Table, shared by Table, the readers and the writers. Not
// part of the library's interface.

#include "RecordCodec.h"
#include "Table.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <algorithm>
#include <vector>

struct Table::Private
{
    struct Index
    {
        IndexDef def;
        std::vector<int> fields;    // key field positions, parallel to def.keys()
        std::vector<quint32> order; // row ids sorted by (key, id)
        bool fromFile = false;
    };

    /// A structured (ADT) field of the file. It is no field of the table: its
    /// children, the columns after it, are fields named "Parent.Child". Its
    /// column holds no value (its blank bits are always "not changed").
    struct Structure
    {
        int column; // position among the file's columns
        QString name;
        quint32 typeWord;
        quint16 attributes;
        QList<PacketParameter> parameters;
        int children;
    };

    // Definition.
    QList<FieldDef> fields;
    std::vector<Structure> structures; // in column order; empty but for old files
    RecordCodec::RowLayout layout;
    QHash<QString, int> fieldsByName; // case-folded name -> position
    std::vector<Index> indexes;
    int activeIndex = -1; // position in indexes; -1: the default order
    // defaultIndex() as last found (-2: to be found again), for reads that
    // map a position through the default order; every change of `indexes`
    // calls indexesChanged().
    mutable int defaultIndexFound = -2;
    void indexesChanged() { defaultIndexFound = -2; }

    // File.
    QString sourceName; // where the rows came from, for messages
    int majorVersion = 1;
    QList<PacketParameter> parameters; // table parameters in file order, without CHANGE_LOG
    bool indexesAsRead = false;        // indexes exactly as the file defined them
    qint64 nextAutoInc = 1;
    bool autoIncStored = true; // write AUTOINCVALUE: the file had it, or the table is new

    // Rows, in stored order (row id = position). Every row points into one
    // of the buffers, right after a status byte: a file read whole, or a
    // block where storeRow() puts rows made in memory with a status 0 in
    // front. A row whose status byte is 0 is written out as it lies, and
    // rows lying one after the other are written in one piece.
    bool active = false;
    bool modified = false;
    std::vector<QByteArrayView> rows;
    std::vector<QByteArray> buffers; // never copied: rows point into them
    int storeBlock = -1;             // the buffer storeRow() fills, or -1
    qsizetype storeUsed = 0;
    // Texts of 8-bit text fields that Windows-1252 cannot hold (an XML
    // packet of a system with another code page): the row stores a
    // reference to one of them (a 0 byte and its u32 number), which only
    // the binary form refuses. Empty for tables read from binary.
    std::vector<QString> foreignTexts;
    // While the keys are deferred (Table::deferKeys()): the first row id
    // appended since, which every index holds after its sorted part, in the
    // order of appending; -1 otherwise.
    qint64 deferredFrom = -1;

    // ---- definitions ----
    void setFields(const QList<FieldDef> &newFields);
    int findField(QStringView name) const;
    void checkField(int field) const;
    int autoIncField() const;

    // ---- orders ----
    int defaultIndex() const;
    int fileIndex() const;
    const Index *viewIndex() const;
    int rowCount() const { return int(rows.size()); }
    quint32 idAt(int position) const;
    int positionOf(quint32 id) const;
    int compareKeys(const Index &index, QByteArrayView a, QByteArrayView b, bool ordered) const;
    /// Position in index.order of (row, id), for finding or inserting.
    qsizetype lowerBound(const Index &index, QByteArrayView row, quint32 id) const;
    /// Resolves the key fields of an index definition; throws TableError.
    Index makeIndex(const IndexDef &def) const;
    /// Sorts an index and checks its uniqueness; throws KeyViolationError
    /// whose message starts with `context`.
    void buildIndex(Index &index, const QString &context) const;
    void checkUnique(const Index &index, const QString &context) const;
    /// sortIds() of a one-field index whose rows share keys: its distinct
    /// keys sorted, each row placed by its key. False, nothing moved, when
    /// the first rows' keys are mostly distinct.
    bool sortIdsByDistinctKeys(const Index &index, std::vector<quint32>::iterator begin,
                               quint32 first, quint32 last) const;
    /// Sorts the row ids first..last-1 (lying in that order from `begin`)
    /// by (key, id), each key sliced out of its row once.
    void sortIds(const Index &index, std::vector<quint32>::iterator begin, quint32 first,
                 quint32 last) const;
    QString keyText(const Index &index, QByteArrayView row) const;

    // ---- writing ----
    /// The table parameters a file gets: those read, the index and the
    /// AUTOINCVALUE brought up to date, no change log. Keys number the
    /// file's columns, structures counted.
    QList<PacketParameter> parametersToWrite() const;
    /// The file column of a field: its position counting the structures.
    int columnOfField(int field) const;
    /// The field at a file column; -1 for a structure.
    int fieldOfColumn(int column) const;
    /// fieldOfColumn() of every file column, for loops over rows.
    std::vector<int> fieldsOfColumns() const;
    /// Row ids in the order a file gets them (the file index's order).
    std::vector<quint32> rowsToWrite() const;

    // ---- rows ----
    /// As RecordCodec::encodeValue(), except that a text an 8-bit text field
    /// of varying length cannot hold in Windows-1252 is kept in foreignTexts.
    void encodeValue(int field, const QVariant &value, QByteArray &out);
    /// A whole row from one value per field (null QVariant for null),
    /// through encodeValue().
    QByteArray encodeRow(const std::vector<QVariant> &values);
    /// The kept text a stored value of an 8-bit text field refers to;
    /// nullptr when it is an ordinary value.
    const QString *foreignText(int field, const RecordCodec::Slice &slice) const;
    /// Throws TableError naming the field and the row when a row to be
    /// written in the binary form holds a foreign text.
    void checkBinaryText(const std::vector<quint32> &order) const;
    /// Copies a row into the buffers (after a 0 status byte) and returns a
    /// row pointing there.
    QByteArrayView storeRow(QByteArrayView row);
    QVariant storedValue(quint32 id, int field) const;
    /// The stored value of a field from its slice, as storedValue() gives it.
    QVariant valueOfSlice(int field, const RecordCodec::Slice &slice) const;
    /// Every field's stored value of a row, read in one pass over it:
    /// `out` has room for one value per field.
    void storedValues(quint32 id, QVariant *out) const;
    QVariant valueAtPosition(int position, int field) const;
    void requireActive() const;
    void clearRows();
};

/// Where a position in the active order goes when the rows change around it
/// (every TableCursor follows its row with these).
namespace RowFollow {

/// A row was inserted at `at`.
inline int inserted(int position, int at)
{
    return position >= at ? position + 1 : position;
}
/// The row at `from` moved to `to`.
inline int moved(int position, int from, int to)
{
    if (position == from)
        return to;
    if (from < to && position > from && position <= to)
        return position - 1;
    if (from > to && position >= to && position < from)
        return position + 1;
    return position;
}
/// The row at `at` was removed, leaving `count` rows: the row below takes
/// its place (the one above when it was the last).
inline int removed(int position, int at, int count)
{
    if (position > at)
        return position - 1;
    if (position == at)
        return count == 0 ? -1 : std::min(position, count - 1);
    return position;
}

} // namespace RowFollow
