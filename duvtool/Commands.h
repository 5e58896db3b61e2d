#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

class Console;
class QCommandLineParser;

/// One subcommand of duvtool: reads its arguments from the parser (the
/// positional arguments after the command's name, and the options the
/// command's entry declares), writes to the console and returns the exit
/// code. Throws DuvError (exit 1, message on standard error) or UsageError
/// (exit 2, message and the command's usage on standard error).
using Command = int (*)(const QCommandLineParser &args, Console &console);

/// A command as its help shows it: its forms (each as it follows "duvtool "
/// on the usage line), one line for the list of commands, a paragraph of
/// details and the options it takes (besides --help, which every command
/// takes).
struct CommandEntry
{
    QString name;
    QStringList usages;
    QString summary;
    QString details;
    QList<QCommandLineOption> options;
    Command run;
};

/// Every command of duvtool, in the order the help lists them. Adding a
/// command is one entry here (Commands.cpp) and its function.
const QList<CommandEntry> &commands();

int crlfCommand(const QCommandLineParser &args, Console &console);
int cdsCommand(const QCommandLineParser &args, Console &console);
int demoCommand(const QCommandLineParser &args, Console &console);
int inventarioCommand(const QCommandLineParser &args, Console &console);
int layoutCommand(const QCommandLineParser &args, Console &console);
int locateCommand(const QCommandLineParser &args, Console &console);
int repairCommand(const QCommandLineParser &args, Console &console);
int validarCommand(const QCommandLineParser &args, Console &console);
