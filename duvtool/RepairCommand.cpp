#include "Commands.h"
#include "Console.h"

#include "ErrorReport.h"
#include "ProgramLocation.h"
#include "Prompts.h"
#include "TableRebuild.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

using namespace Qt::Literals::StringLiterals;
using repair::RebuildEvents;
using repair::RebuildInputs;
using repair::RebuildOutcome;
using repair::TableRebuild;

namespace {

/// The repair's messages and its closing text printed on standard output in
/// order, where the window shows them; a CR in a message ends a line.
class PrintedEvents : public RebuildEvents
{
public:
    explicit PrintedEvents(Console &console) : m_console(console) {}
    void message(const QString &text) override { m_console.line(Prompts::shownText(text)); }
    void closingText(const QString &text) override { m_console.line(Prompts::shownText(text)); }
    void busyStarted() override {}
    void busyEnded() override {}
    void folderVisited(int, int) override {}
    void playSound(const QString &) override {}
    void tableKept(const QString &) override {}
    void tablesWritten() override {}
    void tableReplaced(const QString &) override {}

private:
    Console &m_console;
};

} // namespace

// duvtool repair DUVFOLDER [--programa DIR]
// The repair of RecuperaTabelas without a window. Exit 0 after the success
// message, 1 when folders failed to load, 2 when the repair stopped (also
// when another repair of the folder runs, before anything is written).
int repairCommand(const QCommandLineParser &args, Console &console)
{
    const QStringList folders = args.positionalArguments();
    if (folders.size() > 1)
        throw UsageError{u"Informe uma só pasta do DUV."_s};
    const QString folder = folderArgument(folders.value(0));
    const QString programa = args.isSet(u"programa"_s) ? folderArgument(args.value(u"programa"_s))
                                                       : ProgramLocation::current().shippedFolder;
    if (folder.isEmpty())
        throw UsageError{u"Informe a pasta do DUV (a que contém duv.exe e Dados)."_s};

    // As the window holds them: absolute, without a trailing separator.
    const auto withoutSeparator = [](const QString &path) {
        return QDir::cleanPath(QDir(path).absolutePath());
    };
    PrintedEvents events(console);
    TableRebuild rebuild(events);
    RebuildInputs inputs;
    inputs.duvFolder = withoutSeparator(folder);
    inputs.programFolder = withoutSeparator(programa);
    inputs.walk = TableRebuild::walkList(inputs.duvFolder);
    try {
        // The repair checks the folder and takes the lock itself.
        const RebuildOutcome outcome = rebuild.run(inputs);
        events.message(outcome.message);
        return outcome.failures > 0 ? 1 : 0;
    } catch (const std::exception &error) {
        console.out().flush();
        console.err() << Prompts::shownText(ErrorReport::messageOf(error)) << Qt::endl;
        // The technical cause the window leaves out (a damaged file's byte).
        if (const auto *stopped = dynamic_cast<const repair::RepairStopped *>(&error);
            stopped && !stopped->detail().isEmpty())
            console.err() << u"Detalhe: "_s << stopped->detail() << Qt::endl;
        return 2;
    }
}
