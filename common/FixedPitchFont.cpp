#include "FixedPitchFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace FixedPitchFont {

namespace {

const QStringList CommonFaces = {u"Courier New"_s,    u"Consolas"_s,         u"Lucida Console"_s,
                                 u"Cascadia Mono"_s,  u"DejaVu Sans Mono"_s, u"Liberation Mono"_s,
                                 u"Noto Sans Mono"_s, u"Ubuntu Mono"_s,      u"Cousine"_s,
                                 u"Nimbus Mono PS"_s, u"FreeMono"_s,         u"Menlo"_s,
                                 u"Monaco"_s};

QFont candidate(const QString &family, int pixelSize)
{
    QFont font(family);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

bool isFixedPitch(const QFont &font)
{
    if (!QFontInfo(font).fixedPitch())
        return false;
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(u'0');
    if (width <= 0)
        return false;
    for (const QChar c : u"iWm .lMÇÃ|"_s) {
        if (!qFuzzyCompare(metrics.horizontalAdvance(c), width))
            return false;
    }
    return true;
}

QFont choose(const QString &preferred, int pixelSize)
{
    QStringList families{preferred};
    families += CommonFaces;
    families += QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    for (const QString &family : std::as_const(families)) {
        const QFont font = candidate(family, pixelSize);
        if (isFixedPitch(font))
            return font;
    }
    // Whatever the system marks fixed-pitch, checked as well.
    for (const QString &family : QFontDatabase::families()) {
        if (!QFontDatabase::isFixedPitch(family))
            continue;
        const QFont font = candidate(family, pixelSize);
        if (isFixedPitch(font))
            return font;
    }
    return candidate(preferred, pixelSize);
}

} // namespace FixedPitchFont
