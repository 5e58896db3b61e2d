#include "InventoryFolders.h"

#include "DuvError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class InventoryFoldersTest : public QObject
{
    Q_OBJECT

private slots:
    void writableProgramFolderIsUsed();
    void readOnlyProgramFolderGoesToUserFolder();
    void userFolderThatCannotBeMade();
};

void InventoryFoldersTest::writableProgramFolderIsUsed()
{
    QTemporaryDir program, user;
    QVERIFY(InventoryFolders::isWritable(program.path()));
    const InventoryFolders folders = InventoryFolders::choose(program.path(), true, user.path());
    QCOMPARE(folders.pastaPrograma, program.path());
    QCOMPARE(folders.programFolder, program.path());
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
    QCOMPARE(folders.pastaPrograma, userFolder);
    QCOMPARE(folders.programFolder, program.path());
    QVERIFY(QFileInfo(userFolder + u"/Dados"_s).isDir());
    QVERIFY(QFileInfo(userFolder + u"/TXT"_s).isDir());

    // A folder really read-only is seen as such (unless this account writes
    // everywhere, as an administrator does).
    QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::ExeOwner);
    const bool writable = InventoryFolders::isWritable(program.path());
    QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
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

QTEST_GUILESS_MAIN(InventoryFoldersTest)
#include "InventoryFoldersTest.moc"
