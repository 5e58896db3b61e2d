#pragma once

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
