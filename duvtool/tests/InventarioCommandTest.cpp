/*
 * Runs the inventario, locate and validar commands of duvtool on an installation that the demo
 * command writes, and checks exit codes, both output streams and the files left on disk. One
 * temporary folder holds everything: the DUV folder, a shared program folder, and separate program
 * folders for tests that need a first import or alter the store. initTestCase must succeed first,
 * since it writes the DUV and picks the movement whose product count the expected sizes derive
 * from. Some tests also open the same store in this process through TDM, to compare, alter or hold
 * it; it must be closed before a command runs successfully.
 */
#include "DuvtoolRun.h"

#include "DemoInstallation.h"
#include "ExactDecimal.h"
#include "InventoryBook.h"
#include "InventoryPrintout.h"
#include "InventoryTotals.h"
#include "ScriptedPrompts.h"
#include "TDM.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace inventario;

namespace {

// A file that cannot be opened gives the text "<missing>" and not empty bytes, so a comparison can
// tell a lost file from an empty one. In record74Sum that text has no line starting with 74 and
// counts as zero items.
QByteArray readBytes(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

/// The number of records 74 of a text file and the sum of their values
/// (columns 38-50, two implied decimals), in Brazilian form.
QString record74Sum(const QByteArray &bytes)
{
    // Split at the line feed alone, each line keeps its carriage return at the end, which does not
    // shift the columns counted from the left.
    int items = 0;
    ExactDecimal sum;
    for (const QByteArray &line : bytes.split('\n')) {
        if (!line.startsWith("74"))
            continue;
        ++items;
        // Column 38 is index 37. Appending E-2 places the two implied decimals without floating
        // point: "0000000012345" becomes "0000000012345E-2", that is 123.45.
        sum += *ExactDecimal::parse(QString::fromLatin1(line.mid(37, 13)) + u"E-2"_s);
    }
    return u"%1 itens, valor total %2"_s.arg(brazilianCount(items), brazilianMoney(sum));
}

} // namespace

/// duvtool inventario on a demo installation written by duvtool demo.
class InventarioCommandTest : public DuvtoolTestCase
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the test functions and runs none of them if it fails.
    void initTestCase();
    void writesTheFiscalTextFile();
    void writesThePrintout();
    void totalsAreTheFilesRecord74Values();
    void writesTheBook();
    // Qt Test calls the _data function first, then the function of the same name once for each
    // row.
    void locateReadsTheFileFieldByField_data();
    void locateReadsTheFileFieldByField();
    void refusals_data();
    void refusals();
    void validarCountsTheRecords();
    void everyDemoFileChecksWithoutAnErro();
    void movementOpenElsewhereIsRefused();
    void lineEndInAnItemFailsAndWritesNothing();
    void unfinishedImportIsDoneAgainOnRequest();

private:
    QStringList gerar(const QStringList &extra = {});
    /// gerar and imprimir of the movement with another program folder (made
    /// here with its "Dados" and "TXT").
    QList<QStringList> bothCommands(const QString &program, const QStringList &extra = {});

    // Deleted with its contents when the test object goes, so each test gives its files and
    // program folders names of their own in it.
    QTemporaryDir m_dir;
    QString m_duv;
    // Shared by the tests that use gerar() unchanged; the store imported by the first of them is
    // found again by the later ones.
    QString m_program;
    DemoInstallation::Movement m_movement;
};

// The order matters to refusals(), which replaces arguments by index: 2 is the DUV folder, 3 the
// registration, 4 the period, 5 the inventory date, 6 the month and 7 the year. The extra options
// go last, so they leave these positions alone.
QStringList InventarioCommandTest::gerar(const QStringList &extra)
{
    return QStringList{u"inventario"_s,   u"gerar"_s,      m_duv,  m_movement.registration,
                       m_movement.period, u"31/12/2005"_s, u"1"_s, u"2006"_s,
                       u"--programa"_s,   m_program} +
           extra;
}

QList<QStringList> InventarioCommandTest::bothCommands(const QString &program,
                                                       const QStringList &extra)
{
    // mkpath also succeeds on folders that exist, so a test may call this twice for one program
    // folder, with and without extra options.
    QDir().mkpath(program + u"/Dados"_s);
    QDir().mkpath(program + u"/TXT"_s);
    QStringList gerarHere = gerar(extra);
    // Only the value after --programa is swapped; the other arguments stay those of gerar(). The
    // list returned has gerar first and imprimir second, an order the callers rely on when they
    // take first() or pair two lists by index.
    gerarHere[gerarHere.indexOf(u"--programa"_s) + 1] = program;
    return {gerarHere, QStringList{u"inventario"_s, u"imprimir"_s, m_duv, m_movement.registration,
                                   m_movement.period, u"--programa"_s, program} +
                           extra};
}

void InventarioCommandTest::initTestCase()
{
    m_duv = m_dir.filePath(u"DUV"_s);
    m_program = m_dir.filePath(u"Inventario"_s);
    // The folders are made here, before any command is given this program folder.
    QVERIFY(QDir().mkpath(m_program + u"/Dados"_s));
    QVERIFY(QDir().mkpath(m_program + u"/TXT"_s));
    const Result demo = run({u"demo"_s, m_duv});
    QCOMPARE(demo.code, 0);
    // The first movement of the plan serves nearly all tests. Its registration, period, folder
    // name and product count come from the same plan the expectations are computed from, so no
    // count is fixed in the tests.
    m_movement = DemoInstallation::plan().movements.first();
}

void InventarioCommandTest::writesTheFiscalTextFile()
{
    const Result r = run(gerar());
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString path =
        QDir(m_program).filePath(u"TXT/"_s + m_movement.folderName + u"_Inventario.txt"_s);
    // The file, its totals, then the whole-file check's count.
    const QStringList out = r.out.split(u'\n');
    // Three lines of output and the empty piece that split leaves after the last line end.
    QCOMPARE(out.size(), 4);
    QCOMPARE(out[0], QDir::toNativeSeparators(path));
    // The sum is computed afresh from the bytes on disk, so the printed total is checked against
    // what was really written.
    QCOMPARE(out[1], u"Total do arquivo: "_s + record74Sum(readBytes(path)));
    QVERIFY2(out[2].startsWith(u"Conferência do arquivo: "_s), qPrintable(r.out));
    // What the window would list before writing, on standard error; the
    // file is written all the same (12/2005's movement, written as 01/2006).
    QVERIFY2(r.err.contains(u"pontos a ver no arquivo (gravado assim mesmo):"_s) &&
                 r.err.contains(u"O período fiscal escolhido (01/2006) não é o do movimento"_s),
             qPrintable(r.err));
    // Besides the text file, the run must leave the movement's store in Dados; the second run
    // below depends on it to import nothing.
    QVERIFY(QFileInfo::exists(
        QDir(m_program).filePath(u"Dados/"_s + m_movement.folderName + u"_Inventario.cds"_s)));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.endsWith("\r\n"));
    // The file ends in a line end, so the last piece is empty and is dropped before the lines are
    // counted.
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast();
    const int n = m_movement.products;
    // One record 10, one 11, a 74 and a 75 for each product, and one 90: with 5 products, 2 * 5 +
    // 3 = 13 lines.
    QCOMPARE(lines.size(), 2 * n + 3);
    // Lengths without the line end; the loop takes the carriage return off before it compares.
    const QMap<QByteArray, int> lengths = {
        {"10", 127}, {"11", 126}, {"74", 146}, {"75", 146}, {"90", 126}};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // With 5 products, index 0 is record 10, 1 is record 11, 2 to 6 are records 74, 7 to 11
        // records 75 and 12 is record 90. The last line is tested before the fall-through to 75,
        // or record 90 would be expected to be one more 75.
        const QByteArray expectedType = i == 0                  ? "10"
                                        : i == 1                ? "11"
                                        : i == lines.size() - 1 ? "90"
                                        : i < n + 2             ? "74"
                                                                : "75";
        QVERIFY(lines[i].endsWith('\r'));
        const QByteArray line = lines[i].chopped(1);
        QCOMPARE(line.left(2), expectedType);
        QCOMPARE(line.size(), lengths.value(expectedType));
    }
    // Columns 31-60 of record 90 hold three groups of a two-digit type and an eight-digit count.
    // With 5 products they read 7400000005, 7500000005 and 9900000013; the 99 group counts every
    // line of the file, record 90 included.
    QCOMPARE(lines.last().mid(30, 30), u"74%1"_s.arg(n, 8, 10, QChar(u'0')).toLatin1() +
                                           u"75%1"_s.arg(n, 8, 10, QChar(u'0')).toLatin1() +
                                           u"99%1"_s.arg(2 * n + 3, 8, 10, QChar(u'0')).toLatin1());

    // --out writes elsewhere; the second run imports nothing and asks nothing.
    const QString other = m_dir.filePath(u"saida.txt"_s);
    const Result again = run(gerar({u"--out"_s, other}));
    QCOMPARE(again.code, 0);
    QVERIFY2(!again.err.contains(u"importa"_s, Qt::CaseInsensitive), qPrintable(again.err));
    QFile copy(other);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // Equal bytes show that the destination does not affect the content and that writing from the
    // saved store gives the same file as writing right after the import.
    QCOMPARE(copy.readAll(), bytes);
}

void InventarioCommandTest::totalsAreTheFilesRecord74Values()
{
    // Generated again here, so this test also works when it is run alone.
    const Result generated = run(gerar());
    QVERIFY2(generated.code == 0, qPrintable(generated.err));
    const QString path =
        QDir(m_program).filePath(u"TXT/"_s + m_movement.folderName + u"_Inventario.txt"_s);
    const Result r = run({u"inventario"_s, u"totais"_s, m_duv, m_movement.registration,
                          m_movement.period, u"--programa"_s, m_program});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QStringList lines = r.out.split(u'\n');
    // The output ends in a line end; the empty last piece goes first, then the line of the whole,
    // which leaves only the lines of the types.
    QCOMPARE(lines.takeLast(), QString());
    QCOMPARE(lines.takeFirst(), u"Total do inventário: "_s + record74Sum(readBytes(path)));
    // One line per type, "  1 - Mercadorias: N itens, R$ X", adding up to the whole.
    QVERIFY(!lines.isEmpty());
    int items = 0;
    for (const QString &line : std::as_const(lines)) {
        QVERIFY2(line.startsWith(u"  "_s) && line.contains(u": "_s), qPrintable(line));
        // Takes the count out of the line: from "  1 - Mercadorias: 1.234 itens, R$ 10,00" the
        // part after ": " is "1.234 itens, R$ 10,00", its first word "1.234", and without the
        // thousands point 1234.
        items += line.section(u": "_s, 1).section(u' ', 0, 0).remove(u'.').toInt();
    }
    QCOMPARE(items, m_movement.products);

    // Without the period the command must fail; only a nonzero code is asked for here.
    const Result wrong = run({u"inventario"_s, u"totais"_s, m_duv, m_movement.registration});
    QVERIFY(wrong.code != 0);
}

void InventarioCommandTest::writesThePrintout()
{
    // A program folder of its own, with no store in it yet, so imprimir has to do the first import
    // itself and cannot lean on an earlier gerar.
    const QString program = m_dir.filePath(u"Impressao"_s);
    QVERIFY(QDir().mkpath(program + u"/Dados"_s));
    const Result r = run({u"inventario"_s, u"imprimir"_s, m_duv, m_movement.registration,
                          m_movement.period, u"--programa"_s, program});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString path = QDir(program).filePath(u"htmlfile.html"_s);
    QCOMPARE(r.out, QDir::toNativeSeparators(path) + u'\n');
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Each product gives one row opened by a bare <tr>. A row of another kind written with that
    // same tag would break this count.
    QCOMPARE(bytes.count("<tr>"), m_movement.products);

    // The same bytes as the window's printout of the store just opened.
    ScriptedPrompts prompts;
    // Declared before dm, so the prompts and the event handler outlive the store that is given
    // them.
    ShownStoreEvents storeEvents(prompts);
    TDM dm(storeEvents, program);
    dm.open(m_movement.registration, m_movement.period);
    QCOMPARE(bytes, InventoryPrintout::html(dm.sqlcds7475()));
    dm.close(); // one program at a time on a movement

    const QString other = m_dir.filePath(u"tabela.html"_s);
    const Result again = run({u"inventario"_s, u"imprimir"_s, m_duv, m_movement.registration,
                              m_movement.period, u"--programa"_s, program, u"--out"_s, other});
    QCOMPARE(again.code, 0);
    QFile copy(other);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), bytes);

    // A missing period is an error in the arguments: code 2, where a refusal that comes from the
    // data gives 1.
    const Result wrong = run({u"inventario"_s, u"imprimir"_s, m_duv, m_movement.registration});
    QCOMPARE(wrong.code, 2);
}

// The book's grand total is the sum of the text file's record-74 values;
// its date is --data, or 31/12 of the year before the period.
void InventarioCommandTest::writesTheBook()
{
    const QString program = m_dir.filePath(u"Livro"_s);
    QVERIFY(QDir().mkpath(program + u"/Dados"_s));
    const QString text = m_dir.filePath(u"livro.txt"_s);
    // This local result hides the member function gerar() for the rest of the test, so the
    // arguments are written out in full.
    const Result gerar =
        run({u"inventario"_s, u"gerar"_s, m_duv, m_movement.registration, m_movement.period,
             u"31/12/2004"_s, u"1"_s, u"2005"_s, u"--programa"_s, program, u"--out"_s, text});
    QVERIFY2(gerar.code == 0, qPrintable(gerar.err));
    QFile textFile(text);
    QVERIFY(textFile.open(QIODevice::ReadOnly));
    // Kept in whole hundredths, so the addition is exact: a field "0000000012345" adds 12345,
    // which stands for 123,45.
    qint64 sum = 0;
    for (const QByteArray &line : textFile.readAll().split('\n')) {
        if (line.startsWith("74"))
            sum += line.mid(37, 13).toLongLong();
    }
    // Without this, a text file with no record 74 would let a book with a zero total pass.
    QVERIFY(sum > 0);

    const Result r = run({u"inventario"_s, u"livro"_s, m_duv, m_movement.registration,
                          m_movement.period, u"--programa"_s, program});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString path = QDir(program).filePath(u"livro_inventario.html"_s);
    QCOMPARE(r.out, QDir::toNativeSeparators(path) + u'\n');
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString book = QString::fromLatin1(file.readAll());
    QCOMPARE(book.count(u"<tr class=\"item\">"_s), m_movement.products);
    // The dot does not match a line end, so label and amount must stand on one line of the HTML;
    // .* is greedy and so picks the last numeric cell of that line. If nothing matches,
    // captured(1) is empty and the comparison fails.
    const QRegularExpression total(u"TOTAL GERAL</td>.*<td class=\"num\">([0-9.,]+)</td>"_s);
    QCOMPARE(total.match(book).captured(1), InventoryBook::brazilian(QString::number(sum), 2));
    // The last four characters of the period are its year: 122005 gives 31/12/2004. This is the
    // date the book takes when --data is absent.
    const QString yearBefore = u"31/12/%1"_s.arg(m_movement.period.right(4).toInt() - 1);
    QVERIFY(book.contains(u"Estoques existentes em:</span> "_s + yearBefore));

    const QString other = m_dir.filePath(u"outro_livro.html"_s);
    const Result dated =
        run({u"inventario"_s, u"livro"_s, m_duv, m_movement.registration, m_movement.period,
             u"--programa"_s, program, u"--data"_s, u"30/06/2005"_s, u"--out"_s, other});
    QCOMPARE(dated.code, 0);
    QFile otherFile(other);
    QVERIFY(otherFile.open(QIODevice::ReadOnly));
    QVERIFY(otherFile.readAll().contains("Estoques existentes em:</span> 30/06/2005"));

    // The date has the right form but names a day that does not exist, so a check of the format
    // alone would let it through.
    const Result badDate =
        run({u"inventario"_s, u"livro"_s, m_duv, m_movement.registration, m_movement.period,
             u"--programa"_s, program, u"--data"_s, u"31/02/2005"_s});
    QCOMPARE(badDate.code, 2);
    QVERIFY(badDate.err.contains(u"Data do inventário inválida"_s));
}

void InventarioCommandTest::locateReadsTheFileFieldByField_data()
{
    // An index into the list of line numbers in the test below, because the real numbers depend on
    // the product count.
    QTest::addColumn<int>("line"); // 0: record 10, 1: first 74, 2: first 75, 3: record 90
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("coluna");
    // First column and length, where coluna gives first and last: 3-16 is 16 - 3 + 1 = 14 columns
    // long, so "3 14".
    QTest::addColumn<QString>("range");
    QTest::newRow("10: CNPJ") << 0 << 5 << u"35"_s << u"Coluna: 3-16 (14)"_s << u"3 14"_s;
    QTest::newRow("10: portaria") << 0 << 127 << u"35"_s << u"Coluna: 127-127 (1)"_s << u"127 1"_s;
    QTest::newRow("74: quantity") << 1 << 30 << u"35"_s << u"Coluna: 25-37 (13)"_s << u"25 13"_s;
    // Column 127 lies just before the field that is expected, 128-141: with key 39 the command
    // must answer for the column to the right of the one given.
    QTest::newRow("74: unit value by Right")
        << 1 << 127 << u"39"_s << u"Coluna: 128-141 (14)"_s << u"128 14"_s;
    QTest::newRow("75: description") << 2 << 45 << u"35"_s << u"Coluna: 41-93 (53)"_s << u"41 53"_s;
    QTest::newRow("90: total") << 3 << 35 << u"35"_s << u"Coluna: 33-40 (8)"_s << u"33 8"_s;
}

void InventarioCommandTest::locateReadsTheFileFieldByField()
{
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, key);
    QFETCH(QString, coluna);
    QFETCH(QString, range);
    // The file is written anew for each row, so a row can be run by itself.
    const Result r = run(gerar({u"--out"_s, m_dir.filePath(u"locate.txt"_s)}));
    QCOMPARE(r.code, 0);
    const int n = m_movement.products;
    // Line numbers count from 1. With 5 products they are 1 for record 10, 3 for the first 74
    // (after 10 and 11), 8 for the first 75 and 13 for record 90.
    const int lineNumber = QList<int>{1, 3, n + 3, 2 * n + 3}[line];
    const Result located = run({u"locate"_s, m_dir.filePath(u"locate.txt"_s),
                                QString::number(lineNumber), QString::number(column), key});
    QCOMPARE(located.code, 0);
    const QStringList out = located.out.split(u'\n', Qt::SkipEmptyParts);
    // The third and fourth lines are only counted; the line number, the columns and the range are
    // compared.
    QCOMPARE(out.size(), 5);
    QCOMPARE(out[0], u"Linha: %1"_s.arg(lineNumber));
    QCOMPARE(out[1], coluna);
    QCOMPARE(out[4], range);
}

void InventarioCommandTest::refusals_data()
{
    // Index into the list that gerar() returns; a change in the order of its arguments has to be
    // followed here.
    QTest::addColumn<int>("argument");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // Code 1 is for arguments that read well but find nothing to work on, code 2 for values that
    // cannot be a date or a month.
    QTest::newRow("unknown movement") << 4 << u"011999"_s << 1 << u"não está no DUV"_s;
    QTest::newRow("not a DUV folder") << 2 << u"/nao/existe"_s << 1 << u"/nao/existe"_s;
    QTest::newRow("bad date") << 5 << u"31/02/2005"_s << 2 << u"Data do inventário inválida"_s;
    QTest::newRow("bad month") << 6 << u"13"_s << 2 << u"Mês inválido"_s;
}

void InventarioCommandTest::refusals()
{
    QFETCH(int, argument);
    QFETCH(QString, value);
    QFETCH(int, code);
    QFETCH(QString, message);
    QStringList args = gerar();
    // One argument is spoilt and the rest stay valid, so the refusal can only come from that one.
    args[argument] = value;
    const Result r = run(args);
    QCOMPARE(r.code, code);
    // The message may be a path, which the command shows with the separators of the platform; the
    // other messages have no slash and pass through unchanged.
    QVERIFY2(r.err.contains(QDir::toNativeSeparators(message)), qPrintable(r.err));
}

void InventarioCommandTest::validarCountsTheRecords()
{
    const QString path = m_dir.filePath(u"validar.txt"_s);
    QCOMPARE(run(gerar({u"--out"_s, path})).code, 0);
    const int n = m_movement.products;

    // As written: no erro. Products with no inventory row carry no item
    // type, a blank numeric column: avisos only.
    const Result clean = run({u"validar"_s, path});
    QVERIFY2(clean.code == 0, qPrintable(clean.out));
    QStringList out = clean.out.split(u'\n', Qt::SkipEmptyParts);
    // The summary is taken off first, so the loop below sees only findings, each of which must be
    // an aviso.
    QVERIFY(out.takeLast().startsWith(u"0 erros, "_s));
    QVERIFY(clean.out.endsWith(u" em %1 linhas\n"_s.arg(2 * n + 3)));
    for (const QString &line : out)
        QVERIFY2(line.contains(u": aviso: "_s), qPrintable(line));

    // One record 74 taken out: record 90's count of 74 and its grand total.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    // Index 2 is the first record 74, after records 10 and 11. Record 90 is left as it was, so its
    // counts no longer agree with the lines.
    lines.removeAt(2);
    const QString damaged = m_dir.filePath(u"validar-sem-linha.txt"_s);
    QFile out2(damaged);
    QVERIFY(out2.open(QIODevice::WriteOnly));
    // Joining puts back the line feeds that split took out, including the final one, since the
    // last piece is empty; the carriage returns never left the lines.
    out2.write(lines.join('\n'));
    out2.close();
    const Result r = run({u"validar"_s, damaged});
    QCOMPARE(r.code, 1);
    const int last = 2 * n + 2;
    QVERIFY2(r.out.contains(u"%1:33-40: erro: Total de Registros: O registro 90 totaliza %2 linhas "
                            u"do tipo 74, mas o arquivo tem %3.\n"_s.arg(last)
                                .arg(n)
                                .arg(n - 1)),
             qPrintable(r.out));
    QVERIFY2(r.out.contains(u"%1:53-60: erro: Total de Registros: O total geral (tipo 99) é %2, "
                            u"mas o arquivo tem %3 linhas.\n"_s.arg(last)
                                .arg(2 * n + 3)
                                .arg(last)),
             qPrintable(r.out));
    // The line end in front ties the 2 to the start of the summary line, so that 12 erros would
    // not match.
    QVERIFY(r.out.contains(u"\n2 erros, "_s));

    // The same findings as JSON, the summary on standard error.
    const Result json = run({u"validar"_s, damaged, u"--json"_s});
    QCOMPARE(json.code, 1);
    const QJsonArray array = QJsonDocument::fromJson(json.out.toUtf8()).array();
    // In the text form every finding takes one line and the summary one more, hence the minus 1.
    QCOMPARE(array.size(), r.out.count(u'\n') - 1);
    // The last finding of the array, the one about the grand total in columns 53-60; the checks
    // rely on findings coming in the order of the text form.
    const QJsonObject first = array.last().toObject();
    QCOMPARE(first.value(u"line"_s).toInt(), last);
    QCOMPARE(first.value(u"first"_s).toInt(), 53);
    QCOMPARE(first.value(u"last"_s).toInt(), 60);
    QCOMPARE(first.value(u"severity"_s).toString(), u"erro"_s);
    QCOMPARE(first.value(u"field"_s).toString(), u"Total de Registros"_s);
    QVERIFY(first.value(u"message"_s).toString().startsWith(u"O total geral"_s));
    QVERIFY(json.err.startsWith(u"2 erros, "_s));

    // Code 2 means that nothing could be checked: a file that does not exist, a folder in place of
    // a file, or no file named. Code 1 is kept for a file that was read and has an erro.
    QCOMPARE(run({u"validar"_s, m_dir.filePath(u"nao-existe.txt"_s)}).code, 2);
    QCOMPARE(run({u"validar"_s, m_dir.path()}).code, 2);
    QCOMPARE(run({u"validar"_s}).code, 2);
}

// While another program (this test's store) holds the movement open, both
// commands say who holds it and write nothing; once it is closed they run.
// The files the inventory tool writes from duvtool demo's installation are
// files the state's check accepts: every movement, for its own period, the
// inventory taken at the end of the month before.
void InventarioCommandTest::everyDemoFileChecksWithoutAnErro()
{
    const QList<DemoInstallation::Movement> movements = DemoInstallation::plan().movements;
    // With a single movement the loop would cover no more than the other tests do.
    QVERIFY(movements.size() > 1);
    for (const DemoInstallation::Movement &m : movements) {
        // The period is month then year: 122005 gives 1 December 2005, and the day before it,
        // 30/11/2005, is the inventory date passed to gerar. For a January period, the same step
        // goes back to 31/12 of the previous year.
        const QDate month(m.period.mid(2).toInt(), m.period.left(2).toInt(), 1);
        QVERIFY(month.isValid());
        const QString path = m_dir.filePath(u"demo-%1.txt"_s.arg(m.folderName));
        const Result made =
            run({u"inventario"_s, u"gerar"_s, m_duv, m.registration, m.period,
                 month.addDays(-1).toString(u"dd/MM/yyyy"_s), QString::number(month.month()),
                 QString::number(month.year()), u"--programa"_s, m_program, u"--out"_s, path});
        QVERIFY2(made.code == 0, qPrintable(made.err));
        const Result checked = run({u"validar"_s, path});
        // Avisos are allowed; only an erro makes the movement fail, and the message then shows its
        // folder name with the findings.
        QVERIFY2(checked.code == 0 && checked.out.contains(u"0 erros, "_s),
                 qPrintable(m.folderName + u":\n"_s + checked.out));
    }
}

void InventarioCommandTest::movementOpenElsewhereIsRefused()
{
    const QString program = m_dir.filePath(u"Aberto"_s);
    const QList<QStringList> commands = bothCommands(program);
    // A first successful run creates the store, so that the refusals below come from the movement
    // being held and not from a missing import.
    QCOMPARE(run(commands.first()).code, 0);
    const QString store =
        QDir(program).filePath(u"Dados/"_s + m_movement.folderName + u"_Inventario.cds"_s);
    const QString text =
        QDir(program).filePath(u"TXT/"_s + m_movement.folderName + u"_Inventario.txt"_s);
    // The text file is removed so that its presence later can only mean that a refused command
    // wrote it. The store stays, and its bytes are kept for the same purpose.
    QVERIFY(QFile::remove(text));
    const QByteArray saved = readBytes(store);

    ScriptedPrompts prompts;
    ShownStoreEvents storeEvents(prompts);
    // Holds the movement from this process while the commands run; it must stay open through the
    // loop.
    TDM other(storeEvents, program);
    QVERIFY(TDM::isOpened(other.open(m_movement.registration, m_movement.period)));
    for (const QStringList &command : commands) {
        const Result r = run(command);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QString());
        // The holder is this test program, so the message must carry its own base name and process
        // number.
        QVERIFY2(r.err.contains(u"Este movimento já está aberto em outro programa (%1, "_s.arg(
                     QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName())),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains(u"processo %1)"_s.arg(QCoreApplication::applicationPid())),
                 qPrintable(r.err));
    }
    QCOMPARE(readBytes(store), saved);
    QVERIFY(!QFileInfo::exists(text));
    // imprimir has not yet succeeded in this folder, so there is no earlier printout to remove
    // first.
    QVERIFY(!QFileInfo::exists(QDir(program).filePath(u"htmlfile.html"_s)));

    // Closing is enough to release the movement, although the object itself lives on to the end of
    // the test.
    other.close();
    for (const QStringList &command : commands)
        QCOMPARE(run(command).code, 0);
}

// A line end in an item's description (stored by another program) would
// split its record: gerar names the item and the field, exits 1 and writes
// no file.
void InventarioCommandTest::lineEndInAnItemFailsAndWritesNothing()
{
    const QString program = m_dir.filePath(u"QuebraDeLinha"_s);
    const QStringList command = bothCommands(program).first();
    // This run imports the items, so there is a stored record to alter.
    QCOMPARE(run(command).code, 0);
    const QString text =
        QDir(program).filePath(u"TXT/"_s + m_movement.folderName + u"_Inventario.txt"_s);
    QVERIFY(QFile::remove(text));

    QString code;
    {
        // The block ends the life of dm before gerar runs again; a movement still held here would
        // be refused for that reason and hide the error this test looks for.
        ScriptedPrompts prompts;
        ShownStoreEvents storeEvents(prompts);
        TDM dm(storeEvents, program);
        QVERIFY(TDM::isOpened(dm.open(m_movement.registration, m_movement.period)));
        QVERIFY(dm.first());
        // Read from the same record that is edited next, since the message must name this item by
        // its code.
        code = dm.text(TDM::Fields::CodProd);
        dm.edit();
        dm.setText(TDM::Fields::Desc, u"LINHA 1\r\nLINHA 2"_s);
        dm.setValidarItens(false);
        QVERIFY(dm.post());
    }

    const Result r = run(command);
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QString());
    // The carriage return comes before the line feed in the stored text, so U+000D is the
    // character reported.
    QVERIFY2(r.err.contains(u"O item de código \"%1\" tem no campo \"Descrição\" um caractere "
                            u"de controle (U+000D)"_s.arg(code)),
             qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(text));
}

// A program killed after the first import saved the store but before it
// removed the import's marker: both commands stop and name --reimportar,
// which imports again; afterwards nothing is asked.
void InventarioCommandTest::unfinishedImportIsDoneAgainOnRequest()
{
    const QString program = m_dir.filePath(u"Reimportar"_s);
    const QList<QStringList> commands = bothCommands(program);
    // Same order as commands, so index i is the same command with and without --reimportar.
    const QList<QStringList> reimporting = bothCommands(program, {u"--reimportar"_s});
    QCOMPARE(run(commands.first()).code, 0);
    const QString store =
        QDir(program).filePath(u"Dados/"_s + m_movement.folderName + u"_Inventario.cds"_s);
    const QString marker = TDM::importMarker(store);
    for (qsizetype i = 0; i < commands.size(); ++i) {
        // Only the existence of the marker counts here: an empty file is enough to make the import
        // look unfinished. It is laid again for each command, because the import done on request
        // removes it.
        QFile leftBehind(marker);
        QVERIFY(leftBehind.open(QIODevice::WriteOnly));
        leftBehind.close();

        const Result refused = run(commands[i]);
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains(u"não foi concluída. Para importá-los de novo, apagando os "
                                      u"itens já gravados no inventário, use --reimportar."_s),
                 qPrintable(refused.err));
        // A refusal must leave the marker in place, or the next run would take the half-finished
        // import for a complete one.
        QVERIFY(QFileInfo::exists(marker));

        const Result again = run(reimporting[i]);
        QVERIFY2(again.code == 0, qPrintable(again.err));
        // The question is still shown, with the option given as the source of the answer.
        QVERIFY2(again.err.contains(u"Continua? Sim (--reimportar)."_s), qPrintable(again.err));
        QVERIFY(!QFileInfo::exists(marker));
        // As many rows as products: the new import replaced the stored items and did not add to
        // them, which would have doubled the count.
        QCOMPARE(Table::fromFile(store).rowCount(), m_movement.products);

        const Result after = run(commands[i]);
        QVERIFY2(after.code == 0, qPrintable(after.err));
        QVERIFY2(!after.err.contains(u"importa"_s, Qt::CaseInsensitive) &&
                     !after.err.contains(u"Continua?"_s),
                 qPrintable(after.err));
    }
}

// Runs the tests with a QCoreApplication and no window system; the application path used to name
// the movement's holder needs that object.
QTEST_GUILESS_MAIN(InventarioCommandTest)
#include "InventarioCommandTest.moc"
