#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;
class Table;

/// Writes the binary form of a table file: header, field descriptors, table
/// parameters and the rows in the order of the default index, every change
/// merged (no change log). A table read and written without changes gives
/// back the same bytes.
class TableWriter
{
public:
    /// Writes the packet to a device, in pieces. Throws FileError naming
    /// fileName when the device refuses data.
    static void write(const Table &table, QIODevice &device, const QString &fileName);
    /// The whole packet in memory.
    static QByteArray toBytes(const Table &table);
};
