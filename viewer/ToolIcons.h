#pragma once

#include <QIcon>

namespace viewer {

/// The pictures of the viewer's tool bar and menu, drawn in code so the
/// program carries no image files. Each icon's disabled form is the greyed
/// picture Qt derives from it.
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
