/*
 * Picks the folder for the tool's own files: the shipped folder if the caller says it can be
 * written, otherwise the per-user one, whose subfolders are created before it is returned.
 */
#include "InventoryFolders.h"

#include "DuvError.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

using namespace Qt::Literals::StringLiterals;

namespace inventario {

QString InventoryFolders::perUserFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           u"/DUV_Inventario"_s;
}

bool InventoryFolders::isWritable(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    // The X's are replaced to form an unused name, so the probe can't overwrite an existing file;
    // its destructor deletes it on return.
    QTemporaryFile probe(QDir(folder).filePath(u".gravavel-XXXXXX"_s));
    return probe.open();
}

InventoryFolders InventoryFolders::choose(const QString &shippedFolder, bool shippedFolderWritable,
                                          const QString &perUserFolder)
{
    InventoryFolders folders;
    folders.shippedFolder = QDir::cleanPath(shippedFolder);
    if (shippedFolderWritable) {
        folders.dataFolder = folders.shippedFolder;
        return folders;
    }
    folders.perUser = true;
    folders.dataFolder = QDir::cleanPath(perUserFolder);
    // mkpath() also creates missing parents, dataFolder among them, and succeeds for existing
    // folders, so later runs pass through unchanged.
    for (const QString &sub : {u"Dados"_s, u"TXT"_s}) {
        const QString path = folders.dataFolder + u'/' + sub;
        if (!QDir().mkpath(path))
            throw FileError(
                u"Não foi possível criar a pasta \"%1\"."_s.arg(QDir::toNativeSeparators(path)));
    }
    return folders;
}

} // namespace inventario
