#include "CaseInsensitiveName.h"
#include "DuvError.h"
#include "DuvFolder.h"
#include "DuvNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Qt::Literals::StringLiterals;

/// DUV's folders: movement folder names, the refusal of names that would
/// leave their folder, and the look-up of names without regard to case.
class DuvFolderTest : public QObject
{
    Q_OBJECT

private slots:
    void movementStem_data();
    void movementStem();
    void unsafeValuesRefused_data();
    void unsafeValuesRefused();
    void findIgnoresCase();
    void resolveFollowsFoldersOnDisk();
    void folderPathsFindEntriesOnDisk();
    void subFolderNamesSortedWithoutCase();
    void defaultPathInsideWinePrefix();

private:
    static void touch(const QString &path);
    static bool caseSensitiveFileSystem(const QString &folder);
    static std::function<QString(const QString &)> spelling(const QString &folder);
};

void DuvFolderTest::touch(const QString &path)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
}

bool DuvFolderTest::caseSensitiveFileSystem(const QString &folder)
{
    QFile probe(QDir(folder).filePath(u"probe"_s));
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.close();
    const bool sensitive = !QFileInfo::exists(QDir(folder).filePath(u"PROBE"_s));
    probe.remove();
    return sensitive;
}

// How a name found on disk is compared: exactly where the file system tells
// case apart; where it does not (Windows), the caller's spelling is kept,
// since the file system itself finds the entry under it.
std::function<QString(const QString &)> DuvFolderTest::spelling(const QString &folder)
{
    if (caseSensitiveFileSystem(folder))
        return [](const QString &name) { return name; };
    return [](const QString &name) { return name.toLower(); };
}

void DuvFolderTest::movementStem_data()
{
    QTest::addColumn<QString>("registration");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("stem");
    QTest::newRow("March 2006") << u"180012345"_s << u"032006"_s << u"180012345_200603"_s;
    QTest::newRow("December") << u"18.123.456-7"_s << u"122004"_s << u"18.123.456-7_200412"_s;
    QTest::newRow("trailing blanks kept")
        << u"180012345     "_s << u"012005"_s << u"180012345     _200501"_s;
    QTest::newRow("leading blank kept") << u" 180012345"_s << u"012005"_s << u" 180012345_200501"_s;
    QTest::newRow("case kept") << u"18aBc"_s << u"052005"_s << u"18aBc_200505"_s;
    QTest::newRow("accents kept") << u"18Ção"_s << u"052005"_s << u"18Ção_200505"_s;
    QTest::newRow("blanks in the period kept") << u"18001"_s << u"3 2006"_s << u"18001_20063 "_s;
    QTest::newRow("short period gives what it has") << u"18001"_s << u"3206"_s << u"18001_0632"_s;
    QTest::newRow("empty period") << u"18001"_s << QString() << u"18001_"_s;
    QTest::newRow("empty registration") << QString() << u"032006"_s << u"_200603"_s;
    QTest::newRow("characters after the sixth unused")
        << u"18001"_s << u"032006/.."_s << u"18001_200603"_s;
    QTest::newRow("single dot") << u"18.0"_s << u"03.006"_s << u"18.0_.00603"_s;
}

void DuvFolderTest::movementStem()
{
    QFETCH(QString, registration);
    QFETCH(QString, period);
    QFETCH(QString, stem);
    QCOMPARE(DuvFolder::movementStem(registration, period), stem);
    const DuvFolder duv(u"/duv"_s);
    QCOMPARE(duv.movementFolder(registration, period), u"/duv/Dados/"_s + stem);
    QCOMPARE(duv.movementTable(registration, period, u"produto.cds"_s),
             u"/duv/Dados/"_s + stem + u"/produto.cds"_s);
}

void DuvFolderTest::unsafeValuesRefused_data()
{
    QTest::addColumn<QString>("registration");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("message");
    const QString reg = u"A inscrição estadual \"%1\" lida do DUV não pode formar"_s;
    const QString per = u"O período fiscal \"%1\" lido do DUV não pode formar"_s;
    QTest::newRow("parent folder") << u"../../etc"_s << u"032006"_s << reg.arg(u"../../etc"_s);
    QTest::newRow("backslash") << u"18\\..\\x"_s << u"032006"_s << reg.arg(u"18\\..\\x"_s);
    QTest::newRow("slash") << u"18/x"_s << u"032006"_s << reg.arg(u"18/x"_s);
    QTest::newRow("absolute") << u"/tmp/18"_s << u"032006"_s << reg.arg(u"/tmp/18"_s);
    QTest::newRow("drive letter") << u"C:18"_s << u"032006"_s << reg.arg(u"C:18"_s);
    QTest::newRow("stream colon") << u"18001:x"_s << u"032006"_s << reg.arg(u"18001:x"_s);
    QTest::newRow("dot dot alone") << u".."_s << u"032006"_s << reg.arg(u".."_s);
    QTest::newRow("control character") << u"18\n001"_s << u"032006"_s << reg.arg(u"18<0x0A>001"_s);
    QTest::newRow("delete character") << u"18\x7f"_s << u"032006"_s << reg.arg(u"18<0x7F>"_s);
    QTest::newRow("period with slash") << u"18001"_s << u"03/006"_s << per.arg(u"03/006"_s);
    QTest::newRow("period with backslash") << u"18001"_s << u"\\\\2006"_s << per.arg(u"\\\\2006"_s);
    QTest::newRow("period with dots") << u"18001"_s << u"..2006"_s << per.arg(u"..2006"_s);
    QTest::newRow("period with colon") << u"18001"_s << u"03C:06"_s << per.arg(u"03C:06"_s);
    QTest::newRow("period with tab") << u"18001"_s << u"\t32006"_s << per.arg(u"<0x09>32006"_s);
}

void DuvFolderTest::unsafeValuesRefused()
{
    QFETCH(QString, registration);
    QFETCH(QString, period);
    QFETCH(QString, message);
    try {
        DuvFolder::movementStem(registration, period);
        QFAIL("an unsafe value was accepted");
    } catch (const DuvError &error) {
        QVERIFY2(error.message().startsWith(message), qPrintable(error.message()));
        QVERIFY2(error.message().contains(u"pasta de movimento"_s), qPrintable(error.message()));
    }
    const DuvFolder duv(u"/duv"_s);
    QVERIFY_THROWS_EXCEPTION(DuvError, duv.movementFolder(registration, period));
    QVERIFY_THROWS_EXCEPTION(DuvError, duv.movementTable(registration, period, u"produto.cds"_s));
}

void DuvFolderTest::findIgnoresCase()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto onDisk = spelling(dir.path());
    const QString folder = dir.path();
    touch(dir.filePath(u"identificacao.cds"_s));
    QVERIFY(QDir(folder).mkdir(u"cdsLimpos"_s));

    using CaseInsensitiveName::find;
    QCOMPARE(onDisk(find(folder, u"Identificacao.cds"_s)), onDisk(u"identificacao.cds"_s));
    QCOMPARE(onDisk(find(folder, u"IDENTIFICACAO.CDS"_s)), onDisk(u"identificacao.cds"_s));
    QCOMPARE(onDisk(find(folder, u"identificacao.cds"_s)), onDisk(u"identificacao.cds"_s));
    QCOMPARE(onDisk(find(folder, u"CDSLIMPOS"_s)), onDisk(u"cdsLimpos"_s));
    QCOMPARE(onDisk(CaseInsensitiveName::path(folder, u"Identificacao.cds"_s)),
             onDisk(dir.filePath(u"identificacao.cds"_s)));

    // Nothing there: the caller's spelling, so that a new file gets it.
    QCOMPARE(find(folder, u"Produto.cds"_s), u"Produto.cds"_s);
    QCOMPARE(find(folder + u"/nada"_s, u"Produto.cds"_s), u"Produto.cds"_s);
    QCOMPARE(find(folder, u"identificacao.cd"_s), u"identificacao.cd"_s);

    if (!caseSensitiveFileSystem(folder))
        QSKIP("the file system ignores case: two spellings cannot both exist");
    // Two entries differing only in case: the exact spelling, else a stable one.
    touch(dir.filePath(u"Movimento.cds"_s));
    touch(dir.filePath(u"MOVIMENTO.cds"_s));
    touch(dir.filePath(u"movimento.cds"_s));
    QCOMPARE(find(folder, u"movimento.cds"_s), u"movimento.cds"_s);
    QCOMPARE(find(folder, u"Movimento.cds"_s), u"Movimento.cds"_s);
    QCOMPARE(find(folder, u"MoViMeNtO.CdS"_s), u"MOVIMENTO.cds"_s);
    // A hidden entry is found like any other.
    touch(dir.filePath(u".Oculto"_s));
    QCOMPARE(find(folder, u".oculto"_s), u".Oculto"_s);
}

void DuvFolderTest::resolveFollowsFoldersOnDisk()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto onDisk = spelling(dir.path());
    QVERIFY(QDir(dir.path()).mkpath(u"DADOS/CdsLimpos"_s));
    touch(dir.filePath(u"DADOS/CdsLimpos/contribuintes.CDS"_s));

    using CaseInsensitiveName::resolve;
    QCOMPARE(onDisk(resolve(dir.path(), {u"Dados"_s, u"cdsLimpos"_s, u"Contribuintes.cds"_s})),
             onDisk(dir.filePath(u"DADOS/CdsLimpos/contribuintes.CDS"_s)));
    // The first missing name ends the look-up; the rest keep their spelling.
    QCOMPARE(onDisk(resolve(dir.path(), {u"Dados"_s, u"Novo"_s, u"CdsLimpos"_s})),
             onDisk(dir.filePath(u"DADOS/Novo/CdsLimpos"_s)));
    QCOMPARE(onDisk(resolve(dir.path(), {})), onDisk(dir.path()));
}

void DuvFolderTest::folderPathsFindEntriesOnDisk()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto onDisk = spelling(dir.path());
    QDir root(dir.path());
    QVERIFY(root.mkpath(u"dados/CDSLIMPOS"_s));
    QVERIFY(root.mkpath(u"dados/18001 _200603"_s));
    touch(dir.filePath(u"dados/contribuintes.cds"_s));
    touch(dir.filePath(u"dados/CDSLIMPOS/versaodados.cds"_s));
    touch(dir.filePath(u"dados/18001 _200603/Identificacao.cds"_s));

    const DuvFolder duv(dir.path());
    QCOMPARE(duv.path(), dir.path());
    QCOMPARE(onDisk(duv.dataFolder()), onDisk(dir.filePath(u"dados"_s)));
    QCOMPARE(onDisk(duv.cleanCopyFolder()), onDisk(dir.filePath(u"dados/CDSLIMPOS"_s)));
    QCOMPARE(onDisk(duv.dataTable(DuvNames::Contribuintes)),
             onDisk(dir.filePath(u"dados/contribuintes.cds"_s)));
    QCOMPARE(onDisk(duv.dataTable(DuvNames::Movimento)),
             onDisk(dir.filePath(u"dados/Movimento.cds"_s)));
    QCOMPARE(onDisk(duv.cleanTable(DuvNames::VersaoDados)),
             onDisk(dir.filePath(u"dados/CDSLIMPOS/versaodados.cds"_s)));
    QCOMPARE(onDisk(duv.movementTable(u"18001 "_s, u"032006"_s, DuvNames::Identificacao)),
             onDisk(dir.filePath(u"dados/18001 _200603/Identificacao.cds"_s)));
    QCOMPARE(onDisk(duv.subFolderTable(u"18001 _200603"_s, u"IDENTIFICACAO.cds"_s)),
             onDisk(dir.filePath(u"dados/18001 _200603/Identificacao.cds"_s)));
    // The registration's blank is part of the name: without it there is no folder.
    QCOMPARE(onDisk(duv.movementFolder(u"18001"_s, u"032006"_s)),
             onDisk(dir.filePath(u"dados/18001_200603"_s)));
}

void DuvFolderTest::subFolderNamesSortedWithoutCase()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir data(dir.path());
    QVERIFY(data.mkdir(u"Dados"_s) && data.cd(u"Dados"_s));
    for (const QString &name : {u"cdsLimpos"_s, u"18002_200601"_s, u"180010_200512"_s, u"Backup"_s,
                                u"17x"_s, u"ANTIGO"_s, u".oculta"_s})
        QVERIFY(data.mkdir(name));
    touch(data.filePath(u"Movimento.cds"_s));

    const QStringList expected{u"17x"_s,    u"180010_200512"_s, u"18002_200601"_s,
                               u"ANTIGO"_s, u"Backup"_s,        u"cdsLimpos"_s};
    QCOMPARE(DuvFolder(dir.path()).subFolderNames(), expected);
    QCOMPARE(DuvFolder(dir.filePath(u"nada"_s)).subFolderNames(), QStringList());
}

void DuvFolderTest::defaultPathInsideWinePrefix()
{
#ifdef Q_OS_WIN
    QCOMPARE(DuvFolder::defaultPath(), u"C:\\Arquivos de programas\\Korvani\\DUV"_s);
#else
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    const QString notInstalled = DuvFolder::defaultPath();
    QVERIFY(QDir(home.path()).mkpath(u".wine/drive_c/arquivos de programas/KORVANI/duv"_s));
    const QString installed = DuvFolder::defaultPath();
    qputenv("HOME", oldHome);

    QCOMPARE(notInstalled, home.filePath(u".wine/drive_c/Arquivos de programas/Korvani/DUV"_s));
    QCOMPARE(installed, home.filePath(u".wine/drive_c/arquivos de programas/KORVANI/duv"_s));
#endif
}

QTEST_APPLESS_MAIN(DuvFolderTest)
#include "DuvFolderTest.moc"
