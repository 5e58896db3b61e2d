/*
 * Holds a table's rows as encoded records and keeps its indexes as lists of row ids. An id is a
 * row's place in `rows`; a position is its place in the order shown, and viewIndex() decides how
 * one maps to the other. A write turns values into a record, checks the unique keys, tells
 * listeners what is coming, copies the record into a buffer, mends the index orders, moves the
 * cursors and then tells listeners again. While keys are deferred, inserted rows are appended
 * unsorted and unchecked until checkDeferredKeys() sorts them in. Operations that replace or
 * reorder the rows as a whole run inside a bulk update, which stands for the single notifications.
 */
#include "Table.h"

#include "FieldKind.h"
#include "FileSystem.h"

#include "PacketFormat.h"
#include "TableCursor.h"
#include "TableData.h"
#include "TableError.h"
#include "TableFile.h"
#include "TableListener.h"
#include "ValueConversion.h"
#include "Windows1252.h"

#include <QVarLengthArray>
#include <QScopeGuard>
#include <QtDebug>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString LcidName = PacketFormat::LcidName.toString();

// Whether a parameter is one of those that describe indexes, change log, numbering or locale.
// otherParameters() leaves these out of its answer. The comparison ignores case.
bool isManagedParameter(const QString &name)
{
    for (QStringView managed :
         {PacketFormat::DefaultOrderName, PacketFormat::PrimaryKeyName, PacketFormat::UniqueKeyName,
          PacketFormat::ChangeLogName, PacketFormat::AutoIncValueName, PacketFormat::LcidName}) {
        if (name.compare(managed, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString shownName(const QString &fileName)
{
    return FileSystem::shown(fileName);
}

} // namespace

// ---- Private ---------------------------------------------------------------

void Table::Private::setFields(const QList<FieldDef> &newFields)
{
    // Names are folded before they are compared, so "Nome" and "NOME" count as the same field and
    // are refused. findField() relies on this: a folded name leads to one field.
    QHash<QString, int> byName;
    for (int k = 0; k < newFields.size(); ++k) {
        const QString key = newFields[k].name().toCaseFolded();
        if (byName.contains(key))
            throw TableError(
                u"A tabela tem dois campos chamados \"%1\"."_s.arg(newFields[k].name()));
        byName.insert(key, k);
    }
    // Assigned once all the names have passed, so a duplicate name leaves the old definitions in
    // place. The three members change together because the name map and the layout both speak in
    // field numbers.
    fields = newFields;
    fieldsByName = std::move(byName);
    layout = RecordCodec::RowLayout(fields);
}

// Returns the field's number, or -1 when there is none. An exact spelling is tried first and the
// folded map after it; both give the same field, since setFields() refuses names that differ only
// in case.
int Table::Private::findField(QStringView name) const
{
    // Callers mostly spell the name as the table does: that needs no copy.
    for (qsizetype k = 0; k < fields.size(); ++k) {
        if (fields[k].name() == name)
            return int(k);
    }
    return fieldsByName.value(name.toString().toCaseFolded(), -1);
}

void Table::Private::checkField(int field) const
{
    if (field < 0 || field >= fields.size())
        throw TableError(
            u"A tabela não tem o campo de número %1 (ela tem %2 campos)."_s.arg(field).arg(
                fields.size()));
}

int Table::Private::autoIncField() const
{
    for (int k = 0; k < fields.size(); ++k) {
        if (fields[k].type() == FieldType::AutoInc)
            return k;
    }
    return -1;
}

// Finds the default order by name and remembers the answer: -2 means not looked for yet, -1 means
// there is none. The answer is a place in `indexes`, so it goes stale as soon as an entry is added
// or erased.
int Table::Private::defaultIndex() const
{
    if (defaultIndexFound != -2)
        return defaultIndexFound;
    defaultIndexFound = -1;
    for (size_t i = 0; i < indexes.size(); ++i) {
        if (indexes[i].def.name().compare(IndexDef::DefaultOrderName, Qt::CaseInsensitive) == 0) {
            defaultIndexFound = int(i);
            break;
        }
    }
    return defaultIndexFound;
}

// The index whose order the rows are written in: the default order if there is one, otherwise the
// first primary index, otherwise -1 for the order of the ids. The active index plays no part, so
// choosing another view does not change the file.
int Table::Private::fileIndex() const
{
    const int byName = defaultIndex();
    if (byName >= 0)
        return byName;
    for (size_t i = 0; i < indexes.size(); ++i) {
        if (indexes[i].def.isPrimary())
            return int(i);
    }
    return -1;
}

// The index that gives rows their positions: the active one, else the default order, else nullptr,
// when position and id are the same number. The pointer leads into `indexes` and must not be kept
// across a change to that vector.
const Table::Private::Index *Table::Private::viewIndex() const
{
    if (activeIndex >= 0)
        return &indexes[size_t(activeIndex)];
    const int byName = defaultIndex();
    return byName >= 0 ? &indexes[size_t(byName)] : nullptr;
}

// Translates a position into a row id. With an order of {2, 0, 1}, position 0 is row 2; with no
// index the position is the id. The range is not checked here, so callers do that first.
quint32 Table::Private::idAt(int position) const
{
    const Index *index = viewIndex();
    return index ? index->order[size_t(position)] : quint32(position);
}

// Compares the index's fields in turn and stops at the first difference. With `ordered`, a
// descending key turns the sign round, as sorting and searching need; without it the callers look
// only at whether the result is 0.
int Table::Private::compareKeys(const Index &index, QByteArrayView a, QByteArrayView b,
                                bool ordered) const
{
    const QList<IndexKey> &keys = index.def.keys();
    for (size_t i = 0; i < index.fields.size(); ++i) {
        const int field = index.fields[i];
        const IndexKey &key = keys[qsizetype(i)];
        int c = RecordCodec::compare(fields[field], layout.slice(a, field), layout.slice(b, field),
                                     key.caseInsensitive);
        if (c != 0)
            return ordered && key.descending ? -c : c;
    }
    return 0;
}

// Finds a place by key and, among equal keys, by id. With equal keys at ids 3 and 7, id 5 goes
// between them. That makes the order total, so for a row already in the index the result is its
// exact place. The index must be sorted, and `row` must hold the key the row is filed under.
qsizetype Table::Private::lowerBound(const Index &index, QByteArrayView row, quint32 id) const
{
    const auto it = std::lower_bound(index.order.begin(), index.order.end(), id,
                                     [&](quint32 element, quint32 target) {
                                         const int c = compareKeys(index, rows[element], row, true);
                                         return c < 0 || (c == 0 && element < target);
                                     });
    return it - index.order.begin();
}

// The reverse of idAt(), by binary search instead of a walk through the order. It finds the row
// through its stored key, so it gives a right answer only while the viewed index is sorted.
int Table::Private::positionOf(quint32 id) const
{
    const Index *index = viewIndex();
    if (!index)
        return int(id);
    return int(lowerBound(*index, rows[id], id));
}

// Checks a definition and resolves its field names to numbers. The order is left empty for the
// caller to fill, by buildIndex() or by copying another index's order, and `fromFile` is not
// carried over from an index being remade.
Table::Private::Index Table::Private::makeIndex(const IndexDef &def) const
{
    if (def.name().isEmpty())
        throw TableError(u"Um índice precisa de um nome."_s);
    if (def.keys().isEmpty())
        throw TableError(u"O índice \"%1\" não tem campos."_s.arg(def.name()));
    Index index;
    index.def = def;
    for (const IndexKey &key : def.keys()) {
        const int field = findField(key.field);
        if (field < 0)
            throw TableError(u"O índice \"%1\" usa o campo \"%2\", que a tabela não tem."_s.arg(
                def.name(), key.field));
        index.fields.push_back(field);
    }
    return index;
}

// Describes a row's key for error messages, such as: Codigo "12", Nome (vazio). A text kept
// outside the record is looked up, so that the message shows the text and not the reference stored
// in its place.
QString Table::Private::keyText(const Index &index, QByteArrayView row) const
{
    QStringList parts;
    for (int field : index.fields) {
        const RecordCodec::Slice slice = layout.slice(row, field);
        const QString *foreign = foreignText(field, slice);
        const QString value =
            slice.null ? u"(vazio)"_s
                       : u"\"%1\""_s.arg(foreign ? *foreign
                                                 : ValueConversion::text(
                                                       fields[field],
                                                       RecordCodec::decode(fields[field], slice)));
        parts.append(u"%1 %2"_s.arg(fields[field].name(), value));
    }
    return parts.join(u", "_s);
}

void Table::Private::buildIndex(Index &index, const QString &context) const
{
    // Starts with the ids in ascending order. If the check below finds the rows already sorted,
    // this is the finished order, with equal keys in id order as lowerBound() expects.
    index.order.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        index.order[i] = quint32(i);
    // Files are written in the order of their index: usually nothing moves.
    // Each row's keys are found once while checking that.
    const size_t keyCount = index.fields.size();
    std::vector<RecordCodec::Slice> previous(keyCount), current(keyCount);
    bool sorted = true;
    bool equalKeys = false;
    for (size_t i = 0; i < rows.size() && sorted; ++i) {
        int c = 0;
        for (size_t j = 0; j < keyCount; ++j) {
            // Sliced even when an earlier key has settled the comparison: this row becomes
            // `previous` in the next pass and needs its whole key by then.
            current[j] = layout.slice(rows[i], index.fields[j]);
            if (i > 0 && c == 0) {
                const IndexKey &key = index.def.keys()[qsizetype(j)];
                c = RecordCodec::compare(fields[index.fields[j]], previous[j], current[j],
                                         key.caseInsensitive);
                if (key.descending)
                    c = -c;
            }
        }
        // A positive result means that this row belongs before the one above it, which ends the
        // loop. The first row has nothing to be compared with and keeps c at 0.
        sorted = c <= 0;
        equalKeys |= i > 0 && c == 0;
        std::swap(previous, current);
    }
    if (!sorted)
        sortIds(index, index.order.begin(), 0, quint32(rows.size()));
    // When the rows were found sorted, the loop has seen each neighbouring pair, so no equal pair
    // means no repeated key. After a sort that knowledge is incomplete, because the loop stopped
    // early, and checkUnique() has to go over the new order.
    if (!index.def.isUnique() || (sorted && !equalKeys))
        return;
    checkUnique(index, context);
}

// Sorts the ids from `first` up to but not including `last`, which must already lie in ascending
// order from `begin`. The stable sort then leaves equal keys in id order, on which lowerBound()
// depends.
void Table::Private::sortIds(const Index &index, std::vector<quint32>::iterator begin,
                             quint32 first, quint32 last) const
{
    // Slicing a key out of its row walks the fields before it: done once
    // per row, not once per comparison.
    const size_t keyCount = index.fields.size();
    const size_t count = size_t(last - first);
    if (keyCount == 1 && sortIdsByDistinctKeys(index, begin, first, last))
        return;
    std::vector<RecordCodec::Slice> keys(count * keyCount);
    for (quint32 id = first; id < last; ++id) {
        // The keys lie row after row in one flat array. With two keys and `first` at 100, the
        // second key of row 103 is at 3 * 2 + 1 = 7.
        for (size_t j = 0; j < keyCount; ++j)
            keys[size_t(id - first) * keyCount + j] = layout.slice(rows[id], index.fields[j]);
    }
    const QList<IndexKey> &defs = index.def.keys();
    std::stable_sort(begin, begin + (last - first), [&](quint32 a, quint32 b) {
        const RecordCodec::Slice *ka = &keys[size_t(a - first) * keyCount];
        const RecordCodec::Slice *kb = &keys[size_t(b - first) * keyCount];
        for (size_t j = 0; j < keyCount; ++j) {
            const IndexKey &key = defs[qsizetype(j)];
            const int c =
                RecordCodec::compare(fields[index.fields[j]], ka[j], kb[j], key.caseInsensitive);
            if (c != 0)
                return (key.descending ? -c : c) < 0;
        }
        return false;
    });
}

// Sorts by grouping, ranking and counting instead of comparing rows. Returns false, with the ids
// at `begin` untouched, when the keys turn out to be mostly distinct; sortIds() then sorts row by
// row. It handles a single key field.
bool Table::Private::sortIdsByDistinctKeys(const Index &index, std::vector<quint32>::iterator begin,
                                           quint32 first, quint32 last) const
{
    // Rows often share their key (the same description on many items):
    // the distinct stored keys are sorted, and the rows placed by their
    // key's rank, in id order among equal keys. Identical bytes are equal
    // keys; distinct bytes that compare equal share a rank.
    const int field = index.fields[0];
    const FieldDef &def = fields[field];
    const IndexKey &key = index.def.keys().first();
    const size_t count = size_t(last - first);
    std::vector<quint32> groupOf(count);
    std::vector<RecordCodec::Slice> distinct;
    std::unordered_map<std::string_view, quint32> byBytes;
    byBytes.reserve(std::min<size_t>(count, 1 << 16));
    // Null rows share a group of their own, outside the map, so that a null is not mixed up with a
    // stored value of no bytes.
    qint64 nullGroup = -1;
    for (quint32 id = first; id < last; ++id) {
        const RecordCodec::Slice slice = layout.slice(rows[id], field);
        quint32 group;
        if (slice.null) {
            if (nullGroup < 0) {
                nullGroup = qint64(distinct.size());
                distinct.push_back(slice);
            }
            group = quint32(nullGroup);
        } else {
            // The map's keys are views of the rows' own bytes, which stay put during the sort. A
            // new key gets the next number in `distinct`, and the slice is added right after to
            // match that number.
            const auto [it, added] = byBytes.try_emplace(
                std::string_view(slice.raw, size_t(slice.rawSize)), quint32(distinct.size()));
            if (added)
                distinct.push_back(slice);
            group = it->second;
        }
        groupOf[size_t(id - first)] = group;
        // Keys mostly distinct (codes) sort faster as they are.
        constexpr quint32 Sample = 4096;
        // Tested once, at the 4097th row: with more than 2048 distinct keys by then, grouping is
        // given up. A range of 4096 rows or fewer does not reach the test and is grouped in any
        // case.
        if (id - first == Sample && distinct.size() * 2 > Sample)
            return false;
    }
    std::vector<quint32> sorted(distinct.size());
    for (size_t g = 0; g < sorted.size(); ++g)
        sorted[g] = quint32(g);
    auto order = [&](quint32 a, quint32 b) {
        const int c = RecordCodec::compare(def, distinct[a], distinct[b], key.caseInsensitive);
        return key.descending ? -c : c;
    };
    // An unstable sort is enough, because groups that compare equal receive the same rank below
    // and their order among themselves does not show.
    std::sort(sorted.begin(), sorted.end(), [&](quint32 a, quint32 b) { return order(a, b) < 0; });
    std::vector<quint32> rankOf(distinct.size());
    std::vector<size_t> start; // where each rank's rows begin
    for (size_t i = 0; i < sorted.size(); ++i) {
        // A new rank begins where a key differs from the one before it. Keys with different bytes
        // that compare equal, such as "abc" and "ABC" when case is ignored, get one rank, and
        // their rows are merged in id order.
        if (i == 0 || order(sorted[i - 1], sorted[i]) != 0)
            start.push_back(0);
        rankOf[sorted[i]] = quint32(start.size() - 1);
    }
    for (quint32 group : groupOf)
        ++start[rankOf[group]];
    // Turns the counts into starting places: counts of 2, 3 and 1 become 0, 2 and 5.
    size_t at = 0;
    for (size_t &s : start) {
        const size_t n = s;
        s = at;
        at += n;
    }
    // Going through the ids in ascending order and moving each rank's start forward as it is used
    // puts rows of equal keys in id order.
    for (quint32 id = first; id < last; ++id)
        begin[qsizetype(start[rankOf[groupOf[size_t(id - first)]]]++)] = id;
    return true;
}

// Compares neighbours only, so the index must be sorted: equal keys are then side by side.
// `context` opens the message, and the exception carries the index's name.
void Table::Private::checkUnique(const Index &index, const QString &context) const
{
    for (size_t i = 1; i < index.order.size(); ++i) {
        const QByteArrayView a = rows[index.order[i - 1]];
        if (compareKeys(index, a, rows[index.order[i]], false) == 0)
            throw KeyViolationError(
                index.def.name(),
                u"%1: duas linhas têm a mesma chave (%2)."_s.arg(context, keyText(index, a)));
    }
}

QVariant Table::Private::storedValue(quint32 id, int field) const
{
    return valueOfSlice(field, layout.slice(rows[id], field));
}

// A text kept in `foreignTexts` has to be recognised before decoding, which would otherwise return
// the bytes of the reference as if they were the text. Tables without such texts skip the test.
QVariant Table::Private::valueOfSlice(int field, const RecordCodec::Slice &slice) const
{
    if (!foreignTexts.empty()) {
        if (const QString *text = foreignText(field, slice))
            return *text;
    }
    return RecordCodec::decode(fields[field], slice);
}

// Decodes a whole row from one pass over the record; slicing the fields singly would walk the
// earlier fields again for each one. `out` must have room for one value per field.
void Table::Private::storedValues(quint32 id, QVariant *out) const
{
    QVarLengthArray<RecordCodec::Slice, 64> slices(fields.size());
    layout.slices(rows[id], slices.data());
    for (int k = 0; k < fields.size(); ++k)
        out[k] = valueOfSlice(k, slices[k]);
}

// Appends one value to a record. A text that Windows-1252 cannot hold goes into `foreignTexts`,
// and the record gets a 5-byte reference: a zero byte and the text's number in little-endian
// order. With a one-byte prefix, text number 2 is stored as 05 00 02 00 00 00. The numbers are
// places in the list, so entries must stay where they are while rows refer to them.
void Table::Private::encodeValue(int field, const QVariant &value, QByteArray &out)
{
    const FieldDef &def = fields[field];
    const RecordCodec::Layout &where = layout.layout(field);
    if (FieldKinds::of(def.type()).storage == FieldStorage::Text && where.prefix != 0 &&
        value.typeId() == QMetaType::QString && !Windows1252::canEncode(value.toString())) {
        char reference[5] = {'\0'};
        // The size is read before the text is added, so it is the place that the text is about to
        // take.
        qToLittleEndian<quint32>(quint32(foreignTexts.size()), reference + 1);
        foreignTexts.push_back(value.toString());
        // The length in the prefix's own width: a two-byte prefix is little-endian and needs its
        // high byte, 0, after the 5.
        out.append(char(5));
        if (where.prefix == 2)
            out.append('\0');
        out.append(reference, 5);
        return;
    }
    RecordCodec::encodeValue(def, where, value, out);
}

// Builds a record as the layout reads it: the blank bitmap, then the non-null values in field
// order. An invalid QVariant is a null and leaves nothing but its bits in the bitmap. `values`
// needs one entry per field, already of the field's type.
QByteArray Table::Private::encodeRow(const std::vector<QVariant> &values)
{
    QByteArray row(layout.bitmapSize(), '\0');
    for (int k = 0; k < fields.size(); ++k) {
        if (!values[size_t(k)].isValid()) {
            // data() is asked for again at each null, since appending values may have moved the
            // array's bytes.
            RecordCodec::RowLayout::setBlankBits(row.data(), k, PacketFormat::BlankNull);
            continue;
        }
        encodeValue(k, values[size_t(k)], row);
    }
    return row;
}

// Returns the text a slice refers to, or nullptr for an ordinary value. A reference is a non-null
// value of a text field, 5 bytes long and starting with a zero byte, whose number lies within
// `foreignTexts`. The pointer leads into that list, so adding a text may invalidate it.
const QString *Table::Private::foreignText(int field, const RecordCodec::Slice &slice) const
{
    if (slice.null || slice.size != 5 || slice.data[0] != 0 ||
        FieldKinds::of(fields[field].type()).storage != FieldStorage::Text)
        return nullptr;
    const quint32 number = qFromLittleEndian<quint32>(slice.data + 1);
    return number < foreignTexts.size() ? &foreignTexts[number] : nullptr;
}

// Refuses rows holding a text that the binary form cannot represent. `order` is the order of
// writing, so the row number in the message counts rows as they would stand in the file, from 1.
void Table::Private::checkBinaryText(const std::vector<quint32> &order) const
{
    if (foreignTexts.empty())
        return;
    for (size_t i = 0; i < order.size(); ++i) {
        for (int k = 0; k < fields.size(); ++k) {
            const QString *text = foreignText(k, layout.slice(rows[order[i]], k));
            if (!text)
                continue;
            throw TableError(
                u"O campo \"%1\" da linha %2 tem o texto \"%3\", com caracteres que a codificação Windows-1252 não representa; a forma binária da tabela não o grava (corrija o texto ou grave em XML)."_s
                    .arg(fields[k].name())
                    .arg(i + 1)
                    .arg(text->left(60)));
        }
    }
}

QVariant Table::Private::valueAtPosition(int position, int field) const
{
    return storedValue(idAt(position), field);
}

void Table::Private::requireActive() const
{
    if (!active) {
        throw TableError(sourceName.isEmpty()
                             ? u"A tabela está fechada."_s
                             : u"A tabela \"%1\" está fechada."_s.arg(shownName(sourceName)));
    }
}

// Copies a record into the table's buffers and returns the view that `rows` keeps. Blocks are
// filled from front to back and not resized, because growing one would move the bytes under
// existing views. The bytes of replaced or removed rows stay until clearRows().
QByteArrayView Table::Private::storeRow(QByteArrayView row)
{
    constexpr qsizetype BlockSize = 1 << 20;
    const qsizetype need = row.size() + 1;
    // A new block is begun when the rest of the current one is too short. Blocks hold 1,048,576
    // bytes, but a record of 2,000,000 bytes gets a block of 2,000,001, the extra byte being the
    // status.
    if (storeBlock < 0 || buffers[size_t(storeBlock)].size() - storeUsed < need) {
        buffers.emplace_back(std::max(BlockSize, need), Qt::Uninitialized);
        storeBlock = int(buffers.size() - 1);
        storeUsed = 0;
    }
    char *p = buffers[size_t(storeBlock)].data() + storeUsed;
    // The status byte sits just before the record and outside the returned view. copyRows() reads
    // it at data() - 1, so a stored row must have it there.
    p[0] = 0;
    std::memcpy(p + 1, row.data(), size_t(row.size()));
    storeUsed += need;
    return QByteArrayView(p + 1, row.size());
}

// Drops the rows and empties the index orders but keeps the definitions. Deferral, if on, stays on
// and starts again from row 0; callers that want it ended set `deferredFrom` themselves. Cursors
// are not touched here, so callers reset them.
void Table::Private::clearRows()
{
    if (deferredFrom >= 0)
        deferredFrom = 0;
    rows.clear();
    buffers.clear();
    // With no current block, the next storeRow() begins a new one instead of writing into a buffer
    // that is gone or that was put there by restoreRows().
    storeBlock = -1;
    storeUsed = 0;
    for (Index &index : indexes)
        index.order.clear();
}

// Turns a field number into its column, where structures take up columns too. The structures must
// be in ascending column order. With structures at columns 1 and 4, field 1 is column 2 and field
// 3 is column 5.
int Table::Private::columnOfField(int field) const
{
    int column = field;
    for (const Structure &structure : structures) {
        if (structure.column > column)
            break;
        ++column;
    }
    return column;
}

// The reverse of columnOfField(), with -1 for a column that is a structure. With structures at
// columns 1 and 4, column 5 has two of them before it and is field 3.
int Table::Private::fieldOfColumn(int column) const
{
    int field = column;
    for (const Structure &structure : structures) {
        if (structure.column == column)
            return -1;
        if (structure.column > column)
            break;
        --field;
    }
    return field;
}

std::vector<int> Table::Private::fieldsOfColumns() const
{
    std::vector<int> fields;
    const int columns = int(this->fields.size() + qsizetype(structures.size()));
    fields.reserve(size_t(columns));
    for (int column = 0; column < columns; ++column)
        fields.push_back(fieldOfColumn(column));
    return fields;
}

// Builds the parameter list for the file. The parameters that were read are kept as they stand
// while the indexes still match them; otherwise those describing the order and the key are made
// anew from fileIndex(), followed by the remaining ones.
QList<PacketParameter> Table::Private::parametersToWrite() const
{
    auto isIndexParameter = [](const PacketParameter &parameter) {
        return parameter.name.compare(PacketFormat::DefaultOrderName, Qt::CaseInsensitive) == 0 ||
               parameter.name.compare(PacketFormat::PrimaryKeyName, Qt::CaseInsensitive) == 0 ||
               parameter.name.compare(PacketFormat::UniqueKeyName, Qt::CaseInsensitive) == 0;
    };
    const int chosen = fileIndex();
    QList<PacketParameter> result;
    qsizetype indexParameters = 0;
    if (indexesAsRead && (chosen < 0 || indexes[size_t(chosen)].fromFile)) {
        result = parameters;
        // Ends up just past the last index parameter, or at 0 if there is none. The auto-increment
        // value goes there if it has to be added.
        for (const PacketParameter &parameter : parameters) {
            if (isIndexParameter(parameter))
                indexParameters = result.indexOf(parameter) + 1;
        }
    } else {
        if (chosen >= 0) {
            const Index &index = indexes[size_t(chosen)];
            QList<quint16> order, key;
            for (size_t i = 0; i < index.fields.size(); ++i) {
                const IndexKey &k = index.def.keys()[qsizetype(i)];
                // Parameters count columns from 1, structures included. A field in column 2 is
                // written as 3, and in the order parameter the flags for case and direction are
                // combined with that number; the key parameter has the bare number.
                const quint16 number = quint16(columnOfField(index.fields[i]) + 1);
                order.append(number | (k.caseInsensitive ? PacketFormat::KeyCaseInsensitive : 0) |
                             (k.descending ? PacketFormat::KeyDescending : 0));
                key.append(number);
            }
            result.append(
                PacketParameter::u16Array(PacketFormat::DefaultOrderName.toString(), order));
            if (index.def.isPrimary())
                result.append(
                    PacketParameter::u16Array(PacketFormat::PrimaryKeyName.toString(), key));
            else if (index.def.isUnique())
                result.append(
                    PacketParameter::u16Array(PacketFormat::UniqueKeyName.toString(), key));
        }
        indexParameters = result.size();
        for (const PacketParameter &parameter : parameters) {
            if (!isIndexParameter(parameter))
                result.append(parameter);
        }
    }
    if (autoIncField() >= 0 && autoIncStored) {
        const PacketParameter next = PacketParameter::integer(
            PacketFormat::AutoIncValueName.toString(), qint32(nextAutoInc));
        auto it = std::find_if(result.begin(), result.end(), [](const PacketParameter &p) {
            return p.name.compare(PacketFormat::AutoIncValueName, Qt::CaseInsensitive) == 0;
        });
        // An existing entry is replaced where it stands and keeps the spelling of its name, so the
        // order of the other parameters is undisturbed.
        if (it != result.end())
            *it = PacketParameter{it->name, next.typeWord, next.value};
        else
            result.insert(indexParameters, next);
    }
    return result;
}

// The ids in the order the file gets them. It follows fileIndex(), so it agrees with the order
// that parametersToWrite() declares, even while another index is active.
std::vector<quint32> Table::Private::rowsToWrite() const
{
    const int chosen = fileIndex();
    if (chosen >= 0)
        return indexes[size_t(chosen)].order;
    std::vector<quint32> natural(rows.size());
    for (size_t i = 0; i < natural.size(); ++i)
        natural[i] = quint32(i);
    return natural;
}

// ---- Table -----------------------------------------------------------------

class Table::KeepCursors
{
public:
    // Notes the ids of the rows that the cursors are on, because ids outlast a change of order and
    // positions do not. It must be made before the order changes; the destructor then turns the
    // ids back into positions.
    explicit KeepCursors(Table &table) : m_table(table)
    {
        for (const TableCursor *cursor : table.m_cursors)
            m_kept.push_back({idOf(cursor->m_pos), idOf(cursor->m_savedPos)});
    }
    // Runs when the scope ends, also by an exception, and needs the viewed index sorted by then.
    // Where it is declared after a bulk update, it is destroyed first, so the cursors have their
    // new positions before the update ends.
    ~KeepCursors()
    {
        if (m_dismissed)
            return;
        Private &p = *m_table.d;
        for (size_t i = 0; i < m_kept.size() && i < m_table.m_cursors.size(); ++i) {
            TableCursor *cursor = m_table.m_cursors[i];
            if (m_kept[i].first >= 0)
                cursor->m_pos = p.positionOf(quint32(m_kept[i].first));
            if (m_kept[i].second >= 0)
                cursor->m_savedPos = p.positionOf(quint32(m_kept[i].second));
        }
    }
    KeepCursors(const KeepCursors &) = delete;
    KeepCursors &operator=(const KeepCursors &) = delete;
    /// The rows the cursors were on may be gone: they are reset instead.
    void dismiss() { m_dismissed = true; }

private:
    // A position outside the rows, such as before the first or after the last, has no id. It gives
    // -1, and the destructor leaves such a position alone.
    qint64 idOf(int position) const
    {
        const Private &p = *m_table.d;
        return position >= 0 && position < p.rowCount() ? qint64(p.idAt(position)) : -1;
    }

    Table &m_table;
    std::vector<std::pair<qint64, qint64>> m_kept;
    bool m_dismissed = false;
};

void Table::resetCursors()
{
    for (TableCursor *cursor : m_cursors)
        cursor->rowsReplaced();
}

Table::Table() : d(std::make_unique<Private>()) {}

Table::Table(const QList<FieldDef> &fields) : d(std::make_unique<Private>())
{
    d->setFields(fields);
    d->active = true;
}

// The lists are emptied before anyone is told, so a cursor or listener that unregisters itself in
// response does not change the vector being walked. Neither is deleted here: the table does not
// own them.
Table::~Table()
{
    for (TableCursor *cursor : std::exchange(m_cursors, {}))
        cursor->tableDestroyed();
    for (TableListener *listener : std::exchange(m_listeners, {}))
        listener->tableDestroyed();
}

// Takes the data and leaves the other table a new empty one, so it can still be used, as a closed
// table. Cursors and listeners stay registered with `other`; its cursors are reset because their
// rows have gone.
Table::Table(Table &&other) noexcept
{
    const BulkUpdate emptied(other);
    d = std::exchange(other.d, std::make_unique<Private>());
    other.resetCursors();
}

Table &Table::operator=(Table &&other) noexcept
{
    if (this != &other) {
        const BulkUpdate replaced(*this);
        const BulkUpdate emptied(other);
        // Takes this table's old data away first. It is released when the block ends, after the
        // new data is in place and the cursors of both tables have been reset.
        Table old(std::move(*this));
        d = std::exchange(other.d, std::make_unique<Private>());
        resetCursors();
        other.resetCursors();
    }
    return *this;
}

Table Table::fromFile(const QString &fileName)
{
    return TableFile::load(fileName);
}

// Opens a closed table with no rows, from the fields it has. An open table is left as it is, rows
// included. If an index names a field that does not exist, the exception comes before `active` is
// set and the table stays closed.
void Table::open()
{
    if (d->active)
        return;
    const BulkUpdate opening(*this);
    if (d->fields.isEmpty())
        throw TableError(u"A tabela não tem campos definidos."_s);
    d->clearRows();
    // Indexes defined while the table was closed find their fields now.
    for (Private::Index &index : d->indexes) {
        // makeIndex() returns a new index without this mark, so it is carried across.
        // createDataSet() and loadFromFile() use it to tell which indexes belong to the file.
        const bool fromFile = index.fromFile;
        index = d->makeIndex(index.def);
        index.fromFile = fromFile;
    }
    d->active = true;
    d->modified = false;
    resetCursors();
}

// Starts an empty, open table with new fields. Indexes defined in code are kept and those read
// from a file are dropped; the active index is found again by name.
void Table::createDataSet(const QList<FieldDef> &fields)
{
    const BulkUpdate creating(*this);
    close();
    std::vector<IndexDef> kept;
    for (const Private::Index &index : d->indexes) {
        if (!index.fromFile)
            kept.push_back(index.def);
    }
    const QString activeName = activeIndex();

    // The new state is built apart from the old one. If the fields are refused, or a kept index
    // names a field they lack, the table is left closed but with its former definitions.
    Private fresh;
    fresh.setFields(fields);
    for (const IndexDef &def : kept)
        fresh.indexes.push_back(fresh.makeIndex(def));
    fresh.indexesChanged();
    for (size_t i = 0; i < fresh.indexes.size(); ++i) {
        if (fresh.indexes[i].def.name() == activeName)
            fresh.activeIndex = int(i);
    }
    fresh.active = true;
    *d = std::move(fresh);
    resetCursors();
}

void Table::close()
{
    if (!d->active)
        return;
    const BulkUpdate closing(*this);
    d->clearRows();
    // clearRows() only takes the deferral back to row 0, so closing has to end it. Fields and
    // index definitions remain, which is what lets open() start again.
    d->deferredFrom = -1;
    d->active = false;
    d->modified = false;
    resetCursors();
}

bool Table::isActive() const
{
    return d->active;
}

// Replaces the contents with those of a file, carrying over the indexes defined in code and the
// active index if its name is still there. The table is closed before reading, so a failed load
// leaves it closed with its former definitions.
void Table::loadFromFile(const QString &fileName)
{
    const BulkUpdate loading(*this);
    close();
    std::vector<IndexDef> kept;
    for (const Private::Index &index : d->indexes) {
        if (!index.fromFile)
            kept.push_back(index.def);
    }
    const QString activeName = activeIndex();

    Table loaded = TableFile::load(fileName);
    Private &n = *loaded.d;
    // The kept indexes are built over the loaded rows before the swap. A missing field or a
    // repeated unique key therefore throws while the new data is still apart from this table.
    for (const IndexDef &def : kept) {
        Private::Index index = n.makeIndex(def);
        n.buildIndex(index, u"Violação de chave no índice \"%1\" da tabela \"%2\""_s.arg(
                                def.name(), shownName(fileName)));
        n.indexes.push_back(std::move(index));
    }
    n.indexesChanged();
    for (size_t i = 0; i < n.indexes.size(); ++i) {
        if (!activeName.isEmpty() && n.indexes[i].def.name() == activeName)
            n.activeIndex = int(i);
    }
    // The former data moves into `loaded` and is released with it at the end of the function.
    std::swap(d, loaded.d);
    resetCursors();
}

void Table::saveToFile(const QString &fileName, TableFormat format) const
{
    TableFile::save(*this, fileName, format);
}

bool Table::isModified() const
{
    return d->modified;
}

void Table::markUnchanged()
{
    d->modified = false;
}

// ---- Fields ----

int Table::fieldCount() const
{
    return int(d->fields.size());
}

const QList<FieldDef> &Table::fieldDefs() const
{
    return d->fields;
}

QStringList Table::fieldNames() const
{
    QStringList names;
    for (const FieldDef &def : d->fields)
        names.append(def.name());
    return names;
}

int Table::fieldIndex(QStringView name) const
{
    return d->findField(name);
}

// Like fieldIndex(), but an unknown name is an error here instead of -1, so the result can be used
// as a subscript at once.
int Table::fieldPosition(QStringView name) const
{
    const int index = d->findField(name);
    if (index < 0) {
        throw TableError(d->sourceName.isEmpty()
                             ? u"Campo \"%1\" não encontrado na tabela."_s.arg(name)
                             : u"Campo \"%1\" não encontrado na tabela \"%2\"."_s.arg(
                                   name, shownName(d->sourceName)));
    }
    return index;
}

const FieldDef &Table::fieldDef(QStringView name) const
{
    return d->fields[fieldPosition(name)];
}

// ---- Indexes ----

QList<IndexDef> Table::indexes() const
{
    QList<IndexDef> defs;
    for (const Private::Index &index : d->indexes)
        defs.append(index.def);
    return defs;
}

// Adds an index under a name not yet taken, ignoring case. It is built and checked before it joins
// the list, so a repeated unique key leaves the table's indexes as they were.
void Table::addIndex(const IndexDef &def)
{
    // Rows still deferred stand unsorted at the end of the existing orders. They are sorted in
    // first, because the new index may copy one of those orders.
    checkDeferredKeys();
    for (const Private::Index &index : d->indexes) {
        if (index.def.name().compare(def.name(), Qt::CaseInsensitive) == 0)
            throw TableError(u"A tabela já tem um índice chamado \"%1\"."_s.arg(def.name()));
    }
    // On a closed table the definition is just kept, since the fields it names may not be defined
    // yet; open() resolves them. An empty name or key list can be refused already.
    if (!d->active) {
        if (def.name().isEmpty() || def.keys().isEmpty())
            d->makeIndex(def); // reports the error
        Private::Index index;
        index.def = def;
        d->indexes.push_back(std::move(index));
        d->indexesChanged();
        return;
    }
    Private::Index index = d->makeIndex(def);
    // An index already kept in the same order lends its order: the rows are
    // not sorted again, only their keys checked when they must be unique.
    const auto sameOrder =
        std::find_if(d->indexes.begin(), d->indexes.end(), [&](const Private::Index &other) {
            if (other.fields != index.fields)
                return false;
            for (qsizetype k = 0; k < def.keys().size(); ++k) {
                const IndexKey &a = def.keys()[k];
                const IndexKey &b = other.def.keys()[k];
                if (a.caseInsensitive != b.caseInsensitive || a.descending != b.descending)
                    return false;
            }
            return true;
        });
    if (sameOrder != d->indexes.end()) {
        index.order = sameOrder->order;
        // If the index lending its order is itself unique on the same keys, the rows have been
        // checked and the pass is spared.
        if (def.isUnique() && !sameOrder->def.isUnique())
            d->checkUnique(index, u"Violação de chave ao criar o índice \"%1\""_s.arg(def.name()));
    } else {
        d->buildIndex(index, u"Violação de chave ao criar o índice \"%1\""_s.arg(def.name()));
    }
    // A default order appearing where none was active reorders the rows.
    std::optional<BulkUpdate> reordering;
    if (!d->viewIndex() && def.name().compare(IndexDef::DefaultOrderName, Qt::CaseInsensitive) == 0)
        reordering.emplace(*this);
    // Made before the index joins the list, while positions still follow the old view. The
    // restored ones follow the new view if the index has become the default order.
    const KeepCursors keep(*this);
    d->indexes.push_back(std::move(index));
    d->indexesChanged();
}

// Removes an index by name, ignoring case; an unknown name changes nothing. If it was the one
// giving the rows their order, the rows take the order viewIndex() falls back to and the cursors
// stay on their rows.
void Table::removeIndex(const QString &name)
{
    for (size_t i = 0; i < d->indexes.size(); ++i) {
        if (d->indexes[i].def.name().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        std::optional<BulkUpdate> reordering;
        if (d->viewIndex() == &d->indexes[i])
            reordering.emplace(*this);
        const KeepCursors keep(*this);
        // The parameters that were read no longer describe the table's indexes, so
        // parametersToWrite() must make new ones.
        if (d->indexes[i].fromFile)
            d->indexesAsRead = false;
        d->indexes.erase(d->indexes.begin() + qsizetype(i));
        d->indexesChanged();
        // The active index is held as a place in the list, so it follows the erasure: removing
        // index 0 turns an active 2 into 1. Removing the active index itself leaves none active.
        if (d->activeIndex == int(i))
            d->activeIndex = -1;
        else if (d->activeIndex > int(i))
            --d->activeIndex;
        return;
    }
}

void Table::clearIndexes()
{
    // One bulk update around the loop merges those that removeIndex() may open, so listeners see
    // one reset instead of several.
    std::optional<BulkUpdate> reordering;
    if (d->viewIndex())
        reordering.emplace(*this);
    while (!d->indexes.empty())
        removeIndex(d->indexes.back().def.name());
}

// Chooses the index that orders the rows; an empty name returns to the default order or, without
// one, to the order of the ids. An unknown name throws and changes nothing.
void Table::setActiveIndex(const QString &name)
{
    int found = -1;
    if (!name.isEmpty()) {
        for (size_t i = 0; i < d->indexes.size(); ++i) {
            if (d->indexes[i].def.name().compare(name, Qt::CaseInsensitive) == 0)
                found = int(i);
        }
        if (found < 0)
            throw TableError(u"A tabela não tem o índice \"%1\"."_s.arg(name));
    }
    if (found == d->activeIndex)
        return;
    // The rows must be sorted before positions can follow another index. This can throw for a
    // repeated key among the deferred rows, and the active index then stays as it was.
    checkDeferredKeys();
    const BulkUpdate reordering(*this);
    const KeepCursors keep(*this);
    d->activeIndex = found;
}

QString Table::activeIndex() const
{
    return d->activeIndex >= 0 ? d->indexes[size_t(d->activeIndex)].def.name() : QString();
}

// ---- Rows and cursor ----

int Table::rowCount() const
{
    return d->active ? d->rowCount() : 0;
}

bool Table::isEmpty() const
{
    return rowCount() == 0;
}

// Stores a whole row, with one converted value per field, and returns its position. A negative
// `editRow` inserts; otherwise it is the id of the row to replace. `editPosition` is that row's
// position if the caller knows it, or -1.
int Table::storeValues(std::vector<QVariant> values, qint64 editRow,
                       const std::function<void(int)> &placed, const TableCursor *self,
                       int editPosition)
{
    Private &p = *d;
    for (int k = 0; k < p.fields.size(); ++k) {
        // A missing auto-increment value is let through, as it receives its number just below.
        if (p.fields[k].isRequired() && !values[size_t(k)].isValid() &&
            p.fields[k].type() != FieldType::AutoInc)
            throw TableError(u"O campo \"%1\" precisa de um valor."_s.arg(p.fields[k].name()));
    }
    const int autoInc = p.autoIncField();
    bool numbered = false;
    if (autoInc >= 0 && !values[size_t(autoInc)].isValid()) {
        values[size_t(autoInc)] = p.nextAutoInc;
        numbered = true;
    }
    const bool inserting = editRow < 0;
    if (inserting && p.deferredFrom >= 0)
        return appendDeferred(p.encodeRow(values), placed, self);
    // An edit has to find the row by its key and check it against the others, so the deferred rows
    // are sorted in first. The row's id survives that, but its position may not.
    if (p.deferredFrom >= 0) {
        checkDeferredKeys();
        editPosition = -1; // the rows were sorted
    }
    const int position = storeEncoded(p.encodeRow(values), editRow, placed, self, editPosition);
    if (autoInc >= 0) {
        const qint64 value = values[size_t(autoInc)].toLongLong();
        // The counter moves on after the row is stored, so a refused row uses up no number. With
        // the next number at 10, a row that brings 25 sets it to 26, while one that brings 7
        // leaves it at 10.
        if (numbered || value >= p.nextAutoInc)
            p.nextAutoInc = value + 1;
    }
    return position;
}

// Stores an encoded record, new or replacing the row `editRow`. Unique keys are checked before
// anything changes, so a refusal leaves the table untouched. After that come the announcement, the
// storing, the other cursors, `placed` for the caller's own cursor, and last the news that it is
// done.
int Table::storeEncoded(const QByteArray &encoded, qint64 editRow,
                        const std::function<void(int)> &placed, const TableCursor *self,
                        int editPosition)
{
    Private &p = *d;
    const bool inserting = editRow < 0;
    const quint32 id = inserting ? quint32(p.rows.size()) : quint32(editRow);
    // The indexes whose key an edit leaves as it was: the row keeps its
    // place in them, and a unique one holds no other row with that key.
    std::vector<char> sameKey(p.indexes.size(), 0);
    if (!inserting) {
        for (size_t i = 0; i < p.indexes.size(); ++i)
            sameKey[i] = p.compareKeys(p.indexes[i], p.rows[id], encoded, false) == 0;
    }

    for (size_t i = 0; i < p.indexes.size(); ++i) {
        const Private::Index &index = p.indexes[i];
        if (!index.def.isUnique() || sameKey[i])
            continue;
        // Searches by key without the id, so it lands on the first row with this key or on the
        // place where such a row would be.
        auto it =
            std::lower_bound(index.order.begin(), index.order.end(), 0, [&](quint32 element, int) {
                return p.compareKeys(index, p.rows[element], encoded, true) < 0;
            });
        for (; it != index.order.end() && p.compareKeys(index, p.rows[*it], encoded, false) == 0;
             ++it) {
            if (*it == id)
                continue;
            const QString where = p.sourceName.isEmpty()
                                      ? QString()
                                      : u" da tabela \"%1\""_s.arg(shownName(p.sourceName));
            throw KeyViolationError(
                index.def.name(),
                u"Violação de chave no índice \"%1\"%2: já existe uma linha com %3."_s.arg(
                    index.def.name(), where, p.keyText(index, encoded)));
        }
    }

    // The row is accepted: tell where it goes before it goes there.
    const std::vector<TableListener *> listeners = listenersToTell();
    int from = -1;
    int to = -1;
    // Where the row goes, for those who follow the rows: the listeners and
    // the cursors other than the one posting.
    const bool follow = othersFollow(self);
    if (!listeners.empty() || follow) {
        const Private::Index *view = p.viewIndex();
        if (inserting) {
            // A new row's id is higher than those present, so it goes after the rows with an equal
            // key. Without an index it goes to the end.
            to = view ? int(p.lowerBound(*view, encoded, id)) : p.rowCount();
            for (TableListener *listener : listeners)
                listener->rowAboutToBeInserted(to);
        } else {
            from = editPosition >= 0 ? editPosition : p.positionOf(id);
            // Where the row lands once taken out of its old place.
            const int before = view ? int(p.lowerBound(*view, encoded, id)) : from;
            // The search ran with the row still in its old place, so a move towards the end counts
            // it once too often. With keys A, C, E, changing A to D finds place 2, but once A is
            // taken out the row lands at 1.
            to = from < before ? before - 1 : before;
            if (from != to) {
                for (TableListener *listener : listeners)
                    listener->rowAboutToBeMoved(from, to);
            }
        }
    }

    const QByteArrayView row = p.storeRow(encoded);
    // The row's place in the active order, where it is put there.
    const Private::Index *view = p.viewIndex();
    int placedAt = -1;
    if (inserting) {
        p.rows.push_back(row);
        for (Private::Index &index : p.indexes) {
            const qsizetype at = p.lowerBound(index, row, id);
            index.order.insert(index.order.begin() + at, id);
            if (&index == view)
                placedAt = int(at);
        }
        if (!view)
            placedAt = int(id);
    } else {
        // An index whose key the edit left as it was keeps the row in its
        // place (same key, same id): only the others take it out and put it
        // back, which spares an import that fills in values row by row.
        std::vector<Private::Index *> rekeyed;
        for (size_t i = 0; i < p.indexes.size(); ++i) {
            Private::Index &index = p.indexes[i];
            if (sameKey[i])
                continue;
            // The search goes by the old key, so `rows` must still hold the old record here. That
            // is why the row is taken out of these indexes before the record is replaced, and put
            // back in a second loop.
            index.order.erase(index.order.begin() + p.lowerBound(index, p.rows[id], id));
            rekeyed.push_back(&index);
        }
        p.rows[id] = row;
        for (Private::Index *index : rekeyed) {
            const qsizetype at = p.lowerBound(*index, row, id);
            index->order.insert(index->order.begin() + at, id);
            if (index == view)
                placedAt = int(at);
        }
    }

    p.modified = true;
    // The row has kept its position if there is no viewed index, where the position is the id, or
    // if the key of that index did not change. The known position then saves a search.
    const bool stayed =
        !inserting && editPosition >= 0 && (!view || sameKey[size_t(view - p.indexes.data())]);
    const int position = placedAt >= 0 ? placedAt : stayed ? editPosition : p.positionOf(id);
    if (follow) {
        for (TableCursor *cursor : m_cursors) {
            if (cursor == self)
                continue;
            if (inserting)
                cursor->rowInserted(to);
            else
                cursor->rowMoved(from, to);
        }
    }
    // Called after the other cursors have moved and before the listeners hear of the change, so a
    // listener that looks at the posting cursor finds it at its new place.
    placed(position);

    for (TableListener *listener : listeners) {
        if (inserting)
            listener->rowInserted(to);
        else if (from != to)
            listener->rowMoved(from, to);
        else
            listener->rowChanged(to);
    }
    return position;
}

// Adds a row at the end of `rows` and of each index without looking at its keys. A repeated unique
// key is thus accepted for now and comes to light in checkDeferredKeys().
int Table::appendDeferred(const QByteArray &encoded, const std::function<void(int)> &placed,
                          const TableCursor *self)
{
    Private &p = *d;
    const quint32 id = quint32(p.rows.size());
    // Last in every order until the keys are checked.
    const int position = int(id);
    const std::vector<TableListener *> listeners = listenersToTell();
    for (TableListener *listener : listeners)
        listener->rowAboutToBeInserted(position);
    p.rows.push_back(p.storeRow(encoded));
    for (Private::Index &index : p.indexes)
        index.order.push_back(id);
    p.modified = true;
    for (TableCursor *cursor : m_cursors) {
        if (cursor != self)
            cursor->rowInserted(position);
    }
    placed(position);
    for (TableListener *listener : listeners)
        listener->rowInserted(position);
    return position;
}

// From here on inserted rows are appended unchecked, which spares a search and an insertion in
// every index per row. A second call keeps the first starting point. Tables with an auto-increment
// field are left out, as appendDeferred() does not advance the counter.
void Table::deferKeys()
{
    d->requireActive();
    if (d->deferredFrom < 0 && d->autoIncField() < 0)
        d->deferredFrom = qint64(d->rows.size());
}

bool Table::keysDeferred() const
{
    return d->deferredFrom >= 0;
}

// Sorts the rows appended since deferKeys() into the indexes and checks the unique ones. If a key
// is repeated, the first offending row and those after it are dropped, including rows whose keys
// were good, and the error is thrown.
void Table::checkDeferredKeys()
{
    Private &p = *d;
    if (p.deferredFrom < 0)
        return;
    const quint32 first = quint32(p.deferredFrom);
    const quint32 last = quint32(p.rows.size());
    // Deferral ends here whatever the outcome. A caller that wants to go on appending this way has
    // to call deferKeys() again.
    p.deferredFrom = -1;
    if (first == last)
        return;
    const BulkUpdate sorting(*this);
    KeepCursors keep(*this);
    quint32 refused = last; // the first row that repeats a key
    const Private::Index *refusedBy = nullptr;
    for (Private::Index &index : p.indexes) {
        const auto split = index.order.begin() + first;
        p.sortIds(index, split, first, last);
        // The older rows are already in order, so the sorted new ones are merged in. The merge is
        // stable and the older rows have the lower ids, which keeps equal keys in id order.
        std::inplace_merge(index.order.begin(), split, index.order.end(),
                           [&](quint32 a, quint32 b) {
                               return p.compareKeys(index, p.rows[a], p.rows[b], true) < 0;
                           });
        if (!index.def.isUnique())
            continue;
        // Equal keys lie together, in the order they came: every one after
        // the first of its kind was refused when it came.
        for (size_t i = 1; i < index.order.size(); ++i) {
            const quint32 id = index.order[i];
            // Looks for the lowest refused id over all unique indexes. If one index refuses row 13
            // and another row 11, then 11 is the answer and rows 11 onwards go.
            if (id < refused &&
                p.compareKeys(index, p.rows[index.order[i - 1]], p.rows[id], false) == 0) {
                refused = id;
                refusedBy = &index;
            }
        }
    }
    if (!refusedBy)
        return;
    const QString where =
        p.sourceName.isEmpty() ? QString() : u" da tabela \"%1\""_s.arg(shownName(p.sourceName));
    // The message is made now because it reads the refused row's key, which the next step removes.
    const KeyViolationError error(
        refusedBy->def.name(),
        u"Violação de chave no índice \"%1\"%2: já existe uma linha com %3."_s.arg(
            refusedBy->def.name(), where, p.keyText(*refusedBy, p.rows[refused])));
    p.rows.resize(refused);
    // The dropped rows have the highest ids, so taking those ids out is enough: the remaining ones
    // keep their numbers and their order.
    for (Private::Index &index : p.indexes)
        std::erase_if(index.order, [&](quint32 id) { return id >= refused; });
    // The noted ids may belong to dropped rows, so putting the cursors back on them is called off
    // and they are reset.
    keep.dismiss();
    resetCursors();
    throw error;
}

// Removes the row at a position that the caller has checked. `removed` lets the caller mend its
// own cursor, which is left out here, before the listeners hear that the row has gone.
void Table::removeAt(int position, const std::function<void()> &removed, const TableCursor *self)
{
    Private &p = *d;
    if (p.deferredFrom >= 0) {
        // Sorting the deferred rows may give the row another position, so it is remembered by id
        // and looked up again.
        const quint32 kept = p.idAt(position);
        checkDeferredKeys();
        position = p.positionOf(kept);
    }
    const std::vector<TableListener *> listeners = listenersToTell();
    // The row is taken before the listeners are told: a view that moves the
    // cursor as the row goes must not change which row goes.
    const quint32 id = p.idAt(position);
    for (TableListener *listener : listeners)
        listener->rowAboutToBeRemoved(position);
    for (Private::Index &index : p.indexes) {
        // Both the search and the ids it meets refer to `rows` as it still is, so the record is
        // erased after the last index has been mended.
        index.order.erase(index.order.begin() + p.lowerBound(index, p.rows[id], id));
        for (quint32 &element : index.order) {
            // Ids are places in `rows`, and those after the removed row move down by one: removing
            // row 1 turns {4, 1, 3} into {3, 2}. Relative order is unchanged, so nothing has to be
            // sorted again.
            if (element > id)
                --element;
        }
    }
    p.rows.erase(p.rows.begin() + id);
    p.modified = true;
    for (TableCursor *cursor : m_cursors) {
        if (cursor != self)
            cursor->rowRemoved(position);
    }
    removed();
    for (TableListener *listener : listeners)
        listener->rowRemoved(position);
}

void Table::emptyTable()
{
    d->requireActive();
    const BulkUpdate emptying(*this);
    // Emptying a table that had no rows is not a change. Fields and indexes remain, and the table
    // stays open.
    if (!d->rows.empty())
        d->modified = true;
    d->clearRows();
    resetCursors();
}

int Table::findRow(QStringView fieldName, const QVariant &value, LocateOptions options) const
{
    return findRow(fieldPosition(fieldName), value, options);
}

// Returns the first position, in the order shown, whose field has the value, or -1. It goes
// through the rows one by one. A partial search compares decoded text; an exact one encodes the
// wanted value once and compares it with the stored forms, which avoids decoding each row to a
// QVariant.
int Table::findRow(int field, const QVariant &value, LocateOptions options) const
{
    d->requireActive();
    d->checkField(field);
    const Private &p = *d;
    const FieldDef &def = p.fields[field];
    const bool caseInsensitive = options.testFlag(CaseInsensitive);
    const int count = p.rowCount();

    if (options.testFlag(PartialKey) && def.isText()) {
        const QString prefix = ValueConversion::textOf(value);
        const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        for (int position = 0; position < count; ++position) {
            if (p.storedValue(p.idAt(position), field).toString().startsWith(prefix, cs))
                return position;
        }
        return -1;
    }

    QVariant target;
    try {
        if (def.isText()) {
            const QString text = ValueConversion::textOf(value);
            // An empty text leaves `target` invalid and so `wanted` null: looking for an empty
            // text finds a row whose field is null.
            if (!text.isEmpty())
                target = text;
        } else {
            target = ValueConversion::toField(def, value);
        }
    } catch (const DuvError &) {
        return -1; // a value the field cannot hold is in no row
    }
    QByteArray encoded;
    RecordCodec::Slice wanted;
    if (target.isValid()) {
        try {
            RecordCodec::encodeValue(def, p.layout.layout(field), target, encoded);
        } catch (const DuvError &) {
            return -1;
        }
        const qsizetype prefix = p.layout.layout(field).prefix;
        // The slice points into `encoded`, which must stay unchanged until the search is over. The
        // data begins after the length prefix, as in a slice taken from a row.
        wanted = {false, encoded.constData(), encoded.size(), encoded.constData() + prefix,
                  encoded.size() - prefix};
    }
    for (int position = 0; position < count; ++position) {
        const RecordCodec::Slice slice = p.layout.slice(p.rows[p.idAt(position)], field);
        if (RecordCodec::compare(def, slice, wanted, caseInsensitive) == 0)
            return position;
    }
    return -1;
}

// ---- Copies of the rows ----

Table::Rows Table::copyRows() const
{
    d->requireActive();
    const Private &p = *d;
    Rows copy;
    qsizetype total = 0;
    // Counts the status byte of each row as well, so that the buffer is reserved at its full size.
    for (const QByteArrayView row : p.rows)
        total += row.size() + 1;
    copy.bytes.reserve(total);
    copy.spans.reserve(p.rows.size());
    for (const QByteArrayView row : p.rows) {
        // The status byte before the row goes with it: it decides how the
        // row is written.
        copy.bytes.append(row.data() - 1, row.size() + 1);
        // The span leaves out the status byte: a first row of 20 bytes starts at 1, and a second
        // of 30 bytes at 22. Offsets, unlike pointers, hold good wherever the buffer ends up.
        copy.spans.emplace_back(copy.bytes.size() - row.size(), row.size());
    }
    copy.foreignTexts = p.foreignTexts;
    // Orders not sorted yet are built again when restored.
    for (const Private::Index &index : p.indexes) {
        if (p.deferredFrom < 0)
            copy.orders.emplace_back(index.def.name(), index.order);
    }
    copy.nextAutoInc = p.nextAutoInc;
    copy.modified = p.modified;
    copy.fieldCount = int(p.fields.size());
    return copy;
}

// Puts back rows taken by copyRows(). Only the number of fields is compared, so the caller must
// see to it that the fields are otherwise the same. Deferral ends, and the counter and the
// modified mark return to their state at the copy.
void Table::restoreRows(const Rows &rows)
{
    d->requireActive();
    if (rows.fieldCount != d->fields.size())
        throw TableError(u"As linhas guardadas são de uma tabela com outros campos."_s);
    const BulkUpdate restoring(*this);
    Private &p = *d;
    p.clearRows();
    p.deferredFrom = -1;
    // QByteArray shares its bytes, so this copies nothing. The views below must point into bytes
    // that do not move: constData() does not detach them, and new rows go to another block, since
    // clearRows() left no current one.
    p.buffers.push_back(rows.bytes);
    const char *base = p.buffers.back().constData();
    p.rows.reserve(rows.spans.size());
    for (const auto &[start, size] : rows.spans)
        p.rows.emplace_back(base + start, size);
    p.foreignTexts = rows.foreignTexts;
    for (Private::Index &index : p.indexes) {
        const auto kept = std::find_if(rows.orders.begin(), rows.orders.end(),
                                       [&](const auto &o) { return o.first == index.def.name(); });
        // A saved order is used if the index is known by name and the sizes agree. An index added
        // since the copy, or copied while keys were deferred, is built again.
        if (kept != rows.orders.end() && kept->second.size() == p.rows.size())
            index.order = kept->second;
        else
            p.buildIndex(index, u"Violação de chave no índice \"%1\""_s.arg(index.def.name()));
    }
    p.nextAutoInc = rows.nextAutoInc;
    p.modified = rows.modified;
    resetCursors();
}

// ---- Rows by position ----

void Table::postRow(TableCursor &row)
{
    row.requireOn(*this);
    row.store();
}

void Table::deleteRow(TableCursor &row)
{
    row.requireOn(*this);
    row.remove();
}

// Converts values to the types of the fields, in field order. Fields beyond the end of the list
// stay null: three values for a table of five fields leave the last two null. More values than
// fields is an error.
std::vector<QVariant> Table::convertValues(const QVariantList &values) const
{
    d->requireActive();
    if (values.size() > d->fields.size())
        throw TableError(u"A linha tem %1 valores e a tabela só %2 campos."_s.arg(values.size())
                             .arg(d->fields.size()));
    std::vector<QVariant> converted(size_t(d->fields.size()));
    for (qsizetype k = 0; k < values.size(); ++k)
        converted[size_t(k)] = ValueConversion::toField(d->fields[k], values[k]);
    return converted;
}

QVariantList Table::rowValues(int position) const
{
    d->requireActive();
    // Positions count from 0, but the message counts rows from 1, as people do.
    if (position < 0 || position >= d->rowCount())
        throw TableError(u"A tabela não tem a linha %1 (ela tem %2 linhas)."_s.arg(position + 1)
                             .arg(d->rowCount()));
    QVariantList values(d->fields.size());
    d->storedValues(d->idAt(position), values.data());
    return values;
}

int Table::insertRow(const QVariantList &values)
{
    return storeValues(convertValues(values), -1, [](int) {});
}

// Replaces the whole row, so fields missing at the end of `values` become null; updateFields() is
// the one that leaves the others alone. The values are converted before anything is stored, and a
// failed conversion changes nothing.
int Table::updateRow(int position, const QVariantList &values)
{
    std::vector<QVariant> converted = convertValues(values);
    if (position < 0 || position >= d->rowCount())
        throw TableError(u"A tabela não tem a linha %1 (ela tem %2 linhas)."_s.arg(position + 1)
                             .arg(d->rowCount()));
    return storeValues(
        std::move(converted), d->idAt(position), [](int) {}, nullptr, position);
}

// Changes some fields of a row and keeps the rest, without decoding and encoding the whole row
// where that can be avoided. If a field is listed twice, the later value counts. Returns the row's
// position after the change.
int Table::updateFields(int position, const QList<std::pair<int, QVariant>> &changes)
{
    Private &p = *d;
    p.requireActive();
    if (p.autoIncField() >= 0) {
        // Numbered row by row: through the whole row.
        QVariantList values = rowValues(position);
        for (const auto &[field, value] : changes) {
            p.checkField(field);
            values[field] = value;
        }
        return updateRow(position, values);
    }
    if (position < 0 || position >= p.rowCount())
        throw TableError(u"A tabela não tem a linha %1 (ela tem %2 linhas)."_s.arg(position + 1)
                             .arg(p.rowCount()));
    std::vector<QVariant> changed(size_t(p.fields.size()));
    // Kept apart from the values because an invalid value does not mean an untouched field: it
    // means a field set to null.
    std::vector<char> isChanged(size_t(p.fields.size()), 0);
    for (const auto &[field, value] : changes) {
        p.checkField(field);
        changed[size_t(field)] = ValueConversion::toField(p.fields[field], value);
        isChanged[size_t(field)] = 1;
    }
    const quint32 id = p.idAt(position);
    int editPosition = position;
    if (p.deferredFrom >= 0) {
        checkDeferredKeys(); // the row keeps its id; its position changes
        editPosition = -1;
    }
    const QByteArrayView old = p.rows[id];
    for (int k = 0; k < p.fields.size(); ++k) {
        // A required field is judged by what the row will hold: the new value if the field is
        // changed, otherwise the stored one.
        const bool null =
            isChanged[size_t(k)] ? !changed[size_t(k)].isValid() : p.layout.slice(old, k).null;
        if (p.fields[k].isRequired() && null)
            throw TableError(u"O campo \"%1\" precisa de um valor."_s.arg(p.fields[k].name()));
    }
    // The fields left as they were keep their stored bytes when storing
    // their value again would give the same bytes; the others are stored
    // from their value, as a whole row is.
    QByteArray encoded(p.layout.bitmapSize(), '\0');
    for (int k = 0; k < p.fields.size(); ++k) {
        if (isChanged[size_t(k)]) {
            if (changed[size_t(k)].isValid())
                p.encodeValue(k, changed[size_t(k)], encoded);
            else
                RecordCodec::RowLayout::setBlankBits(encoded.data(), k, PacketFormat::BlankNull);
            continue;
        }
        const RecordCodec::Slice slice = p.layout.slice(old, k);
        if (slice.null)
            RecordCodec::RowLayout::setBlankBits(encoded.data(), k, PacketFormat::BlankNull);
        else if (RecordCodec::storesAsEncoded(p.fields[k], p.layout.layout(k), slice))
            encoded.append(slice.raw, slice.rawSize);
        else
            p.encodeValue(k, p.storedValue(id, k), encoded);
    }
    return storeEncoded(
        encoded, id, [](int) {}, nullptr, editPosition);
}

void Table::removeRow(int position)
{
    d->requireActive();
    if (position < 0 || position >= d->rowCount())
        throw TableError(u"A tabela não tem a linha %1 (ela tem %2 linhas)."_s.arg(position + 1)
                             .arg(d->rowCount()));
    removeAt(position, [] {});
}

// ---- Values ----

QVariant Table::valueAt(int position, int field) const
{
    d->requireActive();
    d->checkField(field);
    if (position < 0 || position >= d->rowCount())
        throw TableError(u"A tabela não tem a linha %1 (ela tem %2 linhas)."_s.arg(position + 1)
                             .arg(d->rowCount()));
    return d->valueAtPosition(position, field);
}

QString Table::textAt(int position, int field) const
{
    // The value first: it checks the field, which is then read in place.
    const QVariant stored = valueAt(position, field);
    return ValueConversion::text(d->fields[field], stored);
}

// ---- Properties ----

int Table::localeId() const
{
    for (const PacketParameter &parameter : d->parameters) {
        if (parameter.name.compare(LcidName, Qt::CaseInsensitive) == 0)
            return int(parameter.toInteger().value_or(0));
    }
    return 0;
}

// Replaces the locale parameter where it stands, adds it at the end if it is new, or removes it
// when `lcid` is 0, the value by which localeId() reports that there is none.
void Table::setLocaleId(int lcid)
{
    for (qsizetype i = 0; i < d->parameters.size(); ++i) {
        if (d->parameters[i].name.compare(LcidName, Qt::CaseInsensitive) == 0) {
            if (lcid == 0)
                d->parameters.removeAt(i);
            else
                d->parameters[i] = PacketParameter::integer(LcidName, lcid);
            return;
        }
    }
    if (lcid != 0)
        d->parameters.append(PacketParameter::integer(LcidName, lcid));
}

QList<PacketParameter> Table::otherParameters() const
{
    QList<PacketParameter> others;
    for (const PacketParameter &parameter : d->parameters) {
        if (!isManagedParameter(parameter.name))
            others.append(parameter);
    }
    return others;
}

// ---- Change notification ----

void Table::addListener(TableListener *listener) const
{
    if (listener &&
        std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void Table::removeListener(TableListener *listener) const
{
    std::erase(m_listeners, listener);
}

// Announces a reset when the outermost update begins. The listeners are told before the depth
// rises, because listenersToTell() returns nobody while it is above 0; this also silences the
// single-row notifications in between.
void Table::beginBulkUpdate()
{
    if (m_bulkDepth == 0) {
        for (TableListener *listener : listenersToTell())
            listener->aboutToBeReset();
    }
    ++m_bulkDepth;
}

// The depth falls before the listeners are asked for, so that the outermost end reaches them. An
// inner update, such as that of close() within createDataSet(), goes from 2 to 1 and tells nobody.
// A call without a matching begin does nothing.
void Table::endBulkUpdate()
{
    if (m_bulkDepth == 0)
        return;
    if (--m_bulkDepth == 0) {
        for (TableListener *listener : listenersToTell())
            listener->reset();
    }
}

std::vector<TableListener *> Table::listenersToTell() const
{
    // A copy: a listener may remove itself while being told.
    return m_bulkDepth == 0 ? m_listeners : std::vector<TableListener *>();
}
