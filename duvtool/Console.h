#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

/// duvtool's output: UTF-8 on standard output and standard error, whatever
/// the console's code page.
class Console
{
public:
    Console();

    QTextStream &out() { return m_out; }
    QTextStream &err() { return m_err; }

    /// Writes one line to standard output.
    void line(const QString &text) { m_out << text << '\n'; }

private:
    QTextStream m_out;
    QTextStream m_err;
};

/// A wrong command line: duvtool prints the message and the usage and exits
/// with 2.
struct UsageError
{
    QString message;
};

/// The arguments after the program's name, as the system gives them: on
/// Windows from the wide command line, elsewhere argv's bytes decoded with
/// QFile::decodeName, so that a name reaches the file system as the bytes
/// typed. Throws UsageError for an argument that is not valid in the
/// system's encoding: such a file name cannot be named exactly, and reading
/// or writing a name changed on the way would touch another file.
QStringList commandLineArguments(int argc, char **argv);
