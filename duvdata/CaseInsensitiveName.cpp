#include "CaseInsensitiveName.h"

#include <QDir>
#include <QFileInfo>

namespace CaseInsensitiveName {

QString find(const QString &folder, const QString &name)
{
    const QDir dir(folder);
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
