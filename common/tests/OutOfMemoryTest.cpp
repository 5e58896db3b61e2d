#include "ErrorReport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <new>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

void raise(bool outOfMemory)
{
    if (outOfMemory)
        throw std::bad_alloc();
    throw std::runtime_error("outro erro");
}

// Called through a pointer the compiler cannot see through.
void (*volatile raiser)(bool) = raise;

// Throws where no exception may pass, as Qt's hash tables do when a new
// entry finds no memory.
void throwWhereNoneMayPass(bool outOfMemory) noexcept
{
    raiser(outOfMemory);
}

// The child's role: ends through std::terminate with one of those.
int endThrough(bool outOfMemory)
{
    ErrorReport::endQuietlyWhenOutOfMemory();
    throwWhereNoneMayPass(outOfMemory);
    return 0;
}

} // namespace

class OutOfMemoryTest : public QObject
{
    Q_OBJECT

private slots:
    void endsWithTheMessage_data();
    void endsWithTheMessage();
};

void OutOfMemoryTest::endsWithTheMessage_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("aborts");
    QTest::newRow("out of memory") << u"--bad-alloc"_s << false;
    QTest::newRow("another error still aborts") << u"--other"_s << true;
}

// A program without windows that runs out of memory where no exception may
// pass ends with the windows' message and exit code 1, not with an abort.
void OutOfMemoryTest::endsWithTheMessage()
{
    QFETCH(QString, role);
    QFETCH(bool, aborts);
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {role});
    QVERIFY(child.waitForFinished(60000));
    const QString err = QString::fromUtf8(child.readAllStandardError());
    if (aborts) {
#ifdef Q_OS_WIN
        // abort() on Windows ends the program with exit code 3.
        QCOMPARE(child.exitCode(), 3);
#else
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
#endif
        QVERIFY2(!err.contains(ErrorReport::outOfMemory()), qPrintable(err));
        return;
    }
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 1);
    QCOMPARE(err.trimmed(), ErrorReport::outOfMemory());
    QCOMPARE(ErrorReport::outOfMemory(), u"Memória insuficiente para concluir a operação."_s);
}

int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--bad-alloc") == 0)
        return endThrough(true);
    if (argc == 2 && qstrcmp(argv[1], "--other") == 0)
        return endThrough(false);
    QCoreApplication app(argc, argv);
    OutOfMemoryTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "OutOfMemoryTest.moc"
