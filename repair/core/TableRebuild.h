#pragma once

#include "DuvError.h"
#include "Table.h"
#include "TableCursor.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace repair {

class RepairLock;

/// What the rebuild tells the window (or the command line) while it runs:
/// the busy state, the progress of the walk, the messages it waits on, the
/// closing text and the sounds. Every event is told on the thread that runs
/// the rebuild; a window that runs it on a worker forwards them.
class RebuildEvents
{
public:
    virtual ~RebuildEvents() = default;
    /// A message for the user ("Erro ao copiar ...", "Erro: Não carreguei
    /// ..."; a CR ends a line): the repair goes on when this returns, so a
    /// window shows it in a modal box and returns once it is dismissed.
    virtual void message(const QString &text) = 0;
    /// Steps 1 and 2: the button is disabled, the hourglass and the busy
    /// animation shown.
    virtual void busyStarted() = 0;
    /// Step 9, and also when the repair stops: the button enabled again, the
    /// cursor back, the animation stopped.
    virtual void busyEnded() = 0;
    /// After each movement folder visited (`done` of `total` names of the
    /// walk list).
    virtual void folderVisited(int done, int total) = 0;
    /// Step 8: the text for Memo1 (a CR ends a line).
    virtual void closingText(const QString &text) = 0;
    /// Step 10: "Success.wav" or "Error.wav", played without waiting (also
    /// "Error.wav" when the repair stops); a sound that cannot be played is
    /// ignored.
    virtual void playSound(const QString &name) = 0;
    /// A live table copied into the backup folder (its file name).
    virtual void tableKept(const QString &table) = 0;
    /// The final step begins: every new table is written whole beside its
    /// live one, and none is in place yet.
    virtual void tablesWritten() = 0;
    /// One new table put in place of its live one (its file name).
    virtual void tableReplaced(const QString &table) = 0;
};

/// A repair that stopped. message() is for the user; detail() keeps the
/// technical cause (a damaged file's byte offset, ...) for the command line,
/// empty when the message says it all.
class RepairStopped : public DuvError
{
public:
    explicit RepairStopped(QString message, QString detail = {})
        : DuvError(std::move(message)), m_detail(std::move(detail))
    {}
    const QString &detail() const { return m_detail; }

private:
    QString m_detail;
};

/// What a repair works on.
struct RebuildInputs
{
    /// DUV's folder and the tool's own folder (where its CFOP.cds is), each
    /// without a trailing separator.
    QString duvFolder;
    QString programFolder;
    /// The names of the sub-folders of DUV's "Dados", as
    /// TableRebuild::walkList() gives them when DUV is located.
    QStringList walk;
};

/// How a repair that ran to its end went.
struct RebuildOutcome
{
    /// The closing message for the user: SuccessMessage, or the failure
    /// count followed by FailureMessage.
    QString message;
    /// Movement folders whose two tables could not be loaded.
    int failures = 0;
    /// Their names, in walk order.
    QStringList failedFolders;
    /// Rows left out of the lists because a value does not fit its field
    /// (a name longer than the list's field, ...), and their folders.
    int overlongRows = 0;
    QStringList overlongFolders;
    /// Movement folders whose two tables were loaded (the last SEQUENCIAL).
    int sequence = 0;
    /// The folder the replaced live tables were copied into; empty when no
    /// table was replaced.
    QString backupFolder;
};

/// The table repair of RecuperaTabelas: puts the clean copies
/// of "cdsLimpos" in place of DUV's live tables, the tool's own CFOP table
/// below data version 15, and rebuilds the taxpayer list and the period list
/// from the movement folders, one taxpayer row and one period row per
/// folder.
///
/// Nothing live is replaced until the repair has all it needs: first every
/// live table it may replace is copied into a new dated folder beside
/// "Dados" (under a name ending in "_incompleta" until every table is in),
/// then the clean copies and the data version are read, and both lists are
/// rebuilt in memory. Only then are the tables replaced, in one final step:
/// each new table is first written whole beside its live one, and only when
/// all are written are they renamed into place. A stop (or a killed
/// process) before that step leaves every live table as it was; a failure
/// during it puts back from the backup what was already replaced. Before
/// its renames the final step writes the list of the tables it replaces
/// into DUV's folder (JournalName), and removes it after them: a repair
/// killed during the renames is thus named by the next one, with the tables
/// it had already replaced. A repair that stops before the final step
/// removes the backup it made (the live tables are those same bytes).
///
/// The two rebuilt lists (taxpayers() and periods()) stay open after the
/// repair, for the grids and for "Finalizar", which saves them to the live
/// tables they were rebuilt for (taxpayersFile(), periodsFile()). Nothing
/// writes them but saveLists() and saveChangedLists().
class TableRebuild
{
public:
    /// `events` must outlive the rebuild.
    explicit TableRebuild(RebuildEvents &events);

    /// The repair. Progress, the messages it waits on and the closing text
    /// go to the events; the closing message is in the outcome. A stop (no
    /// DUV folder or "Dados", a folder or table that is a symbolic link, a
    /// clean copy that is no readable table, a data version that is no whole
    /// number, a list that cannot be opened, a backup or a table that cannot
    /// be written) ends the busy state, plays "Error.wav", closes both lists
    /// and throws RepairStopped with the reason: the live tables are then as
    /// they were. The backup is removed when nothing was replaced, and named
    /// in the message otherwise.
    ///
    /// No repair runs without the installation's RepairLock: the folder is
    /// checked first (checkInstallation: a refused folder gets no lock file
    /// and stops as above), then the lock is taken, before the busy state.
    /// When another program holds it, RepairLockRefused is thrown and
    /// nothing is told to the events nor written. This form takes the lock
    /// for the run alone.
    RebuildOutcome run(const RebuildInputs &inputs);
    /// The same with a lock on `inputs.duvFolder` that the caller keeps
    /// beyond the run (the window, whose "Finalizar" and closing write the
    /// lists again): taken here unless it is held already, and left held.
    RebuildOutcome run(const RebuildInputs &inputs, RepairLock &lock);

    /// Throws RepairStopped unless `duvFolder` holds DUV's "Dados" folder
    /// with its clean copies in "cdsLimpos", neither a symbolic link (nor a
    /// junction): checked by run() before anything is written there, the
    /// lock included.
    static void checkInstallation(const QString &duvFolder);

    /// The taxpayer list (Contribuintes.cds) and the period list
    /// (Movimento.cds) being rebuilt; empty and closed before the first
    /// repair.
    Table &taxpayers() { return m_taxpayers; }
    const Table &taxpayers() const { return m_taxpayers; }
    Table &periods() { return m_periods; }
    const Table &periods() const { return m_periods; }

    /// The live tables the lists were rebuilt for, where saveLists() writes
    /// them: set by a repair that replaced the tables, empty before and
    /// after a repair that stopped.
    const QString &taxpayersFile() const { return m_taxpayersFile; }
    const QString &periodsFile() const { return m_periodsFile; }

    /// "Finalizar": saves both lists to their files in binary form (only
    /// those that were opened and have a file), taxpayers first. Throws
    /// FileError; the file that failed is then as it was.
    void saveLists();
    /// On closing: each list that holds changes made since the repair (or
    /// the last save) is saved to its file, if it has one, and closed,
    /// taxpayers first. Throws FileError at the first that cannot be
    /// written; it stays open with its changes, and the next is not written.
    void saveChangedLists();

    /// The previous fiscal period of a period MMYYYY ("012004" gives
    /// "122003"); nullopt when its month or year is not a whole number.
    static std::optional<QString> previousPeriod(const QString &period);

    /// The names of the sub-folders of `duvFolder`'s "Dados", sorted without
    /// regard to case; hidden folders (and on Windows system folders) left
    /// out. Empty when there is no "Dados".
    static QStringList walkList(const QString &duvFolder);

    /// The name of the backup folder for a moment:
    /// "Dados_antes_da_correcao_" + yyyy-MM-dd_HH-mm-ss.
    static QString backupFolderName(const QDateTime &when);
    /// What a backup folder is called while it is being written.
    static const QString IncompleteSuffix;

    /// The file in DUV's folder that lists the tables of a final step under
    /// way: its first line is JournalHeading, its second the backup folder's
    /// name, then one table's file name a line (Windows-1252, CR LF).
    static const QString JournalName;
    static const QString JournalHeading;

    static const QString ClosingText;
    static const QString SuccessMessage;
    /// The failure count followed directly by this.
    static const QString FailureMessage;

private:
    struct Plan;

    void rebuild(RebuildOutcome &outcome);
    QString readCleanTables(Plan &plan);
    void openLists(const Plan &plan);
    void replaceTables(const Plan &plan, const RebuildOutcome &outcome);
    /// The notes on what earlier repairs left: incomplete backups, a final
    /// step that did not end.
    QString leftoverNotes() const;
    void visit(const QString &dataFolder, const QString &folder, RebuildOutcome &outcome);
    /// Reads a movement folder's two tables under the names DUV gives them;
    /// false, with nothing said, when either cannot be read as a table.
    bool readMovement(const QString &folderPath);
    /// Reads them under the names found without regard to case; false, with
    /// the failure counted and told, when one cannot be read.
    bool visitFound(const QString &dataFolder, const QString &folder, RebuildOutcome &outcome);
    bool appendTaxpayer();
    bool appendPeriod(int sequence);
    void tidy(Table &table);
    /// Closes both lists without saving them and forgets their files.
    void dropLists();

    RebuildEvents &m_events;
    RebuildInputs m_inputs;
    /// The clean VersaoDados.cds, a movement folder's identification and
    /// assessment tables, and the two lists.
    Table m_version;
    Table m_identification;
    Table m_assessment;
    Table m_taxpayers;
    Table m_periods;
    /// The rows read from a movement folder's tables: their first.
    TableCursor m_identificationRow{m_identification};
    TableCursor m_assessmentRow{m_assessment};
    /// Each unique index of the taxpayer list (its fields' positions) and
    /// the keys of the rows this run stored in it.
    struct TaxpayerKey
    {
        QList<int> fields;
        QSet<QString> stored;
    };
    std::vector<TaxpayerKey> m_taxpayerKeys;
    QString m_taxpayersFile;
    QString m_periodsFile;
    /// Of the current run: incomplete backups found, the note on a final
    /// step an earlier repair did not end, and whether a table was replaced.
    QStringList m_incomplete;
    QString m_unfinishedNote;
    bool m_replaceStarted = false;
};

} // namespace repair
