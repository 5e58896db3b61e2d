#pragma once

#include "Table.h"

#include <QByteArray>
#include <QString>

class QIODevice;

/// Whole table files, in either form: the one entry point for reading a
/// table file (load(), or fromBytes() for bytes in memory) and the one for
/// writing it (save(), or toBytes()). Table::fromFile(), loadFromFile() and
/// saveToFile() come here; the readers and writers of each form lie behind.
namespace TableFile {

/// Reads a table from a file, binary or XML by its content. Throws FileError
/// when the file cannot be read, TableFileError when it is not a valid table.
Table load(const QString &fileName);

/// Reads a table from bytes, binary or XML by their content; fileName is
/// used in messages only.
Table fromBytes(const QByteArray &data, const QString &fileName);

/// Writes a table to a file in the given form, safely (SafeFileWriter: the
/// old file stays whole on any failure). Throws FileError, or TableError
/// when the XML form cannot hold a field.
void save(const Table &table, const QString &fileName, TableFormat format);

/// The bytes of the file save() writes.
QByteArray toBytes(const Table &table, TableFormat format);

/// Writes the table in the given form to a device, in pieces. Throws
/// FileError naming fileName when the device refuses data, TableError when
/// the XML form cannot hold a field.
void write(const Table &table, QIODevice &device, const QString &fileName, TableFormat format);

/// The form a file name asks for: Xml for ".xml" (any case), else Binary.
TableFormat formatForFileName(const QString &fileName);

} // namespace TableFile
