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

} // namespace

class FileLockTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void secondHolderIsRefusedAndNamed();
    void lockOfAKilledProgramIsTakenOver();
    void lockThatCannotBeMadeHoldsNothing();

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

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--hold-lock") == 0)
        return holdLock(QString::fromLocal8Bit(argv[2]));
    FileLockTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "FileLockTest.moc"
