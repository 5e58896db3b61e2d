#include "CaseInsensitiveName.h"

#include "FileSystem.h"

#include <QDir>
#include <QFileInfo>

namespace CaseInsensitiveName {

namespace {

// find() in a folder whose name Qt cannot open (see FileSystem): the
// entries are listed as bytes.
QString findRaw(const QString &folder, const QString &name)
{
    if (name.isEmpty() || FileSystem::kind(folder + u'/' + name) != FileSystem::Kind::Missing)
        return name;
    QString found;
    for (const QByteArray &bytes : FileSystem::entryBytes(folder)) {
        const QString entry = FileSystem::fromNativeBytes(bytes);
        if (entry.compare(name, Qt::CaseInsensitive) == 0 && (found.isNull() || entry < found))
            found = entry;
    }
    return found.isNull() ? name : found;
}

} // namespace

QString find(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    if (FileSystem::holdsRawBytes(folder))
        return findRaw(folder, name);
    // Also true for another spelling on a case-insensitive file system, where
    // the file system itself then finds the entry.
    if (name.isEmpty() || QFileInfo::exists(dir.filePath(name)))
        return name;
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    QString found;
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0 && (found.isNull() || entry < found))
            found = entry;
    }
    return found.isNull() ? name : found;
}

QString path(const QString &folder, const QString &name)
{
    if (FileSystem::holdsRawBytes(folder))
        return folder + u'/' + find(folder, name);
    return QDir(folder).filePath(find(folder, name));
}

QString resolve(const QString &folder, const QStringList &names)
{
    QString result = folder;
    bool onDisk = true;
    for (const QString &name : names) {
        const QString entry = onDisk ? find(result, name) : name;
        result = QDir(result).filePath(entry);
        onDisk = onDisk && QFileInfo(result).isDir();
    }
    return result;
}

} // namespace CaseInsensitiveName
