#pragma once

#include "Table.h"

#include <QByteArray>
#include <QString>

/// Whole table files on disk, in either form.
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

/// The form a file name asks for: Xml for ".xml" (any case), else Binary.
TableFormat formatForFileName(const QString &fileName);

} // namespace TableFile
