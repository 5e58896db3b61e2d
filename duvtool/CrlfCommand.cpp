#include "Commands.h"
#include "Console.h"

#include "DuvError.h"
#include "FileSystem.h"
#include "LineEndFixer.h"

#include <QCommandLineParser>

using namespace Qt::Literals::StringLiterals;
namespace LineEndFixer = crlf::LineEndFixer;

namespace {

class ConsoleReport : public LineEndFixer::Report
{
public:
    explicit ConsoleReport(Console &console) : m_console(console) {}
    void addLine(const QString &line) override { m_console.line(line); }

private:
    Console &m_console;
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
    ConsoleReport report(console);
    for (const QString &file : files) {
        try {
            if (LineEndFixer::run(file, report) == LineEndFixer::Outcome::FileMissing) {
                console.out().flush();
                console.err() << u"O arquivo \"%1\" não existe."_s.arg(FileSystem::shown(file))
                              << Qt::endl;
                status = 1;
            }
        } catch (const DuvError &error) {
            console.out().flush();
            console.err() << error.message() << Qt::endl;
            status = 1;
        }
    }
    return status;
}
