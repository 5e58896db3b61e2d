#include "FileLock.h"

#include "Processes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QSysInfo>
#include <QThread>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

#if defined(Q_OS_WIN) && QT_VERSION < QT_VERSION_CHECK(6, 6, 0)
// Qt reads a file's owner on NTFS only while this is above zero.
extern Q_CORE_EXPORT int qt_ntfs_permission_lookup;
#endif

namespace {

// A holder's lines: process, program, computer, the computer's id, the boot's
// id (as QLockFile writes them), then the user (older copies wrote none).
struct Recorded
{
    FileLock::Holder holder;
    QByteArray machineId;
    QByteArray bootId;
};

// What a lock file says; nothing when it says no holder (empty, cut short).
// Every line ends in a line feed, so a file cut in the middle of its first
// three lines tells nobody.
std::optional<Recorded> parse(const QByteArray &bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    // The piece after the last line feed is no whole line.
    lines.removeLast();
    if (lines.size() < 3)
        return std::nullopt;
    bool ok = false;
    Recorded recorded;
    recorded.holder.pid = lines[0].toLongLong(&ok);
    if (!ok || recorded.holder.pid <= 0)
        return std::nullopt;
    recorded.holder.program = QString::fromUtf8(lines[1]);
    recorded.holder.computer = QString::fromUtf8(lines[2]);
    if (lines.size() > 3)
        recorded.machineId = lines[3];
    if (lines.size() > 4)
        recorded.bootId = lines[4];
    if (lines.size() > 5)
        recorded.holder.user = QString::fromUtf8(lines[5]);
    return recorded;
}

// Whether a lock file that nobody holds open is abandoned.
bool isStale(const QByteArray &bytes, const QDateTime &modified)
{
    const std::optional<Recorded> recorded = parse(bytes);
    if (!recorded) {
        // Made and not yet written, or its maker stopped in between. A clock
        // that differs (a network drive) may date the file ahead.
        const qint64 age = modified.msecsTo(QDateTime::currentDateTimeUtc());
        return qAbs(age) > qint64(FileLock::StaleSeconds) * 1000;
    }
    if (recorded->holder.computer.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) != 0)
        return false;
    // A process of this computer before it last started (a power cut) no
    // longer runs, whichever process has its number now.
    const QByteArray bootId = QSysInfo::bootUniqueId();
    if (!recorded->bootId.isEmpty() && !bootId.isEmpty() &&
        recorded->machineId == QSysInfo::machineUniqueId() && recorded->bootId != bootId)
        return true;
    return !Processes::isRunning(recorded->holder.pid);
}

QString currentUser()
{
#ifdef Q_OS_WIN
    wchar_t name[257];
    DWORD size = DWORD(std::size(name));
    if (GetUserNameW(name, &size) && size > 0)
        return QString::fromWCharArray(name, int(size) - 1);
    return qEnvironmentVariable("USERNAME");
#else
    long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    QByteArray buffer(bufferSize > 0 ? int(bufferSize) : 16384, Qt::Uninitialized);
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), size_t(buffer.size()), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return qEnvironmentVariable("USER");
#endif
}

QString symbolicLinkRefusal(const QString &fileName)
{
    return u"O arquivo de trava \"%1\" é um link simbólico, que não é seguido: apague-o e "
           u"tente de novo."_s.arg(QDir::toNativeSeparators(fileName));
}

QString notAFileRefusal(const QString &fileName)
{
    return u"\"%1\" deveria ser o arquivo de trava, mas não é um arquivo comum: apague-o ou "
           u"renomeie-o e tente de novo."_s.arg(QDir::toNativeSeparators(fileName));
}

// The most a holder's lines take.
constexpr int MaxContents = 4096;

#ifdef Q_OS_WIN
std::wstring nativePath(const QString &fileName)
{
    return QDir::toNativeSeparators(fileName).toStdWString();
}

QByteArray readHandle(HANDLE handle)
{
    QByteArray bytes(MaxContents, Qt::Uninitialized);
    DWORD read = 0;
    if (!ReadFile(handle, bytes.data(), DWORD(bytes.size()), &read, nullptr))
        return {};
    bytes.truncate(int(read));
    return bytes;
}

QDateTime fromFileTime(const FILETIME &time)
{
    const qint64 ticks = (qint64(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // 100 ns ticks since 1601.
    return QDateTime::fromMSecsSinceEpoch((ticks - 116444736000000000LL) / 10000, Qt::UTC);
}
#else
QByteArray readFd(int fd)
{
    QByteArray bytes(MaxContents, Qt::Uninitialized);
    qsizetype total = 0;
    while (total < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + total, size_t(bytes.size() - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += n;
    }
    bytes.truncate(total);
    return bytes;
}

bool writeFd(int fd, const QByteArray &bytes)
{
    qsizetype total = 0;
    while (total < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + total, size_t(bytes.size() - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        total += n;
    }
    return true;
}

// An exclusive lock of the system on an open file; false only when another
// holds it (a file system without such locks counts as free).
bool lockExclusively(int fd)
{
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0 || errno != EWOULDBLOCK;
}
#endif

} // namespace

QString FileLock::Holder::shown() const
{
    QStringList parts;
    if (!program.isEmpty())
        parts << program;
    if (!user.isEmpty())
        parts << u"usuário "_s + user;
    if (!computer.isEmpty())
        parts << u"computador "_s + computer;
    if (pid > 0)
        parts << u"processo "_s + QString::number(pid);
    return parts.isEmpty() ? u"programa desconhecido"_s : parts.join(u", "_s);
}

FileLock::FileLock(const QString &fileName) : m_fileName(fileName) {}

FileLock::~FileLock()
{
    unlock();
}

QByteArray FileLock::contents() const
{
    QString program;
    if (QCoreApplication::instance())
        program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    const QByteArray line = "\n";
    return QByteArray::number(QCoreApplication::applicationPid()) + line + program.toUtf8() + line +
           QSysInfo::machineHostName().toUtf8() + line + QSysInfo::machineUniqueId() + line +
           QSysInfo::bootUniqueId() + line + currentUser().toUtf8() + line;
}

bool FileLock::isLocked() const
{
#ifdef Q_OS_WIN
    return m_handle != nullptr;
#else
    return m_fd >= 0;
#endif
}

FileLock::Result FileLock::tryLock()
{
    if (isLocked())
        return Result::Locked;
    m_refusal.clear();
    // A few rounds: each take-over removes one abandoned file, and another
    // program may make a new one in between.
    for (int round = 0; round < 5; ++round) {
#ifdef Q_OS_WIN
        const std::wstring path = nativePath(m_fileName);
        HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            const QByteArray bytes = contents();
            DWORD written = 0;
            if (!WriteFile(handle, bytes.constData(), DWORD(bytes.size()), &written, nullptr) ||
                written != DWORD(bytes.size())) {
                CloseHandle(handle);
                DeleteFileW(path.c_str());
                return Result::NotLockable;
            }
            m_handle = handle;
            return Result::Locked;
        }
        const DWORD error = GetLastError();
        const bool exists = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
                            GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
        if (!exists)
            return Result::NotLockable;
#else
        const QByteArray path = QFile::encodeName(m_fileName);
        int fd;
        do
            fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            // Whoever looks at the file in the moment before this lock (to
            // take it over) finds it new and leaves it.
            for (int tries = 0; !lockExclusively(fd) && tries < 100; ++tries)
                QThread::msleep(1);
            if (!writeFd(fd, contents())) {
                ::unlink(path.constData());
                ::close(fd);
                return Result::NotLockable;
            }
            m_fd = fd;
            return Result::Locked;
        }
        if (errno != EEXIST)
            return Result::NotLockable;
#endif
        switch (takeOverIfStale()) {
        case TakeOver::Removed:
            continue;
        case TakeOver::Kept:
            return Result::HeldElsewhere;
        case TakeOver::Refused:
            return Result::Refused;
        }
    }
    return Result::HeldElsewhere;
}

// Opens the existing lock file so that nobody else holds it meanwhile, and
// removes that very file when it is abandoned.
FileLock::TakeOver FileLock::takeOverIfStale()
{
#ifdef Q_OS_WIN
    const std::wstring path = nativePath(m_fileName);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? TakeOver::Removed : TakeOver::Kept;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        m_refusal = symbolicLinkRefusal(m_fileName);
        return TakeOver::Refused;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        m_refusal = notAFileRefusal(m_fileName);
        return TakeOver::Refused;
    }
    // Shared with nobody: fails while its holder has it open.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? TakeOver::Removed : TakeOver::Kept;
    BY_HANDLE_FILE_INFORMATION info{};
    TakeOver result = TakeOver::Kept;
    if (!GetFileInformationByHandle(handle, &info)) {
        result = TakeOver::Kept;
    } else if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) {
        m_refusal = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                        ? symbolicLinkRefusal(m_fileName)
                        : notAFileRefusal(m_fileName);
        result = TakeOver::Refused;
    } else if (isStale(readHandle(handle), fromFileTime(info.ftLastWriteTime))) {
        // Removed through this handle: exactly the file judged.
        FILE_DISPOSITION_INFO disposition{TRUE};
        if (SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                       sizeof disposition))
            result = TakeOver::Removed;
    }
    CloseHandle(handle);
    return result;
#else
    const QByteArray path = QFile::encodeName(m_fileName);
    struct stat named
    {
    };
    if (::lstat(path.constData(), &named) != 0)
        return errno == ENOENT ? TakeOver::Removed : TakeOver::Kept;
    if (S_ISLNK(named.st_mode)) {
        m_refusal = symbolicLinkRefusal(m_fileName);
        return TakeOver::Refused;
    }
    if (!S_ISREG(named.st_mode)) {
        m_refusal = notAFileRefusal(m_fileName);
        return TakeOver::Refused;
    }
    int fd;
    do
        fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno == ENOENT ? TakeOver::Removed : TakeOver::Kept;
    TakeOver result = TakeOver::Kept;
    struct stat opened
    {
    };
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && lockExclusively(fd) &&
        isStale(readFd(fd), QDateTime::fromSecsSinceEpoch(opened.st_mtime, Qt::UTC))) {
        // Still the file judged: no other taker removes it while this one
        // holds its lock.
        struct stat now
        {
        };
        if (::lstat(path.constData(), &now) == 0 && now.st_dev == opened.st_dev &&
            now.st_ino == opened.st_ino)
            ::unlink(path.constData());
        result = TakeOver::Removed;
    }
    ::close(fd);
    return result;
#endif
}

void FileLock::unlock()
{
    if (!isLocked())
        return;
#ifdef Q_OS_WIN
    CloseHandle(HANDLE(m_handle));
    m_handle = nullptr;
    // Whoever reads the file this moment keeps it from being removed.
    const std::wstring path = nativePath(m_fileName);
    for (int tries = 0; tries < 500; ++tries) {
        if (DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND)
            break;
        QThread::msleep(1);
    }
#else
    const QByteArray path = QFile::encodeName(m_fileName);
    struct stat opened
    {
    };
    struct stat now
    {
    };
    if (::fstat(m_fd, &opened) == 0 && ::lstat(path.constData(), &now) == 0 &&
        now.st_dev == opened.st_dev && now.st_ino == opened.st_ino)
        ::unlink(path.constData());
    ::close(m_fd);
    m_fd = -1;
#endif
}

FileLock::Holder FileLock::holder() const
{
    QByteArray bytes;
#ifdef Q_OS_WIN
    const std::wstring path = nativePath(m_fileName);
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    bytes = readHandle(handle);
    CloseHandle(handle);
#else
    const int fd = ::open(QFile::encodeName(m_fileName).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat opened
    {
    };
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode))
        bytes = readFd(fd);
    ::close(fd);
#endif
    const std::optional<Recorded> recorded = parse(bytes);
    if (!recorded)
        return {};
    Holder holder = recorded->holder;
    // An older copy's file: its owner is who made it, where the system
    // keeps owners.
    if (holder.user.isEmpty())
        holder.user = ownerOf(m_fileName);
    return holder;
}

QString FileLock::ownerOf(const QString &fileName)
{
#ifdef Q_OS_WIN
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    const QNtfsPermissionCheckGuard ownersAreRead;
    return QFileInfo(fileName).owner();
#else
    ++qt_ntfs_permission_lookup;
    const QString owner = QFileInfo(fileName).owner();
    --qt_ntfs_permission_lookup;
    return owner;
#endif
#else
    return QFileInfo(fileName).owner();
#endif
}
