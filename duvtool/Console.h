#pragma once

#include "StandardStream.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

/// duvtool's output: UTF-8 on standard output and standard error. On
/// Windows the console is switched to UTF-8 while duvtool runs, so that its
/// accents show, and given back its own code page at the end. Each stream
/// keeps what is printed until its buffer fills or it is flushed (at the
/// end; before standard error when the two must come in order), and then
/// hands it to the system in one block (see StandardStream).
class Console
{
public:
    Console();
    ~Console();
    Console(const Console &) = delete;
    Console &operator=(const Console &) = delete;

    QTextStream &out() { return m_out; }
    QTextStream &err() { return m_err; }

    /// Writes one line to standard output.
    void line(const QString &text) { m_out << text << '\n'; }

private:
    // Before the text streams, which write to them.
    StandardStream m_outDevice;
    StandardStream m_errDevice;
    QTextStream m_out;
    QTextStream m_err;
    [[maybe_unused]] unsigned m_consoleCodePage = 0; // Windows: the code page to give back
};

/// A wrong command line: duvtool prints the message and the usage and exits
/// with 2.
struct UsageError
{
    QString message;
};

/// A folder given on the command line. The programs' folders are handled
/// through Qt, which cannot name a folder whose name is not UTF-8: such a
/// name gives a UsageError asking to rename it, instead of touching another
/// folder.
QString folderArgument(const QString &argument);
