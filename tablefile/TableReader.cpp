#include "TableReader.h"

#include "PacketFormat.h"
#include "PacketLoader.h"
#include "TableData.h"
#include "TableError.h"
#include "Windows1252.h"

#include <QtEndian>

using namespace Qt::Literals::StringLiterals;
using namespace PacketFormat;

namespace {

/// Reads little-endian values from the packet, failing with the offset when
/// the data end too soon.
class Input
{
public:
    Input(const QByteArray &data, const QString &fileName) : m_data(data), m_fileName(fileName) {}

    qsizetype pos() const { return m_pos; }
    void seek(qsizetype pos) { m_pos = pos; }
    qsizetype remaining() const { return m_data.size() - m_pos; }

    [[noreturn]] void fail(qsizetype at, const QString &detail) const
    {
        throw TableFileError(m_fileName, at, detail);
    }

    void need(quint64 bytes, const QString &what) const
    {
        if (quint64(remaining()) < bytes)
            fail(m_pos, u"o arquivo termina no meio %1"_s.arg(what));
    }

    quint64 number(int size, const QString &what)
    {
        need(quint64(size), what);
        quint64 value = 0;
        for (int i = 0; i < size; ++i)
            value |= quint64(static_cast<unsigned char>(m_data[m_pos + i])) << (8 * i);
        m_pos += size;
        return value;
    }
    quint8 u8(const QString &what) { return quint8(number(1, what)); }
    quint16 u16(const QString &what) { return quint16(number(2, what)); }
    quint32 u32(const QString &what) { return quint32(number(4, what)); }

    QByteArray bytes(quint64 count, const QString &what)
    {
        need(count, what);
        QByteArray result = m_data.mid(m_pos, qsizetype(count));
        m_pos += qsizetype(count);
        return result;
    }

    PacketParameter parameter(const QString &where)
    {
        const qsizetype start = m_pos;
        const QString what = u"de um parâmetro %1"_s.arg(where);
        const quint8 nameLength = u8(what);
        if (nameLength == 0)
            fail(start, u"parâmetro %1 sem nome"_s.arg(where));
        PacketParameter parameter;
        parameter.name = Windows1252::decode(bytes(nameLength, what));
        parameter.typeWord = u32(what);
        const quint32 size = sizeOf(parameter.typeWord);
        const qsizetype valueStart = m_pos;
        const QString valueWhat = u"do valor do parâmetro %1"_s.arg(parameter.name);
        if (parameter.typeWord & ArrayBit) {
            const quint32 count = u32(valueWhat);
            need(quint64(count) * size, valueWhat);
            m_pos += qsizetype(quint64(count) * size);
        } else if (isVarying(parameter.typeWord)) {
            if (size != 1 && size != 2 && size != 4)
                fail(start,
                     u"o parâmetro %1 tem uma palavra de tipo inválida"_s.arg(parameter.name));
            const quint64 length = number(int(size), valueWhat);
            need(length, valueWhat);
            m_pos += qsizetype(length);
        } else {
            need(size, valueWhat);
            m_pos += size;
        }
        parameter.value = m_data.mid(valueStart, m_pos - valueStart);
        return parameter;
    }

private:
    const QByteArray &m_data;
    const QString &m_fileName;
    qsizetype m_pos = 0;
};

struct Header
{
    quint16 majorVersion = 0;
    quint32 headerSize = 0;
    quint16 columns = 0;
    quint32 rowCount = 0;
    quint32 properties = 0;
    quint16 dataOffset = 0;
};

Header readHeader(Input &in, qsizetype size)
{
    if (size < HeaderSize)
        in.fail(0, u"o arquivo tem %1 bytes, menos que o cabeçalho de uma tabela"_s.arg(size));
    if (in.u32(u"do cabeçalho"_s) != Signature)
        in.fail(0, u"falta a assinatura de tabela no início do arquivo"_s);
    Header header;
    header.majorVersion = in.u16(u"do cabeçalho"_s);
    const quint16 minor = in.u16(u"do cabeçalho"_s);
    if (header.majorVersion > 3 || minor > 3)
        in.fail(
            4,
            u"versão %1.%2 do formato, que não é conhecida"_s.arg(header.majorVersion).arg(minor));
    header.headerSize = in.u32(u"do cabeçalho"_s);
    if (header.headerSize < quint32(HeaderSize) || header.headerSize > quint32(size))
        in.fail(8, u"tamanho de cabeçalho impossível (%1)"_s.arg(header.headerSize));
    header.columns = in.u16(u"do cabeçalho"_s);
    header.rowCount = in.u32(u"do cabeçalho"_s);
    header.properties = in.u32(u"do cabeçalho"_s);
    header.dataOffset = in.u16(u"do cabeçalho"_s);
    if (!(header.properties & PropertyMetadata))
        in.fail(18, u"o arquivo não traz a definição dos campos"_s);
    if (header.properties & PropertyXmlRows)
        in.fail(18, u"linhas em XML dentro do arquivo binário não são suportadas"_s);
    if (header.columns == 0)
        in.fail(12, u"a tabela não tem campos"_s);
    return header;
}

FieldDef readFieldDef(Input &in, int number)
{
    const qsizetype start = in.pos();
    const QString what = u"da definição do campo %1"_s.arg(number);
    const quint8 nameLength = in.u8(what);
    if (nameLength == 0)
        in.fail(start, u"o campo %1 não tem nome"_s.arg(number));
    const QString name = Windows1252::decode(in.bytes(nameLength, what));
    const quint32 typeWord = in.u32(what);
    const quint16 attributes = in.u16(what);
    const quint16 parameterCount = in.u16(what);
    QList<PacketParameter> parameters;
    for (int i = 0; i < parameterCount; ++i)
        parameters.append(in.parameter(u"do campo \"%1\""_s.arg(name)));
    try {
        return FieldDef::fromStored(name, typeWord, attributes, parameters);
    } catch (const TableError &error) {
        in.fail(start, error.message());
    }
}

/// The change log, which the read merges, and where it was stored.
struct ChangeLog
{
    QList<quint32> entries;
    qsizetype offset = 0;
};

/// Reads the table parameters into the table, all but the change log.
ChangeLog readTableParameters(Input &in, Table::Private &d)
{
    ChangeLog changeLog;
    changeLog.offset = in.pos();
    const quint16 parameterCount = in.u16(u"dos parâmetros da tabela"_s);
    for (int i = 0; i < parameterCount; ++i) {
        const qsizetype start = in.pos();
        PacketParameter parameter = in.parameter(u"da tabela"_s);
        if (parameter.name.compare(ChangeLogName, Qt::CaseInsensitive) == 0) {
            changeLog.entries = parameter.toArray();
            changeLog.offset = start;
            if (changeLog.entries.isEmpty() && parameter.value.size() != 4)
                in.fail(start,
                        u"o registro de alterações (CHANGE_LOG) não é uma lista de números"_s);
            continue; // the change log is merged: it does not survive the read
        }
        d.parameters.append(std::move(parameter));
    }
    return changeLog;
}

} // namespace

bool TableReader::isBinaryPacket(QByteArrayView data)
{
    return data.size() >= 4 && qFromLittleEndian<quint32>(data.data()) == Signature;
}

Table TableReader::read(const QByteArray &input, const QString &fileName)
{
    // Rows point into the data: make sure they are owned, not borrowed.
    const QByteArray data = input.capacity() == 0 && !input.isEmpty()
                                ? QByteArray(input.constData(), input.size())
                                : input;
    Input in(data, fileName);
    const Header header = readHeader(in, data.size());

    Table table;
    Table::Private &d = *table.d;
    d.majorVersion = header.majorVersion;

    in.seek(header.headerSize);
    QList<FieldDef> fields;
    fields.reserve(header.columns);
    for (int k = 0; k < header.columns; ++k)
        fields.append(readFieldDef(in, k + 1));
    try {
        d.setFields(fields);
    } catch (const TableError &error) {
        in.fail(header.headerSize, error.message());
    }

    const qsizetype parametersStart = in.pos();
    const ChangeLog changeLog = readTableParameters(in, d);
    if ((header.properties & PropertyDataOffset) && header.dataOffset != in.pos())
        in.fail(
            22,
            u"o cabeçalho diz que as linhas começam no byte %1, mas a definição termina no byte %2"_s
                .arg(header.dataOffset)
                .arg(in.pos()));

    const qsizetype end = PacketLoader::loadRecords(d, data, in.pos(), header.rowCount,
                                                    changeLog.entries, changeLog.offset, fileName);
    if (end != data.size())
        in.fail(end, u"há %1 bytes depois da última linha"_s.arg(data.size() - end));
    PacketLoader::buildFileIndexes(d, parametersStart, fileName);
    PacketLoader::finish(d, fileName);
    return table;
}
