/*
 * Checks the binary table format in both directions. Packets are put together from small byte
 * helpers, read through one shared function and inspected through a cursor, and in many tests the
 * table is written again and compared byte for byte. Rows with a change log must come out as the
 * merged current rows, and packets with the same or nearly the same descriptors must not influence
 * one another. Damaged input has to end in an error that names the file, the problem and the exact
 * byte. Two tests are driven by tables of cases from their _data functions.
 */
#include "PacketBytes.h"

#include "Table.h"
#include "TableCursor.h"
#include "TableError.h"
#include "TableFile.h"
#include "TableWriter.h"

#include <QDate>
#include <QDateTime>
#include <QTest>
#include <QTime>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;
using namespace PacketBytes;

/// The binary packet byte by byte: what the writer produces, what the reader
/// accepts and rebuilds (change logs included), and what it refuses.
class BinaryFormatTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order of this list, not in that of the definitions
    // below.
    void writerProducesExactBytes();
    void readsTheBytesBack();
    void emptyStringIsOneZeroByte();
    void lcidParameterAndUnknownParametersSurvive();
    void changeLogIsReadAsCurrentView();
    void changeLogOrderFollowsDefaultIndex();
    void writingMergesTheChangeLog();
    void defaultOrderFlagsAndKeys();
    void bigMetadataDropsDataOffset();
    // Qt Test calls a slot ending in _data by itself and then runs the slot of the same name once
    // for each row it made; the two names must stay paired.
    void damagedFilesAreRefused_data();
    void damagedFilesAreRefused();
    void everyTruncationIsRefused();
    void duplicateKeyInFileIsRefused();
    void sameDescriptorsGiveATableOfItsOwn();
    void otherDescriptorsAreReadForThemselves_data();
    void otherDescriptorsAreReadForThemselves();

private:
    static QList<QByteArray> sevenFieldDescriptors();
    static Table read(const QByteArray &bytes)
    {
        // The name does not refer to a file on disk. It goes into error messages, and the tests of
        // refused input look for it there.
        return TableFile::fromBytes(bytes, u"teste.cds"_s);
    }
};

// Shared by the writing and the reading test, so both speak of the same metadata. The low half of
// a type word is the value's size, 8 for Valor and 2 for Ativo; for the string it is the size of
// the length prefix.
QList<QByteArray> BinaryFormatTest::sevenFieldDescriptors()
{
    return {field("Insc_Estadual", 0x00490001, {widthParam(14)}),
            field("Numero", 0x00010004),
            field("Valor", 0x00040008),
            field("Data", 0x00060004),
            field("Hora", 0x00070004),
            field("Quando", 0x00080008),
            field("Ativo", 0x00030002)};
}

// The expected packet is assembled independently of the reader, so that a mistake made alike in
// reader and writer cannot cancel itself out here.
void BinaryFormatTest::writerProducesExactBytes()
{
    Table table({FieldDef::string(u"Insc_Estadual"_s, 14), FieldDef::integer(u"Numero"_s),
                 FieldDef::float64(u"Valor"_s), FieldDef::date(u"Data"_s),
                 FieldDef::time(u"Hora"_s), FieldDef::dateTime(u"Quando"_s),
                 FieldDef::boolean(u"Ativo"_s)});
    TableCursor cursor(table);
    cursor.append();
    // Written in lower case although the field is Insc_Estadual: looking up a field disregards
    // case.
    cursor.field(u"insc_estadual").setText(u"18012345"_s);
    cursor.field(u"Numero").setValue(42);
    cursor.field(u"Valor").setValue(12.5);
    cursor.field(u"Data").setValue(QDate(1995, 2, 2));
    cursor.field(u"Hora").setValue(QTime(1, 5, 3));
    cursor.field(u"Quando").setValue(QDateTime(QDate(1995, 2, 2), QTime(1, 5, 3)));
    cursor.field(u"Ativo").setValue(true);
    cursor.post();
    // Only Numero is assigned, which leaves the six other fields null and tests a blank bitmap
    // spread over two bytes.
    cursor.append();
    cursor.field(u"Numero").setValue(-1);
    cursor.post();

    const QByteArray descriptors = sevenFieldDescriptors().join();
    // Header, descriptors and the 2-byte parameter count, which is 0 here: the records start right
    // after it.
    const int dataOffset = 24 + int(descriptors.size()) + 2;
    // Numbers are little-endian. After the signature come version 1.0, 24 (0x18) as the header's
    // length, 7 fields, 2 rows and the 4-byte properties, here 3; the 16-bit data offset completes
    // the 24 bytes.
    QByteArray expected = QByteArray::fromHex("9619E0BD"
                                              "0100"
                                              "0000"
                                              "18000000"
                                              "0700"
                                              "02000000"
                                              "03000000") +
                          u16(dataOffset) + descriptors + QByteArray::fromHex("0000");
    // Row 1: status, blank bitmap (7 fields: 2 bytes), then every value.
    expected += QByteArray::fromHex("00"
                                    "0000") +
                str("18012345") + QByteArray::fromHex("2A000000") + f64(12.5) +
                QByteArray::fromHex("061D0B00")   // 1995-02-02 = day 728326
                + QByteArray::fromHex("188E3B00") // 01:05:03.000 = 3 903 000 ms
                + f64(62927370303000.0)           // 728326 * 86400000 + 3903000
                + QByteArray::fromHex("0100");    // true, as the platform writes it
    // Row 2: fields 0, 2, 3 null (byte 0x51), 4, 5, 6 null (0x15); only Numero stored.
    expected += QByteArray::fromHex("00"
                                    "5115"
                                    "FFFFFFFF");

    // Compared as spaced hexadecimal, so that a failure prints bytes one can read.
    QCOMPARE(TableWriter::toBytes(table).toHex(' '), expected.toHex(' '));
}

void BinaryFormatTest::readsTheBytesBack()
{
    // The same two rows the writing test expects, here put together by packet(), which adds the
    // header and the counts.
    const QByteArray bytes =
        packet(sevenFieldDescriptors(), {},
               {QByteArray::fromHex("000000") + str("18012345") + QByteArray::fromHex("2A000000") +
                    f64(12.5) + QByteArray::fromHex("061D0B00188E3B00") + f64(62927370303000.0) +
                    QByteArray::fromHex("0100"),
                QByteArray::fromHex("005115FFFFFFFF")});
    Table table = read(bytes);
    // A new cursor stands on the first row, so the fields can be read without calling first().
    TableCursor cursor(table);
    QCOMPARE(table.rowCount(), 2);
    QCOMPARE(table.fieldCount(), 7);
    QCOMPARE(table.fieldDefs()[0].type(), FieldType::String);
    QCOMPARE(table.fieldDefs()[0].width(), 14);
    QCOMPARE(cursor.field(u"INSC_ESTADUAL").text(), u"18012345"_s);
    QCOMPARE(cursor.field(u"Numero").value(), QVariant(qint64(42)));
    QCOMPARE(cursor.field(u"Valor").number(), 12.5);
    QCOMPARE(cursor.field(u"Data").value().toDate(), QDate(1995, 2, 2));
    QCOMPARE(cursor.field(u"Hora").value().toTime(), QTime(1, 5, 3));
    // The file stores a count of milliseconds with no time zone, and the reader hands it out as
    // UTC. The expected value must say so, or the comparison would depend on the zone of the
    // machine.
    QCOMPARE(cursor.field(u"Quando").value().toDateTime(),
             QDateTime(QDate(1995, 2, 2), QTime(1, 5, 3), QTimeZone::utc()));
    QCOMPARE(cursor.field(u"Ativo").value(), QVariant(true)); // any non-zero value is true
    cursor.next();
    QVERIFY(cursor.field(0).isNull());
    QCOMPARE(cursor.field(0).text(), QString());
    QCOMPARE(cursor.field(u"Numero").integer(), -1);
    QVERIFY(cursor.field(u"Valor").isNull());
    QCOMPARE(cursor.field(u"Valor").number(), 0.0); // a null number reads as zero

    // Written again without changes: the same bytes.
    QCOMPARE(TableWriter::toBytes(table).toHex(' '), bytes.toHex(' '));
}

// Three forms that are easily confused: an empty text is stored as one zero byte with length 1, a
// null only as a blank mark without a value, and a text may carry zero bytes at its end.
void BinaryFormatTest::emptyStringIsOneZeroByte()
{
    const QByteArray bytes = packet({field("Nome", 0x00490001, {widthParam(10)})}, {},
                                    {QByteArray::fromHex("00"
                                                         "00"
                                                         "0100"), // "" (not null)
                                     QByteArray::fromHex("00"
                                                         "01"), // null
                                     QByteArray::fromHex("00"
                                                         "00"
                                                         "03414200")}); // "AB" + 0
    Table table = read(bytes);
    TableCursor cursor(table);
    QVERIFY(!cursor.field(0).isNull());
    QCOMPARE(cursor.field(0).value(), QVariant(QString()));
    cursor.next();
    QVERIFY(cursor.field(0).isNull());
    cursor.next();
    QCOMPARE(cursor.field(0).text(), u"AB"_s); // trailing 0 bytes are not part of the text
    // The third row still has its length of 3: the trailing zero is left out of text() but kept
    // for writing, so an untouched row does not change.
    QCOMPARE(TableWriter::toBytes(table), bytes);

    // Setting empty text stores null, as the platform's string fields do.
    cursor.first();
    // Back on the first row, which held the empty text that was not null; after the edit it is
    // null.
    cursor.edit();
    cursor.field(0).setText(QString());
    cursor.post();
    QVERIFY(cursor.field(0).isNull());
}

void BinaryFormatTest::lcidParameterAndUnknownParametersSurvive()
{
    // Written out byte by byte to check the param() helper itself on the next line: 1033 is
    // 0x0409, so the value is 09 04 00 00.
    const QByteArray lcid =
        QByteArray::fromHex("04") + "LCID" + QByteArray::fromHex("0400010009040000");
    QCOMPARE(lcid, param("LCID", 0x00010004, u32(1033)));
    const QByteArray tableName = param("TABLE_NAME", 0x00490001, str("produto"));
    // The attribute value 0x0004 on Codigo is what makes it required, and the Money subtype turns
    // an 8-byte number into a currency field.
    const QByteArray bytes =
        packet({field("Codigo", 0x00490001,
                      {widthParam(14), param("ORIGIN", 0x00490001, str("PRODUTO.CODIGO")),
                       param("PROVFLAGS", 0x00010004, u32(3))},
                      0x0004),
                field("Preco", 0x00040008, {subtypeParam("Money")})},
               {lcid, tableName},
               {QByteArray::fromHex("00"
                                    "00") +
                str("P1") + f64(9.99)});
    Table table = read(bytes);
    QCOMPARE(table.localeId(), 1033);
    QCOMPARE(table.fieldDefs()[0].isRequired(), true);
    QCOMPARE(table.fieldDefs()[1].type(), FieldType::Currency);
    // WIDTH is counted with ORIGIN and PROVFLAGS: the field keeps its whole parameter list, which
    // the writer needs to give back the same bytes.
    QCOMPARE(table.fieldDefs()[0].parameters().size(), 3);
    // Only TABLE_NAME is left here; LCID has been taken up as the locale of the table.
    QCOMPARE(table.otherParameters().size(), 1);
    QCOMPARE(table.otherParameters()[0].toText(), u"produto"_s);
    QCOMPARE(TableWriter::toBytes(table), bytes);
}

// Records of a table whose change log holds every status combination: a
// stored row edited (1, 8), a stored row deleted (2), an untouched row (0),
// an inserted row edited twice (5, 13, 12), an inserted row (4), and an
// inserted row edited and then deleted (5, 14). Fields: Codigo, Nome, Obs
// (memo). Edited versions leave the memo "not changed" (blank bits 2).
static QList<QByteArray> changeLogRecords()
{
    auto row = [](int status, const QByteArray &codigo, const QByteArray &nome,
                  const QByteArray &obs) {
        // Blank bits: Obs (field 2) is "not changed" when obs is empty.
        const int bitmap = obs.isEmpty() ? 0x20 : 0x00;
        // Two blank bits belong to each field, so Obs, field 2, has bits 4 and 5: 0x20 is the
        // value 2 there, "not changed". A null would be 0x10.
        QByteArray r = u8(status) + u8(bitmap) + str(codigo) + str(nome);
        if (!obs.isEmpty())
            r += u32(quint32(obs.size())) + obs;
        return r;
    };
    // The status is a sum: 1 replaced by a later version, 2 deleted, 4 inserted, 8 a new version
    // of another record. So 13 = 8 + 4 + 1 is an inserted row's version that was itself replaced,
    // and 14 = 8 + 4 + 2 one that was deleted.
    return {
        row(1, "A", "Ana", "obs A"),   // 1: stored, later edited
        row(2, "B", "Bia", "obs B"),   // 2: stored, deleted
        row(0, "C", "Caio", "obs C"),  // 3: untouched
        row(5, "D", "Davi", "obs D"),  // 4: inserted, later edited
        row(4, "E", "Eva", ""),        // 5: inserted, memo never assigned
        row(8, "A", "Ana Maria", ""),  // 6: new version of 1
        row(13, "D", "Davi 2", ""),    // 7: version of 4, edited again
        row(12, "D", "Davi 3", ""),    // 8: version of 7, the latest
        row(5, "F", "Fabio", "obs F"), // 9: inserted, later edited
        row(14, "F", "Fabio 2", ""),   // 10: version of 9, then deleted
    };
}

static QList<quint32> changeLogEntries()
{
    // Nine triples of record, version replaced (0 for none) and status. 6,1,8 makes record 6 the
    // new version of 1; 7,4,8 and 8,7,8 chain three versions of D; record 10 appears twice, as a
    // version of 9 and then as deleted.
    return {4, 0, 4, 5, 0, 4, 6, 1, 8, 2, 0, 2, 7, 4, 8, 8, 7, 8, 9, 0, 4, 10, 9, 8, 10, 0, 2};
}

static QList<QByteArray> changeLogFields()
{
    return {field("Codigo", 0x00490001, {widthParam(10)}),
            field("Nome", 0x00490001, {widthParam(20)}),
            field("Obs", 0x004B0004, {subtypeParam("Text")})};
}

void BinaryFormatTest::changeLogIsReadAsCurrentView()
{
    // Without a DEFAULT_ORDER the surviving records 3, 5, 6 and 8 come in that order. The memo of
    // record 8 is found by going back through 7 to 4, the first version that stores one.
    Table table = read(packet(changeLogFields(), {u32ArrayParam("CHANGE_LOG", changeLogEntries())},
                              changeLogRecords()));
    TableCursor cursor(table);
    QStringList rows;
    for (cursor.first(); !cursor.eof(); cursor.next()) {
        rows << cursor.field(u"Codigo").text() + u'|' + cursor.field(u"Nome").text() + u'|' +
                    (cursor.field(u"Obs").isNull() ? u"<null>"_s : cursor.field(u"Obs").text());
    }
    // Record-number order of the visible versions; memos taken from the
    // versions they replace; an insert's unassigned memo is null.
    QCOMPARE(rows, (QStringList{u"C|Caio|obs C"_s, u"E|Eva|<null>"_s, u"A|Ana Maria|obs A"_s,
                                u"D|Davi 3|obs D"_s}));
    // Merging the log while reading does not count as a change made by the user of the table.
    QVERIFY(!table.isModified());
}

// The same records as before, with an order on field 1, Codigo. A, which came third by record
// number, now comes first.
void BinaryFormatTest::changeLogOrderFollowsDefaultIndex()
{
    // The elements of the two arrays differ in size, 2 bytes for the order and 4 for the log, and
    // the reader has to take each by its own type word.
    Table table = read(packet(
        changeLogFields(),
        {u16ArrayParam("DEFAULT_ORDER", {1}), u32ArrayParam("CHANGE_LOG", changeLogEntries())},
        changeLogRecords()));
    TableCursor cursor(table);
    QStringList codes;
    for (cursor.first(); !cursor.eof(); cursor.next())
        codes << cursor.field(u"Codigo").text();
    QCOMPARE(codes, (QStringList{u"A"_s, u"C"_s, u"D"_s, u"E"_s}));
}

void BinaryFormatTest::writingMergesTheChangeLog()
{
    Table table = read(packet(changeLogFields(), {u32ArrayParam("CHANGE_LOG", changeLogEntries())},
                              changeLogRecords()));
    auto memo = [](const QByteArray &text) { return u32(quint32(text.size())) + text; };
    // The log is gone and each status is 0: the file holds plain rows. The memo of E changes from
    // 0x20, "not changed", to 0x10, null, since no earlier version is left to refer to.
    const QByteArray expected = packet(changeLogFields(), {},
                                       {u8(0) + u8(0) + str("C") + str("Caio") + memo("obs C"),
                                        u8(0) + u8(0x10) + str("E") + str("Eva"), // memo null
                                        u8(0) + u8(0) + str("A") + str("Ana Maria") + memo("obs A"),
                                        u8(0) + u8(0) + str("D") + str("Davi 3") + memo("obs D")});
    QCOMPARE(TableWriter::toBytes(table).toHex(' '), expected.toHex(' '));
}

void BinaryFormatTest::defaultOrderFlagsAndKeys()
{
    // DEFAULT_ORDER on field 2, case-insensitive and descending; UNIQUE_KEY
    // on the same field.
    const QList<QByteArray> fields = {field("Id", 0x00010004),
                                      field("Nome", 0x00490001, {widthParam(10)})};
    // Field numbers count from 1 and the high bits are flags: 0x4000 ignores case, 0x8000 sorts
    // descending, so Nome is stored as 0xC002. UNIQUE_KEY has the bare number 2.
    const QByteArray bytes = packet(
        fields,
        {u16ArrayParam("DEFAULT_ORDER", {2 | 0x4000 | 0x8000}), u16ArrayParam("UNIQUE_KEY", {2})},
        {u8(0) + u8(0) + u32(1) + str("b"), u8(0) + u8(0) + u32(2) + str("A"),
         u8(0) + u8(0) + u32(3) + str("C")});
    Table table = read(bytes);
    TableCursor cursor(table);
    const QList<IndexDef> indexes = table.indexes();
    // One index, not two: a UNIQUE_KEY on the field of the default order makes that index unique.
    QCOMPARE(indexes.size(), 1);
    QCOMPARE(indexes[0].name(), u"DEFAULT_ORDER"_s);
    QVERIFY(indexes[0].isUnique());
    QVERIFY(!indexes[0].isPrimary());
    QCOMPARE(indexes[0].keys(), (QList<IndexKey>{{u"Nome"_s, true, true}}));
    QStringList names;
    for (cursor.first(); !cursor.eof(); cursor.next())
        names << cursor.field(u"Nome").text();
    // The order proves both flags. Descending but minding case would give b, C, A, because small
    // letters have higher codes than capitals.
    QCOMPARE(names, (QStringList{u"C"_s, u"b"_s, u"A"_s}));

    // The key compares without regard to case: "c" is refused.
    cursor.append();
    cursor.field(u"Id").setValue(4);
    cursor.field(u"Nome").setText(u"c"_s);
    QVERIFY_THROWS_EXCEPTION(KeyViolationError, cursor.post());
    // A refused post() leaves the new row open for correction, so the test has to cancel it before
    // the table is written.
    QCOMPARE(cursor.state(), TableCursor::State::Insert);
    cursor.cancel();

    // Rows are written in the index's order; unchanged, the bytes are the same.
    const QByteArray sorted = packet(
        fields,
        {u16ArrayParam("DEFAULT_ORDER", {2 | 0x4000 | 0x8000}), u16ArrayParam("UNIQUE_KEY", {2})},
        {u8(0) + u8(0) + u32(3) + str("C"), u8(0) + u8(0) + u32(1) + str("b"),
         u8(0) + u8(0) + u32(2) + str("A")});
    QCOMPARE(TableWriter::toBytes(table), sorted);
    QCOMPARE(TableWriter::toBytes(read(sorted)), sorted);
}

// The data offset has only 16 bits. The descriptors of 4000 fields push the start of the records
// past 65535, so the writer stores 0 and the reader has to find the records by walking through the
// metadata.
void BinaryFormatTest::bigMetadataDropsDataOffset()
{
    QList<FieldDef> fields;
    for (int i = 0; i < 4000; ++i)
        fields.append(FieldDef::string(u"Campo%1"_s.arg(i, 4, 10, QChar(u'0')), 10));
    Table table(fields);
    TableCursor cursor(table);
    cursor.append();
    // Only the last field is set. Its blank bits are the top pair of byte 999 of the bitmap, so an
    // error of one field or byte would show.
    cursor.field(3999).setText(u"último"_s);
    cursor.post();
    const QByteArray bytes = TableWriter::toBytes(table);
    QVERIFY(bytes.size() > 65536);
    // Bytes 18 to 21 are the properties and 22 to 23 the offset. In a packet with an offset the
    // properties are 3, as in writerProducesExactBytes().
    QCOMPARE(bytes.mid(18, 6).toHex(), QByteArray("010000000000")); // properties 1, offset 0
    Table back = read(bytes);
    TableCursor backCursor(back);
    QCOMPARE(backCursor.field(u"Campo3999").text(), u"último"_s);
    QCOMPARE(TableWriter::toBytes(back), bytes);
}

// Each case gives the bytes, the position the error must report and a piece of its detail text.
// The packets are valid but for one fault, so that the error can come from that fault alone.
void BinaryFormatTest::damagedFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QString>("detail");

    const QByteArray nome = field("Nome", 0x00490001, {widthParam(10)});
    const QByteArray good = packet({nome}, {}, {u8(0) + u8(0) + str("Ana")});
    // Where the parameter count begins. The first record follows 2 bytes later when there are no
    // parameters, and its first value after one status byte and one blank byte more.
    const int descriptorsEnd = 24 + int(nome.size());
    // The four copies below differ from the good packet in one byte: the signature at 0, the major
    // version at 4, the row count at 14 and the data offset at 22.
    QByteArray badSignature = good;
    badSignature[0] = 'X';
    QByteArray version = good;
    version[4] = 9;
    QByteArray badOffset = good;
    badOffset[22] = char(badOffset[22] + 1);
    QByteArray manyRows = good;
    manyRows[14] = 2;

    QTest::newRow("not a table") << QByteArray("texto qualquer") << qint64(0)
                                 << u"não é de uma tabela"_s;
    QTest::newRow("signature") << badSignature << qint64(0) << u"nem binária nem XML"_s;
    QTest::newRow("version") << version << qint64(4) << u"versão 9.0"_s;
    QTest::newRow("data offset") << badOffset << qint64(22) << u"começam no byte"_s;
    // Reported at the end of the file, where the second of the announced rows should have begun.
    QTest::newRow("rows past the end") << manyRows << qint64(good.size()) << u"anuncia 2 linhas"_s;
    QTest::newRow("bytes after the last row")
        << good + "x" << qint64(good.size()) << u"1 bytes depois da última linha"_s;
    // The high half of the type word is 0x0013, which is 19. Faults of a descriptor are reported
    // at byte 24, where the first one starts.
    QTest::newRow("unknown type code")
        << packet({field("Nome", 0x00130004)}, {}, {}) << qint64(24) << u"código de tipo 19"_s;
    QTest::newRow("nested table") << packet({field("Itens", 0x010E0001)}, {}, {}) << qint64(24)
                                  << u"tabela aninhada"_s;
    QTest::newRow("integer of 3 bytes")
        << packet({field("N", 0x00010003)}, {}, {}) << qint64(24) << u"palavra de tipo inválida"_s;
    QTest::newRow("field without name")
        << packet({field("", 0x00010004)}, {}, {}) << qint64(24) << u"não tem nome"_s;
    // Names that differ only in case count as the same, because fields are looked up without
    // regard to it.
    QTest::newRow("two fields of one name")
        << packet({field("Nome", 0x00010004), field("NOME", 0x00010004)}, {}, {}) << qint64(24)
        << u"dois campos chamados"_s;
    // The length byte promises 200 bytes and three follow. The offset is that of the length byte:
    // parameter count, status and blank byte come before it.
    QTest::newRow("string longer than the file")
        << packet({nome}, {}, {u8(0) + u8(0) + u8(200) + "Ana"})
        << qint64(descriptorsEnd + 2 + 1 + 1) << u"passa do fim do arquivo"_s;
    // A length with the highest bit set does not announce bytes; it marks a blob left out of the
    // packet.
    QTest::newRow("blob not fetched")
        << packet({field("Obs", 0x004B0004, {subtypeParam("Text")})}, {},
                  {u8(0) + u8(0) + u32(0x80000010)})
        << qint64(24 + field("Obs", 0x004B0004, {subtypeParam("Text")}).size() + 2 + 1 + 1)
        << u"blob pendente"_s;
    QTest::newRow("date zero") << packet({field("Data", 0x00060004)}, {}, {u8(0) + u8(0) + u32(0)})
                               << qint64(24 + field("Data", 0x00060004).size() + 2 + 1 + 1)
                               << u"dia 0"_s;
    // A day has 86 400 000 milliseconds, so the last time allowed is 86 399 999.
    QTest::newRow("time past midnight")
        << packet({field("Hora", 0x00070004)}, {}, {u8(0) + u8(0) + u32(86400000)})
        << qint64(24 + field("Hora", 0x00070004).size() + 2 + 1 + 1) << u"hora de"_s;
    const QByteArray stamp = field("Quando", 0x00110010);
    QTest::newRow("timestamp past 9999")
        << packet(
               {stamp}, {},
               {u8(0) + u8(0) + u16(10196) + u16(5) + u16(11) + u16(1) + u16(0) + u16(0) + u32(0)})
        << qint64(24 + stamp.size() + 2 + 1 + 1) << u"data inválida (10196-5-11)"_s;
    // Status bits go up to 8, so 15 is the highest sum they can give; 16 is the first value
    // outside it.
    QTest::newRow("unknown row status")
        << packet({nome}, {}, {u8(0x10) + u8(0) + str("Ana")}) << qint64(descriptorsEnd + 2)
        << u"situação desconhecida (16)"_s;
    QTest::newRow("change log not in triples")
        << packet({nome}, {u32ArrayParam("CHANGE_LOG", {1, 0})}, {u8(4) + u8(0) + str("Ana")})
        << qint64(descriptorsEnd + 2) << u"não formam trios"_s;
    QTest::newRow("change log past the rows")
        << packet({nome}, {u32ArrayParam("CHANGE_LOG", {2, 0, 4})}, {u8(4) + u8(0) + str("Ana")})
        << qint64(descriptorsEnd + 2) << u"linha 2, que não existe"_s;
    // Each of the two records names the other as the version it replaces, and both mark Nome as
    // not changed (0x02). Following the versions back to a stored value would never end.
    QTest::newRow("change log loop")
        << packet({nome}, {u32ArrayParam("CHANGE_LOG", {1, 2, 8, 2, 1, 8})},
                  {u8(8) + u8(0x02), u8(9) + u8(0x02)})
        << qint64(descriptorsEnd + 2) << u"impossível"_s;
    // The packet has a single field, and numbering from 1 leaves nothing for number 2.
    QTest::newRow("index on a missing field")
        << packet({nome}, {u16ArrayParam("DEFAULT_ORDER", {2})}, {}) << qint64(descriptorsEnd)
        << u"campo número 2"_s;
    // The type word of LCID promises a 4-byte value and 2 bytes follow. The reported byte is the
    // start of the value: 2 for the count, 5 for the name with its length, 4 for the type word.
    QTest::newRow("parameter past the end")
        << good.left(descriptorsEnd) + u16(1) + name("LCID") + u32(0x00010004) + u16(0)
        << qint64(descriptorsEnd + 2 + 5 + 4) << u"termina no meio"_s;
}

void BinaryFormatTest::damagedFilesAreRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, offset);
    QFETCH(QString, detail);
    // Only TableFileError is caught, so an exception of another type fails the case, even if the
    // file was refused.
    try {
        read(bytes);
        QFAIL("a damaged file was read");
    } catch (const TableFileError &error) {
        QVERIFY2(error.message().contains(u"teste.cds"_s), qPrintable(error.message()));
        QVERIFY2(error.detail().contains(detail), qPrintable(error.message()));
        // The exact byte matters: it is what lets a person find the damage in a hex view.
        QCOMPARE(error.offset(), offset);
        // One period ends the message, after the byte.
        QVERIFY2(error.message().endsWith(u"(byte %1)."_s.arg(offset)),
                 qPrintable(error.message()));
        QVERIFY2(!error.message().contains(u". (byte"_s), qPrintable(error.message()));
    }
}

// The fields mix values with a length prefix and values of fixed size, so the cuts fall inside a
// header, a descriptor, a prefix and a value in turn.
void BinaryFormatTest::everyTruncationIsRefused()
{
    Table table({FieldDef::string(u"Nome"_s, 20), FieldDef::integer(u"N"_s),
                 FieldDef::memo(u"Obs"_s), FieldDef(u"Preco"_s, FieldType::Bcd, 10, 2)});
    TableCursor cursor(table);
    for (int i = 0; i < 3; ++i) {
        cursor.append();
        cursor.field(0).setText(u"Linha %1"_s.arg(i));
        cursor.field(1).setValue(i);
        cursor.field(2).setText(u"observação\r\nsegunda linha"_s);
        cursor.field(3).setValue(u"12,5"_s);
        cursor.post();
    }
    const QByteArray whole = TableWriter::toBytes(table);
    // Starts at 0, the empty file, and stops one byte short of the whole.
    for (qsizetype size = 0; size < whole.size(); ++size) {
        try {
            read(whole.left(size));
            QFAIL(qPrintable(u"a file cut at %1 bytes was read"_s.arg(size)));
        } catch (const TableFileError &error) {
            // An offset equal to size is allowed: it is the point where the next byte was missing.
            QVERIFY(error.offset() >= 0 && error.offset() <= size);
        }
    }
    // The uncut bytes must be readable, or the refusals above would prove nothing.
    QCOMPARE(read(whole).rowCount(), 3);
}

void BinaryFormatTest::sameDescriptorsGiveATableOfItsOwn()
{
    // Two packets of one kind of table, as two movement folders hold them:
    // the same descriptors, other rows and parameters.
    const QList<QByteArray> fields = {field("Nome", 0x00490001, {widthParam(10)}),
                                      field("N", 0x00010004, {}, 0x0004)};
    // Has an order on N, which the second packet lacks; a parameter carried over from one reading
    // to the next would show in the comparison of bytes below.
    const QByteArray first =
        packet(fields, {u16ArrayParam("DEFAULT_ORDER", {2})},
               {u8(0) + u8(0) + str("Bia") + u32(1), u8(0) + u8(0) + str("Ana") + u32(2)});
    const QByteArray second = packet(fields, {}, {u8(0) + u8(0) + str("Caio") + u32(7)});

    Table one = read(first);
    TableCursor oneCursor(one);
    QCOMPARE(oneCursor.field(u"Nome").text(), u"Bia"_s);
    QCOMPARE(one.fieldDefs()[0].width(), 10);
    // What is done to the first table is not seen by the next one.
    oneCursor.append();
    oneCursor.field(u"Nome").setText(u"Davi"_s);
    oneCursor.field(u"N").setValue(3);
    oneCursor.post();

    // The second round reads the packet after the first round has opened a row in its own table,
    // and must again find one row.
    for (int round = 0; round < 2; ++round) {
        Table two = read(second);
        TableCursor twoCursor(two);
        QCOMPARE(two.fieldDefs(), read(first).fieldDefs());
        QVERIFY(two.fieldDefs()[1].isRequired());
        QCOMPARE(two.rowCount(), 1);
        QCOMPARE(twoCursor.field(u"nome").text(), u"Caio"_s);
        QCOMPARE(twoCursor.field(u"N").integer(), 7);
        QCOMPARE(TableWriter::toBytes(two).toHex(' '), second.toHex(' '));
        twoCursor.append();
        // The blank row leaves N null. The rule comes from the attribute 0x0004 in the descriptor,
        // so it has to hold in each table made from it.
        QVERIFY_THROWS_EXCEPTION(TableError, twoCursor.post()); // N is required
        twoCursor.cancel();
    }
    // Two rows read and one appended: reading other tables has left the first one alone.
    QCOMPARE(one.rowCount(), 3);
    QCOMPARE(TableWriter::toBytes(read(first)).toHex(' '), first.toHex(' '));
}

// The definition column lists name, type, width and attributes of each field, as described() joins
// them.
void BinaryFormatTest::otherDescriptorsAreReadForThemselves_data()
{
    QTest::addColumn<QList<QByteArray>>("fields");
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("definition");

    const QByteArray n = field("N", 0x00010004);
    // Values only; the test puts the status and blank bytes in front.
    const QByteArray ana = str("Ana") + u32(5);
    QTest::newRow("the same") << QList<QByteArray>{field("Nome", 0x00490001, {widthParam(10)}), n}
                              << ana << u"Nome String 10 0 | N Integer 0 0"_s;
    QTest::newRow("another width")
        << QList<QByteArray>{field("Nome", 0x00490001, {widthParam(12)}), n} << ana
        << u"Nome String 12 0 | N Integer 0 0"_s;
    // Same length as Nome and different in the last letter, so the descriptors have equal sizes
    // and only their contents tell them apart.
    QTest::newRow("another name") << QList<QByteArray>{field("Nomf", 0x00490001, {widthParam(10)}),
                                                       n}
                                  << ana << u"Nomf String 10 0 | N Integer 0 0"_s;
    QTest::newRow("other attributes")
        << QList<QByteArray>{field("Nome", 0x00490001, {widthParam(10)}, 0x0002), n} << ana
        << u"Nome String 10 2 | N Integer 0 0"_s;
    QTest::newRow("a subtype more")
        << QList<QByteArray>{field("Nome", 0x00490001, {subtypeParam("FixedChar"), widthParam(10)}),
                             n}
        << ana << u"Nome FixedChar 10 0 | N Integer 0 0"_s;
    // The field keeps its name and shrinks to 2 bytes, so the row does too: read as a 4-byte
    // Integer, it would run past the end.
    QTest::newRow("another type") << QList<QByteArray>{field("Nome", 0x00490001, {widthParam(10)}),
                                                       field("N", 0x00010002)}
                                  << str("Ana") + u16(5) << u"Nome String 10 0 | N SmallInt 0 0"_s;
    // Begins with exactly the descriptors of the base table and goes on; the next case stops
    // before them. Comparing only the common part would confuse both with the base.
    QTest::newRow("one field more")
        << QList<QByteArray>{field("Nome", 0x00490001, {widthParam(10)}), n,
                             field("Ativo", 0x00030002)}
        << str("Ana") + u32(5) + u16(1)
        << u"Nome String 10 0 | N Integer 0 0 | Ativo Boolean 0 0"_s;
    QTest::newRow("one field less")
        << QList<QByteArray>{field("Nome", 0x00490001, {widthParam(10)})} << str("Ana")
        << u"Nome String 10 0"_s;
}

void BinaryFormatTest::otherDescriptorsAreReadForThemselves()
{
    QFETCH(QList<QByteArray>, fields);
    QFETCH(QByteArray, row);
    QFETCH(QString, definition);
    const auto described = [](const Table &table) {
        QStringList parts;
        for (const FieldDef &def : table.fieldDefs())
            parts << u"%1 %2 %3 %4"_s.arg(def.name(), fieldTypeName(def.type()))
                         .arg(def.width())
                         .arg(int(def.attributes()));
        return parts.join(u" | "_s);
    };
    // Read right after a table of two fields whose descriptors each of these
    // differs from in one thing, or shares as they begin.
    const QByteArray base =
        packet({field("Nome", 0x00490001, {widthParam(10)}), field("N", 0x00010004)}, {},
               {u8(0) + u8(0) + str("Bia") + u32(1)});
    QCOMPARE(described(read(base)), u"Nome String 10 0 | N Integer 0 0"_s);
    // One blank byte of 0 serves up to four fields, and no case here has more than three.
    const QByteArray bytes = packet(fields, {}, {u8(0) + u8(0) + row});
    Table table = read(bytes);
    QCOMPARE(described(table), definition);
    QCOMPARE(TableCursor(table).field(0).text(), u"Ana"_s);
    QCOMPARE(TableWriter::toBytes(table).toHex(' '), bytes.toHex(' '));
    // The base once more, now after the differing packet: what was just read must not stay behind
    // in its definition either.
    QCOMPARE(described(read(base)), u"Nome String 10 0 | N Integer 0 0"_s);
}

// The order ignores case (0x4000), so 18ab and 18AB are one key. The key is checked while the file
// is read, not first when a row is posted.
void BinaryFormatTest::duplicateKeyInFileIsRefused()
{
    const QByteArray bytes =
        packet({field("Insc_Estadual", 0x00490001, {widthParam(14)})},
               {u16ArrayParam("DEFAULT_ORDER", {1 | 0x4000}), u16ArrayParam("UNIQUE_KEY", {1})},
               {u8(0) + u8(0) + str("18ab"), u8(0) + u8(0) + str("18AB")});
    try {
        read(bytes);
        QFAIL("a file breaking its unique key was read");
    } catch (const KeyViolationError &error) {
        // The error is the one a refused post() raises, but here its message also has to name the
        // file and the key concerned.
        QVERIFY2(error.message().contains(u"teste.cds"_s), qPrintable(error.message()));
        QVERIFY2(error.message().contains(u"18ab"_s), qPrintable(error.message()));
    }
}

// The APPLESS form runs the tests without creating an application object; these tests need no
// event loop.
QTEST_APPLESS_MAIN(BinaryFormatTest)
#include "BinaryFormatTest.moc"
