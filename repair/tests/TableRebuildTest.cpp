/*
 * Runs the table repair on throwaway installations and compares what it leaves behind with what
 * went in: list rows, byte snapshots, event order and the Portuguese texts. A test typically
 * builds an installation, damages or renames files in it, and only then starts the repair, since
 * the list of folders to walk is read at that moment. The shared fixture turns a stop into a
 * stored text, so success is judged by that text being empty as well as by the outcome. The
 * program has a second role: started with `--repair-until` it repairs a given folder as a child
 * process and pauses at a chosen event, so that a test can kill it midway and let a later repair
 * find the remains.
 */
#include "TableRebuild.h"

#include "CaseInsensitiveName.h"
#include "ChildRole.h"
#include "DemoInstallation.h"
#include "TestFiles.h"
#include "DuvError.h"
#include "DuvNames.h"
#include "FileSystem.h"
#include "Processes.h"
#include "RepairLock.h"
#include "SmallDisk.h"
#include "Table.h"
#include "TableCursor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

using namespace Qt::Literals::StringLiterals;
using repair::RebuildEvents;
using repair::RebuildInputs;
using repair::RebuildOutcome;
using repair::RepairLock;
using repair::TableRebuild;

namespace {

/// Records what the rebuild told its window, in order.
struct RecordedEvents : RebuildEvents
{
    // Messages go to a list of their own and leave no entry in `log`, so the event order recorded
    // there does not change with the number of tables that failed.
    void message(const QString &text) override { messages << text; }
    void busyStarted() override { log << u"busy"_s; }
    void busyEnded() override { log << u"idle"_s; }
    // Keeps just the latest pair. A test compares the two numbers after the run: they are equal
    // when the walk got to the last name of its list.
    void folderVisited(int done, int total) override
    {
        lastDone = done;
        lastTotal = total;
    }
    // Stores the text and also marks its place in `log`, so a test can see that it comes before
    // "idle" and the sound.
    void closingText(const QString &text) override
    {
        closing = text;
        log << u"closing"_s;
    }
    // Name and event form one entry, for example "sound Success.wav", so a single list comparison
    // checks both which sound was played and when.
    void playSound(const QString &name) override { log << u"sound "_s + name; }
    // The three table events are left out of `log`. They matter to PausingEvents, which uses them
    // as points to stop at; recording them here would change the short sequences the tests expect.
    void tableKept(const QString &) override {}
    void tablesWritten() override {}
    void tableReplaced(const QString &) override {}

    QStringList log;
    /// The messages shown, in order, the closing message included.
    QStringList messages;
    QString closing;
    int lastDone = 0;
    int lastTotal = 0;
};

/// A demo installation and the repair tool's own folder (with its CFOP
/// table, told apart by its one row "9999"), and a repair ready to run on
/// them.
struct Installation
{
    // Writes two separate trees: DUV's folder with Dados in it, and the tool's folder with nothing
    // but its CFOP.cds. The options decide the contents once, here; a test that needs another data
    // version or number of periods has to pass them in, and changes files afterwards for anything
    // else.
    explicit Installation(DemoInstallation::Options options = smallOptions())
    {
        summary = DemoInstallation::write(duvDir.path(), options);
        Table cfop({FieldDef::string(u"CFOP"_s, 4), FieldDef::string(u"Descricao"_s, 200),
                    FieldDef::string(u"Tipo"_s, 1)});
        TableCursor cfopCursor(cfop);
        cfopCursor.append();
        cfopCursor.field(0).setText(u"9999"_s);
        cfopCursor.post();
        cfop.saveToFile(QDir(programDir.path()).filePath(u"CFOP.cds"_s));
    }

    // Three taxpayers with 1 to 3 periods each give between 3 and 9 movement folders, so tests
    // take the count from `summary`. Where a fixed count is needed, the test sets `minPeriods` and
    // `maxPeriods` to the same number.
    static DemoInstallation::Options smallOptions()
    {
        DemoInstallation::Options options;
        options.taxpayers = 3;
        options.minPeriods = 1;
        options.maxPeriods = 3;
        options.minProducts = options.maxProducts = 0;
        return options;
    }

    QString data() const { return QDir(duvDir.path()).filePath(u"Dados"_s); }
    QString dataFile(const QString &name) const { return QDir(data()).filePath(name); }
    // With an empty name this is the path of cdsLimpos itself, which is how tests remove the
    // folder whole.
    QString clean(const QString &name) const
    {
        return QDir(data()).filePath(u"cdsLimpos/"_s + name);
    }
    // The name is looked up without regard to case, because the table on disk may be spelled
    // otherwise than in DuvNames. A test that removes or renames the file should ask for its path
    // first, while there is still a file to find. `movement` counts from 0 in the order of
    // `summary.movements`.
    QString movementFile(int movement, const QString &name) const
    {
        const QString folder = QDir(data()).filePath(summary.movements.at(movement).folderName);
        return CaseInsensitiveName::path(folder, name);
    }
    QString identification(int movement) const
    {
        return movementFile(movement, DuvNames::Identificacao);
    }

    /// Runs the repair (on DUV's folder, or on another); a stop is kept in
    /// `stopped`.
    RebuildOutcome run(const QString &folder = QString())
    {
        RebuildInputs inputs;
        inputs.duvFolder = folder.isEmpty() ? duvDir.path() : folder;
        inputs.programFolder = programDir.path();
        // The walk list is a picture of Dados at this moment. Folders a test adds or renames must
        // be there before this call, or the repair is not told of them.
        inputs.walk = TableRebuild::walkList(inputs.duvFolder);
        try {
            const RebuildOutcome outcome = rebuild.run(inputs);
            // The final message joins those sent as events, so a run without failures leaves
            // exactly one entry, the success message, and a run with two failing tables leaves
            // three.
            events.messages << outcome.message;
            return outcome;
        } catch (const DuvError &error) {
            // The text stays until another stop replaces it; a later run that succeeds does not
            // clear it. A test that runs the repair twice reads it after the first run too.
            stopped = error.message();
        }
        // After a stop the caller gets a default outcome, whose numbers describe no run. They mean
        // something only while `stopped` is empty.
        return {};
    }

    QTemporaryDir duvDir;
    QTemporaryDir programDir;
    DemoInstallation::Summary summary;
    // Must stand before `rebuild`, which is built from it. Members are made in the order they are
    // declared and destroyed in reverse, so the events exist before the rebuild does and outlive
    // it.
    RecordedEvents events;
    TableRebuild rebuild{events};
    QString stopped;
};

/// Changes a table file in place.
template <typename Change> void changeTable(const QString &fileName, Change change)
{
    // The whole table is read, handed to the callback and written over the same file. The callback
    // makes its own cursor and has to post its edits before it returns, because the save follows
    // at once.
    Table table = Table::fromFile(fileName);
    change(table);
    table.saveToFile(fileName);
}

// Gives one field's text for each row, in stored order, so a list comparison checks row count,
// order and values together. A row without a value appears as an empty text, which the tidy-up
// tests use to find empty rows.
QStringList column(const QString &fileName, const QString &field)
{
    Table table = Table::fromFile(fileName);
    TableCursor cursor(table);
    QStringList values;
    for (cursor.first(); !cursor.eof(); cursor.next())
        values << cursor.field(field).text();
    return values;
}

// The repair shows paths with the platform's own separators, so expected texts are converted the
// same way: on Windows "a/b" becomes "a\b", elsewhere nothing changes.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

/// The child's role: repairs `duvFolder` and, at the first event of the
/// step named, says so and waits to be killed ("backup": one table kept in
/// the backup; "walk": a folder visited; "replace": every new table
/// written, none in place; "renamed": one table in place).
class PausingEvents : public RebuildEvents
{
public:
    explicit PausingEvents(QByteArray step) : m_step(std::move(step)) {}
    void message(const QString &) override {}
    void busyStarted() override {}
    void busyEnded() override {}
    void closingText(const QString &) override {}
    void playSound(const QString &) override {}
    void tableKept(const QString &) override { reached("backup"); }
    void folderVisited(int, int) override { reached("walk"); }
    void tablesWritten() override { reached("replace"); }
    void tableReplaced(const QString &) override { reached("renamed"); }

private:
    // Each event calls this with its own step name, and those that differ from the chosen one pass
    // straight through. With "walk", for instance, the backup's events go by first and the pause
    // comes at the first folder. A name that matches no event lets the repair run to its end.
    void reached(const QByteArray &step)
    {
        // The text has to match what the parent test waits for, "pausa: " followed by the step.
        // The joined bytes are a temporary that lives until the call is over, so the pointer is
        // good for as long as the child waits.
        if (step == m_step)
            ChildRole::reportAndWait(("pausa: " + step).constData());
    }
    QByteArray m_step;
};

// Runs in the child process. Exit code 2 means the repair stopped with an error and 0 that it ran
// through; a child that reaches either did not pause at the step, or was let go after it, since a
// paused one is killed from outside.
int repairUntil(const QByteArray &step, const QString &duvFolder, const QString &programFolder)
{
    PausingEvents events(step);
    TableRebuild rebuild(events);
    try {
        // The inputs are filled by position: DUV's folder, the tool's folder, the walk list. The
        // first two are both strings, so the compiler would not notice if they were swapped.
        rebuild.run({duvFolder, programFolder, TableRebuild::walkList(duvFolder)});
    } catch (const DuvError &) {
        return 2;
    }
    return 0;
}

/// The name SafeFileWriter gives a temporary file of `target` written by
/// process `pid` of this computer.
QString temporaryName(const QString &target, qint64 pid)
{
    // The computer is represented by the first 8 hexadecimal digits of the SHA-1 of its name, that
    // is, the first 4 bytes of the hash. The writer's id and the computer stand side by side in
    // the name, as a process id says something only on the machine it belongs to.
    const QByteArray computer =
        QCryptographicHash::hash(QSysInfo::machineHostName().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(8);
    // For target "X.cds" and process 42 this gives "X.cds.~duv-42-", the 8 digits, then
    // "-abc123.tmp". Both `arg` calls apply to the literal alone and the target is put in front
    // afterwards, so a percent sign in a folder name is left as it is.
    return target + u".~duv-%1-%2-abc123.tmp"_s.arg(pid).arg(QString::fromLatin1(computer));
}

/// A process id that no process has.
qint64 deadProcess()
{
    // Starts 3647 below the largest signed 32-bit number, where ids are rarely in use, and counts
    // down past any that happens to be running.
    qint64 pid = 2147480000;
    while (Processes::isRunning(pid))
        --pid;
    return pid;
}

} // namespace

// Qt Test calls the private slots in the order declared here. A slot whose name ends in `_data`
// fills a table for the slot it is named after, which then runs once for each row; the names in
// QFETCH have to match those given to `addColumn`. Each test makes its own installation, so none
// depends on what another left.
class TableRebuildTest : public QObject
{
    Q_OBJECT

private slots:
    void periodoAnterior_data();
    void periodoAnterior();
    void rebuildsListsFromMovementFolders();
    void tablesSpelledOtherwiseAreRead_data();
    void tablesSpelledOtherwiseAreRead();
    void walkPassesOverStrayFolders_data();
    void walkPassesOverStrayFolders();
    void threeFoldersOfOneTaxpayer();
    void rowsDroppedLeaveSequenceGaps_data();
    void rowsDroppedLeaveSequenceGaps();
    void failingTablesAreCountedAndNamed();
    void tidyRemovesEmptyRowsInARow();
    void closingSavesOnlyChangedLists();
    void dataVersionChoosesCfop_data();
    void dataVersionChoosesCfop();
    void stopsEndBusyState_data();
    void stopsEndBusyState();
    void fullDiskAtEachSave();
    void readOnlyDiskIsNamed();
    void failedFinalStepPutsTablesBack();
    void backupKeepsReplacedTables();
    void symbolicLinkStopsBeforeReplacing_data();
    void symbolicLinkStopsBeforeReplacing();
    void overlongValuesDropTheRow_data();
    void overlongValuesDropTheRow();
    void incompleteBackupIsNamed();
    void folderNamesThatAreNotUtf8_data();
    void folderNamesThatAreNotUtf8();
    void walkListLeavesHiddenFoldersOut();
    void damagedCleanCopyStopsBeforeReplacing_data();
    void damagedCleanCopyStopsBeforeReplacing();
    void linkedFolderIsRefused_data();
    void linkedFolderIsRefused();
    void killedRepairIsNamedByTheNext_data();
    void killedRepairIsNamedByTheNext();
    void unreadableJournalIsNamed();
    void repairTakesTheLock_data();
    void repairTakesTheLock();
    void refusedFolderGetsNoLock();
};

// A period is two digits of month and four of year. The rows cover the places where simple
// subtraction goes wrong: 10 - 1 has to become "09" with its zero, 11 - 1 has to keep the zero of
// "10", and month 01 has to become 12 with 2004 turned into 2003.
void TableRebuildTest::periodoAnterior_data()
{
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("previous"); // null: the rule fails
    QTest::newRow("May") << u"052004"_s << u"042004"_s;
    QTest::newRow("November keeps the 0") << u"112004"_s << u"102004"_s;
    QTest::newRow("October") << u"102004"_s << u"092004"_s;
    QTest::newRow("December") << u"122004"_s << u"112004"_s;
    QTest::newRow("January goes back a year") << u"012004"_s << u"122003"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("month not a number") << u"ab2004"_s << QString();
    // The month is January, so the year has to be counted back as well, and here it is no number.
    QTest::newRow("year not a number") << u"01abcd"_s << QString();
}

// A null `previous` stands for "no result expected", apart from any real period text. The fallback
// text in the last comparison makes a missing result show up as a readable difference, where
// `value()` would throw.
void TableRebuildTest::periodoAnterior()
{
    QFETCH(QString, period);
    QFETCH(QString, previous);
    const std::optional<QString> result = TableRebuild::previousPeriod(period);
    if (previous.isNull())
        QVERIFY(!result);
    else
        QCOMPARE(result.value_or(u"<falhou>"_s), previous);
}

// The plain case: an undamaged installation is repaired, then both lists are read back from disk
// and compared field by field with the movement folders they were built from.
void TableRebuildTest::rebuildsListsFromMovementFolders()
{
    Installation inst;
    const RebuildOutcome outcome = inst.run();
    QCOMPARE(inst.stopped, QString());
    QCOMPARE(outcome.failures, 0);
    QCOMPARE(outcome.sequence, int(inst.summary.movements.size()));
    // One message in all: a table that could not be loaded would have added its own before the
    // final one.
    QCOMPARE(inst.events.messages, QStringList{TableRebuild::SuccessMessage});
    // Fixes the order a window depends on: the closing text arrives while the busy state lasts,
    // and the sound comes after it has ended.
    QCOMPARE(inst.events.log,
             (QStringList{u"busy"_s, u"closing"_s, u"idle"_s, u"sound Success.wav"_s}));
    QVERIFY(inst.events.closing.startsWith(TableRebuild::ClosingText));

    // One taxpayer row per registration, from its first folder, every field
    // of the identification table carried over with its null state.
    Table taxpayers = Table::fromFile(inst.dataFile(u"Contribuintes.cds"_s));
    TableCursor taxpayersCursor(taxpayers);
    QCOMPARE(taxpayers.rowCount(), 3);
    // Goes over folders, not taxpayers, so a taxpayer with 3 folders has the same row checked 3
    // times, once against each identification table.
    for (const DemoInstallation::Movement &m : inst.summary.movements) {
        QVERIFY(taxpayersCursor.locate(u"Insc_Estadual", m.registration));
        Table ident = Table::fromFile(CaseInsensitiveName::path(
            QDir(inst.data()).filePath(m.folderName), DuvNames::Identificacao));
        // A new cursor already stands on the first row, so a table's first row can be read without
        // calling `first()`. The helpers that edit an identification table count on this too.
        TableCursor identCursor(ident);
        QCOMPARE(taxpayersCursor.field(u"Nome_Contribuinte").text(), m.taxpayerName);
        QCOMPARE(taxpayersCursor.field(u"CaixaPostal").value(),
                 identCursor.field(u"Caixa_Postal").value());
        QCOMPARE(taxpayersCursor.field(u"Email_Contador").value(),
                 identCursor.field(u"E_mail_Cont").value());
        QCOMPARE(taxpayersCursor.field(u"Telefone02_Contador").isNull(),
                 identCursor.field(u"Telefone2").isNull());
        // These two fields are not taken from the identification table: one is given the fixed
        // value 1, the other stays null.
        QCOMPARE(taxpayersCursor.field(u"CFOP_Prep_Bilhete_BPF").value(), QVariant(qint64(1)));
        QVERIFY(taxpayersCursor.field(u"Varneto").isNull());
    }

    // One period row per folder, in walk order, numbered from 1.
    Table periods = Table::fromFile(inst.dataFile(u"Movimento.cds"_s));
    TableCursor periodsCursor(periods);
    QCOMPARE(periods.rowCount(), int(inst.summary.movements.size()));
    int sequence = 0;
    for (periodsCursor.first(); !periodsCursor.eof(); periodsCursor.next()) {
        const DemoInstallation::Movement &m = inst.summary.movements.at(sequence);
        // The folder `m` was fetched with the old value and the comparison then raises it: folder
        // 0 is checked against number 1. From here on in the loop the folder's index is `sequence
        // - 1`.
        QCOMPARE(periodsCursor.field(u"SEQUENCIAL").integer(), ++sequence);
        QCOMPARE(periodsCursor.field(u"INSCRICAOESTADUAL").text(), m.registration);
        QCOMPARE(periodsCursor.field(u"Periodo_Fiscal").text(), m.period);
        QCOMPARE(periodsCursor.field(u"Periodo_Fiscal_Anterior").text(),
                 TableRebuild::previousPeriod(m.period).value());
        QVERIFY(periodsCursor.field(u"STATUS").isNull());
        Table assessment =
            Table::fromFile(inst.movementFile(sequence - 1, DuvNames::ApuracaoCreditoImposto));
        TableCursor assessmentCursor(assessment);
        QCOMPARE(periodsCursor.field(u"Saldo_Credor_Anterior").value(),
                 assessmentCursor.field(u"Saldo_Credor_PF_Anterior").value());
        Table ident = Table::fromFile(inst.identification(sequence - 1));
        TableCursor identCursor(ident);
        QCOMPARE(periodsCursor.field(u"DATA_FINAL").value(),
                 identCursor.field(u"Data_Final").value());
        QCOMPARE(periodsCursor.field(u"ARQUIVOMAG").text(),
                 identCursor.field(u"Codigo_FinalidadeArquivo").text());
    }
    // The walk reached the last name of the list ("cdsLimpos").
    QCOMPARE(inst.events.lastDone, inst.events.lastTotal);
}

void TableRebuildTest::tablesSpelledOtherwiseAreRead_data()
{
    QTest::addColumn<QString>("identification");
    QTest::addColumn<QString>("assessment");
    QTest::newRow("as the repair spells it")
        << u"Identificacao.cds"_s << DuvNames::ApuracaoCreditoImposto;
    QTest::newRow("capitals") << u"IDENTIFICACAO.CDS"_s << u"APURACAOCREDITOIMPOSTO.CDS"_s;
    QTest::newRow("assessment in small letters")
        << DuvNames::Identificacao << u"apuracaocreditoimposto.cds"_s;
}

// Spells the two tables of the last folder in other ways and expects the same values in the period
// row. The tables are read into memory first, so the expected values do not depend on finding the
// files again under their new names.
void TableRebuildTest::tablesSpelledOtherwiseAreRead()
{
    QFETCH(QString, identification);
    QFETCH(QString, assessment);
    Installation inst;
    // The last folder's tables, renamed: a folder copied from elsewhere.
    const int last = int(inst.summary.movements.size()) - 1;
    const QString folder = QDir(inst.data()).filePath(inst.summary.movements.at(last).folderName);
    Table ident = Table::fromFile(inst.identification(last));
    TableCursor identCursor(ident);
    Table apuracao = Table::fromFile(inst.movementFile(last, DuvNames::ApuracaoCreditoImposto));
    TableCursor apuracaoCursor(apuracao);
    // Each rename goes by way of a neutral name. Where the file system ignores case, a new
    // spelling of the same name already "exists", and a direct rename could be refused or do
    // nothing. The old path is looked up before the file moves.
    QVERIFY(QFile::rename(inst.identification(last), folder + u"/x"_s));
    QVERIFY(QFile::rename(folder + u"/x"_s, QDir(folder).filePath(identification)));
    QVERIFY(
        QFile::rename(inst.movementFile(last, DuvNames::ApuracaoCreditoImposto), folder + u"/y"_s));
    QVERIFY(QFile::rename(folder + u"/y"_s, QDir(folder).filePath(assessment)));

    const RebuildOutcome outcome = inst.run();
    QCOMPARE(inst.stopped, QString());
    QCOMPARE(outcome.failures, 0);
    QCOMPARE(inst.events.messages, QStringList{TableRebuild::SuccessMessage});
    Table periods = Table::fromFile(inst.dataFile(u"Movimento.cds"_s));
    TableCursor periodsCursor(periods);
    // Numbers start at 1, so the folder at index `last` has the number `last + 1`.
    QVERIFY(periodsCursor.locate(u"SEQUENCIAL", QVariant(last + 1)));
    QCOMPARE(periodsCursor.field(u"DATA_FINAL").value(), identCursor.field(u"Data_Final").value());
    QCOMPARE(periodsCursor.field(u"Saldo_Credor_Anterior").value(),
             apuracaoCursor.field(u"Saldo_Credor_PF_Anterior").value());
}

// The names put the stray folders at different places in the sorted walk, before and after the
// movement folders, so that passing over one is tested at the start, near the movements and at the
// end.
void TableRebuildTest::walkPassesOverStrayFolders_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::newRow("sorts first") << QStringList{u"0Backup"_s};
    QTest::newRow("17 and a user's copy") << QStringList{u"17_old"_s, u"180_copia de dados"_s};
    QTest::newRow("after the movements") << QStringList{u"Backup"_s, u"zz"_s};
}

// A folder that is no movement may neither use up a sequence number nor add a row: both counts
// must equal the number of movement folders. The strays are made before the run, which reads the
// folder list as it starts.
void TableRebuildTest::walkPassesOverStrayFolders()
{
    QFETCH(QStringList, folders);
    Installation inst;
    for (const QString &folder : folders)
        QVERIFY(QDir(inst.data()).mkdir(folder));
    const RebuildOutcome outcome = inst.run();
    QCOMPARE(inst.stopped, QString());
    QCOMPARE(outcome.sequence, int(inst.summary.movements.size()));
    const QStringList registrations =
        column(inst.dataFile(u"Movimento.cds"_s), u"INSCRICAOESTADUAL"_s);
    QCOMPARE(registrations.size(), inst.summary.movements.size());
}

void TableRebuildTest::threeFoldersOfOneTaxpayer()
{
    DemoInstallation::Options options = Installation::smallOptions();
    options.taxpayers = 1;
    options.minPeriods = options.maxPeriods = 3;
    Installation inst(options);
    // The first folder carries a name of its own, so the row is seen to come
    // from it.
    changeTable(inst.identification(0), [](Table &t) {
        TableCursor tCursor(t);
        tCursor.edit();
        tCursor.field(u"Nome_Contribuinte").setText(u"Primeira pasta"_s);
        tCursor.post();
    });
    inst.run();
    // Three folders of one registration give a single taxpayer row, while each still has a period
    // row of its own. Had a later folder overwritten the row, the name from the demo data would
    // show here.
    QCOMPARE(column(inst.dataFile(u"Contribuintes.cds"_s), u"Nome_Contribuinte"_s),
             QStringList{u"Primeira pasta"_s});
    QCOMPARE(column(inst.dataFile(u"Movimento.cds"_s), u"SEQUENCIAL"_s),
             (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    QCOMPARE(inst.events.messages, QStringList{TableRebuild::SuccessMessage});
}

// An emptied identification table leaves the folder with neither a registration nor a period, so
// both of its rows are lost and names B and C remain. A period text that is no number costs the
// period row alone: the taxpayer row does not need it, and A stays.
void TableRebuildTest::rowsDroppedLeaveSequenceGaps_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("taxpayerNames");
    QTest::newRow("empty identification table") << u"empty"_s << QStringList{u"B"_s, u"C"_s};
    QTest::newRow("period text no number") << u"period"_s << QStringList{u"A"_s, u"B"_s, u"C"_s};
}

void TableRebuildTest::rowsDroppedLeaveSequenceGaps()
{
    QFETCH(QString, change);
    QFETCH(QStringList, taxpayerNames);
    DemoInstallation::Options options = Installation::smallOptions();
    options.minPeriods = options.maxPeriods = 1;
    Installation inst(options);
    const char16_t *names[] = {u"A", u"B", u"C"};
    // With one period for each taxpayer, folder i is the only folder of its taxpayer, so the
    // letters A, B and C tell which folder a stored row came from.
    for (int i = 0; i < 3; ++i) {
        changeTable(inst.identification(i), [&](Table &t) {
            TableCursor tCursor(t);
            tCursor.edit();
            tCursor.field(u"Nome_Contribuinte").setText(QString::fromUtf16(names[i]));
            tCursor.post();
        });
    }
    changeTable(inst.identification(0), [&](Table &t) {
        TableCursor tCursor(t);
        if (change == u"empty"_s) {
            t.emptyTable();
        } else {
            tCursor.edit();
            tCursor.field(u"Periodo_Fiscal").setText(u"ab2004"_s);
            tCursor.post();
        }
    });
    const RebuildOutcome outcome = inst.run();
    QCOMPARE(outcome.failures, 0);
    // Counts the folders that took a number, not the rows kept: 3 here, although the list holds
    // just numbers 2 and 3. Neither kind of dropped row is a failure.
    QCOMPARE(outcome.sequence, 3);
    // The first folder's period row is dropped, its number stays used; a
    // taxpayer row with an empty registration is removed by the tidy-up.
    QCOMPARE(column(inst.dataFile(u"Movimento.cds"_s), u"SEQUENCIAL"_s),
             (QStringList{u"2"_s, u"3"_s}));
    QStringList stored = column(inst.dataFile(u"Contribuintes.cds"_s), u"Nome_Contribuinte"_s);
    // Sorted because this test is about which taxpayers are kept, not about their order.
    stored.sort();
    QCOMPARE(stored, taxpayerNames);
    QCOMPARE(inst.events.messages, QStringList{TableRebuild::SuccessMessage});
}

// Breaks two folders in two ways, a table that is no table and a table that is missing, and
// expects the repair to go on, name both and save the rest. With failures the lists are stored but
// the tidy-up is left out, which the planted empty row shows.
void TableRebuildTest::failingTablesAreCountedAndNamed()
{
    Installation inst;
    QVERIFY(inst.summary.movements.size() >= 3);
    // The second table of one folder is damaged, the first of another is
    // missing.
    QVERIFY(TestFiles::writeBytes(inst.movementFile(0, DuvNames::ApuracaoCreditoImposto),
                                  "nao e uma tabela"));
    // The path is taken before the file is removed, while its spelling on disk can still be looked
    // up.
    const QString missing = inst.identification(2);
    QVERIFY(QFile::remove(missing));
    // An empty row that a tidy-up would remove.
    changeTable(inst.clean(u"Movimento.cds"_s), [](Table &t) {
        TableCursor tCursor(t);
        tCursor.append();
        tCursor.post();
    });

    const RebuildOutcome outcome = inst.run();
    QCOMPARE(outcome.failures, 2);
    // The messages come in walk order, the summary with the count last. The missing table is named
    // in the repair's own spelling, "Identificacao.cds", since there is no file whose spelling
    // could be shown.
    QCOMPARE(
        inst.events.messages,
        (QStringList{u"Erro: Não carreguei "_s +
                         native(inst.movementFile(0, DuvNames::ApuracaoCreditoImposto)),
                     u"Erro: Não carreguei "_s +
                         native(QDir(QFileInfo(missing).path()).filePath(u"Identificacao.cds"_s)),
                     u"2"_s + TableRebuild::FailureMessage}));
    QCOMPARE(inst.events.log.last(), u"sound Error.wav"_s);
    // The closing text names the folders, not only how many.
    QVERIFY2(inst.events.closing.contains(u"Pastas de movimento que não puderam ser lidas (2): "_s +
                                          inst.summary.movements.at(0).folderName + u", "_s +
                                          inst.summary.movements.at(2).folderName + u"."_s),
             qPrintable(inst.events.closing));
    // Saved, but not tidied: the clean copy's empty row stays.
    const QStringList registrations =
        column(inst.dataFile(u"Movimento.cds"_s), u"INSCRICAOESTADUAL"_s);
    // With 5 folders, for example, 5 - 2 failed + 1 empty row makes 4. The empty row comes first,
    // because the list starts from the clean copy and the rebuilt rows are added after it.
    QCOMPARE(registrations.size(), inst.summary.movements.size() - 2 + 1);
    QCOMPARE(registrations.first(), QString());
}

// Two empty rows stand side by side and one stands alone after a filled row. When a row is deleted
// the next one moves into its place, so a loop that steps on after each delete would leave the
// second of the pair.
void TableRebuildTest::tidyRemovesEmptyRowsInARow()
{
    Installation inst;
    changeTable(inst.clean(u"Movimento.cds"_s), [](Table &t) {
        TableCursor tCursor(t);
        for (const QString &registration : {QString(), QString(), u"18000000000001"_s, QString()}) {
            tCursor.append();
            tCursor.field(u"INSCRICAOESTADUAL").setText(registration);
            tCursor.post();
        }
    });
    inst.run();
    const QStringList registrations =
        column(inst.dataFile(u"Movimento.cds"_s), u"INSCRICAOESTADUAL"_s);
    // The rebuilt rows plus the one filled row of the clean copy; the three empty ones are gone.
    QCOMPARE(registrations.size(), inst.summary.movements.size() + 1);
    QVERIFY(!registrations.contains(QString()));
    QCOMPARE(registrations.first(), u"18000000000001"_s);
    // What the window shows is what was saved.
    QCOMPARE(inst.rebuild.periods().rowCount(), registrations.size());
}

// Checks that `saveChangedLists` writes and closes just the lists edited since the repair. A file
// is removed on purpose and used as a probe: if its list were written without need, the file would
// be back.
void TableRebuildTest::closingSavesOnlyChangedLists()
{
    Installation inst;
    inst.run();
    QCOMPARE(inst.events.messages, QStringList{TableRebuild::SuccessMessage});
    QCOMPARE(inst.rebuild.taxpayersFile(), inst.dataFile(u"Contribuintes.cds"_s));
    QCOMPARE(inst.rebuild.periodsFile(), inst.dataFile(u"Movimento.cds"_s));
    const QMap<QString, QByteArray> repaired = TestFiles::snapshot(inst.data());

    // Nothing changed since the repair: nothing written, nothing closed.
    QVERIFY(QFile::remove(inst.dataFile(u"Contribuintes.cds"_s)));
    inst.rebuild.saveChangedLists();
    QVERIFY(!QFile::exists(inst.dataFile(u"Contribuintes.cds"_s)));
    QVERIFY(inst.rebuild.taxpayers().isActive());
    QVERIFY(inst.rebuild.periods().isActive());

    // A period removed (as in the grid): only that list is written, then closed.
    Table &periods = inst.rebuild.periods();
    TableCursor periodsCursor(periods);
    const int rows = periods.rowCount();
    periodsCursor.first();
    periodsCursor.deleteRow();
    inst.rebuild.saveChangedLists();
    QVERIFY(!periods.isActive());
    QVERIFY(inst.rebuild.taxpayers().isActive());
    QVERIFY(!QFile::exists(inst.dataFile(u"Contribuintes.cds"_s)));
    QCOMPARE(Table::fromFile(inst.dataFile(u"Movimento.cds"_s)).rowCount(), rows - 1);
    QVERIFY(TestFiles::snapshot(inst.data()).value(u"Movimento.cds"_s) !=
            repaired.value(u"Movimento.cds"_s));

    // Closing the other list writes nothing.
    const QMap<QString, QByteArray> saved = TestFiles::snapshot(inst.data());
    // Closing a table by itself saves nothing; the writing is done by `saveChangedLists`.
    inst.rebuild.taxpayers().close();
    QCOMPARE(TestFiles::snapshot(inst.data()), saved);
}

// The two texts are joined and read as one number: "1" and "4" give 14, "1" and "10" give 110.
// Below 15 the tool's own CFOP.cds is used, from 15 on the one in cdsLimpos. The last row shows
// that 110 is compared as a whole number and counts as newer than 15, not older.
void TableRebuildTest::dataVersionChoosesCfop_data()
{
    QTest::addColumn<QString>("versao");
    QTest::addColumn<QString>("release");
    QTest::addColumn<bool>("toolCfop");
    QTest::newRow("14") << u"1"_s << u"4"_s << true;
    QTest::newRow("15") << u"1"_s << u"5"_s << false;
    QTest::newRow("20") << u"2"_s << u"0"_s << false;
    QTest::newRow("110") << u"1"_s << u"10"_s << false;
}

void TableRebuildTest::dataVersionChoosesCfop()
{
    QFETCH(QString, versao);
    QFETCH(QString, release);
    QFETCH(bool, toolCfop);
    DemoInstallation::Options options = Installation::smallOptions();
    options.versao = versao;
    options.release = release;
    Installation inst(options);
    // Read before the run, so the expectation does not depend on anything the repair does. The
    // comparison is of bytes: whichever table is chosen has to arrive as an exact copy.
    const QByteArray cleanCfop = TestFiles::readBytes(inst.clean(u"CFOP.cds"_s));
    inst.run();
    QCOMPARE(inst.stopped, QString());
    const QByteArray expected =
        toolCfop ? TestFiles::readBytes(QDir(inst.programDir.path()).filePath(u"CFOP.cds"_s))
                 : cleanCfop;
    QCOMPARE(TestFiles::readBytes(inst.dataFile(u"CFOP.cds"_s)), expected);
}

// `damage` is a keyword the test turns into a change of files, options or path; `messagePart` is
// the piece of the stop text that tells this cause from the others. A missing version table and an
// empty cdsLimpos share one text, as the version is what is missed in both.
void TableRebuildTest::stopsEndBusyState_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("messagePart");
    QTest::newRow("no VersaoDados.cds in cdsLimpos")
        << u"noVersion"_s << u"Não há versão dos dados"_s;
    QTest::newRow("damaged clean VersaoDados.cds")
        << u"damagedVersion"_s << u"VersaoDados.cds\": o arquivo está danificado"_s;
    QTest::newRow("data version no number") << u"version"_s << u"\"1x\""_s;
    QTest::newRow("damaged list without clean copy")
        << u"damagedList"_s << u"Contribuintes.cds\" não pode ser aberta"_s;
    QTest::newRow("empty cdsLimpos") << u"emptyClean"_s << u"Não há versão dos dados"_s;
    QTest::newRow("no cdsLimpos") << u"noClean"_s << u"cdsLimpos\" não existe"_s;
    QTest::newRow("cdsLimpos is a file") << u"cleanFile"_s << u"cdsLimpos\" não é uma pasta"_s;
    QTest::newRow("no Dados folder") << u"noData"_s << u"não tem a pasta Dados"_s;
    QTest::newRow("Dados is a file") << u"dataFile"_s << u"Dados\" não é uma pasta"_s;
    QTest::newRow("DUV folder missing") << u"noDuv"_s << u"nada\" não existe"_s;
    QTest::newRow("duv.exe given for the folder")
        << u"program"_s << u"duv.exe\" é o programa do DUV"_s;
}

// One body for all kinds of stop, as they share the same ending: busy state over, error sound,
// nothing replaced, no backup folder left and no list tied to a file. The snapshot is taken after
// the damage, so it shows what the repair itself changed.
void TableRebuildTest::stopsEndBusyState()
{
    QFETCH(QString, damage);
    QFETCH(QString, messagePart);
    DemoInstallation::Options options = Installation::smallOptions();
    // Has to happen before the installation is written, since the release goes into its version
    // table. Joined to the version digit it makes the "1x" that the message quotes.
    if (damage == u"version"_s)
        options.release = u"x"_s;
    Installation inst(options);
    if (damage == u"noVersion"_s)
        QVERIFY(QFile::remove(inst.clean(u"VersaoDados.cds"_s)));
    if (damage == u"damagedVersion"_s)
        QVERIFY(TestFiles::writeBytes(inst.clean(u"VersaoDados.cds"_s), QByteArray(40, 'x')));
    // The clean copy has to go first: while there is one, the repair starts from it. Without it
    // the live list is needed, and that is cut down to four bytes that make no table.
    if (damage == u"damagedList"_s) {
        QVERIFY(QFile::remove(inst.clean(u"Contribuintes.cds"_s)));
        QVERIFY(TestFiles::writeBytes(inst.dataFile(u"Contribuintes.cds"_s),
                                      QByteArray("\x96\x19\xE0\xBD", 4)));
    }
    // The three cases begin by removing cdsLimpos, and two of them then put something else in its
    // place: an empty folder or a plain file of the same name.
    if (damage == u"emptyClean"_s || damage == u"noClean"_s || damage == u"cleanFile"_s) {
        QVERIFY(QDir(inst.clean(QString())).removeRecursively());
        if (damage == u"emptyClean"_s)
            QVERIFY(QDir(inst.data()).mkdir(u"cdsLimpos"_s));
        if (damage == u"cleanFile"_s)
            QVERIFY(TestFiles::writeBytes(QDir(inst.data()).filePath(u"cdsLimpos"_s), "x"));
    }
    if (damage == u"noData"_s || damage == u"dataFile"_s) {
        QVERIFY(QDir(inst.data()).removeRecursively());
        if (damage == u"dataFile"_s)
            QVERIFY(TestFiles::writeBytes(inst.data(), "x"));
    }
    const QMap<QString, QByteArray> before = TestFiles::snapshot(inst.duvDir.path());

    QString duvFolder = inst.duvDir.path();
    // These two leave the installation whole and change just the path given to the repair: a
    // folder that does not exist, and the program file where the folder is expected.
    if (damage == u"noDuv"_s)
        duvFolder = QDir(duvFolder).filePath(u"nada"_s);
    if (damage == u"program"_s)
        duvFolder = QDir(duvFolder).filePath(u"duv.exe"_s);
    inst.run(duvFolder);
    QVERIFY2(inst.stopped.contains(messagePart), qPrintable(inst.stopped));
    // Words for people: the byte where a file went wrong is left out.
    QVERIFY2(!inst.stopped.contains(u"(byte"_s) && !inst.stopped.contains(u"nem binária"_s),
             qPrintable(inst.stopped));
    // The busy state ended before the error was reported, with the error
    // sound; no outcome.
    QCOMPARE(inst.events.log, (QStringList{u"busy"_s, u"idle"_s, u"sound Error.wav"_s}));
    QCOMPARE(inst.events.messages, QStringList());
    // Nothing live was replaced: every file of the installation is as it
    // was, and the backup made before the stop is gone (it held those same
    // tables).
    QCOMPARE(TestFiles::snapshot(inst.duvDir.path()), before);
    QCOMPARE(
        QDir(inst.duvDir.path()).entryList({u"Dados_antes_da_correcao_*"_s}, QDir::Dirs).size(), 0);
    QVERIFY2(!inst.stopped.contains(u"Dados_antes_da_correcao_"_s), qPrintable(inst.stopped));
    // The lists the window shows are saved nowhere: closing writes
    // nothing.
    QVERIFY(inst.rebuild.taxpayersFile().isEmpty());
    QVERIFY(inst.rebuild.periodsFile().isEmpty());
}

// Repeats the repair on a small disk with a little more room each time, until one run succeeds.
// Each run that fails must leave the live tables byte for byte as they were, whichever save the
// disk was full at.
void TableRebuildTest::fullDiskAtEachSave()
{
    SmallDisk disk(1024);
    if (!disk.isValid())
        QSKIP(qPrintable(disk.why()));
    const QString duv = disk.filePath(u"DUV"_s);
    QTemporaryDir programDir;
    bool sawStop = false;
    // From a disk that cannot hold the backup's first table to one that
    // holds everything, a page (4 KB) more each time: the disk fills at each
    // of the backup's and the final step's saves in turn.
    for (qint64 free = 0;; free += 4096) {
        // The order matters: the last round's files and the filler go first, so the new
        // installation has room; then it is written and its snapshot taken; last the disk is
        // filled until `free` bytes remain. The filler's removal is not checked, as there is none
        // in the first round.
        QVERIFY(QDir(duv).removeRecursively());
        QFile::remove(disk.filePath(u".filler"_s));
        DemoInstallation::write(duv, Installation::smallOptions());
        const QMap<QString, QByteArray> before =
            TestFiles::snapshot(QDir(duv).filePath(u"Dados"_s));
        QVERIFY(disk.fill(free));

        RecordedEvents events;
        TableRebuild rebuild(events);
        RebuildOutcome outcome;
        try {
            outcome = rebuild.run({duv, programDir.path(), TableRebuild::walkList(duv)});
        } catch (const repair::RepairStopped &error) {
            sawStop = true;
            const QString message = error.message();
            // The cause has to be given in Portuguese; the system's own English words must not get
            // through.
            QVERIFY2(message.contains(u"disco cheio"_s), qPrintable(message));
            QVERIFY2(!message.contains(u"No space"_s), qPrintable(message));
            // Every live table as it was, nothing left half done.
            QCOMPARE(TestFiles::snapshot(QDir(duv).filePath(u"Dados"_s)), before);
            // Nothing was replaced: no backup is left.
            QCOMPARE(QDir(duv).entryList({u"Dados_antes_da_correcao_*"_s}, QDir::Dirs).size(), 0);
            QVERIFY2(!message.contains(u"foram guardadas na pasta"_s), qPrintable(message));
            QVERIFY(rebuild.periodsFile().isEmpty());
            continue;
        }
        // This run does not go through the fixture, so the final message is not added to the list:
        // an empty list means no table failed to load.
        QCOMPARE(events.messages, QStringList());
        QCOMPARE(outcome.message, TableRebuild::SuccessMessage);
        break;
    }
    // Guards against a disk that was never really full: without one stop along the way the loop
    // would have shown nothing.
    QVERIFY(sawStop);
}

void TableRebuildTest::readOnlyDiskIsNamed()
{
    SmallDisk disk(1024);
    if (!disk.isValid())
        QSKIP(qPrintable(disk.why()));
    const QString duv = disk.filePath(u"DUV"_s);
    DemoInstallation::write(duv, Installation::smallOptions());
    // Comes after the installation is written, which needs a disk that still takes writes.
    if (!disk.makeReadOnly())
        QSKIP("the disk cannot be mounted read-only");
    RecordedEvents events;
    TableRebuild rebuild(events);
    try {
        rebuild.run({duv, QString(), TableRebuild::walkList(duv)});
        // Reached only if the repair did not stop, which would mean it took the disk for writable.
        QFAIL("nothing can be written");
    } catch (const repair::RepairStopped &error) {
#ifdef Q_OS_WIN
        // The small disk exists under Wine only, which reports a read-only
        // disk as a denied access (Windows itself says ERROR_WRITE_PROTECT).
        const QString cause = u"permissão negada (a pasta ou o arquivo não aceita gravação)"_s;
#else
        const QString cause = u"o disco é somente leitura"_s;
#endif
        QVERIFY2(error.message().contains(u": "_s + cause +
                                          u". Nenhuma tabela do DUV foi substituída."_s),
                 qPrintable(error.message()));
    }
}

// Fails at the last of the eight replacements, when there is the most to undo. The tables already
// in place must be put back, the journal must be gone, and the text must say that DUV is as
// before.
void TableRebuildTest::failedFinalStepPutsTablesBack()
{
    Installation inst;
    // The last table cannot be put in place (a folder stands where it
    // goes) after the seven before it were.
    QVERIFY(QFile::remove(inst.dataFile(u"Mascara.cds"_s)));
    QVERIFY(QDir(inst.data()).mkdir(u"Mascara.cds"_s));
    // This live table is made to differ from its clean copy. If the repair put the clean one in
    // place and did not take it back, the snapshots would differ.
    QVERIFY(TestFiles::writeBytes(inst.dataFile(u"Generico.cds"_s), "danificada"));
    const QMap<QString, QByteArray> before = TestFiles::snapshot(inst.data());
    inst.run();
    QVERIFY2(inst.stopped.contains(u"Não foi possível substituir a tabela \""_s +
                                   native(inst.dataFile(u"Mascara.cds"_s))),
             qPrintable(inst.stopped));
    QVERIFY2(inst.stopped.contains(u"o DUV está como antes da correção"_s),
             qPrintable(inst.stopped));
    const QStringList backups =
        QDir(inst.duvDir.path()).entryList({u"Dados_antes_da_correcao_*"_s}, QDir::Dirs);
    // Here the backup is kept and named, unlike after a stop that comes before any table was
    // replaced, because live tables were really exchanged for a time.
    QCOMPARE(backups.size(), 1);
    QVERIFY(inst.stopped.contains(backups.first()));
    QCOMPARE(TestFiles::snapshot(inst.data()), before);
    QCOMPARE(inst.events.log, (QStringList{u"busy"_s, u"idle"_s, u"sound Error.wav"_s}));
    QVERIFY(!QFileInfo::exists(QDir(inst.duvDir.path()).filePath(TableRebuild::JournalName)));
    // The rebuilt lists are not shown as if they were in place.
    QVERIFY(!inst.rebuild.taxpayers().isActive());
    QVERIFY(!inst.rebuild.periods().isActive());
}

void TableRebuildTest::backupKeepsReplacedTables()
{
    Installation inst;
    // The live tables differ from the clean copies, as damaged ones do.
    QVERIFY(TestFiles::writeBytes(inst.dataFile(u"Generico.cds"_s), "danificada"));
    const QMap<QString, QByteArray> before = TestFiles::snapshot(inst.data());
    inst.run();
    const QStringList backups =
        QDir(inst.duvDir.path()).entryList({u"Dados_antes_da_correcao_*"_s}, QDir::Dirs);
    QCOMPARE(backups.size(), 1);
    // The folder name ends in date and time to the second, as in
    // "Dados_antes_da_correcao_2020-01-02_03-04-05". Colons are left out, as Windows does not
    // allow them in names.
    QVERIFY(
        QRegularExpression(u"^Dados_antes_da_correcao_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d$"_s)
            .match(backups.first())
            .hasMatch());
    const QString backup = QDir(inst.duvDir.path()).filePath(backups.first());
    const QMap<QString, QByteArray> kept = TestFiles::snapshot(backup);
    QStringList expectedNames;
    for (const QString &name : DuvNames::CleanTables)
        expectedNames << name;
    QStringList keptNames = kept.keys();
    expectedNames.sort();
    keptNames.sort();
    // The backup holds the tables the repair replaces and nothing else: a movement folder copied
    // along would show up as extra keys.
    QCOMPARE(keptNames, expectedNames);
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        QCOMPARE(it.value(), before.value(it.key()));
    QVERIFY(inst.events.closing.contains(native(backup)));
    // The movement folders are untouched.
    const QMap<QString, QByteArray> after = TestFiles::snapshot(inst.data());
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        // Keys are paths relative to Dados, so a slash marks a file in a subfolder, and a
        // subfolder other than cdsLimpos is a movement folder.
        if (it.key().contains(u'/') && !it.key().startsWith(u"cdsLimpos"_s))
            QCOMPARE(after.value(it.key()), it.value());
    }
    // A second repair gets a folder of its own.
    inst.events.messages.clear();
    // This run can start within the same second as the first, whose name is just as fine as a
    // second; even so there must be two folders, not one written twice.
    inst.run();
    QCOMPARE(
        QDir(inst.duvDir.path()).entryList({u"Dados_antes_da_correcao_*"_s}, QDir::Dirs).size(), 2);
}

void TableRebuildTest::symbolicLinkStopsBeforeReplacing_data()
{
    QTest::addColumn<bool>("outside");
    QTest::newRow("to a file outside DUV's folder") << true;
    QTest::newRow("to a file inside Dados") << false;
}

// Moves the live table elsewhere and leaves a link under its name. The repair has to stop before
// replacing anything, with both link and target unchanged.
void TableRebuildTest::symbolicLinkStopsBeforeReplacing()
{
    QFETCH(bool, outside);
#ifdef Q_OS_WIN
    QSKIP("on Windows QFile::link makes a .lnk shortcut, which DUV and the file API do not "
          "follow, and a real symbolic link needs administrator rights");
#endif
    Installation inst;
    QTemporaryDir elsewhere;
    const QString target = outside ? elsewhere.filePath(u"Movimento.cds"_s)
                                   : inst.dataFile(u"Movimento_original.cds"_s);
    const QString live = inst.dataFile(u"Movimento.cds"_s);
    QVERIFY(QFile::rename(live, target));
    if (!QFile::link(target, live))
        QSKIP("symbolic links cannot be made here");
    // Read on its own because the target may lie outside the folder that the snapshot covers.
    const QByteArray targetBytes = TestFiles::readBytes(target);
    const QMap<QString, QByteArray> before = TestFiles::snapshot(inst.duvDir.path());
    inst.run();
    QVERIFY2(inst.stopped.contains(native(live)), qPrintable(inst.stopped));
    QVERIFY2(inst.stopped.contains(u"Nenhuma tabela do DUV foi substituída"_s),
             qPrintable(inst.stopped));
    QCOMPARE(inst.events.log, (QStringList{u"busy"_s, u"idle"_s, u"sound Error.wav"_s}));
    QCOMPARE(TestFiles::snapshot(inst.duvDir.path()), before);
    QCOMPARE(TestFiles::readBytes(target), targetBytes);
    // Moving a new file onto a link replaces the link and leaves its target old, so the bytes of
    // the target alone would not show that the link is still there.
    QVERIFY(QFileInfo(live).isSymLink());
}

// With 3 taxpayers of one period each, a name that is too long costs one of the 3 taxpayer rows
// and no period row: 2 and 3. A code that is too long costs one of the 3 period rows: 3 and 2.
// With two periods each there are 6 folders, and the bad name in the second folder costs no stored
// row: 3 and 6.
void TableRebuildTest::overlongValuesDropTheRow_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("periodsEach");
    QTest::addColumn<int>("folder");
    QTest::addColumn<int>("taxpayers");
    QTest::addColumn<int>("periods");
    QTest::newRow("a name of 50 characters")
        << u"Nome_Contribuinte"_s << QString(50, u'N') << 1 << 0 << 2 << 3;
    QTest::newRow("Codigo_NaturezaOperacao 34")
        << u"Codigo_NaturezaOperacao"_s << u"34"_s << 1 << 0 << 3 << 2;
    // The taxpayer is in the list already, from its first folder: the
    // second's row is still checked, and counted as left out.
    QTest::newRow("a name of 50 characters in a taxpayer's second folder")
        << u"Nome_Contribuinte"_s << QString(50, u'N') << 2 << 1 << 3 << 6;
}

void TableRebuildTest::overlongValuesDropTheRow()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(int, periodsEach);
    QFETCH(int, folder);
    QFETCH(int, taxpayers);
    QFETCH(int, periods);
    DemoInstallation::Options options = Installation::smallOptions();
    options.minPeriods = options.maxPeriods = periodsEach;
    Installation inst(options);
    // Makes sure of what the third row assumes: folder 1 belongs to the same taxpayer as folder 0.
    if (folder > 0) {
        QCOMPARE(inst.summary.movements.at(folder).registration,
                 inst.summary.movements.at(0).registration);
    }
    // DUV's own identification table may hold more than the lists take: the
    // field is widened to hold the value.
    const QString ident = inst.identification(folder);
    {
        Table old = Table::fromFile(ident);
        TableCursor oldCursor(old);
        QList<FieldDef> defs = old.fieldDefs();
        for (FieldDef &def : defs) {
            if (def.name() == field)
                def = FieldDef::string(field, 60);
        }
        // The new table has the same fields in the same order, one of them widened to 60, which is
        // why the values can be copied by position. The long value is set after the copy, or the
        // copy would overwrite it.
        Table wide(defs);
        TableCursor wideCursor(wide);
        wideCursor.append();
        for (int i = 0; i < defs.size(); ++i)
            wideCursor.field(i).setValue(oldCursor.field(i).value());
        wideCursor.field(field).setText(value);
        wideCursor.post();
        wide.saveToFile(ident);
    }
    const RebuildOutcome outcome = inst.run();
    QCOMPARE(inst.stopped, QString());
    // One in each of the three cases, also where the taxpayer's row was in the list already and
    // none is missing from it.
    QCOMPARE(outcome.overlongRows, 1);
    QCOMPARE(column(inst.dataFile(u"Contribuintes.cds"_s), u"Insc_Estadual"_s).size(), taxpayers);
    QCOMPARE(column(inst.dataFile(u"Movimento.cds"_s), u"Periodo_Fiscal"_s).size(), periods);
    // The row is left out, not stored cut.
    const QString list =
        field == u"Nome_Contribuinte"_s ? u"Contribuintes.cds"_s : u"Movimento.cds"_s;
    const QString key =
        field == u"Nome_Contribuinte"_s ? u"Insc_Estadual"_s : u"INSCRICAOESTADUAL"_s;
    // Left out for folder 1, where the registration is rightly in the list, taken from the
    // taxpayer's first folder.
    if (folder == 0) {
        QVERIFY(
            !column(inst.dataFile(list), key).contains(inst.summary.movements.at(0).registration));
    }
    QVERIFY2(inst.events.closing.contains(u"1 linha(s) ficaram fora das listas"_s),
             qPrintable(inst.events.closing));
    QVERIFY(inst.events.closing.contains(inst.summary.movements.at(folder).folderName));
}

void TableRebuildTest::incompleteBackupIsNamed()
{
    Installation inst;
    // Built by hand to look like the backup of an earlier repair that did not finish: the usual
    // name with an old date, plus the suffix that marks it as incomplete.
    const QString left = QDir(inst.duvDir.path())
                             .filePath(u"Dados_antes_da_correcao_2020-01-02_03-04-05"_s +
                                       TableRebuild::IncompleteSuffix);
    QVERIFY(QDir().mkpath(left));
    inst.run();
    QCOMPARE(inst.stopped, QString());
    QVERIFY2(
        inst.events.closing.contains(native(left) + u"\" é uma cópia de segurança incompleta"_s),
        qPrintable(inst.events.closing));
    // This repair's own backup is complete, under the normal name.
    QStringList backups =
        QDir(inst.duvDir.path()).entryList({u"Dados_antes_da_correcao_*"_s}, QDir::Dirs);
    // The search pattern matches the planted folder as well, so it is taken out before the new
    // backup is counted.
    backups.removeAll(QFileInfo(left).fileName());
    QCOMPARE(backups.size(), 1);
    QVERIFY(!backups.first().endsWith(TableRebuild::IncompleteSuffix));
    // A repair that stops names it too.
    QVERIFY(QFile::remove(inst.clean(u"VersaoDados.cds"_s)));
    inst.run();
    QVERIFY2(inst.stopped.contains(native(left)), qPrintable(inst.stopped));
}

void TableRebuildTest::folderNamesThatAreNotUtf8_data()
{
    QTest::addColumn<bool>("readable");
    QTest::newRow("read exactly") << true;
    QTest::newRow("unreadable: counted and named") << false;
}

void TableRebuildTest::folderNamesThatAreNotUtf8()
{
#ifdef Q_OS_WIN
    QSKIP("Windows names are UTF-16");
#else
    QFETCH(bool, readable);
    Installation inst;
    // The first movement folder renamed with a Latin-1 byte: "...\xe9".
    const QString folder = QDir(inst.data()).filePath(inst.summary.movements.at(0).folderName);
    // The byte E9 at the end of a name is "é" in Latin-1 but not valid UTF-8, so the name cannot
    // pass through an ordinary QString path. That is why the renames and removals here use
    // std::filesystem with raw bytes.
    const QByteArray rawName = inst.summary.movements.at(0).folderName.toUtf8() + "\xe9";
    std::filesystem::rename(FileSystem::path(folder),
                            FileSystem::path(inst.data()) / std::string(rawName.constData()));
    // Qt cannot remove the folder: the test does.
    const auto removeRaw = qScopeGuard([&] {
        std::error_code ignored;
        std::filesystem::remove_all(
            FileSystem::path(inst.data()) / std::string(rawName.constData()), ignored);
    });
    if (!readable)
        std::filesystem::remove(FileSystem::path(inst.data()) / std::string(rawName.constData()) /
                                inst.summary.movements.at(0).identificationFile.toStdString());
    // The raw byte is shown as four plain characters, a backslash followed by "xe9", so the user
    // can tell which folder is meant.
    const QString shownName = native(folder) + u"\\xe9"_s;
    QVERIFY(
        TableRebuild::walkList(inst.duvDir.path()).contains(FileSystem::fromNativeBytes(rawName)));

    const RebuildOutcome outcome = inst.run();
    QCOMPARE(inst.stopped, QString());
    const int movements = int(inst.summary.movements.size());
    const QStringList registrations =
        column(inst.dataFile(u"Movimento.cds"_s), u"INSCRICAOESTADUAL"_s);
    if (readable) {
        QCOMPARE(outcome.failures, 0);
        QCOMPARE(registrations.size(), movements);
        QVERIFY(registrations.contains(inst.summary.movements.at(0).registration));
        return;
    }
    QCOMPARE(outcome.failures, 1);
    QCOMPARE(registrations.size(), movements - 1);
    QCOMPARE(inst.events.messages.first(),
             u"Erro: Não carreguei "_s + shownName + u"/Identificacao.cds"_s);
    // The closing text names the folder alone, so the expected name is cut after the last slash.
    QVERIFY2(inst.events.closing.contains(shownName.mid(shownName.lastIndexOf(u'/') + 1)),
             qPrintable(inst.events.closing));
#endif
}

// The walk list does hold folders that are not movements, here "ABC" and "abd", and cdsLimpos;
// passing over those is the repair's work during the walk. Hidden folders are left out already
// here. For a folder that does not exist the list is empty and no error is raised.
void TableRebuildTest::walkListLeavesHiddenFoldersOut()
{
    Installation inst;
    QVERIFY(QDir(inst.data()).mkdir(u".oculta"_s));
    QVERIFY(QDir(inst.data()).mkdir(u"ABC"_s));
    QVERIFY(QDir(inst.data()).mkdir(u"abd"_s));
    QStringList expected;
    for (const DemoInstallation::Movement &m : inst.summary.movements)
        expected << m.folderName;
    expected.sort();
    expected << u"ABC"_s << u"abd"_s << u"cdsLimpos"_s;
#ifdef Q_OS_WIN
    // A folder Windows marks as the system's is left out as well.
    QVERIFY(QDir(inst.data()).mkdir(u"Sistema"_s));
    QVERIFY(SetFileAttributesW(
        reinterpret_cast<const wchar_t *>(
            QDir::toNativeSeparators(QDir(inst.data()).filePath(u"Sistema"_s)).utf16()),
        FILE_ATTRIBUTE_SYSTEM));
#endif
    QCOMPARE(TableRebuild::walkList(inst.duvDir.path()), expected);
    QCOMPARE(TableRebuild::walkList(QDir(inst.duvDir.path()).filePath(u"nada"_s)), QStringList());
}

// Two kinds of damage to each of six clean copies, plus the tool's own table: 13 rows. A file cut
// short may still begin like a table, while random bytes do not, so the two try different checks.
void TableRebuildTest::damagedCleanCopyStopsBeforeReplacing_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("damage");
    for (const QString &table :
         {u"CFOP.cds"_s, u"Generico.cds"_s, u"Mascara.cds"_s, u"Configuracao.cds"_s,
          u"Municipio.cds"_s, u"Contribuintes.cds"_s}) {
        QTest::addRow("%s cut short", qPrintable(table)) << table << u"cut"_s;
        QTest::addRow("%s random bytes", qPrintable(table)) << table << u"random"_s;
    }
    QTest::newRow("the tool's own CFOP.cds cut short") << u"tool"_s << u"cut"_s;
}

void TableRebuildTest::damagedCleanCopyStopsBeforeReplacing()
{
    QFETCH(QString, table);
    QFETCH(QString, damage);
    DemoInstallation::Options options = Installation::smallOptions();
    const bool tool = table == u"tool"_s;
    if (tool) {
        // A data version below 15 puts the tool's table in place.
        options.versao = u"1"_s;
        options.release = u"4"_s;
    }
    Installation inst(options);
    // The live tables as the repair exists for: one of them damaged.
    QVERIFY(TestFiles::writeBytes(inst.dataFile(u"Movimento.cds"_s), "xyz"));
    const QString damaged =
        tool ? QDir(inst.programDir.path()).filePath(u"CFOP.cds"_s) : inst.clean(table);
    QByteArray bytes = TestFiles::readBytes(damaged);
    QVERIFY(bytes.size() > 40);
    if (damage == u"cut"_s) {
        // Takes away the last third: of 300 bytes the first 200 stay.
        bytes.chop(bytes.size() / 3);
    } else {
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919 + 13) % 251);
    }
    QVERIFY(TestFiles::writeBytes(damaged, bytes));
    const QMap<QString, QByteArray> before = TestFiles::snapshot(inst.duvDir.path());

    inst.run();
    QVERIFY2(inst.stopped.contains(
                 u"A cópia de %1 em \"%2\""_s.arg(tool ? u"CFOP.cds"_s : table, native(damaged))),
             qPrintable(inst.stopped));
    QVERIFY2(inst.stopped.contains(u"o arquivo está danificado ou não é uma tabela do DUV"_s),
             qPrintable(inst.stopped));
    QVERIFY2(inst.stopped.contains(u"as tabelas do DUV não foram alteradas."_s),
             qPrintable(inst.stopped));
    // The error sound, never the success one; DUV as it was, no backup left.
    QCOMPARE(inst.events.log, (QStringList{u"busy"_s, u"idle"_s, u"sound Error.wav"_s}));
    QCOMPARE(TestFiles::snapshot(inst.duvDir.path()), before);
}

void TableRebuildTest::linkedFolderIsRefused_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("Dados") << u"Dados"_s;
    QTest::newRow("cdsLimpos") << u"Dados/cdsLimpos"_s;
}

// Moves Dados or cdsLimpos out of the installation and puts a link in its place. The repair must
// refuse to follow it and must name both the link and where it leads, so that the user can sort it
// out.
void TableRebuildTest::linkedFolderIsRefused()
{
    QFETCH(QString, folder);
#ifdef Q_OS_WIN
    QSKIP("a symbolic link or a junction needs rights or tools a test does not have");
#endif
    Installation inst;
    QVERIFY(TestFiles::writeBytes(inst.dataFile(u"Movimento.cds"_s), "xyz"));
    // The folder moved elsewhere, a link in its place.
    QTemporaryDir elsewhere;
    const QString link = QDir(inst.duvDir.path()).filePath(folder);
    const QString target = elsewhere.filePath(u"alvo"_s);
    std::filesystem::rename(FileSystem::path(link), FileSystem::path(target));
    if (!QFile::link(target, link))
        QSKIP("symbolic links cannot be made here");
    // Two snapshots, because the real files now lie outside DUV's folder: one shows that the
    // target was not written to, the other that nothing was added beside the link.
    const QMap<QString, QByteArray> before = TestFiles::snapshot(target);
    const QMap<QString, QByteArray> beforeDuv = TestFiles::snapshot(inst.duvDir.path());

    inst.run();
    QVERIFY2(inst.stopped.contains(u"A pasta \"%1\" é um atalho (link simbólico) para \"%2\""_s.arg(
                 native(link), native(target))),
             qPrintable(inst.stopped));
    QVERIFY2(inst.stopped.contains(u"Nenhuma tabela do DUV foi substituída"_s),
             qPrintable(inst.stopped));
    QCOMPARE(TestFiles::snapshot(target), before);
    QCOMPARE(TestFiles::snapshot(inst.duvDir.path()), beforeDuv);
    QCOMPARE(
        QDir(inst.duvDir.path()).entryList({u"Dados_antes_da_correcao_*"_s}, QDir::Dirs).size(), 0);
    bool thrown = false;
    try {
        // The same refusal has to come from the check alone, without starting a repair.
        TableRebuild::checkInstallation(inst.duvDir.path());
    } catch (const repair::RepairStopped &) {
        thrown = true;
    }
    QVERIFY(thrown);
}

// The first two steps have no note, because the journal is written only when the final step
// begins. With one table in place the note splits the eight tables into the one replaced and the
// seven still waiting, in the order of replacement.
void TableRebuildTest::killedRepairIsNamedByTheNext_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("note");
    QTest::newRow("while writing the backup") << u"backup"_s << QString();
    QTest::newRow("during the walk") << u"walk"_s << QString();
    QTest::newRow("new tables written, none in place")
        << u"replace"_s
        << u"parou durante o seu último passo, antes de substituir qualquer tabela."_s;
    QTest::newRow("one table in place")
        << u"renamed"_s
        << u"parou durante o seu último passo, quando já tinha substituído estas tabelas: "
           u"VersaoDados.cds (não chegou a substituir: Configuracao.cds, CFOP.cds, Generico.cds, "
           u"Municipio.cds, Contribuintes.cds, Movimento.cds, Mascara.cds)."_s;
}

// Kills a repair at a chosen step, looks at what it left, then runs another to its end. The second
// run has to report the first, clear away its journal, waiting tables and dead temporary files,
// and still succeed.
void TableRebuildTest::killedRepairIsNamedByTheNext()
{
    QFETCH(QString, step);
    QFETCH(QString, note);
    Installation inst;
    QVERIFY(QFile::resize(inst.dataFile(u"Contribuintes.cds"_s), 100));
    QVERIFY(QFile::resize(inst.dataFile(u"Movimento.cds"_s), 3));
    const QByteArray damagedList = TestFiles::readBytes(inst.dataFile(u"Movimento.cds"_s));
    const QMap<QString, QByteArray> before = TestFiles::snapshot(inst.data());

    // The repair, in a child, stopped at the step and killed there.
    QProcess child;
    // Ends the child if a check below leaves the test early; otherwise it would go on waiting on
    // an installation that is being removed. After the normal kill further down it finds nothing
    // more to do.
    const auto killed = qScopeGuard([&] {
        child.kill();
        child.waitForFinished();
    });
    // Comes back once the child has reported its pause, so the child is known to stand at the step
    // when it is killed. If it stopped with an error or ran through, the text would not match.
    QCOMPARE(ChildRole::start(child, u"--repair-until"_s,
                              {step, inst.duvDir.path(), inst.programDir.path()}),
             u"pausa: "_s + step);
    child.kill();
    QVERIFY(child.waitForFinished());

    // Every live table as it was but those already in place; what waited
    // for the final step is beside them.
    QMap<QString, QByteArray> after = TestFiles::snapshot(inst.data());
    // The new tables wait in Dados with ".correcao" added to their names. They are taken out of
    // the comparison so that it is about the live tables.
    after.removeIf([](const auto &file) { return file.key().endsWith(u".correcao"_s); });
    if (step == u"renamed"_s) {
        QCOMPARE(TestFiles::readBytes(inst.dataFile(u"Movimento.cds"_s)), damagedList);
        // One table has been exchanged already, so whole contents cannot be compared. The names
        // must still be the same: replacing adds and loses no file.
        QCOMPARE(after.keys(), before.keys());
    } else {
        QCOMPARE(after, before);
    }
    const QString journal = QDir(inst.duvDir.path()).filePath(TableRebuild::JournalName);
    // The journal exists from the time the new tables are all written until the final step is
    // over, so it is there for the two later steps and absent for the two earlier ones.
    QCOMPARE(QFileInfo::exists(journal), step == u"replace"_s || step == u"renamed"_s);
    const QStringList backups =
        QDir(inst.duvDir.path()).entryList({u"Dados_antes_da_correcao_*"_s}, QDir::Dirs);
    QCOMPARE(backups.size(), 1);
    const bool incomplete = step == u"backup"_s;
    // The suffix marks a backup that is still being written. Killed at a later step, the backup
    // already has its normal name.
    QCOMPARE(backups.first().endsWith(TableRebuild::IncompleteSuffix), incomplete);

    // Temporary files of writers that no longer run, in the backup and in
    // Dados, go with the next repair; a running writer's stay.
    const QString backup = QDir(inst.duvDir.path()).filePath(backups.first());
    const QStringList abandoned{
        temporaryName(QDir(backup).filePath(u"Generico.cds"_s), deadProcess()),
        temporaryName(inst.dataFile(u"Mascara.cds.correcao"_s), deadProcess())};
    // Carries this test's own process id, which is sure to be running, and so stands for a writer
    // still at work.
    const QString running =
        temporaryName(QDir(backup).filePath(u"CFOP.cds"_s), QCoreApplication::applicationPid());
    for (const QString &file : abandoned + QStringList{running})
        QVERIFY(TestFiles::writeBytes(file, "meio"));

    // A later repair runs to its end, names what the killed one left, and
    // leaves nothing of it in Dados.
    const RebuildOutcome outcome = inst.run();
    QCOMPARE(inst.stopped, QString());
    QCOMPARE(outcome.message, TableRebuild::SuccessMessage);
    // Compares two truth values: the closing text must call the backup incomplete when the child
    // died writing it, and must not in the other cases.
    QCOMPARE(
        inst.events.closing.contains(native(backup) + u"\" é uma cópia de segurança incompleta"_s),
        incomplete);
    if (note.isEmpty()) {
        QVERIFY2(!inst.events.closing.contains(u"último passo"_s), qPrintable(inst.events.closing));
    } else {
        QVERIFY2(inst.events.closing.contains(u"Atenção: a correção anterior "_s + note +
                                              u" As tabelas como estavam antes dela estão na "
                                              u"pasta \""_s +
                                              native(backup) + u"\"."_s),
                 qPrintable(inst.events.closing));
    }
    QVERIFY(!QFileInfo::exists(journal));
    for (const QString &file : abandoned)
        QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
    QVERIFY(QFileInfo::exists(running));
    for (const QString &file : TestFiles::snapshot(inst.data()).keys())
        QVERIFY2(!file.endsWith(u".correcao"_s), qPrintable(file));
    QCOMPARE(Table::fromFile(inst.dataFile(u"Movimento.cds"_s)).rowCount(),
             int(inst.summary.movements.size()));
}

// A journal that is not the repair's (cut, or written by hand) still says
// that a final step did not end, and names the file.
void TableRebuildTest::unreadableJournalIsNamed()
{
    Installation inst;
    const QString journal = QDir(inst.duvDir.path()).filePath(TableRebuild::JournalName);
    QVERIFY(TestFiles::writeBytes(journal, "\x01\x02"));
    inst.run();
    QCOMPARE(inst.stopped, QString());
    QVERIFY2(inst.events.closing.contains(
                 u"Atenção: a correção anterior parou durante o seu último passo (o arquivo \"%1\" "
                 u"que o descreve não pôde ser lido); confira as tabelas do DUV."_s.arg(
                     native(journal))),
             qPrintable(inst.events.closing));
    // An unreadable journal is no reason to stop: the repair ends normally, mentions it once and
    // removes it, so the next one does not repeat the notice.
    QVERIFY(!QFileInfo::exists(journal));
}

// Chooses between the two roles of the program. The application object comes first because both
// need it. Five arguments are the program, the flag, the step, DUV's folder and the tool's folder;
// with any other form the arguments go on to Qt Test.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--repair-until") == 0)
        return repairUntil(argv[2], QString::fromLocal8Bit(argv[3]),
                           QString::fromLocal8Bit(argv[4]));
    TableRebuildTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "TableRebuildTest.moc"

void TableRebuildTest::repairTakesTheLock_data()
{
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("keptByCaller");
    QTest::newRow("held by another program") << true << false;
    QTest::newRow("held by another program, the caller keeping a lock") << true << true;
    QTest::newRow("free, for the run alone") << false << false;
    QTest::newRow("free, kept by the caller") << false << true;
}

// A folder that is not DUV's is refused before the lock is written into it,
// even when the caller keeps the lock.
void TableRebuildTest::refusedFolderGetsNoLock()
{
    Installation inst;
    QVERIFY(QDir(inst.clean(QString())).removeRecursively());
    const QMap<QString, QByteArray> before = TestFiles::snapshot(inst.duvDir.path());
    // Made but not taken: building the object claims nothing, and `run` is the one to take it. The
    // snapshot compared below shows that the folder was refused before the lock file was written.
    RepairLock callersLock(inst.duvDir.path());
    QVERIFY_THROWS_EXCEPTION(repair::RepairStopped,
                             inst.rebuild.run({inst.duvDir.path(), inst.programDir.path(),
                                               TableRebuild::walkList(inst.duvDir.path())},
                                              callersLock));
    QCOMPARE(TestFiles::snapshot(inst.duvDir.path()), before);
    // It stops as every stop does.
    QCOMPARE(inst.events.log, (QStringList{u"busy"_s, u"idle"_s, u"sound Error.wav"_s}));
}

// Whoever calls the repair (a window, duvtool or any other), it runs only
// under the installation's lock: while another program holds it nothing is
// written and nothing told; else the lock is held during the run, and after
// it only as long as the caller keeps it.
void TableRebuildTest::repairTakesTheLock()
{
    QFETCH(bool, held);
    QFETCH(bool, keptByCaller);
    Installation inst;
    const QString lockFile =
        QDir(inst.duvDir.path()).filePath(QString::fromUtf16(RepairLock::FileName));
    RepairLock other(inst.duvDir.path());
    if (held)
        other.take();
    // Taken after the other lock, whose file is therefore part of the picture. A refused repair
    // must leave that file as it is too.
    const QMap<QString, QByteArray> before = TestFiles::snapshot(inst.duvDir.path());

    RebuildInputs inputs{inst.duvDir.path(), inst.programDir.path(),
                         TableRebuild::walkList(inst.duvDir.path())};
    // The events see whether the lock is held while the repair runs.
    struct LockProbe : RecordedEvents
    {
        QString duvFolder;
        bool heldDuringRun = false;
        void busyStarted() override
        {
            RecordedEvents::busyStarted();
            RepairLock probe(duvFolder);
            try {
                probe.take();
            } catch (const repair::RepairLockRefused &) {
                heldDuringRun = true;
            }
        }
    } events;
    events.duvFolder = inst.duvDir.path();
    TableRebuild rebuild(events);
    RepairLock callersLock(inst.duvDir.path());
    QString refusal;
    try {
        if (keptByCaller) {
            // The caller's lock is handed over and stays taken after the run. The second call gets
            // it already held and must go on under it, not refuse itself.
            rebuild.run(inputs, callersLock);
            // A second repair under the same lock.
            rebuild.run(inputs, callersLock);
        } else {
            rebuild.run(inputs);
        }
    } catch (const repair::RepairLockRefused &error) {
        refusal = error.message();
    }

    if (held) {
        QVERIFY2(refusal.startsWith(u"Outra recuperação das tabelas do DUV em \"%1\" está em "
                                    u"andamento"_s.arg(native(inst.duvDir.path()))),
                 qPrintable(refusal));
        QVERIFY2(refusal.contains(native(lockFile)), qPrintable(refusal));
        // A refusal comes before the busy state, so not even "busy" is recorded. Other stops do
        // record busy, idle and the error sound.
        QCOMPARE(events.log, QStringList());
        QCOMPARE(events.messages, QStringList());
        QCOMPARE(TestFiles::snapshot(inst.duvDir.path()), before);
        return;
    }
    QCOMPARE(refusal, QString());
    QVERIFY(events.heldDuringRun);
    QCOMPARE(events.log.count(u"sound Success.wav"_s), keptByCaller ? 2 : 1);
    // `callersLock` is still in scope here. If it was handed to the repair, it holds the
    // installation and a new lock is refused; if the repair ran alone, the lock file is gone and
    // the folder can be taken again.
    RepairLock next(inst.duvDir.path());
    if (keptByCaller) {
        QVERIFY_THROWS_EXCEPTION(repair::RepairLockRefused, next.take());
        QVERIFY(QFileInfo::exists(lockFile));
    } else {
        QVERIFY(!QFileInfo::exists(lockFile));
        next.take();
        QVERIFY(QFileInfo::exists(lockFile));
    }
}
