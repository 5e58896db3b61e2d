#pragma once

#include "DuvError.h"
#include "Table.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <memory>

/// A program folder of the inventory tool (with its "Dados" and "TXT"
/// folders) in a temporary folder.
struct ProgramFolder
{
    ProgramFolder()
    {
        QDir(dir.path()).mkdir(QStringLiteral("Dados"));
        QDir(dir.path()).mkdir(QStringLiteral("TXT"));
    }
    QString path() const { return dir.path(); }
    QString file(const QString &relative) const { return dir.filePath(relative); }

    QTemporaryDir dir;
};

inline QByteArray readBytes(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

/// A fingerprint of every file under a folder: path -> SHA-1 of its bytes.
inline QMap<QString, QByteArray> fingerprint(const QString &folder)
{
    QMap<QString, QByteArray> prints;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        prints.insert(path, QCryptographicHash::hash(readBytes(path), QCryptographicHash::Sha1));
    }
    return prints;
}

/// The values of one field over a table's rows, in its active order.
inline QStringList column(Table &table, const QString &field)
{
    QStringList values;
    const int index = table.fieldIndex(field);
    for (int i = 0; i < table.rowCount(); ++i)
        values << table.textAt(i, index);
    return values;
}
