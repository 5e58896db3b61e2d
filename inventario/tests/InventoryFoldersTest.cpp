#include "InventoryFolders.h"

#include "DuvError.h"
#include "SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace Qt::Literals::StringLiterals;
using namespace inventario;

class InventoryFoldersTest : public QObject
{
    Q_OBJECT

private slots:
    void writableProgramFolderIsUsed();
    void readOnlyProgramFolderGoesToUserFolder();
    void userFolderThatCannotBeMade();
    void userFolderIsTheSystemsOwn();
    void programFolderOnReadOnlyDisk_data();
    void programFolderOnReadOnlyDisk();
    void installedCopyNeverWritesBesideItself_data();
    void installedCopyNeverWritesBesideItself();
};

void InventoryFoldersTest::writableProgramFolderIsUsed()
{
    QTemporaryDir program, user;
    QVERIFY(InventoryFolders::isWritable(program.path()));
    const InventoryFolders folders = InventoryFolders::choose(program.path(), true, user.path());
    QCOMPARE(folders.dataFolder, program.path());
    QCOMPARE(folders.shippedFolder, program.path());
    QVERIFY(!folders.perUser);
    // Nothing was made in either folder: Dados and TXT belong to the
    // installation, and the probe is gone.
    QCOMPARE(QDir(program.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    QCOMPARE(QDir(user.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void InventoryFoldersTest::readOnlyProgramFolderGoesToUserFolder()
{
    QTemporaryDir program, user;
    const QString userFolder = user.path() + u"/dados/DUV_Inventario"_s;
    const InventoryFolders folders = InventoryFolders::choose(program.path(), false, userFolder);

    QVERIFY(folders.perUser);
    QCOMPARE(folders.dataFolder, userFolder);
    QCOMPARE(folders.shippedFolder, program.path());
    QVERIFY(QFileInfo(userFolder + u"/Dados"_s).isDir());
    QVERIFY(QFileInfo(userFolder + u"/TXT"_s).isDir());

    // A folder really read-only is seen as such (unless this account writes
    // everywhere, as an administrator does).
    QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::ExeOwner);
    const bool writable = InventoryFolders::isWritable(program.path());
    QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#ifdef Q_OS_WIN
    // On Windows a folder's read-only attribute does not keep files out.
    QVERIFY(writable);
#endif
    if (writable)
        QSKIP("Esta conta grava mesmo em pastas somente de leitura (administrador).");
}

void InventoryFoldersTest::userFolderThatCannotBeMade()
{
    QTemporaryDir user;
    // A file where the program folder and the user's folder should be.
    const QString file = user.filePath(u"arquivo"_s);
    QFile(file).open(QIODevice::WriteOnly);
    QVERIFY(!InventoryFolders::isWritable(file));
    QVERIFY_THROWS_EXCEPTION(FileError, InventoryFolders::choose(file, false, file + u"/DUV"_s));
}

// The per-user folder is the system's: %LOCALAPPDATA% on Windows, the XDG
// data folder elsewhere.
void InventoryFoldersTest::userFolderIsTheSystemsOwn()
{
#ifdef Q_OS_WIN
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    QVERIFY(!local.isEmpty());
    QCOMPARE(QDir::cleanPath(InventoryFolders::perUserFolder()),
             QDir::cleanPath(QDir::fromNativeSeparators(local)) + u"/DUV_Inventario"_s);
#else
    QTemporaryDir data;
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const QString folder = InventoryFolders::perUserFolder();
    qputenv("XDG_DATA_HOME", old);
    QCOMPARE(folder, data.path() + u"/DUV_Inventario"_s);
#endif
}

void InventoryFoldersTest::programFolderOnReadOnlyDisk_data()
{
    QTest::addColumn<bool>("fileStillOpen");
    QTest::newRow("disk at rest") << false;
    // As Wine may still hold a file it was asked to close: the disk becomes
    // read-only once the file is closed.
    QTest::newRow("a file open for writing a moment longer") << true;
}

// A program folder where nothing can be made (here a read-only disk, as
// for a copy installed where the user may not write) is seen as such, also
// by administrators, and the tool's files go to the user's folder.
void InventoryFoldersTest::programFolderOnReadOnlyDisk()
{
    QFETCH(bool, fileStillOpen);
    SmallDisk disk(64);
    if (!disk.isValid())
        QSKIP(qPrintable(disk.why()));
    QVERIFY(InventoryFolders::isWritable(disk.path()));
    QFile open(disk.filePath(u"aberto.txt"_s));
    std::thread closer;
    if (fileStillOpen) {
        QVERIFY(open.open(QIODevice::WriteOnly));
        closer = std::thread([&open] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            open.close();
        });
    }
    const bool readOnly = disk.makeReadOnly();
    if (closer.joinable())
        closer.join();
    QVERIFY(readOnly);
    QVERIFY(!InventoryFolders::isWritable(disk.path()));
    QTemporaryDir user;
    const QString userFolder = user.filePath(u"DUV_Inventario"_s);
    const InventoryFolders folders = InventoryFolders::choose(
        disk.path(), InventoryFolders::isWritable(disk.path()), userFolder);
    QVERIFY(folders.perUser);
    QCOMPARE(folders.dataFolder, userFolder);
    QCOMPARE(folders.shippedFolder, QDir::cleanPath(disk.path()));
    QVERIFY(QFileInfo(userFolder + u"/Dados"_s).isDir());
    QVERIFY(QFileInfo(userFolder + u"/TXT"_s).isDir());
}

void InventoryFoldersTest::installedCopyNeverWritesBesideItself_data()
{
    // The executable's folder under a writable root, and what marks it as
    // installed ("" for a copy that is not).
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("shipped");
    QTest::newRow("Windows setup program")
        << u"Ferramentas DUV"_s << u"Ferramentas DUV/Desinstalar.exe"_s << u"Ferramentas DUV"_s;
    QTest::newRow("Linux package")
        << u"usr/bin"_s << u"usr/share/ferramentas-duv/"_s << u"usr/share/ferramentas-duv"_s;
    QTest::newRow("copy that is not installed") << u"DUV_Inventario"_s << QString() << QString();
}

// Installed, the tool keeps its files in the user's folder even when the
// folder of its executable can be written (an administrator, Wine), and
// reads its readme where the installation put it.
void InventoryFoldersTest::installedCopyNeverWritesBesideItself()
{
    QFETCH(QString, executable);
    QFETCH(QString, mark);
    QFETCH(QString, shipped);
    QTemporaryDir root;
    const QDir dir(root.path());
    QVERIFY(dir.mkpath(executable));
    if (mark.endsWith(u'/'))
        QVERIFY(dir.mkpath(mark));
    else if (!mark.isEmpty())
        QVERIFY(QFile(dir.filePath(mark)).open(QIODevice::WriteOnly));

    // The user's folder of the test mode, made here and removed at the end.
    QStandardPaths::setTestModeEnabled(true);
    const QString userFolder = InventoryFolders::perUserFolder();
    const bool userFolderExisted = QFileInfo::exists(userFolder);
    const InventoryFolders folders =
        InventoryFolders::choose(ProgramLocation::of(dir.filePath(executable)));
    if (!userFolderExisted)
        QDir(userFolder).removeRecursively();
    QStandardPaths::setTestModeEnabled(false);

    if (mark.isEmpty()) {
        QVERIFY(!folders.perUser);
        QCOMPARE(folders.dataFolder, dir.filePath(executable));
        QCOMPARE(folders.shippedFolder, dir.filePath(executable));
        return;
    }
    QVERIFY(folders.perUser);
    QCOMPARE(folders.dataFolder, userFolder);
    QCOMPARE(folders.shippedFolder, dir.filePath(shipped));
    QVERIFY(!QFileInfo::exists(dir.filePath(executable) + u"/Dados"_s));
}

QTEST_GUILESS_MAIN(InventoryFoldersTest)
#include "InventoryFoldersTest.moc"
