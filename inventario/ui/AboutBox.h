#pragma once

#include <QDialog>

class QIcon;
class QLabel;
class QPushButton;

namespace inventario::ui {

/// The inventory tool's first window: the about box, with the program's
/// name, version and promise. It only shows itself; what "OK" does is wired
/// by the program (InventarioApp). Closing it while it is the only window
/// ends the program.
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    /// title: the version line; icon: the program's.
    TAboutBox(const QString &title, const QIcon &icon, QWidget *parent = nullptr);

    QLabel *ProgramIcon;
    QLabel *ProductName;
    QLabel *Version;
    QLabel *Comments;
    QLabel *Comments2;
    QLabel *Copyright;
    QLabel *Sugestoes;
    QPushButton *OKButton;
};

} // namespace inventario::ui
