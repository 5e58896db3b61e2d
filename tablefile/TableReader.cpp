#include "TableReader.h"

#include "PacketFormat.h"
#include "PacketLoader.h"
#include "TableData.h"
#include "TableError.h"
#include "Windows1252.h"

#include <QtEndian>

#include <cstring>
#include <mutex>
#include <type_traits>

using namespace Qt::Literals::StringLiterals;
using namespace PacketFormat;

namespace {

/// The text of a description: a string as it is, a callable called. The
/// descriptions of what is being read are only made into text when a read
/// fails, so that a read that succeeds builds none of them.
template <typename What> QString describe(const What &what)
{
    if constexpr (std::is_invocable_v<const What &>)
        return what();
    else
        return QString(what);
}

/// Reads little-endian values from the packet, failing with the offset when
/// the data end too soon. `what` names what is read, for the message: a
/// string, or a callable that makes it.
class Input
{
public:
    Input(const QByteArray &data, const QString &fileName) : m_data(data), m_fileName(fileName) {}

    qsizetype pos() const { return m_pos; }
    void seek(qsizetype pos) { m_pos = pos; }
    qsizetype remaining() const { return m_data.size() - m_pos; }
    /// The bytes from pos() on.
    QByteArrayView rest() const { return QByteArrayView(m_data).sliced(m_pos); }

    [[noreturn]] void fail(qsizetype at, const QString &detail) const
    {
        throw TableFileError(m_fileName, at, detail);
    }

    template <typename What> void need(quint64 bytes, const What &what) const
    {
        if (quint64(remaining()) < bytes)
            fail(m_pos, u"o arquivo termina no meio %1"_s.arg(describe(what)));
    }

    template <typename What> quint64 number(int size, const What &what)
    {
        need(quint64(size), what);
        quint64 value = 0;
        for (int i = 0; i < size; ++i)
            value |= quint64(static_cast<unsigned char>(m_data[m_pos + i])) << (8 * i);
        m_pos += size;
        return value;
    }
    template <typename What> quint8 u8(const What &what) { return quint8(number(1, what)); }
    template <typename What> quint16 u16(const What &what) { return quint16(number(2, what)); }
    template <typename What> quint32 u32(const What &what) { return quint32(number(4, what)); }

    /// The next count bytes, in place.
    template <typename What> QByteArrayView bytes(quint64 count, const What &what)
    {
        need(count, what);
        const QByteArrayView result = QByteArrayView(m_data).sliced(m_pos, qsizetype(count));
        m_pos += qsizetype(count);
        return result;
    }

    template <typename Where> PacketParameter parameter(const Where &where)
    {
        const qsizetype start = m_pos;
        const auto what = [&] { return u"de um parâmetro %1"_s.arg(describe(where)); };
        const quint8 nameLength = u8(what);
        if (nameLength == 0)
            fail(start, u"parâmetro %1 sem nome"_s.arg(describe(where)));
        PacketParameter parameter;
        parameter.name = Windows1252::decode(bytes(nameLength, what));
        parameter.typeWord = u32(what);
        const quint32 size = sizeOf(parameter.typeWord);
        const qsizetype valueStart = m_pos;
        const auto valueWhat = [&] { return u"do valor do parâmetro %1"_s.arg(parameter.name); };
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

/// One field descriptor as stored.
struct Descriptor
{
    qsizetype start;
    QString name;
    quint32 typeWord;
    quint16 attributes;
    QList<PacketParameter> parameters;
};

Descriptor readDescriptor(Input &in, int number)
{
    Descriptor descriptor;
    descriptor.start = in.pos();
    const auto what = [number] { return u"da definição do campo %1"_s.arg(number); };
    const quint8 nameLength = in.u8(what);
    if (nameLength == 0)
        in.fail(descriptor.start, u"o campo %1 não tem nome"_s.arg(number));
    descriptor.name = Windows1252::decode(in.bytes(nameLength, what));
    descriptor.typeWord = in.u32(what);
    descriptor.attributes = in.u16(what);
    const quint16 parameterCount = in.u16(what);
    if (parameterCount > 0) {
        const auto where = [&] { return u"do campo \"%1\""_s.arg(descriptor.name); };
        descriptor.parameters.reserve(parameterCount);
        for (int i = 0; i < parameterCount; ++i)
            descriptor.parameters.append(in.parameter(where));
    }
    return descriptor;
}

bool isStructure(quint32 typeWord)
{
    return (typeWord & PseudoBits) == StructureBit && baseOf(typeWord) == Adt;
}

/// Reads the descriptors: the fields, and the structures (ADT) whose
/// children are fields named "Parent.Child".
QList<FieldDef> readDescriptors(Input &in, Table::Private &d, int columns)
{
    struct Scope
    {
        QString prefix;
        int remaining;
    };
    std::vector<Scope> scopes;
    QList<FieldDef> fields;
    fields.reserve(columns);
    for (int column = 0; column < columns; ++column) {
        const Descriptor descriptor = readDescriptor(in, column + 1);
        QString name = descriptor.name;
        if (!scopes.empty()) {
            name = scopes.back().prefix + name;
            --scopes.back().remaining;
        }
        if (isStructure(descriptor.typeWord)) {
            const int children = int(sizeOf(descriptor.typeWord));
            if (children == 0)
                in.fail(descriptor.start,
                        u"o campo estruturado \"%1\" não tem campos"_s.arg(descriptor.name));
            d.structures.push_back({column, name, descriptor.typeWord, descriptor.attributes,
                                    descriptor.parameters, children});
            scopes.push_back({name + u'.', children});
        } else {
            try {
                fields.append(FieldDef::fromStored(name, descriptor.typeWord, descriptor.attributes,
                                                   descriptor.parameters));
            } catch (const TableError &error) {
                in.fail(descriptor.start, error.message());
            }
        }
        while (!scopes.empty() && scopes.back().remaining == 0)
            scopes.pop_back();
    }
    if (!scopes.empty())
        in.fail(in.pos(),
                u"o campo estruturado \"%1\" anuncia mais campos do que a tabela tem"_s.arg(
                    scopes.back().prefix.chopped(1)));
    return fields;
}

/// The definitions read last in the process, each under the bytes of the
/// descriptors it was read from: the tables of one kind (every movement
/// folder holds the same two) describe their fields with the same bytes, and
/// reading them again is most of the work of reading a small table. A packet
/// whose descriptors are the same bytes, for the same number of columns, has
/// the same fields, so the table it gives starts as a copy of the one kept
/// (fields, structures, the look-up by name and the row layout; the lists
/// are shared until one side changes them). Only definitions that were read
/// whole are kept, so a packet found here never fails in its descriptors.
/// One cache for every thread, behind a lock: the windows read tables on a
/// worker thread, and a cache of each thread's own (thread_local) is torn
/// down when that thread ends, which corrupted the heap of the Windows build
/// (MinGW) as soon as a worker that had read a table finished.
class DefinitionCache
{
public:
    /// The definition of a packet whose descriptors start at `descriptors`;
    /// nullptr when none kept matches.
    bool find(int columns, QByteArrayView descriptors, qsizetype *size,
              Table::Private &definition) const
    {
        const std::lock_guard lock(m_mutex);
        for (const Entry &entry : m_entries) {
            if (entry.columns == columns && descriptors.startsWith(entry.descriptors)) {
                *size = entry.descriptors.size();
                definition = entry.definition;
                return true;
            }
        }
        return false;
    }

    /// Keeps a definition just read (the table with its fields and nothing
    /// else), replacing the oldest when all places are taken.
    void keep(int columns, QByteArrayView descriptors, const Table::Private &definition)
    {
        if (descriptors.size() > MaxDescriptorBytes)
            return;
        Entry entry{columns, descriptors.toByteArray(), definition};
        const std::lock_guard lock(m_mutex);
        if (m_entries.size() < Places) {
            m_entries.push_back(std::move(entry));
        } else {
            m_entries[m_next] = std::move(entry);
            m_next = (m_next + 1) % Places;
        }
    }

private:
    /// More than a few kinds of table read in turn are rare.
    static constexpr size_t Places = 8;
    /// A wider definition costs little to read next to its rows.
    static constexpr qsizetype MaxDescriptorBytes = 64 * 1024;

    struct Entry
    {
        int columns;
        QByteArray descriptors;
        Table::Private definition;
    };
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    size_t m_next = 0;
};

DefinitionCache &definitionCache()
{
    static DefinitionCache cache;
    return cache;
}

/// The records of a table with structures, as the table holds them: the
/// structures' blank bits left out of each bitmap (their columns hold no
/// value). Each record is rewritten in a copy of the data, its status and
/// new bitmap just before its values, which then lie after them as they
/// should, and copied out.
QByteArray recordsWithoutStructures(Input &in, const Table::Private &d, const QByteArray &data,
                                    qsizetype offset, quint32 count, qsizetype *end)
{
    const int columns = int(d.fields.size() + qsizetype(d.structures.size()));
    const int fileBitmap = (columns + 3) / 4;
    const int bitmap = d.layout.bitmapSize();
    QByteArray work = data.mid(offset);
    QByteArray records;
    const std::vector<int> fieldAt = d.fieldsOfColumns();
    qsizetype p = 0;
    for (quint32 r = 0; r < count; ++r) {
        if (work.size() - p < 1 + fileBitmap)
            in.fail(offset + p,
                    u"o cabeçalho anuncia %1 linhas, mas o arquivo acaba depois da linha %2"_s
                        .arg(count)
                        .arg(r));
        const char status = work[p];
        QByteArray blanks(bitmap, '\0');
        for (int column = 0; column < columns; ++column) {
            const int field = fieldAt[size_t(column)];
            if (field >= 0)
                RecordCodec::RowLayout::setBlankBits(
                    blanks.data(), field,
                    RecordCodec::RowLayout::blankBits(work.constData() + p + 1, column));
        }
        const qsizetype start = p + 1 + fileBitmap - bitmap - 1;
        work[start] = status;
        std::memcpy(work.data() + start + 1, blanks.constData(), size_t(bitmap));
        QString error;
        qsizetype errorOffset = 0;
        const qsizetype size = d.layout.scan(d.fields, work.constData() + start + 1,
                                             work.constData() + work.size(), &error, &errorOffset);
        if (size < 0)
            in.fail(offset + start + 1 + errorOffset, u"linha %1: %2"_s.arg(r + 1).arg(error));
        records.append(work.constData() + start, 1 + size);
        p = start + 1 + size;
    }
    *end = offset + p;
    return records;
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

    in.seek(header.headerSize);
    DefinitionCache &cache = definitionCache();
    qsizetype descriptorsSize = 0;
    if (cache.find(header.columns, in.rest(), &descriptorsSize, d)) {
        in.seek(header.headerSize + descriptorsSize);
    } else {
        const QList<FieldDef> fields = readDescriptors(in, d, header.columns);
        if (fields.isEmpty())
            in.fail(12, u"a tabela não tem campos"_s);
        try {
            d.setFields(fields);
        } catch (const TableError &error) {
            in.fail(header.headerSize, error.message());
        }
        cache.keep(header.columns,
                   QByteArrayView(data).sliced(header.headerSize, in.pos() - header.headerSize), d);
    }
    d.majorVersion = header.majorVersion;

    const qsizetype parametersStart = in.pos();
    const ChangeLog changeLog = readTableParameters(in, d);
    if ((header.properties & PropertyDataOffset) && header.dataOffset != in.pos())
        in.fail(
            22,
            u"o cabeçalho diz que as linhas começam no byte %1, mas a definição termina no byte %2"_s
                .arg(header.dataOffset)
                .arg(in.pos()));

    qsizetype end = 0;
    if (d.structures.empty()) {
        end = PacketLoader::loadRecords(d, data, in.pos(), header.rowCount, changeLog.entries,
                                        changeLog.offset, fileName);
    } else {
        const QByteArray records =
            recordsWithoutStructures(in, d, data, in.pos(), header.rowCount, &end);
        PacketLoader::loadRecords(d, records, 0, header.rowCount, changeLog.entries,
                                  changeLog.offset, fileName);
    }
    if (end != data.size())
        in.fail(end, u"há %1 bytes depois da última linha"_s.arg(data.size() - end));
    PacketLoader::buildFileIndexes(d, parametersStart, fileName);
    PacketLoader::finish(d, fileName);
    return table;
}
