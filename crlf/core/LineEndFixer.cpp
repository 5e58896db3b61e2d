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
/// The pieces in which bytes of a line are read again (see LineCopier).
constexpr qint64 ReplaySize = 1 << 16;
constexpr char CtrlZ = 26;

/// Polls the caller's keep-going function after the first block, then at
/// most every PollInterval ms.
class PollThrottle
{
public:
    explicit PollThrottle(const std::function<bool()> &keepGoing) : m_keepGoing(keepGoing) {}

    bool keepGoing()
    {
        if (!m_keepGoing)
            return true;
        if (m_clock.isValid() && m_clock.elapsed() < crlf::LineEndFixer::PollInterval)
            return true;
        m_clock.start();
        return m_keepGoing();
    }

private:
    const std::function<bool()> &m_keepGoing;
    QElapsedTimer m_clock; // invalid until the first poll
};

/// Reads the input block by block up to its end or its first byte 26, and
/// can hand out again bytes of earlier blocks.
class BlockReader
{
public:
    BlockReader(QIODevice &in, const QString &name)
        : m_in(in), m_name(name), m_origin(in.pos()), m_buffer(BlockSize)
    {}

    /// The next block, or an empty view at the end of the data.
    QByteArrayView next()
    {
        if (m_ended)
            return {};
        m_blockStart += m_blockSize;
        m_blockSize = 0;
        const qint64 got = m_in.read(m_buffer.data(), BlockSize);
        if (got < 0)
            failed(m_in.errorString());
        if (got == 0) {
            m_ended = true;
            return {};
        }
        m_blockSize = got;
        const char *data = m_buffer.data();
        if (const void *z = std::memchr(data, CtrlZ, size_t(got))) {
            m_ended = true;
            return QByteArrayView(data, static_cast<const char *>(z) - data);
        }
        return QByteArrayView(data, got);
    }

    /// Where the current block begins, counted from where reading began.
    qint64 blockStart() const { return m_blockStart; }

    /// Whether bytes of earlier blocks can be read again (not from a pipe
    /// or another sequential device).
    bool canReplay() const { return !m_in.isSequential(); }

    /// Hands `sink` the bytes from `from` up to `to` (offsets as
    /// blockStart(); `to` within the current block) in pieces of at most
    /// ReplaySize bytes: those of earlier blocks are read again from the
    /// device, so that nothing but the current block is kept in memory.
    /// Needs canReplay().
    void replay(qint64 from, qint64 to, const std::function<void(QByteArrayView)> &sink)
    {
        if (from < m_blockStart) {
            const qint64 resume = m_in.pos();
            if (!m_in.seek(m_origin + from))
                failed(m_in.errorString());
            std::vector<char> piece(size_t(std::min(ReplaySize, m_blockStart - from)));
            while (from < m_blockStart) {
                const qint64 got =
                    m_in.read(piece.data(), std::min(qint64(piece.size()), m_blockStart - from));
                if (got <= 0)
                    failed(got < 0 ? m_in.errorString() : QString());
                sink(QByteArrayView(piece.data(), got));
                from += got;
            }
            if (!m_in.seek(resume))
                failed(m_in.errorString());
        }
        const char *data = m_buffer.data() + (from - m_blockStart);
        for (qint64 left = to - from; left > 0;) {
            const qint64 size = std::min(left, ReplaySize);
            sink(QByteArrayView(data, size));
            data += size;
            left -= size;
        }
    }

private:
    [[noreturn]] void failed(const QString &deviceError)
    {
        const auto *file = qobject_cast<QFileDevice *>(&m_in);
        throw FileError(
            FileMessages::cannotRead(m_name, file ? FileMessages::reason(*file) : deviceError));
    }

    QIODevice &m_in;
    const QString &m_name;
    const qint64 m_origin;
    std::vector<char> m_buffer;
    qint64 m_blockStart = 0;
    qint64 m_blockSize = 0;
    bool m_ended = false;
};

/// Collects output into large blocks before handing them to the device. The
/// block is allocated once and reused, so that memory stays still whatever
/// the size of the file.
class BlockWriter
{
public:
    BlockWriter(QIODevice &out, const QString &name) : m_out(out), m_name(name), m_buffer(BlockSize)
    {}

    void write(const char *data, qsizetype size)
    {
        if (m_used + size > BlockSize)
            flush();
        if (size >= BlockSize) {
            put(data, size);
            return;
        }
        if (size > 0)
            std::memcpy(m_buffer.data() + m_used, data, size_t(size));
        m_used += size;
    }

    void flush()
    {
        put(m_buffer.data(), m_used);
        m_used = 0;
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
    std::vector<char> m_buffer;
    qsizetype m_used = 0;
};

/// The copy's line state. A line's blank start is written only once the
/// line turns out not to be blank; until then it is remembered by where it
/// began in the input and read again from there, so that lines of any
/// length, blank or not, stream through in bounded memory. From a
/// sequential device, which cannot be read again, the blank start is held
/// in memory instead.
class LineCopier
{
public:
    LineCopier(BlockReader &in, BlockWriter &out) : m_in(in), m_out(out) {}

    /// Bytes of the current line, carriage returns included (they are
    /// dropped), beginning at input offset `at` in the current block.
    void text(QByteArrayView bytes, qint64 at)
    {
        if (bytes.isEmpty())
            return;
        if (m_nonBlank) {
            write(bytes);
            return;
        }
        if (m_blankFrom < 0)
            m_blankFrom = at;
        const auto first = std::find_if(bytes.begin(), bytes.end(),
                                        [](char c) { return static_cast<unsigned char>(c) > 32; });
        if (first == bytes.end()) {
            if (!m_in.canReplay())
                m_heldBlanks.append(bytes.data(), bytes.size());
            return;
        }
        m_nonBlank = true;
        const qsizetype blanks = first - bytes.begin();
        if (m_in.canReplay()) {
            m_in.replay(m_blankFrom, at + blanks, [this](QByteArrayView held) { write(held); });
        } else {
            write(m_heldBlanks);
            write(bytes.first(blanks));
            m_heldBlanks.clear();
        }
        write(bytes.sliced(blanks));
    }

    void endLine()
    {
        if (m_nonBlank)
            m_out.write("\r\n", 2);
        m_nonBlank = false;
        m_blankFrom = -1;
        m_heldBlanks.clear();
    }

private:
    /// Writes the bytes without their carriage returns: a carriage return
    /// that does not end a line is dropped.
    void write(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return; // an empty view may hold no pointer at all
        const char *p = bytes.data();
        const char *end = p + bytes.size();
        while (const void *cr = std::memchr(p, '\r', size_t(end - p))) {
            m_out.write(p, static_cast<const char *>(cr) - p);
            p = static_cast<const char *>(cr) + 1;
        }
        m_out.write(p, end - p);
    }

    BlockReader &m_in;
    BlockWriter &m_out;
    bool m_nonBlank = false;
    qint64 m_blankFrom = -1; // input offset of the line's first byte; -1 before it
    QByteArray m_heldBlanks;
};

/// The first `c` in [from, end), or end.
const char *find(const char *from, const char *end, char c)
{
    const void *at = from < end ? std::memchr(from, c, size_t(end - from)) : nullptr;
    return at ? static_cast<const char *>(at) : end;
}

} // namespace

namespace crlf::LineEndFixer {

QString headerLine()
{
    return u"Linha\t\tSeqüência"_s;
}

QString faultLine(const Fault &fault)
{
    if (fault.line < 0 || fault.carriageReturns < 0)
        return QString::number(fault.line) + u"\t\t"_s +
               u"CR"_s.repeated(qMax<qint64>(0, fault.carriageReturns)) + u"LF"_s;
    // One line per fault, and a report may hold millions: built in place.
    char16_t digits[20];
    qsizetype count = 0;
    for (qint64 n = fault.line; count == 0 || n > 0; n /= 10)
        digits[count++] = char16_t(u'0' + n % 10);
    QString line(count + 2 + 2 * fault.carriageReturns + 2, Qt::Uninitialized);
    char16_t *to = reinterpret_cast<char16_t *>(line.data());
    while (count > 0)
        *to++ = digits[--count];
    *to++ = u'\t';
    *to++ = u'\t';
    for (qint64 i = 0; i < fault.carriageReturns; ++i) {
        *to++ = u'C';
        *to++ = u'R';
    }
    *to++ = u'L';
    *to = u'F';
    return line;
}

QString correctedCopyName(const QString &path)
{
    const QFileInfo info(path);
    return info.dir().filePath(QString::fromUtf16(CopyPrefix) + info.fileName());
}

bool check(QIODevice &in, const QString &fileName,
           const std::function<void(const Fault &)> &onFault,
           const std::function<bool()> &keepGoing)
{
    BlockReader reader(in, fileName);
    PollThrottle throttle(keepGoing);
    Fault current;
    for (QByteArrayView block = reader.next(); !block.isEmpty(); block = reader.next()) {
        // The carriage returns and the line feeds are found each by its own
        // scan over the block, the one never going back over the other's
        // ground: a line's carriage returns are those met before its line feed.
        const char *p = block.data();
        const char *end = p + block.size();
        const char *cr = find(p, end, '\r');
        while (p < end) {
            const char *lf = find(p, end, '\n');
            for (; cr < lf; cr = find(cr + 1, end, '\r'))
                ++current.carriageReturns;
            if (lf == end)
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
          const std::function<bool()> &keepGoing)
{
    BlockReader reader(in, inName);
    BlockWriter writer(out, outName);
    LineCopier line(reader, writer);
    PollThrottle throttle(keepGoing);
    // A line ends at LF or at CR LF, and a carriage return that does not end
    // a line is dropped: either way no carriage return reaches the copy, and
    // every line feed ends a line.
    for (QByteArrayView block = reader.next(); !block.isEmpty(); block = reader.next()) {
        const char *p = block.data();
        const char *end = p + block.size();
        while (p < end) {
            const char *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            const char *stop = lf ? lf : end;
            line.text(QByteArrayView(p, stop - p), reader.blockStart() + (p - block.data()));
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

    // Progress counts the bytes read by both passes.
    const qint64 size = QFileInfo(path).size();
    const qint64 total = 2 * size;
    {
        QFile in;
        FileReading::open(in, path);
        const std::function<bool()> keepGoing = [&] {
            report.progress(qMin(in.pos(), size), total);
            return report.keepGoing();
        };
        if (!check(
                in, path, [&report](const Fault &fault) { report.addLine(faultLine(fault)); },
                keepGoing))
            return Outcome::Abandoned;
    }

    const QString copyName = correctedCopyName(path);
    {
        QFile in;
        FileReading::open(in, path);
        SafeFileWriter out(copyName);
        report.copyStarting();
        const std::function<bool()> keepGoing = [&] {
            report.progress(size + qMin(in.pos(), size), total);
            return report.keepGoing();
        };
        // Abandoned, the writer goes uncommitted: the temporary file is
        // removed and an older copy stays as it was.
        if (!copy(in, path, out.device(), copyName, keepGoing))
            return Outcome::Abandoned;
        out.commit();
    }

    report.addLine(QString());
    report.addLine(u"Seu arquivo corrigido e salvo com o nome "_s);
    report.addLine(FileSystem::shown(copyName));
    return Outcome::Finished;
}

} // namespace crlf::LineEndFixer
