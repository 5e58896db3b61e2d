#include "SafeFileWriter.h"

#include "DuvError.h"
#include "FileMessages.h"
#include "FileSystem.h"
#include "Processes.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

#ifdef Q_OS_WIN
#include <qt_windows.h>

#include <chrono>
#include <thread>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

// Writes reach the temporary file in blocks of this size at most, each
// checked as it is written.
constexpr qsizetype BlockSize = 64 * 1024;

// What follows the target's name in a temporary file's name:
// ".~duv-<process id>-<computer>-<random>.tmp".
const QString TemporaryMark = u".~duv-"_s;

// The computer, as temporary names carry it: eight hexadecimal digits.
const QString &computerTag()
{
    static const QString tag = QString::fromLatin1(
        QCryptographicHash::hash(QSysInfo::machineHostName().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(8));
    return tag;
}

#ifdef Q_OS_WIN
// Windows will not replace a file that a program holds open without
// allowing its deletion, as most programs (Qt's included) open files; such
// a hold is often brief (an antivirus, an indexer, a reader of the suite),
// so the replacement is tried again for about two seconds.
constexpr int ReplaceAttempts = 20;
constexpr std::chrono::milliseconds ReplacePause(100);

bool isReadOnly(const std::filesystem::path &file)
{
    const DWORD attributes = GetFileAttributesW(file.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
           !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// True when this user may not delete (so not replace) the file at all: an
// access denied for another reason than a handle held open.
bool deleteIsDenied(const std::filesystem::path &file)
{
    const HANDLE handle =
        CreateFileW(file.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return false;
    }
    return GetLastError() == ERROR_ACCESS_DENIED;
}

// Puts from in the place of to. Empty on success, else the cause.
QString replaceFile(const QString &fileName, const std::filesystem::path &from,
                    const std::filesystem::path &to)
{
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return {};
        const DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED && isReadOnly(to))
            return FileMessages::readOnlyFile();
        if (error == ERROR_ACCESS_DENIED && deleteIsDenied(to))
            return FileMessages::systemFailure(
                fileName, std::make_error_code(std::errc::permission_denied), true);
        const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                          error == ERROR_ACCESS_DENIED;
        if (!held) {
            if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
                return FileMessages::diskFull();
            return FileMessages::systemFailure(
                fileName, std::error_code(int(error), std::system_category()), true);
        }
        if (attempt == ReplaceAttempts)
            return FileMessages::heldOpen();
        std::this_thread::sleep_for(ReplacePause);
    }
}
#endif

} // namespace

// The device handed to producers: collects small writes into blocks and
// passes each block to the writer, which checks it.
class SafeFileWriter::Sink : public QIODevice
{
public:
    explicit Sink(SafeFileWriter &owner) : m_owner(owner)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        m_block.reserve(BlockSize);
    }

    bool flushBlock()
    {
        if (m_block.isEmpty())
            return m_owner.m_failure.isEmpty();
        const bool ok = m_owner.writeThrough(m_block);
        m_block.resize(0); // keeps the block's memory for the next one
        return ok;
    }

    void failed(const QString &cause) { setErrorString(cause); }

protected:
    qint64 readData(char *, qint64) override { return -1; }

    qint64 writeData(const char *data, qint64 size) override
    {
        if (!m_owner.m_failure.isEmpty())
            return -1;
        if (m_block.size() + size > BlockSize && !flushBlock())
            return -1;
        if (size >= BlockSize)
            return m_owner.writeThrough(QByteArrayView(data, size)) ? size : -1;
        m_block.append(data, size);
        return size;
    }

private:
    SafeFileWriter &m_owner;
    QByteArray m_block;
};

SafeFileWriter::SafeFileWriter(const QString &fileName) : m_fileName(fileName)
{
    // Only a regular file (links followed) or a new name is replaced: a
    // device or a pipe must never become a regular file.
    const FileSystem::Kind kind = FileSystem::kind(fileName);
    if (kind == FileSystem::Kind::Folder)
        throw FileError(FileMessages::cannotCreate(m_fileName, FileMessages::isFolder()));
    if (kind == FileSystem::Kind::Other)
        throw FileError(FileMessages::cannotCreate(m_fileName, FileMessages::notRegularFile()));
    m_target = FileSystem::path(FileSystem::absolutePath(fileName));
    if (FileSystem::isSymLink(fileName)) {
        std::error_code ec;
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(m_target, ec);
        if (!ec)
            m_target = resolved;
    }
#ifdef Q_OS_WIN
    // Windows keeps a read-only file from being replaced: refused before
    // anything is written.
    if (isReadOnly(m_target))
        throw FileError(FileMessages::cannotWrite(m_fileName, FileMessages::readOnlyFile()));
#endif
    removeAbandonedTemporaries();
    openTemporary();
    m_sink = std::make_unique<Sink>(*this);
}

namespace {

// Calls visit(name, path) for every entry of `folder` whose name begins
// with `prefix` (case ignored on Windows, as the system ignores it in names).
template <typename Visit>
void forEachEntry(const std::filesystem::path &folder, const QString &prefix, const Visit &visit)
{
#ifdef Q_OS_WIN
    // The system picks the names: a listing of every entry asks for the
    // attributes of each, which in a folder of thousands of movement
    // folders (and under Wine, where each is several calls) is most of the
    // time of writing a small file there.
    const std::wstring pattern = (folder / (prefix + u'*').toStdWString()).wstring();
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const QString name = QString::fromWCharArray(data.cFileName);
        if (name.startsWith(prefix, Qt::CaseInsensitive))
            visit(name, folder / data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);
#else
    // Names compared as the bytes they are: only those that begin with the
    // prefix's bytes are made text.
    const QByteArray wanted = FileSystem::toNativeBytes(prefix);
    const std::string_view wantedView(wanted.constData(), size_t(wanted.size()));
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string &full = entry.path().native();
        if (std::string_view(full).substr(full.rfind('/') + 1).starts_with(wantedView))
            visit(FileSystem::fromPath(entry.path().filename()), entry.path());
    }
#endif
}

// Removes the temporary files in `folder` whose names begin with `prefix`
// (a target's name and the mark) or, with an empty prefix, that carry the
// mark after any name, when a writer of this computer that no longer runs
// left them.
void removeAbandoned(const std::filesystem::path &folder, const QString &prefix)
{
    static const QRegularExpression rest(u"^(\\d{1,19})-([0-9a-f]{8})-[a-z0-9]{6}\\.tmp$"_s);
    const qint64 self = QCoreApplication::applicationPid();
    forEachEntry(folder, prefix, [&](const QString &name, const std::filesystem::path &path) {
        qsizetype start = prefix.size();
        if (prefix.isEmpty()) {
            const qsizetype mark = name.lastIndexOf(TemporaryMark);
            if (mark <= 0)
                return;
            start = mark + TemporaryMark.size();
        }
        const QRegularExpressionMatch match = rest.match(QStringView(name).sliced(start));
        if (!match.hasMatch() || match.captured(2) != computerTag())
            return;
        const qint64 pid = match.captured(1).toLongLong();
        if (pid == self || Processes::isRunning(pid))
            return;
        std::error_code ignored;
        if (std::filesystem::is_regular_file(path, ignored))
            std::filesystem::remove(path, ignored);
    });
}

} // namespace

// Temporary files of this target left by a writer of this computer that no
// longer runs (killed, or the computer turned off) are removed; nothing else
// is touched, and a failure to remove one is no reason not to write.
void SafeFileWriter::removeAbandonedTemporaries()
{
    removeAbandoned(m_target.parent_path(),
                    FileSystem::fromPath(m_target.filename()) + TemporaryMark);
}

void SafeFileWriter::removeAbandonedTemporaries(const QString &folder)
{
    removeAbandoned(FileSystem::path(folder), QString());
}

// The temporary file beside the target, under a name no other writer uses.
void SafeFileWriter::openTemporary()
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const QString stem = FileSystem::fromPath(m_target) + TemporaryMark +
                         QString::number(QCoreApplication::applicationPid()) + u'-' +
                         computerTag() + u'-';
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = stem;
        for (int i = 0; i < 6; ++i)
            name +=
                QLatin1Char(Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))]);
        name += u".tmp"_s;
        if (openTemporary(FileSystem::path(name)))
            return;
    }
    throw FileError(FileMessages::cannotCreate(
        m_fileName, FileMessages::systemFailure(
                        m_fileName, std::make_error_code(std::errc::file_exists), true)));
}

// Creates the temporary file, never over an existing one: false when the
// name is taken, FileError for any other failure.
bool SafeFileWriter::openTemporary(const std::filesystem::path &temp)
{
    const QString name = FileSystem::fromPath(temp);
    // Unbuffered: every write reaches the file system at once and its
    // result is checked here, instead of a late flush at commit().
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    if (!FileSystem::holdsRawBytes(name)) {
        m_file.setFileName(name);
        if (m_file.open(mode | QIODevice::NewOnly)) {
            m_temp = temp;
            return true;
        }
        if (QFileInfo::exists(name))
            return false;
        throw FileError(
            FileMessages::cannotCreate(m_fileName, FileMessages::writeFailure(m_fileName, m_file)));
    }
#ifdef Q_OS_WIN
    Q_UNREACHABLE(); // Windows names hold no raw bytes
    return false;
#else
    errno = 0;
    std::FILE *handle = std::fopen(temp.c_str(), "wbx");
    if (!handle) {
        const int error = errno ? errno : EIO;
        if (error == EEXIST)
            return false;
        throw FileError(FileMessages::cannotCreate(
            m_fileName, FileMessages::systemFailure(
                            m_fileName, std::error_code(error, std::generic_category()), true)));
    }
    m_temp = temp;
    // No buffer in the C library either.
    std::setvbuf(handle, nullptr, _IONBF, 0);
    if (!m_file.open(handle, mode, QFileDevice::AutoCloseHandle)) {
        std::fclose(handle);
        discard();
        throw FileError(FileMessages::cannotCreate(m_fileName, FileMessages::reason(m_file)));
    }
    return true;
#endif
}

SafeFileWriter::~SafeFileWriter()
{
    m_sink.reset();
    discard();
}

// Drops what was written: the target stays as it was.
void SafeFileWriter::discard()
{
    m_file.close();
    if (!m_temp.empty()) {
        std::error_code ignored;
        std::filesystem::remove(m_temp, ignored);
        m_temp.clear();
    }
}

QIODevice &SafeFileWriter::device()
{
    return *m_sink;
}

void SafeFileWriter::write(QByteArrayView data)
{
    if (!m_failure.isEmpty())
        throwFailure();
    if (data.isEmpty())
        return;
    if (m_sink->write(data.data(), data.size()) != data.size())
        throwFailure();
}

bool SafeFileWriter::writeThrough(QByteArrayView data)
{
    if (!m_failure.isEmpty())
        return false;
    QByteArrayView fits = data;
    const qint64 room = roomOnDisk();
    if (room >= 0 && m_written + data.size() > room)
        fits = data.first(std::max<qint64>(0, room - m_written));
    // A short write is not an error to the system: write the rest until
    // all is written or the system names the failure.
    while (!fits.isEmpty()) {
        const qint64 written = m_file.write(fits.data(), fits.size());
        if (written <= 0 || m_file.error() != QFileDevice::NoError) {
            fail(FileMessages::writeFailure(m_fileName, m_file));
            return false;
        }
        m_written += written;
        fits = fits.sliced(written);
        data = data.sliced(written);
    }
    if (!data.isEmpty()) {
        fail(FileMessages::diskFull());
        return false;
    }
    return true;
}

void SafeFileWriter::fail(const QString &cause)
{
    m_failure = FileMessages::cannotWrite(m_fileName, cause);
    if (m_sink)
        m_sink->failed(cause);
    discard();
}

void SafeFileWriter::throwFailure()
{
    throw FileError(m_failure);
}

void SafeFileWriter::commit()
{
    m_sink->flushBlock();
    if (!m_failure.isEmpty())
        throwFailure();
    if (!m_file.flush()) {
        fail(FileMessages::writeFailure(m_fileName, m_file));
        throwFailure();
    }
    FileSystem::flushToDisk(m_file);
    m_file.close();
    std::error_code ec;
    // The new file takes the permissions of the one it replaces.
    const std::filesystem::file_status old = std::filesystem::status(m_target, ec);
    if (!ec && std::filesystem::exists(old))
        std::filesystem::permissions(m_temp, old.permissions(), ec);
    ec.clear();
#ifdef Q_OS_WIN
    if (const QString cause = replaceFile(m_fileName, m_temp, m_target); !cause.isEmpty()) {
        fail(cause);
        throwFailure();
    }
#else
    std::filesystem::rename(m_temp, m_target, ec);
    if (ec) {
        fail(FileMessages::systemFailure(m_fileName, ec, true));
        throwFailure();
    }
#endif
    m_temp.clear();
}

void SafeFileWriter::writeWholeFile(const QString &fileName, QByteArrayView data)
{
    SafeFileWriter writer(fileName);
    writer.write(data);
    writer.commit();
}
