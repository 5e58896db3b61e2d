#include "DesktopOpener.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace inventario::ui;

/// DesktopOpener against a stand-in for the desktop's launcher (xdg-open)
/// that answers as the real one does: 0 when the file was handed to a
/// program, 3 or 4 when nothing could open it, or running for as long as
/// the program it started.
class DesktopOpenerTest : public QObject
{
    Q_OBJECT

private slots:
    void launchersVerdictIsKept_data();
    void launchersVerdictIsKept();
};

void DesktopOpenerTest::launchersVerdictIsKept_data()
{
    QTest::addColumn<QString>("script"); // the launcher's body after its record
    QTest::addColumn<bool>("opened");

    QTest::newRow("handed over") << u"exit 0"_s << true;
    QTest::newRow("no program for the file") << u"exit 3"_s << false;
    QTest::newRow("the program failed") << u"exit 4"_s << false;
    QTest::newRow("waits for the program it started")
        << u"sleep 2; touch \"$0.ended\"; exit 0"_s << true;
}

void DesktopOpenerTest::launchersVerdictIsKept()
{
#if !defined(Q_OS_UNIX) || defined(Q_OS_MACOS)
    QSKIP("The desktop's launcher is xdg-open on Linux and the BSDs only.");
#else
    QFETCH(QString, script);
    QFETCH(bool, opened);

    QTemporaryDir bin;
    const QString launcher = bin.filePath(u"xdg-open"_s);
    QFile file(launcher);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(("#!/bin/sh\nprintf '%s' \"$1\" > \"$0.asked\"\n" + script + "\n").toUtf8());
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ":/usr/bin:/bin");

    DesktopOpener opener;
    const QString shown = bin.filePath(u"leiame.txt"_s);
    const bool answer = opener.openInTextViewer(shown);
    qputenv("PATH", path);
    QCOMPARE(answer, opened);
    QFile asked(launcher + u".asked"_s);
    QVERIFY(asked.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(asked.readAll()), shown);
    if (script.contains(u"ended"_s)) {
        // Not waited for: the launcher was still running when it answered.
        QVERIFY(!QFile::exists(launcher + u".ended"_s));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(launcher + u".ended"_s), 10000);
        QTest::qWait(200); // its process object goes once it ended
    }
#endif
}

QTEST_MAIN(DesktopOpenerTest)
#include "DesktopOpenerTest.moc"
