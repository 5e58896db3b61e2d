#include "DuvError.h"
#include "LineEndFixer.h"

#include "FailingDevice.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <limits>

using namespace Qt::Literals::StringLiterals;
namespace LineEndFixer = crlf::LineEndFixer;

namespace {

constexpr qsizetype Block = 1 << 20; // the core's block size

/// The copy as the line reader defines it, byte by byte, with whole lines in
/// memory: a reference for the block-wise core.
QByteArray referenceCopy(const QByteArray &input)
{
    QByteArray data = input;
    if (const qsizetype z = data.indexOf(char(26)); z >= 0)
        data.truncate(z);
    QByteArray out;
    QByteArray line;
    qsizetype i = 0;
    const auto endLine = [&] {
        bool blank = true;
        for (char c : line)
            blank = blank && uchar(c) <= 32;
        if (!blank)
            out += line + "\r\n";
        line.clear();
    };
    while (i < data.size()) {
        const char c = data[i];
        if (c == '\n') {
            endLine();
            ++i;
        } else if (c == '\r') {
            if (i + 1 < data.size() && data[i + 1] == '\n') {
                endLine();
                i += 2;
            } else {
                ++i;
            }
        } else {
            line += c;
            ++i;
        }
    }
    endLine();
    return out;
}

QStringList checkLines(const QByteArray &input)
{
    QBuffer in;
    in.setData(input);
    in.open(QIODevice::ReadOnly);
    QStringList lines;
    LineEndFixer::check(in, u"in.txt"_s,
                        [&](const LineEndFixer::Fault &f) { lines << LineEndFixer::faultLine(f); });
    return lines;
}

QByteArray copyOf(const QByteArray &input)
{
    QBuffer in;
    in.setData(input);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    LineEndFixer::copy(in, u"in.txt"_s, out, u"out.txt"_s);
    return out.data();
}

/// A device that yields its data slowly and can fail while being read.
class SlowSource : public QIODevice
{
public:
    SlowSource(QByteArray data, int msPerRead, bool failAfterFirst)
        : m_data(std::move(data)), m_ms(msPerRead), m_fail(failAfterFirst)
    {
        open(QIODevice::ReadOnly);
    }

protected:
    qint64 readData(char *to, qint64 max) override
    {
        if (m_fail && m_pos > 0) {
            setErrorString(u"setor ilegível"_s);
            return -1;
        }
        QThread::msleep(m_ms);
        const qint64 n = qMin<qint64>(qMin<qint64>(max, 100), m_data.size() - m_pos);
        memcpy(to, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    int m_ms;
    bool m_fail;
    qint64 m_pos = 0;
};

/// Input held in memory, random-access or (like a pipe) sequential, that
/// records the largest read asked of it.
class MemorySource : public QIODevice
{
public:
    MemorySource(QByteArray data, bool sequential)
        : m_data(std::move(data)), m_sequential(sequential)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return m_sequential; }
    qint64 size() const override { return m_data.size(); }
    qint64 largestRead = 0;

protected:
    qint64 readData(char *to, qint64 max) override
    {
        largestRead = qMax(largestRead, max);
        const qint64 n = qMin(max, m_data.size() - m_next);
        memcpy(to, m_data.constData() + m_next, size_t(n));
        m_next += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }
    bool seek(qint64 pos) override
    {
        if (m_sequential || !QIODevice::seek(pos))
            return false;
        m_next = pos;
        return true;
    }

private:
    QByteArray m_data;
    bool m_sequential;
    qint64 m_next = 0;
};

/// Output that keeps what it is given and records the largest write: a copy
/// that held a line back in memory hands it over in one piece.
class RecordingSink : public QIODevice
{
public:
    RecordingSink() { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    QByteArray data;
    qint64 largestWrite = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *from, qint64 len) override
    {
        largestWrite = qMax(largestWrite, len);
        data.append(from, len);
        return len;
    }
};

struct CollectingReport : LineEndFixer::Report
{
    QStringList lines;
    int copyStarts = 0;
    /// Every progress told: done, total, and whether the copy had begun.
    struct Step
    {
        qint64 done, total;
        bool copying;
    };
    QList<Step> steps;
    std::function<bool(const CollectingReport &)> goOn;
    void addLine(const QString &line) override { lines << line; }
    void copyStarting() override { ++copyStarts; }
    void progress(qint64 done, qint64 total) override
    {
        steps.append({done, total, copyStarts > 0});
    }
    bool keepGoing() override { return !goOn || goOn(*this); }
};

} // namespace

class LineEndFixerTest : public QObject
{
    Q_OBJECT

private slots:
    void faultLineText_data();
    void faultLineText();
    void checkAndCopy_data();
    void checkAndCopy();
    void copyMatchesLineReaderAcrossBlocks_data();
    void copyMatchesLineReaderAcrossBlocks();
    void longLinesStreamThrough_data();
    void longLinesStreamThrough();
    void ioFailuresNameTheFile();
    void pollIsThrottledAndCanAbandon();
    void runTellsProgressOverBothPasses();
    void abandonedRunLeavesNoCopy_data();
    void abandonedRunLeavesNoCopy();
    void runWritesCopyBesideFile();
    void runOnMissingFileStopsAfterHeader();
    void runCannotWriteCopyLeavesEverythingAsItWas();
};

void LineEndFixerTest::faultLineText_data()
{
    QTest::addColumn<qint64>("line");
    QTest::addColumn<qint64>("carriageReturns");
    QTest::addColumn<QString>("text");
    QTest::newRow("no CR") << qint64(1) << qint64(0) << u"1\t\tLF"_s;
    QTest::newRow("two CRs, two digits") << qint64(10) << qint64(2) << u"10\t\tCRCRLF"_s;
    QTest::newRow("thirteen digits")
        << qint64(1234567890123) << qint64(3) << u"1234567890123\t\tCRCRCRLF"_s;
    QTest::newRow("largest line number")
        << std::numeric_limits<qint64>::max() << qint64(0) << u"9223372036854775807\t\tLF"_s;
}

void LineEndFixerTest::faultLineText()
{
    QFETCH(qint64, line);
    QFETCH(qint64, carriageReturns);
    QFETCH(QString, text);
    QCOMPARE(LineEndFixer::faultLine({line, carriageReturns}), text);
}

void LineEndFixerTest::checkAndCopy_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QByteArray>("copy");

    QTest::newRow("worked example") << QByteArray("10AB\r\n11CD\n  \r\n\r\n50EF\r\r\n60GH")
                                    << QStringList{u"2\t\tLF"_s, u"5\t\tCRCRLF"_s}
                                    << QByteArray("10AB\r\n11CD\r\n50EF\r\n60GH\r\n");
    QTest::newRow("every line CR LF, blank ones dropped")
        << QByteArray("a\r\n\r\nb b\r\n \t\r\n") << QStringList{} << QByteArray("a\r\nb b\r\n");
    QTest::newRow("unix line ends")
        << QByteArray("x\ny\nz\n") << QStringList{u"1\t\tLF"_s, u"2\t\tLF"_s, u"3\t\tLF"_s}
        << QByteArray("x\r\ny\r\nz\r\n");
    QTest::newRow("old Macintosh: only CRs, one line")
        << QByteArray("ab\rcd\ref\r") << QStringList{} << QByteArray("abcdef\r\n");
    QTest::newRow("file of CRs only") << QByteArray("\r\r\r\r") << QStringList{} << QByteArray();
    QTest::newRow("CR inside a line ending in LF counts as CRLF")
        << QByteArray("ab\rcd\n") << QStringList{} << QByteArray("abcd\r\n");
    QTest::newRow("blank lines with lone LF are reported and dropped")
        << QByteArray("\n \t\nq\r\n") << QStringList{u"1\t\tLF"_s, u"2\t\tLF"_s}
        << QByteArray("q\r\n");
    QTest::newRow("leading and trailing blanks kept")
        << QByteArray("  x \t\r\n") << QStringList{} << QByteArray("  x \t\r\n");
    QTest::newRow("control bytes below 32 count as blank")
        << QByteArray("\x01\x02\x1f\r\nv\r\n", 8) << QStringList{} << QByteArray("v\r\n");
    QTest::newRow("Ctrl+Z at the start of a line ends both passes")
        << QByteArray("a\r\n\x1a"
                      "b\n\n")
        << QStringList{} << QByteArray("a\r\n");
    QTest::newRow("Ctrl+Z inside a line: both passes stop there")
        << QByteArray("ab\ncd\x1a"
                      "ef\n")
        << QStringList{u"1\t\tLF"_s} << QByteArray("ab\r\ncd\r\n");
    QTest::newRow("no final line end: not counted, copied with CR LF")
        << QByteArray("a\nb") << QStringList{u"1\t\tLF"_s} << QByteArray("a\r\nb\r\n");
    QTest::newRow("empty file") << QByteArray() << QStringList{} << QByteArray();
    QTest::newRow("binary bytes pass through")
        << QByteArray("\x00\xff\x80\x96\r\n", 6) << QStringList{}
        << QByteArray("\x00\xff\x80\x96\r\n", 6);
    QTest::newRow("CR CR CR LF") << QByteArray("z\r\r\r\n") << QStringList{u"1\t\tCRCRCRLF"_s}
                                 << QByteArray("z\r\n");
}

void LineEndFixerTest::checkAndCopy()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, faults);
    QFETCH(QByteArray, copy);
    QCOMPARE(checkLines(input), faults);
    QCOMPARE(copyOf(input), copy);
    QCOMPARE(referenceCopy(input), copy);
}

void LineEndFixerTest::copyMatchesLineReaderAcrossBlocks_data()
{
    QTest::addColumn<QByteArray>("input");
    const auto padded = [](qsizetype size, const QByteArray &tail) {
        return QByteArray(size - tail.size(), 'a') + tail;
    };
    // The interesting bytes land exactly on the first block's last byte.
    QTest::newRow("CR LF split by the block edge") << padded(Block, "\r") + "\nnext\n";
    QTest::newRow("lone CR at the block edge") << padded(Block, "\r") + "x\n";
    QTest::newRow("CR at the block edge, then CR LF") << padded(Block, "\r") + "\r\n";
    QTest::newRow("blank line spanning the edge")
        << "a\n" + QByteArray(Block + 10, ' ') + "\n" + QByteArray(Block, '\t') + "z\n";
    QTest::newRow("Ctrl+Z in the second block") << padded(Block + 5, "\x1a"
                                                                     "rest\n");

    // Random text over a small alphabet, long enough to cross blocks.
    QRandomGenerator random(20261215);
    const char alphabet[] = {'a', ' ', '\t', '\r', '\n', '\r', '\n', 'b'};
    for (int round = 0; round < 4; ++round) {
        QByteArray text(Block + 4096 * round + 77, Qt::Uninitialized);
        for (char &c : text)
            c = alphabet[random.bounded(int(sizeof alphabet))];
        QTest::newRow(qPrintable(u"random %1"_s.arg(round))) << text;
    }
}

void LineEndFixerTest::copyMatchesLineReaderAcrossBlocks()
{
    QFETCH(QByteArray, input);
    QCOMPARE(copyOf(input), referenceCopy(input));

    // The check agrees with a plain count.
    QByteArray data = input.left(input.indexOf('\x1a') < 0 ? input.size() : input.indexOf('\x1a'));
    QStringList expected;
    qint64 line = 0, crs = 0;
    for (char c : data) {
        if (c == '\r')
            ++crs;
        if (c == '\n') {
            ++line;
            if (crs != 1)
                expected << LineEndFixer::faultLine({line, crs});
            crs = 0;
        }
    }
    QCOMPARE(checkLines(input), expected);
}

void LineEndFixerTest::longLinesStreamThrough_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("faults");
    // Blanks of every sort (NUL, tab, blank, other control bytes) and a few
    // carriage returns, over several blocks.
    QByteArray blanks(Block * 7 / 2, ' ');
    for (qsizetype i = 0; i < blanks.size(); i += 4099)
        blanks[i] = char(i % 3 == 0 ? 0 : i % 3 == 1 ? '\t' : 31);
    QByteArray threeCrs = blanks;
    threeCrs[10] = threeCrs[Block + 1] = threeCrs[3 * Block] = '\r';

    QTest::newRow("blank line without an end") << blanks << QStringList{};
    QTest::newRow("blank line ending in LF") << "a\r\n" + blanks + "\n"
                                             << QStringList{u"2\t\tLF"_s};
    QTest::newRow("blank start, then text") << threeCrs + "texto\r\n"
                                            << QStringList{u"1\t\tCRCRCRCRLF"_s};
    QTest::newRow("blank start, then text without an end")
        << "x\n" + blanks + "fim" << QStringList{u"1\t\tLF"_s};
    QTest::newRow("long text line") << "a\r\n" + QByteArray(Block * 5 / 2, 'b') + "\r\r\n"
                                    << QStringList{u"2\t\tCRCRLF"_s};
}

void LineEndFixerTest::longLinesStreamThrough()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, faults);

    MemorySource checked(input, false);
    QStringList found;
    LineEndFixer::check(checked, u"in.txt"_s,
                        [&](const LineEndFixer::Fault &f) { found << LineEndFixer::faultLine(f); });
    QCOMPARE(found, faults);

    // From a file nothing larger than a block is read or written at once:
    // a line's blank start is read again, not held.
    MemorySource file(input, false);
    RecordingSink copy;
    QVERIFY(LineEndFixer::copy(file, u"in.txt"_s, copy, u"out.txt"_s));
    QCOMPARE(copy.data, referenceCopy(input));
    QVERIFY2(file.largestRead <= Block, qPrintable(QString::number(file.largestRead)));
    QVERIFY2(copy.largestWrite <= Block, qPrintable(QString::number(copy.largestWrite)));

    // A pipe cannot be read again: the same copy, the blanks held meanwhile.
    MemorySource pipe(input, true);
    RecordingSink fromPipe;
    QVERIFY(LineEndFixer::copy(pipe, u"in.txt"_s, fromPipe, u"out.txt"_s));
    QCOMPARE(fromPipe.data, copy.data);
}

void LineEndFixerTest::ioFailuresNameTheFile()
{
    QByteArray text;
    for (int i = 0; i < 200000; ++i)
        text += "line of text\n";
    QBuffer in;
    in.setData(text);
    in.open(QIODevice::ReadOnly);
    FailingDevice out(5000);
    try {
        LineEndFixer::copy(in, u"in.txt"_s, out, u"saida.txt"_s);
        QFAIL("the write failure must reach the caller");
    } catch (const FileError &error) {
        QVERIFY2(error.message().contains(u"saida.txt"_s), qPrintable(error.message()));
    }

    SlowSource broken(text, 0, true);
    try {
        LineEndFixer::check(broken, u"entrada.txt"_s, [](const LineEndFixer::Fault &) {});
        QFAIL("the read failure must reach the caller");
    } catch (const FileError &error) {
        QVERIFY2(error.message().contains(u"entrada.txt"_s), qPrintable(error.message()));
    }
}

void LineEndFixerTest::pollIsThrottledAndCanAbandon()
{
    const QByteArray text = QByteArray("x\n").repeated(1000);
    // Fast input: many blocks, but the poll is not made on each.
    {
        QBuffer in;
        const QByteArray big = QByteArray("y\r\n").repeated(3 * Block);
        in.setData(big);
        in.open(QIODevice::ReadOnly);
        int calls = 0;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(LineEndFixer::check(
            in, u"f"_s, [](const LineEndFixer::Fault &) {}, [&] { return ++calls, true; }));
        // At most once per interval, however slow the machine is (sanitizer builds, load).
        const qint64 allowed = clock.elapsed() / LineEndFixer::PollInterval + 1;
        QVERIFY2(calls <= allowed,
                 qPrintable(u"%1 calls in %2 ms"_s.arg(calls).arg(clock.elapsed())));
    }
    // Slow input: the poll is made, and false abandons the pass.
    SlowSource slow(text, LineEndFixer::PollInterval + 5, false);
    int calls = 0;
    QVERIFY(!LineEndFixer::check(
        slow, u"f"_s, [](const LineEndFixer::Fault &) {}, [&] { return ++calls, false; }));
    QCOMPARE(calls, 1);
}

namespace {

QString writeTestFile(const QTemporaryDir &dir, const QByteArray &data)
{
    const QString path = dir.filePath(u"x.txt"_s);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        return {};
    return path;
}

} // namespace

void LineEndFixerTest::runTellsProgressOverBothPasses()
{
    QTemporaryDir dir;
    // Several blocks, so that each pass polls at least once.
    const QByteArray text = QByteArray("abc\n").repeated(Block);
    const QString path = writeTestFile(dir, text);
    QVERIFY(!path.isEmpty());
    CollectingReport report;
    QCOMPARE(LineEndFixer::run(path, report), LineEndFixer::Outcome::Finished);
    QVERIFY(!report.steps.isEmpty());
    const qint64 total = 2 * text.size();
    bool checked = false, copied = false;
    qint64 last = 0;
    for (const auto &step : std::as_const(report.steps)) {
        QCOMPARE(step.total, total);
        QVERIFY2(step.done >= last && step.done <= total,
                 qPrintable(u"%1 after %2"_s.arg(step.done).arg(last)));
        // The check covers the first half, the copy the second.
        QVERIFY(step.copying ? step.done > text.size() : step.done <= text.size());
        (step.copying ? copied : checked) = true;
        last = step.done;
    }
    QVERIFY(checked && copied);
}

void LineEndFixerTest::abandonedRunLeavesNoCopy_data()
{
    QTest::addColumn<bool>("duringCopy");
    QTest::addColumn<bool>("olderCopy");
    QTest::newRow("during the check") << false << false;
    QTest::newRow("during the copy") << true << false;
    QTest::newRow("during the copy, an older copy kept") << true << true;
}

void LineEndFixerTest::abandonedRunLeavesNoCopy()
{
    QFETCH(bool, duringCopy);
    QFETCH(bool, olderCopy);
    QTemporaryDir dir;
    const QByteArray text = QByteArray("linha\n").repeated(Block / 2);
    const QString path = writeTestFile(dir, text);
    QVERIFY(!path.isEmpty());
    const QString copy = dir.filePath(u"CorrigeCRLF_x.txt"_s);
    if (olderCopy) {
        QFile old(copy);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("antiga\r\n");
    }

    CollectingReport report;
    report.goOn = [duringCopy](const CollectingReport &r) {
        return duringCopy ? r.copyStarts == 0 : false;
    };
    QCOMPARE(LineEndFixer::run(path, report), LineEndFixer::Outcome::Abandoned);
    QCOMPARE(report.copyStarts, duringCopy ? 1 : 0);
    QVERIFY(!report.lines.contains(u"Seu arquivo corrigido e salvo com o nome "_s));
    // No temporary file, no new copy; the chosen file and an older copy as they were.
    QStringList expected{u"x.txt"_s};
    if (olderCopy)
        expected.prepend(u"CorrigeCRLF_x.txt"_s);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    QFile in(path);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), text);
    if (olderCopy) {
        QFile old(copy);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("antiga\r\n"));
    }
}

void LineEndFixerTest::runWritesCopyBesideFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"x.txt"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("10AB\r\n11CD\n");
    f.close();
    // An older copy is replaced.
    QFile old(dir.filePath(u"CorrigeCRLF_x.txt"_s));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("stale stale stale stale");
    old.close();

    CollectingReport report;
    QCOMPARE(LineEndFixer::run(path, report), LineEndFixer::Outcome::Finished);
    const QString copy = dir.filePath(u"CorrigeCRLF_x.txt"_s);
    QCOMPARE(report.lines, (QStringList{u"Linha\t\tSeqüência"_s, u"2\t\tLF"_s, QString(),
                                        u"Seu arquivo corrigido e salvo com o nome "_s,
                                        QDir::toNativeSeparators(copy)}));
    QCOMPARE(report.copyStarts, 1);
    QFile result(copy);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), QByteArray("10AB\r\n11CD\r\n"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("10AB\r\n11CD\n"));

    CollectingReport again;
    QCOMPARE(LineEndFixer::run(copy, again), LineEndFixer::Outcome::Finished);
    QCOMPARE(again.lines.last(),
             QDir::toNativeSeparators(dir.filePath(u"CorrigeCRLF_CorrigeCRLF_x.txt"_s)));
}

void LineEndFixerTest::runOnMissingFileStopsAfterHeader()
{
    QTemporaryDir dir;
    CollectingReport report;
    QCOMPARE(LineEndFixer::run(dir.filePath(u"nada.txt"_s), report),
             LineEndFixer::Outcome::FileMissing);
    QCOMPARE(report.lines, QStringList{u"Linha\t\tSeqüência"_s});
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

void LineEndFixerTest::runCannotWriteCopyLeavesEverythingAsItWas()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"x.txt"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("a\nb\n");
    f.close();
    // A folder stands where the copy would go.
    QVERIFY(QDir(dir.path()).mkdir(u"CorrigeCRLF_x.txt"_s));

    CollectingReport report;
    try {
        LineEndFixer::run(path, report);
        QFAIL("the run must fail");
    } catch (const FileError &error) {
        QVERIFY2(error.message().contains(u"CorrigeCRLF_x.txt"_s), qPrintable(error.message()));
    }
    QCOMPARE(report.lines, (QStringList{u"Linha\t\tSeqüência"_s, u"1\t\tLF"_s, u"2\t\tLF"_s}));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("a\nb\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"x.txt"_s});
    QVERIFY(QDir(dir.filePath(u"CorrigeCRLF_x.txt"_s)).isEmpty());
}

QTEST_APPLESS_MAIN(LineEndFixerTest)
#include "LineEndFixerTest.moc"
