#pragma once

#include <QLockFile>
#include <QString>

/// A lock that one program at a time holds, kept as a lock file (QLockFile)
/// beside what it guards: a movement's inventory file, DUV's folder during a
/// repair. The file says which process, program and computer holds it. A
/// lock left by a process that no longer runs on this computer is taken over;
/// one of another computer is respected, since nothing here can tell whether
/// that process still runs.
///
/// The lock is released when the object is destroyed or unlock() is called.
/// Two objects on one file in one process exclude each other as two programs
/// do.
class FileLock
{
public:
    enum class Result
    {
        /// This object holds the lock.
        Locked,
        /// Another program (or another object) holds it: holder() says who.
        HeldElsewhere,
        /// The lock file could not be made (missing or read-only folder):
        /// nobody holds the lock. Whoever would write there fails anyway.
        NotLockable
    };

    /// Who holds a lock, as the lock file tells it.
    struct Holder
    {
        qint64 pid = 0;
        QString program;
        QString user;
        QString computer;

        /// For messages: "DUV_Inventario, usuário ana, computador PC-1,
        /// processo 4321"; what the file does not tell is left out.
        QString shown() const;
    };

    explicit FileLock(const QString &fileName);
    ~FileLock() = default;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    /// Takes the lock without waiting; Locked at once when this object holds
    /// it already.
    Result tryLock();
    bool isLocked() const { return m_lock.isLocked(); }
    void unlock() { m_lock.unlock(); }

    /// Who holds the lock now (this process too, when it does); empty when
    /// nobody does or the file cannot be read.
    Holder holder() const;
    const QString &fileName() const { return m_fileName; }

    /// The user who owns a file, as a lock names its holder (on Windows Qt
    /// reads owners only when asked to).
    static QString ownerOf(const QString &fileName);

private:
    QString m_fileName;
    QLockFile m_lock;
};
