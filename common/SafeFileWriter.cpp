#include "SafeFileWriter.h"

#include "DuvError.h"
#include "FileMessages.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>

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
    : m_fileName(fileName), m_file(fileName), m_freeBytes(simulatedFreeBytes.load())
{
    // QSaveFile would replace a device or a pipe by a regular file: refuse
    // anything but a regular file (links followed) or a new name.
    const QFileInfo target(fileName);
    if (target.isDir())
        throw FileError(FileMessages::cannotCreate(m_fileName, FileMessages::isFolder()));
    if (target.exists() && !target.isFile())
        throw FileError(FileMessages::cannotCreate(m_fileName, FileMessages::notRegularFile()));
    // Never fall back to writing the target in place: that is what this
    // class exists to avoid.
    m_file.setDirectWriteFallback(false);
    // Unbuffered: every write reaches the file system at once and its
    // result is checked here, instead of a late flush inside commit().
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw FileError(
            FileMessages::cannotCreate(m_fileName, FileMessages::writeFailure(m_fileName, m_file)));
    m_sink = std::make_unique<Sink>(*this);
}

SafeFileWriter::~SafeFileWriter()
{
    m_sink.reset();
    if (m_file.isOpen())
        m_file.cancelWriting();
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
    m_file.cancelWriting();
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
    if (!m_file.commit()) {
        const QString cause = FileMessages::writeFailure(m_fileName, m_file);
        m_failure = FileMessages::cannotWrite(m_fileName, cause);
        throwFailure();
    }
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
