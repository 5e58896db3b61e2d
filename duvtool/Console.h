#pragma once

#include <QString>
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
