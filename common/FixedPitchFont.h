#pragma once

#include <QFont>
#include <QString>

/// The font of a text whose columns must line up (a fiscal file's fixed
/// fields under their highlight). A system that lacks the face asked for
/// gives some other one, and its "fixed" font may be proportional (Wine
/// without Courier, a desktop whose monospace alias points elsewhere): the
/// choice checks every candidate on the face the system really gives.
namespace FixedPitchFont {

/// `preferred` at `pixelSize` when the system gives it with letters of one
/// width; else the first such of the common fixed-pitch faces of Windows
/// and Linux ("Courier New", "Consolas", "Lucida Console", "DejaVu Sans
/// Mono", "Liberation Mono", ...), the system's fixed font, or any family
/// the system marks fixed-pitch. Only when the system has none at all is
/// the preferred font given as it is.
QFont choose(const QString &preferred, int pixelSize);

/// Whether the face the system gives for `font` is fixed-pitch: so it says,
/// and wide and narrow letters, digits, blanks and accented capitals take
/// the same width.
bool isFixedPitch(const QFont &font);

} // namespace FixedPitchFont
