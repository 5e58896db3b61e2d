#include "DesktopOpener.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace inventario::ui {

namespace {

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
/// How long the launcher is given to fail. It fails at once when it finds
/// nothing to open the file with; a desktop environment's helper hands the
/// file over and ends at once too.
constexpr int LauncherVerdictMs = 1500;

/// xdg-open's verdict, or nullopt when there is no xdg-open.
std::optional<bool> openWithLauncher(const QString &path)
{
    const QString launcher = QStandardPaths::findExecutable(u"xdg-open"_s);
    if (launcher.isEmpty())
        return std::nullopt;
    auto *process = new QProcess;
    process->setProgram(launcher);
    process->setArguments({path});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    if (process->waitForFinished(LauncherVerdictMs)) {
        const bool opened =
            process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        delete process;
        return opened;
    }
    // Still running: it waits for the program it started, which shows the
    // file. Neither is waited for nor ended by this program.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return true;
}
#endif

bool openLocal(const QString &path)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (const std::optional<bool> opened = openWithLauncher(path))
        return *opened;
#endif
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

bool DesktopOpener::openInBrowser(const QString &fileName)
{
    return openLocal(fileName);
}

bool DesktopOpener::openInTextViewer(const QString &fileName)
{
#ifdef Q_OS_WIN
    // Notepad, as the program's help has always been shown; the program
    // registered for text files only when Notepad cannot be started.
    if (QProcess::startDetached(u"notepad.exe"_s, {QDir::toNativeSeparators(fileName)}))
        return true;
#endif
    return openLocal(fileName);
}

bool DesktopOpener::openFolder(const QString &folder)
{
    return openLocal(folder);
}

} // namespace inventario::ui
