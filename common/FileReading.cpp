#include "FileReading.h"

#include "DuvError.h"
#include "FileMessages.h"
#include "FileSystem.h"

#include <QFile>

#include <algorithm>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace FileReading {

namespace {

constexpr qint64 KB = 1024;
constexpr qint64 MB = 1024 * KB;
constexpr qint64 GB = 1024 * MB;

[[noreturn]] void tooLarge(const QString &fileName, qint64 size, qint64 maxSize)
{
    const QString shown = FileSystem::shown(fileName);
    // A negative size means that the full size is not known, so only the limit is named.
    if (size < 0)
        throw FileError(u"O arquivo \"%1\" é grande demais para ser aberto (o limite é %2)."_s.arg(
            shown, sizeText(maxSize)));
    throw FileError(u"O arquivo \"%1\" é grande demais para ser aberto (%2; o limite é %3)."_s.arg(
        shown, sizeText(size), sizeText(maxSize)));
}

} // namespace

QString sizeText(qint64 bytes)
{
    // Units are whole and rounded down: 1536 bytes give "1 KB". GB is used only for exact
    // multiples, so one and a half GB gives "1536 MB".
    if (bytes >= GB && bytes % GB == 0)
        return u"%1 GB"_s.arg(bytes / GB);
    if (bytes >= MB)
        return u"%1 MB"_s.arg(bytes / MB);
    if (bytes >= KB)
        return u"%1 KB"_s.arg(bytes / KB);
    return u"%1 bytes"_s.arg(bytes);
}

void checkRegularFile(const QString &fileName)
{
    if (FileSystem::kind(fileName) == FileSystem::Kind::RegularFile)
        return;
    QFile file;
    throw FileError(FileMessages::cannotOpen(fileName, FileMessages::readFailure(fileName, file)));
}

void open(QFile &file, const QString &fileName)
{
    std::error_code failure;
    if (FileSystem::openForReading(file, fileName, failure))
        return;
    // An empty failure means that the cause lies in the QFile or the file system.
    throw FileError(FileMessages::cannotOpen(
        fileName, failure ? FileMessages::systemFailure(fileName, failure, false)
                          : FileMessages::readFailure(fileName, file)));
}

QByteArray readAll(const QString &fileName, qint64 maxSize)
{
    checkRegularFile(fileName);
    QFile file;
    open(file, fileName);
    const qint64 size = file.size();
    if (size > maxSize)
        tooLarge(fileName, size, maxSize);
    QByteArray data(size, Qt::Uninitialized);
    const qint64 read = size > 0 ? file.read(data.data(), size) : 0;
    if (read < 0)
        throw FileError(FileMessages::cannotRead(fileName, FileMessages::reason(file)));
    // Cuts off the uninitialized tail when fewer bytes came than the size promised.
    data.resize(read);
    // Whatever lies beyond the size first seen (a file still growing, or one
    // whose size the system does not know), up to the limit.
    char block[64 * 1024];
    for (;;) {
        const qint64 more = file.read(block, sizeof block);
        if (more < 0)
            throw FileError(FileMessages::cannotRead(fileName, FileMessages::reason(file)));
        if (more == 0)
            break;
        if (data.size() + more > maxSize)
            tooLarge(fileName, -1, maxSize);
        data.append(block, more);
    }
    return data;
}

std::optional<QByteArray> readIfRegular(const QString &fileName, qint64 maxSize)
{
#ifdef Q_OS_WIN
    // The system's own calls: open, size, read, close (QFile would also ask
    // for the kind of the file, which under Wine is a round trip to another
    // process). A folder does not open as a file, and a device or pipe has
    // no size.
    const std::wstring native = FileSystem::path(fileName).wstring();
    const HANDLE handle =
        CreateFileW(native.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const auto closing = [handle] { CloseHandle(handle); };
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle, &size) || size.QuadPart < 0 || size.QuadPart > maxSize) {
        closing();
        return std::nullopt;
    }
    QByteArray data(qsizetype(size.QuadPart), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < data.size()) {
        DWORD got = 0;
        const DWORD wanted = DWORD(std::min<qsizetype>(data.size() - done, 1 << 30));
        if (!ReadFile(handle, data.data() + done, wanted, &got, nullptr) || got == 0) {
            closing();
            return std::nullopt;
        }
        done += qsizetype(got);
    }
    closing();
    return data;
#else
    // Opened without waiting (a pipe without a writer would block), its
    // kind and size from the open file, never from the name again.
    const int descriptor =
        ::open(FileSystem::toNativeBytes(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return std::nullopt;
    const auto closing = [descriptor] { ::close(descriptor); };
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0 ||
        status.st_size > maxSize) {
        closing();
        return std::nullopt;
    }
    QByteArray data(qsizetype(status.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t got = ::read(descriptor, data.data() + done, size_t(data.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            closing();
            return std::nullopt;
        }
        done += got;
    }
    closing();
    return data;
#endif
}

} // namespace FileReading
