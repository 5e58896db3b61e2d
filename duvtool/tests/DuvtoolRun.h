#pragma once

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
/// does from a shell. A run that does not end within two minutes gives
/// code -1.
inline DuvtoolResult runDuvtool(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(DUVTOOL_PATH), args);
    if (!process.waitForFinished(120000))
        return {-1, {}, QStringLiteral("timeout")};
    return {process.exitCode(), printed(process.readAllStandardOutput()),
            printed(process.readAllStandardError())};
}

/// The base of the test classes that run duvtool: `run(args)` runs it once.
class DuvtoolTestCase : public QObject
{
protected:
    using Result = DuvtoolResult;
    static Result run(const QStringList &args) { return runDuvtool(args); }
};
