#include "DuvtoolRun.h"

#include "DemoInstallation.h"
#include "FileLock.h"
#include "Table.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

/// duvtool repair on demo installations written by duvtool demo.
class RepairCommandTest : public QObject
{
    Q_OBJECT

private slots:
    void repairsDemoInstallation_data();
    void repairsDemoInstallation();
    void manyMovementFolders();
    void secondRepairIsRefused();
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
void RepairCommandTest::secondRepairIsRefused()
{
    QTemporaryDir dir;
    const QString duv = dir.filePath(u"DUV"_s);
    QCOMPARE(runDuvtool({u"demo"_s, duv}).code, 0);
    QFile::resize(duv + u"/Dados/Movimento.cds"_s, 3);
    const auto snapshot = [&] {
        QMap<QString, QByteArray> files;
        QDirIterator it(duv, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString name = it.next();
            QFile file(name);
            files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
        return files;
    };

    FileLock other(duv + u"/RecuperaTabelas.lock"_s);
    QCOMPARE(other.tryLock(), FileLock::Result::Locked);
    const QMap<QString, QByteArray> before = snapshot();
    const DuvtoolResult refused = runDuvtool({u"repair"_s, duv, u"--programa"_s, dir.path()});
    QCOMPARE(refused.code, 2);
    QCOMPARE(refused.out, QString());
    QVERIFY2(
        refused.err.startsWith(u"Outra recuperação das tabelas do DUV em \"%1\" está em "
                               u"andamento (%2, "_s.arg(
                                   QDir::toNativeSeparators(duv),
                                   QFileInfo(QCoreApplication::applicationFilePath()).fileName())),
        qPrintable(refused.err));
    QVERIFY2(refused.err.contains(
                 u"processo %1).\nNada foi alterado."_s.arg(QCoreApplication::applicationPid())),
             qPrintable(refused.err));
    QCOMPARE(snapshot(), before);

    other.unlock();
    const DuvtoolResult r = runDuvtool({u"repair"_s, duv, u"--programa"_s, dir.path()});
    QCOMPARE(r.code, 0);
    QCOMPARE(Table::fromFile(duv + u"/Dados/Movimento.cds"_s).rowCount(),
             int(DemoInstallation::plan().movements.size()));
    QVERIFY(!QFileInfo::exists(duv + u"/RecuperaTabelas.lock"_s));
}

void RepairCommandTest::usage()
{
    QCOMPARE(runDuvtool({u"repair"_s}).code, 2);
    QCOMPARE(runDuvtool({u"repair"_s, u"a"_s, u"b"_s}).code, 2);
    QCOMPARE(runDuvtool({u"repair"_s, u"a"_s, u"--programa"_s}).code, 2);
}

QTEST_GUILESS_MAIN(RepairCommandTest)
#include "RepairCommandTest.moc"
