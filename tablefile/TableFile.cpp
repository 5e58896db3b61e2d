#include "TableFile.h"

#include "DuvError.h"
#include "FileReading.h"
#include "SafeFileWriter.h"
#include "TableError.h"
#include "TableReader.h"
#include "TableWriter.h"
#include "XmlTableReader.h"
#include "XmlTableWriter.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace TableFile {

namespace {

// A table is read whole into memory and takes several times its size
// there; DUV's largest tables are a few megabytes.
constexpr qint64 MaxTableFileSize = 256 * 1024 * 1024;

} // namespace

Table load(const QString &fileName)
{
    return fromBytes(FileReading::readAll(fileName, MaxTableFileSize), fileName);
}

Table fromBytes(const QByteArray &data, const QString &fileName)
{
    if (data.isEmpty())
        throw TableFileError(fileName, 0, u"o arquivo está vazio"_s);
    if (TableReader::isBinaryPacket(data))
        return TableReader::read(data, fileName);
    if (XmlTableReader::isXmlPacket(data))
        return XmlTableReader::read(data, fileName);
    throw TableFileError(fileName, 0, u"o conteúdo não é de uma tabela (nem binária nem XML)"_s);
}

void save(const Table &table, const QString &fileName, TableFormat format)
{
    SafeFileWriter writer(fileName);
    write(table, writer.device(), fileName, format);
    writer.commit();
}

QByteArray toBytes(const Table &table, TableFormat format)
{
    return format == TableFormat::Xml ? XmlTableWriter::toBytes(table)
                                      : TableWriter::toBytes(table);
}

void write(const Table &table, QIODevice &device, const QString &fileName, TableFormat format)
{
    if (format == TableFormat::Xml)
        XmlTableWriter::write(table, device, fileName);
    else
        TableWriter::write(table, device, fileName);
}

TableFormat formatForFileName(const QString &fileName)
{
    return QFileInfo(fileName).suffix().compare(u"xml"_s, Qt::CaseInsensitive) == 0
               ? TableFormat::Xml
               : TableFormat::Binary;
}

} // namespace TableFile
