#pragma once

#include <QString>

namespace inventario {

/// Shows a file or a folder in another program of the system, without
/// waiting for it: the printout in the browser, the readme in the text
/// viewer, the text file's folder in the file manager. The program hands
/// the windows DesktopOpener; tests hand them one that records the calls.
class Opener
{
public:
    virtual ~Opener() = default;

    /// Each returns whether the system took the request; none shows a
    /// message.
    virtual bool openInBrowser(const QString &fileName) = 0;
    virtual bool openInTextViewer(const QString &fileName) = 0;
    virtual bool openFolder(const QString &folder) = 0;
};

} // namespace inventario
