/*
 * Checks a table whose rows are read and written by position, and cursors that each keep their own
 * place and pending edit on it. Most tests start from the same five-row table, make a change
 * through the row functions or through a cursor, then compare positions and values, often running
 * both routes to show they agree. Positions depend on the active index, so a changed key moves a
 * row and the cursors must be carried along. Pending values reach the table at post, and listeners
 * are told of the stored changes. The later tests cover emptying, replacing, closing and
 * destroying a table under a live cursor.
 */
#include "Table.h"
#include "TableCursor.h"
#include "TableError.h"
#include "TableListener.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

/// The table as a row store (values by position) and the cursors that walk
/// it, each of its own.
class TableCursorTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test, except those ending in _data: such a slot fills
    // the rows for the test of the same name, which then runs once for each row. Renaming one of a
    // pair without the other breaks the link.
    void rowsByPosition();
    void wholeRowReadsAsFieldByField_data();
    void wholeRowReadsAsFieldByField();
    void defaultOrderComesAndGoes();
    void rowApiChecksAsPost_data();
    void rowApiChecksAsPost();
    void findRowIsWhereLocateGoes_data();
    void findRowIsWhereLocateGoes();
    void cursorWalksAndEdits();
    void twoCursorsDoNotShareARow();
    void cursorFollowsItsRow_data();
    void cursorFollowsItsRow();
    void cursorGoesFirstWhenRowsAreReplaced();
    void listenersHearEveryWriter();
    void cursorOutlivingItsTableThrows();

private:
    /// Codes "A".."E" with their numbers, in an order by code (unique).
    static Table codes();
    static QStringList column(const Table &table);
};

// Positions in the result are A=0, B=1, C=2, D=3, E=4, and the tests below rely on these numbers.
Table TableCursorTest::codes()
{
    Table table({FieldDef::string(u"Cod"_s, 4), FieldDef::integer(u"N"_s)});
    table.addIndex(IndexDef(u"PorCod"_s, {u"Cod"_s}, IndexDef::Primary | IndexDef::Unique));
    // With this index active, positions run by Cod; without one they follow the order of
    // insertion.
    table.setActiveIndex(u"PorCod"_s);
    // Inserted unsorted, so stored order (C A E B D) and index order (A B C D E) can be told
    // apart. N comes from the letter: 'C' - 'A' + 1 = 3.
    for (const QString &code : {u"C"_s, u"A"_s, u"E"_s, u"B"_s, u"D"_s})
        table.insertRow({code, int(code.at(0).unicode() - u'A' + 1)});
    return table;
}

// Reads the first field of the rows from position 0 up, so the list shows the order the table
// presents at that moment.
QStringList TableCursorTest::column(const Table &table)
{
    QStringList texts;
    for (int position = 0; position < table.rowCount(); ++position)
        texts << table.textAt(position, 0);
    return texts;
}

void TableCursorTest::rowsByPosition()
{
    Table table = codes();
    QCOMPARE(column(table), (QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s}));
    // Integers come back as qint64 although codes() inserts an int, so the expected value must
    // have that type.
    QCOMPARE(table.rowValues(2), (QVariantList{u"C"_s, qint64(3)}));
    QVERIFY(table.isModified());

    // A changed key moves the row; the position returned is where it went.
    QCOMPARE(table.updateRow(0, {u"F"_s, u"6"_s}), 4);
    QCOMPARE(column(table), (QStringList{u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s}));
    QCOMPARE(table.rowValues(4), (QVariantList{u"F"_s, qint64(6)}));
    // Fewer values than fields: the rest null.
    QCOMPARE(table.insertRow({u"AA"_s}), 0);
    // N is null here, not 0: a missing value reads as an invalid QVariant.
    QCOMPARE(table.rowValues(0), (QVariantList{u"AA"_s, QVariant()}));
    table.removeRow(0);
    // Removes "F", which the earlier update left last, so four rows remain.
    table.removeRow(table.rowCount() - 1);
    QCOMPARE(column(table), (QStringList{u"B"_s, u"C"_s, u"D"_s, u"E"_s}));

    // The two positions just outside the range: with four rows the valid ones are 0 to 3. Reading,
    // updating and removing must all throw.
    for (int wrong : {-1, 4}) {
        QVERIFY_THROWS_EXCEPTION(TableError, table.rowValues(wrong));
        QVERIFY_THROWS_EXCEPTION(TableError, table.updateRow(wrong, {u"X"_s}));
        QVERIFY_THROWS_EXCEPTION(TableError, table.removeRow(wrong));
    }
    // Three values for two fields are refused, whereas too few are filled with nulls.
    QVERIFY_THROWS_EXCEPTION(TableError, table.insertRow({u"X"_s, 1, 2}));
    table.close();
    QVERIFY_THROWS_EXCEPTION(TableError, table.insertRow({u"X"_s}));
}

// A whole row (rowValues(), a cursor's edit()) is read in one pass over the
// stored bytes: every field, nulls and values of varying length between
// them, reads as that field alone does.
void TableCursorTest::wholeRowReadsAsFieldByField_data()
{
    QTest::addColumn<QVariantList>("values");
    QTest::newRow("every field") << QVariantList{
        u"ABC"_s, 7, u"a longer text"_s, 2.5, QDate(2005, 12, 31), true, u"memo"_s, 12};
    QTest::newRow("nulls between texts")
        << QVariantList{QVariant(), 7, QVariant(), 2.5, QVariant(), false, u"m"_s, QVariant()};
    QTest::newRow("texts between nulls") << QVariantList{
        u"X"_s, QVariant(), u"Y"_s, QVariant(), QDate(2001, 1, 2), QVariant(), QVariant(), 3};
    // Parentheses matter: this makes a list of eight invalid values, while braces would make a
    // list holding the single number 8.
    QTest::newRow("all null") << QVariantList(8);
}

// Reads the same row in three ways, by rowValues(), by valueAt() for each field and through a
// cursor in edit, and expects equal values. The row sits between two others of different lengths,
// so reading from a wrong start or past the end would pick up a neighbour's data.
void TableCursorTest::wholeRowReadsAsFieldByField()
{
    QFETCH(QVariantList, values);
    Table table({FieldDef::string(u"A"_s, 10), FieldDef::integer(u"N"_s),
                 FieldDef::string(u"B"_s, 40), FieldDef::float64(u"F"_s), FieldDef::date(u"D"_s),
                 FieldDef::boolean(u"L"_s), FieldDef::memo(u"M"_s), FieldDef::smallInt(u"S"_s)});
    table.insertRow({u"first"_s, 1});
    const int position = table.insertRow(values);
    table.insertRow({u"last"_s, QVariant(), u"z"_s});
    QVariantList fieldByField;
    for (int k = 0; k < table.fieldCount(); ++k)
        fieldByField << table.valueAt(position, k);
    QCOMPARE(table.rowValues(position), fieldByField);
    // Compares with the input as well: the reads could agree with each other and still both be
    // wrong.
    QCOMPARE(fieldByField.at(0).isNull(), values.at(0).isNull());
    QCOMPARE(fieldByField.at(2), values.at(2).isNull() ? QVariant() : values.at(2));

    TableCursor cursor(table);
    cursor.setRecNo(position);
    cursor.edit();
    for (int k = 0; k < table.fieldCount(); ++k)
        QCOMPARE(cursor.value(k), fieldByField.at(k));
}

// Reads map positions through the default order as it is after each change
// of the indexes, never as it was when last read.
void TableCursorTest::defaultOrderComesAndGoes()
{
    Table table({FieldDef::string(u"Cod"_s, 4), FieldDef::integer(u"N"_s)});
    for (const QString &code : {u"C"_s, u"A"_s, u"B"_s})
        table.insertRow({code, 1});
    const QStringList stored{u"C"_s, u"A"_s, u"B"_s};
    const QStringList sorted{u"A"_s, u"B"_s, u"C"_s};
    QCOMPARE(column(table), stored);
    const QString defaultOrder = IndexDef::DefaultOrderName.toString();
    table.addIndex(IndexDef(defaultOrder, {u"Cod"_s}));
    QCOMPARE(column(table), sorted);
    // rowValues() is checked besides textAt(), since both must map position 0 to the same row.
    QCOMPARE(table.rowValues(0).at(0), QVariant(u"A"_s));
    // This index is still there when the default order is removed, and the rows must return to
    // stored order rather than take up this one.
    table.addIndex(IndexDef(u"Outro"_s, {u"N"_s}));
    table.removeIndex(defaultOrder);
    QCOMPARE(column(table), stored);
    // The name is matched without regard to case, so the lower-case form also sets the default
    // order, here descending.
    table.addIndex(IndexDef(defaultOrder.toLower(), {u"Cod"_s}, IndexDef::Descending));
    QCOMPARE(column(table), (QStringList{u"C"_s, u"B"_s, u"A"_s}));
    table.clearIndexes();
    QCOMPARE(column(table), stored);
}

// In the refused cases the message is a part of the expected text, since the full one may go on,
// as with the key that follows "linha com ".
void TableCursorTest::rowApiChecksAsPost_data()
{
    // Values for Cod, N and Obrig (Id, AutoInc, left null).
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("message"); // empty: stored
    QTest::addColumn<bool>("atPost");     // refused by the post, not by setValue

    QTest::newRow("duplicate key") << QVariantList{u"B"_s, 9, 1}
                                   << u"Violação de chave no índice \"PorCod\": já existe uma "
                                      u"linha com "_s
                                   << true;
    QTest::newRow("required field null") << QVariantList{u"X"_s, 1, QVariant()}
                                         << u"O campo \"Obrig\" precisa de um valor."_s << true;
    QTest::newRow("not a number") << QVariantList{u"X"_s, u"doze"_s, 1} << u"doze"_s << false;
    QTest::newRow("fraction in an integer") << QVariantList{u"X"_s, 1.5, 1} << u"1.5"_s << false;
    QTest::newRow("converted from text")
        << QVariantList{u"X"_s, u" 12 "_s, 1} << QString() << false;
}

void TableCursorTest::rowApiChecksAsPost()
{
    QFETCH(QVariantList, values);
    QFETCH(QString, message);
    QFETCH(bool, atPost);
    // The same row through the row API and through a cursor's post: the
    // same outcome, the same message.
    QStringList messages;
    // Each route gets a fresh table holding one row, "B" with Id 1, so the second pass does not
    // see what the first stored.
    for (const bool throughCursor : {false, true}) {
        Table table({FieldDef(u"Id"_s, FieldType::AutoInc), FieldDef::string(u"Cod"_s, 4),
                     FieldDef::integer(u"N"_s),
                     FieldDef::integer(u"Obrig"_s).setAttributes(FieldDef::Required)});
        table.addIndex(IndexDef(u"PorCod"_s, {u"Cod"_s}, IndexDef::Unique));
        table.insertRow({QVariant(), u"B"_s, 2, 1});
        QCOMPARE(table.rowValues(0).at(0), QVariant(qint64(1))); // numbered
        // Puts a null in front for Id, so values.at(0) becomes field 1, Cod.
        const QVariantList row = QVariantList{QVariant()} + values;
        QString refused;
        TableCursor cursor(table);
        // The try covers the setValue() calls as well as post(), because a value that cannot be
        // converted is refused as soon as it is set.
        try {
            if (throughCursor) {
                cursor.append();
                for (int k = 0; k < row.size(); ++k)
                    cursor.setValue(k, row[k]);
                cursor.post();
            } else {
                table.insertRow(row);
            }
        } catch (const TableError &error) {
            refused = error.message();
        }
        messages << refused;
        // An empty message needs its own branch: contains() is true for an empty string, so the
        // check below would accept any refusal.
        if (message.isEmpty()) {
            QCOMPARE(refused, QString());
            QCOMPARE(table.rowCount(), 2);
            // Id was given as null and is numbered 2, after the first row's 1; the text " 12 " is
            // stored as the number 12.
            QCOMPARE(table.rowValues(1), (QVariantList{qint64(2), u"X"_s, qint64(12), qint64(1)}));
        } else {
            QVERIFY2(refused.contains(message), qPrintable(refused));
            QCOMPARE(table.rowCount(), 1);
            // A refused post leaves the cursor's row in edit with its values.
            if (throughCursor && atPost) {
                QCOMPARE(cursor.state(), TableCursor::State::Insert);
                QCOMPARE(cursor.field(1).text(), values.at(0).toString());
            }
        }
    }
    // Compares the full texts, where the check above looked only for a part.
    QCOMPARE(messages.at(0), messages.at(1));
}

// Positions are those of codes() in index order: "D" is 3, N = 2 is "B" at 1, and "E" is 4.
void TableCursorTest::findRowIsWhereLocateGoes_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("position");

    QTest::newRow("code") << u"Cod"_s << QVariant(u"D"_s) << 0 << 3;
    QTest::newRow("number as text") << u"N"_s << QVariant(u"2"_s) << 0 << 1;
    QTest::newRow("none") << u"Cod"_s << QVariant(u"Z"_s) << 0 << -1;
    QTest::newRow("not a number is in no row") << u"N"_s << QVariant(u"dois"_s) << 0 << -1;
    QTest::newRow("without case") << u"Cod"_s << QVariant(u"e"_s) << int(Table::CaseInsensitive)
                                  << 4;
    QTest::newRow("with case") << u"Cod"_s << QVariant(u"e"_s) << 0 << -1;
}

// Expects findRow() and locate() to agree on whether there is a match and where it is.
void TableCursorTest::findRowIsWhereLocateGoes()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(int, options);
    QFETCH(int, position);
    Table table = codes();
    const Table::LocateOptions flags(options);
    QCOMPARE(table.findRow(field, value, flags), position);
    TableCursor cursor(table);
    // Starts at 2, which is no case's answer, so both a successful move and a failed locate() that
    // stays put can be seen.
    cursor.setRecNo(2);
    QCOMPARE(cursor.locate(field, value, flags), position >= 0);
    QCOMPARE(cursor.recNo(), position >= 0 ? position : 2);
    // An unknown field is an error and throws, unlike a value that no row holds, which gives -1.
    QVERIFY_THROWS_EXCEPTION(TableError, table.findRow(u"Nada", value));
}

void TableCursorTest::cursorWalksAndEdits()
{
    Table table = codes();
    TableCursor cursor(table);
    QCOMPARE(cursor.recNo(), 0);
    QVERIFY(cursor.bof());
    QStringList walked;
    // The loop ends on eof(), not on recNo(): next() on the last row sets eof() but leaves the
    // position at 4. The field is found as "cod" although it is named "Cod".
    for (cursor.first(); !cursor.eof(); cursor.next())
        walked << cursor.field(u"cod").text();
    QCOMPARE(walked, column(table));
    QCOMPARE(cursor.recNo(), 4); // next() on the last row stays

    // An edit moves the row in the order; the cursor stays on it.
    cursor.first();
    cursor.edit();
    cursor.field(0).setText(u"Z"_s);
    QCOMPARE(table.textAt(0, 0), u"A"_s); // not stored before post
    cursor.post();
    // Order is now B C D E Z, so the row went from 0 to 4.
    QCOMPARE(cursor.recNo(), 4);
    QCOMPARE(cursor.field(0).text(), u"Z"_s);

    // Append and cancel return to the row; delete takes the next.
    cursor.setRecNo(1);
    cursor.append();
    QCOMPARE(cursor.recNo(), -1);
    cursor.cancel();
    // Position 1 is "C"; deleting it next brings "D" into its place.
    QCOMPARE(cursor.recNo(), 1);
    cursor.deleteRow();
    QCOMPARE(cursor.field(0).text(), u"D"_s);
    cursor.last();
    cursor.deleteRow();
    // There is no row after the deleted "Z", so the cursor falls back to the new last row, "E" at
    // 2.
    QCOMPARE(cursor.recNo(), 2);
    QCOMPARE(column(table), (QStringList{u"B"_s, u"D"_s, u"E"_s}));
    QVERIFY_THROWS_EXCEPTION(TableError, cursor.field(0).setText(u"x"_s)); // not in edit

    Table empty({FieldDef::integer(u"N"_s)});
    TableCursor onEmpty(empty);
    // With no rows, a cursor is at both ends at once, and its fields read as invalid instead of
    // throwing.
    QVERIFY(onEmpty.eof() && onEmpty.bof());
    QVERIFY(!onEmpty.field(0).value().isValid());
    QVERIFY_THROWS_EXCEPTION(TableError, onEmpty.deleteRow());
    onEmpty.edit(); // on an empty table: append
    QCOMPARE(onEmpty.state(), TableCursor::State::Insert);
}

// Edits N and not the key, so no row changes position and any movement of the reader would come
// from the other cursor.
void TableCursorTest::twoCursorsDoNotShareARow()
{
    Table table = codes();
    TableCursor reader(table);
    TableCursor writer(table);
    reader.setRecNo(3); // "D"
    writer.first();
    writer.edit();
    writer.field(1).setValue(100);
    // The reader sees the stored row, not the writer's edit, and does not
    // move when the writer does.
    reader.setRecNo(0);
    QCOMPARE(reader.field(1).integer(), 1);
    writer.post();
    // The reader sees the posted value without moving or reloading, so it holds no stale copy of
    // the row.
    QCOMPARE(reader.field(1).integer(), 100);
    writer.last();
    QCOMPARE(reader.recNo(), 0);
    // Both in edit on different rows: each posts its own.
    reader.edit();
    reader.field(1).setValue(7);
    writer.edit();
    writer.field(1).setValue(8);
    reader.post();
    writer.post();
    QCOMPARE(table.rowValues(0).at(1), QVariant(qint64(7)));
    QCOMPARE(table.rowValues(4).at(1), QVariant(qint64(8)));
}

// A change is written as a verb, the code of the row, and for an update the new code: "update E
// AA" gives A AA B C D, which pushes "C" from 2 to 3. When the cursor's own row is removed it
// takes the next one, or the previous one if it was last.
void TableCursorTest::cursorFollowsItsRow_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("row");   // the cursor's row before ("C")
    QTest::addColumn<QString>("after"); // its row after, "" for the empty table

    QTest::newRow("insert before") << u"insert AA"_s << u"C"_s << u"C"_s;
    QTest::newRow("insert after") << u"insert DD"_s << u"C"_s << u"C"_s;
    QTest::newRow("move before it to after") << u"update A Z"_s << u"C"_s << u"C"_s;
    QTest::newRow("move after it to before") << u"update E AA"_s << u"C"_s << u"C"_s;
    QTest::newRow("its own row moved") << u"update C Y"_s << u"C"_s << u"Y"_s;
    QTest::newRow("remove before") << u"remove A"_s << u"C"_s << u"C"_s;
    QTest::newRow("remove after") << u"remove D"_s << u"C"_s << u"C"_s;
    QTest::newRow("its own row removed") << u"remove C"_s << u"C"_s << u"D"_s;
    QTest::newRow("the last row removed") << u"remove E"_s << u"E"_s << u"D"_s;
}

void TableCursorTest::cursorFollowsItsRow()
{
    QFETCH(QString, change);
    QFETCH(QString, row);
    QFETCH(QString, after);
    const QStringList words = change.split(u' ');
    // Another cursor makes the change, or the row API: the same result.
    for (const bool byCursor : {false, true}) {
        Table copy = codes();
        TableCursor mine(copy);
        // Puts the watched cursor on its row before the change; from here on the test never moves
        // it itself.
        QVERIFY(mine.locate(u"Cod", row));
        TableCursor other(copy);
        if (words[0] == u"insert"_s) {
            if (byCursor) {
                other.append();
                other.field(0).setText(words[1]);
                other.post();
            } else {
                copy.insertRow({words[1]});
            }
        } else {
            // Looks up the position before the change, as the change may shift it.
            const int at = copy.findRow(u"Cod", words[1]);
            if (words[0] == u"update"_s) {
                if (byCursor) {
                    other.setRecNo(at);
                    other.edit();
                    other.field(0).setText(words[2]);
                    other.post();
                } else {
                    copy.updateRow(at, {words[2]});
                }
            } else if (byCursor) {
                other.setRecNo(at);
                other.deleteRow();
            } else {
                copy.removeRow(at);
            }
        }
        QCOMPARE(mine.field(0).text(), after);
        // Codes are unique, so findRow() gives the one position where the row now is. This catches
        // a cursor that shows the right values under an outdated number.
        QCOMPARE(mine.recNo(), copy.findRow(u"Cod", after));
    }
}

void TableCursorTest::cursorGoesFirstWhenRowsAreReplaced()
{
    Table table = codes();
    TableCursor cursor(table);
    cursor.setRecNo(3);
    cursor.edit();
    cursor.field(1).setValue(50);
    table.emptyTable(); // the edit goes with the rows
    QCOMPARE(cursor.state(), TableCursor::State::Browse);
    // No row is left to stand on, so the position is -1, although the cursor is still open in
    // Browse.
    QCOMPARE(cursor.recNo(), -1);
    QVERIFY(cursor.eof());
    table.insertRow({u"Q"_s, 1}); // the first row of an empty table is current
    QCOMPARE(cursor.field(0).text(), u"Q"_s);

    // A change of order keeps the row; a move of the table replaces it.
    table = codes();
    QCOMPARE(cursor.recNo(), 0);
    cursor.setRecNo(1); // "B"
    table.setActiveIndex(QString());
    QCOMPARE(cursor.field(0).text(), u"B"_s);
    QCOMPARE(cursor.recNo(), 3); // stored order: C A E B D
    table.close();
    QCOMPARE(cursor.state(), TableCursor::State::Inactive);
    QVERIFY_THROWS_EXCEPTION(TableError, cursor.first());
}

namespace {

// Writes each notification as a line of text, so one list comparison checks the kind of event, its
// positions and the order of arrival.
struct Heard : TableListener
{
    QStringList log;
    void rowInserted(int position) override { log << u"inserted %1"_s.arg(position); }
    void rowMoved(int from, int to) override { log << u"moved %1 %2"_s.arg(from).arg(to); }
    void rowChanged(int position) override { log << u"changed %1"_s.arg(position); }
    void rowRemoved(int position) override { log << u"removed %1"_s.arg(position); }
    void reset() override { log << u"reset"_s; }
};

} // namespace

void TableCursorTest::listenersHearEveryWriter()
{
    Table table = codes();
    Heard heard;
    // Added after codes() has filled the table, so the log starts empty.
    table.addListener(&heard);
    TableCursor cursor(table);
    table.insertRow({u"BB"_s});
    cursor.setRecNo(0);
    cursor.edit();
    cursor.field(1).setValue(9);
    cursor.post();
    table.updateRow(0, {u"Z"_s}); // the cursor's row, which it follows
    cursor.deleteRow();
    table.removeRow(0);
    // Traced: "BB" enters A B C D E at 2; the cursor's post changes N in row 0 without moving it;
    // "A" becoming "Z" moves from 0 to 5, reported as one move with no separate change; the cursor
    // follows and deletes it at 5; then "B" goes at 0. Moving the cursor, starting an edit and
    // setting a value add nothing to the log.
    QCOMPARE(heard.log, (QStringList{u"inserted 2"_s, u"changed 0"_s, u"moved 0 5"_s,
                                     u"removed 5"_s, u"removed 0"_s}));
    // The table was given a pointer, and heard, declared after it, is destroyed first; taking it
    // out keeps the table from holding a dangling listener.
    table.removeListener(&heard);
}

void TableCursorTest::cursorOutlivingItsTableThrows()
{
    // Held by pointer so the table can be destroyed while the cursor is still in scope.
    auto table = std::make_unique<Table>(codes());
    TableCursor cursor(*table);
    table.reset();
    QVERIFY_THROWS_EXCEPTION(TableError, cursor.first());
    // Even state() throws here, while after close() it answers Inactive, because then the table
    // still exists.
    QVERIFY_THROWS_EXCEPTION(TableError, cursor.state());
}

// Runs the tests without creating an application object. The .moc include that follows is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TableCursorTest)
#include "TableCursorTest.moc"
