#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class Table;

/// Reads the XML form of a table file (<DATAPACKET>), strictly, with the
/// same guarantees as TableReader: malformed XML, an unknown field type, a
/// value that does not fit its field or a broken change log throws
/// TableFileError naming the file and the byte offset. The text is
/// Windows-1252 unless the XML declaration names UTF-8.
class XmlTableReader
{
public:
    static Table read(const QByteArray &data, const QString &fileName);

    /// True when data looks like an XML document (after blanks and a byte
    /// order mark, it begins with "<").
    static bool isXmlPacket(QByteArrayView data);
};
