#pragma once

#include <QIcon>

namespace viewer::ui {

/// The pictures of the viewer's tool bar and menu, drawn as SVG on a 16 x 16
/// grid (viewer/icons) and compiled in as PNG files rendered at 16, 24, 32
/// and 48 pixels; other sizes are scaled from the nearest one. Each icon's
/// disabled form is the greyed picture Qt derives from it.
namespace ToolIcons {

QIcon open();
QIcon save();
QIcon saveAs();
QIcon find();
QIcon findNext();
QIcon replace();
QIcon goToLine();

} // namespace ToolIcons

} // namespace viewer::ui
