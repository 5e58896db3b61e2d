#include "DuvtoolRun.h"

#include "DemoInstallation.h"
#include "InventoryFixture.h"
#include "TestFiles.h"
#include "TDM.h"
#include "Table.h"
#include "Windows1252.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace inventario;

namespace {

const QString Header = u"Código;Descrição;Tipo;Unidade;Quantidade;Valor unitário\r\n"_s;

/// The rows of the spreadsheet's codes (they begin with "PL"), grid columns.
QStringList sheetRows(const QString &storeFile)
{
    return itemRows(Table::fromFile(storeFile)).filter(QRegularExpression(u"^PL"_s));
}

} // namespace

/// duvtool inventario importar, exportar and copiar on a demo installation.
class InventarioSheetCommandTest : public DuvtoolTestCase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void importsSpreadsheets_data();
    void importsSpreadsheets();
    void exportImportedBack();
    void copiesAnotherMovement_data();
    void copiesAnotherMovement();

private:
    /// A new program folder (with "Dados" and "TXT") for one case.
    QString newProgram();
    QString storeFile(const QString &program) const;

    QTemporaryDir m_dir;
    QString m_duv;
    DemoInstallation::Movement m_movement;
    int m_programs = 0;
};

void InventarioSheetCommandTest::initTestCase()
{
    m_duv = m_dir.filePath(u"DUV"_s);
    QCOMPARE(run({u"demo"_s, m_duv}).code, 0);
    m_movement = DemoInstallation::plan().movements.first();
}

QString InventarioSheetCommandTest::newProgram()
{
    const QString program = m_dir.filePath(u"Programa%1"_s.arg(++m_programs));
    QDir().mkpath(program + u"/Dados"_s);
    QDir().mkpath(program + u"/TXT"_s);
    return program;
}

QString InventarioSheetCommandTest::storeFile(const QString &program) const
{
    return QDir(program).filePath(u"Dados/"_s + m_movement.folderName + u"_Inventario.cds"_s);
}

void InventarioSheetCommandTest::importsSpreadsheets_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QStringList>("stored");

    const QString good = u"PL1;Parafuso;1;UN;2;1,50\r\n"_s;
    const QString storedGood = u"PL1|Parafuso|1|UN|2|1.5"_s;
    const QString bad = u"PL2;Prego;1;UN;abc;1\r\nPL3;Fita;7;UN;-3;1\r\nPL1;De novo;1;UN;1;1\r\n"_s;
    const QStringList badOut{
        u"3:5: Quantidade \"abc\": não é um número (use vírgula para os decimais e ponto só "
        u"entre os milhares, como em \"1.234,56\")."_s,
        u"4:3: Tipo \"7\": Códido do tipo de item deve estar entre 1 e 6."_s,
        u"4:5: Quantidade \"-3\": A quantidade não pode ser zero ou menor."_s,
        u"5:1: Código \"PL1\" repetido no arquivo: já está na linha 2."_s};

    QTest::newRow("every row in") << Windows1252::encode(Header + good) << QStringList() << 0
                                  << QStringList{u"1 novo, 0 substituídos, 0 ignorados (já "
                                                 u"existem), 0 recusados"_s}
                                  << QString() << QStringList{storedGood};
    QTest::newRow("refused rows, the good one stored")
        << Windows1252::encode(Header + good + bad) << QStringList() << 1
        << badOut + QStringList{u"1 novo, 0 substituídos, 0 ignorados (já existem), 3 recusados"_s}
        << QString() << QStringList{storedGood};
    QTest::newRow("refused rows, all or nothing")
        << Windows1252::encode(Header + good + bad) << QStringList{u"--tudo-ou-nada"_s} << 1
        << badOut + QStringList{u"1 novo, 0 substituídos, 0 ignorados (já existem), 3 recusados: "
                                u"nada gravado (tudo ou nada)."_s}
        << QString() << QStringList();
    QTest::newRow("rounded decimals, UTF-8, columns by map")
        << u"a,b,c,d,e,f\nPL1,Parafuso,UN,1,2.0004,1.5\n"_s.toUtf8()
        << QStringList{u"--colunas"_s,
                       u"codigo=1,descricao=b,unidade=3,tipo=4,quantidade=5,valor=6"_s}
        << 0
        << QStringList{u"2:5: Quantidade \"2.0004\" tem 4 casas decimais e o inventário guarda 3: "
                       u"fica "
                       u"2,000 (arredondamento: a metade para cima)."_s,
                       u"1 novo, 0 substituídos, 0 ignorados (já existem), 0 recusados"_s}
        << QString() << QStringList{storedGood};
    const QString summaryOne = u"1 novo, 0 substituídos, 0 ignorados (já existem), 0 recusados"_s;
    QTest::newRow("no type column: one type for every row")
        << Windows1252::encode(u"Código;Descrição;Unidade;Quantidade;Valor\r\n"
                               u"PL1;Parafuso;UN;2;1,50\r\n"_s)
        << QStringList{u"--tipo"_s, u"1"_s} << 0 << QStringList{summaryOne} << QString()
        << QStringList{storedGood};
    QTest::newRow("no type column, no --tipo")
        << Windows1252::encode(u"Código;Descrição;Unidade;Quantidade;Valor\r\n"
                               u"PL1;Parafuso;UN;2;1,50\r\n"_s)
        << QStringList() << 2 << QStringList() << u"um tipo para todas as linhas"_s
        << QStringList();
    // A comma before the decimals everywhere but in a single value would
    // guess the comma: the options say it.
    QTest::newRow("US numbers, separator and mark given")
        << Windows1252::encode(u"PL1,Parafuso,1,UN,\"2\",\"R$ 1.50\"\r\n"
                               u"PL2,Prego,1,UN,\"1,000\",\"R$ 1,629.00\"\r\n"_s)
        << QStringList{u"--separador"_s, u"virgula"_s, u"--decimal"_s, u"ponto"_s} << 0
        << QStringList{u"2 novos, 0 substituídos, 0 ignorados (já existem), 0 recusados"_s}
        << QString() << QStringList{storedGood, u"PL2|Prego|1|UN|1000|1629"_s};
    const QByteArray twins =
        Windows1252::encode(Header + good + u"05;Cola;1;UN;1;1\r\n5;Cola de novo;1;UN;1;1\r\n"_s);
    const QString twinLine = u"4:1: Código \"5\": só os zeros à esquerda o separam de o código "
                             u"\"05\" da linha 3."_s;
    QTest::newRow("codes twin but for leading zeros: nothing stored")
        << twins << QStringList() << 2 << QStringList{twinLine}
        << u"Nada foi gravado: 1 códigos novos só diferem"_s << QStringList();
    QTest::newRow("codes twin but for leading zeros: left out")
        << twins << QStringList{u"--zeros-a-esquerda"_s, u"fora"_s} << 0
        << QStringList{twinLine, u"2 novos, 0 substituídos, 0 ignorados (já existem), 0 "
                                 u"recusados, 1 deixado de fora (zeros à esquerda)"_s}
        << QString() << QStringList{storedGood}; // (and 05, which sheetRows leaves out)
    QTest::newRow("a map naming no column")
        << Windows1252::encode(Header + good) << QStringList{u"--colunas"_s, u"codigo=9"_s} << 2
        << QStringList() << u"Coluna 9 fora do arquivo"_s << QStringList();
    QTest::newRow("empty") << QByteArray() << QStringList() << 2 << QStringList() << u"está vazio"_s
                           << QStringList();
    QTest::newRow("header only") << Windows1252::encode(Header) << QStringList() << 2
                                 << QStringList() << u"só tem o cabeçalho"_s << QStringList();
    QTest::newRow("binary") << QByteArray("\x01\x02\0\x03", 4) << QStringList() << 2
                            << QStringList() << u"não é um arquivo de texto"_s << QStringList();
    QTest::newRow("xlsx") << QByteArray("PK\x03\x04rest") << QStringList() << 2 << QStringList()
                          << u"salve como CSV"_s << QStringList();
}

void InventarioSheetCommandTest::importsSpreadsheets()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, options);
    QFETCH(int, code);
    QFETCH(QStringList, out);
    QFETCH(QString, err);
    QFETCH(QStringList, stored);

    const QString program = newProgram();
    const QString file = QDir(program).filePath(u"itens.csv"_s);
    QFile sheet(file);
    QVERIFY(sheet.open(QIODevice::WriteOnly));
    sheet.write(csv);
    sheet.close();

    const Result r = run(QStringList{u"inventario"_s, u"importar"_s, m_duv, m_movement.registration,
                                     m_movement.period, file, u"--programa"_s, program} +
                         options);
    QCOMPARE(r.code, code);
    QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        lines.last().remove(QDir::toNativeSeparators(file) + u": "_s);
    QCOMPARE(lines, out);
    if (err.isEmpty())
        QCOMPARE(r.err, QString());
    else
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
    QCOMPARE(sheetRows(storeFile(program)), stored);
}

void InventarioSheetCommandTest::exportImportedBack()
{
    const QString program = newProgram();
    const QString file = QDir(program).filePath(u"itens.csv"_s);
    QFile sheet(file);
    QVERIFY(sheet.open(QIODevice::WriteOnly));
    sheet.write(Windows1252::encode(Header + u"PL2;\"Maçã; \"\"fuji\"\"\";6;KG;1.234,5;0,99\r\n"
                                             u"PL1;Parafuso;1;UN;2;1,50\r\n"_s));
    sheet.close();
    const QStringList movement{m_duv, m_movement.registration, m_movement.period, u"--programa"_s,
                               program};
    QCOMPARE(run(QStringList{u"inventario"_s, u"importar"_s} + movement.mid(0, 3) +
                 QStringList{file} + movement.mid(3))
                 .code,
             0);
    const QStringList before = sheetRows(storeFile(program));
    QCOMPARE(before.size(), 2);

    const Result exported = run(QStringList{u"inventario"_s, u"exportar"_s} + movement);
    QCOMPARE(exported.code, 0);
    const QString csv =
        QDir(program).filePath(u"TXT/"_s + m_movement.folderName + u"_Inventario.csv"_s);
    QCOMPARE(exported.out, QDir::toNativeSeparators(csv) + u'\n');
    const QByteArray bytes = TestFiles::readBytes(csv);
    QVERIFY(bytes.startsWith(Windows1252::encode(Header)));
    QVERIFY(bytes.contains(
        Windows1252::encode(u"\r\nPL1;Parafuso;1;UN;2,000;1,50\r\n"
                            u"PL2;\"Maçã; \"\"fuji\"\"\";6;KG;1234,500;0,99\r\n"_s)));

    // Into another program folder: the spreadsheet's rows come back as they were.
    const QString other = newProgram();
    const QStringList otherMovement{
        m_duv, m_movement.registration, m_movement.period, csv, u"--programa"_s,
        other, u"--substituir"_s};
    run(QStringList{u"inventario"_s, u"importar"_s} + otherMovement);
    QCOMPARE(sheetRows(storeFile(other)), before);
}

void InventarioSheetCommandTest::copiesAnotherMovement_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QStringList>("stored");

    const QString summary = u"18042166854104 122005: %1"_s;
    QTest::newRow("codes kept")
        << QStringList() << false << 1
        << u"3:10: Código \"PL3\": Tipo \"\": %1.\n"_s.arg(TDM::checkMessage(3)) +
               summary.arg(u"1 novo, 0 substituídos, 1 ignorado (já existe), 1 recusado\n"_s)
        << QString() << QStringList{u"PL1|Velho|2|CX|9|9"_s, u"PL2|Prego|1|UN|3|0.5"_s};
    QTest::newRow("replaced, zeroed")
        << QStringList{u"--substituir"_s, u"--zerar"_s} << false << 1
        << u"3:10: Código \"PL3\": Tipo \"\": %1.\n"_s.arg(TDM::checkMessage(3)) +
               summary.arg(u"1 novo, 1 substituído, 0 ignorados (já existem), 1 recusado\n"_s)
        << QString() << QStringList{u"PL1|Parafuso|1|UN|0|0"_s, u"PL2|Prego|1|UN|0|0"_s};
    QTest::newRow("all or nothing")
        << QStringList{u"--substituir"_s, u"--tudo-ou-nada"_s} << false << 1
        << u"3:10: Código \"PL3\": Tipo \"\": %1.\n"_s.arg(TDM::checkMessage(3)) +
               summary.arg(u"1 novo, 1 substituído, 0 ignorados (já existem), 1 recusado: nada "
                           u"gravado (tudo ou nada).\n"_s)
        << QString() << QStringList{u"PL1|Velho|2|CX|9|9"_s};
    QTest::newRow("damaged") << QStringList{u"--substituir"_s} << true << 2 << QString()
                             << u"Não foi possível ler o inventário do movimento 18042166854104 "
                                u"de 12/2005"_s
                             << QStringList{u"PL1|Velho|2|CX|9|9"_s};
    QTest::newRow("itself") << QStringList{u"--de"_s, u"18042166854104"_s, u"012006"_s} << false
                            << 2 << QString() << u"próprio movimento aberto"_s
                            << QStringList{u"PL1|Velho|2|CX|9|9"_s};
}

void InventarioSheetCommandTest::copiesAnotherMovement()
{
    QFETCH(QStringList, options);
    QFETCH(bool, damaged);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QStringList, stored);

    const QString program = newProgram();
    const QString ie = u"18042166854104"_s;
    // Last year's inventory, with a row as DUV's import leaves it (no type).
    const QString source = TDM::inventoryFile(program, ie, u"122005"_s);
    {
        ScriptedPrompts prompts;
        ShownStoreEvents events(prompts);
        TDM dm(events, program);
        QVERIFY(TDM::isOpened(dm.open(ie, u"122005"_s)));
        dm.importDone();
        for (const Item &item : {Item{u"PL1"_s, u"Parafuso"_s, u"UN"_s, 2.0, 1.5, u"1"_s},
                                 Item{u"PL2"_s, u"Prego"_s, u"UN"_s, 3.0, 0.5, u"1"_s},
                                 Item{u"PL3"_s, u"Sem tipo"_s, u"UN"_s, 1.0, 1.0, QString()}}) {
            dm.append();
            dm.setText(TDM::Fields::CodProd, item.code);
            dm.setText(TDM::Fields::Desc, item.desc);
            dm.setText(TDM::Fields::Und, item.unit);
            dm.setValue(TDM::Fields::Quant, item.quant);
            dm.setValue(TDM::Fields::VlrUnit, item.value);
            dm.setText(TDM::Fields::CodTipoItem, item.type);
            dm.setValidarItens(false);
            QVERIFY(dm.post());
        }
    }
    if (damaged) {
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not a table at all");
    }
    const QByteArray sourceBytes = TestFiles::readBytes(source);
    // This year's movement, opened (DUV's products imported) with one item.
    const QString file = QDir(program).filePath(u"itens.csv"_s);
    QFile sheet(file);
    QVERIFY(sheet.open(QIODevice::WriteOnly));
    sheet.write(Windows1252::encode(Header + u"PL1;Velho;2;CX;9;9\r\n"_s));
    sheet.close();
    const QStringList movement{m_duv, ie, u"012006"_s};
    QCOMPARE(run(QStringList{u"inventario"_s, u"importar"_s} + movement +
                 QStringList{file, u"--programa"_s, program})
                 .code,
             0);
    const QString target = TDM::inventoryFile(program, ie, u"012006"_s);

    if (!options.contains(u"--de"_s))
        options << u"--de"_s << ie << u"122005"_s;
    const Result r = run(QStringList{u"inventario"_s, u"copiar"_s} + movement +
                         QStringList{u"--programa"_s, program} + options);
    QCOMPARE(r.code, code);
    QCOMPARE(r.out, out);
    if (err.isEmpty())
        QCOMPARE(r.err, QString());
    else
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
    QCOMPARE(sheetRows(target), stored);
    QCOMPARE(TestFiles::readBytes(source), sourceBytes);
}

QTEST_GUILESS_MAIN(InventarioSheetCommandTest)
#include "InventarioSheetCommandTest.moc"
