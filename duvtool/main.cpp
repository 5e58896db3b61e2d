#include "Commands.h"
#include "Console.h"

#include "DuvError.h"
#include "ErrorReport.h"
#include "FileSystem.h"
#include "SuiteVersion.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QCommandLineOption HelpOption({u"h"_s, u"help"_s}, u"mostra esta ajuda"_s);
const QCommandLineOption VersionOption({u"v"_s, u"version"_s}, u"mostra a versão do conjunto"_s);

QString optionsText(const QList<QCommandLineOption> &options)
{
    QList<std::pair<QString, QString>> rows;
    for (const QCommandLineOption &option : options) {
        QStringList names;
        for (const QString &name : option.names())
            names << (name.size() == 1 ? u"-"_s : u"--"_s) + name;
        QString left = names.join(u", "_s);
        if (!option.valueName().isEmpty())
            left += u' ' + option.valueName();
        rows.append({left, option.description()});
    }
    qsizetype width = 0;
    for (const auto &row : rows)
        width = std::max(width, row.first.size());
    QString text;
    for (const auto &[left, description] : rows)
        text += u"  "_s + left.leftJustified(width + 2) + description + u'\n';
    return text;
}

QString toolHelp()
{
    QString text = u"Uso: duvtool COMANDO [ARGUMENTOS]\n"
                   u"     duvtool COMANDO --help\n\n"
                   u"Roda na linha de comando o mesmo código das janelas do conjunto.\n\n"
                   u"Comandos:\n"_s;
    qsizetype width = 0;
    for (const CommandEntry &command : commands())
        width = std::max(width, command.name.size());
    for (const CommandEntry &command : commands())
        text += u"  "_s + command.name.leftJustified(width + 2) + command.summary + u'\n';
    return text + u"\nOpções:\n"_s + optionsText({HelpOption, VersionOption});
}

QString commandHelp(const CommandEntry &command)
{
    QString text;
    for (const QString &usage : command.usages)
        text += (text.isEmpty() ? u"Uso: duvtool "_s : u"     duvtool "_s) + usage + u'\n';
    return text + u'\n' + command.details + u"\n\nOpções:\n"_s +
           optionsText(command.options + QList{HelpOption});
}

/// Why QCommandLineParser refused `args`, in our words: the first option
/// that is unknown, lacks its value or has one it does not take, as typed.
/// Only the arguments before the first positional one are options when
/// `stopAtPositional`.
QString optionError(const QStringList &args, const QList<QCommandLineOption> &options,
                    bool stopAtPositional, const QCommandLineParser &parser)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == u"--"_s)
            break;
        if (!arg.startsWith(u'-') || arg == u"-"_s) {
            if (stopAtPositional)
                break;
            continue;
        }
        const qsizetype equals = arg.indexOf(u'=');
        const QString typed = arg.left(equals);
        const QString name = typed.mid(typed.startsWith(u"--"_s) ? 2 : 1);
        const auto option = std::find_if(options.cbegin(), options.cend(),
                                         [&](const auto &o) { return o.names().contains(name); });
        if (option == options.cend())
            return u"Opção desconhecida: %1"_s.arg(typed);
        const bool takesValue = !option->valueName().isEmpty();
        if (takesValue && equals < 0 && i + 1 >= args.size())
            return u"Falta o valor de %1."_s.arg(typed);
        if (!takesValue && equals >= 0)
            return u"A opção %1 não recebe valor."_s.arg(typed);
        if (takesValue && equals < 0)
            ++i; // its value, whatever it looks like
    }
    return parser.errorText();
}

/// A wrong call: the message (if any) and the usage on standard error, exit 2.
int wrongCall(Console &console, const QString &message, const QString &usage)
{
    console.out().flush();
    if (!message.isEmpty())
        console.err() << message << "\n\n";
    console.err() << usage;
    return 2;
}

int runCommand(const CommandEntry &command, const QStringList &args, Console &console)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QList<QCommandLineOption> options = command.options + QList{HelpOption};
    parser.addOptions(options);
    if (!parser.parse(QStringList{u"duvtool "_s + command.name} + args))
        return wrongCall(console, optionError(args, options, false, parser), commandHelp(command));
    if (parser.isSet(HelpOption)) {
        console.out() << commandHelp(command);
        return 0;
    }
    try {
        return command.run(parser, console);
    } catch (const UsageError &error) {
        return wrongCall(console, error.message, commandHelp(command));
    } catch (const std::exception &error) {
        // The windows' words: out of memory is told in Portuguese too.
        console.out().flush();
        console.err() << ErrorReport::messageOf(error) << '\n';
        return 1;
    }
}

/// Runs the command line `args` (without the program's name): the options of
/// duvtool itself, then a command's name and what the command reads.
int run(const QStringList &args, Console &console)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QList<QCommandLineOption> options{HelpOption, VersionOption};
    parser.addOptions(options);
    if (!parser.parse(QStringList{u"duvtool"_s} + args))
        return wrongCall(console, optionError(args, options, true, parser), toolHelp());
    if (parser.isSet(HelpOption)) {
        console.out() << toolHelp();
        return 0;
    }
    if (parser.isSet(VersionOption)) {
        console.out() << u"duvtool "_s << QCoreApplication::applicationVersion() << '\n';
        return 0;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return wrongCall(console, {}, toolHelp());
    for (const CommandEntry &command : commands()) {
        if (positional.first() == command.name)
            return runCommand(command, positional.mid(1), console);
    }
    return wrongCall(console, u"Comando desconhecido: %1"_s.arg(positional.first()), toolHelp());
}

} // namespace

int main(int argc, char **argv)
{
    ErrorReport::endQuietlyWhenOutOfMemory();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(Suite::Version.toString());
    Console console;
    try {
        // Names as the system gives them: see FileSystem.
        return run(FileSystem::arguments(argc, argv), console);
    } catch (const std::bad_alloc &error) {
        console.out().flush();
        console.err() << ErrorReport::messageOf(error) << '\n';
        return 1;
    }
}
