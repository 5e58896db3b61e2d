#include "DuvtoolRun.h"

#include "Table.h"
#include "TableCursor.h"
#include "TableWriter.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

using namespace Qt::Literals::StringLiterals;

/// duvtool cds dump and cds convert, run as a user runs them.
class CdsCommandTest : public DuvtoolTestCase
{
    Q_OBJECT

private slots:
    void init();
    void dumpJsonGivesEveryKindOfValue();
    void dumpTextIsReadable();
    void convertRoundTripsAndKeepsBytes();
    void convertMergesChangeLog();
    void errorsAndUsage_data();
    void errorsAndUsage();

private:
    QString write(const QString &name, const QByteArray &bytes);
    static Table taxpayers();

    std::unique_ptr<QTemporaryDir> m_dir;
};

void CdsCommandTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString CdsCommandTest::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

Table CdsCommandTest::taxpayers()
{
    Table table({FieldDef::string(u"Insc_Estadual"_s, 14), FieldDef::integer(u"Numero"_s),
                 FieldDef::float64(u"Saldo"_s), FieldDef(u"Preco"_s, FieldType::Bcd, 10, 2),
                 FieldDef::boolean(u"Ativo"_s), FieldDef::date(u"Inicio"_s),
                 FieldDef::time(u"Hora"_s), FieldDef::dateTime(u"Gravado"_s),
                 FieldDef::memo(u"Obs"_s), FieldDef(u"Logo"_s, FieldType::Blob)});
    TableCursor cursor(table);
    table.addIndex(IndexDef(u"DEFAULT_ORDER"_s, {u"Insc_Estadual"_s},
                            IndexDef::Unique | IndexDef::CaseInsensitive));
    cursor.append();
    cursor.field(0).setText(u"18002"_s);
    cursor.field(1).setValue(12);
    cursor.field(2).setValue(-2.5);
    cursor.field(3).setValue(u"1234,5"_s);
    cursor.field(4).setValue(true);
    cursor.field(5).setValue(QDate(2006, 3, 1));
    cursor.field(6).setValue(QTime(10, 20, 30, 5));
    cursor.field(7).setValue(QDateTime(QDate(2006, 3, 1), QTime(10, 20, 30, 5)));
    cursor.field(8).setText(u"Olá \"mundo\"\r\nsegunda"_s);
    cursor.field(9).setValue(QByteArray("\x00\x01\x02", 3));
    cursor.post();
    cursor.append();
    cursor.field(0).setText(u"18001"_s);
    cursor.post();
    return table;
}

void CdsCommandTest::dumpJsonGivesEveryKindOfValue()
{
    const QString path = write(u"Contribuintes.cds"_s, TableWriter::toBytes(taxpayers()));
    const Result r = run({u"cds"_s, u"dump"_s, path, u"--json"_s});
    QCOMPARE(r.code, 0);
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString() + r.out));

    const QJsonArray fields = json[u"fields"_s].toArray();
    QCOMPARE(fields.size(), 10);
    QCOMPARE(
        fields[0].toObject(),
        (QJsonObject{{u"name"_s, u"Insc_Estadual"_s}, {u"type"_s, u"String"_s}, {u"width"_s, 14}}));
    QCOMPARE(fields[3].toObject()[u"type"_s].toString(), u"BCD"_s);
    const QJsonObject index = json[u"indexes"_s].toArray()[0].toObject();
    QCOMPARE(index[u"name"_s].toString(), u"DEFAULT_ORDER"_s);
    QCOMPARE(index[u"unique"_s].toBool(), true);
    QCOMPARE(index[u"caseInsensitive"_s].toArray(), QJsonArray{u"Insc_Estadual"_s});

    const QJsonArray rows = json[u"rows"_s].toArray();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].toObject()[u"Insc_Estadual"_s].toString(), u"18001"_s); // index order
    QVERIFY(rows[0].toObject()[u"Numero"_s].isNull());
    const QJsonObject full = rows[1].toObject();
    QCOMPARE(full[u"Numero"_s].toInteger(), 12);
    QCOMPARE(full[u"Saldo"_s].toDouble(), -2.5);
    QCOMPARE(full[u"Preco"_s].toDouble(), 1234.5);
    QCOMPARE(full[u"Ativo"_s].toBool(), true);
    QCOMPARE(full[u"Inicio"_s].toString(), u"2006-03-01"_s);
    QCOMPARE(full[u"Hora"_s].toString(), u"10:20:30.005"_s);
    QCOMPARE(full[u"Gravado"_s].toString(), u"2006-03-01T10:20:30.005"_s);
    QCOMPARE(full[u"Obs"_s].toString(), u"Olá \"mundo\"\r\nsegunda"_s);
    QCOMPARE(full[u"Logo"_s].toObject()[u"base64"_s].toString(), u"AAEC"_s);
    QVERIFY(r.out.contains(u"\"Preco\": 1234.50"_s)); // the decimal as stored
}

void CdsCommandTest::dumpTextIsReadable()
{
    const QString path = write(u"Contribuintes.cds"_s, TableWriter::toBytes(taxpayers()));
    const Result r = run({u"cds"_s, u"dump"_s, path});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains(u"Campos: 10\n"_s), qPrintable(r.out));
    QVERIFY(r.out.contains(u"    1  Insc_Estadual  String(14)\n"_s));
    QVERIFY(r.out.contains(u"    4  Preco          BCD(10,2)\n"_s));
    QVERIFY(r.out.contains(
        u"  DEFAULT_ORDER: Insc_Estadual (sem distinção de maiúsculas) - único\n"_s));
    QVERIFY(
        r.out.contains(u"Linhas: 2\nLinha 1\n  Insc_Estadual  18001\n  Numero         (nulo)\n"_s));
    QVERIFY(r.out.contains(u"  Obs            Olá \"mundo\"\\r\\nsegunda\n"_s));
    QVERIFY(r.out.contains(u"  Logo           (3 bytes) 00 01 02\n"_s));
}

void CdsCommandTest::convertRoundTripsAndKeepsBytes()
{
    const QByteArray binary = TableWriter::toBytes(taxpayers());
    const QString cds = write(u"a.cds"_s, binary);
    const QString xml = m_dir->filePath(u"a.xml"_s);
    const QString again = m_dir->filePath(u"b.cds"_s);
    const QString copy = m_dir->filePath(u"c.cds"_s);
    QCOMPARE(run({u"cds"_s, u"convert"_s, cds, xml}).code, 0);
    QFile xmlFile(xml);
    QVERIFY(xmlFile.open(QIODevice::ReadOnly));
    QVERIFY(xmlFile.readAll().startsWith("<?xml version=\"1.0\" standalone=\"yes\"?>"));
    QCOMPARE(run({u"cds"_s, u"convert"_s, xml, again}).code, 0);
    QCOMPARE(run({u"cds"_s, u"convert"_s, cds, copy}).code, 0);
    for (const QString &path : {again, copy}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), binary);
    }
}

void CdsCommandTest::convertMergesChangeLog()
{
    // One field "Nome"; an inserted row, then its edited version (status 4 -> 5, 12).
    auto u16 = [](int v) { return QByteArray(1, char(v & 0xFF)) + char(v >> 8); };
    auto u32 = [&](quint32 v) { return u16(int(v & 0xFFFF)) + u16(int(v >> 16)); };
    const QByteArray descriptor =
        "\x04Nome" + u32(0x00490001) + u16(0) + u16(1) + "\x05WIDTH" + u32(0x00020002) + u16(10);
    const QByteArray log = u16(1) +
                           "\x0A"
                           "CHANGE_LOG" +
                           u32(0x00820004) + u32(6) + u32(1) + u32(0) + u32(4) + u32(2) + u32(1) +
                           u32(8);
    const QByteArray metadata = descriptor + log;
    const QByteArray header = u32(0xBDE01996) + u16(1) + u16(0) + u32(24) + u16(1) + u32(2) +
                              u32(3) + u16(24 + int(metadata.size()));
    const QByteArray records = QByteArray("\x05\x00\x03"
                                          "Ana",
                                          6) +
                               QByteArray("\x0C\x00\x03"
                                          "Bia",
                                          6);
    const QString in = write(u"log.cds"_s, header + metadata + records);
    const QString out = m_dir->filePath(u"merged.cds"_s);
    const Result r = run({u"cds"_s, u"convert"_s, in, out});
    QCOMPARE(r.code, 0);
    const Table merged = Table::fromFile(out);
    QCOMPARE(merged.rowCount(), 1);
    QCOMPARE(merged.textAt(0, 0), u"Bia"_s);
    const Result dump = run({u"cds"_s, u"dump"_s, in, u"--json"_s});
    QVERIFY2(dump.out.contains(u"\"rows\": [\n{\"Nome\": \"Bia\"}]"_s), qPrintable(dump.out));
}

void CdsCommandTest::errorsAndUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("no action") << QStringList{u"cds"_s} << 2 << u"Informe dump ou convert."_s;
    QTest::newRow("unknown action")
        << QStringList{u"cds"_s, u"list"_s} << 2 << u"Ação desconhecida: list"_s;
    QTest::newRow("dump without file")
        << QStringList{u"cds"_s, u"dump"_s} << 2 << u"Informe um arquivo de tabela."_s;
    QTest::newRow("unknown option") << QStringList{u"cds"_s, u"dump"_s, u"x.cds"_s, u"--xml"_s} << 2
                                    << u"Opção desconhecida: --xml"_s;
    QTest::newRow("convert with one file") << QStringList{u"cds"_s, u"convert"_s, u"x.cds"_s} << 2
                                           << u"Informe o arquivo de entrada e o de saída."_s;
    QTest::newRow("missing file") << QStringList{u"cds"_s, u"dump"_s, u"@DIR@/nada.cds"_s} << 1
                                  << u"nada.cds"_s;
    QTest::newRow("damaged file") << QStringList{u"cds"_s, u"dump"_s, u"@DIR@/ruim.cds"_s} << 1
                                  << u"ruim.cds\" não é uma tabela válida ou está danificado"_s;
}

void CdsCommandTest::errorsAndUsage()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    write(u"ruim.cds"_s, QByteArray::fromHex("9619E0BD01000000180000000100"));
    for (QString &arg : args)
        arg.replace(u"@DIR@"_s, m_dir->path());
    const Result r = run(args);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

QTEST_APPLESS_MAIN(CdsCommandTest)
#include "CdsCommandTest.moc"
