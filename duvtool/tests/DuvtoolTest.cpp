#include "DuvtoolRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

/// duvtool as a user runs it: arguments in, text and exit code out.
class DuvtoolTest : public QObject
{
    Q_OBJECT

private slots:
    void usageErrors_data();
    void usageErrors();
    void crlfPrintsReportAndWritesCopy();
    void demoWritesInstallation();

private:
    using Result = DuvtoolResult;
    static Result run(const QStringList &args) { return runDuvtool(args); }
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
    const QString copy = QDir::toNativeSeparators(dir.filePath(u"CorrigeCRLF_x.txt"_s));
    QCOMPARE(r.out, u"Linha\t\tSeqüência\n2\t\tLF\n5\t\tCRCRLF\n\n"
                    u"Seu arquivo corrigido e salvo com o nome \n"_s +
                        copy + u"\n"_s);
    QFile result(dir.filePath(u"CorrigeCRLF_x.txt"_s));
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), QByteArray("10AB\r\n11CD\r\n50EF\r\n60GH\r\n"));

    // A missing file among others: reported, the rest still run, exit 1.
    r = run({u"crlf"_s, dir.filePath(u"nada.txt"_s), path});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(u"nada.txt"_s) && r.err.contains(u"não existe"_s), qPrintable(r.err));
    QVERIFY(r.out.endsWith(copy + u"\n"_s));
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

QTEST_APPLESS_MAIN(DuvtoolTest)
#include "DuvtoolTest.moc"
