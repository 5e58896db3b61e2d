// Saves and loads a table with the 13 fields of the inventory tool's item
// store, beside the time to merely read the file's bytes, and prints the
// process's peak memory. Not a test: prints figures.
//
//   tablefile_bench [ROWS] [FOLDER]     (default 1 000 000 rows, a temporary folder)
//   tablefile_bench --make FILE [ROWS]  writes the store only
//   tablefile_bench --load FILE         times reading and loading FILE
//
// Goals: save and load each within 3x of reading the bytes; the loading
// process's memory under 3x the file's size. The load runs in a child
// process of its own, so that its peak memory is the load's alone.

#include "PeakMemory.h"

#include "Table.h"
#include "TableCursor.h"
#include "TableFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

QTextStream out(stdout);
constexpr int Repeats = 7;

QList<FieldDef> itemFields()
{
    return {FieldDef::string(u"CodProd"_s, 14),   FieldDef::string(u"Desc"_s, 53),
            FieldDef::string(u"Und"_s, 6),        FieldDef::float64(u"Quant"_s),
            FieldDef::float64(u"VlrUnit"_s),      FieldDef::string(u"CodPosse"_s, 1),
            FieldDef::string(u"CNPJposse"_s, 14), FieldDef::string(u"IEposse"_s, 14),
            FieldDef::string(u"UFposse"_s, 2),    FieldDef::string(u"CodTipoItem"_s, 1),
            FieldDef::string(u"PerdAnt"_s, 6),    FieldDef::string(u"CodAnt"_s, 14),
            FieldDef::float64(u"AliqICMS"_s)};
}

Table makeStore(int rows)
{
    static const QStringList words = {u"Parafuso"_s, u"Arruela"_s,        u"Porca"_s,
                                      u"Cimento"_s,  u"Tinta acrílica"_s, u"Cabo elétrico"_s,
                                      u"Tubo PVC"_s, u"Conexão"_s};
    static const QStringList units = {u"UN"_s, u"KG"_s, u"M"_s, u"CX"_s, u"L"_s};
    Table table;
    TableCursor cursor(table);
    table.addIndex(IndexDef(u"sqlCds7475Index1"_s, {u"CodProd"_s}, IndexDef::Primary));
    table.createDataSet(itemFields());
    for (int i = 0; i < rows; ++i) {
        cursor.append();
        cursor.field(0).setText(u"P%1"_s.arg(i, 9, 10, QChar(u'0')));
        cursor.field(1).setText(
            u"%1 número %2 - %3 mm"_s.arg(words[i % words.size()]).arg(i).arg(i % 97));
        cursor.field(2).setText(units[i % units.size()]);
        cursor.field(3).setValue(double(i % 1000) + 0.125);
        cursor.field(4).setValue(double(i % 5000) / 100.0 + 1);
        if (i % 4 == 0) {
            cursor.field(5).setText(u"1"_s);
            cursor.field(6).setText(u"12345678000190"_s);
            cursor.field(7).setText(u"180012345"_s);
            cursor.field(8).setText(u"GO"_s);
        }
        cursor.field(9).setText(QString::number(1 + i % 6));
        if (i % 10 == 0) {
            cursor.field(10).setText(u"012006"_s);
            cursor.field(11).setText(u"A%1"_s.arg(i, 9, 10, QChar(u'0')));
        }
        cursor.field(12).setValue(17.0);
        cursor.post();
    }
    return table;
}

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / 1e6, 'f', 1) + u" MB"_s;
}

void report(const QString &what, qint64 ns, qint64 bytes, qint64 baselineNs)
{
    const double seconds = double(ns) / 1e9;
    out << Qt::left << qSetFieldWidth(30) << what << qSetFieldWidth(0) << Qt::right
        << qSetFieldWidth(8) << QString::number(seconds, 'f', 3) << qSetFieldWidth(0) << " s  "
        << qSetFieldWidth(7) << QString::number(double(bytes) / 1e6 / seconds, 'f', 0)
        << qSetFieldWidth(0) << " MB/s";
    if (baselineNs > 0)
        out << "   " << QString::number(double(ns) / double(baselineNs), 'f', 2) << "x reading";
    out << Qt::endl;
}

qint64 readBytesOnce(const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot open %s", qPrintable(path));
    const QByteArray bytes = file.readAll();
    const qint64 ns = clock.nsecsElapsed();
    if (bytes.size() != file.size())
        qFatal("short read");
    return ns;
}

/// The child: times reading the bytes and loading the table, prints the
/// figures and its peak memory.
int loadChild(const QString &path)
{
    const qint64 size = QFileInfo(path).size();
    const qint64 startMemory = PeakMemory::current();
    readBytesOnce(path); // warm the page cache the same way for both
    qint64 readNs = std::numeric_limits<qint64>::max();
    for (int i = 0; i < Repeats; ++i)
        readNs = std::min(readNs, readBytesOnce(path));
    const qint64 afterRead = PeakMemory::peak();

    qint64 loadNs = std::numeric_limits<qint64>::max();
    int rows = 0;
    qint64 tableMemory = 0;
    for (int i = 0; i < Repeats; ++i) {
        QElapsedTimer clock;
        clock.start();
        Table table = TableFile::load(path);
        loadNs = std::min(loadNs, clock.nsecsElapsed());
        rows = table.rowCount();
        tableMemory = PeakMemory::current() - startMemory;
        if (table.fieldCount() != 13 || table.textAt(rows - 1, 0).isEmpty())
            qFatal("the table did not load whole");
    }
    report(u"read the bytes (QFile::readAll)"_s, readNs, size, 0);
    report(u"load (read + check + index)"_s, loadNs, size, readNs);
    out << "  rows loaded: " << rows << Qt::endl;
    out << "  memory at start: " << megabytes(startMemory)
        << ", peak while reading bytes: " << megabytes(afterRead) << Qt::endl;
    out << "  peak memory of the loading process: " << megabytes(PeakMemory::peak()) << " = "
        << QString::number(double(PeakMemory::peak()) / double(size), 'f', 2)
        << "x the file; the loaded table holds " << megabytes(tableMemory) << " = "
        << QString::number(double(tableMemory) / double(size), 'f', 2) << "x the file" << Qt::endl;
    out << "READ_NS " << readNs << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == u"--load"_s)
        return loadChild(args[2]);
    if (args.size() == 4 && args[1] == u"--resave"_s) { // for profiling the writer
        Table table = TableFile::load(args[2]);
        for (int i = 0; i < Repeats; ++i)
            table.saveToFile(args[3]);
        return 0;
    }
    if (args.size() >= 3 && args[1] == u"--make"_s) { // a file to look at or to profile
        makeStore(args.size() > 3 ? args[3].toInt() : 1000000).saveToFile(args[2]);
        return 0;
    }

    const int rows = args.size() > 1 ? args[1].toInt() : 1000000;
    QTemporaryDir temp(args.size() > 2 ? args[2] + u"/table-bench-XXXXXX"_s : QString());
    const QString path = temp.filePath(u"123456789_200503_Inventario.cds"_s);

    out << "Item store with 13 fields, " << rows << " rows" << Qt::endl;
    QElapsedTimer clock;
    clock.start();
    Table table = makeStore(rows);
    out << "  built in memory through append/post in "
        << QString::number(double(clock.elapsed()) / 1000.0, 'f', 2) << " s" << Qt::endl;

    qint64 saveNs = std::numeric_limits<qint64>::max();
    for (int i = 0; i < Repeats; ++i) {
        clock.restart();
        table.saveToFile(path);
        saveNs = std::min(saveNs, clock.nsecsElapsed());
    }
    const qint64 size = QFileInfo(path).size();
    out << "  file: " << megabytes(size) << " (" << size / rows << " bytes per row)" << Qt::endl;
    out << "  peak memory of the building and saving process: " << megabytes(PeakMemory::peak())
        << " = " << QString::number(double(PeakMemory::peak()) / double(size), 'f', 2)
        << "x the file" << Qt::endl;

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {u"--load"_s, path});
    child.waitForFinished(-1);
    const QString childOut = QString::fromUtf8(child.readAllStandardOutput());
    qint64 readNs = 0;
    for (const QString &line : childOut.split(u'\n')) {
        if (line.startsWith(u"READ_NS "_s))
            readNs = line.mid(8).toLongLong();
        else if (!line.isEmpty())
            out << line << Qt::endl;
    }
    report(u"save (write + replace safely)"_s, saveNs, size, readNs);
    return child.exitCode();
}
