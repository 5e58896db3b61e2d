#pragma once

#include <QStringList>

class Console;

/// One subcommand of duvtool: takes the arguments after its name, writes to
/// the console and returns the exit code. Throws DuvError (exit 1, message on
/// standard error) or UsageError (exit 2).
using Command = int (*)(const QStringList &args, Console &console);

struct CommandEntry
{
    const char *name;
    const char *usage;
    Command run;
};

int crlfCommand(const QStringList &args, Console &console);
int cdsCommand(const QStringList &args, Console &console);
int demoCommand(const QStringList &args, Console &console);
int inventarioCommand(const QStringList &args, Console &console);
int layoutCommand(const QStringList &args, Console &console);
int locateCommand(const QStringList &args, Console &console);
int repairCommand(const QStringList &args, Console &console);
