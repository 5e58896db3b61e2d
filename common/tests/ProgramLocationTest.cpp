#include "ProgramLocation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class ProgramLocationTest : public QObject
{
    Q_OBJECT

private slots:
    void layouts_data();
    void layouts();
};

void ProgramLocationTest::layouts_data()
{
    // What is on disk (folders end in '/', the rest are files), the folder
    // holding the executable, and where the shipped files are expected.
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("shipped");
    QTest::addColumn<bool>("installed");

    QTest::newRow("build folder") << QStringList{u"build/repair/"_s} << u"build/repair"_s
                                  << u"build/repair"_s << false;
    QTest::newRow("Windows setup program") << QStringList{u"Ferramentas DUV/Desinstalar.exe"_s}
                                           << u"Ferramentas DUV"_s << u"Ferramentas DUV"_s << true;
    QTest::newRow("copy unpacked by hand on Windows")
        << QStringList{u"Ferramentas DUV/"_s} << u"Ferramentas DUV"_s << u"Ferramentas DUV"_s
        << false;
    QTest::newRow("Linux package") << QStringList{u"usr/bin/"_s, u"usr/share/ferramentas-duv/"_s}
                                   << u"usr/bin"_s << u"usr/share/ferramentas-duv"_s << true;
    QTest::newRow("a bin folder of something else")
        << QStringList{u"opt/bin/"_s, u"opt/share/"_s} << u"opt/bin"_s << u"opt/bin"_s << false;
    QTest::newRow("share folder beside a folder not named bin")
        << QStringList{u"usr/libexec/"_s, u"usr/share/ferramentas-duv/"_s} << u"usr/libexec"_s
        << u"usr/libexec"_s << false;
    QTest::newRow("uninstaller that is a folder")
        << QStringList{u"x/Desinstalar.exe/"_s} << u"x"_s << u"x"_s << false;
}

void ProgramLocationTest::layouts()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, executable);
    QFETCH(QString, shipped);
    QFETCH(bool, installed);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    for (const QString &entry : entries) {
        if (entry.endsWith(u'/')) {
            QVERIFY(dir.mkpath(entry));
        } else {
            QVERIFY(dir.mkpath(QFileInfo(entry).path()));
            QFile file(dir.filePath(entry));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
    // A trailing separator is dropped, as applicationDirPath gives none.
    const ProgramLocation location = ProgramLocation::of(dir.filePath(executable) + u'/');
    QCOMPARE(location.executableFolder, dir.filePath(executable));
    QCOMPARE(location.shippedFolder, dir.filePath(shipped));
    QCOMPARE(location.installed, installed);
}

QTEST_GUILESS_MAIN(ProgramLocationTest)
#include "ProgramLocationTest.moc"
