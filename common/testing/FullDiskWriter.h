#pragma once

#include "SafeFileWriter.h"

/// A SafeFileWriter on a disk that holds `freeBytes` bytes of the file:
/// what does not fit is cut short and the write fails as on a full disk.
/// A negative `freeBytes` leaves the disk as it is.
class FullDiskWriter : public SafeFileWriter
{
public:
    FullDiskWriter(const QString &fileName, qint64 freeBytes)
        : SafeFileWriter(fileName), m_freeBytes(freeBytes)
    {}

    /// SafeFileWriter::writeWholeFile() on such a disk. Throws FileError.
    static void writeWholeFile(const QString &fileName, QByteArrayView data, qint64 freeBytes)
    {
        FullDiskWriter writer(fileName, freeBytes);
        writer.write(data);
        writer.commit();
    }

protected:
    qint64 roomOnDisk() const override { return m_freeBytes; }

private:
    qint64 m_freeBytes;
};
