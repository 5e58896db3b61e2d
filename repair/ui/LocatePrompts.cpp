#include "LocatePrompts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace repair::ui {

QString LocatePrompts::startFolder(const QString &initial)
{
    QString folder = QDir::cleanPath(initial);
    if (folder.isEmpty() || !QFileInfo(folder).isAbsolute())
        return QDir::homePath();
    while (!QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).path();
        if (up == folder)
            return QDir::homePath();
        folder = up;
    }
    return folder;
}

QString LocatePrompts::openFileName(QWidget *parent, const QString &title, const QString &initial,
                                    const QString &filter)
{
    // Given a folder that does not exist, Qt's dialog would open in the
    // working folder (the program's own, when started from its icon) with
    // the folder's last name typed in, so that one Enter would choose it.
    const auto dialog = fileDialog(parent, title, startFolder(initial), filter);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The filter ignores case ("DUV.EXE" is duv.exe), as Windows does.
    dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().constFirst();
}

} // namespace repair::ui
