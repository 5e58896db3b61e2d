#pragma once

#include "DemoInstallation.h"

#include <QByteArray>
#include <QLockFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

/// For tests of DUV's default folder: a demo installation written where
/// DuvFolder::defaultPath() points, and removed again with every folder it
/// made. On Windows that is the real "C:\Arquivos de programas\Korvani\DUV";
/// a DUV already installed there is left alone (isValid() is false), and a
/// lock in the temporary folder keeps two test programs from sharing the
/// folder. Elsewhere the default folder lies in a Wine prefix under the home
/// folder, which is pointed at a temporary folder while this lives.
class DefaultFolderDemo
{
public:
    explicit DefaultFolderDemo(const DemoInstallation::Options &options = {});
    /// Only the folder's place, for a test that writes the installation
    /// itself (as "duvtool demo" does); removed in the same way.
    enum EmptyTag
    {
        Empty
    };
    explicit DefaultFolderDemo(EmptyTag);
    ~DefaultFolderDemo();

    DefaultFolderDemo(const DefaultFolderDemo &) = delete;
    DefaultFolderDemo &operator=(const DefaultFolderDemo &) = delete;

    bool isValid() const { return m_why.isEmpty(); }
    const QString &why() const { return m_why; }
    /// DUV's default folder, as DuvFolder::defaultPath() gives it.
    const QString &path() const { return m_path; }
    const DemoInstallation::Summary &summary() const { return m_summary; }

private:
    void claimFolder();

    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_oldHome;
    QString m_path;
    // The first folder of the path that did not exist: removed at the end.
    QString m_made;
    QString m_why;
    DemoInstallation::Summary m_summary;
};
