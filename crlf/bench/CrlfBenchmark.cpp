// Times CRLF's check and copy of a large file beside `dd conv=fsync` of
// the same bytes, a plain copy and unix2dos, measured in the same run (best
// of three each), then on a file of the same size without any line end,
// with the peak memory of the process. Not a test: prints figures.
//
//   crlf_bench [MEGABYTES] [FOLDER]     (default 500 MB in a temporary folder)
//
// The corrected copy's SHA-256 is printed too, so that a change to the code
// can be shown to write the same bytes.
//
// Peak memory on a 500 MB file of blanks ended by "x" LF (`duvtool crlf`,
// /usr/bin/time -v, maximum resident set): 534 MB when a line's blank start
// was held in memory until the line turned out not blank, 14 MB since it is
// read again from the file.
//
// 500 MB, RelWithDebInfo, Linux, best of three beside dd in the same run:
// `duvtool crlf` took 1.00 s (3.43x dd conv=fsync, 228,027 page faults)
// while each 1 MB output block was freed after every write and grown again,
// and the check counted carriage returns line by line; 0.37 s (0.89x dd,
// 1,188 page faults) with the block kept and both scans over the block.

#include "LineEndFixer.h"
#include "PeakMemory.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;
namespace LineEndFixer = crlf::LineEndFixer;

namespace {

QTextStream out(stdout);

struct NullReport : LineEndFixer::Report
{
    qint64 lines = 0;
    void addLine(const QString &) override { ++lines; }
    void copyStarting() override {}
    void progress(qint64, qint64) override {}
    bool keepGoing() override { return true; }
};

void makeFile(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(path));
    // 150 columns, every third line ended by LF alone, the rest by CR LF.
    QByteArray block;
    for (int i = 0; block.size() < (1 << 20); ++i) {
        QByteArray line = u"10%1"_s.arg(qint64(i), 12, 10, QChar(u'0')).toLatin1();
        while (line.size() < 150)
            line += char('A' + (line.size() * 7 + i) % 26);
        block += line + (i % 3 == 0 ? "\n" : "\r\n");
    }
    for (qint64 written = 0; written < bytes; written += block.size())
        file.write(block);
}

// A plain user-space copy in 1 MB blocks through the C library, the floor
// for any program that reads a file and writes another.
// One line without a line end: blanks, NULs and tabs, then "fim". The
// copy cannot know until the end whether the line is blank.
void makeFileWithoutLineEnds(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(path));
    QByteArray block(1 << 20, ' ');
    for (qsizetype i = 0; i < block.size(); i += 97)
        block[i] = i % 2 ? '\t' : '\0';
    for (qint64 written = 0; written < bytes; written += block.size())
        file.write(block);
    file.write("fim");
}

// The process's peak memory in MB (Linux: VmHWM, Windows: the peak working
// set); -1 where the system does not tell it.
qint64 peakMemoryMb()
{
    const qint64 peak = PeakMemory::peak();
    return peak > 0 ? peak / (1024 * 1024) : -1;
}

QByteArray sha256Of(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        qFatal("cannot read %s", qPrintable(path));
    return hash.result().toHex();
}

void plainCopy(const QString &from, const QString &to)
{
    std::FILE *in = std::fopen(QFile::encodeName(from).constData(), "rb");
    std::FILE *dest = std::fopen(QFile::encodeName(to).constData(), "wb");
    if (!in || !dest)
        qFatal("cannot copy %s", qPrintable(from));
    std::vector<char> buffer(1 << 20);
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;)
        std::fwrite(buffer.data(), 1, n, dest);
    std::fclose(in);
    std::fclose(dest);
}

void report(const char *what, qint64 ms, qint64 bytes)
{
    const double seconds = double(ms) / 1000.0;
    out << Qt::left << qSetFieldWidth(34) << what << qSetFieldWidth(0) << Qt::right
        << qSetFieldWidth(8) << QString::number(seconds, 'f', 2) << qSetFieldWidth(0) << " s  "
        << qSetFieldWidth(8) << QString::number(double(bytes) / 1e6 / seconds, 'f', 0)
        << qSetFieldWidth(0) << " MB/s" << Qt::endl;
}

// Lets the disk write back what the previous step left dirty, so that no
// step pays for another's writes.
void settle()
{
    static const QString sync = QStandardPaths::findExecutable(u"sync"_s);
    if (!sync.isEmpty())
        QProcess::execute(sync, {});
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 megabytes = args.size() > 1 ? args[1].toLongLong() : 500;
    QTemporaryDir temp(args.size() > 2 ? args[2] + u"/crlf-bench-XXXXXX"_s : QString());
    const QString input = temp.filePath(u"entrada.txt"_s);

    makeFile(input, megabytes * 1000 * 1000);
    const qint64 size = QFileInfo(input).size();
    out << "File: " << size << " bytes, 150-column lines, LF and CR LF mixed" << Qt::endl;

    QElapsedTimer clock;
    // Warm the page cache the same way for everyone.
    plainCopy(input, temp.filePath(u"warm.txt"_s));
    QFile::remove(temp.filePath(u"warm.txt"_s));

    const QString unix2dos = QStandardPaths::findExecutable(u"unix2dos"_s);
    if (unix2dos.isEmpty())
        out << "unix2dos: not installed (Debian package dos2unix)" << Qt::endl;
    const QString dd = QStandardPaths::findExecutable(u"dd"_s);
    if (dd.isEmpty())
        out << "dd: not found" << Qt::endl;

    // `duvtool crlf` of the same build, as a fresh process: the in-process
    // run shares an allocator already warmed by the steps before it.
    QString duvtool = qEnvironmentVariable("DUVTOOL", QStringLiteral(DUVTOOL_PATH));
    if (!QFileInfo(duvtool).isExecutable()) {
        out << "duvtool: not found (set DUVTOOL)" << Qt::endl;
        duvtool.clear();
    }

    // Three rounds, each step after the disk has written back what the one
    // before left dirty; the best of each is compared.
    constexpr int Rounds = 3;
    qint64 bestCore = -1, bestTool = -1, bestDd = -1, bestCopy = -1, bestUnix2dos = -1, faults = -1;
    const auto best = [](qint64 &sofar, qint64 ms) { sofar = sofar < 0 ? ms : qMin(sofar, ms); };
    QByteArray copyHash;
    for (int round = 1; round <= Rounds; ++round) {
        out << "Round " << round << Qt::endl;
        settle();
        const qint64 faultsBefore = PeakMemory::pageFaults();
        clock.start();
        NullReport nullReport;
        LineEndFixer::run(input, nullReport);
        const qint64 coreMs = clock.elapsed();
        if (faultsBefore >= 0)
            faults = PeakMemory::pageFaults() - faultsBefore;
        best(bestCore, coreMs);
        report("  CRLF check + copy (core)", coreMs, size);
        out << "    report lines: " << nullReport.lines << ", page faults: " << faults << Qt::endl;
        const QByteArray hash = sha256Of(LineEndFixer::correctedCopyName(input));
        if (copyHash.isEmpty())
            out << "    corrected copy SHA-256: " << hash << Qt::endl;
        else if (hash != copyHash)
            qFatal("the corrected copy differs between rounds");
        copyHash = hash;

        if (!duvtool.isEmpty()) {
            settle();
            QProcess tool;
            tool.setStandardOutputFile(QProcess::nullDevice());
            clock.restart();
            tool.start(duvtool, {u"crlf"_s, input});
            if (!tool.waitForFinished(-1) || tool.exitCode() != 0)
                qFatal("duvtool crlf failed");
            const qint64 ms = clock.elapsed();
            best(bestTool, ms);
            report("  duvtool crlf (new process)", ms, size);
            if (sha256Of(LineEndFixer::correctedCopyName(input)) != copyHash)
                qFatal("duvtool crlf wrote another corrected copy");
        }

        if (!dd.isEmpty()) {
            settle();
            clock.restart();
            QProcess::execute(dd, {u"if="_s + input, u"of="_s + temp.filePath(u"dd.txt"_s),
                                   u"bs=1M"_s, u"conv=fsync"_s, u"status=none"_s});
            const qint64 ms = clock.elapsed();
            best(bestDd, ms);
            report("  dd bs=1M conv=fsync", ms, size);
        }

        if (!unix2dos.isEmpty()) {
            settle();
            clock.restart();
            QProcess::execute(unix2dos, {u"-q"_s, u"-n"_s, input, temp.filePath(u"u2d.txt"_s)});
            const qint64 ms = clock.elapsed();
            best(bestUnix2dos, ms);
            report("  unix2dos -n", ms, size);
        }

        settle();
        clock.restart();
        plainCopy(input, temp.filePath(u"copia.txt"_s));
        const qint64 copyMs = clock.elapsed();
        best(bestCopy, copyMs);
        report("  plain copy (fread/fwrite, 1 MB)", copyMs, size);
        QFile::remove(temp.filePath(u"dd.txt"_s));
        QFile::remove(temp.filePath(u"u2d.txt"_s));
        QFile::remove(temp.filePath(u"copia.txt"_s));
        QFile::remove(LineEndFixer::correctedCopyName(input));
    }

    const auto ratio = [&](const char *who, qint64 ms, const char *what, qint64 peer) {
        if (ms < 0 || peer < 0)
            return;
        out << "  " << who << " / " << what << ": "
            << QString::number(double(ms) / double(qMax<qint64>(peer, 1)), 'f', 2) << "x"
            << Qt::endl;
    };
    out << "Best of " << Rounds << Qt::endl;
    report("  CRLF check + copy (core)", bestCore, size);
    if (bestTool >= 0)
        report("  duvtool crlf (new process)", bestTool, size);
    if (bestDd >= 0)
        report("  dd bs=1M conv=fsync", bestDd, size);
    if (bestUnix2dos >= 0)
        report("  unix2dos -n", bestUnix2dos, size);
    report("  plain copy (fread/fwrite, 1 MB)", bestCopy, size);
    ratio("core", bestCore, "dd conv=fsync", bestDd);
    ratio("duvtool crlf", bestTool, "dd conv=fsync", bestDd);
    ratio("core", bestCore, "unix2dos -n", bestUnix2dos);
    ratio("core", bestCore, "plain copy", bestCopy);
    ratio("duvtool crlf", bestTool, "plain copy", bestCopy);
    out << "  peak memory so far: " << peakMemoryMb() << " MB" << Qt::endl;

    // Last, so that the peak is this run's: everything before it holds
    // 1 MB blocks only.
    QFile::remove(input);
    const QString oneLine = temp.filePath(u"linha.txt"_s);
    makeFileWithoutLineEnds(oneLine, megabytes * 1000 * 1000);
    out << "File: " << QFileInfo(oneLine).size()
        << " bytes, one line without a line end (blanks, then text)" << Qt::endl;
    settle();
    clock.restart();
    NullReport nullReport;
    LineEndFixer::run(oneLine, nullReport);
    report("  CRLF check + copy, one line (core)", clock.elapsed(), QFileInfo(oneLine).size());
    const qint64 peak = peakMemoryMb();
    out << "  peak memory of the process: "
        << (peak < 0 ? u"not measured on this system"_s : u"%1 MB"_s.arg(peak)) << Qt::endl;
    return 0;
}
