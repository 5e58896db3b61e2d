#include "FileLock.h"

#include "ChildRole.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// The child's role: takes the lock, says so on standard output and waits to
// be killed.
int holdLock(const QString &fileName)
{
    FileLock lock(fileName);
    return ChildRole::reportAndWait(lock.tryLock() == FileLock::Result::Locked ? "locked"
                                                                               : "refused");
}

// The child's role among several that take an abandoned lock at once: says
// it is ready, waits for the file `go`, takes the lock and says whether it got
// it.
int takeWhenTold(const QString &fileName, const QString &go)
{
    std::puts("ready");
    std::fflush(stdout);
    for (int waited = 0; !QFileInfo::exists(go) && waited < 30000; ++waited)
        QThread::msleep(1);
    FileLock lock(fileName);
    return ChildRole::reportAndWait(lock.tryLock() == FileLock::Result::Locked ? "locked"
                                                                               : "refused");
}

void writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Dates a file back to before a lock of unknown holder counts as abandoned.
void makeOld(const QString &fileName)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-2 * FileLock::StaleSeconds),
                             QFileDevice::FileModificationTime));
}

// Lines as a holder of this computer writes them, with `rest` after the
// computer's name.
QByteArray heldBy(qint64 pid, const QByteArray &rest)
{
    return QByteArray::number(pid) + "\nDUV_Inventario\n" + QSysInfo::machineHostName().toUtf8() +
           "\n" + rest;
}

} // namespace

class FileLockTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void secondHolderIsRefusedAndNamed();
    void lockOfAKilledProgramIsTakenOver();
    void lockThatCannotBeMadeHoldsNothing();
    void lockWithoutHolderIsTakenOverOnceOld_data();
    void lockWithoutHolderIsTakenOverOnceOld();
    void abandonedLockTakenAtOnceHasOneHolder();
    void lockThatIsNoFileIsRefusedByName_data();
    void lockThatIsNoFileIsRefusedByName();
    void holderRecordsItsUser();
    void lockOfAnEarlierStartIsTakenOver();

private:
    QString startHolder(QProcess &child, const QString &fileName);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void FileLockTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Starts this test program as a second process that holds the lock; returns
// what it said.
QString FileLockTest::startHolder(QProcess &child, const QString &fileName)
{
    return ChildRole::start(child, u"--hold-lock"_s, {fileName});
}

void FileLockTest::secondHolderIsRefusedAndNamed()
{
    const QString name = m_dir->filePath(u"Movimento.lock"_s);
    FileLock first(name);
    FileLock second(name);
    QCOMPARE(first.tryLock(), FileLock::Result::Locked);
    QCOMPARE(first.tryLock(), FileLock::Result::Locked);
    QCOMPARE(second.tryLock(), FileLock::Result::HeldElsewhere);
    QVERIFY(!second.isLocked());

    // The file's owner is the user who runs this test.
    const QString probe = m_dir->filePath(u"probe"_s);
    QFile file(probe);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const FileLock::Holder holder = second.holder();
    QCOMPARE(holder.pid, QCoreApplication::applicationPid());
    // The program's name without the ".exe" Windows gives it.
    QCOMPARE(holder.program, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
#ifdef Q_OS_WIN
    // Windows names the computer in capitals where Qt gives the host name.
    QCOMPARE(holder.computer.toLower(), QSysInfo::machineHostName().toLower());
#else
    QCOMPARE(holder.computer, QSysInfo::machineHostName());
#endif
    QCOMPARE(holder.user, FileLock::ownerOf(probe));
    QVERIFY(!holder.user.isEmpty());
    QCOMPARE(holder.shown(), u"%1, usuário %2, computador %3, processo %4"_s
                                 .arg(holder.program, holder.user, holder.computer)
                                 .arg(holder.pid));

    // Released, it can be taken by the other.
    first.unlock();
    QCOMPARE(second.tryLock(), FileLock::Result::Locked);
    QCOMPARE(first.tryLock(), FileLock::Result::HeldElsewhere);
}

void FileLockTest::lockOfAKilledProgramIsTakenOver()
{
    const QString name = m_dir->filePath(u"RecuperaTabelas.lock"_s);
    QProcess child;
    QCOMPARE(startHolder(child, name), u"locked"_s);

    FileLock lock(name);
    QCOMPARE(lock.tryLock(), FileLock::Result::HeldElsewhere);
    QCOMPARE(lock.holder().pid, child.processId());

    // While it runs, a second process is refused too.
    QProcess other;
    QCOMPARE(startHolder(other, name), u"refused"_s);
    other.kill();
    other.waitForFinished();

    child.kill();
    QVERIFY(child.waitForFinished());
    QVERIFY(QFileInfo::exists(name));
    QCOMPARE(lock.tryLock(), FileLock::Result::Locked);
    QCOMPARE(lock.holder().pid, QCoreApplication::applicationPid());
}

void FileLockTest::lockThatCannotBeMadeHoldsNothing()
{
    FileLock lock(m_dir->filePath(u"sem-pasta/Movimento.lock"_s));
    QCOMPARE(lock.tryLock(), FileLock::Result::NotLockable);
    QVERIFY(!lock.isLocked());
    QCOMPARE(lock.holder().pid, 0);
}

// A program stopped between making the lock file and writing its holder (or
// a power cut) leaves a file that names nobody: it is left alone while its
// maker may still be writing it, and taken over after that.
void FileLockTest::lockWithoutHolderIsTakenOverOnceOld_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("vazio") << QByteArray();
    QTest::newRow("cortado") << QByteArray("4321\nDUV_Inv");
    QTest::newRow("sem processo") << QByteArray("\nDUV_Inventario\nPC-1\n");
    QTest::newRow("lixo") << QByteArray("lixo\n\0\0\n\n", 8);
}

void FileLockTest::lockWithoutHolderIsTakenOverOnceOld()
{
    QFETCH(QByteArray, bytes);
    const QString name = m_dir->filePath(u"123_200512_Inventario.cds.lock"_s);
    writeFile(name, bytes);
    FileLock lock(name);
    QCOMPARE(lock.tryLock(), FileLock::Result::HeldElsewhere);
    QCOMPARE(lock.holder().shown(), u"programa desconhecido"_s);
    QCOMPARE(readFile(name), bytes);

    makeOld(name);
    QCOMPARE(lock.tryLock(), FileLock::Result::Locked);
    QCOMPARE(lock.holder().pid, QCoreApplication::applicationPid());
    FileLock other(name);
    QCOMPARE(other.tryLock(), FileLock::Result::HeldElsewhere);
    lock.unlock();
    QVERIFY(!QFileInfo::exists(name));
}

// Programs that find one abandoned lock at the same moment: one of them takes
// it, none removes the file of the one that did.
void FileLockTest::abandonedLockTakenAtOnceHasOneHolder()
{
    constexpr int Rounds = 8;
    constexpr int Takers = 4;
    for (int round = 0; round < Rounds; ++round) {
        const QString name = m_dir->filePath(u"RecuperaTabelas-%1.lock"_s.arg(round));
        const QString go = m_dir->filePath(u"go-%1"_s.arg(round));
        writeFile(name, QByteArray());
        makeOld(name);
        std::vector<std::unique_ptr<QProcess>> takers;
        for (int i = 0; i < Takers; ++i) {
            takers.push_back(std::make_unique<QProcess>());
            QCOMPARE(ChildRole::start(*takers.back(), u"--take-when"_s, {name, go}), u"ready"_s);
        }
        writeFile(go, QByteArray());
        QStringList said;
        for (auto &taker : takers) {
            while (!taker->canReadLine() && taker->waitForReadyRead(30000)) {
            }
            said << QString::fromLatin1(taker->readLine()).trimmed();
        }
        QCOMPARE(said.count(u"locked"_s), 1);
        QCOMPARE(said.count(u"refused"_s), Takers - 1);
        FileLock lock(name);
        QCOMPARE(lock.tryLock(), FileLock::Result::HeldElsewhere);
        for (auto &taker : takers) {
            taker->kill();
            taker->waitForFinished();
        }
    }
}

// What is no lock file under a lock's name is neither followed nor removed:
// the lock is refused, naming that file.
void FileLockTest::lockThatIsNoFileIsRefusedByName_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("link") << u"link"_s << u"é um link simbólico"_s;
    QTest::newRow("link sem destino") << u"dangling"_s << u"é um link simbólico"_s;
    QTest::newRow("pasta") << u"folder"_s << u"não é um arquivo comum"_s;
}

void FileLockTest::lockThatIsNoFileIsRefusedByName()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const QString name = m_dir->filePath(u"RecuperaTabelas.lock"_s);
    // What the link leads to looks like the lock of a process that ended,
    // long ago: followed, it would be taken over.
    const QString target = m_dir->filePath(u"outro.lock"_s);
    const QByteArray targetBytes = heldBy(99999999, "\n\n");
    writeFile(target, targetBytes);
    makeOld(target);
    if (kind == u"folder") {
        QVERIFY(QDir(m_dir->path()).mkdir(u"RecuperaTabelas.lock"_s));
    } else {
#ifdef Q_OS_WIN
        QSKIP("Making a symbolic link on Windows needs a privilege tests do not have");
#else
        QVERIFY(QFile::link(kind == u"link" ? target : m_dir->filePath(u"nada"_s), name));
#endif
    }
    FileLock lock(name);
    QCOMPARE(lock.tryLock(), FileLock::Result::Refused);
    QVERIFY(!lock.isLocked());
    QVERIFY2(lock.refusal().contains(u"\"%1\""_s.arg(QDir::toNativeSeparators(name))),
             qPrintable(lock.refusal()));
    QVERIFY2(lock.refusal().contains(message), qPrintable(lock.refusal()));
    QVERIFY(QFileInfo(name).isSymLink() || QFileInfo(name).isDir());
    QCOMPARE(readFile(target), targetBytes);
    QCOMPARE(lock.holder().pid, 0);
}

// The lock file names its holder's user itself, where the system's owner of
// the file may be anybody (a network drive, Wine); a file of an older copy,
// without that line, names the file's owner.
void FileLockTest::holderRecordsItsUser()
{
    const QString name = m_dir->filePath(u"Movimento.lock"_s);
    {
        FileLock lock(name);
        QCOMPARE(lock.tryLock(), FileLock::Result::Locked);
        const QList<QByteArray> lines = readFile(name).split('\n');
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines[0], QByteArray::number(QCoreApplication::applicationPid()));
        QVERIFY(!lines[5].isEmpty());
        QCOMPARE(lock.holder().user, QString::fromUtf8(lines[5]));
#ifndef Q_OS_WIN
        QCOMPARE(lock.holder().user, FileLock::ownerOf(name));
#endif
    }

    // This process runs: the files below are held.
    const qint64 pid = QCoreApplication::applicationPid();
    writeFile(name, heldBy(pid, QSysInfo::machineUniqueId() + "\n\nmaria joão\n"));
    FileLock lock(name);
    QCOMPARE(lock.tryLock(), FileLock::Result::HeldElsewhere);
    QCOMPARE(lock.holder().user, u"maria joão"_s);
    QCOMPARE(lock.holder().shown(), u"DUV_Inventario, usuário maria joão, computador %1, "
                                    u"processo %2"_s.arg(QSysInfo::machineHostName())
                                        .arg(pid));

    writeFile(name,
              heldBy(pid, QSysInfo::machineUniqueId() + "\n" + QSysInfo::bootUniqueId() + "\n"));
    QCOMPARE(lock.tryLock(), FileLock::Result::HeldElsewhere);
    QCOMPARE(lock.holder().user, FileLock::ownerOf(name));
    QVERIFY(!lock.holder().user.isEmpty());
}

// A lock of this computer made before it last started (a power cut) is
// abandoned, even when a process now runs under the number it names.
void FileLockTest::lockOfAnEarlierStartIsTakenOver()
{
    if (QSysInfo::bootUniqueId().isEmpty())
        QSKIP("This system tells no id of its start");
    const QString name = m_dir->filePath(u"Movimento.lock"_s);
    const qint64 pid = QCoreApplication::applicationPid();
    writeFile(name, heldBy(pid, QSysInfo::machineUniqueId() + "\noutro-inicio\nana\n"));
    FileLock lock(name);
    QCOMPARE(lock.tryLock(), FileLock::Result::Locked);

    // Another computer's lock is respected, whatever its start.
    lock.unlock();
    writeFile(name, "4321\nDUV_Inventario\nOUTRO-PC\nid\noutro-inicio\nana\n");
    makeOld(name);
    QCOMPARE(lock.tryLock(), FileLock::Result::HeldElsewhere);
    QCOMPARE(lock.holder().shown(), u"DUV_Inventario, usuário ana, computador OUTRO-PC, "
                                    u"processo 4321"_s);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--hold-lock") == 0)
        return holdLock(QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && qstrcmp(argv[1], "--take-when") == 0)
        return takeWhenTold(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    FileLockTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "FileLockTest.moc"
