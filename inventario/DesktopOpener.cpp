#include "DesktopOpener.h"

#include <QDesktopServices>
#include <QUrl>

bool DesktopOpener::openInBrowser(const QString &fileName)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

bool DesktopOpener::openInTextViewer(const QString &fileName)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

bool DesktopOpener::openFolder(const QString &folder)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}
