#include "SafeFileWriter.h"

#include "DuvError.h"
#include "FileMessages.h"

SafeFileWriter::SafeFileWriter(const QString &fileName) : m_fileName(fileName), m_file(fileName)
{
    // Never fall back to writing the target in place: that is what this
    // class exists to avoid.
    m_file.setDirectWriteFallback(false);
    if (!m_file.open(QIODevice::WriteOnly))
        throw FileError(FileMessages::cannotCreate(m_fileName, FileMessages::reason(m_file)));
}

SafeFileWriter::~SafeFileWriter()
{
    if (m_file.isOpen())
        m_file.cancelWriting();
}

void SafeFileWriter::write(QByteArrayView data)
{
    if (data.isEmpty())
        return;
    if (m_file.write(data.data(), data.size()) != data.size()) {
        const QString reason = FileMessages::reason(m_file);
        m_file.cancelWriting();
        throw FileError(FileMessages::cannotWrite(m_fileName, reason));
    }
}

void SafeFileWriter::commit()
{
    if (!m_file.commit())
        throw FileError(FileMessages::cannotWrite(m_fileName, FileMessages::reason(m_file)));
}

void SafeFileWriter::writeWholeFile(const QString &fileName, QByteArrayView data)
{
    SafeFileWriter writer(fileName);
    writer.write(data);
    writer.commit();
}
