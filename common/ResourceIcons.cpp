#include "ResourceIcons.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace ResourceIcons {

QIcon fromFolder(const QString &folder)
{
    QIcon icon;
    const QFileInfoList files = QDir(folder).entryInfoList({u"*.png"_s}, QDir::Files, QDir::Name);
    for (const QFileInfo &file : files)
        icon.addFile(file.filePath()); // at the size the file holds
    return icon;
}

QIcon program(const QString &program)
{
    return fromFolder(u":/icons/"_s + program);
}

} // namespace ResourceIcons
