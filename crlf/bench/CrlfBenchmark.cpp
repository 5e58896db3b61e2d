// Times CRLF's check and copy on a large file beside unix2dos and a plain
// copy of the same file, in the same run. Not a test: prints figures.
//
//   crlf_bench [MEGABYTES] [FOLDER]     (default 500 MB in a temporary folder)

#include "LineEndFixer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

QTextStream out(stdout);

struct NullReport : LineEndFixer::Report
{
    qint64 lines = 0;
    void addLine(const QString &) override { ++lines; }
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

void plainCopy(const QString &from, const QString &to)
{
    QFile in(from), dest(to);
    in.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    dest.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    std::vector<char> buffer(1 << 20);
    for (qint64 n; (n = in.read(buffer.data(), qint64(buffer.size()))) > 0;)
        dest.write(buffer.data(), n);
}

void report(const char *what, qint64 ms, qint64 bytes)
{
    const double seconds = double(ms) / 1000.0;
    out << Qt::left << qSetFieldWidth(34) << what << qSetFieldWidth(0) << Qt::right
        << qSetFieldWidth(8) << QString::number(seconds, 'f', 2) << qSetFieldWidth(0) << " s  "
        << qSetFieldWidth(8) << QString::number(double(bytes) / 1e6 / seconds, 'f', 0)
        << qSetFieldWidth(0) << " MB/s" << Qt::endl;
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

    clock.start();
    NullReport nullReport;
    LineEndFixer::run(input, nullReport);
    const qint64 coreMs = clock.elapsed();
    report("CRLF check + copy (core)", coreMs, size);
    out << "  report lines: " << nullReport.lines << Qt::endl;

    const QString unix2dos = QStandardPaths::findExecutable(u"unix2dos"_s);
    if (unix2dos.isEmpty()) {
        out << "unix2dos: not installed (Debian package dos2unix)" << Qt::endl;
    } else {
        clock.restart();
        QProcess::execute(unix2dos, {u"-q"_s, u"-n"_s, input, temp.filePath(u"u2d.txt"_s)});
        report("unix2dos -n", clock.elapsed(), size);
    }

    clock.restart();
    plainCopy(input, temp.filePath(u"copia.txt"_s));
    const qint64 copyMs = clock.elapsed();
    report("plain copy (read + write, 1 MB)", copyMs, size);

    out << "Core / plain copy: " << QString::number(double(coreMs) / double(qMax<qint64>(copyMs, 1)), 'f', 2)
        << "x" << Qt::endl;
    return 0;
}
