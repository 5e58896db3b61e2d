/*
 * Checks the Windows-1252 conversions byte to text and text to byte, and the refusal of text that
 * the code page cannot hold. Each data-driven test runs once per row of the function with the same
 * name plus _data, and reads the row's columns with QFETCH. The single-character rows go through
 * both the per-character and the whole-string functions, so the two must agree.
 */
#include "DuvError.h"
#include "Windows1252.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class Windows1252Test : public QObject
{
    Q_OBJECT

private slots:
    void everyByteRoundTrips();
    void knownCharacters_data();
    void knownCharacters();
    void unencodable_data();
    void unencodable();
};

void Windows1252Test::everyByteRoundTrips()
{
    QByteArray all;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = Windows1252::decode(all);
    // Each byte must give exactly one UTF-16 unit, the undefined ones included.
    QCOMPARE(text.size(), 256);
    QCOMPARE(Windows1252::encode(text), all);
    QVERIFY(Windows1252::canEncode(text));
}

void Windows1252Test::knownCharacters_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("unicode");
    QTest::newRow("euro") << 0x80 << 0x20AC;
    QTest::newRow("en dash in layout names") << 0x96 << 0x2013;
    QTest::newRow("em dash") << 0x97 << 0x2014;
    QTest::newRow("left double quote") << 0x93 << 0x201C;
    QTest::newRow("trade mark") << 0x99 << 0x2122;
    QTest::newRow("Y diaeresis") << 0x9F << 0x0178;
    QTest::newRow("undefined 0x81 keeps its number") << 0x81 << 0x0081;
    QTest::newRow("undefined 0x8D") << 0x8D << 0x008D;
    QTest::newRow("undefined 0x8F") << 0x8F << 0x008F;
    QTest::newRow("undefined 0x90") << 0x90 << 0x0090;
    QTest::newRow("undefined 0x9D") << 0x9D << 0x009D;
    QTest::newRow("c cedilla as Latin-1") << 0xE7 << 0x00E7;
    QTest::newRow("u diaeresis of Seqüência") << 0xFC << 0x00FC;
    QTest::newRow("nbsp") << 0xA0 << 0x00A0;
    QTest::newRow("ascii") << 0x41 << 0x41;
}

void Windows1252Test::knownCharacters()
{
    QFETCH(int, byte);
    QFETCH(int, unicode);
    QCOMPARE(int(Windows1252::toUnicode(uchar(byte))), unicode);
    QCOMPARE(Windows1252::fromUnicode(char16_t(unicode)), byte);
    const QByteArray one(1, char(byte));
    QCOMPARE(Windows1252::decode(one), QString(QChar(unicode)));
    QCOMPARE(Windows1252::encode(QString(QChar(unicode))), one);
}

void Windows1252Test::unencodable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("named");
    // Byte 0x80 decodes to U+20AC, so no byte is left for U+0080, while U+0081 keeps byte 0x81.
    QTest::newRow("C1 control that 1252 maps elsewhere") << u"a\u0080b"_s << u"U+0080"_s;
    QTest::newRow("Greek") << u"Ωmega"_s << u"U+03A9"_s;
    // In UTF-16 this is the pair D83D DE00; the message must name the whole code point, not one
    // half.
    QTest::newRow("emoji outside the BMP") << u"ok \U0001F600"_s << u"U+1F600"_s;
}

void Windows1252Test::unencodable()
{
    QFETCH(QString, text);
    QFETCH(QString, named);
    QVERIFY(!Windows1252::canEncode(text));
    try {
        Windows1252::encode(text);
        // Reached only when encode() returns without throwing.
        QFAIL("encode() must refuse the text");
    } catch (const EncodingError &error) {
        QVERIFY2(error.message().contains(named), qPrintable(error.message()));
        QVERIFY(error.message().contains(u"Windows-1252"_s));
    }
}

QTEST_APPLESS_MAIN(Windows1252Test)
#include "Windows1252Test.moc"
