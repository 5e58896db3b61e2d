/*
 * Drives a TableModel from both ends: through the item model calls a view would make, and through
 * the TableCursor or Table underneath it. Most cases start from the three-row table of items(),
 * take the model's own cursor, and compare cell text, cursor state and signal counts after a step.
 * Edits run from setData() into the cursor's edit state and end in a post, a cancel or a refusal,
 * while signal spies record what a view would be told. Two data-driven cases call DisplayFormat
 * directly. No table or model is shared between slots, but inside a slot the steps build on one
 * another and the spy counts add up.
 */
#include "DisplayFormat.h"
#include "Table.h"
#include "TableCursor.h"
#include "TableError.h"
#include "TableModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

/// The model over a table: what it shows, how it edits through the table's
/// post, and how every change of the table reaches the views, all under
/// QAbstractItemModelTester.
class TableModelTest : public QObject
{
    Q_OBJECT

private slots:
    void readOnlyModelShowsEveryField();
    void columnsChosenByTheCaller();
    // Qt Test calls a slot ending in _data first, then runs the slot of the same name once for
    // every row it added.
    void numberFormats_data();
    void numberFormats();
    void editMasks_data();
    void editMasks();
    void formattedNumbersAndMasksEditBack();
    void pickListStoresTheValue();
    void editPostsThroughThePostFunction();
    void refusedPostKeepsTheRowInEdit_data();
    void refusedPostKeepsTheRowInEdit();
    void refusedValueIsReported();
    void typedNumbersAreRead_data();
    void typedNumbersAreRead();
    void appendedRowShowsLastUntilPosted();
    void deleteGoesThroughTheDeleteFunction();
    void tableChangesReachTheViews();
    void rowsAppendedByCodeShowTogether();
    void bulkUpdateIsOneReset();
    void wholeReplacementIsOneReset();
    void cursorMovesAreTold();
    void destroyedTableLeavesAnEmptyModel();

private:
    /// Items as the inventory tool keeps them, unique on CodProd (the active
    /// order): P1 Caixa, P3 Arruela, P5 Parafuso.
    static Table items();
    // Four of the six fields, in an order of their own, so that column and field numbers differ:
    // column 2 is field 5 (CodTipoItem), while column 3 happens to be field 3 (Quant).
    static QList<TableColumn> itemColumns();
};

// Builds the table the tests edit. The rows go in as P5, P1, P3 and read back sorted, so row
// numbers in the tests follow the index and not the order of appending: row 0 holds Quant 2.5, row
// 1 holds 0 and row 2 holds 1000. VlrUnit is left unset on purpose of the null checks.
Table TableModelTest::items()
{
    Table table;
    TableCursor tableCursor(table);
    // The index is declared before the fields it names exist; it is made active after
    // createDataSet() has created them.
    table.addIndex(IndexDef(u"PorCodigo"_s, {u"CodProd"_s}, IndexDef::Primary));
    // The widths matter to the tests: CodTipoItem holds a single character, which is what cuts a
    // typed "6 - Produtos em fabricação" down to "6".
    table.createDataSet({FieldDef::string(u"CodProd"_s, 14), FieldDef::string(u"Desc"_s, 53),
                         FieldDef::string(u"Und"_s, 6), FieldDef::float64(u"Quant"_s),
                         FieldDef::float64(u"VlrUnit"_s), FieldDef::string(u"CodTipoItem"_s, 1)});
    table.setActiveIndex(u"PorCodigo"_s);
    const QList<std::tuple<QString, QString, double>> rows = {
        {u"P5"_s, u"Parafuso"_s, 1000}, {u"P1"_s, u"Caixa"_s, 2.5}, {u"P3"_s, u"Arruela"_s, 0}};
    for (const auto &[code, desc, quant] : rows) {
        tableCursor.append();
        tableCursor.field(u"CodProd").setText(code);
        tableCursor.field(u"Desc").setText(desc);
        tableCursor.field(u"Und").setText(u"UN"_s);
        tableCursor.field(u"Quant").setValue(quant);
        tableCursor.field(u"CodTipoItem").setText(u"1"_s);
        tableCursor.post();
    }
    tableCursor.first();
    // The appended rows would otherwise count as changes. With the mark cleared, a test can read
    // isModified() as a sign that something was stored after this point.
    table.markUnchanged();
    return table;
}

// Column layout used by the editing tests. Desc is left without width, alignment or format, so it
// also shows what a column reports by default.
QList<TableColumn> TableModelTest::itemColumns()
{
    TableColumn code{u"CodProd"_s, u"Código do produto"_s};
    code.width = 122;
    TableColumn type{u"CodTipoItem"_s, u"Tipo de item"_s};
    type.titleAlignment = Qt::AlignCenter;
    type.width = 73;
    // Each pair is the stored value followed by the text offered to the user. The stored part fits
    // the one-character field; the text does not.
    type.pickList = {{u"1"_s, u"1 - Mercadorias"_s},
                     {u"2"_s, u"2 - Matérias-primas"_s},
                     {u"3"_s, u"3 - Produtos intermediários"_s}};
    TableColumn quant{u"Quant"_s, u"Quantidade"_s};
    quant.titleAlignment = Qt::AlignRight | Qt::AlignVCenter;
    // No comma in the integer part means no thousands separators: 1000 is shown as "1000,000",
    // with three decimals.
    quant.displayFormat = u"#######0.000"_s;
    return {code, TableColumn{u"Desc"_s, u"Descrição"_s}, type, quant};
}

// A model given no columns and not made editable shows one column per field, titled with the
// field's name. Every editing route is then tried and must fail without side effects, and a second
// model over the same table, taken as const, must stay read-only even when asked to be editable.
void TableModelTest::readOnlyModelShowsEveryField()
{
    Table table = items();
    TableModel model(table);
    TableCursor &tableCursor = model.cursor(); // its edit session
    // In Fatal mode the tester ends the program at the first broken item model rule. It checks the
    // model as signals arrive, so a row signal out of step with rowCount() stops the test even
    // where no spy looks at it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 6);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), u"CodProd"_s);
    QCOMPARE(model.headerData(5, Qt::Horizontal).toString(), u"CodTipoItem"_s);
    // Rows in the active order; numbers in the general form with a comma;
    // a null value shows nothing.
    QCOMPARE(model.index(0, 0).data().toString(), u"P1"_s);
    QCOMPARE(model.index(0, 3).data().toString(), u"2,5"_s);
    QCOMPARE(model.index(2, 3).data().toString(), u"1000"_s);
    // Field 4 is VlrUnit, which items() leaves unset.
    QVERIFY(!model.index(0, 4).data().isValid());
    QCOMPARE(model.index(0, 3).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
             Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(model.index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
             Qt::AlignLeft | Qt::AlignVCenter);

    QVERIFY(!model.flags(model.index(0, 1)).testFlag(Qt::ItemIsEditable));
    QVERIFY(!model.setData(model.index(0, 1), u"Outra"_s));
    QVERIFY(!model.insertRows(3, 1));
    QVERIFY(!model.removeRows(0, 1));
    // A refused setData(), insertRows() or removeRows() must not leave the cursor in Edit, nor the
    // table marked as modified.
    QCOMPARE(tableCursor.state(), TableCursor::State::Browse);
    QCOMPARE(tableCursor.text(1), u"Caixa"_s);
    QVERIFY(!table.isModified());

    // Over a const table: never editable, the cursor left alone, changes
    // still seen.
    const Table &readOnly = table;
    TableModel view(readOnly);
    QAbstractItemModelTester viewTester(&view,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
    view.setEditable(true);
    QVERIFY(!view.isEditable());
    QVERIFY(!view.flags(view.index(0, 1)).testFlag(Qt::ItemIsEditable));
    QVERIFY(!view.appendRow());
    // The model over the const table keeps a current row of its own: it moves to row 2 while the
    // first model's cursor stays on row 0.
    QVERIFY(view.setCurrentRow(2));
    QCOMPARE(tableCursor.recNo(), 0);
    // The edit goes through the first model's cursor, and the second model shows it with no call
    // made on it.
    tableCursor.edit();
    tableCursor.field(1).setText(u"Caixa grande"_s);
    tableCursor.post();
    QCOMPARE(view.index(0, 1).data().toString(), u"Caixa grande"_s);
}

// Changing the columns is a reset, since their number and meaning change together. The checks
// cover the mapping between columns and fields, the header roles, a column with no field behind
// it, and the way back to the default columns.
void TableModelTest::columnsChosenByTheCaller()
{
    Table table = items();
    TableModel model(table);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setColumns(itemColumns());
    QCOMPARE(resets.size(), 1);

    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.fieldOf(2), 5);
    // The name is matched without regard to case, so "quant" finds Quant. VlrUnit is a field of
    // the table but not among the chosen columns, which gives -1.
    QCOMPARE(model.columnOf(u"quant"), 3);
    QCOMPARE(model.columnOf(u"VlrUnit"), -1);
    const QStringList titles = {u"Código do produto"_s, u"Descrição"_s, u"Tipo de item"_s,
                                u"Quantidade"_s};
    for (int c = 0; c < 4; ++c)
        QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), titles[c]);
    QCOMPARE(model.headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
             Qt::AlignCenter);
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
             Qt::AlignLeft | Qt::AlignVCenter);
    QCOMPARE(model.headerData(0, Qt::Horizontal, TableModel::WidthRole).toInt(), 122);
    // Desc sets no width, and 0 is what the header reports for that.
    QCOMPARE(model.headerData(1, Qt::Horizontal, TableModel::WidthRole).toInt(), 0);
    QCOMPARE(model.headerData(3, Qt::Horizontal, TableModel::FieldNameRole).toString(), u"Quant"_s);
    QCOMPARE(model.index(1, 1).data().toString(), u"Arruela"_s);
    QCOMPARE(model.index(1, 3).data().toString(), u"0,000"_s);
    QCOMPARE(model.index(2, 3).data().toString(), u"1000,000"_s);

    // A column whose field the table lacks shows nothing and edits nothing.
    model.setColumns({TableColumn{u"Desc"_s}, TableColumn{u"Nada"_s, u"Nada"_s}});
    // The model is made editable first, so the refusals below come from the missing field and not
    // from a read-only model.
    model.setEditable(true);
    QCOMPARE(model.fieldOf(1), -1);
    QVERIFY(!model.index(0, 1).data().isValid());
    QVERIFY(!model.flags(model.index(0, 1)).testFlag(Qt::ItemIsEditable));
    QVERIFY(!model.setData(model.index(0, 1), u"x"_s));

    // An empty list does not mean no columns: the model goes back to one column for each of the
    // six fields.
    model.setColumns({});
    QCOMPARE(model.columnCount(), 6);
}

// Formats are written with a point for decimals and a comma for thousands, while the text shown
// uses the Brazilian signs the other way round. A 0 forces a digit and a # shows one only where
// the number has it.
void TableModelTest::numberFormats_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("shown");
    QTest::newRow("quantity") << 12.5 << u"#######0.000"_s << u"12,500"_s;
    // At three decimals 0.0125 lies halfway between 0,012 and 0,013. Rounding to the even digit
    // would give 0,012, so this row pins the choice of rounding up.
    QTest::newRow("quantity rounds half up") << 0.0125 << u"#######0.000"_s << u"0,013"_s;
    QTest::newRow("unit value") << 1234567.891 << u"###########0.00"_s << u"1234567,89"_s;
    QTest::newRow("rate zero") << 0.0 << u"#0.00"_s << u"0,00"_s;
    QTest::newRow("negative") << -3.14159 << u"#0.00"_s << u"-3,14"_s;
    // Two decimals leave nothing of -0.001, and the sign must go with the digits: "0,00", not
    // "-0,00".
    QTest::newRow("negative rounding to zero") << -0.001 << u"0.00"_s << u"0,00"_s;
    QTest::newRow("thousands") << 1234567.891 << u"#,##0.00"_s << u"1.234.567,89"_s;
    // The one 0 after the point forces a decimal and the two # add more if needed, so 2.5 shows
    // one decimal and no trailing zeros.
    QTest::newRow("optional decimals") << 2.5 << u"0.0##"_s << u"2,5"_s;
    // With no 0 before the point, a number below one shows no integer digit at all.
    QTest::newRow("no integer digit") << 0.5 << u"#.##"_s << u",5"_s;
    // Text in double quotes is copied as it stands, so the R and the $ are not read as part of the
    // number pattern.
    QTest::newRow("literals") << 1234.5 << u"\"R$ \"#,##0.00"_s << u"R$ 1.234,50"_s;
    // Semicolons part the format into sections for positive, negative and zero values. The
    // negative section brings its own marks, so no minus sign is added: -5 gives "(5,00)".
    QTest::newRow("negative section") << -5.0 << u"0.00;(0.00);zero"_s << u"(5,00)"_s;
    QTest::newRow("zero section") << 0.0 << u"0.00;(0.00);zero"_s << u"zero"_s;
    QTest::newRow("general form") << 12.5 << QString() << u"12,5"_s;
    // An empty format must still write a large whole number in full, not as an exponent such as
    // 1e+06.
    QTest::newRow("general form, whole") << 1e6 << QString() << u"1000000"_s;
}

void TableModelTest::numberFormats()
{
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(QString, shown);
    QCOMPARE(DisplayFormat::formatNumber(value, format), shown);
}

// The part of a mask after the first semicolon says whether its literals are stored: with 0 the
// slash of "03/2005" is dropped and "032005" is kept, with 1 the text is stored slash and all.
void TableModelTest::editMasks_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::newRow("period") << u"!99/9999;0;_"_s << u"032005"_s << u"03/2005"_s << u"03/2005"_s;
    // The slash may be left out when typing; the bare digits give the same stored value.
    QTest::newRow("period typed bare")
        << u"!99/9999;0;_"_s << u"032005"_s << u"03/2005"_s << u"032005"_s;
    // A value that ends before the slash is shown without it, and without blanks for the places
    // not filled, so it reads back as the same "03".
    QTest::newRow("short value") << u"!99/9999;0;_"_s << u"03"_s << u"03"_s << u"03"_s;
    QTest::newRow("literals stored")
        << u"99/9999;1;_"_s << u"03/2005"_s << u"03/2005"_s << u"03/2005"_s;
    // In the mask itself this is \A00. The backslash makes the A plain text, and as the mask
    // stores no literals, "A12" goes back to "12".
    QTest::newRow("escaped literal") << u"\\A00;0"_s << u"12"_s << u"A12"_s << u"A12"_s;
}

// The two calls must undo each other. If applyMask() added something unapplyMask() did not take
// off, opening and closing an editor would change the stored value.
void TableModelTest::editMasks()
{
    QFETCH(QString, mask);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QCOMPARE(DisplayFormat::applyMask(stored, mask), shown);
    QCOMPARE(DisplayFormat::unapplyMask(typed, mask), stored);
}

// The editor is given the formatted text, so the model has to read its own formatting back. Here
// "11/2006" loses its slash to become 112006, and "1.234,25" is stored as the number 1234.25, then
// shown again with three decimals as "1.234,250".
void TableModelTest::formattedNumbersAndMasksEditBack()
{
    // PerFiscal is six characters wide, room for the digits of a period but not for its slash.
    // Storing the masked text would lose the last digit of the year.
    Table table({FieldDef::string(u"PerFiscal"_s, 6), FieldDef::float64(u"Quant"_s)});
    table.insertRow({u"032005"_s, 12.5});
    TableModel model(table);
    TableCursor &tableCursor = model.cursor(); // its edit session
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    TableColumn period{u"PerFiscal"_s};
    period.editMask = u"!99/9999;0;_"_s;
    TableColumn quant{u"Quant"_s};
    quant.displayFormat = u"#,##0.000"_s;
    model.setColumns({period, quant});
    model.setEditable(true);

    QCOMPARE(model.index(0, 0).data().toString(), u"03/2005"_s);
    QCOMPARE(model.index(0, 0).data(Qt::EditRole).toString(), u"03/2005"_s);
    QCOMPARE(model.index(0, 1).data(Qt::EditRole).toString(), u"12,500"_s);

    QVERIFY(model.setData(model.index(0, 0), u"11/2006"_s));
    QVERIFY(model.setData(model.index(0, 1), u"1.234,25"_s));
    QVERIFY(model.post());
    QCOMPARE(tableCursor.text(0), u"112006"_s);
    QCOMPARE(tableCursor.number(1), 1234.25);
    QCOMPARE(model.index(0, 1).data().toString(), u"1.234,250"_s);
}

// A pick list separates what is stored from what is offered. The cell shows the stored value
// unless showPickText is set, the editor gets the matching choice's text, and setData() turns that
// text back into the stored value.
void TableModelTest::pickListStoresTheValue()
{
    Table table = items();
    TableModel model(table);
    TableCursor &tableCursor = model.cursor(); // its edit session
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setColumns(itemColumns());
    model.setEditable(true);
    const QModelIndex type = model.index(0, 2);

    // Shown as stored, as the system's grid shows it; the editor gets the
    // choice's text and the list of choices.
    QCOMPARE(type.data().toString(), u"1"_s);
    QCOMPARE(type.data(Qt::EditRole).toString(), u"1 - Mercadorias"_s);
    QCOMPARE(type.data(TableModel::PickListRole).toStringList().size(), 3);
    QCOMPARE(model.headerData(2, Qt::Horizontal, TableModel::PickListRole).toStringList().at(1),
             u"2 - Matérias-primas"_s);

    QVERIFY(model.setData(type, u"3 - Produtos intermediários"_s));
    QCOMPARE(tableCursor.text(5), u"3"_s);
    // Text that is no choice is stored as the table stores text: cut to the
    // field's width.
    QVERIFY(model.setData(type, u"6 - Produtos em fabricação"_s));
    QCOMPARE(tableCursor.text(5), u"6"_s);
    QVERIFY(model.post());
    QCOMPARE(type.data().toString(), u"6"_s);
    // No choice has the value "6", so the editor falls back to the stored text.
    QCOMPARE(type.data(Qt::EditRole).toString(), u"6"_s);

    QList<TableColumn> columns = itemColumns();
    columns[2].showPickText = true;
    // Setting the columns resets the model, and a reset invalidates the index held in type. A
    // fresh index is taken below for that reason.
    model.setColumns(columns);
    QCOMPARE(model.index(1, 2).data().toString(), u"1 - Mercadorias"_s);
}

// Follows an edit from the first setData() to its post. The first change to a cell moves the
// cursor to that row and puts it in Edit; the post function is then called when another row is
// edited, when the current row changes, or on post().
void TableModelTest::editPostsThroughThePostFunction()
{
    Table table = items();
    TableModel model(table);
    TableCursor &tableCursor = model.cursor(); // its edit session
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setColumns(itemColumns());
    model.setEditable(true);
    int posts = 0;
    // The function does the posting itself and answers whether it went through. Counting its calls
    // shows exactly when the model asks for a post.
    model.setPostFunction([&](TableCursor &) {
        ++posts;
        tableCursor.post();
        return true;
    });
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    QVERIFY(model.flags(model.index(1, 1)).testFlag(Qt::ItemIsEditable));
    QVERIFY(model.setData(model.index(1, 1), u"Arruela lisa"_s));
    QCOMPARE(tableCursor.state(), TableCursor::State::Edit);
    QCOMPARE(tableCursor.recNo(), 1);
    QCOMPARE(changed.size(), 1);
    // The first argument of dataChanged is the top left cell: the signal names the edited cell.
    QCOMPARE(changed[0][0].toModelIndex(), model.index(1, 1));
    // The row in edit shows its edited value; nothing is stored yet.
    QCOMPARE(model.index(1, 1).data().toString(), u"Arruela lisa"_s);
    QVERIFY(!table.isModified());
    QCOMPARE(posts, 0);

    // Editing another row posts the first one.
    QVERIFY(model.setData(model.index(2, 3), u"999,5"_s));
    QCOMPARE(posts, 1);
    QCOMPARE(tableCursor.recNo(), 2);
    // Leaving the row is enough to post it. The cursor ends in Browse on the row asked for.
    QVERIFY(model.setCurrentRow(0));
    QCOMPARE(posts, 2);
    QCOMPARE(tableCursor.state(), TableCursor::State::Browse);
    QCOMPARE(tableCursor.recNo(), 0);
    QCOMPARE(table.textAt(1, 1), u"Arruela lisa"_s);
    QCOMPARE(table.valueAt(2, 3).toDouble(), 999.5);
    QVERIFY(model.post()); // nothing in edit
    // With no row in edit, post() succeeds without calling the function, so the count stays at 2.
    QCOMPARE(posts, 2);

    // A changed key moves the row to its place in the order.
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    // P1 becomes P9 and sorts after P3 and P5, so row 0 moves to row 2. The views get a move,
    // which keeps their selection on the row, and the current row follows it.
    QVERIFY(model.setData(model.index(0, 0), u"P9"_s));
    QVERIFY(model.post());
    QCOMPARE(moved.size(), 1);
    QCOMPARE(model.index(2, 0).data().toString(), u"P9"_s);
    QCOMPARE(model.index(2, 1).data().toString(), u"Caixa"_s);
    QCOMPARE(model.currentRow(), 2);

    // Cancel brings the stored values back.
    QVERIFY(model.setData(model.index(0, 1), u"Outra"_s));
    model.cancel();
    QCOMPARE(model.index(0, 1).data().toString(), u"Arruela lisa"_s);
}

// The first row installs a post function that answers false; the second keeps the model's default
// post and lets the table refuse the key.
void TableModelTest::refusedPostKeepsTheRowInEdit_data()
{
    QTest::addColumn<bool>("byChecks");
    QTest::newRow("the store's checks") << true;
    QTest::newRow("a duplicate key") << false;
}

// A row that cannot be posted must hold the user where they are: it stays in Edit with its typed
// values, and whatever would leave it fails too. The two cases differ in who reports the refusal.
void TableModelTest::refusedPostKeepsTheRowInEdit()
{
    QFETCH(bool, byChecks);
    Table table = items();
    TableModel model(table);
    TableCursor &tableCursor = model.cursor(); // its edit session
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setColumns(itemColumns());
    model.setEditable(true);
    int refusedByChecks = 0;
    if (byChecks) {
        // As a store does: its checks fail, it shows its own box and says no.
        model.setPostFunction([&](TableCursor &) {
            // Field 3 is Quant. Zero is refused, which is the value the test types when this
            // function is in use.
            if (tableCursor.number(3) <= 0) {
                ++refusedByChecks;
                return false;
            }
            tableCursor.post();
            return true;
        });
    }
    QSignalSpy refused(&model, &TableModel::editRefused);

    // P7 is free, so in the first case the quantity alone causes the refusal. P5 belongs to row 2
    // and breaks the unique index.
    const QString code = byChecks ? u"P7"_s : u"P5"_s; // P5 is taken
    QVERIFY(model.setData(model.index(1, 0), code));
    if (byChecks)
        QVERIFY(model.setData(model.index(1, 3), u"0"_s));
    QVERIFY(!model.post());
    QCOMPARE(tableCursor.state(), TableCursor::State::Edit);
    QCOMPARE(model.index(1, 0).data().toString(), code);
    QVERIFY(!table.isModified());
    // Moving away, editing or appending elsewhere are refused the same way.
    QVERIFY(!model.setCurrentRow(0));
    QVERIFY(!model.setData(model.index(0, 1), u"Outra"_s));
    QVERIFY(!model.appendRow());
    QVERIFY(!model.deleteRow(0));
    QCOMPARE(tableCursor.recNo(), 1);
    QCOMPARE(model.rowCount(), 3);
    // The edit tried on row 0 was turned away before it touched the row.
    QCOMPARE(table.textAt(0, 1), u"Caixa"_s);

    if (byChecks) {
        // The five are post(), setCurrentRow(), setData() on another row, appendRow() and
        // deleteRow(): each tries to post the row in edit before doing its own work.
        QCOMPARE(refusedByChecks, 5);
        QCOMPARE(refused.size(), 0); // the store reported it itself
    } else {
        // Here the table's own error stops the post, and the model passes its text on through
        // editRefused, once for each of the five attempts.
        QCOMPARE(refused.size(), 5);
        QVERIFY(refused[0][0].toString().contains(u"Violação de chave"_s));
    }

    // Once mended, the post goes through.
    QVERIFY(model.setData(model.index(1, 0), u"P7"_s));
    // 4 passes the check on the quantity, and P7 sorts after P5, so the posted row is found at row
    // 2.
    QVERIFY(model.setData(model.index(1, 3), u"4"_s));
    QVERIFY(model.post());
    QCOMPARE(tableCursor.state(), TableCursor::State::Browse);
    QCOMPARE(model.index(2, 0).data().toString(), u"P7"_s);
}

// A value the field cannot take is refused at setData(), before any post. What happens to the
// cursor depends on whether the row was already in edit.
void TableModelTest::refusedValueIsReported()
{
    Table table = items();
    TableModel model(table);
    TableCursor &tableCursor = model.cursor(); // its edit session
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setColumns(itemColumns());
    model.setEditable(true);
    QSignalSpy refused(&model, &TableModel::editRefused);

    // A row that was not in edit goes back to browsing.
    QVERIFY(!model.setData(model.index(0, 3), u"doze"_s));
    QCOMPARE(refused.size(), 1);
    // Named as its title reads, not by the field's stored name.
    QVERIFY2(refused[0][0].toString().startsWith(u"A coluna \"Quantidade\" não aceita \"doze\""_s),
             qPrintable(refused[0][0].toString()));
    QCOMPARE(tableCursor.state(), TableCursor::State::Browse);

    // A row already in edit keeps its other changes.
    QVERIFY(model.setData(model.index(0, 1), u"Caixa grande"_s));
    QVERIFY(!model.setData(model.index(0, 3), u"1,2,3"_s));
    QCOMPARE(refused.size(), 2);
    QCOMPARE(tableCursor.state(), TableCursor::State::Edit);
    QCOMPARE(model.index(0, 1).data().toString(), u"Caixa grande"_s);
    // The refused cell falls back to its earlier 2.5, shown as "2,500", while the new description
    // next to it is still waiting to be posted.
    QCOMPARE(model.index(0, 3).data().toString(), u"2,500"_s);
}

// Dots are accepted where they part groups of three digits, and a comma starts the decimals. An
// input that breaks this is refused and not guessed at, since a wrong guess could change a
// quantity a thousandfold.
void TableModelTest::typedNumbersAreRead_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored"); // invalid: refused
    // Tells an emptied cell from a typed zero; both read as 0.0 through number().
    QTest::addColumn<bool>("null");

    // Checked with contains(), so a row may give the whole message or just the part that matters.
    // Rows with an accepted value leave it empty.
    QTest::addColumn<QString>("message"); // of a refusal

    QTest::newRow("decimal comma") << u"2,5"_s << QVariant(2.5) << false << QString();
    QTest::newRow("thousands dot") << u"1.234,5"_s << QVariant(1234.5) << false << QString();
    // Three digits follow the dot, so it is a thousands separator and the value is 1500. In "2.5"
    // further down a single digit follows, and the input is refused.
    QTest::newRow("thousands dot alone: fifteen hundred")
        << u"1.500"_s << QVariant(1500.0) << false << QString();
    QTest::newRow("thousands dots")
        << u"-12.345.678,9"_s << QVariant(-12345678.9) << false << QString();
    QTest::newRow("currency") << u"R$ 1.234,56"_s << QVariant(1234.56) << false << QString();
    QTest::newRow("emptied: nothing, read as zero")
        << QString() << QVariant(0.0) << true << QString();
    QTest::newRow("blanks: nothing") << u"  "_s << QVariant(0.0) << true << QString();
    QTest::newRow("decimal point: refused, written the Brazilian way")
        << u"2.5"_s << QVariant() << false
        << u"A coluna \"Quantidade\" não aceita \"2.5\": o ponto separa os milhares; para os "
           u"decimais use a vírgula, como em \"2,5\" (use vírgula para os decimais e ponto só "
           u"entre os milhares, como em \"1.234,56\")."_s;
    // The comma and dot are swapped from the Brazilian use. The refusal quotes the number with a
    // decimal comma, "1234,5".
    QTest::newRow("US thousands") << u"1,234.5"_s << QVariant() << false << u"\"1234,5\""_s;
    // The single digit between the dot and the comma is not a group of three, so the dot has no
    // valid reading.
    QTest::newRow("dot that groups nothing")
        << u"1.2,5"_s << QVariant() << false << u"\"1.2,5\": não é um número"_s;
    QTest::newRow("two commas") << u"1,2,3"_s << QVariant() << false << u"não é um número"_s;
    QTest::newRow("words") << u"doze"_s << QVariant() << false << u"não é um número"_s;
}

// A number cell reads what a Brazilian user types, in a column whose format
// asks for no thousands separators ("#######0.000").
void TableModelTest::typedNumbersAreRead()
{
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    QFETCH(bool, null);
    QFETCH(QString, message);

    Table table = items();
    TableModel model(table);
    TableCursor &tableCursor = model.cursor(); // its edit session
    model.setColumns(itemColumns());
    model.setEditable(true);
    QSignalSpy refused(&model, &TableModel::editRefused);
    // An invalid QVariant in the stored column stands for a refusal, so its validity is also the
    // result expected from setData().
    QCOMPARE(model.setData(model.index(0, 3), typed), stored.isValid());
    QCOMPARE(refused.size(), stored.isValid() ? 0 : 1);
    // The flag follows the latest setData(): set by a refused value, clear after an accepted one.
    QCOMPARE(model.lastValueRefused(), !stored.isValid());
    if (!stored.isValid()) {
        QVERIFY2(refused[0][0].toString().contains(message), qPrintable(refused[0][0].toString()));
        return;
    }
    // The null state is checked apart from the number because an emptied field also reads as 0.0.
    QCOMPARE(tableCursor.isNull(3), null);
    QCOMPARE(tableCursor.number(3), stored.toDouble());
}

// While the cursor is in Insert, the model counts one row more than the table and shows it last.
// Posting turns that row into a stored one, possibly at another place; cancelling or deleting it
// takes it away again.
void TableModelTest::appendedRowShowsLastUntilPosted()
{
    Table table = items();
    TableModel model(table);
    TableCursor &tableCursor = model.cursor(); // its edit session
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setColumns(itemColumns());
    model.setEditable(true);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy current(&model, &TableModel::currentRowChanged);

    // Whatever row is asked for, the new row goes at the end.
    tableCursor.setRecNo(1);
    QVERIFY(model.insertRows(1, 1));
    QCOMPARE(tableCursor.state(), TableCursor::State::Insert);
    QCOMPARE(model.rowCount(), 4);
    // The new row exists in the model alone until it is posted.
    QCOMPARE(table.rowCount(), 3);
    QCOMPARE(inserted.size(), 1);
    // rowsInserted carries the parent, the first and the last row, so this is the first: row 3,
    // although row 1 was asked for.
    QCOMPARE(inserted[0][1].toInt(), 3);
    QVERIFY(model.isAppendedRow(3));
    QCOMPARE(model.currentRow(), 3);
    QCOMPARE(current.last()[0].toInt(), 3);
    QVERIFY(!model.index(3, 0).data().isValid());

    QVERIFY(model.setData(model.index(3, 0), u"P2"_s));
    QVERIFY(model.setData(model.index(3, 1), u"Prego"_s));
    QCOMPARE(model.index(3, 1).data().toString(), u"Prego"_s);
    QCOMPARE(tableCursor.state(), TableCursor::State::Insert);

    // Posted, it takes its place in the order: a move, not a new row.
    QVERIFY(model.post());
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(table.rowCount(), 4);
    // The views learned of the row when it was appended. Announcing it a second time would leave
    // them with a row too many.
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(moved.size(), 1);
    // The fifth argument of rowsMoved is the destination row. P2 sorts between P1 and P3, which
    // makes it row 1.
    QCOMPARE(moved[0][4].toInt(), 1);
    QCOMPARE(model.index(1, 0).data().toString(), u"P2"_s);
    QCOMPARE(model.currentRow(), 1);
    QVERIFY(!model.isAppendedRow(3));

    // An appended row that sorts last stays where it is shown.
    QVERIFY(model.appendRow());
    QVERIFY(model.setData(model.index(4, 0), u"P8"_s));
    // Leaving the new row posts it. P8 sorts after P5, so row 4 is already its place and the count
    // of moves stays at 1.
    QVERIFY(model.setCurrentRow(0));
    QCOMPARE(moved.size(), 1);
    QCOMPARE(model.index(4, 0).data().toString(), u"P8"_s);
    QCOMPARE(model.rowCount(), 5);

    // A cancelled one disappears, as does one deleted.
    QVERIFY(model.appendRow());
    QCOMPARE(model.rowCount(), 6);
    model.cancel();
    QCOMPARE(model.rowCount(), 5);
    QVERIFY(model.appendRow());
    // The row was not yet in the table, so removing it amounts to a cancel: the table keeps its
    // five rows and the cursor returns to Browse.
    QVERIFY(model.removeRows(5, 1));
    QCOMPARE(model.rowCount(), 5);
    // One removal for the cancelled row, one for the deleted one.
    QCOMPARE(removed.size(), 2);
    QCOMPARE(table.rowCount(), 5);
    QCOMPARE(tableCursor.state(), TableCursor::State::Browse);
}

// A delete function can fail after the row is already gone, as when saving the table to disk
// fails. The model then has to tell two things apart: whether the row was deleted and whether an
// error has to be shown.
void TableModelTest::deleteGoesThroughTheDeleteFunction()
{
    Table table = items();
    TableModel model(table);
    TableCursor &tableCursor = model.cursor(); // its edit session
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy refused(&model, &TableModel::editRefused);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QVERIFY(!model.deleteRow(0)); // read-only
    model.setEditable(true);
    bool saveFails = false;
    // The row is deleted first and the error thrown afterwards, which leaves the table changed
    // when the exception reaches the model.
    model.setDeleteFunction([&](TableCursor &) {
        tableCursor.deleteRow();
        if (saveFails)
            throw FileError(u"Não foi possível gravar o arquivo \"x.cds\"."_s);
    });

    QVERIFY(model.deleteRow(1));
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed[0][1].toInt(), 1);
    QCOMPARE(model.rowCount(), 2);
    // P3 was row 1; with it gone, P5 moves up into its place.
    QCOMPARE(model.index(1, 0).data().toString(), u"P5"_s);

    // Deleted but not saved: the row is gone and the failure told.
    saveFails = true;
    // The result says that the row is gone, so it is true in spite of the exception. The error's
    // text arrives through editRefused instead.
    QVERIFY(model.deleteRow(0));
    QCOMPARE(refused.size(), 1);
    QVERIFY(refused[0][0].toString().contains(u"x.cds"_s));
    QCOMPARE(model.rowCount(), 1);

    // Deleting the row in edit drops its changes.
    saveFails = false;
    QVERIFY(model.setData(model.index(0, 1), u"Outra"_s));
    // The unposted change goes with the row: no post is tried, and the cursor ends in Browse over
    // an empty table.
    QVERIFY(model.removeRows(0, 1));
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(tableCursor.state(), TableCursor::State::Browse);
}

// Drives the cursor and the table directly and expects the narrowest signal that fits: an insert,
// a move, a change or a removal for a single row, and a reset when the order or the whole content
// changes.
void TableModelTest::tableChangesReachTheViews()
{
    Table table = items();
    TableModel model(table);
    TableCursor &tableCursor = model.cursor(); // its edit session
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    // Code that changes the table directly is seen as well.
    tableCursor.append();
    tableCursor.field(0).setText(u"P4"_s);
    // P4 sorts between P3 and P5, at row 2. A move can be announced only for a row the views
    // already know, so the appended row is shown first even though no event loop has run.
    tableCursor.post();
    QCOMPARE(inserted.size(), 1); // the appended row shows, then moves to its place
    QCOMPARE(moved.size(), 1);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.index(2, 0).data().toString(), u"P4"_s);

    tableCursor.setRecNo(0);
    tableCursor.edit();
    tableCursor.field(1).setText(u"Caixa de papelão"_s);
    // Desc is not part of the active index, so the row changes in place and the number of moves
    // stays the same.
    tableCursor.post();
    QCOMPARE(model.index(0, 1).data().toString(), u"Caixa de papelão"_s);
    QVERIFY(changed.size() >= 2);
    QCOMPARE(moved.size(), 1);

    tableCursor.edit();
    tableCursor.field(0).setText(u"P6"_s);
    // P1 becomes P6 and goes from row 0 to row 3, after P3, P4 and P5.
    tableCursor.post();
    QCOMPARE(moved.size(), 2);
    QCOMPARE(model.index(3, 0).data().toString(), u"P6"_s);

    tableCursor.setRecNo(1);
    // Row 1 is P4 at this point.
    tableCursor.deleteRow();
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed[0][1].toInt(), 1);
    QCOMPARE(model.rowCount(), 3);

    // A change of order is a reset; so is emptying.
    table.addIndex(IndexDef(u"PorDescricao"_s, {u"Desc"_s}));
    QCOMPARE(resets.size(), 0);
    table.setActiveIndex(u"PorDescricao"_s);
    QCOMPARE(resets.size(), 1);
    QCOMPARE(model.index(0, 1).data().toString(), u"Arruela"_s);
    // Choosing the index that is already active changes nothing, so the views are not made to
    // reload.
    table.setActiveIndex(u"PorDescricao"_s);
    QCOMPARE(resets.size(), 1);
    table.removeIndex(u"PorCodigo"_s); // not the active order
    QCOMPARE(resets.size(), 1);
    table.emptyTable();
    QCOMPARE(resets.size(), 2);
    QCOMPARE(model.rowCount(), 0);
}

// Rows appended at the end are gathered and announced in one insert when control returns to the
// event loop. That spares the views a signal for each row, but any change that depends on row
// numbers must first bring the pending rows out.
void TableModelTest::rowsAppendedByCodeShowTogether()
{
    // A list rebuilt live, as the repair tool rebuilds its two lists: rows
    // appended in the stored order, a grid showing them as they come.
    Table table({FieldDef::string(u"Nome"_s, 20), FieldDef::integer(u"Numero"_s)});
    TableModel model(table);
    TableCursor &tableCursor = model.cursor(); // its edit session
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy current(&model, &TableModel::currentRowChanged);
    auto appendRows = [&](int first, int count) {
        for (int i = first; i < first + count; ++i) {
            tableCursor.append();
            tableCursor.field(0).setText(u"Linha %1"_s.arg(i));
            tableCursor.field(1).setValue(i);
            tableCursor.post();
        }
    };

    appendRows(0, 100);
    QCOMPARE(model.rowCount(), 0);
    // Until this runs, the model still counts 0 rows though the table holds 100.
    QCoreApplication::processEvents();
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted[0][1].toInt(), 0);
    QCOMPARE(inserted[0][2].toInt(), 99);
    QCOMPARE(model.rowCount(), 100);
    QCOMPARE(model.index(99, 0).data().toString(), u"Linha 99"_s);
    // The current row is told once as well, with its final value 99, not once for each append.
    QCOMPARE(current.size(), 1);
    QCOMPARE(current[0][0].toInt(), 99);

    // Any other change first shows what is pending, so that its row
    // numbers hold.
    appendRows(100, 10);
    tableCursor.setRecNo(5);
    tableCursor.edit();
    tableCursor.field(0).setText(u"Mudada"_s);
    // The edit of row 5 brings out rows 100 to 109 first, without waiting for the event loop.
    tableCursor.post();
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(inserted[1][1].toInt(), 100);
    QCOMPARE(inserted[1][2].toInt(), 109);
    QCOMPARE(model.index(5, 0).data().toString(), u"Mudada"_s);
    QCOMPARE(changed.size(), 2); // the edited field, then the posted row

    // A row being appended, pending, shows when asked for; a cancelled one
    // never does.
    appendRows(110, 1);
    tableCursor.append();
    tableCursor.field(0).setText(u"Nova"_s);
    // Shows the pending rows at once: the posted row 110 and the row still in Insert at 111, which
    // makes 112.
    model.showPendingRows();
    QCOMPARE(model.rowCount(), 112);
    QVERIFY(model.isAppendedRow(111));
    QCOMPARE(model.index(111, 0).data().toString(), u"Nova"_s);
    tableCursor.cancel();
    QCOMPARE(model.rowCount(), 111);
    tableCursor.append();
    // Appended and cancelled before the event loop ran, so no view has heard of the row and none
    // needs to be told.
    tableCursor.cancel();
    QCoreApplication::processEvents();
    QCOMPARE(model.rowCount(), 111);
    QCOMPARE(model.currentRow(), 110);
}

// Between the start and the end of a bulk update the model keeps silent about rows and cells, then
// ends with a single reset. This holds however many rows change and however the scope is left.
void TableModelTest::bulkUpdateIsOneReset()
{
    Table table = items();
    TableModel model(table);
    TableCursor &tableCursor = model.cursor(); // its edit session
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy current(&model, &TableModel::currentRowChanged);

    {
        // The object's lifetime is the update: creating it sends modelAboutToBeReset, and
        // modelReset follows when the outermost one goes out of scope. It needs a name, since an
        // unnamed temporary would end at once.
        const Table::BulkUpdate import(table);
        QCOMPARE(aboutToReset.size(), 1);
        table.emptyTable();
        {
            const Table::BulkUpdate nested(table); // nests: told once
            for (int i = 0; i < 1000; ++i) {
                tableCursor.append();
                // The number is padded to four digits, as in "Q0007". The index sorts text, so the
                // padding is what makes row 999 hold "Q0999".
                tableCursor.field(0).setText(u"Q%1"_s.arg(i, 4, 10, QChar(u'0')));
                tableCursor.post();
            }
        }
        QVERIFY(table.isInBulkUpdate());
        // Moving the cursor is held back too: after the reset the current row is told once, as 0,
        // and the thousand appends are not told.
        tableCursor.first();
        QCOMPARE(resets.size(), 0);
    }
    QVERIFY(!table.isInBulkUpdate());
    QCOMPARE(aboutToReset.size(), 1);
    QCOMPARE(resets.size(), 1);
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(model.rowCount(), 1000);
    QCOMPARE(model.index(999, 0).data().toString(), u"Q0999"_s);
    QCOMPARE(current.size(), 1);
    QCOMPARE(current[0][0].toInt(), 0);

    // A reset ends also when an exception leaves the scope.
    try {
        const Table::BulkUpdate failing(table);
        // The table has 1000 rows, so this throws TableError. Unwinding destroys the BulkUpdate,
        // which ends the reset; otherwise the views would wait for it indefinitely.
        tableCursor.setRecNo(5000);
    } catch (const TableError &) {
    }
    QCOMPARE(resets.size(), 2);
    table.endBulkUpdate(); // without a begin: nothing
    QCOMPARE(resets.size(), 2);
}

// Loading, closing, opening, new fields and a move assignment replace the content as a whole, and
// the views are told with resets. The running count of resets ties each operation to its own
// share.
void TableModelTest::wholeReplacementIsOneReset()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"itens.cds"_s);
    Table other = items();
    TableCursor otherCursor(other);
    // The saved table has a fourth row, so a row count of 4 after loading shows that the file's
    // content replaced the three rows.
    otherCursor.append();
    otherCursor.field(0).setText(u"P9"_s);
    otherCursor.post();
    other.saveToFile(path);

    Table table = items();
    TableModel model(table);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    table.loadFromFile(path);
    QCOMPARE(resets.size(), 1);
    QCOMPARE(model.rowCount(), 4);

    table.close();
    QCOMPARE(resets.size(), 2);
    QCOMPARE(model.rowCount(), 0);
    table.open();
    QCOMPARE(resets.size(), 3);

    // New fields: new columns.
    table.clearIndexes();
    table.createDataSet({FieldDef::string(u"Nome"_s, 10)});
    QCOMPARE(resets.size(), 5);
    QCOMPARE(model.columnCount(), 1);

    // Moving another table's content in replaces it; the moved-from table's
    // own model sees it emptied.
    TableModel otherModel(other);
    QAbstractItemModelTester otherTester(&otherModel,
                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    table = std::move(other);
    QCOMPARE(resets.size(), 6);
    // The model stays bound to the object table and shows what was moved into it: the four rows
    // and six fields of the other table.
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.columnCount(), 6);
    QCOMPARE(otherModel.rowCount(), 0);
    QCOMPARE(otherModel.columnCount(), 0);
    // The content moves on to third but the model does not go with it: it remains on the object it
    // was created for, now empty.
    Table third(std::move(table));
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(third.rowCount(), 4);
}

// Any way of moving the cursor, by code or through the model, must reach currentRowChanged, but a
// call that leaves it where it was must not.
void TableModelTest::cursorMovesAreTold()
{
    Table table = items();
    TableModel model(table);
    TableCursor &tableCursor = model.cursor(); // its edit session
    QSignalSpy current(&model, &TableModel::currentRowChanged);
    tableCursor.next();
    tableCursor.next();
    tableCursor.next(); // at the end already: no move
    QCOMPARE(current.size(), 2);
    QCOMPARE(current.last()[0].toInt(), 2);
    QVERIFY(tableCursor.locate(u"Desc", u"Caixa"_s));
    QCOMPARE(current.last()[0].toInt(), 0);
    QVERIFY(model.setCurrentRow(1));
    QCOMPARE(current.last()[0].toInt(), 1);
    QCOMPARE(tableCursor.recNo(), 1);
    tableCursor.last();
    tableCursor.deleteRow(); // the last row goes: the cursor moves up
    QCOMPARE(current.last()[0].toInt(), 1);
    // Six moves in all: next() twice, locate() to row 0, setCurrentRow(1), last() to row 2, and
    // the delete, which brings the cursor up to row 1.
    QCOMPARE(current.size(), 6);
}

// The model must outlive its table without keeping a dangling pointer: it lets go of the table and
// answers as an empty model.
void TableModelTest::destroyedTableLeavesAnEmptyModel()
{
    // Held by pointer so that the table can be destroyed before the model; as plain locals they
    // would go in the opposite order.
    auto table = std::make_unique<Table>(items());
    TableModel model(*table);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QCOMPARE(model.rowCount(), 3);
    table.reset();
    QCOMPARE(model.table(), nullptr);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
    // With nothing in edit there is nothing to fail, so post() succeeds, while appending has no
    // table to append to.
    QVERIFY(model.post());
    QVERIFY(!model.appendRow());
}

// Runs the slots under a QCoreApplication. No widgets are created, and processEvents() needs no
// more than that.
QTEST_GUILESS_MAIN(TableModelTest)
#include "TableModelTest.moc"
