#include "DuvError.h"
#include "SafeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class SafeFileWriterTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void replacesWholeFileOnCommit();
    void abandonedWriteLeavesOldFile();
    void impossibleTargetNamesTheFile_data();
    void impossibleTargetNamesTheFile();

private:
    QByteArray read(const QString &name);
    QStringList entries();

    std::unique_ptr<QTemporaryDir> m_dir;
};

void SafeFileWriterTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QByteArray SafeFileWriterTest::read(const QString &name)
{
    QFile file(m_dir->filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

QStringList SafeFileWriterTest::entries()
{
    return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

void SafeFileWriterTest::replacesWholeFileOnCommit()
{
    SafeFileWriter::writeWholeFile(m_dir->filePath(u"a.txt"_s), "old content, longer");
    {
        SafeFileWriter writer(m_dir->filePath(u"a.txt"_s));
        writer.write("new ");
        writer.write("text");
        QCOMPARE(read(u"a.txt"_s), QByteArray("old content, longer"));
        writer.commit();
    }
    QCOMPARE(read(u"a.txt"_s), QByteArray("new text"));
    QCOMPARE(entries(), QStringList{u"a.txt"_s});
}

void SafeFileWriterTest::abandonedWriteLeavesOldFile()
{
    SafeFileWriter::writeWholeFile(m_dir->filePath(u"a.txt"_s), "good");
    try {
        SafeFileWriter writer(m_dir->filePath(u"a.txt"_s));
        writer.write("half of the new");
        throw DuvError(u"the producer failed"_s);
    } catch (const DuvError &) {
    }
    QCOMPARE(read(u"a.txt"_s), QByteArray("good"));
    QCOMPARE(entries(), QStringList{u"a.txt"_s});
}

void SafeFileWriterTest::impossibleTargetNamesTheFile_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("missing folder") << u"no-such-folder/x.txt"_s;
    QTest::newRow("a file where the folder should be") << u"plain.txt/x.txt"_s;
}

void SafeFileWriterTest::impossibleTargetNamesTheFile()
{
    QFETCH(QString, relative);
    SafeFileWriter::writeWholeFile(m_dir->filePath(u"plain.txt"_s), "keep me");
    const QString target = m_dir->filePath(relative);
    try {
        SafeFileWriter::writeWholeFile(target, "data");
        QFAIL("writing must fail");
    } catch (const FileError &error) {
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(target)),
                 qPrintable(error.message()));
        QVERIFY(error.message().startsWith(u"Não foi possível criar o arquivo"_s));
    }
    QCOMPARE(read(u"plain.txt"_s), QByteArray("keep me"));
    QCOMPARE(entries(), QStringList{u"plain.txt"_s});
}

QTEST_APPLESS_MAIN(SafeFileWriterTest)
#include "SafeFileWriterTest.moc"
