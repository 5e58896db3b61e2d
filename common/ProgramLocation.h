#pragma once

#include <QString>

/// Where a program of the suite finds the files shipped with it (the
/// inventory tool's leiame.txt, the repair tool's CFOP.cds and sounds), and
/// whether it runs from an installation.
///
/// On Windows, and in a build folder anywhere, those files lie beside the
/// executable. An installation on Linux puts the executables in
/// <prefix>/bin and the files in <prefix>/share/ferramentas-duv.
///
/// An installed copy never writes beside its executable, even where that
/// folder can be written (an administrator's session, Wine): a folder made by
/// the Windows setup program holds its uninstaller, "Desinstalar.exe"; a
/// Linux installation is told by its share folder.
struct ProgramLocation
{
    /// The executable's folder; no trailing separator.
    QString executableFolder;
    /// Where the shipped files are; no trailing separator.
    QString shippedFolder;
    /// True for a copy installed by the Windows setup program or a package.
    bool installed = false;

    /// The share folder's name under <prefix>/share.
    static constexpr QStringView ShareFolderName = u"ferramentas-duv";
    /// The uninstaller the Windows setup program writes into its folder.
    static constexpr QStringView UninstallerName = u"Desinstalar.exe";

    /// The location of an executable in executableFolder, as the disk is now.
    static ProgramLocation of(const QString &executableFolder);
    /// The location of the running program.
    static ProgramLocation current();
};
