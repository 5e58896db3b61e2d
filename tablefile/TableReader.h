#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class Table;

/// Reads the binary form of a table file (the data packet), strictly: any
/// damage (a bad signature, an unknown field type, a count or a length that
/// runs past the end, bytes after the last row, an impossible date, a change
/// log that does not add up) throws TableFileError naming the file and the
/// byte offset; a partial table is never returned.
///
/// A packet that still carries a change log is read as its current view: the
/// visible rows, every value filled in from earlier versions, in the order
/// the platform shows them.
///
/// The field definitions of the last few packets read are kept (for every
/// thread, behind a lock) under the bytes of their descriptors: a packet that
/// describes its fields with the same bytes (the tables of one kind, such as
/// those of every movement folder) takes them without reading them again.
class TableReader
{
public:
    /// Reads a whole packet held in memory. fileName is only used in
    /// messages. The table keeps a reference to data (no copy).
    static Table read(const QByteArray &data, const QString &fileName);

    /// True when data begins with the binary packet's signature.
    static bool isBinaryPacket(QByteArrayView data);
};
