#pragma once

// What the binary and the XML table writers share: the size of the pieces
// they hand to the device, how a refused piece is reported, the check that
// a table can be written at all, and the whole output in memory. Not part of
// the library's interface.

#include <QBuffer>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QIODevice;
class Table;

namespace TableOutput {

/// A writer hands the device pieces of about this size.
constexpr qsizetype ChunkSize = 1 << 20;

/// Hands bytes to the device. Throws FileError naming fileName, with the
/// device's reason (a file's as the system words it), when it takes fewer.
void write(QIODevice &device, QByteArrayView bytes, const QString &fileName);

/// Throws TableError when the table has no fields: a table file without
/// fields cannot be read back.
void checkHasFields(const Table &table);

/// What `write(device, fileName)` writes, in memory.
template <typename Write> QByteArray toBytes(Write &&write)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    write(buffer, QStringLiteral("(memória)"));
    return buffer.data();
}

} // namespace TableOutput
