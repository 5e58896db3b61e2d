#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

/// Small file helpers the tests share.
namespace TestFiles {

/// A file's bytes; empty when it cannot be read.
QByteArray readBytes(const QString &fileName);

/// Writes bytes as a file's whole content; false when it cannot.
bool writeBytes(const QString &fileName, const QByteArray &data);

/// The contents of every file under a folder (hidden ones too), by path
/// relative to it.
QMap<QString, QByteArray> snapshot(const QString &folder);

/// Makes a named pipe; false where the system has none.
bool makeFifo(const QString &path);

} // namespace TestFiles
