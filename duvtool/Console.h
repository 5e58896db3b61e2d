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

/// A folder given on the command line. The programs' folders are handled
/// through Qt, which cannot name a folder whose name is not UTF-8: such a
/// name gives a UsageError asking to rename it, instead of touching another
/// folder.
QString folderArgument(const QString &argument);
