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
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <QTimeZone>

#include <limits>

using namespace Qt::Literals::StringLiterals;

/// The XML form of the packet: every kind of field goes binary -> XML ->
/// binary with every value kept, the platform's XML is read, and damaged XML
/// is refused.
class XmlFormatTest : public QObject
{
    Q_OBJECT

private slots:
    void everyFieldTypeRoundTrips();
    void emptyStringSurvives();
    void widthLeftToThePrefixSurvives();
    void widthZeroKeepsTheStoredForm_data();
    void widthZeroKeepsTheStoredForm();
    void oddParametersSurvive();
    void platformStyleXmlIsRead();
    void changeLogInXml();
    void utf8Declaration();
    void kindsWithoutXmlFormAreRefused();
    void damagedXmlIsRefused_data();
    void damagedXmlIsRefused();
    void fileFormIsChosenByContentAndName();
    void attributesAreCountedOutsideValues();

private:
    static Table everyKind();
};

Table XmlFormatTest::everyKind()
{
    Table table({
        FieldDef::string(u"Texto"_s, 40),
        FieldDef(u"Fixo"_s, FieldType::FixedChar, 5),
        FieldDef(u"Largo"_s, FieldType::WideString, 20),
        FieldDef(u"I8"_s, FieldType::ShortInt),
        FieldDef::smallInt(u"I16"_s),
        FieldDef::integer(u"I32"_s),
        FieldDef(u"I64"_s, FieldType::LargeInt),
        FieldDef(u"U8"_s, FieldType::Byte),
        FieldDef(u"U16"_s, FieldType::Word),
        FieldDef(u"U32"_s, FieldType::LongWord),
        FieldDef(u"Auto"_s, FieldType::AutoInc),
        FieldDef::boolean(u"Logico"_s),
        FieldDef::float64(u"Real"_s),
        FieldDef::currency(u"Dinheiro"_s),
        FieldDef(u"Simples"_s, FieldType::Single),
        FieldDef(u"Decimal"_s, FieldType::Bcd, 10, 2),
        FieldDef(u"DecimalFmt"_s, FieldType::FmtBcd, 18, 4),
        FieldDef::date(u"Dia"_s),
        FieldDef::time(u"Hora"_s),
        FieldDef::dateTime(u"Quando"_s),
        FieldDef(u"QuandoSql"_s, FieldType::SqlTimeStamp),
        FieldDef(u"QuandoFuso"_s, FieldType::SqlTimeStampOffset),
        FieldDef(u"Bytes4"_s, FieldType::Bytes, 4),
        FieldDef(u"VarBytes"_s, FieldType::VarBytes, 10),
        FieldDef::memo(u"Obs"_s),
        FieldDef(u"ObsLarga"_s, FieldType::WideMemo),
        FieldDef(u"Imagem"_s, FieldType::Blob),
        FieldDef(u"Nome com espaço"_s, FieldType::Integer),
        FieldDef(u"1ºValor€"_s, FieldType::Integer),
    });
    TableCursor cursor(table);
    QByteArray blob;
    for (int i = 0; i < 256; ++i)
        blob.append(char(i));
    cursor.append();
    const QList<QVariant> values = {
        u"Ação & <x> \"aspas\" 'apóstrofo' €"_s,
        u"AB"_s,
        u"日本語 ünï 𝄞"_s,
        -128,
        -32768,
        std::numeric_limits<qint32>::min(),
        std::numeric_limits<qint64>::min(),
        255,
        65535,
        qint64(std::numeric_limits<quint32>::max()),
        QVariant(),
        true,
        -1.5e-300,
        1234.56,
        0.1,
        u"-12345678.90"_s,
        u"0.0001"_s,
        QDate(1, 1, 1),
        QTime(23, 59, 59, 999),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)),
        QDateTime(QDate(2004, 5, 11), QTime(10, 20, 30, 123)),
        QDateTime(QDate(2006, 3, 1), QTime(8, 0), QTimeZone(-3 * 3600)),
        QByteArray("\x00\x01\xFF\x7F", 4),
        QByteArray("\x00"
                   "abc",
                   4),
        u"linha 1\r\nlinha 2\ttab\rsó CR"_s,
        u"Ω ≈ ç\r\n"_s,
        blob,
        7,
        8,
    };
    for (int k = 0; k < values.size(); ++k)
        cursor.field(k).setValue(values[k]);
    cursor.post();
    cursor.append(); // every field null but the AutoInc
    cursor.post();
    cursor.append();
    cursor.field(u"Quando").setValue(QDate(2004, 5, 11)); // midnight
    cursor.field(u"Real").setValue(std::numeric_limits<double>::infinity());
    cursor.field(u"Logico").setValue(false);
    cursor.field(u"Decimal").setValue(u"0"_s);
    cursor.post();
    return table;
}

void XmlFormatTest::everyFieldTypeRoundTrips()
{
    Table original = everyKind();
    const QByteArray binary = TableWriter::toBytes(original);
    const QByteArray xml = XmlTableWriter::toBytes(TableReader::read(binary, u"a.cds"_s));
    Table back = XmlTableReader::read(xml, u"a.xml"_s);

    QCOMPARE(back.fieldDefs(), original.fieldDefs());
    QCOMPARE(back.rowCount(), original.rowCount());
    for (int row = 0; row < original.rowCount(); ++row) {
        for (int k = 0; k < original.fieldCount(); ++k) {
            const QVariant a = original.valueAt(row, k);
            const QVariant b = back.valueAt(row, k);
            QVERIFY2(a == b && a.isValid() == b.isValid(),
                     qPrintable(u"row %1, %2: %3 / %4"_s.arg(row).arg(original.fieldNames()[k],
                                                                      a.toString(), b.toString())));
        }
    }
    QCOMPARE(TableWriter::toBytes(back).toHex(' '), binary.toHex(' '));

    // The form the platform writes.
    const QString text = QString::fromLatin1(xml);
    QVERIFY(
        xml.startsWith("<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\">"));
    QVERIFY(text.contains(u"<FIELD attrname=\"Texto\" fieldtype=\"string\" WIDTH=\"40\"/>"_s));
    QVERIFY(text.contains(u"<FIELD attrname=\"Dinheiro\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"_s));
    QVERIFY(text.contains(
        u"<FIELD attrname=\"Auto\" fieldtype=\"i4\" readonly=\"true\" SUBTYPE=\"Autoinc\"/>"_s));
    QVERIFY(text.contains(
        u"<FIELD attrname=\"Decimal\" fieldtype=\"fixed\" DECIMALS=\"2\" WIDTH=\"10\"/>"_s));
    QVERIFY(
        text.contains(u"attrname=\"Nome_com_espa\u00E7o\" fieldname=\"Nome com espa\u00E7o\""_s));
    QVERIFY(text.contains(u"<PARAMS AUTOINCVALUE=\"4\"/>"_s));
    QVERIFY(xml.contains(
        "Texto=\"A\xE7\xE3o &amp; &lt;x&gt; &quot;aspas&quot; &apos;ap\xF3strofo&apos; \x80\""));
    QVERIFY(text.contains(u"Largo=\"&#26085;&#26412;&#35486; \u00FCn\u00EF &#119070;\""_s));
    QVERIFY(
        text.contains(u"Dia=\"00010101\" Hora=\"23:59:59999\" Quando=\"99991231T23:59:59999\""_s));
    QVERIFY(text.contains(u"Obs=\"linha 1&#013;&#010;linha 2&#009;tab&#013;s\u00F3 CR\""_s));
    QVERIFY(text.contains(u"Logico=\"TRUE\""_s));
    QVERIFY(text.contains(u"Quando=\"20040511\""_s));
    QVERIFY(text.contains(u"QuandoFuso=\"20060301T08:00:00000-03:00\""_s));
}

void XmlFormatTest::emptyStringSurvives()
{
    using namespace PacketBytes;
    const QByteArray binary = packet({field("Nome", 0x00490001, {widthParam(10)}),
                                      field("Obs", 0x004B0004, {subtypeParam("Text")})},
                                     {}, {u8(0) + u8(0) + QByteArray::fromHex("0100") + u32(0)});
    const QByteArray xml = XmlTableWriter::toBytes(TableReader::read(binary, u"a.cds"_s));
    QVERIFY(xml.contains("<ROW Nome=\"\" Obs=\"\"/>"));
    Table back = XmlTableReader::read(xml, u"a.xml"_s);
    TableCursor backCursor(back);
    QVERIFY(!backCursor.field(0).isNull());
    QVERIFY(!backCursor.field(1).isNull());
    QCOMPARE(TableWriter::toBytes(back), binary);
}

void XmlFormatTest::widthLeftToThePrefixSurvives()
{
    // A string without WIDTH (or with a WIDTH of another type, or one that
    // does not fit) still gets its width in XML, so that the XML reads back:
    // without WIDTH, the widest width its length prefix is written for.
    using namespace PacketBytes;
    const QByteArray binary = packet(
        {field("Livre", 0x00490001),
         field("Outro", 0x00490001, {param("WIDTH", 0x00010004, u32(8))}),
         field("Largo", 0x004A0002, {widthParam(40000)})},
        {}, {u8(0) + u8(0) + str("sem largura") + str("oito") + u16(2) + QByteArray("A\0", 2)});
    Table table = TableReader::read(binary, u"a.cds"_s);
    QCOMPARE(table.fieldDefs()[0].width(), 254);
    QCOMPARE(table.fieldDefs()[1].width(), 8);
    const QByteArray xml = XmlTableWriter::toBytes(table);
    QVERIFY(xml.contains("<FIELD attrname=\"Livre\" fieldtype=\"string\" WIDTH=\"254\"/>"));
    Table back = XmlTableReader::read(xml, u"a.xml"_s);
    TableCursor backCursor(back);
    QCOMPARE(backCursor.field(0).text(), u"sem largura"_s);
    QCOMPARE(back.fieldDefs()[0].typeWord(), table.fieldDefs()[0].typeWord());
    QCOMPARE(backCursor.field(1).text(), u"oito"_s);
    QCOMPARE(back.fieldDefs()[1].parameters(), table.fieldDefs()[1].parameters());
    QCOMPARE(table.fieldDefs()[2].width(), 32767); // 40000 UTF-16 characters do not fit
    QCOMPARE(backCursor.field(2).text(), u"A"_s);
    QCOMPARE(back.fieldDefs()[2].parameters(), table.fieldDefs()[2].parameters());
}

void XmlFormatTest::widthZeroKeepsTheStoredForm_data()
{
    // A WIDTH of 0 states no width: the length prefix is the only width the
    // file gives, and the field takes the widest width written with it.
    using namespace PacketBytes;
    QTest::addColumn<QByteArray>("descriptor");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("width");
    const QByteArray zero = widthParam(0);
    QTest::newRow("string, 1-byte prefix")
        << field("Nome", 0x00490001, {zero}) << str("abc") << 254;
    QTest::newRow("string, 2-byte prefix")
        << field("Nome", 0x00490002, {zero}) << u16(3) + "abc" << 65535;
    QTest::newRow("fixed-char string, 1-byte prefix")
        << field("Nome", 0x00490001, {subtypeParam("FixedChar"), zero}) << str("ab") << 254;
    QTest::newRow("wide string, 1-byte prefix")
        << field("Nome", 0x004A0001, {zero}) << u8(2) + QByteArray("A\0", 2) << 127;
    QTest::newRow("var-bytes, 1-byte prefix")
        << field("Dados", 0x004B0001, {zero}) << u8(2) + "\x01\xFF" << 254;
    QTest::newRow("var-bytes, 2-byte prefix")
        << field("Dados", 0x004B0002, {zero}) << u16(1) + "z" << 65535;
}

void XmlFormatTest::widthZeroKeepsTheStoredForm()
{
    using namespace PacketBytes;
    QFETCH(QByteArray, descriptor);
    QFETCH(QByteArray, value);
    QFETCH(int, width);
    const QByteArray binary = packet({descriptor}, {}, {u8(0) + u8(0) + value});
    const Table table = TableReader::read(binary, u"a.cds"_s);
    QCOMPARE(table.fieldDefs()[0].width(), width);

    // Binary -> XML -> binary: the same field, the same file.
    const Table back = XmlTableReader::read(XmlTableWriter::toBytes(table), u"a.xml"_s);
    QCOMPARE(back.fieldDefs()[0], table.fieldDefs()[0]);
    QCOMPARE(back.valueAt(0, 0), table.valueAt(0, 0));
    QCOMPARE(TableWriter::toBytes(back), binary);
}

void XmlFormatTest::oddParametersSurvive()
{
    // Parameters that cannot be attributes (twice the same name, a SUBTYPE
    // stored with a 1-byte prefix, a WIDTH on fixed bytes) go as <PARAM>
    // elements, and the fields keep their kind.
    using namespace PacketBytes;
    const QByteArray oddSubtype = param("SUBTYPE", 0x00490001, str("Text"));
    const QByteArray binary = packet(
        {field("Dois", 0x00490001, {widthParam(5), widthParam(5)}),
         field("Memo", 0x004B0004, {oddSubtype}), field("Fixo", 0x000B0002, {widthParam(2)})},
        {param("LCID", 0x00010004, u32(1046)), param("LCID", 0x00010004, u32(1033))},
        {u8(0) + u8(0) + str("ab") + u32(3) + "a\r\n" + "xy"});
    Table table = TableReader::read(binary, u"a.cds"_s);
    TableCursor cursor(table);
    QCOMPARE(table.fieldDefs()[1].type(), FieldType::Memo);
    const QByteArray xml = XmlTableWriter::toBytes(table);
    Table back = XmlTableReader::read(xml, u"a.xml"_s);
    TableCursor backCursor(back);
    QCOMPARE(back.fieldDefs()[1].type(), FieldType::Memo);
    QCOMPARE(back.fieldDefs()[1].parameters(), table.fieldDefs()[1].parameters());
    QCOMPARE(back.fieldDefs()[2].type(), FieldType::Bytes);
    QCOMPARE(back.fieldDefs()[2].parameters(), table.fieldDefs()[2].parameters());
    for (int k = 0; k < 3; ++k)
        QCOMPARE(backCursor.value(k), cursor.value(k));
    QCOMPARE(back.localeId(), 1046);
}

void XmlFormatTest::platformStyleXmlIsRead()
{
    const QByteArray xml =
        "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"Insc_Estadual\" fieldtype=\"string\" WIDTH=\"14\"/>"
        "<FIELD attrname=\"Nome_Contato\" fieldname=\"Nome Contato\" fieldtype=\"string\" "
        "WIDTH=\"28\"/>"
        "<FIELD attrname=\"Numero\" fieldtype=\"i4\" required=\"true\"/>"
        "<FIELD attrname=\"Saldo\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
        "<FIELD attrname=\"Inicio\" fieldtype=\"date\"/>"
        "<FIELD attrname=\"Gravado\" fieldtype=\"dateTime\"/>"
        "<FIELD attrname=\"Hora\" fieldtype=\"time\"/>"
        "<FIELD attrname=\"Ativo\" fieldtype=\"boolean\"/>"
        "<FIELD attrname=\"Obs\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\" WIDTH=\"1\"/>"
        "<FIELD attrname=\"Logo\" fieldtype=\"bin.hex\" SUBTYPE=\"Graphics\"/>"
        "</FIELDS><PARAMS DEFAULT_ORDER=\"16385\" UNIQUE_KEY=\"1\" "
        "LCID=\"1046\"/></METADATA><ROWDATA>"
        "<ROW Insc_Estadual=\"18B\" Nome_Contato=\"Jo\xE3o\" Numero=\"12\" Saldo=\"-3.25\" "
        "Inicio=\"20060301\" Gravado=\"20060301T10:20:30123\" Hora=\"10:20:30000\" Ativo=\"TRUE\" "
        "Obs=\"a&#013;&#010;b\" Logo=\"AAEC\"/>"
        "<ROW Insc_Estadual=\"18a\" Numero=\"1\"/>"
        "</ROWDATA></DATAPACKET>\r\n";
    Table table = XmlTableReader::read(xml, u"Contribuintes.xml"_s);
    TableCursor cursor(table);
    QCOMPARE(table.localeId(), 1046);
    QCOMPARE(table.fieldNames()[1], u"Nome Contato"_s);
    QVERIFY(table.fieldDefs()[2].isRequired());
    QCOMPARE(table.fieldDefs()[3].type(), FieldType::Currency);
    QCOMPARE(table.fieldDefs()[8].type(), FieldType::Memo);
    QCOMPARE(table.fieldDefs()[9].type(), FieldType::Blob);
    QCOMPARE(table.indexes().size(), 1);
    QCOMPARE(table.indexes()[0].keys(), (QList<IndexKey>{{u"Insc_Estadual"_s, false, true}}));
    QVERIFY(table.indexes()[0].isUnique());

    cursor.first(); // case-insensitive order: 18a before 18B
    QCOMPARE(cursor.field(0).text(), u"18a"_s);
    QVERIFY(cursor.field(u"Nome Contato").isNull());
    cursor.next();
    QCOMPARE(cursor.field(u"Nome Contato").text(), u"João"_s);
    QCOMPARE(cursor.field(u"Saldo").number(), -3.25);
    QCOMPARE(cursor.field(u"Inicio").value().toDate(), QDate(2006, 3, 1));
    QCOMPARE(cursor.field(u"Gravado").value().toDateTime(),
             QDateTime(QDate(2006, 3, 1), QTime(10, 20, 30, 123), QTimeZone::utc()));
    QCOMPARE(cursor.field(u"Hora").value().toTime(), QTime(10, 20, 30));
    QCOMPARE(cursor.field(u"Ativo").value(), QVariant(true));
    QCOMPARE(cursor.field(u"Obs").text(), u"a\r\nb"_s);
    QCOMPARE(cursor.field(u"Logo").value().toByteArray(), QByteArray("\x00\x01\x02", 3));

    // Written back as XML, read again: the same table.
    Table again = XmlTableReader::read(XmlTableWriter::toBytes(table), u"b.xml"_s);
    QCOMPARE(TableWriter::toBytes(again), TableWriter::toBytes(table));
}

void XmlFormatTest::changeLogInXml()
{
    const QByteArray xml =
        "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"Codigo\" fieldtype=\"string\" WIDTH=\"5\"/>"
        "<FIELD attrname=\"Nome\" fieldtype=\"string\" WIDTH=\"20\"/>"
        "</FIELDS><PARAMS CHANGE_LOG=\"1 0 4 2 1 8 3 0 4 3 0 2\"/></METADATA><ROWDATA>"
        "<ROW RowState=\"5\" Codigo=\"A\" Nome=\"Ana\"/>"
        "<ROW RowState=\"12\" Nome=\"Ana Maria\"/>"
        "<ROW RowState=\"6\" Codigo=\"B\" Nome=\"Bia\"/>"
        "</ROWDATA></DATAPACKET>";
    Table table = XmlTableReader::read(xml, u"a.xml"_s);
    TableCursor cursor(table);
    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(cursor.field(u"Codigo").text(), u"A"_s); // not changed: from the version before
    QCOMPARE(cursor.field(u"Nome").text(), u"Ana Maria"_s);
    const QByteArray merged = XmlTableWriter::toBytes(table);
    QVERIFY(merged.contains("<PARAMS/>"));
    QVERIFY(merged.contains("<ROWDATA><ROW Codigo=\"A\" Nome=\"Ana Maria\"/></ROWDATA>"));
}

void XmlFormatTest::utf8Declaration()
{
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"Nome\" fieldtype=\"string\" WIDTH=\"20\"/></FIELDS><PARAMS/></METADATA>"
        "<ROWDATA><ROW Nome=\"Jo\xC3\xA3o\"/></ROWDATA></DATAPACKET>";
    QCOMPARE(XmlTableReader::read(xml, u"a.xml"_s).textAt(0, 0), u"João"_s);
}

void XmlFormatTest::kindsWithoutXmlFormAreRefused()
{
    Table wide(
        {FieldDef(u"Grande"_s, FieldType::LargeUInt), FieldDef(u"Ext"_s, FieldType::Extended)});
    TableCursor wideCursor(wide);
    wideCursor.append();
    wideCursor.field(0).setValue(std::numeric_limits<quint64>::max());
    wideCursor.field(1).setValue(1.0 / 3.0);
    wideCursor.post();
    Table back = TableFile::fromBytes(TableWriter::toBytes(wide), u"a.cds"_s);
    TableCursor backCursor(back);
    QCOMPARE(backCursor.field(0).value(), QVariant(std::numeric_limits<quint64>::max()));
    QCOMPARE(backCursor.field(1).number(), 1.0 / 3.0); // 80 bits hold a double exactly
    try {
        XmlTableWriter::toBytes(wide);
        QFAIL("a 64-bit unsigned field was written as XML");
    } catch (const TableError &error) {
        QVERIFY(error.message().contains(u"\"Grande\""_s));
    }

    Table control({FieldDef::string(u"Nome"_s, 10)});
    TableCursor controlCursor(control);
    controlCursor.append();
    controlCursor.field(0).setText(u"a\x01b"_s);
    controlCursor.post();
    QVERIFY_THROWS_EXCEPTION(TableError, XmlTableWriter::toBytes(control));
}

void XmlFormatTest::damagedXmlIsRefused_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("detail");
    const QByteArray head = "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\">"
                            "<METADATA><FIELDS><FIELD attrname=\"N\" fieldtype=\"i2\"/>"
                            "<FIELD attrname=\"D\" fieldtype=\"date\"/>"
                            "<FIELD attrname=\"S\" fieldtype=\"string\" WIDTH=\"3\"/>"
                            "<FIELD attrname=\"B\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>"
                            "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    const QByteArray tail = "</ROWDATA></DATAPACKET>";
    auto withRow = [&](const QByteArray &row) { return head + row + tail; };
    const QByteArray good = withRow("<ROW N=\"1\"/>");
    QTest::newRow("cut short") << good.left(good.size() - 10) << u"XML malformado"_s;
    QTest::newRow("not closed") << withRow("<ROW N=\"1\">") << u"XML malformado"_s;
    QTest::newRow("integer too large") << withRow("<ROW N=\"70000\"/>") << u"\"70000\""_s;
    QTest::newRow("impossible date") << withRow("<ROW D=\"20060231\"/>") << u"\"20060231\""_s;
    QTest::newRow("unknown field") << withRow("<ROW X=\"1\"/>") << u"\"X\", que não é campo"_s;
    QTest::newRow("text too long for its prefix")
        << withRow("<ROW S=\"" + QByteArray(300, 'x') + "\"/>") << u"longo demais"_s;
    QTest::newRow("bad base64") << withRow("<ROW B=\"***\"/>") << u"\"***\""_s;
    QTest::newRow("nested rows") << withRow("<ROW N=\"1\"><ROWItens/></ROW>") << u"aninhadas"_s;
    QTest::newRow("unknown field type")
        << QByteArray("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"N\" fieldtype=\"i3\"/>"
                      "</FIELDS></METADATA></DATAPACKET>")
        << u"\"i3\""_s;
    QTest::newRow("string without width")
        << QByteArray("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"N\" fieldtype=\"string\"/>"
                      "</FIELDS></METADATA></DATAPACKET>")
        << u"WIDTH"_s;
    QTest::newRow("rows before fields")
        << QByteArray("<DATAPACKET><ROWDATA/></DATAPACKET>") << u"<ROWDATA> inesperado"_s;
    QTest::newRow("other document") << QByteArray("<html><body/></html>") << u"<DATAPACKET>"_s;
    QTest::newRow("parameter name too long")
        << QByteArray(head).replace("<PARAMS/>", "<PARAMS " + QByteArray(300, 'P') + "=\"1\"/>") +
               tail
        << u"não pode ser gravado"_s;
    QByteArray many;
    for (int i = 0; i < 20000; ++i)
        many += " a" + QByteArray::number(i) + "=\"1\"";
    QTest::newRow("row with thousands of attributes")
        << withRow("<ROW N=\"1\"" + many + "/>")
        << u"a linha 1 tem mais atributos do que a tabela tem campos (4)"_s;
    QTest::newRow("row with one attribute too many")
        << withRow("<ROW N=\"1\"/><ROW RowState=\"4\" N=\"1\" D=\"20060131\" S=\"a\" "
                   "B=\"00\" X=\"1\"/>")
        << u"a linha 2 tem mais atributos do que a tabela tem campos (4)"_s;
    QTest::newRow("element with thousands of attributes")
        << QByteArray(head).replace("<PARAMS/>", "<PARAMS" + many + "/>") + tail
        << u"o elemento <PARAMS> tem mais de 1000 atributos"_s;
    QTest::newRow("broken change log")
        << QByteArray(head).replace("<PARAMS/>", "<PARAMS CHANGE_LOG=\"5 0 4\"/>") + tail
        << u"linha 5, que não existe"_s;
}

void XmlFormatTest::damagedXmlIsRefused()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, detail);
    try {
        TableFile::fromBytes(xml, u"dados.xml"_s);
        QFAIL("damaged XML was read");
    } catch (const TableFileError &error) {
        QVERIFY2(error.message().contains(u"dados.xml"_s), qPrintable(error.message()));
        QVERIFY2(error.detail().contains(detail), qPrintable(error.message()));
    }
}

// The count of a row's attributes, which refuses a row with more than the
// table's fields before the XML reader reads it, counts no "=" or ">" inside
// a value, a comment or a CDATA section; every field and RowState fit.
void XmlFormatTest::attributesAreCountedOutsideValues()
{
    const QByteArray xml =
        "<?xml version=\"1.0\" standalone=\"yes\"?><!-- a=1 b=2 c=3 --><DATAPACKET "
        "Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"N\" fieldtype=\"i2\"/>"
        "<FIELD attrname=\"S\" fieldtype=\"string\" WIDTH=\"20\"/></FIELDS><PARAMS/>"
        "</METADATA><ROWDATA><ROW RowState=\"4\" N=\"1\" S=\"a=b c='d'\"/>"
        "<ROW N='2' S='x=&quot;y&gt;z\"'/><![CDATA[ <ROW a=1 b=2 c=3 d=4> ]]></ROWDATA>"
        "</DATAPACKET>";
    const Table table = TableFile::fromBytes(xml, u"dados.xml"_s);
    QCOMPARE(table.rowCount(), 2);
    QCOMPARE(table.textAt(0, 1), u"a=b c='d'"_s);
    QCOMPARE(table.textAt(1, 1), u"x=\"y>z\""_s);
}

void XmlFormatTest::fileFormIsChosenByContentAndName()
{
    QTemporaryDir dir;
    Table table = everyKind();
    const QString xmlPath = dir.filePath(u"tabela.XML"_s);
    const QString cdsPath = dir.filePath(u"tabela.cds"_s);
    QCOMPARE(TableFile::formatForFileName(xmlPath), TableFormat::Xml);
    QCOMPARE(TableFile::formatForFileName(cdsPath), TableFormat::Binary);
    table.saveToFile(xmlPath, TableFormat::Xml);
    table.saveToFile(cdsPath);
    Table fromXml = Table::fromFile(xmlPath);
    Table fromBinary = Table::fromFile(cdsPath);
    QCOMPARE(TableWriter::toBytes(fromXml), TableWriter::toBytes(fromBinary));
}

QTEST_APPLESS_MAIN(XmlFormatTest)
#include "XmlFormatTest.moc"
