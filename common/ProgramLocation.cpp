#include "ProgramLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

ProgramLocation ProgramLocation::of(const QString &executableFolder)
{
    ProgramLocation location;
    location.executableFolder = QDir::cleanPath(executableFolder);
    location.shippedFolder = location.executableFolder;

    const QFileInfo folder(location.executableFolder);
    const QString share =
        QDir::cleanPath(location.executableFolder + u"/../share/"_s + ShareFolderName.toString());
    if (folder.fileName() == u"bin"_s && QFileInfo(share).isDir()) {
        location.shippedFolder = share;
        location.installed = true;
    } else if (QFileInfo(location.executableFolder + u'/' + UninstallerName.toString()).isFile()) {
        location.installed = true;
    }
    return location;
}

ProgramLocation ProgramLocation::current()
{
    return of(QCoreApplication::applicationDirPath());
}
