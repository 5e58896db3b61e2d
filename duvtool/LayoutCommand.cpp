#include "Commands.h"
#include "Console.h"

#include "LayoutTable.h"

#include <QCommandLineParser>

using namespace Qt::Literals::StringLiterals;

// The viewer's built-in layout table as tab-separated text: the header, then
// one line per row in table order, a null value written \N.
int layoutCommand(const QCommandLineParser &args, Console &console)
{
    if (!args.positionalArguments().isEmpty())
        throw UsageError{u"O comando layout não recebe argumentos."_s};
    console.out() << QString::fromUtf8(LayoutTable::builtIn().toTsv());
    return 0;
}
