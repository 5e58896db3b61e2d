#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QtGlobal>

/// Starts program in process and waits until it runs. Under Wine, on a
/// loaded machine, a start now and then fails before the new process runs
/// at all (QProcess::FailedToStart: the Windows process dies while Wine
/// starts it): nothing of the program ran, so the start is tried again, a
/// few times, each retry said as a warning. False when it never started
/// (process.errorString() says why).
inline bool startProcess(QProcess &process, const QString &program, const QStringList &arguments)
{
    constexpr int Attempts = 5;
    for (int attempt = 1;; ++attempt) {
        process.start(program, arguments);
        if (process.waitForStarted(30000))
            return true;
        if (process.error() != QProcess::FailedToStart || attempt == Attempts)
            return false;
        qWarning("%s did not start (%s): trying again", qPrintable(program),
                 qPrintable(process.errorString()));
        QThread::msleep(200 * attempt);
    }
}
