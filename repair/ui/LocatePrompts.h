#pragma once

#include "QtPrompts.h"

namespace repair::ui {

/// The program's prompts: Qt's, except that the open dialog that locates
/// DUV takes a typed name even when no such file exists (its folder is what
/// counts), matches its filter without regard to case, as Windows does, and
/// opens in the given folder with no name typed in.
class LocatePrompts : public QtPrompts
{
public:
    QString openFileName(QWidget *parent, const QString &title, const QString &initial,
                         const QString &filter) override;

    /// Where the dialog opens for an initial folder: the folder itself, or
    /// when it does not exist the nearest folder above it that does; the
    /// user's home folder when none does or the path is not absolute.
    static QString startFolder(const QString &initial);
};

} // namespace repair::ui
