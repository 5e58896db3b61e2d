#pragma once

#include "DuvImport.h"
#include "InventoryFolders.h"
#include "TDM.h"
#include "WorkerPrompts.h"

#include <QIcon>
#include <QObject>
#include <QString>

#include <memory>

class Prompts;

namespace inventario {
class Opener;
class SingleInstanceGuard;
} // namespace inventario

namespace inventario::ui {

class TAboutBox;
class TForm1;
class TfrmGerarTexto;

/// DUV_Inventario put together: the program's name, icon and single-
/// instance claim, its cores and its windows. It shows the about box first;
/// the about box's "OK" makes the item store, the DUV import, the main
/// window and the text file dialog (once; all owned here), shows the main window maximized and
/// hides the about box for the rest of the run. Closing the about box before "OK" ends the program.
class InventarioApp : public QObject
{
    Q_OBJECT

public:
    /// The application title, also the main window's caption and the about
    /// box's version line.
    static QString applicationTitle();
    /// The single-instance guard's identifier and message.
    static QString oneInstanceIdentifier();
    static QString oneInstanceMessage();
    /// The program's icon (the suite's sheet with the inventory's tick), as
    /// its windows and Windows show it.
    static QIcon programIcon();

    /// Claims the single-instance guard. When another copy runs it has been
    /// asked to come to the front; the warning is shown and false returned:
    /// the program then ends.
    static bool claimSingleInstance(SingleInstanceGuard &guard, Prompts &prompts);

    /// startDuvFolder: the DUV folder read when the main window shows
    /// (empty: DUV's default installation folder). Shows nothing yet.
    InventarioApp(Prompts &prompts, Opener &opener, InventoryFolders folders,
                  QString startDuvFolder = {});
    ~InventarioApp() override;

    /// Shows the about box.
    void start();
    /// Brings the running copy to the front: the main window once it
    /// exists, the about box before.
    void bringToFront();

    TAboutBox &aboutBox() const { return *m_aboutBox; }
    /// Null before "OK".
    TForm1 *form1() const { return m_form1.get(); }
    TfrmGerarTexto *frmGerarTexto() const { return m_frmGerarTexto; }
    TDM *dm() const { return m_dm.get(); }
    DuvImport *duvImport() const { return m_duv.get(); }

private:
    void openMainWindow();

    Prompts &m_prompts;
    Opener &m_opener;
    WorkerPrompts m_workerPrompts; // the cores' questions, also from the window's worker
    ShownStoreEvents m_storeEvents;
    ShownImportEvents m_importEvents;
    InventoryFolders m_folders;
    QString m_startDuvFolder;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<DuvImport> m_duv;
    // The windows go before the store they show; the dialog is the main
    // window's child.
    std::unique_ptr<TForm1> m_form1;
    TfrmGerarTexto *m_frmGerarTexto = nullptr;
    std::unique_ptr<TAboutBox> m_aboutBox;
};

} // namespace inventario::ui
