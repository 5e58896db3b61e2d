#include "TerminalProgress.h"

#include <QTest>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

/// The progress line as a terminal receives it.
class TerminalProgressTest : public QObject
{
    Q_OBJECT

private slots:
    void inactiveWritesNothing();
    void lineRedrawnInPlaceAndErased();
};

void TerminalProgressTest::inactiveWritesNothing()
{
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    {
        TerminalProgress progress(outStream, errStream, false);
        QVERIFY(!progress.isActive());
        progress.show(u"x.txt"_s, 5, 10);
        progress.clear();
    }
    QCOMPARE(err, QString());
}

void TerminalProgressTest::lineRedrawnInPlaceAndErased()
{
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    TerminalProgress progress(outStream, errStream, true);
    outStream << "antes\n"; // what the command printed reaches its stream first
    progress.show(u"arquivo.txt"_s, 999, 1000);
    QCOMPARE(out, u"antes\n"_s);
    QCOMPARE(err, u"\rarquivo.txt: 99%"_s);
    progress.show(u"arquivo.txt"_s, 999, 1000); // the same text: not drawn again
    QCOMPARE(err, u"\rarquivo.txt: 99%"_s);
    err.clear();
    // A shorter text blanks what the longer one left, the cursor after it.
    progress.show(u"b.txt"_s, 1, 4);
    QCOMPARE(err, u"\rb.txt: 25%"_s + QString(6, u' ') + QString(6, u'\b'));
    err.clear();
    progress.show(u"b.txt"_s, 9, 0); // no total: 0%, never a division by zero
    QCOMPARE(err, u"\rb.txt: 0%"_s + QString(1, u' ') + QString(1, u'\b'));
    err.clear();
    progress.clear();
    QCOMPARE(err, u"\r"_s + QString(9, u' ') + u"\r"_s);
    err.clear();
    progress.clear(); // nothing drawn: nothing to erase
    QCOMPARE(err, QString());
}

QTEST_APPLESS_MAIN(TerminalProgressTest)
#include "TerminalProgressTest.moc"
