#pragma once

#include <QIcon>

namespace viewer {

/// The pictures of the viewer's tool bar and menu: SVG files in the
/// program's resources (viewer/icons), drawn on a 16 x 16 grid and sharp at
/// any size. Each icon's disabled form is the greyed picture Qt derives from
/// it. The pictures need Qt's SVG icon engine (a plugin of the Qt SVG
/// module); without it the icons come out empty, never wrong.
namespace ToolIcons {

QIcon open();
QIcon save();
QIcon saveAs();
QIcon find();
QIcon findNext();
QIcon replace();
QIcon goToLine();

} // namespace ToolIcons

} // namespace viewer
