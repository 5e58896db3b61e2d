// Writes the fuzzer's seed corpus: small tables of every kind of field, in
// both forms, with and without indexes, and a packet with a change log.
//
//   tablefile_fuzz_seeds FOLDER

#include "Table.h"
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

void save(const QString &folder, const QString &name, const QByteArray &bytes)
{
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
}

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
    table.append();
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
        table.field(k).setValue(values[k]);
    table.post();
    table.append();
    table.post();
    return table;
}

Table taxpayers()
{
    Table table({FieldDef::string(u"Insc_Estadual"_s, 14), FieldDef::string(u"Nome"_s, 35),
                 FieldDef::integer(u"Numero"_s)});
    table.addIndex(IndexDef(u"DEFAULT_ORDER"_s, {u"Insc_Estadual"_s},
                            IndexDef::Unique | IndexDef::CaseInsensitive));
    table.setLocaleId(1046);
    for (int i = 0; i < 4; ++i) {
        table.append();
        table.field(0).setText(u"1800%1"_s.arg(4 - i));
        table.field(1).setText(u"Contribuinte %1 Ltda."_s.arg(i));
        table.field(2).setValue(i * 10);
        table.post();
    }
    return table;
}

QByteArray changeLogPacket()
{
    // Fields Codigo (string 5) and Nome (string 10): an inserted row, its
    // edited version (Codigo not changed), and an inserted row deleted.
    auto u16 = [](int v) { return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF); };
    auto u32 = [&](quint32 v) { return u16(int(v & 0xFFFF)) + u16(int(v >> 16)); };
    auto field = [&](const QByteArray &name, int width) {
        return char(name.size()) + name + u32(0x00490001) + u16(0) + u16(1) + "\x05WIDTH" +
               u32(0x00020002) + u16(width);
    };
    const QByteArray metadata = field("Codigo", 5) + field("Nome", 10) + u16(1) + "\x0A" +
                                "CHANGE_LOG" + u32(0x00820004) + u32(12) + u32(1) + u32(0) +
                                u32(4) + u32(2) + u32(1) + u32(8) + u32(3) + u32(0) + u32(4) +
                                u32(3) + u32(0) + u32(2);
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
    return u32(0xBDE01996) + u16(1) + u16(0) + u32(24) + u16(2) + u32(3) + u32(3) +
           u16(24 + int(metadata.size())) + metadata + records;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2)
        qFatal("usage: tablefile_fuzz_seeds FOLDER");
    const QString folder = app.arguments()[1];
    QDir().mkpath(folder);
    const Table kinds = everyKind();
    const Table people = taxpayers();
    save(folder, u"kinds.cds"_s, TableWriter::toBytes(kinds));
    save(folder, u"kinds.xml"_s, XmlTableWriter::toBytes(kinds));
    save(folder, u"taxpayers.cds"_s, TableWriter::toBytes(people));
    save(folder, u"taxpayers.xml"_s, XmlTableWriter::toBytes(people));
    save(folder, u"changelog.cds"_s, changeLogPacket());
    return 0;
}
