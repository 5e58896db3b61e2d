#pragma once

#include <QString>
#include <QStringList>

/// DUV's installation folder and the folders inside it as the tools use
/// them: the data folder "Dados", the clean-copy folder "Dados/cdsLimpos"
/// and one movement folder per taxpayer and fiscal period, named
/// registration + "_" + YYYY + MM. Every name is found on disk without
/// regard to case (CaseInsensitiveName); a name that does not exist keeps
/// the tools' spelling. Paths are joined with "/", which Qt accepts on every
/// system; show them with QDir::toNativeSeparators().
class DuvFolder
{
public:
    /// `path` is the DUV folder, the one that holds "duv.exe" and "Dados".
    explicit DuvFolder(QString path);

    /// Where DUV installs itself: "C:\Arquivos de programas\Korvani\DUV" on
    /// Windows; elsewhere the same folder inside the user's default Wine
    /// prefix (~/.wine/drive_c/...), its names found without regard to case.
    static QString defaultPath();

    /// The name of a movement folder (and the stem of the inventory tool's
    /// files): the registration exactly as stored (nothing trimmed, nothing
    /// added), "_", characters 3-6 of the period, characters 1-2 of the
    /// period (a period MMYYYY "032006" gives "..._200603"; a shorter period
    /// gives what it has). The registration and the period come from DUV's
    /// tables: one that would lead the name out of its folder (a "/" or
    /// "\", "..", a colon or drive letter, a control character) throws
    /// DuvError naming the value; the name is then never formed.
    static QString movementStem(const QString &registration, const QString &period);

    const QString &path() const { return m_path; }

    /// path() + "/Dados".
    QString dataFolder() const;
    /// path() + "/Dados/cdsLimpos".
    QString cleanCopyFolder() const;
    /// A table directly in the data folder ("Contribuintes.cds", ...).
    QString dataTable(const QString &name) const;
    /// The clean copy of a table, in the clean-copy folder.
    QString cleanTable(const QString &name) const;
    /// The movement folder of a registration and period. Throws DuvError as
    /// movementStem() does.
    QString movementFolder(const QString &registration, const QString &period) const;
    /// A table in the movement folder of a registration and period ("produto.cds",
    /// ...). Throws DuvError as movementStem() does.
    QString movementTable(const QString &registration, const QString &period,
                          const QString &name) const;
    /// A table in a sub-folder of the data folder given by its name as listed
    /// by subFolderNames() (the repair tool's walk).
    QString subFolderTable(const QString &folderName, const QString &name) const;

    /// The names of the sub-folders of the data folder, sorted ascending
    /// without regard to case (ties by their code units); hidden folders left
    /// out. Empty when the data folder does not exist.
    QStringList subFolderNames() const;

private:
    QString m_path;
};
