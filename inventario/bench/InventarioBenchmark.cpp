// Times the inventory tool's core on a large movement: the import of DUV's
// products and inventory, one post (with its save) in the full store, and
// the totals the items page shows after it, the generation of the fiscal
// text file, a re-order by a grid title, the printout, the inventory book,
// the spreadsheet export and its import into a new movement and over the
// full store, and the copy of the full store into another movement
// ("Copiar itens de outro movimento..."). Not a test: prints figures.
//
//   inventario_bench [PRODUCTS]     (default 50000, each with an inventory row)

#include "DuvImport.h"
#include "InventoryBook.h"
#include "InventoryPrintout.h"
#include "InventoryTotals.h"
#include "ItemSheetExport.h"
#include "ItemSheetImport.h"
#include "MovementCopy.h"
#include "ScriptedPrompts.h"
#include "TDM.h"
#include "TextFileGenerator.h"

#include "DemoInstallation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

QTextStream out(stdout);

void print(const char *what, double ms)
{
    out << Qt::left << qSetFieldWidth(44) << what << qSetFieldWidth(0) << Qt::right
        << qSetFieldWidth(10) << QString::number(ms, 'f', 1) << qSetFieldWidth(0) << " ms"
        << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int products = app.arguments().size() > 1 ? app.arguments()[1].toInt() : 50000;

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
        const auto lines =
            TextFileGenerator::lines(dm, duv.duvIdentification(), {QDate(2005, 12, 31), 1, 2006});
        path =
            TextFileGenerator::filePath(programDir.path(), movement.registration, movement.period);
        TextFileGenerator::write(path, *lines);
        generations.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(generations.begin(), generations.end());
    print("generation, lines and file (median of 3)", generations[1]);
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
    return 0;
}
