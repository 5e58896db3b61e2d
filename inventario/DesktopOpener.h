#pragma once

#include "Opener.h"

/// Opener through the system's desktop services (the program registered for
/// the file's kind, the file manager for a folder).
class DesktopOpener : public Opener
{
public:
    bool openInBrowser(const QString &fileName) override;
    bool openInTextViewer(const QString &fileName) override;
    bool openFolder(const QString &folder) override;
};
