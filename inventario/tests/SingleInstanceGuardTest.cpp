#include "SingleInstanceGuard.h"

#include "ProcessStart.h"

#include <QLocalServer>
#include <QProcess>
#include <QTest>
#include <QUuid>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace inventario;

namespace {

/// One copy of the guarded helper program, a real process.
struct Copy
{
    explicit Copy(const QString &name, int activations = 1)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        startProcess(process, QStringLiteral(SINGLE_INSTANCE_HELPER),
                     {name, QString::number(activations)});
    }
    ~Copy()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    /// The next line the copy prints, or "" when none comes in time (then
    /// what() says why).
    QString line()
    {
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(20000))
                return {};
        }
        return QString::fromUtf8(process.readLine()).trimmed();
    }
    /// What became of the process, for a failure's message.
    QByteArray what() const
    {
        return u"[%1, state %2, exit code %3]"_s.arg(process.errorString())
            .arg(process.state())
            .arg(process.exitCode())
            .toUtf8();
    }
    int finish()
    {
        process.waitForFinished(20000);
        return process.exitCode();
    }

    QProcess process;
};

QString uniqueName()
{
    return u"DuvGuardTest-"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

} // namespace

class SingleInstanceGuardTest : public QObject
{
    Q_OBJECT

private slots:
    void nameDependsOnTitleAndIdentifier();
    void secondCopyActivatesFirstAndEnds();
    void socketOfCrashedCopyDoesNotBlock();
};

void SingleInstanceGuardTest::nameDependsOnTitleAndIdentifier()
{
    const QString name = SingleInstanceGuard::serverName(u"Inventário DUV"_s, u"Inventario"_s);
    QCOMPARE(SingleInstanceGuard::serverName(u"Inventário DUV"_s, u"Inventario"_s), name);
    QVERIFY(name.startsWith(u"Inventario-"_s));
    QVERIFY(!name.contains(u'/') && !name.contains(u'\\') && !name.contains(u' '));
    QVERIFY(SingleInstanceGuard::serverName(u"Outro"_s, u"Inventario"_s) != name);
    QVERIFY(SingleInstanceGuard::serverName(u"Inventário DUV"_s, u"Outro"_s) != name);
}

void SingleInstanceGuardTest::secondCopyActivatesFirstAndEnds()
{
    const QString name = uniqueName();
    Copy first(name, 2);
    const QString started = first.line();
    QVERIFY2(started == u"first"_s, (started.toUtf8() + ' ' + first.what()).constData());

    for (int i = 0; i < 2; ++i) {
        Copy second(name);
        QCOMPARE(second.line(), u"second"_s);
        QCOMPARE(second.finish(), 1);
        QCOMPARE(first.line(), u"activated"_s);
    }
    QCOMPARE(first.finish(), 0);

    // The first copy ended cleanly: the next start is a first copy again.
    Copy next(name);
    QCOMPARE(next.line(), u"first"_s);
}

void SingleInstanceGuardTest::socketOfCrashedCopyDoesNotBlock()
{
    const QString name = uniqueName();
    {
        Copy crashed(name);
        QCOMPARE(crashed.line(), u"first"_s);
        crashed.process.kill(); // no clean-up: its socket stays behind on Unix
        crashed.process.waitForFinished();
    }
    Copy next(name);
    QCOMPARE(next.line(), u"first"_s);
    // ...and it really holds the name now.
    Copy second(name);
    QCOMPARE(second.line(), u"second"_s);
    QCOMPARE(next.line(), u"activated"_s);
}

QTEST_GUILESS_MAIN(SingleInstanceGuardTest)
#include "SingleInstanceGuardTest.moc"
