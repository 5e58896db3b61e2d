#pragma once

#include "ProgramLocation.h"

#include <QString>

namespace inventario {

/// Where the inventory tool keeps its own files. Beside the executable
/// (its PastaPrograma, with its "Dados" and "TXT" folders) while that folder
/// can be written and the copy is not an installed one; otherwise (a copy
/// installed by the setup program or a package, or a folder that cannot be
/// written) in the user's data folder, where "Dados" and "TXT" are created
/// as needed. The readme "leiame.txt" is shipped with the program and only
/// read.
struct InventoryFolders
{
    /// Dados, TXT and htmlfile.html live here (the item store's
    /// PastaPrograma); no trailing separator.
    QString dataFolder;
    /// Where leiame.txt is (the program's shipped files, only read).
    QString shippedFolder;
    /// True when dataFolder is the user's data folder.
    bool perUser = false;

    /// The user's data folder of the tool: the system's per-user
    /// application data location + "/DUV_Inventario" (on Linux
    /// ~/.local/share/DUV_Inventario, on Windows
    /// %LOCALAPPDATA%\DUV_Inventario).
    static QString perUserFolder();

    /// True when a file can be created in the folder (tried for real with a
    /// temporary file, removed at once: permissions alone do not tell on
    /// every system).
    static bool isWritable(const QString &folder);

    /// The choice for a program whose shipped files are in shippedFolder,
    /// which can be written or not. When the per-user folder is chosen its
    /// "Dados" and "TXT" are created; throws FileError naming the folder
    /// that cannot be.
    static InventoryFolders choose(const QString &shippedFolder, bool shippedFolderWritable,
                                   const QString &perUserFolder);
    /// The choice for a program at location, as the disk is now.
    static InventoryFolders choose(const ProgramLocation &location)
    {
        return choose(location.shippedFolder,
                      !location.installed && isWritable(location.executableFolder),
                      perUserFolder());
    }
};

} // namespace inventario
