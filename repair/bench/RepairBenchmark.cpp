// Times the repair of RecuperaTabelas on an installation with many movement
// folders: the walk list, and the whole repair (backup, clean copies, walk,
// saves, tidy-up). Not a test: prints figures.
//
//   repair_bench [MOVEMENTS [DUVFOLDER]]   (default 5000 in a temporary folder)
//
// A DUVFOLDER that already holds "Dados" is repaired as it is (writing a
// large demo installation takes minutes); the backup folder each run makes
// is removed afterwards. repair/bench/syscalls.sh counts, with strace, the
// system calls the repair makes per movement folder.

#include "TableRebuild.h"

#include "DemoInstallation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;
using repair::RebuildEvents;
using repair::TableRebuild;

namespace {

QTextStream out(stdout);

/// The repair's events, told to nobody.
class SilentEvents : public RebuildEvents
{
public:
    void message(const QString &) override {}
    void busyStarted() override {}
    void busyEnded() override {}
    void folderVisited(int, int) override {}
    void closingText(const QString &) override {}
    void playSound(const QString &) override {}
    void tableKept(const QString &) override {}
    void tablesWritten() override {}
    void tableReplaced(const QString &) override {}
};

void print(const QString &what, double ms)
{
    out << Qt::left << qSetFieldWidth(44) << what << qSetFieldWidth(0) << Qt::right
        << qSetFieldWidth(10) << QString::number(ms, 'f', 1) << qSetFieldWidth(0) << " ms"
        << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int movements = args.size() > 1 ? args[1].toInt() : 5000;
    QTemporaryDir temporary;
    const QString duv = args.size() > 2 ? args[2] : temporary.filePath(u"DUV"_s);

    QElapsedTimer clock;
    if (!QDir(duv).exists(u"Dados"_s)) {
        clock.start();
        DemoInstallation::Options options;
        options.movements = movements;
        options.minProducts = options.maxProducts = 2;
        DemoInstallation::write(duv, options);
        print(u"demo installation written (%1 folders)"_s.arg(movements), clock.elapsed());
    }

    clock.start();
    const QStringList walk = TableRebuild::walkList(duv);
    print(u"walk list (%1 names)"_s.arg(walk.size()), clock.nsecsElapsed() / 1e6);

    SilentEvents events;
    TableRebuild rebuild(events);
    clock.start();
    const auto outcome = rebuild.run({duv, temporary.path(), walk});
    print(u"repair (%1 folders, %2 failures)"_s.arg(outcome.sequence).arg(outcome.failures),
          clock.nsecsElapsed() / 1e6);
    out << "rows: " << rebuild.taxpayers().rowCount() << " taxpayers, "
        << rebuild.periods().rowCount() << " periods" << Qt::endl;
    if (!outcome.backupFolder.isEmpty())
        QDir(outcome.backupFolder).removeRecursively();
    return 0;
}
