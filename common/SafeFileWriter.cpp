#include "SafeFileWriter.h"

#include "DuvError.h"
#include "FileMessages.h"
#include "FileSystem.h"

#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>

namespace {

// Writes reach the temporary file in blocks of this size at most, each
// checked as it is written.
constexpr qsizetype BlockSize = 64 * 1024;

// The room a SimulatedFullDisk leaves; negative when none is alive.
std::atomic<qint64> simulatedFreeBytes{-1};

} // namespace

// The device handed to producers: collects small writes into blocks and
// passes each block to the writer, which checks it.
class SafeFileWriter::Sink : public QIODevice
{
public:
    explicit Sink(SafeFileWriter &owner) : m_owner(owner)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    bool flushBlock()
    {
        if (m_block.isEmpty())
            return m_owner.m_failure.isEmpty();
        const bool ok = m_owner.writeThrough(m_block);
        m_block.clear();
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

SafeFileWriter::SafeFileWriter(const QString &fileName)
    : m_fileName(fileName), m_freeBytes(simulatedFreeBytes.load())
{
    // QSaveFile would replace a device or a pipe by a regular file: refuse
    // anything but a regular file (links followed) or a new name.
    const FileSystem::Kind kind = FileSystem::kind(fileName);
    if (kind == FileSystem::Kind::Folder)
        throw FileError(FileMessages::cannotCreate(m_fileName, FileMessages::isFolder()));
    if (kind == FileSystem::Kind::Other)
        throw FileError(FileMessages::cannotCreate(m_fileName, FileMessages::notRegularFile()));
    if (FileSystem::holdsRawBytes(fileName)) {
        openRawName();
    } else {
        m_saveFile.setFileName(fileName);
        // Never fall back to writing the target in place: that is what
        // this class exists to avoid.
        m_saveFile.setDirectWriteFallback(false);
        // Unbuffered: every write reaches the file system at once and its
        // result is checked here, instead of a late flush inside commit().
        if (!m_saveFile.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw FileError(FileMessages::cannotCreate(
                m_fileName, FileMessages::writeFailure(m_fileName, m_saveFile)));
        m_file = &m_saveFile;
    }
    m_sink = std::make_unique<Sink>(*this);
}

// A name Qt cannot open: a temporary file of our own beside the target,
// created through the standard library, renamed over the target at commit.
void SafeFileWriter::openRawName()
{
#ifdef Q_OS_WIN
    Q_UNREACHABLE(); // Windows names hold no raw bytes
#else
    m_rawTarget = FileSystem::path(m_fileName);
    if (FileSystem::isSymLink(m_fileName)) {
        std::error_code ec;
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(m_rawTarget, ec);
        if (!ec)
            m_rawTarget = resolved;
    }
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = m_rawTarget.native() + ".~";
        for (int i = 0; i < 6; ++i)
            temp += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
        errno = 0;
        std::FILE *handle = std::fopen(temp.c_str(), "wbx");
        if (!handle) {
            const int error = errno ? errno : EIO;
            if (error == EEXIST)
                continue;
            throw FileError(FileMessages::cannotCreate(
                m_fileName,
                FileMessages::systemFailure(
                    m_fileName, std::error_code(error, std::generic_category()), true)));
        }
        m_rawTemp = temp;
        // No buffer in the C library either: each write is checked as it is
        // made.
        std::setvbuf(handle, nullptr, _IONBF, 0);
        if (!m_rawFile.open(handle, QIODevice::WriteOnly | QIODevice::Unbuffered,
                            QFileDevice::AutoCloseHandle)) {
            std::fclose(handle);
            discard();
            throw FileError(
                FileMessages::cannotCreate(m_fileName, FileMessages::reason(m_rawFile)));
        }
        m_file = &m_rawFile;
        return;
    }
    throw FileError(FileMessages::cannotCreate(
        m_fileName, FileMessages::systemFailure(
                        m_fileName, std::make_error_code(std::errc::file_exists), true)));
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
    if (m_file == &m_saveFile) {
        if (m_saveFile.isOpen())
            m_saveFile.cancelWriting();
        return;
    }
    m_rawFile.close();
    if (!m_rawTemp.empty()) {
        std::error_code ignored;
        std::filesystem::remove(m_rawTemp, ignored);
        m_rawTemp.clear();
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
    if (m_freeBytes >= 0 && m_written + data.size() > m_freeBytes)
        fits = data.first(std::max<qint64>(0, m_freeBytes - m_written));
    // A short write is not an error to the system: write the rest until
    // all is written or the system names the failure.
    while (!fits.isEmpty()) {
        const qint64 written = m_file->write(fits.data(), fits.size());
        if (written <= 0 || m_file->error() != QFileDevice::NoError) {
            fail(FileMessages::writeFailure(m_fileName, *m_file));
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
    if (m_file == &m_rawFile) {
        commitRawName();
        return;
    }
    if (!m_saveFile.commit()) {
        const QString cause = FileMessages::writeFailure(m_fileName, m_saveFile);
        m_failure = FileMessages::cannotWrite(m_fileName, cause);
        throwFailure();
    }
}

void SafeFileWriter::commitRawName()
{
    if (!m_rawFile.flush()) {
        fail(FileMessages::writeFailure(m_fileName, m_rawFile));
        throwFailure();
    }
    m_rawFile.close();
    std::error_code ec;
    // The new file takes the permissions of the one it replaces.
    const std::filesystem::file_status old = std::filesystem::status(m_rawTarget, ec);
    if (!ec && std::filesystem::exists(old))
        std::filesystem::permissions(m_rawTemp, old.permissions(), ec);
    ec.clear();
    std::filesystem::rename(m_rawTemp, m_rawTarget, ec);
    if (ec) {
        fail(FileMessages::systemFailure(m_fileName, ec, true));
        throwFailure();
    }
    m_rawTemp.clear();
}

void SafeFileWriter::writeWholeFile(const QString &fileName, QByteArrayView data)
{
    SafeFileWriter writer(fileName);
    writer.write(data);
    writer.commit();
}

SafeFileWriter::SimulatedFullDisk::SimulatedFullDisk(qint64 freeBytes)
    : m_previous(simulatedFreeBytes.exchange(freeBytes))
{}

SafeFileWriter::SimulatedFullDisk::~SimulatedFullDisk()
{
    simulatedFreeBytes.store(m_previous);
}
