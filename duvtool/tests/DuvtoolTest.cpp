#include "DuvtoolRun.h"
#include "SuiteVersion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DUV_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define DUV_UNDER_ASAN 1
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

#if defined(Q_OS_LINUX) && !defined(DUV_UNDER_ASAN)
// The most private memory the duvtool of runWithLittleMemory() may take:
// far more than it needs to start and to read a file a piece at a time, far
// less than a file of BigFile bytes read whole.
constexpr rlim_t LittleMemory = 128 << 20;
constexpr qint64 BigFile = 240 << 20;

DuvtoolResult runWithLittleMemory(const QStringList &args)
{
    QProcess process;
    process.setChildProcessModifier([] {
        const rlimit limit{LittleMemory, LittleMemory};
        ::setrlimit(RLIMIT_DATA, &limit);
    });
    process.start(QStringLiteral(DUVTOOL_PATH), args);
    if (!process.waitForFinished(120000))
        return {-1, {}, QStringLiteral("timeout")};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
            printed(process.readAllStandardOutput()), printed(process.readAllStandardError())};
}
#endif

} // namespace

/// duvtool as a user runs it: arguments in, text and exit code out.
class DuvtoolTest : public DuvtoolTestCase
{
    Q_OBJECT

private slots:
    void usageErrors_data();
    void usageErrors();
    void helpOnStandardOutput_data();
    void helpOnStandardOutput();
    void versionIsTheSuites();
    void wrongCallShowsUsageOnStandardError_data();
    void wrongCallShowsUsageOnStandardError();
    void crlfPrintsReportAndWritesCopy();
    void crlfProgressOnlyOnATerminal();
    void demoWritesInstallation();
    void outOfMemoryIsToldInPortuguese();
};

void DuvtoolTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("no command") << QStringList{} << u"Uso: duvtool"_s;
    QTest::newRow("unknown command") << QStringList{u"xyz"_s} << u"Comando desconhecido: xyz"_s;
    QTest::newRow("crlf without files")
        << QStringList{u"crlf"_s} << u"Informe ao menos um arquivo."_s;
    QTest::newRow("demo without folder") << QStringList{u"demo"_s} << u"Informe a pasta do DUV"_s;
    QTest::newRow("demo with two folders")
        << QStringList{u"demo"_s, u"a"_s, u"b"_s} << u"Informe uma só pasta."_s;
    QTest::newRow("demo with unknown option")
        << QStringList{u"demo"_s, u"a"_s, u"--x"_s} << u"Opção desconhecida: --x"_s;
}

void DuvtoolTest::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const Result r = run(args);
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

void DuvtoolTest::helpOnStandardOutput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("lines"); // the first is where the help starts
    const QStringList toolHelp{u"Uso: duvtool COMANDO [ARGUMENTOS]"_s,
                               u"     duvtool COMANDO --help"_s,
                               u"  crlf "_s,
                               u"  cds "_s,
                               u"  demo "_s,
                               u"  inventario "_s,
                               u"  layout "_s,
                               u"  locate "_s,
                               u"  repair "_s,
                               u"  -h, --help "_s,
                               u"  -v, --version "_s};
    QTest::newRow("--help") << QStringList{u"--help"_s} << toolHelp;
    QTest::newRow("-h") << QStringList{u"-h"_s} << toolHelp;
    QTest::newRow("--help before a command")
        << QStringList{u"--help"_s, u"demo"_s, u"x"_s} << toolHelp;
    QTest::newRow("crlf --help") << QStringList{u"crlf"_s, u"--help"_s}
                                 << QStringList{u"Uso: duvtool crlf ARQUIVO..."_s,
                                                u"  -h, --help "_s};
    QTest::newRow("cds --help") << QStringList{u"cds"_s, u"--help"_s}
                                << QStringList{u"Uso: duvtool cds dump ARQUIVO [--json]"_s,
                                               u"     duvtool cds convert ENTRADA SAIDA"_s,
                                               u"  --json "_s};
    QTest::newRow("demo -h among its arguments")
        << QStringList{u"demo"_s, u"pasta"_s, u"-h"_s}
        << QStringList{u"Uso: duvtool demo PASTA [--casos-dificeis] [--movimentos N]"_s,
                       u"  --casos-dificeis "_s, u"  --movimentos N "_s};
    QTest::newRow("inventario --help")
        << QStringList{u"inventario"_s, u"--help"_s}
        << QStringList{u"Uso: duvtool inventario gerar PASTA_DUV IE PERIODO DATA MES ANO "
                       u"[--programa PASTA] [--out ARQUIVO] [--reimportar]"_s,
                       u"     duvtool inventario imprimir PASTA_DUV IE PERIODO [--programa PASTA] "
                       u"[--out ARQUIVO] [--reimportar]"_s,
                       u"  --programa PASTA "_s, u"  --out ARQUIVO "_s, u"  --reimportar "_s};
    QTest::newRow("layout --help")
        << QStringList{u"layout"_s, u"--help"_s} << QStringList{u"Uso: duvtool layout"_s};
    QTest::newRow("repair --help")
        << QStringList{u"repair"_s, u"--help"_s}
        << QStringList{u"Uso: duvtool repair PASTA_DUV [--programa PASTA]"_s,
                       u"  --programa PASTA "_s};
    QTest::newRow("locate --help")
        << QStringList{u"locate"_s, u"--help"_s}
        << QStringList{u"Uso: duvtool locate ARQUIVO LINHA COLUNA [TECLA]"_s};
}

void DuvtoolTest::helpOnStandardOutput()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, lines);
    const Result r = run(args);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    QVERIFY2(r.out.startsWith(lines.first() + u'\n'), qPrintable(r.out));
    for (const QString &line : lines)
        QVERIFY2(r.out.contains(u'\n' + line) || r.out.startsWith(line), qPrintable(line));
}

void DuvtoolTest::versionIsTheSuites()
{
    for (const QString &option : {u"--version"_s, u"-v"_s}) {
        const Result r = run({option});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, u"duvtool %1\n"_s.arg(Suite::Version));
        QCOMPARE(r.err, QString());
    }
}

void DuvtoolTest::wrongCallShowsUsageOnStandardError_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message"); // first line on standard error, if any
    QTest::addColumn<QString>("usage");
    const QString toolUsage = u"Uso: duvtool COMANDO [ARGUMENTOS]\n"_s;
    QTest::newRow("nothing") << QStringList{} << QString() << toolUsage;
    QTest::newRow("unknown option of duvtool")
        << QStringList{u"--verbose"_s} << u"Opção desconhecida: --verbose"_s << toolUsage;
    QTest::newRow("unknown short option of duvtool")
        << QStringList{u"-x"_s, u"demo"_s} << u"Opção desconhecida: -x"_s << toolUsage;
    QTest::newRow("unknown command")
        << QStringList{u"ajuda"_s} << u"Comando desconhecido: ajuda"_s << toolUsage;
    QTest::newRow("unknown option of a command")
        << QStringList{u"demo"_s, u"a"_s, u"--x"_s} << u"Opção desconhecida: --x"_s
        << u"Uso: duvtool demo PASTA [--casos-dificeis] [--movimentos N]\n"_s;
    QTest::newRow("option of another command")
        << QStringList{u"crlf"_s, u"--json"_s, u"a.txt"_s} << u"Opção desconhecida: --json"_s
        << u"Uso: duvtool crlf ARQUIVO...\n"_s;
    QTest::newRow("value missing")
        << QStringList{u"inventario"_s, u"gerar"_s, u"--out"_s} << u"Falta o valor de --out."_s
        << u"Uso: duvtool inventario gerar "_s;
    QTest::newRow("value not taken")
        << QStringList{u"cds"_s, u"dump"_s, u"x.cds"_s, u"--json=sim"_s}
        << u"A opção --json não recebe valor."_s << u"Uso: duvtool cds dump ARQUIVO [--json]\n"_s;
    QTest::newRow("--json with convert")
        << QStringList{u"cds"_s, u"convert"_s, u"a.cds"_s, u"b.xml"_s, u"--json"_s}
        << u"A opção --json é só do dump."_s << u"Uso: duvtool cds dump"_s;
    QTest::newRow("layout with an argument")
        << QStringList{u"layout"_s, u"x"_s} << u"O comando layout não recebe argumentos."_s
        << u"Uso: duvtool layout\n"_s;
}

void DuvtoolTest::wrongCallShowsUsageOnStandardError()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QFETCH(QString, usage);
    const Result r = run(args);
    QCOMPARE(r.code, 2);
    QCOMPARE(r.out, QString());
    if (!message.isEmpty())
        QVERIFY2(r.err.startsWith(message + u'\n'), qPrintable(r.err));
    QVERIFY2(r.err.contains(usage), qPrintable(r.err));
}

void DuvtoolTest::crlfPrintsReportAndWritesCopy()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"x.txt"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("10AB\r\n11CD\n  \r\n\r\n50EF\r\r\n60GH");
    f.close();

    Result r = run({u"crlf"_s, path});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString()); // no progress where standard error is not a terminal
    const QString copy = QDir::toNativeSeparators(dir.filePath(u"CorrigeCRLF_x.txt"_s));
    QCOMPARE(r.out, u"Linha\t\tSeqüência\n2\t\tLF\n5\t\tCRCRLF\n\n"
                    u"Seu arquivo corrigido e salvo com o nome \n"_s +
                        copy + u"\n"_s);
    QFile result(dir.filePath(u"CorrigeCRLF_x.txt"_s));
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), QByteArray("10AB\r\n11CD\r\n50EF\r\n60GH\r\n"));
    // Windows does not replace a file that is open.
    result.close();

    // A missing file among others: reported, the rest still run, exit 1.
    r = run({u"crlf"_s, dir.filePath(u"nada.txt"_s), path});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(u"nada.txt"_s) && r.err.contains(u"não existe"_s), qPrintable(r.err));
    QVERIFY2(r.out.endsWith(copy + u"\n"_s), qPrintable(r.out));
}

void DuvtoolTest::crlfProgressOnlyOnATerminal()
{
#ifndef Q_OS_LINUX
    QSKIP("a terminal is made with util-linux's script");
#else
    const QString script = QStandardPaths::findExecutable(u"script"_s);
    if (script.isEmpty())
        QSKIP("no script program to run duvtool on a terminal");
    QTemporaryDir dir;
    const QString path = dir.filePath(u"x.txt"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("a\nb\r\n");
    f.close();
    // Standard error on a terminal, standard output to a file.
    const QString out = dir.filePath(u"out.txt"_s);
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(script, {u"-q"_s, u"-e"_s, u"-c"_s,
                           u"'%1' crlf '%2' > '%3'"_s.arg(QStringLiteral(DUVTOOL_PATH), path, out),
                           QProcess::nullDevice()});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    const QString terminal = QString::fromUtf8(process.readAllStandardOutput());
    // The line drawn in place, then erased.
    QVERIFY2(terminal.startsWith(u"\rx.txt: "_s), qPrintable(terminal));
    QVERIFY2(terminal.contains(u"\rx.txt: 100%"_s), qPrintable(terminal));
    QVERIFY2(terminal.endsWith(u"\r"_s + QString(11, u' ') + u"\r"_s), qPrintable(terminal));
    QFile report(out);
    QVERIFY(report.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(report.readAll()),
             u"Linha\t\tSeqüência\n1\t\tLF\n\nSeu arquivo corrigido e salvo com o nome \n"_s +
                 dir.filePath(u"CorrigeCRLF_x.txt"_s) + u"\n"_s);
#endif
}

void DuvtoolTest::demoWritesInstallation()
{
    QTemporaryDir dir;
    const QString duv = dir.filePath(u"Korvani/DUV"_s);
    Result r = run({u"demo"_s, duv, u"--casos-dificeis"_s});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.startsWith(u"Instalação de demonstração do DUV gravada em "_s +
                              QDir::toNativeSeparators(duv) + u"\n"_s),
             qPrintable(r.out));
    QVERIFY2(r.out.contains(u"7 contribuintes, "_s), qPrintable(r.out));
    QVERIFY2(r.out.contains(u"Bazar São Sebastião ME"_s), qPrintable(r.out));
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines.mid(2))
        QVERIFY2(line.startsWith(u"  \"18"_s) && line.contains(u" produtos, "_s), qPrintable(line));
    for (const QString &file : {u"duv.exe"_s, u"Dados/Contribuintes.cds"_s,
                                u"Dados/Movimento.cds"_s, u"Dados/cdsLimpos/Contribuintes.cds"_s})
        QVERIFY2(QFileInfo::exists(QDir(duv).filePath(file)), qPrintable(file));

    // A second time into the same folder: refused, nothing mixed in.
    r = run({u"demo"_s, duv});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(u"já contém \"Dados\""_s), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
}

// Memory that runs out ends a command with the windows' message and exit code
// 1; locate reads only up to its line, so a big file fits in little memory.
void DuvtoolTest::outOfMemoryIsToldInPortuguese()
{
#if !defined(Q_OS_LINUX)
    QSKIP("The memory of a child process is limited here through Linux's setrlimit");
#elif defined(DUV_UNDER_ASAN)
    QSKIP("AddressSanitizer reserves more memory than the limit this test sets");
#else
    QTemporaryDir dir;
    // A table file and a text file with a line of type 10 before a long
    // line of zeros, kept sparse on disk.
    const QString big = dir.filePath(u"grande.cds"_s);
    QFile file(big);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray line10 = "10";
    while (line10.size() < 126)
        line10 += '0';
    file.write(line10 + "\r\n");
    QVERIFY(file.resize(BigFile));
    file.close();

    const DuvtoolResult read = runWithLittleMemory({u"cds"_s, u"dump"_s, big});
    QCOMPARE(read.code, 1);
    QCOMPARE(read.err, u"Memória insuficiente para concluir a operação.\n"_s);

    const DuvtoolResult located = runWithLittleMemory({u"locate"_s, big, u"1"_s, u"5"_s});
    QVERIFY2(located.code == 0, qPrintable(located.err));
    QVERIFY2(located.out.startsWith(u"Linha: 1\nColuna: 3-16 (14)\n"_s), qPrintable(located.out));
#endif
}

QTEST_APPLESS_MAIN(DuvtoolTest)
#include "DuvtoolTest.moc"
