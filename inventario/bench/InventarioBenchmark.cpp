// Times the inventory tool's core on a large movement: the import of DUV's
// products and inventory, one post (with its save) in the full store, and
// the totals the items page shows after it, the generation of the fiscal
// text file, a re-order by a grid title, the printout, the inventory book,
// the spreadsheet export and its import into a new movement and over the
// full store, and the copy of the full store into another movement
// ("Copiar itens de outro movimento..."). Then the whole `duvtool inventario`
// commands as a user starts them, each in a process of its own: `gerar` on a
// new movement of a large store (time, peak memory, the store file's size),
// `importar` of its own export beside Python's csv module reading the same
// file, and `importar` of a large spreadsheet (peak memory beside the
// file's size). Not a test: prints figures.
//
//   inventario_bench [PRODUCTS] [--commands-only] [--reference DUVTOOL]
//                    [--gerar-items N] [--import-items N] [--import-rows N]
//   inventario_bench --demo FOLDER PRODUCTS   (writes a demo movement to profile)
//
// PRODUCTS (default 50000, each with an inventory row) is the store timed in
// this process. The commands run the duvtool built beside this program (or
// $DUVTOOL) on 500,000 items for `gerar`, 50,000 for `importar` and a
// spreadsheet of 1,000,000 rows; with --reference the same commands also run
// another duvtool (an earlier build), its figures printed beside, and the two
// text files compared byte for byte.

#include "DuvImport.h"
#include "InventoryBook.h"
#include "InventoryPrintout.h"
#include "InventoryTotals.h"
#include "ItemSheetExport.h"
#include "ItemSheetImport.h"
#include "MovementCopy.h"
#include "PeakMemory.h"
#include "ScriptedPrompts.h"
#include "TDM.h"
#include "TextFileGenerator.h"

#include "DemoInstallation.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace inventario;

namespace {

QTextStream out(stdout);

void print(const char *what, double ms)
{
    out << Qt::left << qSetFieldWidth(44) << what << qSetFieldWidth(0) << Qt::right
        << qSetFieldWidth(10) << QString::number(ms, 'f', 1) << qSetFieldWidth(0) << " ms"
        << Qt::endl;
}

/// One command as a user starts it: from the start of its process to its end.
struct CommandRun
{
    double ms = -1;
    qint64 peak = -1; ///< bytes, -1 where unknown
    int exitCode = -1;
};

/// In a child process of this benchmark, whose only child is the command:
/// runs it once and prints "ms peak exit-code" for measure() to read.
int measureInChild(const QStringList &command)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(command.first(), command.mid(1));
    PeakMemory::ChildWatch watch(process);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return 1;
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    out << ms << ' ' << watch.peak() << ' ' << process.exitCode() << Qt::endl;
    return 0;
}

/// The command run `runs` times, each in a fresh child; the run of median
/// time (its own peak memory).
CommandRun measure(const QStringList &command, int runs = 1)
{
    std::vector<CommandRun> measured;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), QStringList{u"--measure"_s} + command);
        child.waitForFinished(-1);
        const QStringList figures =
            QString::fromLatin1(child.readAllStandardOutput()).simplified().split(u' ');
        if (child.exitCode() != 0 || figures.size() != 3)
            qFatal("could not run %s", qUtf8Printable(command.join(u' ')));
        measured.push_back({figures[0].toDouble(), figures[1].toLongLong(), figures[2].toInt()});
    }
    std::sort(measured.begin(), measured.end(),
              [](const CommandRun &a, const CommandRun &b) { return a.ms < b.ms; });
    return measured[measured.size() / 2];
}

QString megabytes(qint64 bytes)
{
    return bytes < 0 ? u"?"_s
                     : QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + u" MB"_s;
}

QString ratio(double a, double b)
{
    return b > 0 && a >= 0 ? QString::number(a / b, 'f', 2) + u"x"_s : u"?"_s;
}

/// The inventory file a command created in the program folder's Dados.
qint64 storeFileSize(const QString &programFolder)
{
    QDirIterator files(programFolder + u"/Dados"_s, {u"*.cds"_s}, QDir::Files);
    qint64 size = 0;
    while (files.hasNext())
        size += QFileInfo(files.next()).size();
    return size;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// A demo installation of one movement of `products` products, each with an
/// inventory row.
DemoInstallation::Movement writeDemo(const QString &folder, int products)
{
    DemoInstallation::Options options;
    options.taxpayers = 1;
    options.minPeriods = options.maxPeriods = 1;
    options.minProducts = options.maxProducts = products;
    options.inventoryPercent = 100;
    return DemoInstallation::write(folder, options).movements.first();
}

/// A spreadsheet of `rows` items in the export's own layout: the rows of
/// `exported` again and again, each under a code of its own that no product
/// of the demo has.
qint64 writeLargeSheet(const QString &path, const QString &exported, int rows)
{
    const QList<QByteArray> lines = fileBytes(exported).split('\n');
    QList<QByteArray> items;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype separator = lines[i].indexOf(';');
        if (separator > 0)
            items << lines[i].mid(separator);
    }
    if (items.isEmpty())
        qFatal("the export %s has no rows", qUtf8Printable(exported));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qUtf8Printable(path));
    QByteArray bytes = lines.first() + '\n';
    for (int row = 0; row < rows; ++row) {
        bytes += "=\"" + QByteArray::number(2000000 + row) + '"' + items[row % items.size()] + '\n';
        if (bytes.size() > (1 << 20)) {
            file.write(bytes);
            bytes.clear();
        }
    }
    file.write(bytes);
    return file.size();
}

struct Tool
{
    QString name;
    QString program;
};

/// The whole commands, for each tool in turn.
void measureCommands(const QList<Tool> &tools, int gerarItems, int importItems, int importRows)
{
    QTemporaryDir work;
    const QString base = work.path();
    out << Qt::endl << "duvtool commands (each in a process of its own):" << Qt::endl;
    for (const Tool &tool : tools)
        out << "  " << tool.name << ": " << tool.program << Qt::endl;

    // gerar on a new movement: the first import of DUV's products, then the
    // text file.
    const QString gerarDuv = base + u"/gerar-duv"_s;
    QElapsedTimer clock;
    clock.start();
    const DemoInstallation::Movement gerarMovement = writeDemo(gerarDuv, gerarItems);
    out << "Demo movement for gerar: " << gerarMovement.products << " products (written in "
        << clock.elapsed() << " ms)" << Qt::endl;
    QStringList textFiles;
    for (const Tool &tool : tools) {
        const QString program = base + u"/gerar-"_s + tool.name;
        QDir().mkpath(program + u"/Dados"_s);
        QDir().mkpath(program + u"/TXT"_s);
        const QString text = program + u"/inventario.txt"_s;
        const CommandRun run =
            measure({tool.program, u"inventario"_s, u"gerar"_s, gerarDuv,
                     gerarMovement.registration, gerarMovement.period, u"31/12/2005"_s, u"12"_s,
                     u"2005"_s, u"--programa"_s, program, u"--out"_s, text});
        const qint64 store = storeFileSize(program);
        out << "  " << tool.name << " gerar, " << gerarItems
            << " items, new movement: " << QString::number(run.ms, 'f', 0) << " ms, peak "
            << megabytes(run.peak) << " (store file " << megabytes(store) << ", peak "
            << ratio(run.peak, store) << " of it; text file " << megabytes(QFileInfo(text).size())
            << "; exit " << run.exitCode << ")" << Qt::endl;
        textFiles << text;
    }
    if (textFiles.size() == 2)
        out << "  text files of the two tools: "
            << (fileBytes(textFiles[0]) == fileBytes(textFiles[1]) ? "the same bytes" : "DIFFER")
            << Qt::endl;

    // importar of the movement's own export over the full store (every row
    // replacing one), beside Python's csv module reading the same file.
    const QString importDuv = base + u"/import-duv"_s;
    const DemoInstallation::Movement importMovement = writeDemo(importDuv, importItems);
    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    const QString exported = base + u"/export.csv"_s;
    CommandRun pythonRun;
    for (const Tool &tool : tools) {
        const QString program = base + u"/import-"_s + tool.name;
        QDir().mkpath(program + u"/Dados"_s);
        const QStringList movementArgs{importDuv, importMovement.registration,
                                       importMovement.period};
        const CommandRun exportRun =
            measure(QStringList{tool.program, u"inventario"_s, u"exportar"_s} + movementArgs +
                    QStringList{u"--programa"_s, program, u"--out"_s, exported});
        if (exportRun.exitCode != 0)
            qFatal("the export failed");
        if (tool.name == tools.first().name && !python.isEmpty()) {
            // The same file read whole, as a list of rows.
            pythonRun = measure({python, u"-c"_s,
                                 u"import csv, sys\n"
                                 u"with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
                                 u"    rows = list(csv.reader(f, delimiter=';'))\n"_s,
                                 exported},
                                5);
            out << "  python3 csv reading the export (" << megabytes(QFileInfo(exported).size())
                << "): " << QString::number(pythonRun.ms, 'f', 0) << " ms (median of 5)"
                << Qt::endl;
        }
        const CommandRun run =
            measure(QStringList{tool.program, u"inventario"_s, u"importar"_s} + movementArgs +
                        QStringList{exported, u"--programa"_s, program, u"--substituir"_s},
                    3);
        out << "  " << tool.name << " importar, " << importItems
            << " rows replacing: " << QString::number(run.ms, 'f', 0) << " ms (median of 3), "
            << ratio(run.ms, pythonRun.ms) << " python3 csv; peak " << megabytes(run.peak)
            << "; exit " << run.exitCode << Qt::endl;
    }

    // importar of a large spreadsheet into a new movement: every row new.
    const QString large = base + u"/large.csv"_s;
    const qint64 largeSize = writeLargeSheet(large, exported, importRows);
    for (const Tool &tool : tools) {
        const QString program = base + u"/large-"_s + tool.name;
        QDir().mkpath(program + u"/Dados"_s);
        const CommandRun run = measure({tool.program, u"inventario"_s, u"importar"_s, importDuv,
                                        importMovement.registration, importMovement.period, large,
                                        u"--programa"_s, program});
        out << "  " << tool.name << " importar, " << importRows << " new rows (CSV "
            << megabytes(largeSize) << ") into a new movement of " << importItems << ": "
            << QString::number(run.ms, 'f', 0) << " ms, peak " << megabytes(run.peak) << ", "
            << ratio(run.peak, largeSize) << " the CSV; exit " << run.exitCode << Qt::endl;
    }
    out << "Goals: gerar < 4 s, peak < 3x the store file plus a constant; importar <= 2x python3 "
           "csv; the large importar's peak < 10x the CSV"
        << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.value(1) == u"--measure"_s)
        return measureInChild(args.mid(2));
    if (args.value(1) == u"--demo"_s && args.size() == 4) {
        // A demo installation kept for profiling a command by hand.
        const DemoInstallation::Movement movement = writeDemo(args[2], args[3].toInt());
        out << movement.registration << ' ' << movement.period << Qt::endl;
        return 0;
    }
    const auto option = [&args](const QString &name, const QString &byDefault) {
        const qsizetype at = args.indexOf(name);
        if (at < 0)
            return byDefault;
        const QString value = args.value(at + 1);
        args.remove(at, std::min<qsizetype>(2, args.size() - at));
        return value;
    };
    const bool commandsOnly = args.removeAll(u"--commands-only"_s) > 0;
    const QString reference = option(u"--reference"_s, QString());
    const int gerarItems = option(u"--gerar-items"_s, u"500000"_s).toInt();
    const int importItems = option(u"--import-items"_s, u"50000"_s).toInt();
    const int importRows = option(u"--import-rows"_s, u"1000000"_s).toInt();
    QList<Tool> tools{{u"this"_s, qEnvironmentVariable("DUVTOOL", QStringLiteral(DUVTOOL_PATH))}};
    if (!reference.isEmpty())
        tools << Tool{u"reference"_s, reference};
    if (commandsOnly) {
        measureCommands(tools, gerarItems, importItems, importRows);
        return 0;
    }
    const int products = args.size() > 1 ? args[1].toInt() : 50000;

    QTemporaryDir duvDir, programDir;
    QDir(programDir.path()).mkdir(u"Dados"_s);
    QDir(programDir.path()).mkdir(u"TXT"_s);

    QElapsedTimer clock;
    clock.start();
    DemoInstallation::Options options;
    options.taxpayers = 1;
    options.minPeriods = options.maxPeriods = 1;
    options.minProducts = options.maxProducts = products;
    options.inventoryPercent = 100;
    const auto summary = DemoInstallation::write(duvDir.path(), options);
    const auto &movement = summary.movements.first();
    out << "Demo movement: " << movement.products << " products, " << movement.inventoryRows
        << " inventory rows (written in " << clock.elapsed() << " ms)" << Qt::endl;

    ScriptedPrompts prompts;
    ShownStoreEvents storeEvents(prompts);
    TDM dm(storeEvents, programDir.path());
    struct : DuvImport::Events
    {
        void importRunsAgain(const QString &) override {}
        void importStopped(const QString &cause) override { qFatal("%s", qUtf8Printable(cause)); }
    } events;
    DuvImport duv(prompts, events, dm);
    duv.readDuvFolder(duvDir.path());

    // First opening: creates the inventory file and imports without asking.
    const Table &list = duv.movementList();
    const QString firstIe = list.textAt(0, list.fieldPosition(DuvImport::IE));
    const QString firstPeriod = list.textAt(0, list.fieldPosition(DuvImport::PerFiscal));
    clock.restart();
    duv.openMovement(firstIe, firstPeriod);
    print("open movement (new file, import included)", double(clock.nsecsElapsed()) / 1e6);
    out << "  items: " << dm.sqlcds7475().rowCount()
        << ", inventory file: " << QFileInfo(dm.fileName()).size() << " bytes" << Qt::endl;

    // Opening the stored movement again: the file read and its indexes.
    {
        std::vector<double> opens;
        for (int i = 0; i < 3; ++i) {
            clock.restart();
            if (!TDM::isOpened(dm.open(movement.registration, movement.period)))
                qFatal("the movement did not open again");
            opens.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        std::sort(opens.begin(), opens.end());
        print("open movement (stored file, median of 3)", opens[1]);
    }

    // The import alone, asked for again.
    std::vector<double> imports;
    for (int i = 0; i < 3; ++i) {
        prompts.answer(Prompts::Answer::Yes);
        clock.restart();
        duv.importProducts();
        imports.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(imports.begin(), imports.end());
    print("import (median of 3)", imports[1]);

    // One post with its save, in the middle of the full store.
    std::vector<double> posts;
    for (int i = 0; i < 15; ++i) {
        dm.moveTo(dm.sqlcds7475().rowCount() / 2 + i);
        dm.edit();
        dm.setValue(TDM::Fields::VlrUnit, 1.25 + i);
        clock.restart();
        dm.post();
        posts.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(posts.begin(), posts.end());
    print("one post with its save (median of 15)", posts[posts.size() / 2]);

    // The totals of the items page: kept up to date row by row (what a post
    // costs on top of itself), and the full pass of an import or an opening.
    {
        InventoryTotalsTracker tracker(dm.sqlcds7475());
        std::vector<double> withTotals, updates, passes;
        for (int i = 0; i < 15; ++i) {
            const int position = dm.sqlcds7475().rowCount() / 3 + i;
            dm.moveTo(position);
            dm.edit();
            dm.setValue(TDM::Fields::Quant, 2.5 + i);
            clock.restart();
            dm.post();
            withTotals.push_back(double(clock.nsecsElapsed()) / 1e6);
            clock.restart();
            tracker.rowChanged(dm.recNo());
            updates.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        for (int i = 0; i < 3; ++i) {
            clock.restart();
            const InventoryTotals totals = totalsOf(dm.sqlcds7475());
            passes.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (i == 0)
                out << "  " << totals.summary() << Qt::endl;
        }
        std::sort(withTotals.begin(), withTotals.end());
        std::sort(updates.begin(), updates.end());
        std::sort(passes.begin(), passes.end());
        print("one post with its save and totals (median)", withTotals[withTotals.size() / 2]);
        out << Qt::left << qSetFieldWidth(44) << "  totals after a post alone (median of 15)"
            << qSetFieldWidth(0) << Qt::right << qSetFieldWidth(10)
            << QString::number(updates[updates.size() / 2] * 1000, 'f', 1) << qSetFieldWidth(0)
            << " us" << Qt::endl;
        print("totals, full pass (median of 3)", passes[1]);
        if (!(tracker.totals() == totalsOf(dm.sqlcds7475())))
            qFatal("the totals kept row by row differ from a full pass");
    }

    std::vector<double> generations;
    QString path;
    for (int i = 0; i < 3; ++i) {
        clock.restart();
        path =
            TextFileGenerator::filePath(programDir.path(), movement.registration, movement.period);
        TextFileGenerator::write(path, dm, duv.duvIdentification(), {QDate(2005, 12, 31), 1, 2006});
        generations.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(generations.begin(), generations.end());
    print("generation streamed to its file (median of 3)", generations[1]);
    out << "  text file: " << QFileInfo(path).size() << " bytes" << Qt::endl;

    // A click on the title "Descrição", then on "Código do produto": the
    // store re-ordered.
    std::vector<double> orders;
    for (int i = 0; i < 3; ++i) {
        for (const TDM::Order order : {TDM::Order::Desc, TDM::Order::CodProd}) {
            clock.restart();
            dm.setOrder(order);
            orders.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
    }
    std::sort(orders.begin(), orders.end());
    print("re-order by a title click (median of 6)", orders[orders.size() / 2]);

    // "Imprimir Tabela ": the page written whole.
    std::vector<double> printouts;
    const QString printout = programDir.filePath(u"htmlfile.html"_s);
    for (int i = 0; i < 3; ++i) {
        clock.restart();
        InventoryPrintout::write(printout, dm.sqlcds7475());
        printouts.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(printouts.begin(), printouts.end());
    print("printout htmlfile.html (median of 3)", printouts[1]);
    out << "  printout: " << QFileInfo(printout).size() << " bytes" << Qt::endl;

    // "Imprimir Livro de Inventário": the book paginated and written whole,
    // with its NCMs from DUV's product table (goal: under 2 s).
    std::vector<double> books;
    const QString book = programDir.filePath(QString::fromUtf16(InventoryBook::FileName));
    for (int i = 0; i < 3; ++i) {
        clock.restart();
        InventoryBook::write(
            book, dm.sqlcds7475(), InventoryBook::Taxpayer::from(duv.duvIdentification()),
            QDate(2005, 12, 31), InventoryBook::classifications(duv.duvProducts()));
        books.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(books.begin(), books.end());
    print("inventory book (median of 3)", books[1]);
    out << "  book: " << InventoryBook::layout(dm.sqlcds7475()).pages.size() << " pages, "
        << QFileInfo(book).size() << " bytes" << Qt::endl;

    // "Exportar planilha (CSV)", then the file imported into a new movement
    // (every row new) and over the full store (every row replacing one).
    const QString csv = programDir.filePath(u"itens.csv"_s);
    clock.restart();
    ItemSheetExport::write(csv, dm.sqlcds7475());
    print("spreadsheet export", double(clock.nsecsElapsed()) / 1e6);
    out << "  CSV: " << QFileInfo(csv).size() << " bytes" << Qt::endl;

    const auto importSheet = [&](TDM &store, bool replace, const char *readWhat,
                                 const char *applyWhat) {
        clock.restart();
        const ItemSheetImport sheet = ItemSheetImport::read(csv);
        const ItemSheetImport::Plan plan = sheet.plan(store.sqlcds7475(), {false, replace});
        print(readWhat, double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        ItemSheetImport::apply(store, plan);
        print(applyWhat, double(clock.nsecsElapsed()) / 1e6);
        out << "  " << plan.summary() << Qt::endl;
    };
    TDM other(storeEvents, programDir.path());
    other.open(u"99"_s, movement.period);
    importSheet(other, false, "spreadsheet read and checked (new movement)",
                "spreadsheet import confirmed to saved (new)");
    importSheet(dm, true, "spreadsheet read and checked (full store)",
                "spreadsheet import confirmed to saved (replace)");

    // "Copiar itens de outro movimento...": the full store read from its
    // file, checked and stored into a new movement (every row new, zeroed
    // for counting again) and over the other full store (every row replacing).
    const auto copyInto = [&](TDM &store, bool replace, bool zero, const char *what) {
        clock.restart();
        const MovementCopy::Read read =
            MovementCopy::read(programDir.path(), movement.registration, movement.period);
        const double readMs = double(clock.nsecsElapsed()) / 1e6;
        ItemSheetImport::Choices choices{false, replace};
        choices.zeroForCounting = zero;
        const ItemSheetImport::Plan plan =
            ItemSheetImport::planCopy(read.items, store.sqlcds7475(), choices);
        const double planMs = double(clock.nsecsElapsed()) / 1e6 - readMs;
        ItemSheetImport::apply(store, plan);
        const double total = double(clock.nsecsElapsed()) / 1e6;
        print(what, total);
        out << "  read " << QString::number(readMs, 'f', 1) << " ms, checked "
            << QString::number(planMs, 'f', 1) << " ms, stored and saved "
            << QString::number(total - readMs - planMs, 'f', 1) << " ms; " << plan.summary()
            << Qt::endl;
    };
    TDM copied(storeEvents, programDir.path());
    copied.open(u"98"_s, movement.period);
    copyInto(copied, false, true, "copy from another movement (new, zeroed)");
    copyInto(other, true, false, "copy from another movement (replace)");

    measureCommands(tools, gerarItems, importItems, importRows);
    return 0;
}
