#include "DefaultFolderDemo.h"

#include "DuvFolder.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

DefaultFolderDemo::DefaultFolderDemo(const DemoInstallation::Options &options)
{
    claimFolder();
    if (isValid())
        m_summary = DemoInstallation::write(m_path, options);
}

DefaultFolderDemo::DefaultFolderDemo(EmptyTag)
{
    claimFolder();
}

void DefaultFolderDemo::claimFolder()
{
#ifdef Q_OS_WIN
    m_lock = std::make_unique<QLockFile>(QDir::temp().filePath(u"duv-pasta-padrao.lock"_s));
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(120000)) {
        m_why = u"another test holds DUV's default folder"_s;
        return;
    }
#else
    m_home = std::make_unique<QTemporaryDir>();
    m_oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_home->path()));
#endif
    m_path = DuvFolder::defaultPath();
    if (QFileInfo::exists(m_path)) {
        m_why = u"DUV is installed in its default folder: left alone"_s;
        return;
    }
    m_made = QDir::cleanPath(m_path);
    while (!QFileInfo::exists(QFileInfo(m_made).absolutePath()))
        m_made = QFileInfo(m_made).absolutePath();
}

DefaultFolderDemo::~DefaultFolderDemo()
{
    if (!m_made.isEmpty())
        QDir(m_made).removeRecursively();
    if (m_home)
        qputenv("HOME", m_oldHome);
}
