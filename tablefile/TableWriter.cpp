#include "TableWriter.h"

#include "DuvError.h"
#include "PacketFormat.h"
#include "TableData.h"
#include "TableError.h"
#include "TableOutput.h"
#include "Windows1252.h"

#include <QtEndian>

using namespace Qt::Literals::StringLiterals;
using namespace PacketFormat;

namespace {

using TableOutput::ChunkSize;

template <typename T> void append(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian<T>(value, bytes);
    out.append(bytes, sizeof(T));
}

void appendName(QByteArray &out, const QString &name)
{
    const QByteArray bytes = Windows1252::encode(name);
    if (bytes.isEmpty() || bytes.size() > 255)
        throw TableError(
            u"O nome \"%1\" não pode ser gravado numa tabela (1 a 255 caracteres)."_s.arg(name));
    out.append(char(bytes.size()));
    out.append(bytes);
}

void appendParameter(QByteArray &out, const PacketParameter &parameter)
{
    appendName(out, parameter.name);
    append<quint32>(out, parameter.typeWord);
    out.append(parameter.value);
}

void flush(QIODevice &device, QByteArray &out, const QString &fileName)
{
    if (out.isEmpty())
        return;
    TableOutput::write(device, out, fileName);
    out.clear();
}

/// Appends the field descriptors and the table parameters; true when a
/// field's type needs version 2 of the format.
bool appendMetadata(QByteArray &out, const Table::Private &d)
{
    auto appendDescriptor = [&](const QString &name, quint32 typeWord, quint16 attributes,
                                const QList<PacketParameter> &parameters) {
        appendName(out, name);
        append<quint32>(out, typeWord);
        append<quint16>(out, attributes);
        append<quint16>(out, quint16(parameters.size()));
        for (const PacketParameter &parameter : parameters)
            appendParameter(out, parameter);
    };
    // Inside a structure, a field's stored name is its name without the
    // structure's ("Ender.Rua" is "Rua").
    struct Scope
    {
        qsizetype prefix;
        int remaining;
    };
    std::vector<Scope> scopes;
    auto storedName = [&](const QString &name) {
        QString stored = scopes.empty() ? name : name.mid(scopes.back().prefix);
        if (!scopes.empty())
            --scopes.back().remaining;
        return stored;
    };
    auto endScopes = [&]() {
        while (!scopes.empty() && scopes.back().remaining <= 0)
            scopes.pop_back();
    };
    bool needsVersion2 = !d.structures.empty();
    auto structure = d.structures.begin();
    for (int column = 0, k = 0; k < d.fields.size(); ++column) {
        if (structure != d.structures.end() && structure->column == column) {
            appendDescriptor(storedName(structure->name), structure->typeWord,
                             structure->attributes, structure->parameters);
            scopes.push_back({structure->name.size() + 1, structure->children});
            ++structure;
            endScopes();
            continue;
        }
        const FieldDef &def = d.fields[k++];
        appendDescriptor(storedName(def.name()), def.typeWord(), quint16(def.attributes().toInt()),
                         def.parameters());
        endScopes();
        needsVersion2 |= baseOf(def.typeWord()) > Bytes;
    }
    const QList<PacketParameter> parameters = d.parametersToWrite();
    append<quint16>(out, quint16(parameters.size()));
    for (const PacketParameter &parameter : parameters)
        appendParameter(out, parameter);
    return needsVersion2;
}

/// Fills in the header at the start of out, which holds the metadata.
void fillHeader(QByteArray &out, const Table::Private &d, bool needsVersion2, quint32 rowCount)
{
    const qsizetype metadataEnd = out.size();
    char *header = out.data();
    qToLittleEndian<quint32>(Signature, header);
    qToLittleEndian<quint16>(quint16(std::max(d.majorVersion, needsVersion2 ? 2 : 1)), header + 4);
    qToLittleEndian<quint16>(0, header + 6);
    qToLittleEndian<quint32>(HeaderSize, header + 8);
    qToLittleEndian<quint16>(quint16(d.fields.size() + qsizetype(d.structures.size())),
                             header + 12);
    qToLittleEndian<quint32>(rowCount, header + 14);
    const bool offsetFits = metadataEnd <= 0xFFFF;
    qToLittleEndian<quint32>(offsetFits ? PropertyMetadata | PropertyDataOffset : PropertyMetadata,
                             header + 18);
    qToLittleEndian<quint16>(offsetFits ? quint16(metadataEnd) : 0, header + 22);
}

} // namespace

void TableWriter::write(const Table &table, QIODevice &device, const QString &fileName)
{
    TableOutput::checkHasFields(table);
    const Table::Private &d = *table.d;
    if (d.fields.size() + qsizetype(d.structures.size()) > 0xFFFF)
        throw TableError(u"A tabela tem campos demais para ser gravada."_s);

    QByteArray out;
    out.reserve(ChunkSize + 4096);
    out.resize(HeaderSize);
    const bool needsVersion2 = appendMetadata(out, d);
    const std::vector<quint32> order = d.rowsToWrite();
    d.checkBinaryText(order);
    fillHeader(out, d, needsVersion2, quint32(order.size()));

    // Rows are stored after their status byte; a status 0 lets a row, and a
    // run of rows lying one after the other, go out as they lie.
    const char *runStart = nullptr;
    const char *runEnd = nullptr;
    auto endRun = [&]() {
        if (!runStart)
            return;
        const qsizetype length = runEnd - runStart;
        if (length < ChunkSize / 16) {
            out.append(runStart, length);
        } else {
            flush(device, out, fileName);
            out.setRawData(runStart, length);
            flush(device, out, fileName);
            out = QByteArray();
            out.reserve(ChunkSize + 4096);
        }
        runStart = nullptr;
        if (out.size() >= ChunkSize)
            flush(device, out, fileName);
    };
    const int columns = int(d.fields.size() + qsizetype(d.structures.size()));
    const std::vector<int> fieldAt = d.fieldsOfColumns();
    for (quint32 id : order) {
        const QByteArrayView row = d.rows[id];
        if (!d.structures.empty()) {
            // The structures' columns come back: blank bits "not changed",
            // no value.
            endRun();
            out.append('\0');
            const qsizetype bitmapAt = out.size();
            out.append(QByteArray((columns + 3) / 4, '\0'));
            for (int column = 0; column < columns; ++column) {
                const int field = fieldAt[size_t(column)];
                const int bits = field < 0 ? BlankUnchanged
                                           : RecordCodec::RowLayout::blankBits(row.data(), field);
                RecordCodec::RowLayout::setBlankBits(out.data() + bitmapAt, column, bits);
            }
            out.append(row.data() + d.layout.bitmapSize(), row.size() - d.layout.bitmapSize());
            if (out.size() >= ChunkSize)
                flush(device, out, fileName);
            continue;
        }
        const char *status = row.data() - 1;
        if (*status == 0) {
            if (status != runEnd)
                endRun();
            if (!runStart)
                runStart = status;
            runEnd = row.data() + row.size();
            continue;
        }
        endRun();
        out.append('\0');
        out.append(row.data(), row.size());
        if (out.size() >= ChunkSize)
            flush(device, out, fileName);
    }
    endRun();
    flush(device, out, fileName);
}

QByteArray TableWriter::toBytes(const Table &table)
{
    return TableOutput::toBytes(
        [&](QIODevice &device, const QString &name) { write(table, device, name); });
}
