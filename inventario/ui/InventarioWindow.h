#pragma once

#include "DuvImport.h"
#include "InventoryFolders.h"

#include <QDate>
#include <QMainWindow>

#include <functional>
#include <memory>

class Prompts;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TableGrid;
class TableModel;
class QToolButton;
class WorkProgress;
class WorkerRun;

namespace inventario {
class InventoryTotalsTracker;
struct InventoryTotals;
class Opener;
class TDM;
class WorkEvents;
} // namespace inventario

namespace inventario::ui {

class SheetImportDialog;
class TfrmGerarTexto;

/// DUV_Inventario's main window: the movement list read from DUV's folder,
/// the open movement's item grid with its navigator, search and sort, DUV's
/// product and inventory tables of the movement, and the buttons for the
/// import, the text file, the printout and the readme. Pages other than
/// "Contribuintes Cadastrados" open only once a movement is open.
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    /// startDuvFolder: the DUV folder read at show (empty: DUV's default
    /// installation folder).
    /// The store and the import are the program's; they outlive the window.
    TForm1(Prompts &prompts, Opener &opener, TDM &dm, DuvImport &duv,
           const InventoryFolders &folders, const QString &startDuvFolder = {},
           QWidget *parent = nullptr);
    ~TForm1() override;

    /// The run of the window's long work (the first import of a movement,
    /// an import again, a sheet or a copy stored, the printout, the book):
    /// on a worker, a progress bar with "Cancelar" in the status bar, the
    /// window's page disabled meanwhile.
    WorkerRun &workerRun() const { return *m_work; }
    bool isWorking() const;
    WorkProgress *workProgress() const { return m_progress; }

    void setGerarTextoDialog(TfrmGerarTexto *dialog) { m_frmGerarTexto = dialog; }
    DuvImport &duvImport() { return m_duv; }

    /// Reads a DUV folder chosen by the user into the movement list; on
    /// failure the message (or the cause, when DUV's tables are there but
    /// cannot be read) and "Abrir o Movimento" disabled.
    bool readChosenDuvFolder(const QString &folder);
    /// Opens the movement of the list's current row. Failures are shown;
    /// returns whether the movement opened whole.
    bool openMovement();
    /// "Importar Produtos" (asks first unless the store is new).
    bool importProducts();
    /// "Importar planilha (CSV)...": asks for the file, shows its preview
    /// (SheetImportDialog) and, once confirmed, stores the plan in one save.
    /// Returns whether anything was stored.
    bool importSheet();
    /// "Copiar itens de outro movimento...": the choice of the movement
    /// (MovementChoiceDialog), then the preview of its items
    /// (SheetImportDialog) and, once confirmed, the plan stored in one save.
    /// Returns whether anything was stored.
    bool copyFromMovement();
    /// "Exportar planilha (CSV)...": the items in the grid's order, to a
    /// file the user names. Returns whether it was written.
    bool exportSheet();
    /// "Imprimir Tabela ": writes htmlfile.html and opens it in the browser.
    /// Returns whether it was written.
    bool printTable();
    /// "Imprimir Livro de Inventário": writes the inventory book
    /// (InventoryBook, livro_inventario.html beside htmlfile.html) on the
    /// inventory date and opens it in the browser. Returns whether it was
    /// written.
    bool printBook();
    /// The book's inventory date: the text-file dialog's once it was shown,
    /// otherwise 31/12 of the year before the movement's period.
    QDate inventoryDate() const;

    /// Shows the items page with the item of that code as the grid's current
    /// row (posting the row in edit first); false when there is none.
    bool goToItem(const QString &code);

    /// A click on the item grid's title of a column (0-5).
    void DBGrid1TitleClick(int column);

    /// The models of the item grid and of the movement list.
    TableModel *itemModel() const { return m_itemModel.get(); }
    TableModel *movementModel() const { return m_movementModel.get(); }

    /// The open movement's totals, as the items page shows them.
    const InventoryTotals &totals() const;

    /// The field name and title of the search column; empty until chosen.
    const QString &campoPesquisa() const { return CampoPesquisa; }
    const QString &tituloPesquisa() const { return TituloPesquisa; }

    // Top bar
    QLabel *Label2;
    QPushButton *BitBtn2;
    // Pages
    QTabWidget *PageControl1;
    QWidget *TabSheet1;
    QWidget *TabSheet2;
    QWidget *TabSheet3;
    QWidget *TabSheet4;
    // Page 1
    QLabel *Label1;
    QLineEdit *Edit1;
    QWidget *DBNavigator1;
    QToolButton *NavFirst;
    QToolButton *NavPrior;
    QToolButton *NavNext;
    QToolButton *NavLast;
    QToolButton *NavInsert;
    QToolButton *NavDelete;
    QToolButton *NavPost;
    QToolButton *NavCancel;
    QPushButton *BitBtn1;
    QPushButton *importSheetButton;
    QPushButton *exportSheetButton;
    QPushButton *copyMovementButton;
    QPushButton *Button1;
    QPushButton *Button3;
    QPushButton *printBookButton;
    QLabel *Label6;
    TableGrid *DBGrid1;
    /// Below the grid: the number of items and their value, overall and
    /// per item type, as the text file will carry them.
    QLabel *totalsLabel;
    // Pages 2 and 3
    TableGrid *DBGrid2;
    TableGrid *DBGrid3;
    // Page 4
    QLineEdit *JvDirectoryEdit1;
    QToolButton *JvDirectoryEdit1Button;
    QLineEdit *Edit2;
    QPushButton *Button2;
    TableGrid *DBGrid4;
    // Status bar
    QLabel *StatusBar1Panel;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Edit1Change(const QString &text);
    void Edit2Change(const QString &text);
    void JvDirectoryEdit1ButtonClick();

private:
    QWidget *createTopBar();
    QWidget *createItemPage();
    QWidget *createDuvTablePage(TableGrid *&grid, const QString &name);
    void createModels();
    QWidget *createMovementPage();
    QWidget *createNavigator();
    /// Enables the pages other than "Contribuintes Cadastrados" as
    /// PodeTrocarAba() says.
    void showPodeTrocarAba();
    enum class FolderRead
    {
        Read,
        NoDuv,  ///< DUV's tables are not in the folder (nothing shown yet)
        Failed, ///< they could not be read (the cause was shown)
    };
    FolderRead readDuvFolder(const QString &folder);
    void navigate(QToolButton *button);
    /// Posts the row in edit, if any (checks, duplicate refusal, save):
    /// false when it stays in edit.
    bool postPending();
    /// Shows the preview of an import or a copy and, once confirmed, stores
    /// its plan in one save; `done` opens the message that tells what was
    /// stored. False when nothing was stored.
    bool storeConfirmed(SheetImportDialog &dialog, const QString &done);
    /// Opens a page just written in the browser; says so when it cannot.
    void showInBrowser(const QString &fileName);
    /// Before the open movement is left (the window closed, another
    /// movement opened): a row typed and not posted is not dropped without
    /// a word. Asks whether to post it; true when the movement may be left
    /// (posted, dropped, or nothing typed), false when the user stays on it
    /// (cancelled, or the post refused).
    bool settleRowInEdit();
    /// Whether the row in edit holds anything typed (a new row with every
    /// field empty holds nothing).
    bool rowInEditHasValues() const;
    void showTotals();
    /// Runs `work` on the worker with the events to hand its core; `then`
    /// gets on the GUI thread what it returned, or false when it was
    /// cancelled (nothing shown) or failed (the error shown). Work that
    /// changes the store or DUV's tables (`changesTables`) runs with the
    /// models detached and the totals off: they read the tables again once,
    /// when it ends. False when another run is on.
    bool runWork(bool changesTables, std::function<bool(WorkEvents &)> work,
                 std::function<void(bool)> then);
    void detachViews(bool detached);
    /// The window after an opening (`opened`) or a failed one.
    void movementOpened(bool opened);
    class QueuedWork;

    Prompts &m_prompts;
    Opener &m_opener;
    TDM &m_dm;
    InventoryFolders m_folders;
    QString m_startDuvFolder;
    DuvImport &m_duv;
    // After the tables they show: they go first.
    std::unique_ptr<TableModel> m_itemModel;
    std::unique_ptr<TableModel> m_duvProductModel;
    std::unique_ptr<TableModel> m_duvInventoryModel;
    std::unique_ptr<TableModel> m_movementModel;
    std::unique_ptr<InventoryTotalsTracker> m_totals;
    WorkerRun *m_work;
    WorkProgress *m_progress = nullptr;
    TfrmGerarTexto *m_frmGerarTexto = nullptr;
    /// Whether the text-file dialog was shown: its date is the user's then.
    bool m_textDialogShown = false;
    bool m_shown = false;
    /// False until a movement is open (whole: the store and DUV's tables):
    /// the pages other than "Contribuintes Cadastrados" refuse to open
    /// meanwhile. Derived from the cores, stated nowhere else.
    bool PodeTrocarAba() const;

    QString CampoPesquisa;
    QString TituloPesquisa;
};

} // namespace inventario::ui
