#pragma once

#include "InventoryFolders.h"

#include <QDialog>
#include <QIcon>

#include <memory>

class Opener;
class Prompts;
class QLabel;
class QPushButton;
class SingleInstanceGuard;
class TDM;

namespace Inventario {

class TForm1;
class TfrmGerarTexto;

/// The inventory tool's first window: the about box, with the program's
/// name, version and promise. Its "OK" creates the main window, the item
/// store and the text-file dialog (all owned by the about box), shows the
/// main window and hides the about box for the rest of the run; closing it
/// before "OK" ends the program.
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    /// The application title, also the main window's caption and the
    /// version line here.
    static QString applicationTitle();
    /// The single-instance guard's identifier and message.
    static QString oneInstanceIdentifier();
    static QString oneInstanceMessage();
    /// The program's icon (the suite's sheet with the inventory's tick), as
    /// its window, the about box and Windows show it.
    static QIcon programIcon();

    /// Claims the single-instance guard. When another copy runs it has been
    /// asked to come to the front; the warning is shown and false returned:
    /// the program then ends.
    static bool claimSingleInstance(SingleInstanceGuard &guard, Prompts &prompts);

    /// pastaDuvPadrao: the DUV folder read when the main window shows
    /// (empty: DUV's default installation folder).
    TAboutBox(Prompts &prompts, Opener &opener, InventoryFolders folders,
              QString pastaDuvPadrao = {}, QWidget *parent = nullptr);
    ~TAboutBox() override;

    /// Brings the running copy to the front: the main window once it
    /// exists, the about box before.
    void bringToFront();

    /// Null before "OK".
    TForm1 *form1() const { return m_form1; }
    TfrmGerarTexto *frmGerarTexto() const { return m_frmGerarTexto; }
    TDM *dm() const { return m_dm.get(); }

    QLabel *ProgramIcon;
    QLabel *ProductName;
    QLabel *Version;
    QLabel *Comments;
    QLabel *Comments2;
    QLabel *Copyright;
    QLabel *Sugestoes;
    QPushButton *OKButton;

public slots:
    void OKButtonClick();

private:
    Prompts &m_prompts;
    Opener &m_opener;
    InventoryFolders m_folders;
    QString m_pastaDuvPadrao;
    std::unique_ptr<TDM> m_dm;
    TForm1 *m_form1 = nullptr;
    TfrmGerarTexto *m_frmGerarTexto = nullptr;
};

} // namespace Inventario
