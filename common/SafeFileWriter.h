#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <filesystem>
#include <memory>

/// Writes a whole file safely: the data go to a temporary file beside the
/// target, and only commit() replaces the target with it. Every write is
/// checked to its last byte (a short write, a failed flush or a failed
/// replacement is a failure); a failure at any point, or a writer destroyed
/// before commit(), leaves the target exactly as it was and removes the
/// temporary file.
///
/// The target must be a regular file or a new name in an existing folder; a
/// symbolic link is followed to its target. A folder, a device (/dev/null),
/// a pipe or any other special file is refused, and never replaced. A name
/// that holds bytes which are not UTF-8 (see FileSystem) is written under
/// exactly that name.
///
/// The temporary file is named after the target, the writing process and
/// its computer: "<name>.~duv-<process id>-<computer>-<random>.tmp", where
/// <computer> is eight hexadecimal digits worked out from the computer's
/// name and <random> six letters or digits. A writer killed before it could
/// clean up leaves such a file behind; the next writer of the same target
/// removes those of its computer whose process no longer runs, and leaves
/// alone those of running writers and of other computers.
class SafeFileWriter
{
public:
    /// Opens the temporary file. Throws FileError naming the target and the
    /// cause when it cannot be created (missing folder, a file where a
    /// folder should be, a special file, no permission) and, on Windows,
    /// when the target is marked read-only.
    explicit SafeFileWriter(const QString &fileName);
    virtual ~SafeFileWriter();

    SafeFileWriter(const SafeFileWriter &) = delete;
    SafeFileWriter &operator=(const SafeFileWriter &) = delete;

    /// Appends bytes. Throws FileError naming the target and the cause
    /// ("disco cheio", ...) on failure.
    void write(QByteArrayView data);

    /// Replaces the target with what was written. Throws FileError naming
    /// the target on failure, also for a failure that device() reported
    /// earlier; the target is then unchanged and the temporary file gone.
    /// On Windows a target that another program holds open cannot be
    /// replaced: the replacement is tried again for about two seconds, then
    /// fails naming that cause (FileMessages::heldOpen()).
    void commit();

    /// The device being written, for code that writes through a QIODevice.
    /// A failed write returns -1 with the cause in errorString(), and every
    /// later write fails too; the failure surfaces at commit() as well.
    QIODevice &device();

    const QString &fileName() const { return m_fileName; }

    /// Writes data as the whole content of fileName, safely. Throws FileError.
    static void writeWholeFile(const QString &fileName, QByteArrayView data);

    /// Removes the temporary files of every target in `folder` that writers
    /// of this computer which no longer run left there (as a writer does
    /// for its own target): for a folder whose targets may never be written
    /// again. Failures are ignored.
    static void removeAbandonedTemporaries(const QString &folder);

protected:
    /// How many bytes the file may hold before the disk is full; -1 when
    /// only the system knows. A write beyond it is cut short there and fails
    /// as on a full disk ("disco cheio").
    virtual qint64 roomOnDisk() const { return -1; }

private:
    class Sink;
    friend class Sink;

    void removeAbandonedTemporaries();
    void openTemporary();
    bool openTemporary(const std::filesystem::path &temp);
    void discard();
    bool writeThrough(QByteArrayView data);
    void fail(const QString &cause);
    [[noreturn]] void throwFailure();

    QString m_fileName;
    // The file replaced at commit (links followed) and the temporary file
    // beside it: opened by Qt, or through the standard library for a name
    // with raw bytes.
    std::filesystem::path m_target;
    std::filesystem::path m_temp;
    QFile m_file;
    std::unique_ptr<Sink> m_sink;
    qint64 m_written = 0;
    QString m_failure;
};
