#include "Commands.h"
#include "Console.h"

#include "DuvError.h"
#include "FileSystem.h"
#include "LineEndFixer.h"
#include "TerminalProgress.h"

#include <QCommandLineParser>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;
namespace LineEndFixer = crlf::LineEndFixer;

namespace {

/// The report on standard output, the progress on a terminal's standard
/// error.
class ConsoleReport : public LineEndFixer::Report
{
public:
    ConsoleReport(Console &console, TerminalProgress &progress)
        : m_console(console), m_progress(progress)
    {}

    /// The file the next run works on, named by the progress (by its name
    /// alone, so that the line fits the terminal's).
    void setFile(const QString &file) { m_file = FileSystem::shown(QFileInfo(file).fileName()); }

    void addLine(const QString &line) override
    {
        m_progress.clear();
        m_console.line(line);
    }
    void copyStarting() override {}
    void progress(qint64 done, qint64 total) override { m_progress.show(m_file, done, total); }
    bool keepGoing() override { return true; }

private:
    Console &m_console;
    TerminalProgress &m_progress;
    QString m_file;
};

} // namespace

// Checks and copies each file as CRLF's window does, printing the same
// report. A file that cannot be processed is reported on standard error and
// the others still run; the exit code is then 1.
int crlfCommand(const QCommandLineParser &args, Console &console)
{
    const QStringList files = args.positionalArguments();
    if (files.isEmpty())
        throw UsageError{u"Informe ao menos um arquivo."_s};
    int status = 0;
    TerminalProgress progress(console.out(), console.err(),
                              TerminalProgress::standardErrorIsTerminal());
    ConsoleReport report(console, progress);
    for (const QString &file : files) {
        report.setFile(file);
        try {
            const LineEndFixer::Outcome outcome = LineEndFixer::run(file, report);
            progress.clear();
            if (outcome == LineEndFixer::Outcome::FileMissing) {
                console.out().flush();
                console.err() << u"O arquivo \"%1\" não existe."_s.arg(FileSystem::shown(file))
                              << Qt::endl;
                status = 1;
            }
        } catch (const DuvError &error) {
            progress.clear();
            console.out().flush();
            console.err() << error.message() << Qt::endl;
            status = 1;
        }
    }
    return status;
}
