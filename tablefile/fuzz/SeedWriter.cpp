// Writes the fuzzer's seed corpus: small tables of every kind of field, in
// both forms, with and without indexes, a packet with a change log, and the
// shapes of the platform's own files (ADT fields, keys of 4-byte elements,
// field parameters, change-log states, XML parameters of several types,
// WIDTH 0).
//
//   tablefile_fuzz_seeds FOLDER

#include "Table.h"
#include "TableCursor.h"
#include "TableFile.h"
#include "TableWriter.h"
#include "XmlTableWriter.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTime>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace {

// Replaces a file of the same name. A file that cannot be opened or is written short ends the
// program, so a run that succeeds leaves no partial seed.
void save(const QString &folder, const QString &name, const QByteArray &bytes)
{
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
}

// One row with a value for nearly each kind of field and one row with none, so that both the
// stored forms and the null marks are in the seed.
Table everyKind()
{
    Table table({FieldDef::string(u"Texto"_s, 20),
                 FieldDef(u"Fixo"_s, FieldType::FixedChar, 3),
                 FieldDef(u"Largo"_s, FieldType::WideString, 8),
                 FieldDef(u"I8"_s, FieldType::ShortInt),
                 FieldDef::smallInt(u"I16"_s),
                 FieldDef::integer(u"I32"_s),
                 FieldDef(u"I64"_s, FieldType::LargeInt),
                 FieldDef(u"U16"_s, FieldType::Word),
                 FieldDef(u"Auto"_s, FieldType::AutoInc),
                 FieldDef::boolean(u"B"_s),
                 FieldDef::float64(u"R"_s),
                 FieldDef::currency(u"M"_s),
                 FieldDef(u"S"_s, FieldType::Single),
                 FieldDef(u"D"_s, FieldType::Bcd, 8, 2),
                 FieldDef(u"F"_s, FieldType::FmtBcd, 12, 4),
                 FieldDef::date(u"Dia"_s),
                 FieldDef::time(u"Hora"_s),
                 FieldDef::dateTime(u"Quando"_s),
                 FieldDef(u"Sql"_s, FieldType::SqlTimeStamp),
                 FieldDef(u"Fuso"_s, FieldType::SqlTimeStampOffset),
                 FieldDef(u"By"_s, FieldType::Bytes, 3),
                 FieldDef(u"VB"_s, FieldType::VarBytes, 5),
                 FieldDef::memo(u"Obs"_s),
                 FieldDef(u"WM"_s, FieldType::WideMemo),
                 FieldDef(u"Blob"_s, FieldType::Blob)});
    TableCursor cursor(table);
    cursor.append();
    // Matched to the fields by position, so the two lists must be changed together. Several values
    // sit at or past a limit: -70000 does not fit 16 bits, 1LL << 40 does not fit 32, and 65535 is
    // the largest Word. The empty QVariant falls on the AutoInc field.
    const QList<QVariant> values = {
        u"Ação"_s,
        u"AB"_s,
        u"Ωç"_s,
        -5,
        300,
        -70000,
        1LL << 40,
        65535,
        QVariant(),
        true,
        0.5,
        12.34,
        1.5,
        u"-1.25"_s,
        u"3.1416"_s,
        QDate(2006, 3, 1),
        QTime(1, 2, 3, 4),
        QDateTime(QDate(2006, 3, 1), QTime(5, 6, 7, 8)),
        QDateTime(QDate(2004, 5, 11), QTime(10, 20, 30, 123)),
        QDateTime(QDate(2004, 5, 11), QTime(1, 0), QTimeZone(-3 * 3600)),
        QByteArray("\x01\x02\x03"),
        QByteArray("ab"),
        u"a\r\nb"_s,
        u"Ω\r\n"_s,
        QByteArray("\x00\xFF", 2)};
    for (int k = 0; k < values.size(); ++k)
        cursor.field(k).setValue(values[k]);
    cursor.post();
    // Posted without assigning anything: the row of nulls.
    cursor.append();
    cursor.post();
    return table;
}

// The rows are appended against the order of the index: the keys come as 18004, 18003, 18002,
// 18001, so the seed written from this table exercises the sorting as well.
Table taxpayers()
{
    Table table({FieldDef::string(u"Insc_Estadual"_s, 14), FieldDef::string(u"Nome"_s, 35),
                 FieldDef::integer(u"Numero"_s)});
    TableCursor cursor(table);
    table.addIndex(IndexDef(u"DEFAULT_ORDER"_s, {u"Insc_Estadual"_s},
                            IndexDef::Unique | IndexDef::CaseInsensitive));
    table.setLocaleId(1046);
    for (int i = 0; i < 4; ++i) {
        cursor.append();
        cursor.field(0).setText(u"1800%1"_s.arg(4 - i));
        cursor.field(1).setText(u"Contribuinte %1 Ltda."_s.arg(i));
        cursor.field(2).setValue(i * 10);
        cursor.post();
    }
    return table;
}

// Spelled out by hand rather than made by TableWriter, because the writer merges a change log into
// plain rows and would leave none in the file.
QByteArray changeLogPacket()
{
    // Fields Codigo (string 5) and Nome (string 10): an inserted row, its
    // edited version (Codigo not changed), and an inserted row deleted.
    auto u16 = [](int v) { return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF); };
    // Low half first, so the whole number is little-endian: 0x00490001 becomes 01 00 49 00.
    auto u32 = [&](quint32 v) { return u16(int(v & 0xFFFF)) + u16(int(v >> 16)); };
    // A field descriptor with WIDTH as its single parameter: name length and name, type word,
    // attributes, parameter count, then the parameter with a length, a type word and a 2-byte
    // value of its own.
    auto field = [&](const QByteArray &name, int width) {
        return char(name.size()) + name + u32(0x00490001) + u16(0) + u16(1) + "\x05WIDTH" +
               u32(0x00020002) + u16(width);
    };
    // The log has 12 numbers in triples of record, version replaced and status: (1,0,4) inserted,
    // (2,1,8) replaces record 1, (3,0,4) inserted, (3,0,2) deleted. "\x0A" stands in a literal
    // apart from "CHANGE_LOG" because C is a hexadecimal digit and would be taken into the escape.
    const QByteArray metadata = field("Codigo", 5) + field("Nome", 10) + u16(1) + "\x0A" +
                                "CHANGE_LOG" + u32(0x00820004) + u32(12) + u32(1) + u32(0) +
                                u32(4) + u32(2) + u32(1) + u32(8) + u32(3) + u32(0) + u32(4) +
                                u32(3) + u32(0) + u32(2);
    // The lengths 8, 7 and 8 are given because a zero byte would otherwise end the first and third
    // literal early. The second record has status 0x0C and blank byte 0x02, which marks Codigo as
    // not changed, so only Nome follows: length 4 and "Anas".
    const QByteArray records = QByteArray("\x05\x00\x01"
                                          "A\x03"
                                          "Ana",
                                          8) +
                               QByteArray("\x0C\x02\x04"
                                          "Anas",
                                          7) +
                               QByteArray("\x06\x00\x01"
                                          "B\x03"
                                          "Bia",
                                          8);
    // These header fields take 4 + 2 + 2 + 4 + 2 + 4 + 4 + 2 = 24 bytes, and the last one tells
    // where the records begin. With 121 bytes of metadata that is byte 145.
    return u32(0xBDE01996) + u16(1) + u16(0) + u32(24) + u16(2) + u32(3) + u32(3) +
           u16(24 + int(metadata.size())) + metadata + records;
}

// Little-endian pieces of a packet, for the shapes built byte by byte.
QByteArray le(quint64 value, int size)
{
    QByteArray b;
    // Lowest byte first: le(1046, 4) gives 16 04 00 00. Bits above the requested size are dropped,
    // so the caller picks a size that holds the value.
    for (int i = 0; i < size; ++i)
        b.append(char((value >> (8 * i)) & 0xFF));
    return b;
}

// The length takes one byte, so the text may have at most 255. Rows use it too, for string values
// whose type word ends in 1, the size of their length prefix.
QByteArray named(const QByteArray &name)
{
    return char(name.size()) + name;
}

// The value is appended as it comes. Its bytes must agree with the type word, whose low half gives
// the size of a number or of a length prefix.
QByteArray parameter(const QByteArray &name, quint32 typeWord, const QByteArray &value)
{
    return named(name) + le(typeWord, 4) + value;
}

// The parameter count is taken from the list, so it cannot disagree with what follows. Each entry
// must be complete already, as parameter() or keyArray() returns it.
QByteArray descriptor(const QByteArray &name, quint32 typeWord, const QList<QByteArray> &parameters,
                      int attributes = 0)
{
    QByteArray b = named(name) + le(typeWord, 4) + le(quint64(attributes), 2) +
                   le(quint64(parameters.size()), 2);
    for (const QByteArray &p : parameters)
        b += p;
    return b;
}

// Field, parameter and record counts and the data offset are worked out from the lists. The
// records themselves are not checked against the fields, which lets a seed hold unusual ones. The
// offset has 16 bits, so header and metadata together must stay below 65536 bytes.
QByteArray packetOf(const QList<QByteArray> &fields, const QList<QByteArray> &parameters,
                    const QList<QByteArray> &records, int major = 1)
{
    QByteArray metadata = fields.join() + le(quint64(parameters.size()), 2) + parameters.join();
    return le(0xBDE01996, 4) + le(quint64(major), 2) + le(0, 2) + le(24, 4) +
           le(quint64(fields.size()), 2) + le(quint64(records.size()), 4) + le(3, 4) +
           le(quint64(24 + metadata.size()), 2) + metadata + records.join();
}

// The low half of the type word is the size of one element and the value starts with a 4-byte
// count: keyArray("UNIQUE_KEY", 2, {2}) has type word 0x00820002 and value 01 00 00 00 02 00.
// Elements are field numbers counted from 1, or the numbers of a change log.
QByteArray keyArray(const QByteArray &name, int elementSize, const QList<quint32> &elements)
{
    QByteArray value = le(quint64(elements.size()), 4);
    for (quint32 e : elements)
        value += le(e, elementSize);
    return parameter(name, 0x00820000u | quint32(elementSize), value);
}

/// Shapes of the platform's own files: keys with 4-byte elements beside a
/// unique key, field parameters with the round-trip bit and unknown
/// attribute bits, decimals with leftover bytes, booleans 01 00.
QByteArray platformShapesPacket()
{
    const QByteArray width = parameter("WIDTH", 0x00020002, le(10, 2));
    // The type word of ORIGIN ends in 2, so its text has a 2-byte length; the 5 counts the closing
    // zero of "T.ID". The explicit 5 in the QByteArray is what keeps that zero.
    const QList<QByteArray> fields{
        descriptor("Id", 0x00010004,
                   {parameter("PROVFLAGS", 0x80010004, le(3, 4)),
                    parameter("ORIGIN", 0x80490002, le(5, 2) + QByteArray("T.ID\0", 5))},
                   0x0012),
        descriptor("Nome", 0x00490001, {width, parameter("SERVER_CALC", 0x80030002, le(1, 2))},
                   0x0010),
        descriptor("Ativo", 0x00030002, {}),
        descriptor("Valor", 0x0005000C,
                   {parameter("DECIMALS", 0x00020002, le(4, 2)),
                    parameter("WIDTH", 0x00020002, le(19, 2))})};
    const QByteArray bcd = QByteArray::fromHex("1304000000000001234560001304000000000000");
    // The blank byte holds two bits for each field, the first field lowest. In the second record
    // 0x40 puts 1, null, on the fourth field, Valor, so the record ends after Ativo.
    return packetOf(fields,
                    {keyArray("DEFAULT_ORDER", 4, {1}), keyArray("PRIMARY_KEY", 4, {1}),
                     keyArray("UNIQUE_KEY", 2, {2}), parameter("LCID", 0x00010004, le(1046, 4))},
                    {le(0, 1) + le(0, 1) + le(1, 4) + named("Ana") + le(1, 2) + bcd.left(18),
                     le(0, 1) + le(0x40, 1) + le(2, 4) + named("Bia") + le(0, 2)});
}

/// An ADT field with two children (major version 2), keyed on a child.
QByteArray adtPacket()
{
    // The ADT field counts as a field of its own, directly before its children, so key number 3 is
    // Rua. It stores no bytes: its blank bits are 2 in both records (0x08). The second record has
    // 0x18, which adds 1 for Rua, null, and only Id and Num follow.
    return packetOf({descriptor("Id", 0x00010004, {}), descriptor("Ender", 0x010C0002, {}),
                     descriptor("Rua", 0x00490001, {parameter("WIDTH", 0x00020002, le(20, 2))}),
                     descriptor("Num", 0x00010004, {})},
                    {keyArray("DEFAULT_ORDER", 2, {3})},
                    {le(0, 1) + le(0x08, 1) + le(2, 4) + named("Alfa") + le(10, 4),
                     le(0, 1) + le(0x18, 1) + le(1, 4) + le(5, 4)},
                    2);
}

/// Change-log states: an edited stored row (1, 9, 8), a deleted stored row
/// logged out of record order (2), an inserted row deleted (6), an inserted
/// row with every field "not changed".
QByteArray changeStatesPacket()
{
    const QList<QByteArray> fields{
        descriptor("Id", 0x00010004, {}),
        descriptor("Nome", 0x00490001, {parameter("WIDTH", 0x00020002, le(10, 2))})};
    // Blank byte 0: both fields are stored. The last record is built without this helper because
    // it stores neither.
    auto row = [](int status, int id, const QByteArray &name) {
        return le(quint64(status), 1) + le(0, 1) + le(quint64(id), 4) + named(name);
    };
    // The log reads in triples: 2 replaces 1, 3 replaces 2, then 5 and 4 deleted, 6 inserted and
    // deleted, 7 inserted. Record 4 carries status 0 although the log lists its deletion. In
    // record 7 the blank byte 0x0A is 2 for both fields, so no value follows.
    return packetOf(fields, {keyArray("CHANGE_LOG", 4, {2, 1, 8, 3, 2, 8, 5, 0, 2, 4, 0,
                                                        2, 6, 0, 4, 6, 0, 2, 7, 0, 4})},
                    {row(1, 1, "a"), row(9, 1, "b"), row(8, 1, "c"), row(0, 2, "d"), row(2, 3, "e"),
                     row(6, 4, "f"), le(4, 1) + le(0x0A, 1)});
}

/// Strings and var-bytes whose WIDTH is 0, with a 1-byte and a 2-byte
/// length prefix: the width comes from the prefix.
QByteArray widthZeroPacket()
{
    const QByteArray zero = parameter("WIDTH", 0x00020002, le(0, 2));
    // The low half of each type word is the prefix size, and the row has to match: 03 "abc", then
    // 02 00 "zz", then 01 "x". Three fields need six blank bits, so one blank byte is enough.
    return packetOf({descriptor("Nome", 0x00490001, {zero}),
                     descriptor("Longo", 0x00490002, {zero}),
                     descriptor("Dados", 0x004B0001, {zero})},
                    {}, {le(0, 1) + le(0, 1) + named("abc") + le(2, 2) + "zz" + le(1, 1) + "x"});
}

/// XML of the platform: parameters of several types, UTF-8 text that
/// Windows-1252 cannot hold, field names with spaces and dots.
QByteArray platformXml()
{
    // Rows name their values by attrname, since an XML attribute name cannot hold a space;
    // fieldname carries the real name. Text outside ASCII is written as UTF-8 bytes, whatever
    // encoding the compiler assumes for the source. The second row has no Valor attribute at all.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
           "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
           "<FIELD attrname=\"Codigo\" fieldtype=\"i4\">"
           "<PARAM Name=\"PROVFLAGS\" Value=\"3\" Type=\"i4\" Roundtrip=\"True\"/>"
           "<PARAM Name=\"ORIGIN\" Value=\"T.CODIGO\" Type=\"string\" Roundtrip=\"True\"/>"
           "</FIELD>"
           "<FIELD attrname=\"Nome_do_item\" fieldname=\"Nome do item\" fieldtype=\"string\" "
           "WIDTH=\"20\"><PARAM Name=\"SERVER_CALC\" Value=\"TRUE\" Type=\"boolean\" "
           "Roundtrip=\"True\"/></FIELD>"
           "<FIELD attrname=\"Valor\" fieldtype=\"fixed\" DECIMALS=\"2\" WIDTH=\"10\"/>"
           "</FIELDS><PARAMS DEFAULT_ORDER=\"1\" PRIMARY_KEY=\"1\" LCID=\"1046\">"
           "<PARAM Name=\"READONLY\" Value=\"FALSE\" Type=\"boolean\"/></PARAMS>"
           "</METADATA><ROWDATA>"
           "<ROW Codigo=\"1\" Nome_do_item=\"\xD0\x9C\xD0\xB8\xD1\x80\" Valor=\"1.50\"/>"
           "<ROW RowState=\"4\" Codigo=\"2\" Nome_do_item=\"Ma\xC3\xA7\xC3\xA3\"/>"
           "</ROWDATA></DATAPACKET>";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The program's own name is the first argument, so 2 means exactly one folder.
    if (app.arguments().size() != 2)
        qFatal("usage: tablefile_fuzz_seeds FOLDER");
    const QString folder = app.arguments()[1];
    // Creates parent folders as needed and accepts a folder that exists. If it cannot be made, the
    // first save() ends the program.
    QDir().mkpath(folder);
    const Table kinds = everyKind();
    const Table people = taxpayers();
    save(folder, u"kinds.cds"_s, TableWriter::toBytes(kinds));
    save(folder, u"kinds.xml"_s, XmlTableWriter::toBytes(kinds));
    save(folder, u"taxpayers.cds"_s, TableWriter::toBytes(people));
    save(folder, u"taxpayers.xml"_s, XmlTableWriter::toBytes(people));
    save(folder, u"changelog.cds"_s, changeLogPacket());
    save(folder, u"platform.cds"_s, platformShapesPacket());
    save(folder, u"adt.cds"_s, adtPacket());
    // The XML twin is made by reading the packet and writing it again, so the reader has to accept
    // these bytes: nothing here catches an exception. The binary seed is saved first and does not
    // depend on that conversion. The same holds for the widthzero pair below.
    save(folder, u"adt.xml"_s,
         XmlTableWriter::toBytes(TableFile::fromBytes(adtPacket(), u"adt.cds"_s)));
    save(folder, u"changestates.cds"_s, changeStatesPacket());
    save(folder, u"platform.xml"_s, platformXml());
    save(folder, u"widthzero.cds"_s, widthZeroPacket());
    save(folder, u"widthzero.xml"_s,
         XmlTableWriter::toBytes(TableFile::fromBytes(widthZeroPacket(), u"widthzero.cds"_s)));
    return 0;
}
