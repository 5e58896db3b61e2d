#include "ToolIcons.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>

namespace ToolIcons = viewer::ui::ToolIcons;

/// The tool bar's pictures come from the PNG files the build renders from
/// the SVG sources: each draws at the sizes the tool bar and the menu ask,
/// and greys out when its action is disabled.
class ToolIconsTest : public QObject
{
    Q_OBJECT

private slots:
    void drawsAndGreysOut_data();
    void drawsAndGreysOut();
};

namespace {

struct Ink
{
    int opaque = 0;   // pixels drawn
    int coloured = 0; // of those, pixels whose channels differ clearly
};

Ink inkOf(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 128)
                continue;
            ++ink.opaque;
            const int spread =
                std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
            if (spread > 40)
                ++ink.coloured;
        }
    }
    return ink;
}

} // namespace

void ToolIconsTest::drawsAndGreysOut_data()
{
    QTest::addColumn<QIcon>("icon");
    QTest::newRow("open") << ToolIcons::open();
    QTest::newRow("save") << ToolIcons::save();
    QTest::newRow("save as") << ToolIcons::saveAs();
    QTest::newRow("find") << ToolIcons::find();
    QTest::newRow("find next") << ToolIcons::findNext();
    QTest::newRow("replace") << ToolIcons::replace();
    QTest::newRow("go to line") << ToolIcons::goToLine();
}

void ToolIconsTest::drawsAndGreysOut()
{
    QFETCH(QIcon, icon);
    QVERIFY(!icon.isNull());
    for (int size : {16, 24, 32}) {
        const QPixmap normal = icon.pixmap(size, QIcon::Normal);
        QCOMPARE(normal.size(), QSize(size, size));
        const Ink drawn = inkOf(normal);
        // A picture, not an empty square nor a filled one, and in colour.
        QVERIFY2(drawn.opaque > size * size / 8, qPrintable(QString::number(drawn.opaque)));
        QVERIFY(drawn.opaque < size * size);
        QVERIFY(drawn.coloured > 0);

        const Ink disabled = inkOf(icon.pixmap(size, QIcon::Disabled));
        QVERIFY(disabled.opaque > 0);
        QCOMPARE(disabled.coloured, 0);
    }
}

QTEST_MAIN(ToolIconsTest)
#include "ToolIconsTest.moc"
