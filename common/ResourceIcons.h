#pragma once

#include <QIcon>
#include <QString>

/// Icons compiled into the programs as PNG files, one file per size, in a
/// folder of the resources. The build renders them from SVG sources
/// (cmake/Icons.cmake), so no SVG support is needed at run time.
namespace ResourceIcons {

/// One icon holding every PNG file of the resource folder `folder` (such as
/// ":/viewer/icons/open") at its own size; Qt scales the nearest one for
/// other sizes and derives the disabled form. A folder that is missing or
/// holds no readable picture gives a null icon.
QIcon fromFolder(const QString &folder);

/// The suite's icon of `program` (the executable's name, "DUVViewer"), from
/// ":/icons/<program>", which common_ui carries for every program with a
/// window. Null for a name it does not know.
QIcon program(const QString &program);

} // namespace ResourceIcons
