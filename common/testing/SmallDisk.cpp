#include "SmallDisk.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QThread>

#ifdef Q_OS_WIN
#include <qt_windows.h>

#include <functional>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

#ifndef Q_OS_WIN
bool run(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        if (output)
            *output = program + u" não pôde ser executado"_s;
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
#endif

#ifdef Q_OS_WIN
// Under Wine a Windows program can start the host's Unix programs (Wine
// runs a file that is not a Windows executable as a Unix process), and
// the host's root is the drive Z:. Such a process is not one Windows can
// wait for or ask for its exit code: what it did is checked by what it
// changed.
bool runOnHost(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(u"Z:"_s + program, arguments);
}

// The host's name of a Windows path; empty when not under Wine.
QString unixName(const QString &path)
{
    using UnixFileName = char *(CDECL *)(LPCWSTR);
    const auto toUnix = reinterpret_cast<UnixFileName>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    if (!toUnix)
        return {};
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    char *name = toUnix(native.c_str());
    if (!name)
        return {};
    const QString result = QString::fromUtf8(name);
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// The size of the file system that holds the folder, or free bytes there.
// QStorageInfo asks about the drive's root, which is not the folder's file
// system when the host mounted one on the folder.
qint64 folderSpace(const QString &folder, bool total)
{
    ULARGE_INTEGER available;
    ULARGE_INTEGER size;
    const std::wstring native = QDir::toNativeSeparators(folder).toStdWString();
    if (!GetDiskFreeSpaceExW(native.c_str(), &available, &size, nullptr))
        return -1;
    return qint64(total ? size.QuadPart : available.QuadPart);
}

// Whether the host has the file system mounted on hostPath read-only, from
// the host's own list of mounts (the drive Z:). Read, never written: a file
// open for writing there would itself keep the host from remounting it
// read-only. The list names the folder by its real path, which may differ
// from Wine's above the folder: the folder is known by its own name, which
// is a temporary one of its own.
bool mountedReadOnly(const QString &hostPath)
{
    QFile mounts(u"Z:/proc/self/mounts"_s);
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    // Fields: device, mount point (space, tab, newline and backslash written
    // as octal escapes), type, options...
    QString name = u'/' + hostPath.section(u'/', -1);
    name.replace(u'\\', u"\\134"_s)
        .replace(u' ', u"\\040"_s)
        .replace(u'\t', u"\\011"_s)
        .replace(u'\n', u"\\012"_s);
    bool readOnly = false;
    for (const QByteArray &line : mounts.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The last mount on the folder is the one in force.
        if (fields.size() >= 4 && QString::fromUtf8(fields[1]).endsWith(name))
            readOnly = fields[3].split(',').contains("ro");
    }
    return readOnly;
}

// Waits a few seconds for what a host process does to show.
bool waitFor(const std::function<bool()> &done)
{
    const QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}
#endif

} // namespace

SmallDisk::SmallDisk(qint64 sizeInKb, const QString &options)
{
#ifdef Q_OS_LINUX
    if (!m_dir.isValid()) {
        m_why = u"no temporary folder"_s;
        return;
    }
    QString output;
    m_mounted =
        run(u"mount"_s,
            {u"-t"_s, u"tmpfs"_s, u"-o"_s,
             u"size=%1k"_s.arg(sizeInKb) + (options.isEmpty() ? QString() : u","_s + options),
             u"tmpfs"_s, m_dir.path()},
            &output);
    if (!m_mounted)
        m_why = u"a small tmpfs cannot be mounted here (needs root): "_s + output;
#elif defined(Q_OS_WIN)
    if (!m_dir.isValid()) {
        m_why = u"no temporary folder"_s;
        return;
    }
    m_hostPath = unixName(m_dir.path());
    if (m_hostPath.isEmpty()) {
        m_why = u"small file systems are only mounted on Linux or under Wine"_s;
        return;
    }
    m_size = sizeInKb * 1024;
    if (!runOnHost(u"/bin/mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s,
                                     u"size=%1k"_s.arg(sizeInKb) +
                                         (options.isEmpty() ? QString() : u","_s + options),
                                     u"tmpfs"_s, m_hostPath})) {
        m_why = u"the host's mount cannot be started"_s;
        return;
    }
    m_mounted = waitFor([&] {
        const qint64 total = folderSpace(m_dir.path(), true);
        return total >= 0 && total <= m_size;
    });
    if (!m_mounted)
        m_why = u"a small tmpfs cannot be mounted on the host (needs root there)"_s;
#else
    Q_UNUSED(sizeInKb);
    Q_UNUSED(options);
    m_why = u"small file systems are only mounted on Linux"_s;
#endif
}

SmallDisk::~SmallDisk()
{
    if (!m_mounted)
        return;
#ifdef Q_OS_WIN
    // Wine may still hold the folder open: the disk is detached at once and
    // goes when the last handle does.
    runOnHost(u"/bin/umount"_s, {u"--lazy"_s, m_hostPath});
    waitFor([&] { return folderSpace(m_dir.path(), true) > m_size; });
#else
    run(u"umount"_s, {m_dir.path()});
#endif
}

bool SmallDisk::makeReadOnly()
{
    if (!m_mounted)
        return false;
#ifdef Q_OS_WIN
    // The host's mount cannot say whether it succeeded: it is started again
    // every second until the host's list of mounts shows the disk
    // read-only (a remount fails while a file there is open for writing,
    // such as one Wine has not closed yet).
    QDeadlineTimer again;
    return waitFor([&] {
        if (mountedReadOnly(m_hostPath))
            return true;
        if (again.hasExpired()) {
            runOnHost(u"/bin/mount"_s, {u"-o"_s, u"remount,ro"_s, m_hostPath});
            again.setRemainingTime(1000);
        }
        return false;
    });
#else
    // A remount fails while a file there is open for writing: tried again
    // for a few seconds.
    const QDeadlineTimer deadline(10000);
    while (!run(u"mount"_s, {u"-o"_s, u"remount,ro"_s, m_dir.path()})) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(200);
    }
    return true;
#endif
}

qint64 SmallDisk::freeBytes() const
{
#ifdef Q_OS_WIN
    return folderSpace(m_dir.path(), false);
#else
    return QStorageInfo(m_dir.path()).bytesAvailable();
#endif
}

bool SmallDisk::fill(qint64 freeBytes)
{
    const qint64 excess = this->freeBytes() - freeBytes;
    if (excess <= 0)
        return true;
    QFile filler(filePath(u".filler"_s));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray block(int(qMin<qint64>(excess, 4096)), 'x');
    qint64 left = excess;
    while (left > 0) {
        const qint64 size = qMin<qint64>(left, block.size());
        if (filler.write(block.constData(), size) != size)
            return false;
        left -= size;
    }
    return filler.flush();
}
