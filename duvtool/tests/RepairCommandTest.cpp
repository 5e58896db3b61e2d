#include "DuvtoolRun.h"

#include "DefaultFolderDemo.h"
#include "DemoInstallation.h"
#include "TestFiles.h"
#include "FileLock.h"
#include "Table.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

/// A demo installation written by duvtool demo, its live lists damaged as
/// the repair exists for.
QString damagedInstallation(const QTemporaryDir &dir)
{
    const QString duv = dir.filePath(u"DUV"_s);
    if (runDuvtool({u"demo"_s, duv}).code != 0)
        return {};
    QFile::resize(duv + u"/Dados/Contribuintes.cds"_s, 100);
    QFile::resize(duv + u"/Dados/Movimento.cds"_s, 3);
    return duv;
}

} // namespace

/// duvtool repair on demo installations written by duvtool demo.
class RepairCommandTest : public QObject
{
    Q_OBJECT

private slots:
    void repairsDemoInstallation_data();
    void repairsDemoInstallation();
    void manyMovementFolders();
    void demoAndRepairInDefaultFolder();
    void secondRepairIsRefused();
    void killedRepairLeavesLiveTables_data();
    void killedRepairLeavesLiveTables();
    void stopsNameTheirCause_data();
    void stopsNameTheirCause();
    void usage();
};

void RepairCommandTest::repairsDemoInstallation_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("code");
    QTest::newRow("sound installation") << QString() << 0;
    QTest::newRow("damaged movement tables") << u"movement"_s << 1;
    QTest::newRow("no clean data version") << u"version"_s << 2;
}

void RepairCommandTest::repairsDemoInstallation()
{
    QFETCH(QString, damage);
    QFETCH(int, code);
    QTemporaryDir dir;
    const QString duv = dir.filePath(u"DUV"_s);
    QCOMPARE(runDuvtool({u"demo"_s, duv}).code, 0);
    const DemoInstallation::Summary summary = DemoInstallation::plan();
    const QString data = duv + u"/Dados/"_s;
    // The live lists damaged, as the repair exists for.
    QFile::resize(data + u"Contribuintes.cds"_s, 100);
    QFile::resize(data + u"Movimento.cds"_s, 3);
    QString failing;
    if (damage == u"movement"_s) {
        failing = data + summary.movements.at(1).folderName + u"/ApuracaoCreditoImposto.cds"_s;
        QVERIFY(QFile::resize(failing, 10));
    }
    if (damage == u"version"_s)
        QVERIFY(QFile::remove(data + u"cdsLimpos/VersaoDados.cds"_s));

    const DuvtoolResult r = runDuvtool({u"repair"_s, duv, u"--programa"_s, dir.path()});
    QCOMPARE(r.code, code);
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    if (code == 2) {
        QVERIFY2(r.err.contains(u"Não há versão dos dados"_s), qPrintable(r.err));
        QVERIFY(r.err.contains(u"Dados_antes_da_correcao_"_s));
        QCOMPARE(lines, QStringList());
        return;
    }
    QCOMPARE(r.err, QString());
    QVERIFY(lines.size() >= 3);
    // The closing text, where the backup went, then the outcome.
    QVERIFY(lines.contains(u"Os procedimentos de correção terminaram. Agora abra o DUV, ajuste o "
                           u"cadastro de cada contribuinte quanto a informar itens (SIM ou NÃO) e "
                           u"se tem VARNETO ou não, bem como defina os CFOPs padrões. Em seguida, "
                           u"ao abrir cada movimento terá apenas de conferir o saldo credor do "
                           u"período anterior."_s));
    QVERIFY(r.out.contains(u"Dados_antes_da_correcao_"_s));
    if (code == 0) {
        QCOMPARE(lines.mid(lines.size() - 2),
                 (QStringList{u"Arquivos recuperados com sucesso"_s,
                              u"LEMBRANDO: ABRA O DUV E AJUSTE OS CADASTROS."_s}));
    } else {
        QCOMPARE(lines.first(), u"Erro: Não carreguei "_s + QDir::toNativeSeparators(failing));
        QCOMPARE(lines.last(), u"1 arquivo(s) não puderam ser recuperados."_s);
    }
    const int expectedRows = int(summary.movements.size()) - (code == 1 ? 1 : 0);
    QCOMPARE(Table::fromFile(data + u"Movimento.cds"_s).rowCount(), expectedRows);
}

void RepairCommandTest::manyMovementFolders()
{
    QTemporaryDir dir;
    const QString duv = dir.filePath(u"DUV"_s);
    const DuvtoolResult demo = runDuvtool({u"demo"_s, duv, u"--movimentos"_s, u"40"_s});
    QVERIFY2(demo.code == 0, qPrintable(demo.err));
    QCOMPARE(QDir(duv + u"/Dados"_s).entryList({u"18*"_s}, QDir::Dirs).size(), 40);
    const DuvtoolResult r = runDuvtool({u"repair"_s, duv, u"--programa"_s, dir.path()});
    QCOMPARE(r.code, 0);
    QCOMPARE(Table::fromFile(duv + u"/Dados/Movimento.cds"_s).rowCount(), 40);
}

// While another program repairs the same DUV (this test holds its lock),
// duvtool says who does and ends before writing anything; afterwards it runs.
// DUV's default folder as the user types it: on Windows
// "C:\Arquivos de programas\Korvani\DUV", spaces and backslashes included.
void RepairCommandTest::demoAndRepairInDefaultFolder()
{
    const DefaultFolderDemo place(DefaultFolderDemo::Empty);
    if (!place.isValid())
        QSKIP(qPrintable(place.why()));
    const DuvtoolResult demo = runDuvtool({u"demo"_s, place.path()});
    QVERIFY2(demo.code == 0, qPrintable(demo.err));
    QVERIFY(QFileInfo(QDir(place.path()).filePath(u"Dados/Movimento.cds"_s)).isFile());
    QTemporaryDir program;
    const DuvtoolResult r =
        runDuvtool({u"repair"_s, place.path(), u"--programa"_s, program.path()});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(QDir(place.path()).entryList({u"Dados_antes_da_correcao_*"_s}, QDir::Dirs).size(), 1);
}

void RepairCommandTest::secondRepairIsRefused()
{
    QTemporaryDir dir;
    const QString duv = dir.filePath(u"DUV"_s);
    QCOMPARE(runDuvtool({u"demo"_s, duv}).code, 0);
    QFile::resize(duv + u"/Dados/Movimento.cds"_s, 3);

    FileLock other(duv + u"/RecuperaTabelas.lock"_s);
    QCOMPARE(other.tryLock(), FileLock::Result::Locked);
    const QMap<QString, QByteArray> before = TestFiles::snapshot(duv);
    const DuvtoolResult refused = runDuvtool({u"repair"_s, duv, u"--programa"_s, dir.path()});
    QCOMPARE(refused.code, 2);
    QCOMPARE(refused.out, QString());
    QVERIFY2(refused.err.startsWith(
                 u"Outra recuperação das tabelas do DUV em \"%1\" está em "
                 u"andamento (%2, "_s.arg(
                     QDir::toNativeSeparators(duv),
                     QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName())),
             qPrintable(refused.err));
    QVERIFY2(refused.err.contains(
                 u"processo %1).\nNada foi alterado."_s.arg(QCoreApplication::applicationPid())),
             qPrintable(refused.err));
    QCOMPARE(TestFiles::snapshot(duv), before);

    other.unlock();
    const DuvtoolResult r = runDuvtool({u"repair"_s, duv, u"--programa"_s, dir.path()});
    QCOMPARE(r.code, 0);
    QCOMPARE(Table::fromFile(duv + u"/Dados/Movimento.cds"_s).rowCount(),
             int(DemoInstallation::plan().movements.size()));
    QVERIFY(!QFileInfo::exists(duv + u"/RecuperaTabelas.lock"_s));
}

void RepairCommandTest::killedRepairLeavesLiveTables_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("while writing the backup") << u"backup"_s;
    QTest::newRow("during the walk") << u"walk"_s;
    QTest::newRow("new tables written, none in place") << u"replace"_s;
}

void RepairCommandTest::killedRepairLeavesLiveTables()
{
    QFETCH(QString, step);
    QTemporaryDir dir;
    const QString duv = damagedInstallation(dir);
    QVERIFY(!duv.isEmpty());
    const QString data = duv + u"/Dados"_s;
    const QMap<QString, QByteArray> before = TestFiles::snapshot(data);

    // The repair, stopped at the step and killed there.
    QProcess repair;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DUV_REPAIR_TEST_PAUSE_AT"_s, step);
    repair.setProcessEnvironment(env);
    repair.setReadChannel(QProcess::StandardError);
    const auto killed = qScopeGuard([&] {
        repair.kill();
        repair.waitForFinished();
    });
    QVERIFY2(startProcess(repair, QStringLiteral(DUVTOOL_PATH),
                          {u"repair"_s, duv, u"--programa"_s, dir.path()}),
             qPrintable(repair.errorString()));
    QByteArray err;
    while (!err.contains("pausa: " + step.toUtf8()) && repair.waitForReadyRead(60000))
        err += repair.readAllStandardError();
    QVERIFY2(err.contains("pausa: " + step.toUtf8()), err.constData());
    repair.kill();
    QVERIFY(repair.waitForFinished());
    QCOMPARE(repair.exitStatus(), QProcess::CrashExit);

    // Every live table as it was; what waited for the final step is beside.
    QMap<QString, QByteArray> after = TestFiles::snapshot(data);
    after.removeIf([](const auto &file) { return file.key().endsWith(u".correcao"_s); });
    QCOMPARE(after, before);
    const QStringList backups = QDir(duv).entryList({u"Dados_antes_da_correcao_*"_s}, QDir::Dirs);
    QCOMPARE(backups.size(), 1);
    const bool incomplete = step == u"backup"_s;
    QCOMPARE(backups.first().endsWith(u"_incompleta"_s), incomplete);

    // A later repair runs to its end, names what the killed one left, and
    // leaves nothing of it in Dados.
    const DuvtoolResult r = runDuvtool({u"repair"_s, duv, u"--programa"_s, dir.path()});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.contains(backups.first() + u"\" é uma cópia de segurança incompleta"_s),
             incomplete);
    for (const QString &file : TestFiles::snapshot(data).keys())
        QVERIFY2(!file.endsWith(u".correcao"_s), qPrintable(file));
    QCOMPARE(Table::fromFile(data + u"/Movimento.cds"_s).rowCount(),
             int(DemoInstallation::plan().movements.size()));
}

void RepairCommandTest::stopsNameTheirCause_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("cause");
    QTest::newRow("no such folder") << u"missing"_s << u"DUV/nada\" não existe"_s;
    QTest::newRow("folder without Dados") << u"noData"_s << u"não tem a pasta Dados"_s;
    QTest::newRow("Dados is a file") << u"dataFile"_s << u"Dados\" não é uma pasta"_s;
    QTest::newRow("cdsLimpos is a file") << u"cleanFile"_s << u"cdsLimpos\" não é uma pasta"_s;
    QTest::newRow("duv.exe's path") << u"program"_s << u"é o programa do DUV"_s;
    QTest::newRow("damaged clean data version")
        << u"damagedVersion"_s << u"o arquivo está danificado"_s;
}

void RepairCommandTest::stopsNameTheirCause()
{
    QFETCH(QString, damage);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    const QString duv = damagedInstallation(dir);
    QVERIFY(!duv.isEmpty());
    const QString data = duv + u"/Dados"_s;
    QString folder = duv;
    if (damage == u"missing"_s)
        folder = duv + u"/nada"_s;
    if (damage == u"program"_s)
        folder = duv + u"/duv.exe"_s;
    if (damage == u"noData"_s || damage == u"dataFile"_s)
        QVERIFY(QDir(data).removeRecursively());
    if (damage == u"cleanFile"_s)
        QVERIFY(QDir(data + u"/cdsLimpos"_s).removeRecursively());
    QFile file(damage == u"dataFile"_s ? data : data + u"/cdsLimpos"_s);
    if (damage == u"dataFile"_s || damage == u"cleanFile"_s) {
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
    }
    if (damage == u"damagedVersion"_s)
        QVERIFY(QFile::resize(data + u"/cdsLimpos/VersaoDados.cds"_s, 10));

    const DuvtoolResult r = runDuvtool({u"repair"_s, folder, u"--programa"_s, dir.path()});
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(QDir::toNativeSeparators(cause)), qPrintable(r.err));
    QVERIFY2(!r.err.contains(u"Não há versão dos dados"_s), qPrintable(r.err));
    // The technical detail only where there is one.
    QCOMPARE(r.err.contains(u"Detalhe: "_s), damage == u"damagedVersion"_s);
}

void RepairCommandTest::usage()
{
    QCOMPARE(runDuvtool({u"repair"_s}).code, 2);
    QCOMPARE(runDuvtool({u"repair"_s, u"a"_s, u"b"_s}).code, 2);
    QCOMPARE(runDuvtool({u"repair"_s, u"a"_s, u"--programa"_s}).code, 2);
}

QTEST_GUILESS_MAIN(RepairCommandTest)
#include "RepairCommandTest.moc"
