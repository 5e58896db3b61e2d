#include "LocatePrompts.h"

#include <QFileDialog>

namespace RecuperaTabelas {

QString LocatePrompts::openFileName(QWidget *parent, const QString &title, const QString &initial,
                                    const QString &filter)
{
    QFileDialog dialog(parentFor(parent), title, initial);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
#ifndef Q_OS_WIN
    // Qt's own dialog, whose filter can ignore case ("DUV.EXE" is duv.exe).
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
#endif
    dialog.setNameFilter(qtFilter(filter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace RecuperaTabelas
