#pragma once

// The inside of a Table, shared by Table, the readers and the writers. Not
// part of the library's interface.

#include "RecordCodec.h"
#include "Table.h"

#include <QByteArray>
#include <QHash>
#include <QList>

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

    // Definition.
    QList<FieldDef> fields;
    RecordCodec::RowLayout layout;
    QHash<QString, int> fieldsByName; // case-folded name -> position
    std::vector<Index> indexes;
    int activeIndex = -1; // position in indexes; -1: the default order

    // File.
    QString fileName;   // bound file
    QString sourceName; // where the rows came from, for messages
    int majorVersion = 1;
    QList<PacketParameter> parameters; // table parameters in file order, without CHANGE_LOG
    bool indexesAsRead = false;        // indexes exactly as the file defined them
    qint64 nextAutoInc = 1;

    // Rows, in stored order (row id = position). A row read from a file
    // points into one of the buffers.
    bool active = false;
    bool modified = false;
    std::vector<QByteArray> rows;
    QList<QByteArray> buffers;

    // Cursor.
    State state = State::Inactive;
    int pos = -1;
    bool bof = true;
    bool eof = true;
    std::vector<QVariant> buffer; // values of the row in edit
    qint64 editRow = -1;          // id of the row in edit; -1 while appending
    int savedPos = -1;            // position to return to when an append is cancelled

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
    QString keyText(const Index &index, QByteArrayView row) const;

    // ---- writing ----
    /// The table parameters a file gets: those read, the index and the
    /// AUTOINCVALUE brought up to date, no change log.
    QList<PacketParameter> parametersToWrite() const;
    /// Row ids in the order a file gets them (the file index's order).
    std::vector<quint32> rowsToWrite() const;

    // ---- rows ----
    QVariant storedValue(quint32 id, int field) const;
    QVariant valueAtPosition(int position, int field) const;
    void requireActive() const;
    void requireEdit() const;
    void clearRows();
    void moveTo(int position);
};
