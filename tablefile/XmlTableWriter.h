#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;
class Table;

/// Writes the XML form of a table file (<DATAPACKET Version="2.0">), in
/// Windows-1252 like the platform's own XML files, with the same content as
/// the binary form: fields, default index and rows, changes merged.
class XmlTableWriter
{
public:
    /// Throws TableError when a field has no XML form (64-bit unsigned
    /// integers, 80-bit floating point), FileError naming fileName when the
    /// device refuses data.
    static void write(const Table &table, QIODevice &device, const QString &fileName);
    static QByteArray toBytes(const Table &table);
};
