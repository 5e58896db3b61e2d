#pragma once

#include <QString>

/// A lock that one program at a time holds, kept as a lock file beside what
/// it guards: a movement's inventory file, DUV's folder during a repair. The
/// file says which process, program, user and computer holds it, in the
/// lines Qt's QLockFile writes (process, program, computer, the computer's
/// and the boot's ids) and one more with the user, so that older copies of
/// the suite read it and respect it, and their lock files are read here.
///
/// The holder keeps the file open and locked by the system (an exclusive
/// file lock on Unix, its open handle on Windows), so that nobody removes the
/// file of a program that runs. A lock is taken over when nobody holds it
/// that way and
/// - its process no longer runs on this computer (or ran before the computer
///   last started), or
/// - its holder cannot be read (a program stopped between making the file and
///   writing it) and the file is older than StaleSeconds.
/// A lock of another computer is respected, since nothing here can tell
/// whether that process still runs. The take-over removes exactly the file it
/// judged, while holding it, so two programs taking it over at once end with
/// one holder.
///
/// A lock file that is a symbolic link or no plain file is never followed
/// nor removed: tryLock() refuses it (refusal() says why, naming it).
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
        NotLockable,
        /// Something that is no lock file has its name (a symbolic link, a
        /// folder): refusal() says what.
        Refused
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

    /// A lock file whose holder cannot be read is taken over once it is this
    /// old: making the file and writing it take far less.
    static constexpr int StaleSeconds = 5;

    explicit FileLock(const QString &fileName);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    /// Takes the lock without waiting; Locked at once when this object holds
    /// it already.
    Result tryLock();
    bool isLocked() const;
    void unlock();

    /// Who holds the lock now (this process too, when it does); empty when
    /// nobody does or the file cannot be read. The user is the one the file
    /// records; for a file of an older copy, which records none, the file's
    /// owner.
    Holder holder() const;
    const QString &fileName() const { return m_fileName; }
    /// After tryLock() returned Refused: the message, naming the file.
    const QString &refusal() const { return m_refusal; }

    /// The user who owns a file (on Windows Qt reads owners only when asked
    /// to).
    static QString ownerOf(const QString &fileName);

private:
    enum class TakeOver
    {
        Removed,
        Kept,
        Refused
    };

    TakeOver takeOverIfStale();
    QByteArray contents() const;

    QString m_fileName;
    QString m_refusal;
#ifdef Q_OS_WIN
    void *m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};
