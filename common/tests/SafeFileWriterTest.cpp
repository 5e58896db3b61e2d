#include "ChildRole.h"
#include "DuvError.h"
#include "FileMessages.h"
#include "FileReading.h"
#include "FileSystem.h"
#include "FullDiskWriter.h"
#include "SafeFileWriter.h"
#include "SmallDisk.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// The child's role in temporaryFilesOfDeadWritersAreRemoved: begins writing
// the file, says so on standard output and waits to be killed.
int beginWriting(const QString &fileName)
{
    SafeFileWriter writer(fileName);
    writer.write("half of the new");
    return ChildRole::reportAndWait("writing");
}

} // namespace

class SafeFileWriterTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void replacesWholeFileOnCommit();
    void abandonedWriteLeavesOldFile();
    void fullDiskLeavesOldFile_data();
    void fullDiskLeavesOldFile();
    void realFullDiskLeavesOldFile();
    void systemCausesAreNamed_data();
    void systemCausesAreNamed();
    void specialTargetsAreRefused_data();
    void specialTargetsAreRefused();
    void symbolicLinkIsFollowed();
    void causeOfFailureIsNamed_data();
    void causeOfFailureIsNamed();
    void readerRefusesWhatItCannotUse_data();
    void readerRefusesWhatItCannotUse();
    void quickReaderReadsOnlyWholeRegularFiles_data();
    void quickReaderReadsOnlyWholeRegularFiles();
    void quotedContentIsEscapedAndShort_data();
    void quotedContentIsEscapedAndShort();
    void namesKeepEveryByte_data();
    void namesKeepEveryByte();
    void namesThatAreNotUtf8AreWrittenExactly();
    void namesThatAreNotUtf8FailCleanly_data();
    void namesThatAreNotUtf8FailCleanly();
    void temporaryFilesOfDeadWritersAreRemoved();
    void fileHeldOpenForReading_data();
    void fileHeldOpenForReading();
    void namesOfAnyAlphabetAreWritten_data();
    void namesOfAnyAlphabetAreWritten();
    void pathsLongerThanWindowsLimit();

private:
    QByteArray read(const QString &name);
    QStringList entries();
    bool makeFifo(const QString &path);
    QString rawName(QByteArrayView relative);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void SafeFileWriterTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Qt cannot remove entries whose names are not UTF-8: the standard library
// does, once the locked folder is open again.
void SafeFileWriterTest::cleanup()
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    const fs::path folder = FileSystem::path(m_dir->path());
    fs::permissions(folder / "fechada", fs::perms::owner_all, ignored);
    fs::remove_all(folder, ignored);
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
    return QDir(m_dir->path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

bool SafeFileWriterTest::makeFifo(const QString &path)
{
    return TestFiles::makeFifo(path);
}

void SafeFileWriterTest::replacesWholeFileOnCommit()
{
    SafeFileWriter::writeWholeFile(m_dir->filePath(u"a.txt"_s), "old content, longer");
    {
        SafeFileWriter writer(m_dir->filePath(u"a.txt"_s));
        writer.write("new ");
        writer.device().write("te");
        writer.write("xt");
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

// How the producer writes: whole, through the device in small pieces (the
// failure then shows at a later write or at commit), or through the device
// in one block larger than the writer's own.
enum class Producer
{
    Whole,
    SmallPieces,
    OneBigBlock
};

void SafeFileWriterTest::fullDiskLeavesOldFile_data()
{
    QTest::addColumn<int>("freeBytes");
    QTest::addColumn<int>("size");
    QTest::addColumn<Producer>("producer");
    QTest::newRow("no room at all") << 0 << 10 << Producer::Whole;
    QTest::newRow("short write of the one block") << 4096 << 15777 << Producer::Whole;
    QTest::newRow("room for all but the last byte") << 15776 << 15777 << Producer::Whole;
    QTest::newRow("small pieces, failure at commit") << 8192 << 15777 << Producer::SmallPieces;
    QTest::newRow("small pieces, failure mid-way") << 70000 << 200000 << Producer::SmallPieces;
    QTest::newRow("one block larger than the writer's")
        << 100000 << 300000 << Producer::OneBigBlock;
}

void SafeFileWriterTest::fullDiskLeavesOldFile()
{
    QFETCH(int, freeBytes);
    QFETCH(int, size);
    QFETCH(Producer, producer);
    const QString target = m_dir->filePath(u"a.txt"_s);
    SafeFileWriter::writeWholeFile(target, "the good old file");
    const QByteArray data(size, 'n');
    try {
        FullDiskWriter writer(target, freeBytes);
        switch (producer) {
        case Producer::Whole:
            writer.write(data);
            break;
        case Producer::SmallPieces:
            // A producer that ignores the results, as a QXmlStreamWriter does.
            for (qsizetype i = 0; i < data.size(); i += 100)
                writer.device().write(data.mid(i, 100));
            break;
        case Producer::OneBigBlock:
            QCOMPARE(writer.device().write(data), qint64(-1));
            QCOMPARE(writer.device().errorString(), u"disco cheio"_s);
            break;
        }
        writer.commit();
        QFAIL("a full disk must make the write fail");
    } catch (const FileError &error) {
        QCOMPARE(error.message(), u"Erro ao gravar o arquivo \"%1\": disco cheio."_s.arg(
                                      QDir::toNativeSeparators(target)));
    }
    QCOMPARE(read(u"a.txt"_s), QByteArray("the good old file"));
    QCOMPARE(entries(), QStringList{u"a.txt"_s});
    // Room again: the same writer code works.
    SafeFileWriter::writeWholeFile(target, data);
    QCOMPARE(read(u"a.txt"_s), data);
}

void SafeFileWriterTest::realFullDiskLeavesOldFile()
{
    SmallDisk disk(200);
    if (!disk.isValid())
        QSKIP(qPrintable(disk.why()));
    const QString target = disk.filePath(u"out.txt"_s);
    const QByteArray old(8944, 'o');
    SafeFileWriter::writeWholeFile(target, old);
    QVERIFY(disk.fill(8 * 1024));
    const QByteArray data(15777, 'n');
    try {
        SafeFileWriter::writeWholeFile(target, data);
        QFAIL("the disk is full");
    } catch (const FileError &error) {
        QVERIFY2(error.message().endsWith(u": disco cheio."_s), qPrintable(error.message()));
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(target)),
                 qPrintable(error.message()));
    }
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u".filler"_s, u"out.txt"_s}));
}

void SafeFileWriterTest::systemCausesAreNamed_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("cause");
    QTest::newRow("a file larger than the room left") << u"large"_s << u": disco cheio."_s;
    QTest::newRow("no free inodes")
        << u"inodes"_s << u": disco cheio: não cabem mais arquivos nele."_s;
#ifdef Q_OS_WIN
    // The small disk exists under Wine only, which reports a read-only disk
    // as a denied access (Windows itself says ERROR_WRITE_PROTECT).
    QTest::newRow("read-only disk")
        << u"readOnly"_s << u": permissão negada (a pasta ou o arquivo não aceita gravação)."_s;
#else
    QTest::newRow("read-only disk") << u"readOnly"_s << u": o disco é somente leitura."_s;
#endif
}

void SafeFileWriterTest::systemCausesAreNamed()
{
    QFETCH(QString, situation);
    QFETCH(QString, cause);
    SmallDisk disk(512, situation == u"inodes"_s ? u"nr_inodes=8"_s : QString());
    if (!disk.isValid())
        QSKIP(qPrintable(disk.why()));
    const QString target = disk.filePath(u"out.txt"_s);
    SafeFileWriter::writeWholeFile(target, "antigo");
    QByteArray data = "novo";
    if (situation == u"large"_s)
        data = QByteArray(1024 * 1024, 'n');
    if (situation == u"inodes"_s) {
        // Files until the disk takes no more.
        for (int i = 0; i < 16; ++i) {
            QFile file(disk.filePath(u"f%1"_s.arg(i)));
            if (!file.open(QIODevice::WriteOnly))
                break;
        }
    }
    if (situation == u"readOnly"_s && !disk.makeReadOnly())
        QSKIP("the disk cannot be mounted read-only");
    try {
        SafeFileWriter::writeWholeFile(target, data);
        QFAIL("the write cannot succeed");
    } catch (const FileError &error) {
        QVERIFY2(error.message().endsWith(cause), qPrintable(error.message()));
        QVERIFY2(!error.message().contains(u"No space"_s), qPrintable(error.message()));
    }
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("antigo"));
}

void SafeFileWriterTest::specialTargetsAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << u"folder"_s;
    QTest::newRow("pipe") << u"fifo"_s;
    QTest::newRow("device /dev/null") << u"/dev/null"_s;
    QTest::newRow("device /dev/full") << u"/dev/full"_s;
    QTest::newRow("link to a device") << u"link"_s;
}

void SafeFileWriterTest::specialTargetsAreRefused()
{
    QFETCH(QString, kind);
    QString target = m_dir->filePath(u"special"_s);
    QString cause = FileMessages::notRegularFile();
    if (kind == u"folder"_s) {
        QVERIFY(QDir(m_dir->path()).mkdir(u"special"_s));
        cause = FileMessages::isFolder();
    } else if (kind == u"fifo"_s) {
        if (!makeFifo(target))
            QSKIP("no pipes on this system");
    } else if (kind == u"link"_s) {
        if (!QFileInfo::exists(u"/dev/null"_s) || !QFile::link(u"/dev/null"_s, target))
            QSKIP("no /dev/null or no symbolic links here");
    } else {
        if (!QFileInfo::exists(kind))
            QSKIP("no such device on this system");
        target = kind;
    }
    const QFileInfo before(target);
    try {
        SafeFileWriter::writeWholeFile(target, "data");
        QFAIL("a special file must be refused");
    } catch (const FileError &error) {
        QCOMPARE(error.message(), FileMessages::cannotCreate(target, cause));
    }
    const QFileInfo after(target);
    QCOMPARE(after.isFile(), false);
    QCOMPARE(after.exists(), true);
    QCOMPARE(after.isDir(), before.isDir());
}

void SafeFileWriterTest::symbolicLinkIsFollowed()
{
#ifdef Q_OS_WIN
    QSKIP("on Windows QFile::link makes a .lnk shortcut, which the file API does not follow, and "
          "a real symbolic link needs administrator rights");
#endif
    const QString real = m_dir->filePath(u"real.txt"_s);
    const QString link = m_dir->filePath(u"link.txt"_s);
    SafeFileWriter::writeWholeFile(real, "old");
    if (!QFile::link(real, link))
        QSKIP("no symbolic links here");
    SafeFileWriter::writeWholeFile(link, "new");
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(read(u"real.txt"_s), QByteArray("new"));
}

// The cause of a failure, as the system shows it afterwards, for writing
// (create or replace) and for reading.
void SafeFileWriterTest::causeOfFailureIsNamed_data()
{
    QTest::addColumn<bool>("writing");
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<bool>("needsPermissions");
    const QString missing = QDir::toNativeSeparators(u"%1/no-such-folder"_s);
    const QString plain = QDir::toNativeSeparators(u"%1/plain.txt"_s);
    QTest::newRow("write: missing folder") << true << u"no-such-folder/x.txt"_s
                                           << u"a pasta \"%1\" não existe"_s.arg(missing) << false;
    QTest::newRow("write: a file where the folder should be")
        << true << u"plain.txt/x.txt"_s << u"\"%1\" não é uma pasta"_s.arg(plain) << false;
    QTest::newRow("write: a folder given as the file")
        << true << u"folder"_s << FileMessages::isFolder() << false;
    QTest::newRow("write: a read-only folder")
        << true << u"locked/x.txt"_s << u"permissão negada (a pasta não aceita gravação)"_s << true;
#ifdef Q_OS_WIN
    // Elsewhere the folder decides: a read-only file in a folder that can be
    // written is replaced.
    QTest::newRow("write: a file marked read-only")
        << true << u"readonly.txt"_s << FileMessages::readOnlyFile() << false;
#endif
    QTest::newRow("write: full disk") << true << u"full.txt"_s << FileMessages::diskFull() << false;
    QTest::newRow("read: missing file")
        << false << u"absent.txt"_s << u"o arquivo não existe"_s << false;
    QTest::newRow("read: missing folder") << false << u"no-such-folder/x.txt"_s
                                          << u"a pasta \"%1\" não existe"_s.arg(missing) << false;
    QTest::newRow("read: a folder given as the file")
        << false << u"folder"_s << FileMessages::isFolder() << false;
    QTest::newRow("read: a pipe") << false << u"fifo"_s << FileMessages::notRegularFile() << false;
    QTest::newRow("read: no permission")
        << false << u"secret.txt"_s << u"permissão negada"_s << true;
}

void SafeFileWriterTest::causeOfFailureIsNamed()
{
    QFETCH(bool, writing);
    QFETCH(QString, relative);
    QFETCH(QString, cause);
    QFETCH(bool, needsPermissions);
#ifdef Q_OS_UNIX
    if (needsPermissions && QProcess::execute(u"sh"_s, {u"-c"_s, u"test $(id -u) != 0"_s}) != 0)
        QSKIP("permissions do not stop root");
#endif
    QDir dir(m_dir->path());
    SafeFileWriter::writeWholeFile(dir.filePath(u"plain.txt"_s), "keep me");
    QVERIFY(dir.mkdir(u"folder"_s));
    QVERIFY(dir.mkdir(u"locked"_s));
    QFile::setPermissions(dir.filePath(u"locked"_s), QFile::ReadOwner | QFile::ExeOwner);
    SafeFileWriter::writeWholeFile(dir.filePath(u"secret.txt"_s), "secret");
    QFile::setPermissions(dir.filePath(u"secret.txt"_s), QFile::WriteOwner);
    SafeFileWriter::writeWholeFile(dir.filePath(u"readonly.txt"_s), "read only");
    QFile::setPermissions(dir.filePath(u"readonly.txt"_s), QFile::ReadOwner);
    if (relative == u"fifo"_s && !makeFifo(dir.filePath(relative)))
        QSKIP("no pipes on this system");
    if (needsPermissions && QFileInfo(dir.filePath(u"secret.txt"_s)).isReadable())
        QSKIP("permissions are not enforced here");

    const QString target = dir.filePath(relative);
    if (cause.contains(u"%1"_s))
        cause = cause.arg(QDir::toNativeSeparators(m_dir->path()));
    QString message;
    try {
        if (writing) {
            FullDiskWriter::writeWholeFile(target, "data", relative == u"full.txt"_s ? 3 : -1);
        } else {
            FileReading::readAll(target, 1000);
        }
        QFAIL("must fail");
    } catch (const FileError &error) {
        message = error.message();
    }
    QFile::setPermissions(dir.filePath(u"locked"_s),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(dir.filePath(u"readonly.txt"_s), QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(read(u"readonly.txt"_s), QByteArray("read only"));
    QVERIFY2(message.contains(u'"' + QDir::toNativeSeparators(target) + u'"'), qPrintable(message));
    QVERIFY2(message.endsWith(u": "_s + cause + u'.'), qPrintable(message));
    QCOMPARE(read(u"plain.txt"_s), QByteArray("keep me"));
    QVERIFY(!QFileInfo::exists(dir.filePath(u"full.txt"_s)));
    QVERIFY(QDir(dir.filePath(u"folder"_s)).isEmpty());
}

void SafeFileWriterTest::readerRefusesWhatItCannotUse_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("endless device") << u"/dev/zero"_s << FileMessages::notRegularFile();
    QTest::newRow("too large") << u"big.bin"_s
                               << u"é grande demais para ser aberto (2 KB; o limite é 1 KB)."_s;
    QTest::newRow("at the limit") << u"limit.bin"_s << QString();
}

void SafeFileWriterTest::readerRefusesWhatItCannotUse()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    if (name.startsWith(u'/') && !QFileInfo::exists(name))
        QSKIP("no such device here");
    SafeFileWriter::writeWholeFile(m_dir->filePath(u"big.bin"_s), QByteArray(2048, 'b'));
    SafeFileWriter::writeWholeFile(m_dir->filePath(u"limit.bin"_s), QByteArray(1024, 'l'));
    const QString path = name.startsWith(u'/') ? name : m_dir->filePath(name);
    try {
        const QByteArray data = FileReading::readAll(path, 1024);
        QVERIFY2(expected.isEmpty(), "must be refused");
        QCOMPARE(data, QByteArray(1024, 'l'));
    } catch (const FileError &error) {
        QVERIFY2(!expected.isEmpty() && error.message().contains(expected),
                 qPrintable(error.message()));
    }
}

void SafeFileWriterTest::quickReaderReadsOnlyWholeRegularFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("regular file") << u"small.cds"_s << true << QByteArray("small table");
    QTest::newRow("empty file") << u"empty.cds"_s << true << QByteArray("");
    QTest::newRow("at the limit") << u"limit.bin"_s << true << QByteArray(1024, 'l');
    QTest::newRow("too large") << u"big.bin"_s << false << QByteArray();
    QTest::newRow("missing") << u"missing.cds"_s << false << QByteArray();
    QTest::newRow("folder") << u"folder"_s << false << QByteArray();
    QTest::newRow("pipe without a writer") << u"fifo"_s << false << QByteArray();
    QTest::newRow("endless device") << u"/dev/zero"_s << false << QByteArray();
#ifndef Q_OS_WIN
    QTest::newRow("name that is not UTF-8")
        << u"caf"_s + FileSystem::fromNativeBytes("\xe9") + u".cds"_s << true
        << QByteArray("latin-1 name");
#endif
}

void SafeFileWriterTest::quickReaderReadsOnlyWholeRegularFiles()
{
    QFETCH(QString, name);
    QFETCH(bool, read);
    QFETCH(QByteArray, expected);
    if (name.startsWith(u'/') && !QFileInfo::exists(name))
        QSKIP("no such device here");
    const QString path = name.startsWith(u'/') ? name : m_dir->filePath(name);
    if (name == u"fifo"_s && !makeFifo(path))
        QSKIP("no pipes on this system");
    SafeFileWriter::writeWholeFile(m_dir->filePath(u"small.cds"_s), "small table");
    SafeFileWriter::writeWholeFile(m_dir->filePath(u"empty.cds"_s), QByteArray());
    SafeFileWriter::writeWholeFile(m_dir->filePath(u"big.bin"_s), QByteArray(2048, 'b'));
    SafeFileWriter::writeWholeFile(m_dir->filePath(u"limit.bin"_s), QByteArray(1024, 'l'));
    QVERIFY(QDir(m_dir->path()).mkdir(u"folder"_s));
    if (FileSystem::holdsRawBytes(name))
        SafeFileWriter::writeWholeFile(path, expected);

    const std::optional<QByteArray> data = FileReading::readIfRegular(path, 1024);
    QCOMPARE(data.has_value(), read);
    if (read)
        QCOMPARE(*data, expected);
}

void SafeFileWriterTest::quotedContentIsEscapedAndShort_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << QByteArray("abc") << u"\"abc\""_s;
    QTest::newRow("control bytes") << QByteArray("a\rb\n\t\x01", 6) << u"\"a\\rb\\n\\t\\x01\""_s;
    QTest::newRow("bytes 80-9f and accents") << QByteArray("\x80\x9f\xe9") << u"\"\\x80\\x9fé\""_s;
    QTest::newRow("quotes and backslash") << QByteArray("\"\\") << u"\"\\\"\\\\\""_s;
    QTest::newRow("long text cut")
        << QByteArray(100, 'x') << u"\""_s + QString(40, u'x') + u"...\""_s;
    QTest::newRow("escapes count in the length")
        << QByteArray(30, '\r') << u"\""_s + u"\\r"_s.repeated(20) + u"...\""_s;
}

void SafeFileWriterTest::quotedContentIsEscapedAndShort()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, quoted);
    QCOMPARE(FileMessages::quoted(QByteArrayView(bytes)), quoted);
    QCOMPARE(FileMessages::quoted(QStringView(QString::fromLatin1(bytes))), quoted);
}

// A name under the test folder made of bytes as the system gives them.
QString SafeFileWriterTest::rawName(QByteArrayView relative)
{
    return FileSystem::fromNativeBytes(QFile::encodeName(m_dir->path()) + '/' +
                                       relative.toByteArray());
}

// Names as the system gives them (bytes) survive the trip into a QString
// and back unchanged, valid UTF-8 or not.
void SafeFileWriterTest::namesKeepEveryByte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("raw");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ASCII") << QByteArray("pasta/a.txt") << false << u"pasta/a.txt"_s;
    QTest::newRow("UTF-8 accent") << QByteArray("caf\xc3\xa9") << false << u"café"_s;
    QTest::newRow("four-byte UTF-8, low half in the escape range")
        << QByteArray("\xf0\x90\x82\x80") << false << QString::fromUcs4(U"\U00010080");
    QTest::newRow("Latin-1 accent") << QByteArray("caf\xe9.txt") << true << u"caf\\xe9.txt"_s;
    QTest::newRow("Windows-1252 bytes 80-9f") << QByteArray("\x80\x9f") << true << u"\\x80\\x9f"_s;
    QTest::newRow("cut sequence at the end") << QByteArray("a\xc3") << true << u"a\\xc3"_s;
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << true << u"\\xc0\\xaf"_s;
    QTest::newRow("encoded surrogate")
        << QByteArray("\xed\xa0\x80") << true << u"\\xed\\xa0\\x80"_s;
    QTest::newRow("above U+10FFFF")
        << QByteArray("\xf4\x90\x80\x80") << true << u"\\xf4\\x90\\x80\\x80"_s;
    QTest::newRow("valid and raw mixed")
        << QByteArray("\xc3\xa9\xe9\xc3\xa9") << true << u"é\\xe9é"_s;
}

void SafeFileWriterTest::namesKeepEveryByte()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, raw);
    QFETCH(QString, shown);
    const QString name = FileSystem::fromNativeBytes(bytes);
    QCOMPARE(FileSystem::toNativeBytes(name), bytes);
#ifdef Q_OS_WIN
    // Windows gives names as UTF-16, never as bytes: none is taken for raw.
    Q_UNUSED(shown);
    QVERIFY(!FileSystem::holdsRawBytes(name));
#else
    QCOMPARE(FileSystem::shown(name), shown);
    QCOMPARE(FileSystem::holdsRawBytes(name), raw);
#endif
    if (!raw)
        QCOMPARE(name, QString::fromUtf8(bytes));
}

// A name that is not UTF-8 is read, written, replaced and followed through a
// link under exactly its bytes, with the writer's guarantees.
void SafeFileWriterTest::namesThatAreNotUtf8AreWrittenExactly()
{
#ifndef Q_OS_UNIX
    QSKIP("file names are bytes only on Unix");
#else
    const QString name = rawName("caf\xe9.txt");
    SafeFileWriter::writeWholeFile(name, "old");
    QCOMPARE(FileSystem::entryBytes(m_dir->path()), QList<QByteArray>{"caf\xe9.txt"});
    std::filesystem::permissions(FileSystem::path(name), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_write);

    // A full disk leaves the old file and nothing beside it.
    try {
        FullDiskWriter::writeWholeFile(name, "new content", 2);
        QFAIL("the disk is full");
    } catch (const FileError &error) {
        QCOMPARE(
            error.message(),
            u"Erro ao gravar o arquivo \"%1/caf\\xe9.txt\": disco cheio."_s.arg(m_dir->path()));
    }
    QCOMPARE(FileReading::readAll(name, 100), QByteArray("old"));
    QCOMPARE(FileSystem::entryBytes(m_dir->path()), QList<QByteArray>{"caf\xe9.txt"});

    // Replaced whole, keeping its permissions.
    SafeFileWriter::writeWholeFile(name, "new content");
    QCOMPARE(FileReading::readAll(name, 100), QByteArray("new content"));
    QCOMPARE(FileSystem::entryBytes(m_dir->path()), QList<QByteArray>{"caf\xe9.txt"});
    QCOMPARE(std::filesystem::status(FileSystem::path(name)).permissions(),
             std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // Read through QFile as the line-end fixer reads.
    QFile in;
    FileReading::open(in, name);
    QCOMPARE(in.readAll(), QByteArray("new content"));
    in.close();

    // A link with such a name is followed to its target.
    const QString link = rawName("liga\xe7\xe3o");
    std::filesystem::create_symlink(FileSystem::path(name), FileSystem::path(link));
    SafeFileWriter::writeWholeFile(link, "through the link");
    QVERIFY(FileSystem::isSymLink(link));
    QCOMPARE(FileReading::readAll(name, 100), QByteArray("through the link"));
    QCOMPARE(FileSystem::entryBytes(m_dir->path()),
             (QList<QByteArray>{"caf\xe9.txt", "liga\xe7\xe3o"}));
#endif
}

void SafeFileWriterTest::namesThatAreNotUtf8FailCleanly_data()
{
    QTest::addColumn<bool>("writing");
    QTest::addColumn<QByteArray>("relative");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<bool>("needsPermissions");
    QTest::newRow("write: missing folder")
        << true << QByteArray("sem-pasta\xe9/x.txt")
        << u"a pasta \"%1/sem-pasta\\xe9\" não existe"_s << false;
    QTest::newRow("write: a folder given as the file")
        << true << QByteArray("pasta\xe9") << FileMessages::isFolder() << false;
    QTest::newRow("write: a read-only folder")
        << true << QByteArray("fechada/x\xe9.txt")
        << u"permissão negada (a pasta ou o arquivo não aceita gravação)"_s << true;
    QTest::newRow("read: missing file")
        << false << QByteArray("ausente\xe9.txt") << u"o arquivo não existe"_s << false;
    QTest::newRow("read: a folder given as the file")
        << false << QByteArray("pasta\xe9") << FileMessages::isFolder() << false;
    QTest::newRow("read: no permission")
        << false << QByteArray("segredo\xe9.txt") << u"permissão negada"_s << true;
}

void SafeFileWriterTest::namesThatAreNotUtf8FailCleanly()
{
#ifndef Q_OS_UNIX
    QSKIP("file names are bytes only on Unix");
#else
    QFETCH(bool, writing);
    QFETCH(QByteArray, relative);
    QFETCH(QString, cause);
    QFETCH(bool, needsPermissions);
    if (needsPermissions && QProcess::execute(u"sh"_s, {u"-c"_s, u"test $(id -u) != 0"_s}) != 0)
        QSKIP("permissions do not stop root");
    namespace fs = std::filesystem;
    fs::create_directory(FileSystem::path(rawName("pasta\xe9")));
    fs::create_directory(FileSystem::path(rawName("fechada")));
    fs::permissions(FileSystem::path(rawName("fechada")),
                    fs::perms::owner_read | fs::perms::owner_exec);
    SafeFileWriter::writeWholeFile(rawName("segredo\xe9.txt"), "segredo");
    fs::permissions(FileSystem::path(rawName("segredo\xe9.txt")), fs::perms::owner_write);

    const QString target = rawName(relative);
    QString message;
    try {
        if (writing)
            SafeFileWriter::writeWholeFile(target, "data");
        else
            FileReading::readAll(target, 1000);
        QFAIL("must fail");
    } catch (const FileError &error) {
        message = error.message();
    }
    fs::permissions(FileSystem::path(rawName("fechada")), fs::perms::owner_all);
    QVERIFY2(message.contains(u'"' + FileSystem::shown(target) + u'"'), qPrintable(message));
    if (cause.contains(u"%1"_s))
        cause = cause.arg(m_dir->path());
    QVERIFY2(message.endsWith(u": "_s + cause + u'.'), qPrintable(message));
    QVERIFY(fs::is_empty(FileSystem::path(rawName("pasta\xe9"))));
    QVERIFY(fs::is_empty(FileSystem::path(rawName("fechada"))));
#endif
}

// A writer killed half-way leaves its temporary file; the next writer of the
// same file removes it, and only it: not a running writer's (another
// process's or its own), not another file's, not another computer's.
void SafeFileWriterTest::temporaryFilesOfDeadWritersAreRemoved()
{
    const QString target = m_dir->filePath(u"Contribuintes.cds"_s);
    SafeFileWriter::writeWholeFile(target, "old");
    // "<name>.~duv-<process id>-<computer, 8 hex digits>-<6 random>.tmp"
    const QRegularExpression temporary(
        u"^Contribuintes\\.cds\\.~duv-(\\d+)-([0-9a-f]{8})-[a-z0-9]{6}\\.tmp$"_s);
    const auto writers = [&] {
        QMultiMap<qint64, QString> byProcess;
        for (const QString &name : entries()) {
            const QRegularExpressionMatch match = temporary.match(name);
            if (match.hasMatch())
                byProcess.insert(match.captured(1).toLongLong(), match.captured(2));
        }
        return byProcess;
    };
    const auto startWriter = [&](QProcess &child) {
        return ChildRole::start(child, u"--begin-writing"_s, {target}) == u"writing"_s;
    };
    QProcess killed;
    QProcess running;
    QVERIFY(startWriter(killed));
    QVERIFY(startWriter(running));
    const qint64 dead = killed.processId();
    SafeFileWriter own(target);
    own.write("not yet");
    const qint64 self = QCoreApplication::applicationPid();
    QList<qint64> expected{dead, running.processId(), self};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(writers().keys(), expected);
    const QString computer = writers().value(dead);
    QCOMPARE(writers().value(self), computer);

    killed.kill();
    QVERIFY(killed.waitForFinished());
    // What the dead writer might have left for another file, and what a
    // writer of another computer with the same process id leaves.
    const QString otherComputer = computer == u"00000000"_s ? u"11111111"_s : u"00000000"_s;
    const QString otherFile = u"Movimento.cds.~duv-%1-%2-abc123.tmp"_s.arg(dead).arg(computer);
    const QString elsewhere =
        u"Contribuintes.cds.~duv-%1-%2-abc123.tmp"_s.arg(dead).arg(otherComputer);
    for (const QString &name : {otherFile, elsewhere})
        SafeFileWriter::writeWholeFile(m_dir->filePath(name), "left");

    SafeFileWriter::writeWholeFile(target, "new");
    QCOMPARE(read(u"Contribuintes.cds"_s), QByteArray("new"));
    QVERIFY(!writers().contains(dead, computer));
    QVERIFY(writers().contains(running.processId(), computer));
    QVERIFY(writers().contains(self, computer));
    QVERIFY(entries().contains(otherFile));
    QVERIFY(entries().contains(elsewhere));
    running.kill();
    QVERIFY(running.waitForFinished());

#ifdef Q_OS_UNIX
    // A name that is not UTF-8 is cleaned the same way.
    const QByteArray left =
        "caf\xe9.cds.~duv-" + QByteArray::number(dead) + '-' + computer.toLatin1() + "-abc123.tmp";
    const QString raw = rawName("caf\xe9.cds");
    SafeFileWriter::writeWholeFile(rawName(left), "left");
    QVERIFY(FileSystem::entryBytes(m_dir->path()).contains(left));
    SafeFileWriter rawWriter(raw);
    QVERIFY(!FileSystem::entryBytes(m_dir->path()).contains(left));
    const QRegularExpression rawTemporary(
        u"^caf\\\\xe9\\.cds\\.~duv-%1-%2-[a-z0-9]{6}\\.tmp$"_s.arg(self).arg(computer));
    qsizetype found = 0;
    for (const QByteArray &name : FileSystem::entryBytes(m_dir->path()))
        found +=
            rawTemporary.match(FileSystem::shown(FileSystem::fromNativeBytes(name))).hasMatch();
    QCOMPARE(found, 1);
#endif
}

// A file that another program, or the suite's own reader, holds open while
// it is replaced. Unix replaces it and the reader goes on with the old
// content. Windows refuses while the file is open (programs open files
// without allowing their deletion, Qt too): the writer tries again for a
// while, then fails naming the cause, the old file whole and no temporary
// file left; a hold released meanwhile lets the replacement through.
void SafeFileWriterTest::fileHeldOpenForReading_data()
{
    QTest::addColumn<bool>("suiteReader");
    QTest::addColumn<bool>("releasedSoon");
    QTest::newRow("another program's handle") << false << false;
    QTest::newRow("the suite's reader") << true << false;
    QTest::newRow("released during the retries") << false << true;
}

void SafeFileWriterTest::fileHeldOpenForReading()
{
    QFETCH(bool, suiteReader);
    QFETCH(bool, releasedSoon);
    const QString target = m_dir->filePath(u"Movimento.cds"_s);
    SafeFileWriter::writeWholeFile(target, "old content");
    QFile holder;
    if (suiteReader) {
        FileReading::open(holder, target);
    } else {
        holder.setFileName(target);
        QVERIFY(holder.open(QIODevice::ReadOnly));
    }
    std::thread releaser;
    if (releasedSoon) {
        releaser = std::thread([&holder] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            holder.close();
        });
    }
    QString message;
    try {
        SafeFileWriter::writeWholeFile(target, "new content");
    } catch (const FileError &error) {
        message = error.message();
    }
    if (releaser.joinable())
        releaser.join();
#ifdef Q_OS_WIN
    if (!releasedSoon) {
        QCOMPARE(message, FileMessages::cannotWrite(target, FileMessages::heldOpen()));
        QCOMPARE(holder.readAll(), QByteArray("old content"));
        holder.close();
        QCOMPARE(read(u"Movimento.cds"_s), QByteArray("old content"));
        QCOMPARE(entries(), QStringList{u"Movimento.cds"_s});
        return;
    }
#endif
    QVERIFY2(message.isEmpty(), qPrintable(message));
    if (holder.isOpen())
        QCOMPARE(holder.readAll(), QByteArray("old content"));
    holder.close();
    QCOMPARE(read(u"Movimento.cds"_s), QByteArray("new content"));
    QCOMPARE(entries(), QStringList{u"Movimento.cds"_s});
}

// Names in any alphabet, also letters that Windows' ANSI code page cannot
// hold: written, replaced, read and listed under exactly their names.
void SafeFileWriterTest::namesOfAnyAlphabetAreWritten_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::newRow("Portuguese accents") << u"ação"_s << u"Çé.txt"_s;
    QTest::newRow("Greek") << u"Ελληνικά"_s << u"αρχείο.cds"_s;
    QTest::newRow("Chinese") << u"文件夹"_s << u"库存.txt"_s;
}

void SafeFileWriterTest::namesOfAnyAlphabetAreWritten()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QDir dir(m_dir->path());
    QVERIFY(dir.mkdir(folder) && dir.cd(folder));
    const QString target = dir.filePath(name);
    SafeFileWriter::writeWholeFile(target, "first");
    SafeFileWriter::writeWholeFile(target, "second");
    QCOMPARE(FileReading::readAll(target, 100), QByteArray("second"));
    QCOMPARE(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{name});
    QCOMPARE(entries(), QStringList{folder});
    // A missing file under such a name is named as it is.
    try {
        FileReading::readAll(dir.filePath(u"não-há-"_s + name), 100);
        QFAIL("the file does not exist");
    } catch (const FileError &error) {
        QVERIFY2(
            error.message().contains(QDir::toNativeSeparators(dir.filePath(u"não-há-"_s + name))),
            qPrintable(error.message()));
    }
}

// Windows' plain paths end at 260 characters; the suite writes, replaces
// and reads files below that as everywhere else.
void SafeFileWriterTest::pathsLongerThanWindowsLimit()
{
    QString folder = m_dir->path();
    while (folder.size() < 300)
        folder += u"/pasta com um nome bem comprido de quarenta"_s;
    QVERIFY(QDir().mkpath(folder));
    const QString target = folder + u"/Contribuintes.cds"_s;
    QVERIFY(target.size() > 300);
#ifdef Q_OS_WIN
    // Wine takes long plain paths, Windows does not: the standard library
    // gets them in the extended form, and the suite never shows that form.
    QVERIFY(FileSystem::path(target).native().starts_with(LR"(\\?\)"));
    QCOMPARE(FileSystem::fromPath(FileSystem::path(target)), QDir::toNativeSeparators(target));
    QVERIFY(!FileSystem::path(m_dir->path()).native().starts_with(LR"(\\?\)"));
#endif
    SafeFileWriter::writeWholeFile(target, "first");
    SafeFileWriter::writeWholeFile(target, "second");
    QCOMPARE(FileReading::readAll(target, 100), QByteArray("second"));
    QCOMPARE(FileSystem::kind(target), FileSystem::Kind::RegularFile);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"Contribuintes.cds"_s});
    try {
        SafeFileWriter::writeWholeFile(folder + u"/falta/x.txt"_s, "x");
        QFAIL("the folder does not exist");
    } catch (const FileError &error) {
        QVERIFY2(error.message().endsWith(u"a pasta \"%1\" não existe."_s.arg(
                     QDir::toNativeSeparators(folder + u"/falta"_s))),
                 qPrintable(error.message()));
    }
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--begin-writing") == 0)
        return beginWriting(QString::fromLocal8Bit(argv[2]));
    SafeFileWriterTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "SafeFileWriterTest.moc"
