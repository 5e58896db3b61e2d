/*
 * Supplies the tool bar and menu icons by joining a short picture name to one resource folder and
 * letting ResourceIcons load it.
 */
#include "ToolIcons.h"

#include "ResourceIcons.h"

#include <QString>

using namespace Qt::Literals::StringLiterals;

namespace viewer::ui {

namespace {

// The name must match an entry under that folder: open() asks for ":/viewer/icons/open".
QIcon fromResource(const QString &name)
{
    return ResourceIcons::fromFolder(u":/viewer/icons/"_s + name);
}

} // namespace

namespace ToolIcons {

QIcon open()
{
    return fromResource(u"open"_s);
}

QIcon save()
{
    return fromResource(u"save"_s);
}

QIcon saveAs()
{
    return fromResource(u"save-as"_s);
}

QIcon find()
{
    return fromResource(u"find"_s);
}

QIcon findNext()
{
    return fromResource(u"find-next"_s);
}

QIcon replace()
{
    return fromResource(u"replace"_s);
}

QIcon goToLine()
{
    return fromResource(u"go-to-line"_s);
}

} // namespace ToolIcons

} // namespace viewer::ui
