/*
 * Checks that tables survive being read, edited and written back in the binary packet form and the
 * XML form. Fixtures are small packets assembled byte by byte, so the expected output can be
 * stated as exact bytes instead of being produced by the code under test. Most tests follow one
 * path: bytes go through TableFile::fromBytes into a Table, a TableCursor reads or edits it, a
 * writer turns it back into bytes, and those are compared or read again. Each test builds its own
 * fixtures and tables, so none depends on the order in which the tests run.
 */
#include "PacketBytes.h"

#include "Table.h"
#include "TableCursor.h"
#include "TableError.h"
#include "TableFile.h"
#include "TableReader.h"
#include "TableWriter.h"
#include "XmlTableReader.h"
#include "XmlTableWriter.h"

#include <QDate>
#include <QDateTime>
#include <QTest>
#include <QTime>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace PacketBytes;

/// Shapes that the platform's own files have, each in a small packet built
/// byte by byte: read, shown, and written back as they were (binary), with
/// every value and parameter through the XML form.
class PlatformFilesTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls private slots by name, and pairs a slot ending in _data with the slot of the
    // same name without it: the first fills the rows, the second runs once for each row. Renaming
    // one without the other breaks the pair.
    void unchangedFilesComeBackByteForByte_data();
    void unchangedFilesComeBackByteForByte();
    void throughXmlEveryValueAndParameterStays_data();
    void throughXmlEveryValueAndParameterStays();
    void booleansAreStoredAsThePlatformStoresThem();
    void keyParametersAreHonoured();
    void nothingIsAddedToTheParameters();
    void bcdLeftoversStayUntilTheValueChanges();
    void changeLogStatesGiveTheCurrentView_data();
    void changeLogStatesGiveTheCurrentView();
    void largeChangeLogMovesTheDataOffset();
    void adtFieldsAreFlattenedAndRebuilt();
    void adtFieldsThroughXml();
    void xmlParametersOfEveryType();
    void xmlShapesOfThePlatformAreRead();
    void foreignTextIsKeptButNotWrittenToBinary();
    void xmlWidthWithUnusualTypeWord();
    void xmlMessagesArePortuguese_data();
    void xmlMessagesArePortuguese();

private:
    // The packet is read from memory; the file name is just an argument that goes with the bytes.
    static Table read(const QByteArray &bytes) { return TableFile::fromBytes(bytes, u"t.cds"_s); }
    static Table readXml(const QByteArray &bytes)
    {
        return TableFile::fromBytes(bytes, u"t.xml"_s);
    }
    /// Every visible value of every row, in view order.
    static QList<QVariantList> rowsOf(Table &table)
    {
        // The table is walked with a cursor of its own, so a cursor the calling test already holds
        // is not the one being moved. The rows come in the cursor's order, which follows the key
        // where the table has one, and records hidden by a change log are left out. A null value
        // comes out as an invalid QVariant, which is why expected rows spell it QVariant().
        TableCursor cursor(table);
        QList<QVariantList> rows;
        for (cursor.first(); !cursor.eof(); cursor.next()) {
            QVariantList row;
            for (int k = 0; k < table.fieldCount(); ++k)
                row.append(cursor.value(k));
            rows.append(row);
        }
        return rows;
    }
    static QList<QByteArray> fixtures(QStringList *names);
    /// Runs a test body; an exception is reported as the test's failure.
    static void guarded(const std::function<void()> &body)
    {
        // A failing QCOMPARE or QVERIFY inside the body returns from the lambda, not from the test
        // slot. Code placed after a guarded() call therefore still runs when the body has failed,
        // so a test should keep dependent steps inside one body.
        try {
            body();
        } catch (const DuvError &error) {
            QFAIL(qPrintable(u"exceção: "_s + error.message()));
        }
    }
};

namespace {

/// A record: status byte, blank bitmap, values.
QByteArray record(int status, const QByteArray &bitmap, const QByteArray &values = {})
{
    // The bitmap holds two bits for each field slot, the first field in the lowest bits: 0 means a
    // value follows, 1 null, 2 not changed. With two fields, 0x04 makes the second null and 0x08
    // leaves it not changed. Only slots with 0 have bytes in `values`, so one bitmap byte serves
    // up to four slots.
    return u8(status) + bitmap + values;
}

/// An 18-byte decimal as the platform lays it out: precision, places, then
/// the digit nibbles, high nibble first; `tail` fills the bytes after the
/// digits (leftovers of an earlier value).
QByteArray bcd(int precision, int places, const QByteArray &digits, const QByteArray &tail = {})
{
    // The high bit of the places byte is the sign: 0x84 is four places and negative. With
    // precision 19, the digits 00000000000123456000 are read as 19 nibbles with the last four
    // after the point, which gives 1234.5600; the twentieth nibble is filler.
    QByteArray b = u8(precision) + u8(places) + QByteArray::fromHex(digits);
    b += tail;
    // Twenty hex digits make 10 bytes, so with the two leading bytes a tail of 6 fills the value
    // exactly. A shorter tail is padded with zeros, which is the form of a decimal without
    // leftovers.
    b.resize(18, '\0');
    return b;
}

/// A text parameter stored as ORIGIN is: round trip, 2-byte length counting
/// a final 0 byte.
QByteArray originParam(const QByteArray &text)
{
    // The type word differs from the 0x00490002 of an ordinary text parameter by its top bit, the
    // round-trip mark. Its low half, 2, is the size of the length prefix. "ITENS.CODIGO" has 12
    // characters, so the stored length is 13.
    return param("ORIGIN", 0x80490002, u16(int(text.size()) + 1) + text + '\0');
}

} // namespace

/// The change-log-free binary fixtures, one per shape.
QList<QByteArray> PlatformFilesTest::fixtures(QStringList *names)
{
    // The packets and their names are parallel lists: the name at a given position belongs to the
    // packet at the same position. Tests look packets up by name through that position, and one
    // takes the first packet, the booleans, by index 0, so new fixtures belong after it.
    QList<QByteArray> all;
    auto add = [&](const QString &name, const QByteArray &bytes) {
        names->append(name);
        all.append(bytes);
    };

    // Booleans as the platform stores them: 01 00 for true.
    add(u"booleans"_s, packet({field("Id", 0x00010004), field("Ativo", 0x00030002)}, {},
                              {record(0, u8(0), u32(1) + u16(1)), record(0, u8(0), u32(2) + u16(0)),
                               record(0, u8(0x04), u32(3))}));

    // Key parameters with 4-byte elements, in the platform's order, with an
    // unknown parameter between them and a LCID at the end.
    add(u"4-byte keys"_s,
        packet({field("Id", 0x00010004), field("Nome", 0x00490001, {widthParam(10)})},
               {u32ArrayParam("DEFAULT_ORDER", {1}), u32ArrayParam("PRIMARY_KEY", {1}),
                param("TABLE_NAME", 0x00490002, u16(6) + "CLIEN" + '\0'),
                param("LCID", 0x00010004, u32(1046))},
               {record(0, u8(0), u32(1) + str("Ana")), record(0, u8(0), u32(2) + str("Bia"))}));

    // PRIMARY_KEY without DEFAULT_ORDER.
    add(u"primary key alone"_s,
        packet({field("Id", 0x00010004), field("Nome", 0x00490001, {widthParam(10)})},
               {u16ArrayParam("PRIMARY_KEY", {1})},
               {record(0, u8(0), u32(1) + str("Ana")), record(0, u8(0), u32(7) + str("Bia"))}));

    // UNIQUE_KEY beside PRIMARY_KEY and DEFAULT_ORDER.
    add(u"unique beside primary"_s,
        packet({field("Id", 0x00010004), field("Cnpj", 0x00490001, {widthParam(14)})},
               {u16ArrayParam("DEFAULT_ORDER", {1}), u16ArrayParam("PRIMARY_KEY", {1}),
                u16ArrayParam("UNIQUE_KEY", {2})},
               {record(0, u8(0), u32(1) + str("222")), record(0, u8(0), u32(2) + str("111"))}));

    // Field parameters after WIDTH with the round-trip bit, and attribute
    // bits the suite does not know (0x0010).
    add(u"field parameters and attribute bits"_s,
        packet(
            {field("Codigo", 0x00010004,
                   {param("PROVFLAGS", 0x80010004, u32(3)), originParam("ITENS.CODIGO")}, 0x0012),
             field("Nome", 0x00490001, {widthParam(20), param("SERVER_CALC", 0x80030002, u16(1))},
                   0x0010)},
            {param("LCID", 0x00010004, u32(1033))}, {record(0, u8(0), u32(10) + str("Caneta"))}));

    // An autoinc field without AUTOINCVALUE.
    add(u"autoinc without AUTOINCVALUE"_s,
        packet({field("Id", 0x00010004, {subtypeParam("Autoinc")}, 0x0002),
                field("Nome", 0x00490001, {widthParam(8)})},
               {}, {record(0, u8(0), u32(1) + str("a")), record(0, u8(0), u32(2) + str("b"))}));

    // Decimals with leftovers of an earlier value after the digits.
    add(u"bcd leftovers"_s,
        packet(
            {field("Valor", 0x0005000C, {param("DECIMALS", 0x00020002, u16(4)), widthParam(19)})},
            {},
            {record(0, u8(0),
                    bcd(19, 4, "00000000000123456000", QByteArray::fromHex("130400000000"))),
             record(0, u8(0), bcd(19, 0x84, "00000000000000000500"))}));

    // An empty table without any parameter.
    add(u"empty without parameters"_s,
        packet({field("Id", 0x00010004), field("Nome", 0x00490001, {widthParam(8)})}, {}, {}));

    // An 8-byte integer.
    add(u"8-byte integer"_s, packet({field("Grande", 0x00010008)}, {},
                                    {record(0, u8(0), QByteArray::fromHex("0102030405060780"))}));

    // An ADT field (major version 2): its slot is always "not changed" and
    // holds no bytes; the key counts the ADT's slot.
    add(u"ADT"_s, packet({field("Id", 0x00010004), field("Ender", 0x010C0002),
                          field("Rua", 0x00490001, {widthParam(20)}), field("Num", 0x00010004)},
                         {u16ArrayParam("DEFAULT_ORDER", {3})},
                         {record(0, u8(0x08 | 0x10), u32(1) + u32(5)),
                          record(0, u8(0x08), u32(2) + str("Alfa") + u32(10))},
                         2));

    // Large metadata: a parameter that ends the metadata past 65 535 bytes;
    // the header then has properties 1 and 0 for the offset.
    {
        // The metadata ends at byte 70050: 24 for the header, 11 for the field, 2 for the
        // parameter count and 70013 for the parameter. packet() narrows that offset to 16 bits,
        // which leaves 4514, a wrong place for the first record.
        QByteArray big = packet({field("Id", 0x00010004)},
                                {param("BLOB", 0x004B0004, u32(70000) + QByteArray(70000, 'x'))},
                                {record(0, u8(0), u32(5))});
        // Bytes 18 to 21 hold the properties and 22 to 23 the data offset. Both are overwritten in
        // place with the same total length, so nothing after the header moves.
        big.replace(18, 6, u32(1) + u16(0));
        add(u"large metadata"_s, big);
    }
    return all;
}

void PlatformFilesTest::unchangedFilesComeBackByteForByte_data()
{
    // The column's name and type must match the QFETCH in the test exactly; a mismatch shows up
    // when the test runs, not when it is compiled.
    QTest::addColumn<QByteArray>("bytes");
    QStringList names;
    const QList<QByteArray> all = fixtures(&names);
    for (qsizetype i = 0; i < all.size(); ++i)
        QTest::newRow(qPrintable(names[i])) << all[i];
}

void PlatformFilesTest::unchangedFilesComeBackByteForByte()
{
    guarded([&] {
        QFETCH(QByteArray, bytes);
        Table table = read(bytes);
        // Both sides are compared as spaced hex, so a failure prints readable byte values in place
        // of raw binary.
        QCOMPARE(TableWriter::toBytes(table).toHex(' '), bytes.toHex(' '));
    });
}

void PlatformFilesTest::throughXmlEveryValueAndParameterStays_data()
{
    // `bytes` is the packet read at first, and `expected` is the packet that must come out after
    // the detour through XML. They differ just for the two fixtures that hold something the XML
    // form does not carry.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("expected");
    QStringList names;
    const QList<QByteArray> all = fixtures(&names);
    for (qsizetype i = 0; i < all.size(); ++i) {
        QByteArray expected = all[i];
        if (names[i] == u"bcd leftovers"_s) {
            // Leftovers are bytes, not values: the XML form does not carry them.
            expected.replace(expected.size() - 40 + 2 + 12, 6, QByteArray(6, '\0'));
        } else if (names[i] == u"field parameters and attribute bits"_s) {
            // Nor attribute bits that the suite does not know.
            expected.replace(u32(0x00010004) + u16(0x0012), u32(0x00010004) + u16(0x0002));
            // The type word is part of the search pattern because QByteArray::replace changes
            // every match, and 10 00 by itself could also occur elsewhere in the packet. The first
            // field keeps 0x0002 out of 0x0012, while this one has no known bit left and drops to
            // 0.
            expected.replace(u32(0x00490001) + u16(0x0010), u32(0x00490001) + u16(0x0000));
        }
        QTest::newRow(qPrintable(names[i])) << all[i] << expected;
    }
}

void PlatformFilesTest::throughXmlEveryValueAndParameterStays()
{
    guarded([&] {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, expected);
        Table table = read(bytes);
        const QByteArray xml = XmlTableWriter::toBytes(table);
        Table back = readXml(xml);
        // Names, types and parameters are compared before rows and bytes, so a loss in the
        // structure is reported as such and not as an unexplained difference in the final hex.
        QCOMPARE(back.fieldNames(), table.fieldNames());
        for (int k = 0; k < table.fieldCount(); ++k) {
            QCOMPARE(back.fieldDefs()[k].type(), table.fieldDefs()[k].type());
            QCOMPARE(back.fieldDefs()[k].parameters(), table.fieldDefs()[k].parameters());
        }
        QCOMPARE(back.otherParameters(), table.otherParameters());
        QCOMPARE(rowsOf(back), rowsOf(table));
        // An empty `expected` would skip the byte comparison and leave just the comparison of
        // values and parameters.
        if (!expected.isEmpty())
            QCOMPARE(TableWriter::toBytes(back).toHex(' '), expected.toHex(' '));
    });
}

void PlatformFilesTest::booleansAreStoredAsThePlatformStoresThem()
{
    guarded([&] {
        QStringList names;
        const QByteArray bytes = fixtures(&names)[0];
        Table table = read(bytes);
        TableCursor cursor(table);
        // The extra parentheses keep the commas of the braced list from being taken as separate
        // arguments of the QCOMPARE macro.
        QCOMPARE(
            rowsOf(table),
            (QList<QVariantList>{{qint64(1), true}, {qint64(2), false}, {qint64(3), QVariant()}}));
        // Any non-zero value is true.
        QByteArray odd = bytes;
        // The pattern is Id 1 followed by a true value, so it finds the first record; adding 4
        // steps over the Id to the boolean's two bytes. 0xFFFF then stands for a true that is not
        // spelled 01 00.
        odd.replace(odd.indexOf(QByteArray::fromHex("01000000") + u16(1)) + 4, 2, u16(0xFFFF));
        QCOMPARE(read(odd).valueAt(0, 1), QVariant(true));

        // A true written by the suite is 01 00, as the platform writes it.
        cursor.last();
        // The last row has Id 3 and a null Ativo, so this edit also has to clear the null bits and
        // add bytes that the record did not have.
        cursor.edit();
        cursor.field(u"Ativo").setValue(true);
        cursor.post();
        QByteArray expected = bytes;
        // The final 5 bytes are the old bitmap, 0x04, and the Id. They become 7 bytes: a bitmap of
        // 0, the same Id and 01 00. The status byte before them stays 0, since the edited row is
        // written as a plain row and not as a logged change.
        expected.replace(expected.size() - 5, 5, u8(0) + u32(3) + u16(1));
        QCOMPARE(TableWriter::toBytes(table).toHex(' '), expected.toHex(' '));
    });
}

void PlatformFilesTest::keyParametersAreHonoured()
{
    guarded([&] {
        QStringList names;
        const QList<QByteArray> all = fixtures(&names);

        // 4-byte elements: the primary key refuses a duplicate.
        Table fourByte = read(all[names.indexOf(u"4-byte keys"_s)]);
        TableCursor fourByteCursor(fourByte);
        // DEFAULT_ORDER and PRIMARY_KEY both name field 1 here, yet they give a single index. The
        // key numbers count from 1, so 1 is Id.
        QCOMPARE(fourByte.indexes().size(), 1);
        QVERIFY(fourByte.indexes()[0].isPrimary());
        QCOMPARE(fourByte.indexes()[0].fieldNames(), QStringList{u"Id"_s});
        QCOMPARE(fourByte.localeId(), 1046);
        fourByteCursor.append();
        // Id 2 is already in the table, so the violation must surface at post(), not when the
        // value is set.
        fourByteCursor.field(u"Id").setValue(2);
        QVERIFY_THROWS_EXCEPTION(KeyViolationError, fourByteCursor.post());
        // The refused row is still pending after the failed post, and cancel() drops it.
        fourByteCursor.cancel();

        // PRIMARY_KEY alone orders the rows and is unique.
        Table primary = read(all[names.indexOf(u"primary key alone"_s)]);
        TableCursor primaryCursor(primary);
        QCOMPARE(primary.indexes().size(), 1);
        QVERIFY(primary.indexes()[0].isPrimary());
        primaryCursor.append();
        primaryCursor.field(u"Id").setValue(5);
        primaryCursor.post();
        // The stored Ids are 1 and 7, so the new 5 has to appear between them, at position 1 of
        // the view, although it was appended last.
        QCOMPARE(rowsOf(primary).value(1).value(0), QVariant(qint64(5)));
        primaryCursor.append();
        primaryCursor.field(u"Id").setValue(7);
        QVERIFY_THROWS_EXCEPTION(KeyViolationError, primaryCursor.post());
        primaryCursor.cancel();

        // UNIQUE_KEY beside PRIMARY_KEY: both refuse a duplicate.
        Table both = read(all[names.indexOf(u"unique beside primary"_s)]);
        TableCursor bothCursor(both);
        // Three parameters give two indexes: the order and the primary key share Id, and the
        // unique key on Cnpj stands alone. The rows still come in Id order, although by Cnpj "111"
        // would put Id 2 first.
        QCOMPARE(both.indexes().size(), 2);
        QCOMPARE(rowsOf(both).value(0).value(0), QVariant(qint64(1)));
        bothCursor.append();
        bothCursor.field(u"Id").setValue(3);
        bothCursor.field(u"Cnpj").setText(u"111"_s);
        // A plain try block is used because the exception itself is examined: its index name tells
        // which of the two keys refused the row. Id 3 is new, so only the Cnpj can be the cause.
        try {
            bothCursor.post();
            QFAIL("a duplicate of the unique key was posted");
        } catch (const KeyViolationError &error) {
            QCOMPARE(error.indexName(), u"UNIQUE_KEY"_s);
        }
        // The failed post leaves the cursor in the same pending row with its Id still set.
        // Correcting the one field and posting again is enough.
        bothCursor.field(u"Cnpj").setText(u"333"_s);
        bothCursor.post();
        QCOMPARE(both.rowCount(), 3);

        // A file whose rows break the unique key is refused.
        QByteArray broken = all[names.indexOf(u"unique beside primary"_s)];
        // Both texts have three characters, so every length and offset in the packet stays valid
        // and the duplicate is the one thing wrong with it. The check happens while reading,
        // before any row is edited.
        broken.replace("111", "222");
        QVERIFY_THROWS_EXCEPTION(KeyViolationError, read(broken));
    });
}

void PlatformFilesTest::nothingIsAddedToTheParameters()
{
    guarded([&] {
        QStringList names;
        // The call to fixtures() is evaluated before the index expression, so `names` is already
        // filled when indexOf searches it. The chosen packet is copied out of the temporary list.
        const QByteArray bytes = fixtures(&names)[names.indexOf(u"autoinc without AUTOINCVALUE"_s)];
        Table table = read(bytes);
        TableCursor cursor(table);
        cursor.append();
        // Id is deliberately left unset: the post has to supply it. With Ids 1 and 2 stored and no
        // AUTOINCVALUE to start from, the next number is 3.
        cursor.field(u"Nome").setText(u"c"_s);
        cursor.post();
        QCOMPARE(cursor.field(u"Id").integer(), 3);
        const QByteArray written = TableWriter::toBytes(table);
        QVERIFY(!written.contains("AUTOINCVALUE"));
        QByteArray expected = bytes;
        // Offset 14 is the record count in the header, which goes from 2 to 3. Together with the
        // appended record it is the entire difference allowed, so a parameter slipped into the
        // metadata would fail the comparison.
        expected.replace(14, 4, u32(3));
        QCOMPARE(written.toHex(' '), (expected + record(0, u8(0), u32(3) + str("c"))).toHex(' '));

        // A table made in memory gets its AUTOINCVALUE.
        Table fresh({FieldDef(u"Id"_s, FieldType::AutoInc)});
        TableCursor freshCursor(fresh);
        freshCursor.append();
        freshCursor.post();
        // This is the opposite rule: a table that was not read from a file has no stored
        // parameters to preserve, so the counter is written.
        QVERIFY(TableWriter::toBytes(fresh).contains("AUTOINCVALUE"));
    });
}

void PlatformFilesTest::bcdLeftoversStayUntilTheValueChanges()
{
    guarded([&] {
        QStringList names;
        const QByteArray bytes = fixtures(&names)[names.indexOf(u"bcd leftovers"_s)];
        Table table = read(bytes);
        TableCursor cursor(table);
        cursor.first();
        // The text keeps all four decimal places, trailing zeros included, and the leftover bytes
        // have no effect on it.
        QCOMPARE(cursor.field(0).text(), u"1234.5600"_s);
        cursor.next();
        QCOMPARE(cursor.field(0).text(), u"-0.0050"_s);

        // The first row changed: its decimal written clean, the second as it was.
        cursor.first();
        cursor.edit();
        cursor.field(0).setText(u"1234.5700"_s);
        cursor.post();
        const QByteArray written = TableWriter::toBytes(table);
        // Each record is 20 bytes: status, bitmap and an 18-byte decimal. Two records from the
        // end, plus 2, is where the first decimal starts. The offset computed from the old packet
        // holds for the new one because the edit does not change any length.
        const qsizetype firstValue = bytes.size() - 2 * 20 + 2;
        // bcd() without a tail gives zeros in the last 6 bytes, so the comparison also proves that
        // the leftovers of the edited value are gone.
        QCOMPARE(written.mid(firstValue, 18).toHex(' '),
                 bcd(19, 4, "00000000000123457000").toHex(' '));
        QCOMPARE(written.right(20), bytes.right(20));
    });
}

void PlatformFilesTest::changeLogStatesGiveTheCurrentView_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QVariantList>>("rows");

    const QList<QByteArray> fields{field("Id", 0x00010004),
                                   field("Nome", 0x00490001, {widthParam(10)})};
    auto row = [](int status, int id, const QByteArray &name) {
        return record(status, u8(0), u32(id) + str(name));
    };
    // Entries come in threes: a record number counting from 1, the number of the record it
    // replaces or 0 for none, and the change, where 4 is inserted, 8 edited and 2 deleted. So 2,
    // 1, 8 says that record 2 is the edited form of record 1.
    auto log = [](const QList<quint32> &entries) { return u32ArrayParam("CHANGE_LOG", entries); };
    // A null QString stands for a null value, so a view can be written as plain pairs of Id and
    // name.
    auto view = [](QList<std::pair<int, QString>> rows) {
        QList<QVariantList> result;
        for (const auto &[id, name] : rows)
            result.append({qint64(id), name.isNull() ? QVariant() : QVariant(name)});
        return result;
    };

    // The status byte adds up the same change values, plus 1 for a record that a later one has
    // replaced. Here record 1 has status 1 and is hidden, while record 2 has status 8 and is the
    // visible row.
    QTest::newRow("stored row edited (1 + 8)")
        << packet(fields, {log({2, 1, 8})}, {row(1, 1, "a"), row(8, 1, "b")})
        << view({{1, u"b"_s}});
    // The middle record has status 9, that is 8 for being an edit and 1 for having been replaced
    // in turn. Only the end of the chain, "c", is visible.
    QTest::newRow("edited again (9)") << packet(fields, {log({2, 1, 8, 3, 2, 8})},
                                                {row(1, 1, "a"), row(9, 1, "b"), row(8, 1, "c")})
                                      << view({{1, u"c"_s}});
    QTest::newRow("stored rows deleted, log out of record order (2)")
        << packet(fields, {log({3, 0, 2, 2, 0, 2})},
                  {row(0, 1, "a"), row(2, 2, "b"), row(2, 3, "c")})
        << view({{1, u"a"_s}});
    // Record 2 has two log entries, and its status 6 is 4 for inserted plus 2 for deleted. The
    // deletion wins, so the row does not show.
    QTest::newRow("inserted then deleted (6)")
        << packet(fields, {log({2, 0, 4, 2, 0, 2})}, {row(0, 1, "a"), row(6, 2, "b")})
        << view({{1, u"a"_s}});
    // A row inserted and then edited three times: 5 is 4 + 1, 13 is 8 + 4 + 1, and the last, 12,
    // has no 1 because nothing replaces it. Its bitmap 0x08 leaves the name not changed, so "c"
    // has to be fetched from record 3.
    QTest::newRow("chain of 13") << packet(fields, {log({1, 0, 4, 2, 1, 8, 3, 2, 8, 4, 3, 8})},
                                           {row(5, 1, "a"), row(13, 1, "b"), row(13, 1, "c"),
                                            record(12, u8(0x08), u32(1))})
                                 << view({{1, u"c"_s}});
    // The bitmap 0x0A marks both fields not changed, but the entry names no earlier record to take
    // values from, so both come out null.
    QTest::newRow("inserted, every field not changed")
        << packet(fields, {log({2, 0, 4})}, {row(0, 1, "a"), record(4, u8(0x0A))})
        << QList<QVariantList>{{qint64(1), u"a"_s}, {QVariant(), QVariant()}};
    // Without a key the view keeps the order of the records, so the logged Id 2 stays ahead of the
    // untouched Id 1.
    QTest::newRow("status 0 after logged records")
        << packet(fields, {log({1, 0, 4})}, {row(4, 2, "b"), row(0, 1, "a")})
        << view({{2, u"b"_s}, {1, u"a"_s}});
    // The bitmap 0x08 belongs to the slot of Ender, which holds no value of its own. It must not
    // be taken as the state of Rua, and the view has two columns, not three.
    QTest::newRow("ADT, stored row edited")
        << packet({field("Id", 0x00010004), field("Ender", 0x010C0001),
                   field("Rua", 0x00490001, {widthParam(10)})},
                  {log({2, 1, 8})},
                  {record(1, u8(0x08), u32(1) + str("a")), record(8, u8(0x08), u32(1) + str("b"))},
                  2)
        << view({{1, u"b"_s}});
}

void PlatformFilesTest::changeLogStatesGiveTheCurrentView()
{
    guarded([&] {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QVariantList>, rows);
        Table table = read(bytes);
        QCOMPARE(rowsOf(table), rows);

        // Written merged: status 0, only the visible rows, no change log.
        const QByteArray merged = TableWriter::toBytes(table);
        QVERIFY(!merged.contains("CHANGE_LOG"));
        Table back = read(merged);
        QCOMPARE(rowsOf(back), rows);
        // Writing the merged packet a second time must give the same bytes, so merging leaves
        // nothing pending that another save would still change.
        QCOMPARE(TableWriter::toBytes(back), merged);

        // The XML form of the same packet reads the same way.
        Table fromXml = readXml(XmlTableWriter::toBytes(table));
        QCOMPARE(rowsOf(fromXml), rows);
    });
}

void PlatformFilesTest::largeChangeLogMovesTheDataOffset()
{
    guarded([&] {
        // Enough log entries to end the metadata past 65 535 bytes.
        const int count = 6000;
        QList<quint32> log;
        QList<QByteArray> records;
        for (int i = 1; i <= count; ++i) {
            // Each record is a separate insertion without a predecessor, so all 6000 stay visible.
            // The log takes 6000 × 3 × 4 = 72000 bytes, enough by itself to pass the 16-bit limit.
            log << quint32(i) << 0 << 4;
            records.append(record(4, u8(0), u32(quint32(i))));
        }
        QByteArray bytes =
            packet({field("Id", 0x00010004)}, {u32ArrayParam("CHANGE_LOG", log)}, records);
        // The true offset is 72056, which packet() narrows to 6520. As in the large metadata
        // fixture, the properties become 1 and the offset 0.
        bytes.replace(18, 6, u32(1) + u16(0));
        Table table = read(bytes);
        TableCursor cursor(table);
        QCOMPARE(table.rowCount(), count);
        // The last row is the one that proves the start of the records was found: a wrong offset
        // would shift every Id after it.
        cursor.last();
        QCOMPARE(cursor.field(0).integer(), count);
    });
}

void PlatformFilesTest::adtFieldsAreFlattenedAndRebuilt()
{
    guarded([&] {
        QStringList names;
        const QByteArray bytes = fixtures(&names)[names.indexOf(u"ADT"_s)];
        Table table = read(bytes);
        TableCursor cursor(table);
        // The structure itself is not a column. Its children take its name as a prefix, and the
        // cursor addresses them by that whole name.
        QCOMPARE(table.fieldNames(), (QStringList{u"Id"_s, u"Ender.Rua"_s, u"Ender.Num"_s}));
        // Ordered by the key on Rua (field 3 counting the ADT's slot): null first.
        QCOMPARE(rowsOf(table), (QList<QVariantList>{{qint64(1), QVariant(), qint64(5)},
                                                     {qint64(2), u"Alfa"_s, qint64(10)}}));
        cursor.first();
        cursor.edit();
        cursor.field(u"Ender.Rua").setText(u"Beta"_s);
        cursor.post();
        // Rua goes from null to "Beta", so the record's null bits for slot 2 must be cleared while
        // those of Ender's slot stay at not changed.
        const QByteArray written = TableWriter::toBytes(table);
        // Same structure: header, descriptors and key as read.
        const int dataOffset = qFromLittleEndian<quint16>(bytes.constData() + 22);
        // The header can be compared along with the metadata because the edit keeps the number of
        // rows, and with it the record count, the same.
        QCOMPARE(written.left(dataOffset).toHex(' '), bytes.left(dataOffset).toHex(' '));
        Table back = read(written);
        // The edited row now follows the other one, since "Alfa" sorts before "Beta"; while Rua
        // was null it came first.
        QCOMPARE(rowsOf(back), (QList<QVariantList>{{qint64(2), u"Alfa"_s, qint64(10)},
                                                    {qint64(1), u"Beta"_s, qint64(5)}}));
    });
}

// The XML form of a structure: a <FIELD fieldtype="adt"> holding its
// children inside <FIELDS>, nested structures too; children named alone or
// by their whole name; keys counting the structures' columns, as in binary.
void PlatformFilesTest::adtFieldsThroughXml()
{
    guarded([&] {
        const QByteArray xml =
            "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA>"
            "<FIELDS><FIELD attrname=\"Id\" fieldtype=\"i4\"/>"
            "<FIELD attrname=\"Ender\" fieldtype=\"adt\" required=\"true\">"
            "<PARAM Name=\"ORIGIN\" Value=\"C.ENDER\" Type=\"string\" Roundtrip=\"True\"/>"
            "<FIELDS><FIELD attrname=\"Rua\" fieldtype=\"string\" WIDTH=\"20\"/>"
            "<FIELD attrname=\"Ender.Geo\" fieldtype=\"adt\"><FIELDS>"
            "<FIELD attrname=\"Lat\" fieldtype=\"r8\"/></FIELDS></FIELD></FIELDS></FIELD>"
            "<FIELD attrname=\"Obs\" fieldtype=\"string\" WIDTH=\"5\"/></FIELDS>"
            "<PARAMS DEFAULT_ORDER=\"3\"/></METADATA><ROWDATA>"
            "<ROW Id=\"2\" Rua=\"B\" Lat=\"1.5\" Obs=\"x\"/><ROW Id=\"1\" Rua=\"A\"/>"
            "</ROWDATA></DATAPACKET>";
        // Counting the structures, the columns are Id 1, Ender 2, Rua 3, Geo 4, Lat 5 and Obs 6,
        // so DEFAULT_ORDER 3 is Rua. The rows stand in the file as B, A and must be read as A, B.
        // The attributes missing from the second row become nulls.
        Table table = readXml(xml);
        const QStringList names{u"Id"_s, u"Ender.Rua"_s, u"Ender.Geo.Lat"_s, u"Obs"_s};
        const QList<QVariantList> rows{{qint64(1), u"A"_s, QVariant(), QVariant()},
                                       {qint64(2), u"B"_s, 1.5, u"x"_s}};
        QCOMPARE(table.fieldNames(), names);
        // Ordered by Rua: column 3, counting Ender's.
        QCOMPARE(rowsOf(table), rows);

        // To binary: the structures as descriptors, the key as read.
        const QByteArray binary = TableWriter::toBytes(table);
        // Offset 4 of the header is the major version, which is 2 for a packet with structures.
        QCOMPARE(qFromLittleEndian<quint16>(binary.constData() + 4), quint16(2));
        // The low half of a structure's type word counts its direct children. Ender has two, Rua
        // and Geo, since Lat belongs to Geo; Geo has one. The attributes follow the type word,
        // which ties the required mark to Ender.
        QVERIFY(binary.contains(u32(0x010C0002) + u16(FieldDef::Required)));
        QVERIFY(binary.contains(u32(0x010C0001)));
        Table fromBinary = read(binary);
        QCOMPARE(fromBinary.fieldNames(), names);
        QCOMPARE(rowsOf(fromBinary), rows);

        // And back to XML: the same structure, read back the same.
        const QByteArray again = XmlTableWriter::toBytes(fromBinary);
        QVERIFY2(again.contains("<FIELD attrname=\"Ender\" fieldtype=\"adt\" required=\"true\">"
                                "<PARAM Name=\"ORIGIN\""),
                 again.constData());
        // The children are written by their whole names, although the source named Rua and Lat
        // alone. Both spellings must therefore lead to the same field names when read.
        QVERIFY2(again.contains("<FIELD attrname=\"Ender.Geo\" fieldtype=\"adt\"><FIELDS>"
                                "<FIELD attrname=\"Ender.Geo.Lat\" fieldtype=\"r8\"/>"
                                "</FIELDS></FIELD></FIELDS></FIELD>"),
                 again.constData());
        Table back = readXml(again);
        QCOMPARE(back.fieldNames(), names);
        QCOMPARE(rowsOf(back), rows);
        QCOMPARE(TableWriter::toBytes(back).toHex(' '), binary.toHex(' '));
    });

    // A structure without children cannot be stored.
    try {
        // These last two cases expect an exception, so they stand outside guarded(), which would
        // report it as a failure.
        readXml("<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\">"
                "<METADATA><FIELDS><FIELD attrname=\"Id\" fieldtype=\"i4\"/>"
                "<FIELD attrname=\"Vazio\" fieldtype=\"adt\"/></FIELDS><PARAMS/></METADATA>"
                "<ROWDATA/></DATAPACKET>");
        QFAIL("a structure without fields must be refused");
    } catch (const DuvError &error) {
        QVERIFY2(error.message().contains(u"o campo estruturado \"Vazio\" não tem campos"_s),
                 qPrintable(error.message()));
    }
    // Nor can a hostile depth of structures exhaust the reader.
    QByteArray deep = "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\">"
                      "<METADATA><FIELDS>";
    // The structures are opened 20000 times and not closed once. The message about too many
    // structures shows that the depth limit stops the reading before the missing end of the
    // document is noticed.
    for (int i = 0; i < 20000; ++i)
        deep += "<FIELD attrname=\"S\" fieldtype=\"adt\"><FIELDS>";
    try {
        readXml(deep);
        QFAIL("structures nested without end must be refused");
    } catch (const DuvError &error) {
        QVERIFY2(error.message().contains(u"estruturas demais"_s), qPrintable(error.message()));
    }
}

void PlatformFilesTest::xmlParametersOfEveryType()
{
    guarded([&] {
        const QByteArray xml =
            "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET "
            "Version=\"2.0\"><METADATA><FIELDS>"
            "<FIELD attrname=\"Codigo\" fieldtype=\"i4\">"
            "<PARAM Name=\"PROVFLAGS\" Value=\"3\" Type=\"i4\" Roundtrip=\"True\"/>"
            "<PARAM Name=\"ORIGIN\" Value=\"ITENS.CODIGO\" Type=\"string\" Roundtrip=\"True\"/>"
            "</FIELD>"
            "<FIELD attrname=\"Total\" fieldtype=\"r8\">"
            "<PARAM Name=\"SERVER_CALC\" Value=\"TRUE\" Type=\"boolean\" Roundtrip=\"True\"/>"
            "</FIELD>"
            "</FIELDS><PARAMS LCID=\"1046\">"
            "<PARAM Name=\"TABLE_NAME\" Value=\"ITENS\" Type=\"string\"/>"
            "<PARAM Name=\"READONLY\" Value=\"FALSE\" Type=\"boolean\"/>"
            "<PARAM Name=\"DIA\" Value=\"19950202\" Type=\"date\"/>"
            "<PARAM Name=\"HORA\" Value=\"01:05:03000\" Type=\"time\"/>"
            "<PARAM Name=\"QUANDO\" Value=\"19950202T01:05:03000\" Type=\"dateTime\"/>"
            "<PARAM Name=\"TITULO\" Value=\"Pre\xe7o\" Type=\"string.uni\"/>"
            "<PARAM Name=\"CHAVE\" Value=\"AAH/\" Type=\"bin.hex\"/>"
            "</PARAMS></METADATA><ROWDATA><ROW Codigo=\"1\" Total=\"2.5\"/></ROWDATA></DATAPACKET>";
        Table table = readXml(xml);
        const QList<PacketParameter> codigo = table.fieldDefs()[0].parameters();
        // The list holds the PARAM elements in document order. Each value is kept as the bytes the
        // binary form would hold, so an i4 of 3 is four little-endian bytes and Roundtrip sets the
        // top bit of the type word.
        QCOMPARE(codigo.size(), 2);
        QCOMPARE(codigo[0], (PacketParameter{u"PROVFLAGS"_s, 0x80010004, u32(3)}));
        QCOMPARE(codigo[1],
                 (PacketParameter{u"ORIGIN"_s, 0x80490002, u16(13) + "ITENS.CODIGO" + '\0'}));
        QCOMPARE(table.fieldDefs()[1].parameters(),
                 (QList<PacketParameter>{{u"SERVER_CALC"_s, 0x80030002, u16(1)}}));
        const QList<PacketParameter> others = table.otherParameters();
        // LCID was given as an attribute and is not in this list: the seven entries are the PARAM
        // elements.
        QCOMPARE(others.size(), 7);
        QCOMPARE(others[0],
                 (PacketParameter{u"TABLE_NAME"_s, 0x00490002, u16(6) + "ITENS" + '\0'}));
        QCOMPARE(others[1], (PacketParameter{u"READONLY"_s, 0x00030002, u16(0)}));
        // 1995-02-02 is day 728326; 01:05:03 is 3 903 000 ms.
        QCOMPARE(others[2], (PacketParameter{u"DIA"_s, 0x00060004, u32(728326)}));
        QCOMPARE(others[3], (PacketParameter{u"HORA"_s, 0x00070004, u32(3903000)}));
        // A date with time is one double of milliseconds: 728326 × 86400000 + 3903000 =
        // 62927370303000.
        QCOMPARE(others[4], (PacketParameter{u"QUANDO"_s, 0x00080008, f64(62927370303000.0)}));
        // Wide text: UTF-16LE after its length in bytes; bytes after a 4-byte length.
        QCOMPARE(others[5], (PacketParameter{u"TITULO"_s, 0x004A0002,
                                             u16(10) + QByteArray("P\0r\0e\0\xe7\0o\0", 10)}));
        // The type is called bin.hex, but the text is Base64: AAH/ decodes to 00 01 FF. The
        // explicit length is needed because the bytes contain a zero, which would end an ordinary
        // C string.
        QCOMPARE(others[6],
                 (PacketParameter{u"CHAVE"_s, 0x004B0004, u32(3) + QByteArray("\0\x01\xff", 3)}));

        // Written back as XML the same way, in the same places.
        const QByteArray again = XmlTableWriter::toBytes(table);
        // Neighbouring parameters are joined in a single piece with nothing between them, so the
        // search pins their order and adjacency too. The ç must come back as the single byte E7,
        // not as UTF-8.
        for (const char *piece :
             {"<PARAM Name=\"PROVFLAGS\" Value=\"3\" Type=\"i4\" Roundtrip=\"True\"/>"
              "<PARAM Name=\"ORIGIN\" Value=\"ITENS.CODIGO\" Type=\"string\" Roundtrip=\"True\"/>",
              "<PARAM Name=\"SERVER_CALC\" Value=\"TRUE\" Type=\"boolean\" Roundtrip=\"True\"/>",
              "<PARAM Name=\"TABLE_NAME\" Value=\"ITENS\" Type=\"string\"/>"
              "<PARAM Name=\"READONLY\" Value=\"FALSE\" Type=\"boolean\"/>"
              "<PARAM Name=\"DIA\" Value=\"19950202\" Type=\"date\"/>"
              "<PARAM Name=\"HORA\" Value=\"01:05:03000\" Type=\"time\"/>"
              "<PARAM Name=\"QUANDO\" Value=\"19950202T01:05:03000\" Type=\"dateTime\"/>"
              "<PARAM Name=\"TITULO\" Value=\"Pre\xe7o\" Type=\"string.uni\"/>"
              "<PARAM Name=\"CHAVE\" Value=\"AAH/\" Type=\"bin.hex\"/>"})
            QVERIFY2(again.contains(piece), again.constData());
        // And through the binary form.
        Table back = read(TableWriter::toBytes(readXml(again)));
        QCOMPARE(back.fieldDefs()[0].parameters(), codigo);
        QCOMPARE(back.otherParameters(), others);
    });
}

void PlatformFilesTest::xmlShapesOfThePlatformAreRead()
{
    guarded([&] {
        // UTF-8 declaration, odd field names, SQLdateTime with SUBTYPE, fixed
        // with WIDTH/DECIMALS, Ole, RowState values of a change log.
        const QByteArray xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
            "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
            "<FIELD attrname=\"Nome_do_item\" fieldname=\"Nome do item\" fieldtype=\"string\" "
            "WIDTH=\"20\"/>"
            "<FIELD attrname=\"a.b_x_\" fieldname=\"a.b[x]\" fieldtype=\"i4\"/>"
            "<FIELD attrname=\"Pre\xC3\xA7o\" fieldtype=\"fixed\" DECIMALS=\"2\" WIDTH=\"10\"/>"
            "<FIELD attrname=\"Quando\" fieldtype=\"SQLdateTime\" SUBTYPE=\"Formatted\"/>"
            "<FIELD attrname=\"Doc\" fieldtype=\"bin.hex\" SUBTYPE=\"Ole\"/>"
            "</FIELDS><PARAMS CHANGE_LOG=\"1 0 4 2 1 8\"/></METADATA><ROWDATA>"
            "<ROW RowState=\"5\" Nome_do_item=\"x\" a.b_x_=\"1\" Pre\xC3\xA7o=\"1.50\"/>"
            "<ROW RowState=\"12\" Nome_do_item=\"Ma\xC3\xA7\xC3\xA3\" "
            "Quando=\"20200102T03:04:05\"/>"
            "</ROWDATA></DATAPACKET>";
        // The rows use attrname, while the table takes its names from fieldname where there is
        // one. RowState 5 is the inserted row already replaced, and 12 is its edited form.
        Table table = readXml(xml);
        TableCursor cursor(table);
        QCOMPARE(table.fieldNames(),
                 (QStringList{u"Nome do item"_s, u"a.b[x]"_s, u"Preço"_s, u"Quando"_s, u"Doc"_s}));
        // The two ROW elements are two states of a single row, joined by the change log 2 1 8.
        QCOMPARE(table.rowCount(), 1);
        QCOMPARE(cursor.field(0).text(), u"Maçã"_s);
        // The second ROW has no attribute for this field or for Preço. In an edited row that means
        // not changed, so 1 and 1.50 come from the row it replaces.
        QCOMPARE(cursor.field(1).integer(), 1);
        QCOMPARE(cursor.field(2).text(), u"1.50"_s);
        QCOMPARE(cursor.field(3).value().toDateTime().date(), QDate(2020, 1, 2));

        // No XML declaration at all.
        Table bare = readXml("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                             "<FIELD attrname=\"N\" fieldtype=\"i2\"/></FIELDS><PARAMS/></METADATA>"
                             "<ROWDATA><ROW N=\"3\"/></ROWDATA></DATAPACKET>");
        // The cursor is read without a call to first(), so the test relies on a new cursor
        // standing on the first row.
        TableCursor bareCursor(bare);
        QCOMPARE(bareCursor.field(0).integer(), 3);
    });
}

void PlatformFilesTest::foreignTextIsKeptButNotWrittenToBinary()
{
    guarded([&] {
        const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                               "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                               "<FIELD attrname=\"Id\" fieldtype=\"i4\"/>"
                               "<FIELD attrname=\"Nome\" fieldtype=\"string\" WIDTH=\"20\"/>"
                               "</FIELDS><PARAMS/></METADATA><ROWDATA>"
                               "<ROW Id=\"1\" Nome=\"abc\"/>"
                               "<ROW Id=\"2\" Nome=\"\xD0\x9C\xD0\xB8\xD1\x80\"/>"
                               "</ROWDATA></DATAPACKET>";
        Table table = readXml(xml);
        TableCursor cursor(table);
        cursor.last();
        QCOMPARE(cursor.field(u"Nome").text(), u"Мир"_s);
        // Positions in the table count from 0, so this is the second row and the Nome field.
        QCOMPARE(table.textAt(1, 1), u"Мир"_s);

        // Another field of that row edited: the text stays.
        cursor.edit();
        // Posting a change to Id must not push the untouched Nome through a conversion to
        // Windows-1252, which has no Cyrillic letters.
        cursor.field(u"Id").setValue(3);
        cursor.post();
        QCOMPARE(cursor.field(u"Nome").text(), u"Мир"_s);

        // The XML form keeps it.
        Table again = readXml(XmlTableWriter::toBytes(table));
        QCOMPARE(again.textAt(1, 1), u"Мир"_s);

        // The binary form cannot: refused, naming the field and the row.
        try {
            // Writing has to fail as a whole, since replacing the letters would lose the text
            // without notice. The message counts rows from 1, so row position 1 is "linha 2".
            TableWriter::toBytes(table);
            QFAIL("text outside Windows-1252 was written to the binary form");
        } catch (const DuvError &error) {
            QVERIFY2(error.message().contains(u"\"Nome\""_s), qPrintable(error.message()));
            QVERIFY2(error.message().contains(u"linha 2"_s), qPrintable(error.message()));
        }

        // Once the text is mended, the binary form is written.
        cursor.last();
        cursor.edit();
        cursor.field(u"Nome").setText(u"Mir"_s);
        cursor.post();
        // The refused write left the table usable: after the edit the same object is written and
        // read back.
        QCOMPARE(read(TableWriter::toBytes(table)).textAt(1, 1), u"Mir"_s);
    });
}

void PlatformFilesTest::xmlWidthWithUnusualTypeWord()
{
    guarded([&] {
        // WIDTH stored as a 4-byte integer: through XML it keeps value and type.
        const QByteArray bytes =
            packet({field("Nome", 0x00490001, {param("WIDTH", 0x00010004, u32(12))})}, {},
                   {record(0, u8(0), str("abc"))});
        Table table = read(bytes);
        QCOMPARE(table.fieldDefs()[0].width(), 12);
        Table back = readXml(XmlTableWriter::toBytes(table));
        QCOMPARE(back.fieldDefs()[0].width(), 12);
        // The number 12 alone would not be enough: if the XML form dropped the type, WIDTH would
        // come back as a 2-byte value and the packet would be two bytes shorter.
        QCOMPARE(TableWriter::toBytes(back).toHex(' '), bytes.toHex(' '));
    });
}

void PlatformFilesTest::xmlMessagesArePortuguese_data()
{
    QTest::addColumn<QByteArray>("xml");
    const QByteArray good = "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA>"
                            "<FIELDS><FIELD attrname=\"N\" fieldtype=\"i2\"/></FIELDS>"
                            "<PARAMS/></METADATA><ROWDATA><ROW N=\"1\"/></ROWDATA></DATAPACKET>";
    // The closing tag has 13 characters, so cutting 12 leaves a lone "<" at the end.
    QTest::newRow("cut short") << good.left(good.size() - 12);
    // QByteArray(good) makes a copy that can be changed, since replace() works in place and `good`
    // serves the other rows.
    QTest::newRow("tags crossed") << QByteArray(good).replace("</ROWDATA>", "</ROWDAT>");
    QTest::newRow("bad attribute") << QByteArray(good).replace("N=\"1\"", "N=1");
    QTest::newRow("two roots") << good + "<X/>";
    QTest::newRow("bad entity") << QByteArray(good).replace("N=\"1\"", "N=\"&zz;\"");
    QTest::newRow("bad character") << QByteArray(good).replace("N=\"1\"", "N=\"\x01\"");
    QTest::newRow("empty") << QByteArray("   ");
}

void PlatformFilesTest::xmlMessagesArePortuguese()
{
    guarded([&] {
        QFETCH(QByteArray, xml);
        try {
            // The XML reader is called directly and not through readXml(), so each damaged text is
            // sure to reach it, the blank one included.
            XmlTableReader::read(xml, u"t.xml"_s);
            QFAIL("damaged XML was read");
        } catch (const TableFileError &error) {
            const QString detail = error.detail();
            // The test looks for words of English parser messages and does not fix the Portuguese
            // wording, which can change freely. The search is case-sensitive, so a word matches
            // just as it is spelled here.
            for (const char *english : {"Premature", "Expected", "Opening", "tag ", "Invalid",
                                        "Unexpected", "Extra content", "entity", "encountered"})
                QVERIFY2(!detail.contains(QLatin1StringView(english)), qPrintable(detail));
        }
    });
}

// The guiless main creates a QCoreApplication, so the tests need no display. The .moc file is
// included at the end because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(PlatformFilesTest)
#include "PlatformFilesTest.moc"
