/*
 * Drives Table and its helpers through Qt Test, one slot per behaviour, and checks results with
 * QCOMPARE and expected exceptions. Most tests build a small table, change it through a
 * TableCursor (append or edit, set fields, post or cancel) and read it back by cursor, by position
 * or after a round trip through bytes or a file. Where two routes must agree, such as deferred
 * against immediate keys or updateFields against updateRow, both run on equal tables and their
 * serialised bytes are compared. The tests share only the temporary folder that init() renews, so
 * their order does not matter.
 */
#include "DuvError.h"
#include "FailingDevice.h"
#include "Table.h"
#include "TableCursor.h"
#include "TableError.h"
#include "TableFile.h"
#include "TableWriter.h"
#include "WrittenNumber.h"
#include "XmlTableWriter.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

/// The table in memory as the programs use it: fields by name and position,
/// the cursor, edits, conversions, indexes with unique keys, locate, and the
/// binding to a file.
class TableTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and before every data row, not once for the
    // class.
    void init();

    void fieldsByNameAndPosition();
    void cursorWalksAndStopsAtTheEnds();
    void emptyTableReadsNull();
    void appendPostCancelDelete();
    // A slot ending in _data fills the table of rows for the slot of the same name without the
    // suffix. Qt Test pairs them by name, so renaming one alone leaves the test without its rows.
    void readingConverts_data();
    void readingConverts();
    void impossibleReadsAreErrors();
    void settingConverts_data();
    void settingConverts();
    void refusedValueLeavesRowInEdit();
    void valueFromAnotherTableKeepsNullAndConverts();
    void textIsCutToWidthAndMustBeWindows1252();
    void textWidthIsWhereTextIsCut_data();
    void textWidthIsWhereTextIsCut();
    void requiredFieldAndAutoInc();
    void locateFindsFirstMatchInOrder();
    void uniqueIndexRefusesDuplicates();
    void deferredKeysEndAsRowByRowInserts_data();
    void deferredKeysEndAsRowByRowInserts();
    void deferredKeysEndBeforeOtherChanges();
    void updateFieldsAsUpdateRow_data();
    void updateFieldsAsUpdateRow();
    void orderedViews();
    void editMovesRowInItsIndex();
    void collationOfTextKeys_data();
    void collationOfTextKeys();
    void closeAndDestructionWriteNothing();
    void saveReportsWriteFailureAndKeepsChanges();
    void writersReportARefusingDevice_data();
    void writersReportARefusingDevice();
    void loadFromFileKeepsApplicationIndexes();
    void itemStoreRoundTrip();
    void repairStyleRebuild();
    void writtenNumberReadsWithOneMark_data();
    void writtenNumberReadsWithOneMark();

private:
    // Builds a new table at each call, so a test may change its rows or take two copies without
    // affecting another.
    static Table people();
    // Owned through a pointer because a new folder replaces the old one for each run.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TableTest::init()
{
    // Assigning the new folder destroys the previous one and deletes its files, so tests can reuse
    // a name such as Contribuintes.cds and never find a file left by another run.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Returns three rows whose stored order (Carla, ana, Bruno) differs from their order by name (ana,
// Bruno, Carla) and by descending age (Bruno, Carla, ana), so a test can tell which order it is
// seeing. The lower case "ana" also separates a collated sort from a byte sort, which would put it
// last. Nascimento is never set and stays null.
Table TableTest::people()
{
    Table table({FieldDef::string(u"Nome"_s, 20), FieldDef::integer(u"Idade"_s),
                 FieldDef::float64(u"Saldo"_s), FieldDef::date(u"Nascimento"_s)});
    TableCursor tableCursor(table);
    const QList<std::tuple<QString, int, double>> rows = {
        {u"Carla"_s, 30, 10.5}, {u"ana"_s, 25, -2}, {u"Bruno"_s, 40, 0}};
    for (const auto &[nome, idade, saldo] : rows) {
        tableCursor.append();
        tableCursor.field(u"Nome").setText(nome);
        tableCursor.field(u"Idade").setValue(idade);
        tableCursor.field(u"Saldo").setValue(saldo);
        tableCursor.post();
    }
    return table;
}

void TableTest::fieldsByNameAndPosition()
{
    Table table = people();
    TableCursor tableCursor(table);
    QCOMPARE(table.fieldNames(), (QStringList{u"Nome"_s, u"Idade"_s, u"Saldo"_s, u"Nascimento"_s}));
    // Lookup by name ignores case. A missing name gives -1 here, while field() on the cursor
    // throws for it.
    QCOMPARE(table.fieldIndex(u"IDADE"), 1);
    QCOMPARE(table.fieldIndex(u"Sobrenome"), -1);
    tableCursor.first();
    QCOMPARE(tableCursor.field(u"nome").text(), u"Carla"_s);
    QCOMPARE(tableCursor.field(1).text(), u"30"_s);
    QCOMPARE(tableCursor.field(u"SALDO").name(), u"Saldo"_s);
    // QFAIL returns from the test when nothing is thrown; otherwise the handler checks that the
    // message names the field asked for.
    try {
        tableCursor.field(u"Sobrenome");
        QFAIL("a missing field was found");
    } catch (const TableError &error) {
        QVERIFY(error.message().contains(u"Campo \"Sobrenome\" não encontrado"_s));
    }
    // Four fields occupy positions 0 to 3, so 4 is the first position out of range.
    QVERIFY_THROWS_EXCEPTION(TableError, tableCursor.field(4));
    const QList<FieldDef> twice = {FieldDef::integer(u"A"_s), FieldDef::integer(u"a"_s)};
    // "A" and "a" would be the same field to a lookup that ignores case, so the constructor
    // refuses the pair.
    QVERIFY_THROWS_EXCEPTION(TableError, Table{twice});
}

// Positions run from 0 to 2. The eof and bof flags are raised by trying to move past an end, and
// the cursor keeps a current row meanwhile.
void TableTest::cursorWalksAndStopsAtTheEnds()
{
    Table table = people();
    TableCursor tableCursor(table);
    QStringList names;
    for (tableCursor.first(); !tableCursor.eof(); tableCursor.next())
        names << tableCursor.field(0).text();
    QCOMPARE(names, (QStringList{u"Carla"_s, u"ana"_s, u"Bruno"_s}));
    // next() on the last row sets eof and leaves the row current.
    QCOMPARE(tableCursor.field(0).text(), u"Bruno"_s);
    QCOMPARE(tableCursor.recNo(), 2);
    // With eof set the cursor still stands on row 2, so prior() goes to row 1 and clears the flag;
    // it does not merely step back onto Bruno.
    tableCursor.prior();
    QVERIFY(!tableCursor.eof());
    QCOMPARE(tableCursor.field(0).text(), u"ana"_s);
    // The first call reaches row 0. The second has nowhere to go, so Carla stays current and bof
    // is set.
    tableCursor.prior();
    tableCursor.prior();
    QVERIFY(tableCursor.bof());
    QCOMPARE(tableCursor.field(0).text(), u"Carla"_s);
    // Unlike first(), last() leaves eof already set, so a loop on !eof() started from here would
    // not run at all.
    tableCursor.last();
    QVERIFY(tableCursor.eof());
    QCOMPARE(tableCursor.recNo(), 2);
    tableCursor.setRecNo(1);
    QCOMPARE(tableCursor.field(0).text(), u"ana"_s);
    // textAt() takes row and field and reads without moving the cursor, which still stands on row
    // 1.
    QCOMPARE(table.textAt(2, 0), u"Bruno"_s);
    QVERIFY_THROWS_EXCEPTION(TableError, tableCursor.setRecNo(3));
}

// Separates an open table without rows, where reads give null and changes throw, from a closed
// table, where even first() throws.
void TableTest::emptyTableReadsNull()
{
    Table table({FieldDef::string(u"Versao"_s, 5), FieldDef::integer(u"N"_s)});
    TableCursor tableCursor(table);
    tableCursor.first();
    QVERIFY(tableCursor.eof());
    QVERIFY(tableCursor.bof());
    QVERIFY(table.isEmpty());
    QVERIFY(tableCursor.field(u"Versao").isNull());
    QCOMPARE(tableCursor.field(u"Versao").text(), QString());
    // A null number reads as 0. A null text read as a number throws instead, as
    // impossibleReadsAreErrors() checks.
    QCOMPARE(tableCursor.field(u"N").number(), 0.0);
    // Without a current row the position is -1, so 0 always means a real first row.
    QCOMPARE(tableCursor.recNo(), -1);
    QVERIFY_THROWS_EXCEPTION(TableError, tableCursor.deleteRow());
    QVERIFY_THROWS_EXCEPTION(TableError, tableCursor.field(0).setText(u"x"_s)); // not in edit

    // A default table has neither fields nor a file, so it is closed and open() has nothing to
    // build from.
    Table closed;
    TableCursor closedCursor(closed);
    QVERIFY(!closed.isActive());
    QVERIFY_THROWS_EXCEPTION(TableError, closedCursor.first());
    QVERIFY_THROWS_EXCEPTION(TableError, closed.open()); // no fields, no file

    // Indexes defined on a closed table find their fields when it opens.
    table.close();
    table.addIndex(IndexDef(u"PorN"_s, {u"N"_s}, IndexDef::Unique));
    table.open();
    // The cursor made before close() goes on working once the table is open again.
    tableCursor.append();
    tableCursor.field(u"N").setValue(1);
    tableCursor.post();
    tableCursor.append();
    tableCursor.field(u"N").setValue(1);
    // Both rows hold N = 1. The refusal proves that the index added while the table was closed was
    // bound to the field by open().
    QVERIFY_THROWS_EXCEPTION(KeyViolationError, tableCursor.post());
}

// Follows one table through each way out of an edit: cancel, post, and a move that posts by
// itself. Row counts and the current row are checked after each.
void TableTest::appendPostCancelDelete()
{
    Table table = people();
    TableCursor tableCursor(table);
    // Starting on row 1 rather than 0 lets the test see that cancel() returns to the row that was
    // current and not simply to the first.
    tableCursor.setRecNo(1);
    tableCursor.append();
    QCOMPARE(tableCursor.state(), TableCursor::State::Insert);
    // The row being inserted starts with null fields, not with a copy of the row the cursor came
    // from.
    QVERIFY(tableCursor.field(0).isNull());
    tableCursor.field(0).setText(u"Davi"_s);
    tableCursor.cancel();
    QCOMPARE(table.rowCount(), 3);
    QCOMPARE(tableCursor.field(0).text(), u"ana"_s); // back to the row that was current

    tableCursor.append();
    tableCursor.field(0).setText(u"Davi"_s);
    tableCursor.next(); // moving posts
    QCOMPARE(table.rowCount(), 4);
    tableCursor.last();
    QCOMPARE(tableCursor.field(0).text(), u"Davi"_s);

    tableCursor.first();
    tableCursor.edit();
    tableCursor.field(u"Idade").setValue(31);
    tableCursor.cancel();
    // The 31 set before cancel() is gone and the stored 30 is read again.
    QCOMPARE(tableCursor.field(u"Idade").integer(), 30);
    tableCursor.edit();
    tableCursor.field(u"Idade").setValue(31);
    QCOMPARE(tableCursor.field(u"Idade").integer(), 31); // the edited value reads back before post
    tableCursor.post();
    QCOMPARE(tableCursor.field(u"Idade").integer(), 31);

    // Delete: the next row becomes current; deleting the last goes back one.
    tableCursor.setRecNo(1);
    // The rows are Carla, ana, Bruno, Davi. Removing ana at position 1 brings Bruno into that
    // position; removing Davi at the end then leaves Bruno as the last row, so he is current both
    // times.
    tableCursor.deleteRow();
    QCOMPARE(tableCursor.field(0).text(), u"Bruno"_s);
    tableCursor.last();
    tableCursor.deleteRow();
    QCOMPARE(tableCursor.field(0).text(), u"Bruno"_s);
    QCOMPARE(table.rowCount(), 2);
    // Emptying removes the rows under an existing cursor, which then reports eof instead of
    // pointing at a row that is gone.
    table.emptyTable();
    QVERIFY(table.isEmpty());
    QVERIFY(tableCursor.eof());
}

// Each row gives a field, the value put into it, and the text and number it must read back as.
void TableTest::readingConverts_data()
{
    QTest::addColumn<FieldDef>("def");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");

    QTest::newRow("integer") << FieldDef::integer(u"F"_s) << QVariant(-42) << u"-42"_s << -42.0;
    QTest::newRow("float") << FieldDef::float64(u"F"_s) << QVariant(12.5) << u"12.5"_s << 12.5;
    // Whole floats are written out in full at this size, while the next row, 1e20, switches to an
    // exponent.
    QTest::newRow("float integral") << FieldDef::float64(u"F"_s) << QVariant(12345678000190.0)
                                    << u"12345678000190"_s << 12345678000190.0;
    QTest::newRow("float huge") << FieldDef::float64(u"F"_s) << QVariant(1e20) << u"1E20"_s << 1e20;
    QTest::newRow("currency") << FieldDef::currency(u"F"_s) << QVariant(0.1) << u"0.1"_s << 0.1;
    // The field keeps two decimals, so -3,456 given with a decimal comma is rounded to -3.46. The
    // text then comes back with a point.
    QTest::newRow("bcd") << FieldDef(u"F"_s, FieldType::Bcd, 10, 2) << QVariant(u"-3,456"_s)
                         << u"-3.46"_s << -3.46;
    // text() returns the blanks and the comma as stored, while number() ignores the blanks and
    // takes the comma as the decimal mark, giving 1234.5.
    QTest::newRow("text number") << FieldDef::string(u"F"_s, 20) << QVariant(u" 1234,5 "_s)
                                 << u" 1234,5 "_s << 1234.5;
    // Fourteen digits are below 2 to the 53rd power, so the double holds the number exactly.
    QTest::newRow("text cnpj") << FieldDef::string(u"F"_s, 14) << QVariant(u"12345678000190"_s)
                               << u"12345678000190"_s << 12345678000190.0;
    QTest::newRow("smallint") << FieldDef::smallInt(u"F"_s) << QVariant(u"7"_s) << u"7"_s << 7.0;
}

void TableTest::readingConverts()
{
    QFETCH(FieldDef, def);
    QFETCH(QVariant, stored);
    QFETCH(QString, text);
    QFETCH(double, number);
    Table table({def});
    TableCursor tableCursor(table);
    tableCursor.append();
    tableCursor.field(0).setValue(stored);
    // Posting first makes both reads come from the stored row and not from a row still being
    // inserted.
    tableCursor.post();
    QCOMPARE(tableCursor.field(0).text(), text);
    // QCOMPARE compares doubles with a relative tolerance, so -3.46 need not match to the last
    // bit.
    QCOMPARE(tableCursor.field(0).number(), number);
}

// Reads that would lose or invent a value must throw: text that is no number, a boolean as a
// number, a fraction as an integer. The same fields still read as text.
void TableTest::impossibleReadsAreErrors()
{
    Table table({FieldDef::string(u"Fax"_s, 12), FieldDef::boolean(u"Ativo"_s),
                 FieldDef::float64(u"Quant"_s), FieldDef::date(u"Data"_s)});
    TableCursor tableCursor(table);
    tableCursor.append();
    tableCursor.field(u"Fax").setText(u"(11) 5555"_s);
    tableCursor.field(u"Ativo").setValue(true);
    tableCursor.field(u"Quant").setValue(2.5);
    tableCursor.field(u"Data").setValue(QDate(2006, 3, 1));
    tableCursor.post();
    try {
        tableCursor.field(u"Fax").number();
        QFAIL("text that is no number was read as one");
    } catch (const TableError &error) {
        // The message must carry both the field's name and the offending text, so a user can find
        // the value in the data.
        QVERIFY(error.message().contains(u"\"Fax\""_s));
        QVERIFY(error.message().contains(u"(11) 5555"_s));
    }
    QVERIFY_THROWS_EXCEPTION(TableError, tableCursor.field(u"Ativo").number());
    // 2.5 has a fraction, so integer() throws rather than rounding or cutting it.
    QVERIFY_THROWS_EXCEPTION(TableError, tableCursor.field(u"Quant").integer());
    QCOMPARE(tableCursor.field(u"Data").text(), u"01/03/2006"_s);
    QCOMPARE(tableCursor.field(u"Ativo").text(), u"True"_s);

    tableCursor.edit();
    tableCursor.field(u"Fax").clear();
    tableCursor.post();
    QVERIFY_THROWS_EXCEPTION(TableError,
                             tableCursor.field(u"Fax").number()); // empty text is no number
}

// Each row gives a field, a value of another type, and what value() must return once it is posted.
void TableTest::settingConverts_data()
{
    QTest::addColumn<FieldDef>("def");
    QTest::addColumn<QVariant>("given");
    QTest::addColumn<QVariant>("stored");

    const FieldDef integer = FieldDef::integer(u"N"_s);
    const FieldDef real = FieldDef::float64(u"R"_s);
    const FieldDef text = FieldDef::string(u"T"_s, 14);
    // Blanks around the digits are ignored, and an Integer field hands its value back as a 64-bit
    // integer.
    QTest::newRow("text into integer") << integer << QVariant(u" 123 "_s) << QVariant(qint64(123));
    QTest::newRow("integral float into integer") << integer << QVariant(5.0) << QVariant(qint64(5));
    // A fraction of zero is accepted: "5,0" is the whole number 5. A real fraction such as 1.5 is
    // refused in refusedValueLeavesRowInEdit().
    QTest::newRow("integral text into integer")
        << integer << QVariant(u"5,0"_s) << QVariant(qint64(5));
    QTest::newRow("comma into float") << real << QVariant(u"12,5"_s) << QVariant(12.5);
    QTest::newRow("point into float") << real << QVariant(u"-0.25"_s) << QVariant(-0.25);
    QTest::newRow("integer into text")
        << text << QVariant(12345678000190LL) << QVariant(u"12345678000190"_s);
    QTest::newRow("float into text") << text << QVariant(2.5) << QVariant(u"2.5"_s);
    QTest::newRow("date into text")
        << text << QVariant(QDate(2006, 3, 31)) << QVariant(u"31/03/2006"_s);
    // Empty text is stored as null, so a text field cannot tell the two apart afterwards.
    QTest::newRow("empty text is null") << text << QVariant(u""_s) << QVariant();
    QTest::newRow("null clears") << integer << QVariant() << QVariant();
    QTest::newRow("text into date")
        << FieldDef::date(u"D"_s) << QVariant(u"02/02/1995"_s) << QVariant(QDate(1995, 2, 2));
    QTest::newRow("iso text into date")
        << FieldDef::date(u"D"_s) << QVariant(u"1995-02-02"_s) << QVariant(QDate(1995, 2, 2));
    QTest::newRow("text into time")
        << FieldDef::time(u"H"_s) << QVariant(u"13:45"_s) << QVariant(QTime(13, 45));
    // A date without a time becomes midnight, in UTC rather than local time, so the day does not
    // depend on the machine's zone.
    QTest::newRow("date into date-time")
        << FieldDef::dateTime(u"DT"_s) << QVariant(QDate(2004, 5, 11))
        << QVariant(QDateTime(QDate(2004, 5, 11), QTime(0, 0), QTimeZone::utc()));
    QTest::newRow("text into boolean")
        << FieldDef::boolean(u"B"_s) << QVariant(u"Sim"_s) << QVariant(true);
    // The double nearest to 1.005 lies slightly below it, so rounding its exact binary value would
    // give 1.00. The expected 1.01 needs the rounding to work on the decimal form.
    QTest::newRow("number into bcd")
        << FieldDef(u"P"_s, FieldType::Bcd, 8, 2) << QVariant(1.005) << QVariant(u"1.01"_s);
    // A fixed field of 4 bytes is filled up with zero bytes. The expected array needs its explicit
    // length, because without it the text would end at the first zero.
    QTest::newRow("bytes from text") << FieldDef(u"B"_s, FieldType::Bytes, 4) << QVariant(u"ab"_s)
                                     << QVariant(QByteArray("ab\0\0", 4));
}

void TableTest::settingConverts()
{
    QFETCH(FieldDef, def);
    QFETCH(QVariant, given);
    QFETCH(QVariant, stored);
    Table table({def});
    TableCursor tableCursor(table);
    tableCursor.append();
    tableCursor.field(0).setValue(given);
    tableCursor.post();
    QCOMPARE(tableCursor.field(0).value(), stored);
}

// A refused value must change nothing: the row stays in Insert, the value set before the refusal
// remains, and the row can still be posted.
void TableTest::refusedValueLeavesRowInEdit()
{
    Table table({FieldDef::integer(u"Numero"_s), FieldDef::smallInt(u"Pequeno"_s),
                 FieldDef(u"Preco"_s, FieldType::Bcd, 5, 2), FieldDef::date(u"Data"_s)});
    TableCursor tableCursor(table);
    tableCursor.append();
    tableCursor.field(u"Numero").setValue(7);
    // Returns empty text when the value is refused for the expected reason, "accepted" when
    // nothing is thrown, and otherwise the message that came. Comparing the result with an empty
    // string thus prints what went wrong.
    auto refused = [&](const char *field, const QVariant &value, const QString &reason) {
        try {
            tableCursor.field(QString::fromLatin1(field)).setValue(value);
            return u"accepted"_s;
        } catch (const TableError &error) {
            return error.message().contains(reason) ? QString() : error.message();
        }
    };
    // The leading digits are not enough: "12A" is refused whole and not read as 12.
    QCOMPARE(refused("Numero", u"12A"_s, u"não é um número inteiro"_s), QString());
    QCOMPARE(refused("Numero", 1.5, u"não é um número inteiro"_s), QString());
    // 3000000000 is a whole number but exceeds 2147483647, the largest value of a 32-bit integer,
    // so the reason is the range and not the form.
    QCOMPARE(refused("Numero", 3000000000LL, u"fora do intervalo"_s), QString());
    QCOMPARE(refused("Pequeno", 40000, u"fora do intervalo de -32768 a 32767"_s), QString());
    // Five digits with two decimals leave three before the mark. 1234,5 becomes 1234.50, which
    // needs six.
    QCOMPARE(refused("Preco", u"1234,5"_s, u"não cabe em 5 dígitos"_s), QString());
    // The text has the form of a date, but February has no 31st day. It is refused, not rolled
    // over into March.
    QCOMPARE(refused("Data", u"31/02/2006"_s, u"não é uma data válida"_s), QString());
    QCOMPARE(refused("Data", 5, u"não é uma data válida"_s), QString());
    QCOMPARE(tableCursor.state(), TableCursor::State::Insert);
    // The 7 set before the three refusals on this field is still there.
    QCOMPARE(tableCursor.field(u"Numero").integer(), 7);
    tableCursor.post();
    QCOMPARE(table.rowCount(), 1);
}

void TableTest::valueFromAnotherTableKeepsNullAndConverts()
{
    // The repair tool's copy: each value with its null state, converted to
    // the receiving field's type.
    Table source({FieldDef::string(u"Numero"_s, 10), FieldDef::integer(u"Caixa_Postal"_s),
                  FieldDef::date(u"Data_Inicial"_s), FieldDef::string(u"Fax"_s, 12)});
    TableCursor sourceCursor(source);
    sourceCursor.append();
    sourceCursor.field(u"Numero").setText(u"123"_s);
    sourceCursor.field(u"Data_Inicial").setValue(QDate(2006, 3, 1));
    sourceCursor.field(u"Fax").setText(u"ABC"_s);
    sourceCursor.post();

    Table target({FieldDef::integer(u"Numero"_s), FieldDef::integer(u"CaixaPostal"_s),
                  FieldDef::string(u"DATA_INICIAL"_s, 10), FieldDef::integer(u"Fax"_s)});
    TableCursor targetCursor(target);
    targetCursor.append();
    targetCursor.field(u"Numero").setValue(sourceCursor.field(u"Numero"));
    // The null must arrive as null. A copy made through integer() or number() would turn it into
    // 0.
    targetCursor.field(u"CaixaPostal").setValue(sourceCursor.field(u"Caixa_Postal"));
    // The date becomes text of exactly ten characters, 01/03/2006, which just fits the receiving
    // width of 10.
    targetCursor.field(u"DATA_INICIAL").setValue(sourceCursor.field(u"Data_Inicial"));
    // "ABC" cannot become an integer. The refusal concerns this field alone, and the values copied
    // before it are posted below.
    QVERIFY_THROWS_EXCEPTION(TableError,
                             targetCursor.field(u"Fax").setValue(sourceCursor.field(u"Fax")));
    targetCursor.post();
    QCOMPARE(targetCursor.field(u"Numero").value(), QVariant(qint64(123)));
    QVERIFY(targetCursor.field(u"CaixaPostal").isNull());
    QCOMPARE(targetCursor.field(u"DATA_INICIAL").text(), u"01/03/2006"_s);
}

// Text too long for its field is cut without an error, but a character outside Windows-1252
// throws, in a memo as well as in a string.
void TableTest::textIsCutToWidthAndMustBeWindows1252()
{
    Table table({FieldDef::string(u"CodTipoItem"_s, 1), FieldDef::string(u"Desc"_s, 53),
                 FieldDef::memo(u"Obs"_s)});
    TableCursor tableCursor(table);
    tableCursor.append();
    // A width of 1 keeps just the leading code "1" of the longer description.
    tableCursor.field(u"CodTipoItem").setText(u"1 - Mercadorias"_s);
    QCOMPARE(tableCursor.field(u"CodTipoItem").text(), u"1"_s);
    tableCursor.field(u"Desc").setText(u"Ação, coração — €"_s);
    // The refused text does not replace the one set just before, which is found again in the bytes
    // and after loading.
    QVERIFY_THROWS_EXCEPTION(EncodingError, tableCursor.field(u"Desc").setText(u"Łódź"_s));
    QVERIFY_THROWS_EXCEPTION(EncodingError, tableCursor.field(u"Obs").setText(u"日本"_s));
    tableCursor.post();
    const QByteArray bytes = TableWriter::toBytes(table);
    // The dash and the euro sign have the codes 97 and 80 in Windows-1252, a range where Latin-1
    // has control characters, so these two bytes tell the encodings apart.
    QVERIFY(bytes.contains(QByteArray("A\xE7\xE3o, cora\xE7\xE3o \x97 \x80"))); // Windows-1252
    Table back = TableFile::fromBytes(bytes, u"x.cds"_s);
    TableCursor backCursor(back);
    QCOMPARE(backCursor.field(u"Desc").text(), u"Ação, coração — €"_s);
}

// The second column is the width at which text is cut, and 0 means that nothing is cut. Memos
// ignore a declared size, and binary fields have a size but no text width.
void TableTest::textWidthIsWhereTextIsCut_data()
{
    QTest::addColumn<FieldDef>("def");
    QTest::addColumn<int>("textWidth");
    QTest::newRow("String") << FieldDef::string(u"F"_s, 10) << 10;
    QTest::newRow("FixedChar") << FieldDef(u"F"_s, FieldType::FixedChar, 5) << 5;
    QTest::newRow("WideString") << FieldDef(u"F"_s, FieldType::WideString, 7) << 7;
    QTest::newRow("Memo with a declared size") << FieldDef(u"F"_s, FieldType::Memo, 4) << 0;
    QTest::newRow("WideMemo") << FieldDef(u"F"_s, FieldType::WideMemo) << 0;
    QTest::newRow("VarBytes") << FieldDef(u"F"_s, FieldType::VarBytes, 10) << 0;
    QTest::newRow("Bytes") << FieldDef(u"F"_s, FieldType::Bytes, 4) << 0;
    QTest::newRow("Integer") << FieldDef::integer(u"F"_s) << 0;
    QTest::newRow("BCD") << FieldDef(u"F"_s, FieldType::Bcd, 10, 2) << 0;
}

void TableTest::textWidthIsWhereTextIsCut()
{
    QFETCH(FieldDef, def);
    QFETCH(int, textWidth);
    QCOMPARE(def.textWidth(), textWidth);
    // Kinds that are not text have only their width of 0 checked, since the long text below would
    // not suit them.
    if (!def.isText())
        return;
    // A text kind keeps a long text whole, or cut to exactly its text width.
    Table table({def});
    TableCursor cursor(table);
    cursor.append();
    // Twenty characters exceed every width in the rows (10, 5 and 7), so a cut cannot be missed.
    const QString text(20, u'x');
    cursor.field(0).setText(text);
    QCOMPARE(cursor.field(0).text(), textWidth > 0 ? text.left(textWidth) : text);
}

// Checks that a refused post can be completed and repeated, and that automatic numbers go on
// correctly after a load.
void TableTest::requiredFieldAndAutoInc()
{
    Table table({FieldDef(u"Id"_s, FieldType::AutoInc),
                 FieldDef::string(u"Nome"_s, 10).setAttributes(FieldDef::Required)});
    TableCursor tableCursor(table);
    tableCursor.append();
    try {
        tableCursor.post();
        QFAIL("a required field was left empty");
    } catch (const TableError &error) {
        QVERIFY(error.message().contains(u"\"Nome\" precisa de um valor"_s));
    }
    // The refused row is still being inserted, so the missing Nome can be filled in and the same
    // row posted.
    QCOMPARE(tableCursor.state(), TableCursor::State::Insert);
    tableCursor.field(u"Nome").setText(u"um"_s);
    tableCursor.post();
    tableCursor.append();
    tableCursor.field(u"Nome").setText(u"dois"_s);
    tableCursor.post();
    // One refused and two successful posts end at 2, so the refused one did not use up a number.
    QCOMPARE(tableCursor.field(u"Id").integer(), 2);

    Table back = TableFile::fromBytes(TableWriter::toBytes(table), u"x.cds"_s);
    TableCursor backCursor(back);
    QCOMPARE(back.fieldDefs()[0].type(), FieldType::AutoInc);
    QVERIFY(back.fieldDefs()[0].isReadOnly());
    backCursor.append();
    backCursor.field(u"Nome").setText(u"três"_s);
    backCursor.post();
    QCOMPARE(backCursor.field(u"Id").integer(), 3); // AUTOINCVALUE travelled with the file
}

// Each search runs from the first row of the current order, wherever the cursor stands, and moves
// the cursor only when it finds something.
void TableTest::locateFindsFirstMatchInOrder()
{
    Table table({FieldDef::string(u"CodProd"_s, 14), FieldDef::float64(u"Quant"_s)});
    TableCursor tableCursor(table);
    for (const char *code : {"1234", "123", "ABC", "abc", "123"}) {
        tableCursor.append();
        tableCursor.field(0).setText(QString::fromLatin1(code));
        // rowCount() does not include the row still being inserted, so each row receives its own
        // position: 0, 1, 2, 3, 4.
        tableCursor.field(1).setValue(double(table.rowCount()));
        tableCursor.post();
    }
    QVERIFY(tableCursor.locate(u"CodProd", u"123"_s));
    QCOMPARE(tableCursor.recNo(), 1); // not "1234", and the first of the two
    // Case is ignored in the field's name but not in the value, so ABC at row 2 is passed over for
    // abc at row 3.
    QVERIFY(tableCursor.locate(u"codprod", u"abc"_s));
    QCOMPARE(tableCursor.recNo(), 3);
    // Without regard to case ABC at row 2 matches first. The cursor stood on row 3, so the search
    // did not begin there.
    QVERIFY(tableCursor.locate(u"CodProd", u"abc"_s, Table::CaseInsensitive));
    QCOMPARE(tableCursor.recNo(), 2);
    // A partial key matches the start of the text: "12" finds "1234" at row 0, which the full key
    // "123" above did not.
    QVERIFY(tableCursor.locate(u"CodProd", u"12"_s, Table::PartialKey));
    QCOMPARE(tableCursor.recNo(), 0);
    // The text "2" is converted to the field's type before the comparison, so it finds the number
    // 2.
    QVERIFY(tableCursor.locate(u"Quant", u"2"_s)); // Quant holds 0, 1, 2, ...
    QCOMPARE(tableCursor.recNo(), 2);
    QVERIFY(!tableCursor.locate(u"CodProd", u"XYZ"_s));
    QCOMPARE(tableCursor.recNo(), 2); // stays
    // A value that cannot be converted to the field's type matches no row and gives false. An
    // unknown field is a mistake in the call and throws.
    QVERIFY(!tableCursor.locate(u"Quant", u"muito"_s));
    QVERIFY_THROWS_EXCEPTION(TableError, tableCursor.locate(u"Nada", 1));
}

// Follows a unique index through every way a duplicate can arise: a new row, an edit, an index
// added over existing rows, and a table loaded again.
void TableTest::uniqueIndexRefusesDuplicates()
{
    Table table({FieldDef::string(u"Insc_Estadual"_s, 14), FieldDef::string(u"Nome"_s, 35)});
    TableCursor tableCursor(table);
    // The index ignores case, so "18ab" and "18AB" are one key.
    table.addIndex(IndexDef(IndexDef::DefaultOrderName.toString(), {u"Insc_Estadual"_s},
                            IndexDef::Unique | IndexDef::CaseInsensitive));
    auto add = [&](const QString &ie, const QString &nome) {
        tableCursor.append();
        tableCursor.field(0).setText(ie);
        tableCursor.field(1).setText(nome);
        tableCursor.post();
    };
    add(u"18ab"_s, u"Primeiro"_s);
    add(u"17"_s, u"Segundo"_s);
    try {
        add(u"18AB"_s, u"Terceiro"_s);
        QFAIL("a duplicate key was posted");
    } catch (const KeyViolationError &error) {
        // The exception names the index that refused, and its message shows the key as it was
        // typed.
        QCOMPARE(error.indexName(), u"DEFAULT_ORDER"_s);
        QVERIFY2(error.message().contains(u"Violação de chave"_s), qPrintable(error.message()));
        QVERIFY2(error.message().contains(u"18AB"_s), qPrintable(error.message()));
    }
    // The refused row keeps its values and stays in Insert until it is corrected or cancelled.
    // Only then does the count return to 2.
    QCOMPARE(tableCursor.state(), TableCursor::State::Insert);
    QCOMPARE(tableCursor.field(1).text(), u"Terceiro"_s);
    tableCursor.cancel();
    QCOMPARE(table.rowCount(), 2);

    // Editing a row into another row's key is refused too; its own key is fine.
    tableCursor.first();
    // "17" was added second but comes first: an index with this name orders the rows without a
    // call to setActiveIndex().
    QCOMPARE(tableCursor.field(0).text(), u"17"_s);
    tableCursor.edit();
    tableCursor.field(1).setText(u"Segundo bis"_s);
    tableCursor.post();
    // "18Ab" equals the stored "18ab" without regard to case, so this post is refused, while the
    // one above kept its own key and went through.
    tableCursor.edit();
    tableCursor.field(0).setText(u"18Ab"_s);
    QVERIFY_THROWS_EXCEPTION(KeyViolationError, tableCursor.post());
    tableCursor.cancel();

    // Adding a unique index over rows that break it is refused.
    add(u"19"_s, u"Segundo bis"_s);
    // The rows 17 and 19 now both have the name "Segundo bis". The refused index is not kept, so
    // the count stays at 1.
    QVERIFY_THROWS_EXCEPTION(KeyViolationError,
                             table.addIndex(IndexDef(u"PorNome"_s, {u"Nome"_s}, IndexDef::Unique)));
    QCOMPARE(table.indexes().size(), 1);
    // So is one that takes its order from an index over the same field.
    table.addIndex(IndexDef(u"NomeOrdem"_s, {u"Nome"_s}));
    QVERIFY_THROWS_EXCEPTION(KeyViolationError,
                             table.addIndex(IndexDef(u"PorNome"_s, {u"Nome"_s}, IndexDef::Unique)));
    QCOMPARE(table.indexes().size(), 2);
    // Removed so that the file written next carries only the unique index.
    table.removeIndex(u"NomeOrdem"_s);

    // After a save and a load the file's index still refuses duplicates.
    Table back = TableFile::fromBytes(TableWriter::toBytes(table), u"Contribuintes.cds"_s);
    TableCursor backCursor(back);
    backCursor.append();
    backCursor.field(0).setText(u"18AB"_s);
    QVERIFY_THROWS_EXCEPTION(KeyViolationError, backCursor.post());
}

// Each row gives the rows stored beforehand, the rows added while keys are deferred, and whether
// names must be unique too.
void TableTest::deferredKeysEndAsRowByRowInserts_data()
{
    // Rows "code:name"; the code is unique without regard to case, the
    // name unique when asked for, and a descending order by name besides.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("appended");
    QTest::addColumn<bool>("uniqueNames");
    QTest::newRow("no repeat") << QStringList{u"M:m"_s}
                               << QStringList{u"z:a"_s, u"B:c"_s, u"a:b"_s, u"y:b"_s} << false;
    // Names that differ only in case are one key of the order by name.
    QTest::newRow("names equal but for case")
        << QStringList{u"M:b"_s} << QStringList{u"z:B"_s, u"c:a"_s, u"a:b"_s, u"y:B"_s, u"x:"_s}
        << false;
    // c repeats the stored C. D has a free key but comes after the refusal, so it must be dropped
    // as well.
    QTest::newRow("repeats a row stored before")
        << QStringList{u"K:k"_s, u"C:c"_s} << QStringList{u"A:a"_s, u"c:x"_s, u"D:d"_s} << false;
    // b repeats B in the fourth row and q repeats Q in the fifth. The check must report b, since
    // inserting row by row would stop there, and must keep only Q, B and A.
    QTest::newRow("repeats a row appended, the earlier repeat wins")
        << QStringList{} << QStringList{u"Q:q"_s, u"B:b"_s, u"A:a"_s, u"b:x"_s, u"q:y"_s} << false;
    QTest::newRow("third of a kind")
        << QStringList{u"X:x"_s} << QStringList{u"A:a"_s, u"x:b"_s, u"X:c"_s} << false;
    // C has a free code, but its name a is taken, so the index by name refuses it before b repeats
    // a code one row later. Checking one index completely before the other would report the wrong
    // row.
    QTest::newRow("second unique index refuses first")
        << QStringList{u"A:a"_s} << QStringList{u"B:b"_s, u"C:a"_s, u"b:z"_s} << true;
    // The code and the name both repeat in the same row, so the index reported must be the one
    // that a plain insert names.
    QTest::newRow("both indexes refuse one row")
        << QStringList{u"A:a"_s} << QStringList{u"B:b"_s, u"a:a"_s} << true;
    QTest::newRow("first appended row") << QStringList{u"A:a"_s} << QStringList{u"a:z"_s} << false;
    // Enough rows for the codes to sort as they are and the names, a few
    // kinds, by their distinct keys.
    QStringList many;
    // 7919 shares no factor with 5000, so the remainders visit each code from C0 to C4999 exactly
    // once, in a scattered order: 0, 2919, 838 and so on.
    for (int i = 0; i < 5000; ++i)
        many << u"C%1:%2"_s.arg((i * 7919) % 5000).arg(QChar(u'a' + i % 3));
    QTest::newRow("many rows") << QStringList{u"M:b"_s} << many << false;
    // C17 arises at i = 543, so c17 inserted at 4500 repeats it. The 4500 rows before it stay; it
    // and the 500 after it are dropped.
    many.insert(4500, u"c17:x"_s);
    QTest::newRow("many rows, one repeated late") << QStringList{u"M:b"_s} << many << false;
}

// Inserts the same rows twice, once with keys checked at each row and once with the check put off
// to the end. The refusal, the bytes and the order in each index must be equal.
void TableTest::deferredKeysEndAsRowByRowInserts()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, appended);
    QFETCH(bool, uniqueNames);
    // Both tables come from the same steps, so any difference found later comes from the deferral.
    auto make = [&] {
        Table table({FieldDef::string(u"Codigo"_s, 10), FieldDef::string(u"Nome"_s, 20)});
        table.addIndex(IndexDef(u"PorCodigo"_s, {u"Codigo"_s},
                                IndexDef::Primary | IndexDef::Unique | IndexDef::CaseInsensitive));
        table.addIndex(IndexDef(u"PorNome"_s, {u"Nome"_s},
                                uniqueNames ? IndexDef::Options(IndexDef::Unique)
                                            : IndexDef::Descending | IndexDef::CaseInsensitive));
        // The part before the first colon is the code and the rest is the name. A row such as "x:"
        // therefore has no name.
        for (const QString &row : before)
            table.insertRow({row.section(u':', 0, 0), row.section(u':', 1)});
        return table;
    };
    // Lists the rows in the order of the active index, joined into one text so that a failure
    // shows the whole order.
    auto seen = [](const Table &table) {
        QStringList rows;
        for (int i = 0; i < table.rowCount(); ++i)
            rows << table.textAt(i, 0) + u':' + table.textAt(i, 1);
        return rows.join(u' ');
    };
    // Row by row: the first refusal stops the rows.
    Table oneByOne = make();
    QString refusal;
    for (const QString &row : appended) {
        try {
            oneByOne.insertRow({row.section(u':', 0, 0), row.section(u':', 1)});
        } catch (const KeyViolationError &error) {
            // The index name is joined to the message so that the two runs must agree on both. It
            // stays empty when no row is refused.
            refusal = error.indexName() + u": "_s + error.message();
            break;
        }
    }

    Table deferred = make();
    TableCursor cursor(deferred);
    // Deferred only after the earlier rows are in place, so their keys are already sorted and the
    // new ones have to be merged with them.
    deferred.deferKeys();
    QVERIFY(deferred.keysDeferred());
    for (const QString &row : appended) {
        cursor.append();
        cursor.field(0).setText(row.section(u':', 0, 0));
        cursor.field(1).setText(row.section(u':', 1));
        // A repeated key is not refused here. It comes to light in checkDeferredKeys().
        cursor.post();
        // Meanwhile the new row is the last one.
        QCOMPARE(cursor.recNo(), deferred.rowCount() - 1);
        QCOMPARE(cursor.field(0).text(), row.section(u':', 0, 0));
    }
    QString deferredRefusal;
    try {
        // Sorts the rows added since deferKeys(). On a repeat it throws for the earliest refused
        // row, and that row and those after it are gone. Deferral ends in either case.
        deferred.checkDeferredKeys();
    } catch (const KeyViolationError &error) {
        deferredRefusal = error.indexName() + u": "_s + error.message();
    }
    QVERIFY(!deferred.keysDeferred());
    QCOMPARE(deferredRefusal, refusal);
    // Equal bytes cover more than equal rows seen through the cursor. They are written as spaced
    // hex so that a failure can be read.
    QCOMPARE(TableWriter::toBytes(deferred).toHex(' '), TableWriter::toBytes(oneByOne).toHex(' '));
    for (const QString &order : {u"PorCodigo"_s, u"PorNome"_s}) {
        deferred.setActiveIndex(order);
        oneByOne.setActiveIndex(order);
        QCOMPARE(seen(deferred), seen(oneByOne));
    }
    // An index built over the rows at once orders them alike.
    deferred.addIndex(IndexDef(u"PorNomeDeNovo"_s, {u"Nome"_s},
                               IndexDef::Descending | IndexDef::CaseInsensitive));
    deferred.setActiveIndex(u"PorNomeDeNovo"_s);
    // With unique names PorNome is ascending and the new index descending, so the two orders agree
    // only in the other case.
    if (!uniqueNames)
        QCOMPARE(seen(deferred), seen(oneByOne));
    // Inserted row by row again from here.
    deferred.insertRow({u"NOVO"_s, u"novo"_s});
    // "novo" repeats the "NOVO" just inserted and is refused at once, which shows that checking at
    // each insert is back.
    QVERIFY_THROWS_EXCEPTION(KeyViolationError, deferred.insertRow({u"novo"_s, u"outro"_s}));
}

// Any change other than an insert first sorts the deferred rows. A position passed to such a call
// means the place before that sort, and the cursor keeps its row even though its position changes.
void TableTest::deferredKeysEndBeforeOtherChanges()
{
    Table table({FieldDef::string(u"Codigo"_s, 10), FieldDef::integer(u"N"_s)});
    table.addIndex(IndexDef(u"PorCodigo"_s, {u"Codigo"_s}, IndexDef::Unique));
    table.setActiveIndex(u"PorCodigo"_s);
    table.insertRow({u"M"_s, 1});
    TableCursor cursor(table);
    table.deferKeys();
    table.insertRow({u"Z"_s, 2});
    table.insertRow({u"A"_s, 3});
    // While deferred the rows stand as M, Z, A, so A is at position 2 although its key is the
    // smallest.
    cursor.setRecNo(2);
    QCOMPARE(cursor.field(0).text(), u"A"_s);
    // An update sorts the rows first; the cursor stays on its row.
    table.updateRow(1, {u"Y"_s, 4});
    QVERIFY(!table.keysDeferred());
    QCOMPARE(cursor.field(0).text(), u"A"_s);
    QCOMPARE(cursor.recNo(), 0);
    QCOMPARE(table.textAt(2, 0), u"Y"_s);

    // So does a change of some fields, of the row at that position before.
    table.deferKeys();
    table.insertRow({u"C"_s, 9});
    // C is at position 3 while deferred. The call returns its place after the sort: 1, in A, C, M,
    // Y.
    QCOMPARE(table.updateFields(3, {{1, 10}}), 1); // C, now after A
    QVERIFY(!table.keysDeferred());
    QCOMPARE(table.textAt(1, 0), u"C"_s);
    QCOMPARE(table.textAt(1, 1), u"10"_s);
    // Takes C out again, leaving A, M, Y for the next step.
    table.removeRow(1);

    // A removal by position means the position before the sort.
    table.deferKeys();
    table.insertRow({u"B"_s, 5});
    // After the sort B would be at position 1 and Y at 3. B must be the one to go.
    table.removeRow(3); // B, the last one while deferred
    QCOMPARE(table.rowCount(), 3);
    QCOMPARE(table.findRow(0, u"B"_s), -1);

    // A repeat found by the sort before a removal refuses it, rows dropped.
    table.deferKeys();
    table.insertRow({u"C"_s, 6});
    table.insertRow({u"M"_s, 7});
    table.insertRow({u"D"_s, 8});
    // The sort finds the second M, so it and D are dropped while C stays. The removal itself is
    // not carried out: A is still there, and the rows are A, C, M, Y.
    QVERIFY_THROWS_EXCEPTION(KeyViolationError, table.removeRow(0));
    QCOMPARE(table.rowCount(), 4);
    QCOMPARE(table.findRow(0, u"D"_s), -1);
    QCOMPARE(table.textAt(1, 0), u"C"_s);

    // A table with an AutoInc field numbers and checks its rows one by one.
    Table numbered({FieldDef(u"Id"_s, FieldType::AutoInc), FieldDef::string(u"Codigo"_s, 10)});
    numbered.addIndex(IndexDef(u"PorCodigo"_s, {u"Codigo"_s}, IndexDef::Unique));
    numbered.deferKeys();
    // deferKeys() has no effect here and raises no error, so a caller must ask keysDeferred() if
    // it matters.
    QVERIFY(!numbered.keysDeferred());
}

// Each case lists changes to one row, and a word expected in the message when they must be
// refused.
void TableTest::updateFieldsAsUpdateRow_data()
{
    // Changes "field=value" ("field=" for null) on row 1 of a table whose
    // rows hold text with and without Windows-1252's upper bytes, numbers,
    // dates and nulls.
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QString>("refusal"); // a word of the message, empty when stored
    QTest::newRow("one text") << QStringList{u"1=Outra"_s} << QString();
    // A0 sorts before K1, so the row moves from position 1 to 0 and the returned position matters.
    QTest::newRow("the key, moving the row") << QStringList{u"0=A0"_s} << QString();
    QTest::newRow("numbers and a date")
        << QStringList{u"2=7.25"_s, u"3=12"_s, u"4=2005-12-31"_s} << QString();
    QTest::newRow("to null and back") << QStringList{u"1="_s, u"5=dois"_s} << QString();
    QTest::newRow("a field twice, the last wins") << QStringList{u"1=x"_s, u"1=y"_s} << QString();
    QTest::newRow("nothing") << QStringList{} << QString();
    QTest::newRow("required field to null") << QStringList{u"3="_s} << u"precisa"_s;
    QTest::newRow("repeated key") << QStringList{u"0=K3"_s} << u"Violação"_s;
    QTest::newRow("value refused") << QStringList{u"3=abc"_s} << u"Qtd"_s;
    // The table has six fields, numbered 0 to 5.
    QTest::newRow("no such field") << QStringList{u"9=x"_s} << u"número 9"_s;
}

// Makes the same changes in two ways, by writing the whole row with updateRow() and by naming
// single fields to updateFields(), and expects the same position, message and bytes.
void TableTest::updateFieldsAsUpdateRow()
{
    QFETCH(QStringList, changes);
    QFETCH(QString, refusal);
    auto make = [] {
        QList<FieldDef> fields{FieldDef::string(u"Cod"_s, 10), FieldDef::string(u"Desc"_s, 30),
                               FieldDef::float64(u"Valor"_s),  FieldDef::integer(u"Qtd"_s),
                               FieldDef::date(u"Data"_s),      FieldDef::string(u"Obs"_s, 8)};
        // Qtd is made required before the table is built from the fields, so that setting it to
        // null can be refused.
        fields[3].setAttributes(FieldDef::Required);
        Table table(fields);
        table.addIndex(IndexDef(u"PorCod"_s, {u"Cod"_s}, IndexDef::Unique));
        table.addIndex(IndexDef(u"PorDesc"_s, {u"Desc"_s}));
        table.setActiveIndex(u"PorCod"_s);
        // Gives five values for six fields, so this row has nothing for Obs.
        table.insertRow({u"K1"_s, u"Feijão “tipo 1” – 1 kg"_s, 2.5, 3, QDate(2005, 1, 2)});
        table.insertRow({u"K2"_s, u"Ação € œ"_s, 0.1, 4, QVariant(), u"um"_s});
        table.insertRow({u"K3"_s, QVariant(), -1.75, 5, QDate(2006, 3, 4), u"três"_s});
        return table;
    };
    // Values are passed as text, so both routes must also convert them to the field's type. An
    // empty part after the equals sign becomes null.
    QList<std::pair<int, QVariant>> byField;
    for (const QString &change : changes) {
        const QString value = change.section(u'=', 1);
        byField.append(
            {change.section(u'=', 0, 0).toInt(), value.isEmpty() ? QVariant() : QVariant(value)});
    }
    Table whole = make();
    Table inPlace = make();
    QString wholeRefusal, inPlaceRefusal;
    int wholeAt = -1, inPlaceAt = -1;
    try {
        QVariantList values = whole.rowValues(1);
        for (const auto &[field, value] : byField) {
            // The list cannot be written past its end, so the unknown field is refused here with
            // the very message that updateFields() is expected to give.
            if (field >= values.size())
                throw TableError(
                    u"A tabela não tem o campo de número %1 (ela tem %2 campos)."_s.arg(field).arg(
                        values.size()));
            // A field named twice is simply overwritten, which makes the last value win: "1=x",
            // "1=y" leaves y.
            values[field] = value;
        }
        wholeAt = whole.updateRow(1, values);
    } catch (const DuvError &error) {
        wholeRefusal = error.message();
    }
    try {
        inPlaceAt = inPlace.updateFields(1, byField);
    } catch (const DuvError &error) {
        inPlaceRefusal = error.message();
    }
    QCOMPARE(inPlaceRefusal, wholeRefusal);
    QVERIFY2(inPlaceRefusal.contains(refusal), qPrintable(inPlaceRefusal));
    // Every message contains the empty text, so the check above cannot notice an unexpected
    // refusal. This one does.
    QCOMPARE(refusal.isEmpty(), inPlaceRefusal.isEmpty());
    // Both are still -1 when the change was refused.
    QCOMPARE(inPlaceAt, wholeAt);
    // Also compared after a refusal, so neither route may leave a partly changed row that the
    // other does not.
    QCOMPARE(TableWriter::toBytes(inPlace).toHex(' '), TableWriter::toBytes(whole).toHex(' '));
    // The changes may move the row in the second index too, and this order shows whether
    // updateFields() kept it up to date.
    inPlace.setActiveIndex(u"PorDesc"_s);
    whole.setActiveIndex(u"PorDesc"_s);
    for (int i = 0; i < whole.rowCount(); ++i)
        QCOMPARE(inPlace.rowValues(i), whole.rowValues(i));
}

// Changes the active index over the same rows and checks what is seen, where the cursor stands and
// where a new row lands.
void TableTest::orderedViews()
{
    Table table = people();
    TableCursor tableCursor(table);
    table.addIndex(IndexDef(u"PorIdade"_s, {u"Idade"_s}, IndexDef::Descending));
    table.addIndex(IndexDef(u"PorNome"_s, {u"Nome"_s}, IndexDef::CaseInsensitive));
    // Walks with the shared cursor and leaves it at the end, so the test sets a position again
    // before it looks at the current row.
    auto names = [&]() {
        QStringList list;
        for (tableCursor.first(); !tableCursor.eof(); tableCursor.next())
            list << tableCursor.field(0).text();
        return list;
    };
    QCOMPARE(names(), (QStringList{u"Carla"_s, u"ana"_s, u"Bruno"_s})); // no active index
    table.setActiveIndex(u"PorIdade"_s);
    QCOMPARE(names(), (QStringList{u"Bruno"_s, u"Carla"_s, u"ana"_s}));
    table.setActiveIndex(u"PorNome"_s);
    QCOMPARE(names(), (QStringList{u"ana"_s, u"Bruno"_s, u"Carla"_s}));
    QCOMPARE(table.activeIndex(), u"PorNome"_s);

    // Switching keeps the current row.
    tableCursor.setRecNo(1);
    // An empty name turns ordering off. Bruno was at position 1 by name and is at 2 in stored
    // order, so the cursor followed the row and not the number.
    table.setActiveIndex(QString());
    QCOMPARE(tableCursor.field(0).text(), u"Bruno"_s);
    QCOMPARE(tableCursor.recNo(), 2);
    QVERIFY_THROWS_EXCEPTION(TableError, table.setActiveIndex(u"Nenhum"_s));

    // Append goes after the last row in stored order, then into its place.
    table.setActiveIndex(u"PorNome"_s);
    tableCursor.append();
    tableCursor.field(0).setText(u"Beatriz"_s);
    tableCursor.post();
    // Beatriz falls between ana and Bruno, and the cursor goes with her to position 1.
    QCOMPARE(tableCursor.recNo(), 1);
    QCOMPARE(names(), (QStringList{u"ana"_s, u"Beatriz"_s, u"Bruno"_s, u"Carla"_s}));
    // Removing the active index returns the table to stored order, where Beatriz is last because
    // she was added last.
    table.removeIndex(u"PorNome"_s);
    QCOMPARE(table.activeIndex(), QString());
    QCOMPARE(names(), (QStringList{u"Carla"_s, u"ana"_s, u"Bruno"_s, u"Beatriz"_s}));
}

void TableTest::editMovesRowInItsIndex()
{
    Table table = people();
    TableCursor tableCursor(table);
    table.addIndex(IndexDef(u"PorNome"_s, {u"Nome"_s}));
    table.setActiveIndex(u"PorNome"_s);
    // Reads by position instead of with the cursor, whose own place is being tested and must not
    // be disturbed.
    auto names = [&]() {
        QStringList list;
        for (int i = 0; i < table.rowCount(); ++i)
            list << table.textAt(i, 0);
        return list;
    };
    // The index is case-sensitive, yet ana comes before Bruno: keys are compared by collation and
    // not by character code, where B precedes a.
    QCOMPARE(names(), (QStringList{u"ana"_s, u"Bruno"_s, u"Carla"_s}));
    tableCursor.first();
    tableCursor.edit();
    tableCursor.field(0).setText(u"Zeca"_s);
    tableCursor.post();
    QCOMPARE(tableCursor.recNo(), 2); // the cursor follows the row to its new place
    QCOMPARE(tableCursor.field(0).text(), u"Zeca"_s);
    QCOMPARE(names(), (QStringList{u"Bruno"_s, u"Carla"_s, u"Zeca"_s}));
    tableCursor.first();
    tableCursor.deleteRow();
    // Bruno was first in the index, and the row that becomes current is the next one in index
    // order.
    QCOMPARE(tableCursor.field(0).text(), u"Carla"_s);
    QCOMPARE(names(), (QStringList{u"Carla"_s, u"Zeca"_s}));
    table.setActiveIndex(QString());
    QCOMPARE(names(), (QStringList{u"Carla"_s, u"Zeca"_s})); // stored order
}

// The same texts and the same expected order serve both kinds of text field.
void TableTest::collationOfTextKeys_data()
{
    QTest::addColumn<FieldType>("type");
    QTest::newRow("8-bit text") << FieldType::String;
    QTest::newRow("wide text sorts alike") << FieldType::WideString;
}

void TableTest::collationOfTextKeys()
{
    QFETCH(FieldType, type);
    Table table({FieldDef(u"Desc"_s, type, 20)});
    TableCursor tableCursor(table);
    // Added out of order and with every mixture of case and accent, so that each rule of the
    // collation decides at least one pair.
    for (const QString &text : {u"Zebra"_s, u"água"_s, u"Abacate"_s, u"ÁGUA"_s, u"abacate"_s,
                                u"10 peças"_s, u"-x-"_s, u"Água"_s, u"agua"_s}) {
        tableCursor.append();
        tableCursor.field(0).setText(text);
        tableCursor.post();
    }
    // The index is added after the rows, so it sorts them all at once instead of placing them one
    // by one.
    table.addIndex(IndexDef(u"PorDesc"_s, {u"Desc"_s}));
    table.setActiveIndex(u"PorDesc"_s);
    QStringList list;
    for (tableCursor.first(); !tableCursor.eof(); tableCursor.next())
        list << tableCursor.field(0).text();
    // Symbols, digits, letters; accents beside their letter; lower case first.
    QCOMPARE(list, (QStringList{u"-x-"_s, u"10 peças"_s, u"abacate"_s, u"Abacate"_s, u"agua"_s,
                                u"água"_s, u"Água"_s, u"ÁGUA"_s, u"Zebra"_s}));
    table.addIndex(IndexDef(u"Unico"_s, {u"Desc"_s}, IndexDef::Unique)); // case-sensitive: no clash
    // It takes the order of the index over the same key.
    table.setActiveIndex(u"Unico"_s);
    QStringList unique;
    for (tableCursor.first(); !tableCursor.eof(); tableCursor.next())
        unique << tableCursor.field(0).text();
    QCOMPARE(unique, list);
    // Without case "abacate" and "Abacate" are one key, as are the forms of "água", so the unique
    // index cannot be built.
    QVERIFY_THROWS_EXCEPTION(
        KeyViolationError, table.addIndex(IndexDef(u"SemCaixa"_s, {u"Desc"_s},
                                                   IndexDef::Unique | IndexDef::CaseInsensitive)));
}

void TableTest::closeAndDestructionWriteNothing()
{
    // A table read from a file keeps no tie to it: neither closing it nor
    // destroying it, changed or not, writes anything.
    const QString path = m_dir->filePath(u"Contribuintes.cds"_s);
    people().saveToFile(path);
    {
        Table table = Table::fromFile(path);
        TableCursor tableCursor(table);
        QCOMPARE(table.rowCount(), 3);
        QVERIFY(!table.isModified());
        // With the file gone, any write by close() or by destruction would show as the file coming
        // back.
        QVERIFY(QFile::remove(path));
        tableCursor.last();
        tableCursor.deleteRow();
        QVERIFY(table.isModified());
        table.close(); // changed: still nothing written
        QVERIFY(!table.isActive());
        QVERIFY(!QFile::exists(path));
        // Closing discards the changes, and the modified mark goes with them.
        QVERIFY(!table.isModified());

        // A failed post or a cancel is no change.
        table.open();
        tableCursor.append();
        tableCursor.cancel();
        QVERIFY(!table.isModified());
    }
    {
        // Repeats the check for a table filled with loadFromFile(), left open and changed when the
        // block ends.
        people().saveToFile(path);
        Table table;
        TableCursor tableCursor(table);
        table.loadFromFile(path);
        QVERIFY(QFile::remove(path));
        tableCursor.first();
        tableCursor.edit();
        tableCursor.field(0).setText(u"Carlota"_s);
        tableCursor.post();
        QVERIFY(table.isModified());
    }
    QVERIFY(!QFile::exists(path)); // destroyed changed: nothing written
}

void TableTest::saveReportsWriteFailureAndKeepsChanges()
{
    Table table = people();
    TableCursor tableCursor(table);
    // Clears the mark left by building the rows, so that isModified() below can only come from the
    // deletion.
    table.markUnchanged();
    tableCursor.first();
    tableCursor.deleteRow();
    try {
        // The folders do not exist and saving does not create them, so the write fails.
        table.saveToFile(m_dir->filePath(u"falta/pasta/Movimento.cds"_s));
        QFAIL("a write into a missing folder succeeded");
    } catch (const FileError &error) {
        QVERIFY2(error.message().contains(u"Movimento.cds"_s), qPrintable(error.message()));
    }
    QVERIFY(table.isActive());
    // A failed save must leave the table open and still marked as modified, so that the program
    // can save it elsewhere, as happens next.
    QVERIFY(table.isModified());
    QCOMPARE(table.rowCount(), 2);
    table.saveToFile(m_dir->filePath(u"Movimento.cds"_s));
    QCOMPARE(Table::fromFile(m_dir->filePath(u"Movimento.cds"_s)).rowCount(), 2);
}

// Each case gives the form and how many bytes the device takes before it refuses more.
void TableTest::writersReportARefusingDevice_data()
{
    // A table of about 2 MB goes out in pieces, in either form: the device
    // refuses the first, one in the middle, or the last.
    QTest::addColumn<bool>("xml");
    QTest::addColumn<qint64>("accepted");
    for (const bool xml : {false, true}) {
        const char *form = xml ? "XML" : "binary";
        QTest::addRow("%s, nothing fits", form) << xml << qint64(0);
        QTest::addRow("%s, full after the first piece", form) << xml << qint64(1 << 20);
        // The full size is not known until the table is written, so -1 stands for one byte less
        // than that.
        QTest::addRow("%s, full one byte before the end", form) << xml << qint64(-1);
    }
}

// Writes a large table to a device that fills up, and expects a FileError with the file's name and
// the device's own reason, wherever the refusal comes.
void TableTest::writersReportARefusingDevice()
{
    QFETCH(bool, xml);
    QFETCH(qint64, accepted);
    Table table({FieldDef::string(u"Nome"_s, 100), FieldDef::integer(u"Numero"_s)});
    TableCursor tableCursor(table);
    // The names alone make 20000 times 100, or 2000000 bytes. With the numbers and what the form
    // adds, the output passes the 2097152 bytes required below, so there is a middle to fail in.
    for (int i = 0; i < 20000; ++i) {
        tableCursor.append();
        tableCursor.field(0).setText(QString(100, QChar(u'a' + i % 26)));
        tableCursor.field(1).setValue(i);
        tableCursor.post();
    }
    // Written to memory first, to learn the full size from which the last case is worked out.
    const QByteArray whole = xml ? XmlTableWriter::toBytes(table) : TableWriter::toBytes(table);
    QVERIFY(whole.size() > 2 * (1 << 20));
    if (accepted < 0)
        accepted = whole.size() - 1;
    FailingDevice device(accepted, u"disco cheio"_s);
    try {
        if (xml)
            XmlTableWriter::write(table, device, u"teste.xml"_s);
        else
            TableWriter::write(table, device, u"teste.cds"_s);
        QFAIL("the device is full");
    } catch (const FileError &error) {
        QCOMPARE(error.message(), u"Erro ao gravar o arquivo \"teste.%1\": disco cheio."_s.arg(
                                      xml ? u"xml"_s : u"cds"_s));
    }
    // No byte may count as written beyond what the device agreed to take.
    QVERIFY(device.written() <= accepted);
}

// Indexes defined by the program belong to the table and not to the file: they stay, with the
// active order, through one load after another.
void TableTest::loadFromFileKeepsApplicationIndexes()
{
    const QString first = m_dir->filePath(u"a.cds"_s);
    const QString second = m_dir->filePath(u"b.cds"_s);
    people().saveToFile(first);
    Table other = people();
    TableCursor otherCursor(other);
    otherCursor.first();
    otherCursor.edit();
    otherCursor.field(0).setText(u"Aline"_s);
    otherCursor.post();
    other.saveToFile(second);

    Table table;
    TableCursor tableCursor(table);
    // Defined while the table has no fields at all. Each load then binds it to the field Nome of
    // the file.
    table.addIndex(IndexDef(u"PorNome"_s, {u"Nome"_s}, IndexDef::Primary));
    table.setActiveIndex(u"PorNome"_s);
    table.loadFromFile(first);
    // No call to first() is needed: after a load the cursor is on the first row of the active
    // order, which is ana and not the stored first row, Carla.
    QCOMPARE(tableCursor.field(0).text(), u"ana"_s);
    table.loadFromFile(second);
    QCOMPARE(table.activeIndex(), u"PorNome"_s);
    // The second file has Aline in place of Carla, and she sorts before ana.
    QCOMPARE(tableCursor.field(0).text(), u"Aline"_s);
    QVERIFY(!table.isModified());

    // A missing or damaged file fails the load and leaves the table closed.
    QVERIFY_THROWS_EXCEPTION(FileError, table.loadFromFile(m_dir->filePath(u"nada.cds"_s)));
    // The table held valid rows before the failed load. They are not kept, so a caller cannot
    // mistake them for the contents of the new file.
    QVERIFY(!table.isActive());
    QFile damaged(m_dir->filePath(u"ruim.cds"_s));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // The file exists and can be read, but it ends after six bytes, so the failure concerns its
    // contents.
    damaged.write(QByteArray::fromHex("9619E0BD0100"));
    // Closing writes out what is buffered, so the load finds the bytes on disk.
    damaged.close();
    QVERIFY_THROWS_EXCEPTION(TableFileError, table.loadFromFile(damaged.fileName()));
}

// Follows a store from its creation, through an empty file and a save after each row, to a fresh
// load that must bring back the order, the index and the nulls.
void TableTest::itemStoreRoundTrip()
{
    // The inventory tool's store: 13 fields, a primary unique index on CodProd.
    const QList<FieldDef> fields = {
        FieldDef::string(u"CodProd"_s, 14),   FieldDef::string(u"Desc"_s, 53),
        FieldDef::string(u"Und"_s, 6),        FieldDef::float64(u"Quant"_s),
        FieldDef::float64(u"VlrUnit"_s),      FieldDef::string(u"CodPosse"_s, 1),
        FieldDef::string(u"CNPJposse"_s, 14), FieldDef::string(u"IEposse"_s, 14),
        FieldDef::string(u"UFposse"_s, 2),    FieldDef::string(u"CodTipoItem"_s, 1),
        FieldDef::string(u"PerdAnt"_s, 6),    FieldDef::string(u"CodAnt"_s, 14),
        FieldDef::float64(u"AliqICMS"_s)};
    const QString path = m_dir->filePath(u"123456789_200503_Inventario.cds"_s);
    Table store;
    TableCursor storeCursor(store);
    // The index is added and made active before any field exists. createDataSet() supplies CodProd
    // afterwards.
    store.addIndex(IndexDef(u"sqlCds7475Index1"_s, {u"CodProd"_s}, IndexDef::Primary));
    store.setActiveIndex(u"sqlCds7475Index1"_s);
    store.createDataSet(fields);
    // Saves and reloads with no rows, so the fields must survive in a file that has nothing else
    // to show them by.
    store.saveToFile(path);
    store.close();
    store.loadFromFile(path);
    QVERIFY(store.isEmpty());
    for (const char *code : {"B2", "A1", "C3"}) {
        storeCursor.append();
        storeCursor.field(u"CodProd").setText(QString::fromLatin1(code));
        storeCursor.field(u"Quant").setValue(u"1,5"_s);
        storeCursor.post();
        store.saveToFile(path);
    }
    storeCursor.append();
    storeCursor.field(u"CodProd").setText(u"A1"_s);
    // The index was declared Primary without Unique, yet a second A1 is refused: a primary key is
    // unique by itself.
    QVERIFY_THROWS_EXCEPTION(KeyViolationError, storeCursor.post());
    storeCursor.cancel();

    Table back = Table::fromFile(path);
    TableCursor backCursor(back);
    // This table was given no index by the program, so the one found came from the file. It also
    // orders the rows below, which were added as B2, A1, C3.
    QCOMPARE(back.indexes().size(), 1);
    QVERIFY(back.indexes()[0].isPrimary());
    QStringList codes;
    for (backCursor.first(); !backCursor.eof(); backCursor.next())
        codes << backCursor.field(u"CodProd").text();
    QCOMPARE(codes, (QStringList{u"A1"_s, u"B2"_s, u"C3"_s}));
    // The walk ended on the last row, C3, and that row stays current. Its quantity was given as
    // the text "1,5".
    QCOMPARE(backCursor.field(u"Quant").number(), 1.5);
    QVERIFY(backCursor.field(u"AliqICMS").isNull());
}

void TableTest::repairStyleRebuild()
{
    // The taxpayer list rebuilt row by row: a refused post is cancelled and
    // the walk goes on; deleting rows whose first field is empty, twice in a row.
    Table list({FieldDef::string(u"Insc_Estadual"_s, 14), FieldDef::integer(u"CFOP_Prep_ECF"_s)});
    TableCursor listCursor(list);
    list.addIndex(IndexDef(IndexDef::DefaultOrderName.toString(), {u"Insc_Estadual"_s},
                           IndexDef::Unique | IndexDef::CaseInsensitive));
    int dropped = 0;
    // The second 18001 is refused by the index, and "x" already when its text is put into the
    // integer field. The other three, among them the empty key, are stored.
    for (const QString &ie : {u"18001"_s, u""_s, u"18002"_s, u"18001"_s, u"x"_s}) {
        listCursor.append();
        try {
            listCursor.field(u"Insc_Estadual").setText(ie);
            listCursor.field(u"CFOP_Prep_ECF")
                .setValue(ie == u"x"_s ? QVariant(u"um"_s) : QVariant(1));
            listCursor.post();
        } catch (const DuvError &) {
            // Without this the refused row would still be in Insert when the next append() comes.
            listCursor.cancel();
            ++dropped;
        }
    }
    QCOMPARE(dropped, 2);
    QCOMPARE(list.rowCount(), 3);
    listCursor.append();
    QVERIFY_THROWS_EXCEPTION(KeyViolationError,
                             listCursor.post()); // two null keys are the same key
    listCursor.cancel();
    QCOMPARE(list.rowCount(), 3);
    listCursor.first();
    while (!listCursor.eof()) {
        // Deleting already makes the following row current. Calling next() after it as well would
        // skip a row, and the second of two empty ones would survive.
        if (listCursor.field(0).text().isEmpty())
            listCursor.deleteRow();
        else
            listCursor.next();
    }
    QCOMPARE(list.rowCount(), 2);
}

// For each text, says whether it is a number when the comma is the decimal mark and when the point
// is. The other mark may then only separate thousands.
void TableTest::writtenNumberReadsWithOneMark_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withComma");
    QTest::addColumn<bool>("withPoint");

    QTest::newRow("Brazilian") << u"1.234,56"_s << true << false;
    QTest::newRow("American") << u"1,234.56"_s << false << true;
    // Valid both ways but with different values: 1500 when the comma is the decimal mark, 1.5 when
    // the point is.
    QTest::newRow("thousands either way") << u"1.500"_s << true << true;
    // With the point as decimal mark the comma would separate thousands, and one digit after it is
    // no full group of three.
    QTest::newRow("a decimal comma") << u"1,5"_s << true << false;
    QTest::newRow("a decimal point") << u"1.5"_s << false << true;
    QTest::newRow("currency and sign") << u" R$ -1.629,00 "_s << true << false;
    QTest::newRow("dash before the currency") << u"\u2013R$ 4,50"_s << true << false;
    QTest::newRow("accounting parentheses") << u"(12)"_s << true << true;
    // As a decimal mark the comma may not appear twice, and as a separator it would need groups of
    // three.
    QTest::newRow("groups of two") << u"1,2,3"_s << false << false;
    // The three zeros in front do not count, which leaves fifteen digits and stays within the
    // limit. The next case has one more and is refused.
    QTest::newRow("fifteen digits, leading zeros aside") << u"000123456789012345"_s << true << true;
    QTest::newRow("sixteen digits") << u"1234567890123456"_s << false << false;
    // Fifteen digits before the mark and one after it are accepted, so the decimal does not count
    // against the limit here.
    QTest::newRow("fifteen grouped digits") << u"123.456.789.012.345,5"_s << true << false;
    QTest::newRow("sixteen grouped digits") << u"1.234.567.890.123.456"_s << false << false;
    QTest::newRow("currency alone") << u"R$"_s << false << false;
    QTest::newRow("blank") << u"  "_s << false << false;
    QTest::newRow("words") << u"abc"_s << false << false;
}

void TableTest::writtenNumberReadsWithOneMark()
{
    QFETCH(QString, text);
    QFETCH(bool, withComma);
    QFETCH(bool, withPoint);
    // reads() answers as read() does, without building the number.
    for (const auto &[mark, expected] : {std::pair{u',', withComma}, std::pair{u'.', withPoint}}) {
        QString problem;
        QCOMPARE(WrittenNumber::read(text, mark, &problem).has_value(), expected);
        // The place for the reason may be left out, and the answer must not depend on it.
        QCOMPARE(WrittenNumber::read(text, mark).has_value(), expected);
        QCOMPARE(WrittenNumber::reads(text, mark), expected);
        // The reason is filled in exactly when the text is refused.
        QCOMPARE(problem.isEmpty(), expected);
    }
}

// Makes a main() without an application object, which these tests do not need. The include after
// it is required because the class with Q_OBJECT is defined in a source file.
QTEST_APPLESS_MAIN(TableTest)
#include "TableTest.moc"
