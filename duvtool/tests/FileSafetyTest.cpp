#include "DuvtoolRun.h"

#include "DemoInstallation.h"
#include "DuvFolder.h"
#include "DuvNames.h"
#include "FileReading.h"
#include "FileSystem.h"
#include "SafeFileWriter.h"
#include "SmallDisk.h"
#include "TestFiles.h"
#include "Table.h"
#include "TableCursor.h"
#include "TableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <filesystem>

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
    void namesThatAreNotUtf8AreUsedExactly_data();
    void namesThatAreNotUtf8AreUsedExactly();
    void accentedNamesInEveryCommand();
    void cleanup();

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

// Qt cannot remove entries whose names are not UTF-8: the standard library
// does.
void FileSafetyTest::cleanup()
{
    std::error_code ignored;
    std::filesystem::remove_all(FileSystem::path(m_dir->path()), ignored);
}

QString FileSafetyTest::table(const QString &name, int rows)
{
    Table table({FieldDef::string(u"Codigo"_s, 14), FieldDef::string(u"Descricao"_s, 53)});
    TableCursor cursor(table);
    for (int i = 0; i < rows; ++i) {
        cursor.append();
        cursor.field(0).setText(QString::number(100000 + i));
        cursor.field(1).setText(u"Produto número %1 da lista"_s.arg(i));
        cursor.post();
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
    return TestFiles::makeFifo(path);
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
    QVERIFY2(r.err.contains(u"disco cheio"_s) && r.err.contains(QDir::toNativeSeparators(out)),
             qPrintable(r.err));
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

    // Done now: the next run neither imports nor says anything of it.
    const DuvtoolResult again = runDuvtool(gerar);
    QCOMPARE(again.code, 0);
    QVERIFY2(!again.err.contains(u"importa"_s, Qt::CaseInsensitive), qPrintable(again.err));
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

// Old Latin-1 names ("caf\xe9"): files are read and written under exactly
// the bytes given; a folder that Qt cannot name is refused.
void FileSafetyTest::namesThatAreNotUtf8AreUsedExactly_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("crlf") << u"crlf \"$n.txt\""_s << 0 << u"CorrigeCRLF_caf\\xe9.txt"_s
                          << QByteArray("CorrigeCRLF_caf\xe9.txt") << QByteArray("a\r\nb\r\n");
    QTest::newRow("locate") << u"locate \"$n.txt\" 2 1"_s << 0 << QString() << QByteArray()
                            << QByteArray();
    QTest::newRow("locate, line out of the file")
        << u"locate \"$n.txt\" 9 1"_s << 1 << u"\"caf\\xe9.txt\" não tem a linha 9"_s
        << QByteArray() << QByteArray();
    QTest::newRow("cds dump") << u"cds dump \"$n.cds\""_s << 0 << u"Tabela: caf\\xe9.cds"_s
                              << QByteArray() << QByteArray();
    QTest::newRow("cds convert from") << u"cds convert \"$n.cds\" out.xml"_s << 0 << QString()
                                      << QByteArray("out.xml") << QByteArray("<?xml");
    QTest::newRow("cds convert to") << u"cds convert in.cds \"$n.xml\""_s << 0 << QString()
                                    << QByteArray("caf\xe9.xml") << QByteArray("<?xml");
    QTest::newRow("cds convert to a missing folder")
        << u"cds convert in.cds \"$n/x.xml\""_s << 1 << u"a pasta \"%1/caf\\xe9\" não existe"_s
        << QByteArray() << QByteArray();
    QTest::newRow("demo into such a folder")
        << u"demo \"$n\""_s << 2 << u"\"caf\\xe9\" não está na codificação do sistema"_s
        << QByteArray() << QByteArray();
}

void FileSafetyTest::namesThatAreNotUtf8AreUsedExactly()
{
#ifndef Q_OS_UNIX
    QSKIP("file names are bytes only on Unix");
#else
    QFETCH(QString, command);
    QFETCH(int, exitCode);
    QFETCH(QString, printed);
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, content);
    const QString folder = m_dir->path();
    const auto raw = [&folder](QByteArrayView name) {
        return FileSystem::fromNativeBytes(QFile::encodeName(folder) + '/' + name.toByteArray());
    };
    table(u"in.cds"_s);
    table(FileSystem::fromNativeBytes("caf\xe9.cds"));
    SafeFileWriter::writeWholeFile(raw("caf\xe9.txt"), "a\nb\r\n");
    QList<QByteArray> before = FileSystem::entryBytes(folder);

    QProcess shell;
    shell.setWorkingDirectory(folder);
    shell.start(u"sh"_s, {u"-c"_s, u"n=$(printf 'caf\\351'); exec \"$0\" "_s + command,
                          QStringLiteral(DUVTOOL_PATH)});
    QVERIFY(shell.waitForFinished(60000));
    const QString output =
        QString::fromUtf8(shell.readAllStandardOutput() + '\n' + shell.readAllStandardError());
    QVERIFY2(shell.exitCode() == exitCode, qPrintable(output));
    if (printed.contains(u"%1"_s))
        printed = printed.arg(folder);
    QVERIFY2(output.contains(printed), qPrintable(output));
    QVERIFY2(!output.contains(QChar::ReplacementCharacter), qPrintable(output));

    // Nothing but the file asked for was made, under exactly its name.
    if (!written.isEmpty()) {
        before << written;
        std::sort(before.begin(), before.end());
        QVERIFY(FileReading::readAll(raw(written), 1 << 20).startsWith(content));
    }
    QCOMPARE(FileSystem::entryBytes(folder), before);
    QCOMPARE(FileReading::readAll(raw("caf\xe9.txt"), 100), QByteArray("a\nb\r\n"));
#endif
}

// Folders and files named with accents (UTF-16 on Windows, UTF-8 elsewhere)
// through every program's core: each file written, then replaced, then read.
void FileSafetyTest::accentedNamesInEveryCommand()
{
    const QString folder = m_dir->filePath(u"ação"_s);
    const QString duv = folder + u"/DUV Çé"_s;
    const QString program = folder + u"/Çé"_s;
    QVERIFY(QDir().mkpath(program + u"/Dados"_s));
    QVERIFY(QDir().mkpath(program + u"/TXT"_s));
    const auto expectRun = [](const QStringList &args) {
        const DuvtoolResult r = runDuvtool(args);
        if (r.code != 0)
            qWarning().noquote() << args.join(u' ') << r.err;
        return r.code == 0 && !r.err.contains(QChar::ReplacementCharacter) &&
               !r.out.contains(QChar::ReplacementCharacter);
    };

    QVERIFY(expectRun({u"demo"_s, duv}));
    QVERIFY(QFileInfo(duv + u"/Dados/Movimento.cds"_s).isFile());

    const DemoInstallation::Movement movement = DemoInstallation::plan().movements.first();
    const QStringList gerar{u"inventario"_s, u"gerar"_s,      duv,    movement.registration,
                            movement.period, u"31/12/2005"_s, u"1"_s, u"2006"_s,
                            u"--programa"_s, program};
    QVERIFY(expectRun(gerar));
    QVERIFY(expectRun(gerar));
    const QString text = program + u"/TXT/"_s + movement.folderName + u"_Inventario.txt"_s;
    QVERIFY(read(text).startsWith("10"));
    QCOMPARE(QDir(program + u"/TXT"_s).entryList(QDir::Files | QDir::Hidden).size(), 1);

    QVERIFY(expectRun({u"repair"_s, duv, u"--programa"_s, program}));
    QCOMPARE(QDir(duv).entryList({u"Dados_antes_da_correcao_*"_s}, QDir::Dirs).size(), 1);
    QVERIFY(QFileInfo(duv + u"/Dados/Movimento.cds"_s).isFile());

    const QString lines = folder + u"/Çé.txt"_s;
    SafeFileWriter::writeWholeFile(lines, "a\nb\r\n");
    QVERIFY(expectRun({u"crlf"_s, lines}));
    QVERIFY(expectRun({u"crlf"_s, lines}));
    QCOMPARE(read(folder + u"/CorrigeCRLF_Çé.txt"_s), QByteArray("a\r\nb\r\n"));
    QVERIFY(expectRun({u"locate"_s, lines, u"2"_s, u"1"_s}));
    // Letters that Windows' ANSI code page cannot hold.
    const QString foreign = folder + u"/Ελληνικά 漢字.txt"_s;
    SafeFileWriter::writeWholeFile(foreign, "a\nb");
    const DuvtoolResult crlf = runDuvtool({u"crlf"_s, foreign});
    QCOMPARE(crlf.code, 0);
    QVERIFY2(crlf.out.contains(u"CorrigeCRLF_Ελληνικά 漢字.txt"_s), qPrintable(crlf.out));
    QCOMPARE(read(folder + u"/CorrigeCRLF_Ελληνικά 漢字.txt"_s), QByteArray("a\r\nb\r\n"));
    QVERIFY(QFile::remove(foreign));
    QVERIFY(QFile::remove(folder + u"/CorrigeCRLF_Ελληνικά 漢字.txt"_s));

    const QString xml = folder + u"/Çé.xml"_s;
    QVERIFY(expectRun({u"cds"_s, u"convert"_s, duv + u"/Dados/Movimento.cds"_s, xml}));
    QVERIFY(expectRun({u"cds"_s, u"convert"_s, duv + u"/Dados/Movimento.cds"_s, xml}));
    const DuvtoolResult dump = runDuvtool({u"cds"_s, u"dump"_s, xml});
    QCOMPARE(dump.code, 0);
    QVERIFY2(dump.out.contains(u"Tabela: "_s + QDir::toNativeSeparators(xml)),
             qPrintable(dump.out));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u"CorrigeCRLF_Çé.txt"_s, u"Çé.txt"_s, u"Çé.xml"_s}));
}

QTEST_GUILESS_MAIN(FileSafetyTest)
#include "FileSafetyTest.moc"
