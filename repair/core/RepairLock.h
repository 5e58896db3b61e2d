#pragma once

#include "DuvError.h"
#include "FileLock.h"

#include <QString>

namespace repair {

/// The repair lock could not be taken: another repair of the folder runs, or
/// its lock file is no file. Nothing was written.
class RepairLockRefused : public DuvError
{
public:
    using DuvError::DuvError;
};

/// One repair at a time per DUV installation. Two repairs of one folder
/// would each open the lists the other is rebuilding and write every row
/// twice. The lock is the file "RecuperaTabelas.lock" in DUV's folder, taken
/// by TableRebuild::run itself: for the one run, or, with a lock the caller
/// keeps, until the caller lets it go (the window holds it from its repair
/// until it closes: its "Finalizar" and its closing write the lists again).
class RepairLock
{
public:
    static constexpr char16_t FileName[] = u"RecuperaTabelas.lock";

    /// `duvFolder`: DUV's folder, without a trailing separator.
    explicit RepairLock(const QString &duvFolder);

    /// Takes the lock before anything is written (at once when this object
    /// holds it already). Throws RepairLockRefused saying that
    /// another repair is running, and who runs it, when another program
    /// holds it (the message names the lock file), or that the lock file is
    /// a symbolic link or no file. A lock file that cannot be made (a
    /// read-only folder) does not stop the repair, which then fails at its
    /// first write.
    void take();

    const QString &duvFolder() const { return m_duvFolder; }

private:
    QString m_duvFolder;
    FileLock m_lock;
};

} // namespace repair
