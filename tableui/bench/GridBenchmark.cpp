// Shows a table of 1 000 000 rows in a grid and scrolls it, then lets it
// grow live and replaces it in one bulk update. Not a test: prints figures.
//
//   tableui_bench [ROWS] [SHOT.png]   (default 1 000 000 rows; run with
//                                      QT_QPA_PLATFORM=offscreen where no display;
//                                      SHOT: a picture of the grid once shown)
//
// Goals: the grid shows at once (well under a second) whatever the number of
// rows; a page down or a jump to the end costs about one screen of cells; a
// row appended while shown costs microseconds, not a reset.

#include "Table.h"
#include "TableGrid.h"
#include "TableModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <QTextStream>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each report line ends in Qt::endl, which flushes, so the figures already measured are out before
// a later qFatal() aborts the run.
QTextStream out(stdout);

// Nanoseconds as milliseconds with two decimals: 1234567 gives "1.23 ms".
QString ms(qint64 ns)
{
    return QString::number(double(ns) / 1e6, 'f', 2) + u" ms"_s;
}

// The order here is the order in which appendItem() lists its values; itemColumns() refers to
// fields by name, so it may show them in another order.
QList<FieldDef> itemFields()
{
    return {FieldDef::string(u"CodProd"_s, 14), FieldDef::string(u"Desc"_s, 53),
            FieldDef::string(u"Und"_s, 6),      FieldDef::float64(u"Quant"_s),
            FieldDef::float64(u"VlrUnit"_s),    FieldDef::string(u"CodTipoItem"_s, 1)};
}

// The values follow from i alone, so runs are comparable. For i = 1234567: code "P001234567",
// quantity 567.125, unit value 46.67, type "2". The code is zero-padded to nine digits and so
// sorts as text in the order of i; the number in the description is not padded.
void appendItem(Table &table, int i)
{
    table.insertRow({u"P%1"_s.arg(i, 9, 10, QChar(u'0')), u"Item número %1"_s.arg(i), u"UN"_s,
                     double(i % 1000) + 0.125, double(i % 5000) / 100.0 + 1,
                     QString::number(1 + i % 6)});
}

QList<TableColumn> itemColumns()
{
    TableColumn code{u"CodProd"_s, u"Código do produto"_s};
    code.width = 122;
    TableColumn type{u"CodTipoItem"_s, u"Tipo de item"_s};
    type.width = 73;
    type.titleAlignment = Qt::AlignCenter;
    // The rows hold types 1 to 6 and the list names two of them; showPickText stays off, so cells
    // show the stored value and the list serves the editor.
    type.pickList = {{u"1"_s, u"1 - Mercadorias"_s}, {u"2"_s, u"2 - Matérias-primas"_s}};
    TableColumn quant{u"Quant"_s, u"Quantidade"_s};
    quant.displayFormat = u"#######0.000"_s;
    TableColumn value{u"VlrUnit"_s, u"Valor unitário"_s};
    value.displayFormat = u"###########0.00"_s;
    value.width = 108;
    return {code,  TableColumn{u"Desc"_s, u"Descrição"_s},
            type,  TableColumn{u"Und"_s, u"Unidade"_s},
            quant, value};
}

/// Paints the grid's visible cells now and returns the time it took.
qint64 paint(TableGrid &grid)
{
    QElapsedTimer clock;
    clock.start();
    // repaint() paints before returning, where update() would only queue it. The events processed
    // next let the model show rows it has gathered, so their insertion is timed too.
    grid.viewport()->repaint();
    QCoreApplication::processEvents();
    return clock.nsecsElapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;

    QElapsedTimer clock;
    clock.start();
    Table table(itemFields());
    for (int i = 0; i < rows; ++i)
        appendItem(table, i);
    out << "Item grid over " << rows << " rows (6 columns shown, formats and a pick list)"
        << Qt::endl;
    out << "  table built in " << QString::number(double(clock.elapsed()) / 1000, 'f', 2) << " s"
        << Qt::endl;

    clock.restart();
    // Declared after the table and before the grid: destruction runs in reverse, and the table
    // must outlive the model.
    TableModel model(table);
    model.setColumns(itemColumns());
    model.setEditable(true);
    TableGrid grid;
    grid.setTableModel(&model);
    grid.resize(1000, 700);
    grid.show();
    if (!QTest::qWaitForWindowExposed(&grid))
        qFatal("the grid was not shown");
    paint(grid);
    out << "  open until shown and painted:   " << ms(clock.nsecsElapsed()) << Qt::endl;
    // Taken after the figure is printed, so rendering and saving the picture are not timed.
    if (argc > 2)
        grid.grab().save(QString::fromLocal8Bit(argv[2]));

    clock.restart();
    grid.scrollToBottom();
    const qint64 toEnd = clock.nsecsElapsed() + paint(grid);
    out << "  scroll to the end and paint:    " << ms(toEnd) << Qt::endl;
    // Looks two pixels above the viewport's bottom edge; with 1000000 rows, row 999998 or 999999
    // must be there.
    if (grid.rowAt(grid.viewport()->height() - 2) < rows - 2)
        qFatal("the grid did not reach the end");

    grid.scrollToTop();
    paint(grid);
    grid.setFocus();
    // Page Down starts from the current cell, so the grid needs the focus and a known starting
    // row.
    grid.setCurrentIndex(model.index(0, 1));
    constexpr int Pages = 200;
    qint64 worst = 0;
    clock.restart();
    for (int i = 0; i < Pages; ++i) {
        QElapsedTimer one;
        one.start();
        QTest::keyClick(&grid, Qt::Key_PageDown);
        paint(grid);
        worst = std::max(worst, one.nsecsElapsed());
    }
    out << "  page down and paint (" << Pages << "x):   " << ms(clock.nsecsElapsed() / Pages)
        << " each, worst " << ms(worst) << "; at row " << grid.currentIndex().row() << Qt::endl;

    clock.restart();
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    paint(grid);
    out << "  Ctrl+End (cursor to the last row): " << ms(clock.nsecsElapsed()) << "; model at row "
        << model.currentRow() << Qt::endl;

    constexpr int Live = 20000;
    clock.restart();
    for (int i = 0; i < Live; ++i) {
        // Numbering continues after the initial rows, so no code repeats.
        appendItem(table, rows + i);
        // With no active order the model gathers these rows until events are processed. The 40
        // paints in the loop show 1 row, then 500 each time, and the paint after it shows the last
        // 499.
        if (i % 500 == 0)
            paint(grid);
    }
    paint(grid);
    out << "  " << Live << " rows appended live:     " << ms(clock.nsecsElapsed()) << " = "
        << QString::number(double(clock.nsecsElapsed()) / Live / 1000, 'f', 1)
        << " us per row (painted every 500)" << Qt::endl;

    clock.restart();
    {
        // The block ends the bulk update before paint(), so the views have had their single reset
        // when the grid is painted. Emptying the table also drops the live rows, which brings it
        // back to the initial count.
        const Table::BulkUpdate rebuild(table);
        table.emptyTable();
        for (int i = 0; i < rows; ++i)
            appendItem(table, i);
    }
    paint(grid);
    out << "  bulk rebuild of " << rows << " rows, one reset: " << ms(clock.nsecsElapsed())
        << Qt::endl;

    clock.restart();
    // The index must exist before it is made active; until here the rows stood in the order they
    // were appended.
    table.addIndex(IndexDef(u"PorDescricao"_s, {u"Desc"_s}));
    table.setActiveIndex(u"PorDescricao"_s);
    paint(grid);
    out << "  order by description (index + reset + paint): " << ms(clock.nsecsElapsed())
        << Qt::endl;
    grid.scrollToBottom();
    paint(grid);
    // Cleared so that the slowest Page Down does not count as the slowest Page Up.
    worst = 0;
    clock.restart();
    for (int i = 0; i < Pages; ++i) {
        QElapsedTimer one;
        one.start();
        QTest::keyClick(&grid, Qt::Key_PageUp);
        paint(grid);
        worst = std::max(worst, one.nsecsElapsed());
    }
    out << "  page up in that order (" << Pages << "x):  " << ms(clock.nsecsElapsed() / Pages)
        << " each, worst " << ms(worst) << Qt::endl;
    return 0;
}
