#include "LineEndFixer.h"

#include "DuvError.h"
#include "FileMessages.h"
#include "FileReading.h"
#include "FileSystem.h"
#include "SafeFileWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype BlockSize = 1 << 20;
constexpr char CtrlZ = 26;

/// Calls the caller's idle function at most every IdleInterval ms.
class IdleThrottle
{
public:
    explicit IdleThrottle(const std::function<bool()> &idle) : m_idle(idle) { m_clock.start(); }

    bool keepGoing()
    {
        if (!m_idle || m_clock.elapsed() < LineEndFixer::IdleInterval)
            return true;
        m_clock.restart();
        return m_idle();
    }

private:
    const std::function<bool()> &m_idle;
    QElapsedTimer m_clock;
};

/// Reads the input block by block up to its end or its first byte 26.
class BlockReader
{
public:
    BlockReader(QIODevice &in, const QString &name) : m_in(in), m_name(name), m_buffer(BlockSize) {}

    /// The next block, or an empty view at the end of the data.
    QByteArrayView next()
    {
        if (m_ended)
            return {};
        const qint64 got = m_in.read(m_buffer.data(), BlockSize);
        if (got < 0) {
            const auto *file = qobject_cast<QFileDevice *>(&m_in);
            throw FileError(FileMessages::cannotRead(m_name, file ? FileMessages::reason(*file)
                                                                  : m_in.errorString()));
        }
        if (got == 0) {
            m_ended = true;
            return {};
        }
        const char *data = m_buffer.data();
        if (const void *z = std::memchr(data, CtrlZ, size_t(got))) {
            m_ended = true;
            return QByteArrayView(data, static_cast<const char *>(z) - data);
        }
        return QByteArrayView(data, got);
    }

private:
    QIODevice &m_in;
    const QString &m_name;
    std::vector<char> m_buffer;
    bool m_ended = false;
};

/// Collects output into large blocks before handing them to the device.
class BlockWriter
{
public:
    BlockWriter(QIODevice &out, const QString &name) : m_out(out), m_name(name)
    {
        m_buffer.reserve(BlockSize);
    }

    void write(const char *data, qsizetype size)
    {
        if (m_buffer.size() + size > BlockSize)
            flush();
        if (size >= BlockSize) {
            put(data, size);
            return;
        }
        m_buffer.append(data, size);
    }

    void flush()
    {
        put(m_buffer.constData(), m_buffer.size());
        m_buffer.clear();
    }

private:
    void put(const char *data, qsizetype size)
    {
        if (size > 0 && m_out.write(data, size) != size) {
            const auto *file = qobject_cast<QFileDevice *>(&m_out);
            throw FileError(FileMessages::cannotWrite(m_name, file ? FileMessages::reason(*file)
                                                                   : m_out.errorString()));
        }
    }

    QIODevice &m_out;
    const QString &m_name;
    QByteArray m_buffer;
};

/// The copy's line state: bytes of a line are held back only while the line
/// is still blank, so lines of any length stream through.
class LineCopier
{
public:
    explicit LineCopier(BlockWriter &out) : m_out(out) {}

    void text(const char *data, qsizetype size)
    {
        if (size == 0)
            return;
        if (!m_nonBlank) {
            const char *end = data + size;
            const char *first =
                std::find_if(data, end, [](char c) { return static_cast<unsigned char>(c) > 32; });
            if (first == end) {
                m_pendingBlanks.append(data, size);
                return;
            }
            m_nonBlank = true;
            m_out.write(m_pendingBlanks.constData(), m_pendingBlanks.size());
            m_pendingBlanks.clear();
        }
        m_out.write(data, size);
    }

    void endLine()
    {
        if (m_nonBlank)
            m_out.write("\r\n", 2);
        m_nonBlank = false;
        m_pendingBlanks.clear();
    }

private:
    BlockWriter &m_out;
    QByteArray m_pendingBlanks;
    bool m_nonBlank = false;
};

} // namespace

namespace LineEndFixer {

QString headerLine()
{
    return u"Linha\t\tSeqüência"_s;
}

QString faultLine(const Fault &fault)
{
    return QString::number(fault.line) + u"\t\t"_s + u"CR"_s.repeated(fault.carriageReturns) +
           u"LF"_s;
}

QString correctedCopyName(const QString &path)
{
    const QFileInfo info(path);
    return info.dir().filePath(QString::fromUtf16(CopyPrefix) + info.fileName());
}

bool check(QIODevice &in, const QString &fileName,
           const std::function<void(const Fault &)> &onFault, const std::function<bool()> &idle)
{
    BlockReader reader(in, fileName);
    IdleThrottle throttle(idle);
    Fault current;
    for (QByteArrayView block = reader.next(); !block.isEmpty(); block = reader.next()) {
        const char *p = block.data();
        const char *end = p + block.size();
        while (p < end) {
            const char *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            const char *stop = lf ? lf : end;
            current.carriageReturns += std::count(p, stop, '\r');
            if (!lf)
                break;
            ++current.line;
            if (current.carriageReturns != 1)
                onFault(current);
            current.carriageReturns = 0;
            p = lf + 1;
        }
        if (!throttle.keepGoing())
            return false;
    }
    return true;
}

bool copy(QIODevice &in, const QString &inName, QIODevice &out, const QString &outName,
          const std::function<bool()> &idle)
{
    BlockReader reader(in, inName);
    BlockWriter writer(out, outName);
    LineCopier line(writer);
    IdleThrottle throttle(idle);
    // A line ends at LF or at CR LF, and a carriage return that does not end
    // a line is dropped: either way no carriage return reaches the copy, and
    // every line feed ends a line.
    for (QByteArrayView block = reader.next(); !block.isEmpty(); block = reader.next()) {
        const char *p = block.data();
        const char *end = p + block.size();
        while (p < end) {
            const char *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            const char *stop = lf ? lf : end;
            while (const void *cr = std::memchr(p, '\r', size_t(stop - p))) {
                line.text(p, static_cast<const char *>(cr) - p);
                p = static_cast<const char *>(cr) + 1;
            }
            line.text(p, stop - p);
            if (!lf)
                break;
            line.endLine();
            p = lf + 1;
        }
        if (!throttle.keepGoing())
            return false;
    }
    line.endLine(); // the last line may end at the end of the data
    writer.flush();
    return true;
}

Outcome run(const QString &path, Report &report)
{
    report.addLine(headerLine());
    if (FileSystem::kind(path) == FileSystem::Kind::Missing && !FileSystem::isSymLink(path))
        return Outcome::FileMissing;
    // A device or a pipe would never end (or never begin): refused.
    FileReading::checkRegularFile(path);

    const auto idle = [&report] { return report.idle(); };
    {
        QFile in;
        FileReading::open(in, path);
        if (!check(
                in, path, [&report](const Fault &fault) { report.addLine(faultLine(fault)); },
                idle))
            return Outcome::Abandoned;
    }

    const QString copyName = correctedCopyName(path);
    {
        QFile in;
        FileReading::open(in, path);
        SafeFileWriter out(copyName);
        report.copyStarting();
        if (!copy(in, path, out.device(), copyName, idle))
            return Outcome::Abandoned;
        out.commit();
    }

    report.addLine(QString());
    report.addLine(u"Seu arquivo corrigido e salvo com o nome "_s);
    report.addLine(FileSystem::shown(copyName));
    return Outcome::Finished;
}

} // namespace LineEndFixer
