#include "FileMessages.h"

#include "FileSystem.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <optional>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

QString shown(const QString &fileName)
{
    return FileSystem::shown(fileName);
}

// Room below which a failed write is put down to a full disk: a write that
// fails for lack of room leaves the disk with less than a block free.
constexpr qint64 NearlyFull = 64 * 1024;

constexpr qsizetype MaxQuoted = 40;

// Why the folder that should hold fileName cannot: it is missing or is not a
// folder. Empty when the folder is there.
QString folderProblem(const QString &fileName)
{
    const QString folder = FileSystem::absoluteFolder(fileName);
    const FileSystem::Kind kind = FileSystem::kind(folder);
    if (kind == FileSystem::Kind::Missing)
        return u"a pasta \"%1\" não existe"_s.arg(shown(folder));
    if (kind != FileSystem::Kind::Folder)
        return u"\"%1\" não é uma pasta"_s.arg(shown(folder));
    return {};
}

QString escapedChar(char32_t c)
{
    switch (c) {
    case '\r':
        return u"\\r"_s;
    case '\n':
        return u"\\n"_s;
    case '\t':
        return u"\\t"_s;
    case '\\':
        return u"\\\\"_s;
    case '"':
        return u"\\\""_s;
    default:
        break;
    }
    if (c < 0x20 || (c >= 0x7F && c < 0xA0))
        return u"\\x%1"_s.arg(uint(c), 2, 16, QChar(u'0'));
    return QString::fromUcs4(&c, 1);
}

// Joins pieces into a quoted text of at most MaxQuoted characters between
// the quotes, ended by "..." when cut.
template <typename Pieces> QString quotedPieces(qsizetype count, Pieces piece)
{
    QString out = u"\""_s;
    for (qsizetype i = 0; i < count; ++i) {
        const QString next = piece(i);
        if (out.size() - 1 + next.size() > MaxQuoted) {
            out += u"...\""_s;
            return out;
        }
        out += next;
    }
    out += u'"';
    return out;
}

// The room left in the folder's own file system; nullopt when the system
// cannot tell. On Windows the standard library of MinGW asks about the
// folder above, and misses a disk mounted on the folder itself.
std::optional<std::uintmax_t> freeSpace(const QString &folder)
{
#ifdef Q_OS_WIN
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExW(FileSystem::path(folder + u'/').c_str(), &available, nullptr, nullptr))
        return std::nullopt;
    return available.QuadPart;
#else
    std::error_code ec;
    const auto space = std::filesystem::space(FileSystem::path(folder), ec);
    if (ec)
        return std::nullopt;
    return space.available;
#endif
}

// The system's cause behind a device's error, for the few causes a user can
// act on. Qt words the system's errors in English (No space left on
// device); the code is found again from that text. Default when none.
std::error_code systemCause(const QFileDevice &device)
{
    const QString text = device.errorString();
    if (text.isEmpty())
        return {};
    struct Known
    {
        std::error_code worded; // as the system words it
        std::errc cause;
    };
    static const Known known[] = {
        {std::make_error_code(std::errc::no_space_on_device), std::errc::no_space_on_device},
        {std::make_error_code(std::errc::read_only_file_system), std::errc::read_only_file_system},
        {std::make_error_code(std::errc::file_too_large), std::errc::file_too_large},
        {std::make_error_code(std::errc::too_many_files_open), std::errc::too_many_files_open},
        {std::make_error_code(std::errc::too_many_files_open_in_system),
         std::errc::too_many_files_open_in_system},
#ifdef Q_OS_WIN
        // ERROR_HANDLE_DISK_FULL, ERROR_DISK_FULL, ERROR_WRITE_PROTECT
        {std::error_code(39, std::system_category()), std::errc::no_space_on_device},
        {std::error_code(112, std::system_category()), std::errc::no_space_on_device},
        {std::error_code(19, std::system_category()), std::errc::read_only_file_system},
        // ERROR_ACCESS_DENIED (a file held open says ERROR_SHARING_VIOLATION)
        {std::error_code(5, std::system_category()), std::errc::permission_denied},
        {std::error_code(32, std::system_category()), std::errc::device_or_resource_busy},
#endif
    };
    for (const Known &k : known) {
        const QString message = QString::fromLocal8Bit(k.worded.message()).trimmed();
        if (!message.isEmpty() && text.contains(message, Qt::CaseInsensitive))
            return std::make_error_code(k.cause);
    }
    return {};
}

// The same cause in Portuguese, for a name being written; a full disk that
// still has room was out of entries for new files. Empty when the device's
// error is none of those.
QString systemWriteCause(const QString &fileName, const QFileDevice &device)
{
    const std::error_code cause = systemCause(device);
    if (!cause)
        return {};
    if (cause == std::errc::no_space_on_device) {
        const auto available = freeSpace(FileSystem::absoluteFolder(fileName));
        if (available && *available >= std::uintmax_t(NearlyFull))
            return FileMessages::diskFull() + u": não cabem mais arquivos nele"_s;
    }
    return FileMessages::systemFailure(fileName, cause, true);
}

// Why the name cannot be read or written as a file: it is a folder or a
// special file. Empty for a regular file or a missing one.
QString kindProblem(FileSystem::Kind kind)
{
    if (kind == FileSystem::Kind::Folder)
        return FileMessages::isFolder();
    if (kind == FileSystem::Kind::Other)
        return FileMessages::notRegularFile();
    return {};
}

} // namespace

namespace FileMessages {

QString reason(const QFileDevice &device)
{
    switch (device.error()) {
    case QFileDevice::NoError:
        return u"erro desconhecido"_s;
    case QFileDevice::ReadError:
        return u"erro de leitura"_s;
    case QFileDevice::WriteError:
        if (const std::error_code cause = systemCause(device))
            return systemFailure(QString(), cause, true);
        return u"erro de gravação (%1)"_s.arg(device.errorString());
    case QFileDevice::FatalError:
        return u"erro grave do sistema de arquivos"_s;
    case QFileDevice::ResourceError:
        return u"faltam recursos do sistema (disco cheio ou arquivos demais abertos)"_s;
    case QFileDevice::OpenError:
        if (const std::error_code cause = systemCause(device))
            return systemFailure(QString(), cause, true);
        return u"o arquivo não pôde ser aberto (%1)"_s.arg(device.errorString());
    case QFileDevice::AbortError:
        return u"operação interrompida"_s;
    case QFileDevice::TimeOutError:
        return u"tempo esgotado"_s;
    case QFileDevice::UnspecifiedError:
        return u"erro não especificado"_s;
    case QFileDevice::RemoveError:
        return u"o arquivo não pôde ser removido"_s;
    case QFileDevice::RenameError:
        return u"o arquivo não pôde ser substituído"_s;
    case QFileDevice::PositionError:
        return u"erro ao posicionar no arquivo"_s;
    case QFileDevice::ResizeError:
        return u"erro ao mudar o tamanho do arquivo"_s;
    case QFileDevice::PermissionsError:
        return u"permissão negada"_s;
    case QFileDevice::CopyError:
        return u"erro ao copiar o arquivo"_s;
    }
    return u"erro desconhecido"_s;
}

QString readFailure(const QString &fileName, const QFileDevice &device)
{
    const QFileInfo info(fileName);
    const FileSystem::Kind kind = FileSystem::kind(fileName);
    if (const QString problem = kindProblem(kind); !problem.isEmpty())
        return problem;
    if (kind == FileSystem::Kind::Missing) {
        const QString folder = folderProblem(fileName);
        return folder.isEmpty() ? u"o arquivo não existe"_s : folder;
    }
    // Qt cannot look at a name that is not UTF-8: the device's error is all
    // there is.
    if (!FileSystem::holdsRawBytes(fileName) && !info.isReadable())
        return u"permissão negada"_s;
    if (device.error() == QFileDevice::OpenError)
        return u"o arquivo pode estar em uso por outro programa"_s;
    return reason(device);
}

QString writeFailure(const QString &fileName, const QFileDevice &device)
{
    const QFileInfo info(fileName);
    if (const QString problem = kindProblem(FileSystem::kind(fileName)); !problem.isEmpty())
        return problem;
    if (const QString folder = folderProblem(fileName); !folder.isEmpty())
        return folder;
    if (const QString cause = systemWriteCause(fileName, device); !cause.isEmpty())
        return cause;
    const bool wroteFailed = device.error() == QFileDevice::WriteError ||
                             device.error() == QFileDevice::ResourceError ||
                             device.error() == QFileDevice::NoError;
    if (FileSystem::holdsRawBytes(fileName)) {
        const auto available = freeSpace(FileSystem::absoluteFolder(fileName));
        if (wroteFailed && available && *available < std::uintmax_t(NearlyFull))
            return diskFull();
        return reason(device);
    }
    const QStorageInfo storage(info.absolutePath());
    if (wroteFailed && storage.isValid() && storage.bytesAvailable() < NearlyFull)
        return diskFull();
    if (storage.isValid() && storage.isReadOnly())
        return u"o disco é somente leitura"_s;
    if (!QFileInfo(info.absolutePath()).isWritable())
        return u"permissão negada (a pasta não aceita gravação)"_s;
    if (info.exists() && !info.isWritable())
        return readOnlyFile();
    if (info.exists() &&
        (device.error() == QFileDevice::RenameError || device.error() == QFileDevice::OpenError))
        return u"o arquivo pode estar em uso por outro programa"_s;
    return reason(device);
}

QString systemFailure(const QString &fileName, std::error_code failure, bool writing)
{
    if (failure == std::errc::no_such_file_or_directory || failure == std::errc::not_a_directory) {
        if (const QString folder = folderProblem(fileName); !folder.isEmpty())
            return folder;
        return u"o arquivo não existe"_s;
    }
    if (failure == std::errc::is_a_directory)
        return isFolder();
    if (failure == std::errc::permission_denied || failure == std::errc::operation_not_permitted)
        return writing ? u"permissão negada (a pasta ou o arquivo não aceita gravação)"_s
                       : u"permissão negada"_s;
    if (failure == std::errc::no_space_on_device || failure == std::errc::file_too_large)
        return diskFull();
    if (failure == std::errc::read_only_file_system)
        return u"o disco é somente leitura"_s;
    if (failure == std::errc::device_or_resource_busy || failure == std::errc::text_file_busy)
        return u"o arquivo pode estar em uso por outro programa"_s;
    if (failure == std::errc::too_many_files_open ||
        failure == std::errc::too_many_files_open_in_system)
        return u"faltam recursos do sistema (arquivos demais abertos)"_s;
    if (failure == std::errc::filename_too_long)
        return u"o nome é longo demais"_s;
    return u"erro do sistema número %1"_s.arg(failure.value());
}

QString diskFull()
{
    return u"disco cheio"_s;
}

QString notRegularFile()
{
    return u"não é um arquivo comum (é um dispositivo, um pipe ou outro arquivo especial)"_s;
}

QString isFolder()
{
    return u"é uma pasta, não um arquivo"_s;
}

QString readOnlyFile()
{
    return u"permissão negada (o arquivo é somente leitura)"_s;
}

QString heldOpen()
{
    return u"o arquivo está aberto em outro programa; feche-o e tente de novo"_s;
}

QString quoted(QByteArrayView bytes)
{
    return quotedPieces(bytes.size(),
                        [bytes](qsizetype i) { return escapedChar(uchar(bytes[i])); });
}

QString quotedAscii(QByteArrayView bytes)
{
    return quotedPieces(bytes.size(), [bytes](qsizetype i) {
        const uchar c = uchar(bytes[i]);
        return c >= 0x80 ? u"\\x%1"_s.arg(uint(c), 2, 16, QChar(u'0')) : escapedChar(c);
    });
}

QString quoted(QStringView text)
{
    const QList<uint> chars = text.toUcs4();
    return quotedPieces(chars.size(), [&chars](qsizetype i) { return escapedChar(chars[i]); });
}

QString sanitized(QStringView detail)
{
    QString out;
    bool inQuotes = false;
    qsizetype quotedLength = 0;
    const QList<uint> chars = detail.toUcs4();
    for (const uint c : chars) {
        if (c == '"') {
            inQuotes = !inQuotes;
            quotedLength = 0;
            out += u'"';
            continue;
        }
        const QString piece = c == '\\' ? u"\\"_s : escapedChar(c);
        if (inQuotes) {
            quotedLength += piece.size();
            if (quotedLength > MaxQuoted) {
                if (quotedLength - piece.size() <= MaxQuoted)
                    out += u"..."_s;
                continue;
            }
        }
        out += piece;
    }
    return out;
}

QString cannotOpen(const QString &fileName, const QString &reason)
{
    return u"Não foi possível abrir o arquivo \"%1\" para leitura: %2."_s.arg(shown(fileName),
                                                                              reason);
}

QString cannotRead(const QString &fileName, const QString &reason)
{
    return u"Não foi possível ler o arquivo \"%1\": %2."_s.arg(shown(fileName), reason);
}

QString cannotCreate(const QString &fileName, const QString &reason)
{
    return u"Não foi possível criar o arquivo \"%1\": %2."_s.arg(shown(fileName), reason);
}

QString cannotWrite(const QString &fileName, const QString &reason)
{
    return u"Erro ao gravar o arquivo \"%1\": %2."_s.arg(shown(fileName), reason);
}

} // namespace FileMessages
