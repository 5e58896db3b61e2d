#pragma once

#include "QtPrompts.h"

namespace RecuperaTabelas {

/// The program's prompts: Qt's, except that the open dialog that locates
/// DUV takes a typed name even when no such file exists (its folder is what
/// counts) and matches its filter without regard to case, as Windows does.
class LocatePrompts : public QtPrompts
{
public:
    QString openFileName(QWidget *parent, const QString &title, const QString &initial,
                         const QString &filter) override;
};

} // namespace RecuperaTabelas
