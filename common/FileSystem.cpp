/*
 * Carries file names through QString without loss, even when their bytes are not valid UTF-8, and
 * answers questions about the files they name. Outside Windows, fromNativeBytes() turns each
 * invalid byte into one code unit of its own and toNativeBytes() turns it back. The lookups ask
 * holdsRawBytes() first: ordinary names go to Qt, the others to the standard library or to plain
 * text handling. On Windows no name counts as holding raw bytes, and path() deals with long paths
 * instead.
 */
#include "FileSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#include <qt_windows.h>
#else
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace FileSystem {

namespace {

// The code unit that holds a byte which is not part of valid UTF-8.
constexpr char16_t RawByteBase = 0xDC00;

bool isRawByteUnit(char16_t unit)
{
    // Bytes below 0x80 are valid UTF-8 by themselves, so the escapes run only from 0xDC80 to
    // 0xDCFF.
    return unit >= RawByteBase + 0x80 && unit <= RawByteBase + 0xFF;
}

// True when name[i] holds a raw byte: a unit of the escape range that is not
// the low half of a surrogate pair.
bool isRawByteAt(QStringView name, qsizetype i)
{
    return isRawByteUnit(name[i].unicode()) &&
           !(i > 0 && QChar::isHighSurrogate(name[i - 1].unicode()));
}

bool isContinuation(uchar byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence that starts at bytes[i], or 0 when
// no valid sequence starts there (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF).
qsizetype validSequenceLength(QByteArrayView bytes, qsizetype i)
{
    const uchar lead = uchar(bytes[i]);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    // Bounds for the second byte only. E0 and F0 raise the lower one to refuse overlong forms, ED
    // lowers the upper one to refuse surrogates, and F4 to stay within U+10FFFF: E0 80 80 fails
    // because 0x80 is below 0xA0.
    uchar low = 0x80;
    uchar high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the name is invalid; this also keeps the reads below within
    // bounds.
    if (i + length > bytes.size())
        return 0;
    const uchar second = uchar(bytes[i + 1]);
    if (second < low || second > high)
        return 0;
    for (qsizetype k = 2; k < length; ++k)
        if (!isContinuation(uchar(bytes[i + k])))
            return 0;
    return length;
}

#ifdef Q_OS_WIN
// Windows' file functions refuse a path of MAX_PATH (260) characters or
// more unless it is absolute and begins with "\\?\". Qt adds that itself;
// the standard library of MinGW does not, so path() does. From this length
// on, as a folder's path must leave room for a short file name.
constexpr qsizetype LongPathLength = 248;
const QString ExtendedPrefix = u"\\\\?\\"_s;
const QString ExtendedUncPrefix = u"\\\\?\\UNC\\"_s;
#endif

} // namespace

QString fromNativeBytes(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    qsizetype runStart = 0;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype length = validSequenceLength(bytes, i);
        if (length > 0) {
            i += length;
            continue;
        }
        // The valid run before the bad byte is decoded in one piece. For the bytes 63 61 66 E9 the
        // run is "caf", then E9 becomes the unit 0xDCE9.
        name += QString::fromUtf8(bytes.sliced(runStart, i - runStart));
        name += QChar(char16_t(RawByteBase + uchar(bytes[i])));
        // Only one byte is skipped, so a valid sequence right after a bad byte is still found.
        runStart = ++i;
    }
    name += QString::fromUtf8(bytes.sliced(runStart));
    return name;
}

QByteArray toNativeBytes(QStringView name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // The low half of a surrogate pair stays in the run, so that toUtf8() sees the whole pair.
        if (!isRawByteAt(name, i))
            continue;
        bytes += name.sliced(runStart, i - runStart).toUtf8();
        bytes += char(name[i].unicode() - RawByteBase);
        runStart = i + 1;
    }
    bytes += name.sliced(runStart).toUtf8();
    return bytes;
}

bool holdsRawBytes(QStringView name)
{
#ifdef Q_OS_WIN
    Q_UNUSED(name);
    return false;
#else
    for (qsizetype i = 0; i < name.size(); ++i)
        if (isRawByteAt(name, i))
            return true;
    return false;
#endif
}

std::filesystem::path path(const QString &name)
{
#ifdef Q_OS_WIN
    QString native = QDir::toNativeSeparators(name);
    if (native.size() >= LongPathLength && !native.startsWith(ExtendedPrefix)) {
        // Windows takes a path with the extended prefix literally, so it must first be absolute,
        // free of "." and ".." and written with backslashes.
        native = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(name).absoluteFilePath()));
        // A network path changes its two leading backslashes for the UNC prefix: \\server\share
        // becomes \\?\UNC\server\share.
        native = native.startsWith(u"\\\\"_s) ? ExtendedUncPrefix + native.mid(2)
                                              : ExtendedPrefix + native;
    }
    return std::filesystem::path(native.toStdWString());
#else
    const QByteArray bytes = toNativeBytes(name);
    return std::filesystem::path(std::string(bytes.constData(), size_t(bytes.size())));
#endif
}

QString fromPath(const std::filesystem::path &path)
{
#ifdef Q_OS_WIN
    const QString name = QString::fromStdWString(path.native());
    // Tested first because the UNC prefix itself begins with the shorter one.
    if (name.startsWith(ExtendedUncPrefix))
        return u"\\\\"_s + name.mid(ExtendedUncPrefix.size());
    if (name.startsWith(ExtendedPrefix))
        return name.mid(ExtendedPrefix.size());
    return name;
#else
    return fromNativeBytes(QByteArrayView(path.native()));
#endif
}

QString shown(const QString &name)
{
    const QString native = QDir::toNativeSeparators(name);
    if (!holdsRawBytes(native))
        return native;
    QString out;
    for (qsizetype i = 0; i < native.size(); ++i) {
        // The byte E9 shows as \xe9; such a unit alone is not valid UTF-16 and could not be
        // displayed.
        if (isRawByteAt(native, i))
            out += u"\\x%1"_s.arg(uint(native[i].unicode() - RawByteBase), 2, 16, QChar(u'0'));
        else
            out += native[i];
    }
    return out;
}

QString absolutePath(const QString &name)
{
    if (!holdsRawBytes(name))
        return QFileInfo(name).absoluteFilePath();
    // Works on the text alone: ".." is removed without looking at the disk, so symbolic links are
    // not resolved.
    QString absolute = QDir::fromNativeSeparators(name);
    if (QDir::isRelativePath(absolute))
        absolute = QDir::currentPath() + u'/' + absolute;
    return QDir::cleanPath(absolute);
}

QString absoluteFolder(const QString &name)
{
    if (!holdsRawBytes(name))
        return QFileInfo(name).absolutePath();
    const QString absolute = absolutePath(name);
    const qsizetype slash = absolute.lastIndexOf(u'/');
    // For "/x" the only slash is at 0, and left(0) would give an empty text instead of the root.
    return slash <= 0 ? u"/"_s : absolute.left(slash);
}

QStringList arguments(int argc, char **argv)
{
#ifdef Q_OS_WIN
    // Windows gives the arguments as UTF-16, which Qt keeps as they are.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return QCoreApplication::arguments().mid(1);
#else
    QStringList list;
    for (int i = 1; i < argc; ++i)
        list << fromNativeBytes(QByteArrayView(argv[i]));
    return list;
#endif
}

QList<QByteArray> entryBytes(const QString &folder)
{
    QList<QByteArray> names;
    std::error_code ec;
    // With ec, a folder that cannot be opened gives an empty list instead of an exception.
    for (const auto &entry : std::filesystem::directory_iterator(path(folder), ec)) {
        const std::string name = entry.path().filename().string();
        names << QByteArray(name.data(), qsizetype(name.size()));
    }
    // The system lists entries in no set order; sorting by bytes makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

Kind kind(const QString &name)
{
    if (!holdsRawBytes(name)) {
        const QFileInfo info(name);
        // QFileInfo follows symbolic links here, so a link whose target is gone counts as Missing.
        if (!info.exists())
            return Kind::Missing;
        if (info.isDir())
            return Kind::Folder;
        return info.isFile() ? Kind::RegularFile : Kind::Other;
    }
    std::error_code ec;
    switch (std::filesystem::status(path(name), ec).type()) {
    case std::filesystem::file_type::regular:
        return Kind::RegularFile;
    case std::filesystem::file_type::directory:
        return Kind::Folder;
    // A status that could not be read counts as Missing too.
    case std::filesystem::file_type::none:
    case std::filesystem::file_type::not_found:
        return Kind::Missing;
    default:
        return ec ? Kind::Missing : Kind::Other;
    }
}

bool isSymLink(const QString &name)
{
    if (!holdsRawBytes(name))
        return QFileInfo(name).isSymLink();
    std::error_code ec;
    // symlink_status() looks at the link itself, where status() would follow it to the target.
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path(name), ec));
}

bool openForReading(QFile &file, const QString &name, std::error_code &failure)
{
    // Stays clear when Qt opens the file, even if that fails; the cause is then in the QFile.
    failure.clear();
    if (!holdsRawBytes(name)) {
        file.setFileName(name);
        return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
#ifdef Q_OS_WIN
    return false; // never reached: Windows names hold no raw bytes
#else
    // Cleared so that an older error is not taken for this one; EIO stands in if fopen() sets
    // none.
    errno = 0;
    std::FILE *handle = std::fopen(toNativeBytes(name).constData(), "rb");
    if (!handle) {
        failure = std::error_code(errno ? errno : EIO, std::generic_category());
        return false;
    }
    // AutoCloseHandle lets the QFile close the handle later. When open() fails the handle is still
    // ours and must be closed here.
    if (!file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        std::fclose(handle);
        failure = std::make_error_code(std::errc::io_error);
        return false;
    }
    return true;
#endif
}

void flushToDisk(QFileDevice &file)
{
    // Covers only what the system has already received: the caller must flush() the device's own
    // buffer first. A device that is not open gives -1 and nothing is done.
    const int descriptor = file.handle();
    if (descriptor < 0)
        return;
#ifdef Q_OS_WIN
    const intptr_t handle = _get_osfhandle(descriptor);
    if (handle != -1)
        FlushFileBuffers(reinterpret_cast<HANDLE>(handle));
#else
    ::fsync(descriptor);
#endif
}

} // namespace FileSystem
