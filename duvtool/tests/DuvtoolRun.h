#pragma once

#include "ProcessStart.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

/// What one run of duvtool gave: its exit code and what it printed.
struct DuvtoolResult
{
    int code;
    QString out;
    QString err;
};

/// What duvtool printed, with its line ends as "\n": on Windows its
/// standard output and error are text streams, which end lines with CR LF.
inline QString printed(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
#ifdef Q_OS_WIN
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#endif
    return text;
}

/// Runs the duvtool under test (DUVTOOL_PATH) with the arguments, as a user
/// does from a shell. A run that does not end within two minutes, or does
/// not start, gives code -1; one that crashes, -2; err then says what
/// happened, after what it printed.
inline DuvtoolResult runDuvtool(const QStringList &args)
{
    QProcess process;
    const bool finished = startProcess(process, QStringLiteral(DUVTOOL_PATH), args) &&
                          process.waitForFinished(120000);
    const QString out = printed(process.readAllStandardOutput());
    const QString err = printed(process.readAllStandardError());
    const QString what = QStringLiteral("\n[duvtool %1: %2, state %3, exit code %4]")
                             .arg(args.join(QLatin1Char(' ')), process.errorString())
                             .arg(process.state())
                             .arg(process.exitCode());
    if (!finished)
        return {-1, out, err + what};
    if (process.exitStatus() == QProcess::CrashExit)
        return {-2, out, err + what};
    return {process.exitCode(), out, err};
}

/// The base of the test classes that run duvtool: `run(args)` runs it once.
class DuvtoolTestCase : public QObject
{
protected:
    using Result = DuvtoolResult;
    static Result run(const QStringList &args) { return runDuvtool(args); }
};
