#pragma once

// Turns the stored records of a packet into the rows of a table: checks
// them, rebuilds the current view from a change log, and builds the file's
// indexes. Shared by the binary and the XML readers.

#include "TableData.h"

namespace PacketLoader {

/// Reads `count` records from data at `offset` (status byte, blank bitmap,
/// values) into d.rows, which must have its fields set, and returns the
/// offset after the last one. `changeLog` holds the CHANGE_LOG triples, if
/// any; `changeLogOffset` is where to point errors about it. The table keeps
/// a reference to data. Throws TableFileError.
qsizetype loadRecords(Table::Private &d, const QByteArray &data, qsizetype offset, quint64 count,
                      const QList<quint32> &changeLog, qint64 changeLogOffset,
                      const QString &fileName);

/// Defines the indexes that the table parameters in d.parameters describe
/// (DEFAULT_ORDER, PRIMARY_KEY, UNIQUE_KEY) and builds them. Throws
/// TableFileError for a key field that does not exist (pointing at
/// `offset`), KeyViolationError when the rows break a unique key.
void buildFileIndexes(Table::Private &d, qint64 offset, const QString &fileName);

/// Sets what depends on the loaded rows (AUTOINCVALUE, cursor on the first
/// row) and opens the table.
void finish(Table::Private &d, const QString &fileName);

} // namespace PacketLoader
