#include "DuvtoolRun.h"

#include "DemoInstallation.h"
#include "DuvFolder.h"
#include "DuvNames.h"
#include "SafeFileWriter.h"
#include "SmallDisk.h"
#include "Table.h"
#include "TableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

/// duvtool against full disks, special files, damaged tables and odd file
/// names: the old file stays, the exit status is not 0, the message names
/// the file and the cause.
class FileSafetyTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void fullDiskKeepsTheOldTable();
    void fullDiskKeepsTheTextFileOut();
    void specialDestinationsAreRefused_data();
    void specialDestinationsAreRefused();
    void readersRefuseSpecialFiles_data();
    void readersRefuseSpecialFiles();
    void failedFirstImportIsDoneAgain();
    void xmlParameterMustFitItsType_data();
    void xmlParameterMustFitItsType();
    void fileContentInMessagesIsEscaped();
    void namesThatAreNotUtf8AreNeverChanged_data();
    void namesThatAreNotUtf8AreNeverChanged();

private:
    QString table(const QString &name, int rows = 2);
    static QByteArray read(const QString &path);
    bool makeFifo(const QString &path);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void FileSafetyTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString FileSafetyTest::table(const QString &name, int rows)
{
    Table table({FieldDef::string(u"Codigo"_s, 14), FieldDef::string(u"Descricao"_s, 53)});
    for (int i = 0; i < rows; ++i) {
        table.append();
        table.field(0).setText(QString::number(100000 + i));
        table.field(1).setText(u"Produto número %1 da lista"_s.arg(i));
        table.post();
    }
    const QString path = m_dir->filePath(name);
    TableFile::save(table, path, TableFile::formatForFileName(path));
    return path;
}

QByteArray FileSafetyTest::read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool FileSafetyTest::makeFifo(const QString &path)
{
#ifdef Q_OS_UNIX
    return QProcess::execute(u"mkfifo"_s, {path}) == 0;
#else
    Q_UNUSED(path);
    return false;
#endif
}

void FileSafetyTest::fullDiskKeepsTheOldTable()
{
    SmallDisk disk(200);
    if (!disk.isValid())
        QSKIP(qPrintable(disk.why()));
    const QString in = table(u"in.cds"_s, 200);
    const QString out = disk.filePath(u"out.xml"_s);
    SafeFileWriter::writeWholeFile(out, QByteArray(8944, 'o'));
    QVERIFY(disk.fill(4096));
    const DuvtoolResult r = runDuvtool({u"cds"_s, u"convert"_s, in, out});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(u"disco cheio"_s) && r.err.contains(out), qPrintable(r.err));
    QCOMPARE(read(out), QByteArray(8944, 'o'));
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u".filler"_s, u"out.xml"_s}));
}

void FileSafetyTest::fullDiskKeepsTheTextFileOut()
{
    SmallDisk disk(200);
    if (!disk.isValid())
        QSKIP(qPrintable(disk.why()));
    const QString duv = m_dir->filePath(u"DUV"_s);
    QCOMPARE(runDuvtool({u"demo"_s, duv}).code, 0);
    const DemoInstallation::Movement movement = DemoInstallation::plan().movements.first();
    const QString program = disk.filePath(u"p"_s);
    QVERIFY(QDir().mkpath(program + u"/Dados"_s));
    QVERIFY(QDir().mkpath(program + u"/TXT"_s));
    QVERIFY(disk.fill(8 * 1024));
    const DuvtoolResult r =
        runDuvtool({u"inventario"_s, u"gerar"_s, duv, movement.registration, movement.period,
                    u"31/12/2005"_s, u"1"_s, u"2006"_s, u"--programa"_s, program});
    QVERIFY2(r.code != 0, qPrintable(r.out));
    QVERIFY2(r.err.contains(u"disco cheio"_s), qPrintable(r.err));
    QCOMPARE(QDir(program + u"/TXT"_s).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void FileSafetyTest::specialDestinationsAreRefused_data()
{
    QTest::addColumn<QString>("destination");
    QTest::newRow("/dev/null") << u"/dev/null"_s;
    QTest::newRow("/dev/full") << u"/dev/full"_s;
    QTest::newRow("pipe") << u"fifo"_s;
    QTest::newRow("folder") << u"folder"_s;
}

void FileSafetyTest::specialDestinationsAreRefused()
{
    QFETCH(QString, destination);
    if (destination == u"fifo"_s) {
        destination = m_dir->filePath(destination);
        if (!makeFifo(destination))
            QSKIP("no pipes here");
    } else if (destination == u"folder"_s) {
        destination = m_dir->filePath(destination);
        QVERIFY(QDir().mkpath(destination));
    } else if (!QFileInfo::exists(destination)) {
        QSKIP("no such device here");
    }
    const QString in = table(u"in.cds"_s);
    const DuvtoolResult r = runDuvtool({u"cds"_s, u"convert"_s, in, destination});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QDir::toNativeSeparators(destination)), qPrintable(r.err));
    QVERIFY2(r.err.contains(u"não é um arquivo comum"_s) || r.err.contains(u"é uma pasta"_s),
             qPrintable(r.err));
    QVERIFY(QFileInfo::exists(destination));
    QVERIFY(!QFileInfo(destination).isFile());
}

void FileSafetyTest::readersRefuseSpecialFiles_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("locate /dev/zero") << QStringList{u"locate"_s, u"/dev/zero"_s, u"1"_s, u"1"_s};
    QTest::newRow("locate on a pipe") << QStringList{u"locate"_s, u"fifo"_s, u"1"_s, u"1"_s};
    QTest::newRow("cds dump /dev/zero") << QStringList{u"cds"_s, u"dump"_s, u"/dev/zero"_s};
    QTest::newRow("cds dump on a pipe") << QStringList{u"cds"_s, u"dump"_s, u"fifo"_s};
    QTest::newRow("cds convert from a pipe")
        << QStringList{u"cds"_s, u"convert"_s, u"fifo"_s, u"out.xml"_s};
    QTest::newRow("crlf on a pipe") << QStringList{u"crlf"_s, u"fifo"_s};
    QTest::newRow("crlf /dev/zero") << QStringList{u"crlf"_s, u"/dev/zero"_s};
    QTest::newRow("validar /dev/zero") << QStringList{u"validar"_s, u"/dev/zero"_s};
    QTest::newRow("validar on a pipe") << QStringList{u"validar"_s, u"fifo"_s};
}

void FileSafetyTest::readersRefuseSpecialFiles()
{
    QFETCH(QStringList, args);
    if (args.contains(u"fifo"_s) && !makeFifo(m_dir->filePath(u"fifo"_s)))
        QSKIP("no pipes here");
    if (args.contains(u"/dev/zero"_s) && !QFileInfo::exists(u"/dev/zero"_s))
        QSKIP("no /dev/zero here");
    for (QString &arg : args)
        if (arg == u"fifo"_s || arg == u"out.xml"_s)
            arg = m_dir->filePath(arg);
    const DuvtoolResult r = runDuvtool(args);
    QCOMPARE(r.code, args.first() == u"validar"_s ? 2 : 1);
    QVERIFY2(r.err.contains(u"não é um arquivo comum"_s), qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(u"out.xml"_s)));
}

void FileSafetyTest::failedFirstImportIsDoneAgain()
{
    const QString duv = m_dir->filePath(u"DUV"_s);
    QCOMPARE(runDuvtool({u"demo"_s, duv}).code, 0);
    const DemoInstallation::Movement movement = DemoInstallation::plan().movements.first();
    const QString program = m_dir->filePath(u"Inventario"_s);
    QVERIFY(QDir().mkpath(program + u"/Dados"_s));
    QVERIFY(QDir().mkpath(program + u"/TXT"_s));
    const QStringList gerar = {u"inventario"_s, u"gerar"_s,      duv,    movement.registration,
                               movement.period, u"31/12/2005"_s, u"1"_s, u"2006"_s,
                               u"--programa"_s, program};
    const QString produto =
        DuvFolder(duv).movementTable(movement.registration, movement.period, DuvNames::Produto);
    const QByteArray good = read(produto);
    SafeFileWriter::writeWholeFile(produto, good.left(good.size() / 2));

    const DuvtoolResult damaged = runDuvtool(gerar);
    QVERIFY(damaged.code != 0);
    const QString txt =
        QDir(program).filePath(u"TXT/"_s + movement.folderName + u"_Inventario.txt"_s);
    QVERIFY(!QFileInfo::exists(txt));

    SafeFileWriter::writeWholeFile(produto, good);
    const DuvtoolResult repaired = runDuvtool(gerar);
    QVERIFY2(repaired.code == 0, qPrintable(repaired.err));
    QVERIFY2(repaired.err.contains(u"não foi concluída"_s), qPrintable(repaired.err));
    QCOMPARE(read(txt).count("\r\n"), 2 * movement.products + 3);

    // Done now: the next run neither imports nor says anything.
    const DuvtoolResult again = runDuvtool(gerar);
    QCOMPARE(again.code, 0);
    QCOMPARE(again.err, QString());
}

void FileSafetyTest::xmlParameterMustFitItsType_data()
{
    QTest::addColumn<QString>("param");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("3 bytes for a 4-byte integer")
        << u"<PARAM Name=\"X\" Value=\"AAAA\" Type=\"0x00010004\"/>"_s << false;
    QTest::newRow("4 bytes for a 4-byte integer")
        << u"<PARAM Name=\"X\" Value=\"AQIDBA==\" Type=\"0x00010004\"/>"_s << true;
    QTest::newRow("length prefix longer than the value")
        << u"<PARAM Name=\"X\" Value=\"BQBhYg==\" Type=\"0x00490002\"/>"_s << false;
    QTest::newRow("array count beyond the value")
        << u"<PARAM Name=\"X\" Value=\"AwAAAAEA\" Type=\"0x00820002\"/>"_s << false;
    QTest::newRow("number too large for its type")
        << u"<PARAM Name=\"X\" Value=\"70000\" Type=\"i2\"/>"_s << false;
}

void FileSafetyTest::xmlParameterMustFitItsType()
{
    QFETCH(QString, param);
    QFETCH(bool, accepted);
    const QString xml = table(u"base.xml"_s);
    QByteArray text = read(xml);
    const qsizetype field = text.indexOf("<FIELD ");
    QVERIFY(field >= 0);
    const qsizetype end = text.indexOf("/>", field);
    text.replace(end, 2, '>' + param.toUtf8() + "</FIELD>");
    SafeFileWriter::writeWholeFile(xml, text);
    const QString out = m_dir->filePath(u"out.cds"_s);
    const DuvtoolResult r = runDuvtool({u"cds"_s, u"convert"_s, xml, out});
    if (accepted) {
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(runDuvtool({u"cds"_s, u"dump"_s, out}).code, 0);
    } else {
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(u"parâmetro X"_s), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(out));
    }
}

void FileSafetyTest::fileContentInMessagesIsEscaped()
{
    const QString xml = table(u"base.xml"_s);
    QByteArray text = read(xml);
    const qsizetype type = text.indexOf("fieldtype=\"string\"");
    QVERIFY(type >= 0);
    text.replace(type, 18, "fieldtype=\"str&#13;ing" + QByteArray(60, 'y') + '"');
    SafeFileWriter::writeWholeFile(xml, text);
    const DuvtoolResult r = runDuvtool({u"cds"_s, u"dump"_s, xml});
    QCOMPARE(r.code, 1);
    QVERIFY2(!r.err.contains(u'\r'), qPrintable(r.err));
    QCOMPARE(r.err.count(u'\n'), 1);
    QVERIFY2(r.err.contains(u"\"str\\ring"_s), qPrintable(r.err));
    QVERIFY2(r.err.contains(u"...\""_s) && r.err.contains(u"(byte "_s), qPrintable(r.err));
}

void FileSafetyTest::namesThatAreNotUtf8AreNeverChanged_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("crlf") << u"crlf \"$n\""_s;
    QTest::newRow("locate") << u"locate \"$n\" 1 1"_s;
    QTest::newRow("cds dump") << u"cds dump \"$n\""_s;
    QTest::newRow("cds convert") << u"cds convert in.cds \"$n.xml\""_s;
}

void FileSafetyTest::namesThatAreNotUtf8AreNeverChanged()
{
#ifndef Q_OS_UNIX
    QSKIP("file names are bytes only on Unix");
#else
    QFETCH(QString, command);
    table(u"in.cds"_s);
    // An old Latin-1 name: "caf\xe9.cds".
    QProcess shell;
    shell.setWorkingDirectory(m_dir->path());
    // The script removes what it made itself: Qt cannot name such a file.
    shell.start(u"sh"_s, {u"-c"_s,
                          u"n=$(printf 'caf\\351.cds'); cp in.cds \"$n\"; \"$0\" "_s + command +
                              u"; s=$?; test -e \"$n.xml\" && s=99; rm -f \"$n\" \"$n.xml\"; "
                              u"exit $s"_s,
                          QStringLiteral(DUVTOOL_PATH)});
    QVERIFY(shell.waitForFinished(60000));
    const QString err = QString::fromUtf8(shell.readAllStandardError());
    QCOMPARE(shell.exitCode(), 2);
    QVERIFY2(err.contains(u"\"caf\\xe9.cds"_s) && err.contains(u"UTF-8"_s), qPrintable(err));
    // Nothing was written under a changed name.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{u"in.cds"_s});
#endif
}

QTEST_GUILESS_MAIN(FileSafetyTest)
#include "FileSafetyTest.moc"
