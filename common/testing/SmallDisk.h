#pragma once

#include <QString>
#include <QTemporaryDir>

/// For tests of full disks: a small file system of its own (tmpfs) mounted
/// on a temporary folder, so that a write really meets a full disk. Mounting
/// needs Linux and root, or Wine on such a host (the host mounts it on the
/// folder Wine shows); elsewhere isValid() is false and why() says why, for
/// the test to skip with that message.
class SmallDisk
{
public:
    /// `options`: more mount options of tmpfs ("nr_inodes=8", ...).
    explicit SmallDisk(qint64 sizeInKb, const QString &options = QString());
    ~SmallDisk();

    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isValid() const { return m_mounted; }
    const QString &why() const { return m_why; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    /// Fills the disk with a file of its own until about freeBytes remain
    /// (to the file system's block). False when that fails.
    bool fill(qint64 freeBytes);
    /// Bytes still free.
    qint64 freeBytes() const;
    /// Mounts the disk again, read-only, waiting a few seconds for files
    /// still open for writing there to be closed. False when that fails.
    bool makeReadOnly();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why;
#ifdef Q_OS_WIN
    // The folder as the host names it, under Wine, and the disk's size.
    QString m_hostPath;
    qint64 m_size = 0;
#endif
};
