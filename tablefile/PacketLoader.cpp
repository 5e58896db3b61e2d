/*
 * Turns a packet's raw records into table rows in three steps that share the Table::Private they
 * fill. loadRecords walks the records, checks them and adds the visible ones to d.rows, mostly as
 * views into the caller's bytes. buildFileIndexes then derives index definitions from the table
 * parameters and builds them over those rows. finish comes last, because the next auto-increment
 * value may have to be computed from the loaded rows. Bad input ends in an exception, which can
 * leave the table partly filled.
 */
#include "PacketLoader.h"

#include "FileSystem.h"
#include "PacketFormat.h"
#include "TableError.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace PacketFormat;

namespace PacketLoader {

namespace {

// Where one scanned record lies in the data. offset points past the status byte, so offset and
// size together describe exactly the bytes that become a row.
struct Record
{
    qsizetype offset; // of the blank bitmap
    qsizetype size;   // bitmap and values
    quint8 status;
    bool hasUnchanged;
};

// 0x40 is accepted although nothing here acts on it; a status with 0x10 or 0x80 set is refused.
constexpr quint8 KnownStatusBits = 0x01 | 0x02 | 0x04 | 0x08 | 0x20 | 0x40;

/// A row whose fields marked "not changed" take their values from the
/// versions before it.
QByteArray materialize(const Table::Private &d, const char *base,
                       const std::vector<Record> &records, const std::vector<quint32> &previous,
                       size_t r)
{
    // Each field walks back through the versions by itself, so one row can mix values from several
    // records. With previous = {0, 1, 2} and r = 2, a field unchanged in records 3 and 2 takes its
    // value from record 1.
    const RecordCodec::RowLayout &layout = d.layout;
    // An all-zero bitmap means that every field has a value; the loop marks the exceptions.
    QByteArray row(layout.bitmapSize(), '\0');
    for (int k = 0; k < layout.fieldCount(); ++k) {
        size_t current = r;
        bool found = false;
        RecordCodec::Slice slice;
        for (;;) {
            const char *record = base + records[current].offset;
            const int bits = RecordCodec::RowLayout::blankBits(record, k);
            if (bits == 0) {
                // The raw slice includes the length prefix, so the value can be appended to the
                // new row as it stands.
                slice = layout.slice(QByteArrayView(record, records[current].size), k);
                found = true;
                break;
            }
            if (bits & BlankNull)
                break;
            // Record numbers count from 1 and 0 means no earlier version. A field still marked
            // unchanged at the end of the chain becomes null.
            const quint32 before = previous.empty() ? 0 : previous[current];
            if (before == 0)
                break;
            current = before - 1;
        }
        if (found)
            row.append(slice.raw, slice.rawSize);
        else
            RecordCodec::RowLayout::setBlankBits(row.data(), k, BlankNull);
    }
    return row;
}

} // namespace

// Without a change log, one pass is enough. With one, every record is located first, since the log
// names records by number and hidden records may still supply values to visible ones.
qsizetype loadRecords(Table::Private &d, const QByteArray &data, qsizetype offset, quint64 count,
                      const QList<quint32> &changeLog, qint64 changeLogOffset,
                      const QString &fileName)
{
    const char *base = data.constData();
    const char *end = base + data.size();
    const int bitmapSize = d.layout.bitmapSize();

    // Checks the record at p before anything reads its fields: the status byte must exist and hold
    // known bits, and the layout scan must find each value inside the data. Row numbers in
    // messages count from 1.
    auto scanRecord = [&](qsizetype p, quint64 r, Record *record) {
        if (p >= data.size())
            throw TableFileError(
                fileName, p,
                u"o cabeçalho anuncia %1 linhas, mas o arquivo acaba depois da linha %2"_s
                    .arg(count)
                    .arg(r));
        const quint8 status = quint8(base[p]);
        if (status & ~KnownStatusBits)
            throw TableFileError(
                fileName, p,
                u"a linha %1 tem uma situação desconhecida (%2)"_s.arg(r + 1).arg(status));
        QString error;
        qsizetype errorOffset = 0;
        const qsizetype size = d.layout.scan(d.fields, base + p + 1, end, &error, &errorOffset);
        if (size < 0)
            throw TableFileError(fileName, p + 1 + errorOffset,
                                 u"linha %1: %2"_s.arg(r + 1).arg(error));
        // 0xAA picks the upper bit of each of the four bit pairs in a bitmap byte, which is
        // BlankUnchanged. Field 1 marked unchanged gives 0x08, and 0x08 & 0xAA is not 0.
        bool hasUnchanged = false;
        for (int i = 0; i < bitmapSize; ++i)
            hasUnchanged |= (static_cast<unsigned char>(base[p + 1 + i]) & 0xAA) != 0;
        *record = {p + 1, size, status, hasUnchanged};
    };
    // A record takes at least its status byte and bitmap, so the reservation is limited by the
    // bytes left and not by the announced count alone. With 100 bytes left and a 1-byte bitmap, at
    // most 51 rows are reserved.
    const quint64 fitting = quint64(data.size() - offset) / quint64(1 + bitmapSize) + 1;
    const size_t expected = size_t(std::min(count, fitting));
    d.rows.clear();
    d.rows.reserve(expected);
    bool sharesData = false;
    qsizetype p = offset;

    if (changeLog.isEmpty()) {
        // No earlier versions to look at: one pass, rows straight from the data.
        for (quint64 r = 0; r < count; ++r) {
            Record record;
            scanRecord(p, r, &record);
            // Advance before the status test, or a skipped hidden record would be scanned again as
            // the next one.
            p += 1 + record.size;
            if (record.status & StatusHidden)
                continue;
            if (record.hasUnchanged) {
                d.rows.push_back(d.storeRow(materialize(d, base, {record}, {}, 0)));
            } else {
                d.rows.push_back(QByteArrayView(base + record.offset, record.size));
                sharesData = true;
            }
        }
        // The rows are views, so the table must hold the byte array for as long as they exist.
        // When every row was materialized, nothing points into it and it is not kept.
        if (sharesData)
            d.buffers.push_back(data);
        return p;
    }

    // Hidden records are kept in this list too: their positions must match the record numbers in
    // the log, and materialize reads old values from them.
    std::vector<Record> records;
    records.reserve(expected);
    for (quint64 r = 0; r < count; ++r) {
        Record record;
        scanRecord(p, r, &record);
        records.push_back(record);
        p += 1 + record.size;
    }

    std::vector<quint32> previous;
    if (!changeLog.isEmpty()) {
        if (changeLog.size() % 3 != 0)
            throw TableFileError(
                fileName, changeLogOffset,
                u"o registro de alterações (CHANGE_LOG) tem %1 números, que não formam trios"_s.arg(
                    changeLog.size()));
        // Indexed from 0 but holding record numbers from 1: previous[4] = 3 says that record 5
        // replaces record 3.
        previous.assign(records.size(), 0);
        for (qsizetype i = 0; i < changeLog.size(); i += 3) {
            const quint32 recno = changeLog[i];
            const quint32 before = changeLog[i + 1];
            const quint32 action = changeLog[i + 2];
            const qsizetype entry = i / 3 + 1;
            if (recno < 1 || recno > records.size())
                throw TableFileError(
                    fileName, changeLogOffset,
                    u"a alteração %1 do CHANGE_LOG aponta para a linha %2, que não existe"_s
                        .arg(entry)
                        .arg(recno));
            // Only a modification links two versions. For the other known actions the record's
            // status byte alone decides whether the row is visible.
            switch (action) {
            case ActionInsert:
            case ActionDelete:
            case ActionDetailUpdate:
                break;
            case ActionModify:
                // The replaced record must come before its replacement. Chains therefore run
                // strictly downwards, which guarantees that the loop in materialize ends. A
                // repeated entry for a record is accepted if it names the same predecessor.
                if (before < 1 || before >= recno ||
                    (previous[recno - 1] != 0 && previous[recno - 1] != before))
                    throw TableFileError(
                        fileName, changeLogOffset,
                        u"a alteração %1 do CHANGE_LOG diz que a linha %2 substitui a linha %3, o que é impossível"_s
                            .arg(entry)
                            .arg(recno)
                            .arg(before));
                previous[recno - 1] = before;
                break;
            default:
                throw TableFileError(
                    fileName, changeLogOffset,
                    u"a alteração %1 do CHANGE_LOG tem uma ação desconhecida (%2)"_s.arg(entry).arg(
                        action));
            }
        }
    }

    // Rows keep the order of their records in the file, whatever the order of the log entries.
    for (size_t r = 0; r < records.size(); ++r) {
        const Record &record = records[r];
        if (record.status & StatusHidden)
            continue;
        if (record.hasUnchanged) {
            d.rows.push_back(d.storeRow(materialize(d, base, records, previous, r)));
        } else {
            d.rows.push_back(QByteArrayView(base + record.offset, record.size));
            sharesData = true;
        }
    }
    if (sharesData)
        d.buffers.push_back(data);
    return p;
}

void buildFileIndexes(Table::Private &d, qint64 offset, const QString &fileName)
{
    // Turns a parameter's field numbers into keys. An empty list is accepted if the value is four
    // bytes long; with another length the parameter is refused.
    auto keysOf = [&](const PacketParameter &parameter, bool withFlags) {
        const QList<quint32> elements = parameter.toArray();
        if (elements.isEmpty() && parameter.value.size() != 4)
            throw TableFileError(fileName, offset,
                                 u"o parâmetro %1 não é uma lista de campos"_s.arg(parameter.name));
        QList<IndexKey> keys;
        for (quint32 element : elements) {
            // In the default order the upper two bits carry sort flags: 0x8002 is field 2
            // descending, 0x4003 is field 3 without regard to case. In the key parameters the
            // whole element is the field number.
            const quint32 number = withFlags ? element & KeyFieldMask : element;
            // Field numbers count from 1 over fields and structures together, so they need
            // translating into positions in d.fields. The range test comes first, because number -
            // 1 would wrap around for 0.
            const quint32 columns = quint32(d.fields.size() + qsizetype(d.structures.size()));
            const int field =
                number < 1 || number > columns ? -1 : d.fieldOfColumn(int(number - 1));
            if (field < 0)
                throw TableFileError(
                    fileName, offset,
                    u"o índice %1 usa o campo número %2, que a tabela não tem"_s.arg(parameter.name)
                        .arg(number));
            keys.append({d.fields[field].name(), withFlags && (element & KeyDescending) != 0,
                         withFlags && (element & KeyCaseInsensitive) != 0});
        }
        return keys;
    };
    // Compares names in sequence and ignores the sort flags, so a descending default order can
    // still match a key on the same fields. The same fields in another sequence do not match.
    auto sameFields = [](const QList<IndexKey> &a, const QList<IndexKey> &b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a[i].field != b[i].field)
                return false;
        }
        return true;
    };

    QList<IndexKey> order;
    QList<IndexKey> unique;
    QList<IndexKey> secondUnique; // a UNIQUE_KEY beside a PRIMARY_KEY
    bool primary = false;
    // A non-empty PRIMARY_KEY takes the role of the main key and pushes UNIQUE_KEY into second
    // place. If it is absent or empty, UNIQUE_KEY becomes the main key.
    if (const PacketParameter *p = PacketParameter::find(d.parameters, DefaultOrderName))
        order = keysOf(*p, true);
    if (const PacketParameter *p = PacketParameter::find(d.parameters, PrimaryKeyName)) {
        unique = keysOf(*p, false);
        primary = !unique.isEmpty();
    }
    if (const PacketParameter *p = PacketParameter::find(d.parameters, UniqueKeyName)) {
        if (primary)
            secondUnique = keysOf(*p, false);
        else
            unique = keysOf(*p, false);
    }

    std::vector<IndexDef> defs;
    const IndexDef::Options uniqueness = primary ? IndexDef::Primary : IndexDef::Unique;
    if (unique.isEmpty()) {
        if (!order.isEmpty())
            defs.emplace_back(IndexDef::DefaultOrderName.toString(), order);
    } else if (order.isEmpty() || sameFields(order, unique)) {
        // One index serves as both order and key. The order's own keys are preferred, because they
        // carry the sort flags.
        defs.emplace_back(IndexDef::DefaultOrderName.toString(), order.isEmpty() ? unique : order,
                          uniqueness);
    } else {
        // A key that differs from the default order is an index of its own,
        // and its fields complete the default order.
        QList<IndexKey> extended = order;
        // With order CITY and primary key ID, the default order becomes CITY, ID and a second
        // index PRIMARY_KEY covers ID alone. Key fields already in the order are not added twice.
        for (const IndexKey &key : unique) {
            if (std::none_of(order.begin(), order.end(),
                             [&](const IndexKey &k) { return k.field == key.field; }))
                extended.append({key.field, false, false});
        }
        defs.emplace_back(IndexDef::DefaultOrderName.toString(), extended);
        defs.emplace_back((primary ? PrimaryKeyName : UniqueKeyName).toString(), unique,
                          uniqueness);
    }
    // The unique key beside the primary key is an index of its own, unless
    // it has the primary key's fields.
    if (!secondUnique.isEmpty() && !sameFields(secondUnique, unique))
        defs.emplace_back(UniqueKeyName.toString(), secondUnique, IndexDef::Unique);

    // An index joins d.indexes only after it has been built, so one whose rows break its key is
    // not added; those before it stay.
    for (const IndexDef &def : defs) {
        Table::Private::Index index = d.makeIndex(def);
        index.fromFile = true;
        d.buildIndex(index, u"O arquivo \"%1\" tem uma violação de chave no índice \"%2\""_s.arg(
                                FileSystem::shown(fileName), def.name()));
        d.indexes.push_back(std::move(index));
    }
    d.indexesChanged();
    d.indexesAsRead = true;
}

void finish(Table::Private &d, const QString &fileName)
{
    d.sourceName = fileName;
    const int autoInc = d.autoIncField();
    if (autoInc >= 0) {
        const PacketParameter *stored = PacketParameter::find(d.parameters, AutoIncValueName);
        d.autoIncStored = stored != nullptr; // nothing added that the file did not have
        if (stored && stored->toInteger()) {
            // A stored counter wins without a look at the rows, even if they hold higher numbers.
            d.nextAutoInc = *stored->toInteger();
        } else {
            // One more than the highest value, and at least 1: rows with 3, 7 and null give 8, an
            // empty table gives 1. Hidden records are not in d.rows and do not count.
            qint64 next = 1;
            for (quint32 id = 0; id < d.rows.size(); ++id) {
                const QVariant value = d.storedValue(id, autoInc);
                if (value.isValid())
                    next = std::max(next, value.toLongLong() + 1);
            }
            d.nextAutoInc = next;
        }
    }
    d.active = true;
    d.modified = false;
}

} // namespace PacketLoader
