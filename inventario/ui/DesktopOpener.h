#pragma once

#include "Opener.h"

namespace inventario::ui {

/// Opener through the system: the program registered for the file's kind,
/// the file manager for a folder; the readme in Notepad on Windows.
///
/// Where the desktop's launcher (xdg-open) starts a helper that then fails
/// (no program for the kind of file, no file manager), the request counts as
/// not taken: the launcher is given a moment to say so by its exit code.
/// A launcher that is still running after that moment is the program it
/// started, waited for by it: the file is shown.
class DesktopOpener : public Opener
{
public:
    bool openInBrowser(const QString &fileName) override;
    bool openInTextViewer(const QString &fileName) override;
    bool openFolder(const QString &folder) override;
};

} // namespace inventario::ui
