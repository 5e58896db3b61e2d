#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

/// Whole-file reading shared by every reader of the suite: only regular
/// files (symbolic links followed) are read, and never more than the reader
/// can use, so that a device (/dev/zero), a pipe without a writer or a huge
/// file gives a message instead of a hang or an exhausted memory.
namespace FileReading {

/// Throws FileError ("Não foi possível abrir o arquivo ...") naming the file
/// and the cause unless fileName is an existing regular file: missing, a
/// folder, a device, a pipe or another special file.
void checkRegularFile(const QString &fileName);

/// Opens a file for reading, whatever bytes its name holds (see
/// FileSystem). Throws FileError naming the file and the cause.
void open(QFile &file, const QString &fileName);

/// Reads the whole of a regular file of at most maxSize bytes. Throws
/// FileError naming the file: the causes of checkRegularFile(), a file
/// larger than maxSize ("... é grande demais para ser aberto (N MB; o
/// limite é M MB)."), a failed read.
QByteArray readAll(const QString &fileName, qint64 maxSize);

/// Reads the whole of a regular file of at most maxSize bytes with as few
/// calls to the system as it takes (open, size, read, close), for callers
/// that read thousands of small files and have a way of their own when this
/// one fails. Empty when the file cannot be opened (also when it is
/// missing), is not a regular file (never waiting on a pipe), is larger
/// than maxSize or cannot be read whole.
std::optional<QByteArray> readIfRegular(const QString &fileName, qint64 maxSize);

/// "1 GB", "256 MB", "10 KB", "100 bytes": a size as the messages show it.
QString sizeText(qint64 bytes);

} // namespace FileReading
