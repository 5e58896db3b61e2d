#pragma once

#include <QByteArrayView>
#include <QSaveFile>
#include <QString>

/// Writes a whole file safely: the data go to a temporary file beside the
/// target, and only commit() replaces the target with it. A failure at any
/// point, or a writer destroyed before commit(), leaves the target exactly
/// as it was and removes the temporary file.
class SafeFileWriter
{
public:
    /// Opens the temporary file. Throws FileError naming the target when it
    /// cannot be created (missing folder, a file where a folder should be,
    /// no permission).
    explicit SafeFileWriter(const QString &fileName);
    ~SafeFileWriter();

    SafeFileWriter(const SafeFileWriter &) = delete;
    SafeFileWriter &operator=(const SafeFileWriter &) = delete;

    /// Appends bytes. Throws FileError naming the target on failure.
    void write(QByteArrayView data);

    /// Replaces the target with what was written. Throws FileError naming
    /// the target on failure; the target is then unchanged.
    void commit();

    /// The device being written (the temporary file), for code that writes
    /// through a QIODevice. Errors it reports still surface at commit().
    QIODevice &device() { return m_file; }

    const QString &fileName() const { return m_fileName; }

    /// Writes data as the whole content of fileName, safely. Throws FileError.
    static void writeWholeFile(const QString &fileName, QByteArrayView data);

private:
    QString m_fileName;
    QSaveFile m_file;
};
