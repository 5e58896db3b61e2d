#include "FileLock.h"

#include <QFileInfo>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

#if defined(Q_OS_WIN) && QT_VERSION < QT_VERSION_CHECK(6, 6, 0)
// Qt reads a file's owner on NTFS only while this is above zero.
extern Q_CORE_EXPORT int qt_ntfs_permission_lookup;
#endif

QString FileLock::Holder::shown() const
{
    QStringList parts;
    if (!program.isEmpty())
        parts << program;
    if (!user.isEmpty())
        parts << u"usuário "_s + user;
    if (!computer.isEmpty())
        parts << u"computador "_s + computer;
    if (pid > 0)
        parts << u"processo "_s + QString::number(pid);
    return parts.isEmpty() ? u"programa desconhecido"_s : parts.join(u", "_s);
}

FileLock::FileLock(const QString &fileName) : m_fileName(fileName), m_lock(fileName)
{
    // Held as long as the program needs it: never taken for stale by age,
    // only when its process no longer runs.
    m_lock.setStaleLockTime(0);
}

FileLock::Result FileLock::tryLock()
{
    if (m_lock.isLocked())
        return Result::Locked;
    if (m_lock.tryLock(0))
        return Result::Locked;
    return m_lock.error() == QLockFile::LockFailedError ? Result::HeldElsewhere
                                                        : Result::NotLockable;
}

FileLock::Holder FileLock::holder() const
{
    Holder holder;
    if (!m_lock.getLockInfo(&holder.pid, &holder.computer, &holder.program))
        return {};
    holder.user = ownerOf(m_fileName);
    return holder;
}

QString FileLock::ownerOf(const QString &fileName)
{
#ifdef Q_OS_WIN
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    const QNtfsPermissionCheckGuard ownersAreRead;
    return QFileInfo(fileName).owner();
#else
    ++qt_ntfs_permission_lookup;
    const QString owner = QFileInfo(fileName).owner();
    --qt_ntfs_permission_lookup;
    return owner;
#endif
#else
    return QFileInfo(fileName).owner();
#endif
}
