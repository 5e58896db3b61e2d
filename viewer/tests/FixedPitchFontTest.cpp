#include "FixedPitchFont.h"
#include "TextEditor.h"

#include "WindowTestMain.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

/// Whether letters of the face the system gives for `font` line up: the
/// widths of narrow and wide letters, measured.
bool lettersLineUp(const QFont &font)
{
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(u"0000000000"_s);
    return width > 0 && qFuzzyCompare(metrics.horizontalAdvance(u"iiiiiiiiii"_s), width) &&
           qFuzzyCompare(metrics.horizontalAdvance(u"WWWWWWWWWW"_s), width) &&
           qFuzzyCompare(metrics.horizontalAdvance(u"          "_s), width);
}

/// A family of this system whose letters do not line up, or empty.
QString proportionalFamily()
{
    for (const QString &family : QFontDatabase::families()) {
        QFont font(family);
        font.setPixelSize(16);
        if (QFontInfo(font).family() == family && !lettersLineUp(font))
            return family;
    }
    return {};
}

bool anyFixedPitchFamily()
{
    for (const QString &family : QFontDatabase::families()) {
        QFont font(family);
        font.setPixelSize(16);
        if (QFontDatabase::isFixedPitch(family) && lettersLineUp(font))
            return true;
    }
    return false;
}

} // namespace

/// The font of the texts whose columns must line up, on this system and
/// (run again under CTest with FONTCONFIG_FILE) on one without Courier
/// whose own fixed font is proportional.
class FixedPitchFontTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void choiceIsFixedPitch_data();
    void choiceIsFixedPitch();
    void keepsAPreferredFixedFace();
    void editorLettersLineUp();
};

void FixedPitchFontTest::initTestCase()
{
    if (!anyFixedPitchFamily())
        QSKIP("this system has no fixed-pitch font at all");
}

void FixedPitchFontTest::choiceIsFixedPitch_data()
{
    QTest::addColumn<QString>("preferred");
    QTest::newRow("Courier") << u"Courier"_s;
    QTest::newRow("Courier New") << u"Courier New"_s;
    QTest::newRow("a face no system has") << u"Sem Fonte Nenhuma 123"_s;
    if (const QString proportional = proportionalFamily(); !proportional.isEmpty())
        QTest::newRow("a proportional face") << proportional;
}

void FixedPitchFontTest::choiceIsFixedPitch()
{
    QFETCH(QString, preferred);
    const QFont font = FixedPitchFont::choose(preferred, 13);
    QVERIFY2(lettersLineUp(font), qPrintable(QFontInfo(font).family()));
    QVERIFY(QFontInfo(font).fixedPitch());
    QVERIFY(FixedPitchFont::isFixedPitch(font));
    QCOMPARE(font.pixelSize(), 13);
}

void FixedPitchFontTest::keepsAPreferredFixedFace()
{
    for (const QString &family : QFontDatabase::families()) {
        QFont font(family);
        font.setPixelSize(16);
        if (!QFontDatabase::isFixedPitch(family) || QFontInfo(font).family() != family ||
            !FixedPitchFont::isFixedPitch(font))
            continue;
        QCOMPARE(QFontInfo(FixedPitchFont::choose(family, 16)).family(), family);
        return;
    }
    QSKIP("no fixed-pitch family given under its own name");
}

void FixedPitchFontTest::editorLettersLineUp()
{
    viewer::ui::TextEditor editor;
    QVERIFY2(lettersLineUp(editor.font()), qPrintable(QFontInfo(editor.font()).family()));
    QVERIFY(QFontInfo(editor.font()).fixedPitch());
    QCOMPARE(editor.font().pixelSize(), 16);
}

DUV_WINDOW_TEST_MAIN(FixedPitchFontTest)
#include "FixedPitchFontTest.moc"
