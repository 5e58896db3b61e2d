#pragma once

#include "DuvError.h"
#include "Table.h"
#include "WorkEvents.h"

#include <QString>

class Prompts;
class QWidget;
#include "TDM.h"

namespace inventario {

/// DUV's movement tables are not in the folder read: DUV is not installed
/// there. The message names the table missing; a table that is there but
/// cannot be read throws its own error instead.
class DuvNotInFolderError : public FileError
{
public:
    using FileError::FileError;
};

/// The inventory tool's link to DUV's data folder: the movement list built
/// from DUV's taxpayer and period lists, the opening of a movement (its
/// inventory file and three of DUV's tables for that period) and the import
/// of DUV's products and inventory into the item store. DUV's files are only
/// ever read. Holds no state of any window: the window shows the tables
/// read here and keeps its own. Failures are thrown with their cause; what
/// happens on the way is told to Events; the Prompts given only ask whether
/// to import again over the rows already in the store.
class DuvImport
{
public:
    /// What the import tells on its way, for the front end to show.
    class Events
    {
    public:
        virtual ~Events() = default;
        /// The first import of the movement being opened did not complete
        /// earlier: it runs again now. `message` says so to the user.
        virtual void importRunsAgain(const QString &message) = 0;
        /// The import stopped at a row it could not post; `cause` is that
        /// error. The rows posted before it stay, in the store and its file.
        virtual void importStopped(const QString &cause) = 0;
    };

    /// Fields of the movement list.
    static constexpr char16_t RazSoc[] = u"RazSoc";
    static constexpr char16_t IE[] = u"IE";
    static constexpr char16_t PerFiscal[] = u"PerFiscal";

    /// What openMovement() did.
    enum class Opening
    {
        Refused, ///< not opened: the file could not be made, or it is held elsewhere (told)
        Opened,  ///< open, its first import (if it was due) complete
        ImportIncomplete, ///< open, but its first import did not complete (stopped, or declined)
    };

    DuvImport(Prompts &prompts, Events &events, TDM &dm);

    /// Rebuilds the movement list from DUV's folder `folder` (its
    /// Dados/Contribuintes.cds and Dados/Movimento.cds). Throws
    /// DuvNotInFolderError when either table is not there, and the table's
    /// own error (FileError, TableFileError) when one cannot be read; the
    /// list then holds the rows read so far.
    void readDuvFolder(const QString &folder);

    /// The position in the movement list of the first taxpayer whose name
    /// begins with the text (case kept); -1 when no name begins so. The
    /// window selects the row.
    int findCompanyName(const QString &text) const;

    /// Opens a movement by its registration and period: the item store on its
    /// inventory file, then DUV's produto.cds, inventario.cds and
    /// identificacao.cds of the movement folder; then, when the inventory
    /// file was new, the import without asking; when an earlier first import
    /// did not complete, says so and imports again (asking first only when
    /// the store holds rows). Returns Refused when the inventory file could
    /// not be created or the movement is held elsewhere (the message was
    /// shown), ImportIncomplete when the first import did not complete.
    /// Throws when a table cannot be read (the opening stops there, no
    /// movement is open) or when the registration or period would lead a
    /// path out of its folder. The import tells its progress to `work`; told
    /// not to go on, it stops as importProducts() does (ImportIncomplete).
    Opening openMovement(const QString &ie, const QString &perFiscal, WorkEvents *work = nullptr);

    /// Replaces the item store's rows with DUV's products and their
    /// inventory values, in one TDM::Transaction without the checks. Unless
    /// the inventory file was new, asks first;
    /// "No" changes nothing and returns false. A failed post stops the
    /// import (Events::importStopped) and returns false; the rows posted
    /// before it stay, in the store and in its file. So does a quantity or
    /// unit value that the store cannot hold exactly (TDM::QuantLimit, or
    /// more digits than a double holds), named with its product. A control
    /// character (a line end, a tab) in one of DUV's texts is stored as a
    /// blank. The rows read are told to `work` as they go; told not to go
    /// on, the import stops and puts back the rows and the file as they were
    /// (the transaction rolled back), tells nothing and returns false.
    bool importProducts(WorkEvents *work = nullptr);

    /// Whether a movement was opened whole (its three tables read); false
    /// until the first one is, and after an opening that stopped.
    bool hasOpenMovement() const { return m_movementOpen; }
    /// "Razão Social: " + the taxpayer's name + " - " + the registration.
    const QString &companyLabel() const { return m_companyLabel; }
    /// DUV's folder last read; no trailing separator.
    const QString &duvFolder() const { return m_duvFolder; }
    /// The open movement's folder in DUV's data folder.
    const QString &movementFolder() const { return m_movementFolder; }
    /// The open movement's identity.
    const QString &openRegistration() const { return m_openRegistration; }
    const QString &openPeriod() const { return m_openPeriod; }

    /// The movement list (RazSoc, IE, PerFiscal), ordered by name, to read:
    /// the window opens the movement of the row chosen. Rebuilt by
    /// readDuvFolder().
    const Table &movementList() const { return m_movementList; }
    /// DUV's produto.cds, inventario.cds and identificacao.cds of the open
    /// movement, as read; empty before the first opening. They are shown
    /// and read, never written.
    const Table &duvProducts() const { return m_duvProducts; }
    const Table &duvInventory() const { return m_duvInventory; }
    const Table &duvIdentification() const { return m_duvIdentification; }

private:
    void createMovementList();
    static Table newMovementList();

    Prompts &m_prompts;
    Events &m_events;
    TDM &m_dm;
    Table m_movementList;
    Table m_duvProducts;
    Table m_duvInventory;
    Table m_duvIdentification;
    Table m_taxpayers;
    Table m_movements;
    QString m_duvFolder;
    QString m_movementFolder;
    QString m_openRegistration;
    QString m_openPeriod;
    QString m_companyLabel;
    bool m_movementOpen = false;
    /// What the store found when the open movement was opened; Existing once
    /// its first import completed.
    TDM::Opened m_opened = TDM::Opened::Existing;
};

/// The import's events shown as the inventory tool shows them: the notice
/// in an information box, the stop as an error, both captioned with the
/// application's name, through the Prompts given (message boxes in the
/// window, lines on standard error in duvtool).
class ShownImportEvents : public DuvImport::Events
{
public:
    explicit ShownImportEvents(Prompts &prompts, QWidget *parent = nullptr)
        : m_prompts(prompts), m_parent(parent)
    {}

    void importRunsAgain(const QString &message) override;
    void importStopped(const QString &cause) override;

private:
    Prompts &m_prompts;
    QWidget *m_parent;
};

} // namespace inventario
