/*
 * Holds the items of one open movement in a table in memory and keeps its inventory file in step.
 * open() takes the movement's lock, creates or loads the file, sets up two indexes and sets
 * m_fileName, which save() needs; after that, post() checks, posts and saves the row in edit. A
 * Transaction changes this for an import: the description index and the save per item are put off,
 * the checks follow its setting, and the rows copied at its start allow a rollback. Refusals reach
 * the user through m_events.
 */
#include "TDM.h"

#include "CaseInsensitiveName.h"
#include "DuvError.h"
#include "DuvFolder.h"
#include "FileLock.h"
#include "FileMessages.h"
#include "FileReading.h"
#include "SafeFileWriter.h"
#include "Prompts.h"
#include "SearchText.h"
#include "TableError.h"
#include "ValueConversion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace inventario {

namespace {

// Blanks and control characters, as the checks trim them.
QString trimmed(const QString &text)
{
    // Characters up to code 32 are cut at both ends, so a text of blanks or tabs alone comes out
    // empty; a no-break space (160) stays.
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

// The position of a field named in code: a wrong name is a fault of ours.
int fieldPosition(const Table &table, QStringView name)
{
    const int position = table.fieldIndex(name);
    if (position < 0)
        throw TableError(u"A tabela não tem o campo %1."_s.arg(name));
    return position;
}

} // namespace

QList<FieldDef> TDM::itemFields()
{
    return {
        FieldDef::string(QString::fromUtf16(Fields::CodProd), 14),
        FieldDef::string(QString::fromUtf16(Fields::Desc), 53),
        FieldDef::string(QString::fromUtf16(Fields::Und), 6),
        FieldDef::float64(QString::fromUtf16(Fields::Quant)),
        FieldDef::float64(QString::fromUtf16(Fields::VlrUnit)),
        FieldDef::string(QString::fromUtf16(Fields::CodPosse), 1),
        FieldDef::string(QString::fromUtf16(Fields::CNPJposse), 14),
        FieldDef::string(QString::fromUtf16(Fields::IEposse), 14),
        FieldDef::string(QString::fromUtf16(Fields::UFposse), 2),
        FieldDef::string(QString::fromUtf16(Fields::CodTipoItem), 1),
        FieldDef::string(QString::fromUtf16(Fields::PerdAnt), 6),
        FieldDef::string(QString::fromUtf16(Fields::CodAnt), 14),
        FieldDef::float64(QString::fromUtf16(Fields::AliqICMS)),
    };
}

QString TDM::displayFormat(const QString &field)
{
    if (field == QStringView(Fields::Quant))
        return u"#######0.000"_s;
    if (field == QStringView(Fields::VlrUnit))
        return u"###########0.00"_s;
    if (field == QStringView(Fields::AliqICMS))
        return u"#0.00"_s;
    return {};
}

QString TDM::inventoryFile(const QString &programFolder, const QString &ie,
                           const QString &perFiscal)
{
    const QString data = CaseInsensitiveName::path(programFolder, u"Dados"_s);
    return CaseInsensitiveName::path(data,
                                     DuvFolder::movementStem(ie, perFiscal) + u"_Inventario.cds"_s);
}

TDM::TDM(Events &events, const QString &programFolder)
    : PastaPrograma(programFolder), m_sqlcds7475(itemFields()), m_events(events)
{
    m_sqlcds7475.close();
}

TDM::~TDM() = default;

// open() calls this twice, on the empty store and again after loading, because the loaded file
// brings indexes of its own. It ends in code order, whatever order was active before.
void TDM::defineIndexes()
{
    // An index the table already keeps as defined here stays: a file read
    // with them sorts its rows once. The code index is added while the
    // file's own indexes are still there, so that one in the same order
    // lends it its order instead of a new sort.
    const IndexDef code(QString::fromUtf16(CodeIndex),
                        QStringList{QString::fromUtf16(Fields::CodProd)},
                        IndexDef::Primary | IndexDef::Unique);
    const IndexDef description = descriptionIndex();
    const QList<IndexDef> present = m_sqlcds7475.indexes();
    // Names are compared without case. An index of the right name but another definition is
    // removed, which frees the name for the addIndex() below; the loop runs over a copy of the
    // list, so that removal does not disturb it.
    auto kept = [&](const IndexDef &wanted) {
        for (const IndexDef &index : present) {
            if (index.name().compare(wanted.name(), Qt::CaseInsensitive) != 0)
                continue;
            if (index == wanted)
                return true;
            m_sqlcds7475.removeIndex(index.name());
        }
        return false;
    };
    const bool keepCode = kept(code);
    const bool keepDescription = kept(description);
    if (!keepCode)
        m_sqlcds7475.addIndex(code);
    for (const IndexDef &index : m_sqlcds7475.indexes()) {
        if (index.name().compare(code.name(), Qt::CaseInsensitive) != 0 &&
            index.name().compare(description.name(), Qt::CaseInsensitive) != 0)
            m_sqlcds7475.removeIndex(index.name());
    }
    if (!keepDescription)
        m_sqlcds7475.addIndex(description);
    m_sqlcds7475.setActiveIndex(code.name());
    m_order = Order::CodProd;
}

IndexDef TDM::descriptionIndex()
{
    return IndexDef(QString::fromUtf16(DescriptionIndex),
                    QStringList{QString::fromUtf16(Fields::Desc)});
}

void TDM::beginBulkFill()
{
    m_sqlcds7475.beginBulkUpdate();
    // The code index is made active first, since the description index about to go may be the
    // active one. m_order is left alone, so that endBulkFill() can return to the order used
    // before.
    m_sqlcds7475.setActiveIndex(QString::fromUtf16(CodeIndex));
    m_sqlcds7475.removeIndex(QString::fromUtf16(DescriptionIndex));
}

void TDM::deferKeys()
{
    m_cursor.cancel();
    m_sqlcds7475.deferKeys();
}

void TDM::checkKeys()
{
    m_cursor.cancel();
    m_sqlcds7475.checkDeferredKeys();
}

void TDM::endBulkFill()
{
    m_cursor.cancel();
    try {
        // The import checks its keys itself; ending without that keeps the
        // items before the first repeated code, as a refusal would.
        m_sqlcds7475.checkDeferredKeys();
    } catch (const KeyViolationError &error) {
        qWarning("%s", qUtf8Printable(error.message()));
    }
    // The description index is built once over the finished rows, and setOrder() must wait for it
    // because m_order may stand for it. Without a Desc field there is nothing to build it on.
    if (m_sqlcds7475.fieldIndex(Fields::Desc) >= 0) {
        m_sqlcds7475.addIndex(descriptionIndex());
        setOrder(m_order);
    }
    m_sqlcds7475.endBulkUpdate();
}

TDM::Opened TDM::open(const QString &ie, const QString &perFiscal)
{
    const QString file = inventoryFile(PastaPrograma, ie, perFiscal);
    const QString marker = importMarker(file);
    // Tested before close(), so that a refused call leaves the running import and its movement
    // untouched.
    if (m_transaction)
        throw TableError(u"O inventário está no meio de uma importação."_s);
    // The previous movement is given up before the new one is tried: if the opening fails, it does
    // not come back. Clearing m_fileName makes a save() after a failed opening throw instead of
    // writing to the old file.
    close();
    m_fileName.clear();
    // Two programs on one movement would each save their own copy over the
    // other's. A lock that cannot be made (no "Dados", a read-only folder)
    // guards nothing, and the writes below fail with their own message.
    m_lock = std::make_unique<FileLock>(lockFile(file));
    switch (m_lock->tryLock()) {
    case FileLock::Result::Locked:
    case FileLock::Result::NotLockable:
        break;
    case FileLock::Result::HeldElsewhere: {
        const QString holder = m_lock->holder().shown();
        const QString lock = QDir::toNativeSeparators(m_lock->fileName());
        m_lock.reset();
        m_events.movementHeldElsewhere(
            u"Este movimento já está aberto em outro programa (%1).\rO inventário "
            u"\"%2\" só pode ser aberto por um programa de cada vez: feche o "
            u"movimento no outro programa e tente de novo.\rSe nenhum programa estiver com "
            u"ele aberto (um computador desligado no meio do trabalho), apague o arquivo de "
            u"trava \"%3\"."_s.arg(holder, QDir::toNativeSeparators(file), lock));
        return Opened::HeldElsewhere;
    }
    case FileLock::Result::Refused: {
        const QString refusal = m_lock->refusal();
        m_lock.reset();
        m_events.movementHeldElsewhere(refusal);
        return Opened::HeldElsewhere;
    }
    }
    m_sqlcds7475.createDataSet(itemFields());
    defineIndexes();
    const bool isNew = !QFileInfo::exists(file);
    if (isNew) {
        // The marker first: whatever stops the first import from then on,
        // the next opening finds it and imports again.
        try {
            SafeFileWriter::writeWholeFile(marker, QByteArrayView());
            m_sqlcds7475.saveToFile(file);
        } catch (const FileError &error) {
            QFile::remove(marker);
            close();
            m_events.storeNotCreated(u"Erro ao gravar "_s + QDir::toNativeSeparators(file) + u'\r' +
                                     error.message());
            return Opened::NotCreated;
        }
    }
    // From here on an exception closes the store and gives up the lock; the guard is dismissed
    // once the loaded table has its indexes.
    auto closeOnFailure = qScopeGuard([this] { close(); });
    m_sqlcds7475.loadFromFile(file);
    defineIndexes();
    closeOnFailure.dismiss();
    m_cursor.first();
    // Set last, so that save(), importPending() and importDone() work on a file that was fully
    // loaded.
    m_fileName = file;
    if (isNew)
        return Opened::New;
    return QFileInfo::exists(marker) ? Opened::ImportInterrupted : Opened::Existing;
}

bool TDM::importPending() const
{
    return !m_fileName.isEmpty() && QFileInfo::exists(importMarker(m_fileName));
}

// Until the marker is gone, open() reports ImportInterrupted for this movement. A marker already
// missing counts as done; one that cannot be removed is an error, because the next opening would
// take the finished import for an interrupted one.
void TDM::importDone()
{
    if (m_fileName.isEmpty())
        return;
    const QString marker = importMarker(m_fileName);
    QFile file(marker);
    if (file.exists() && !file.remove())
        throw FileError(u"Não foi possível remover o arquivo \"%1\": %2."_s.arg(
            QDir::toNativeSeparators(marker), FileMessages::writeFailure(marker, file)));
}

QString TDM::lockFile(const QString &inventoryFile)
{
    return inventoryFile + u".lock"_s;
}

QString TDM::importMarker(const QString &inventoryFile)
{
    return inventoryFile + u".importacao"_s;
}

void TDM::setValue(QStringView field, const QVariant &value)
{
    m_cursor.setValue(m_cursor.field(field).index(), value);
}

void TDM::setText(QStringView field, const QString &text)
{
    m_cursor.setText(m_cursor.field(field).index(), text);
}

QString TDM::text(QStringView field) const
{
    return m_cursor.text(fieldPosition(m_sqlcds7475, field));
}

QVariant TDM::value(QStringView field) const
{
    return m_cursor.value(fieldPosition(m_sqlcds7475, field));
}

namespace {

/// The row a check reads: the current row (the row in edit) of a table, or
/// the row at a position.
struct CheckedRow
{
    const Table &table;
    int position = -1;                   // -1: the cursor's current row
    const TableCursor *cursor = nullptr; // for position -1
    // The fields about to change, by position, converted: of the row at
    // the position, or with position -1 and no cursor a new row's values.
    const std::vector<std::optional<QVariant>> *changed = nullptr;

    // A null pointer means that the field is not being changed. A field being set to null gives a
    // pointer to a null QVariant, so the two cases stay apart.
    const QVariant *changedValue(int f) const
    {
        return changed && (*changed)[size_t(f)] ? &*(*changed)[size_t(f)] : nullptr;
    }
    // Looks first at the value about to be stored, then at the stored row. With only Quant changed
    // at position 5, Desc is read from the table at 5; for a new row without Desc the answer is
    // empty.
    QString text(QStringView field) const
    {
        const int f = fieldPosition(table, field);
        if (const QVariant *v = changedValue(f))
            return ValueConversion::text(table.fieldDefs()[f], *v);
        if (changed && position < 0)
            return QString(); // a new row's field left null
        return position < 0 ? cursor->text(f) : table.textAt(position, f);
    }
    // A null counts as 0, so a quantity or unit value left out fails its check for being greater
    // than zero.
    double number(QStringView field) const
    {
        const int f = fieldPosition(table, field);
        const QVariant *c = changedValue(f);
        if (!c && changed && position < 0)
            return 0.0;
        const QVariant v = c ? *c : position < 0 ? cursor->value(f) : table.valueAt(position, f);
        return v.isNull() ? 0.0 : v.toDouble();
    }
};

/// The checks on post, in the order their messages are listed: what a row
/// must hold, and what the user reads when it does not.
struct ItemCheck
{
    bool (*passes)(const CheckedRow &row);
    QStringView message;
    const char16_t *field; // the field it tests
};

// A check's number is its place in this list, counted from 1 to 8, and checkedField(),
// checkMessage() and checksMessage() turn it back into an index. Inserting a check in the middle
// renumbers those after it.
const ItemCheck ItemChecks[] = {
    {[](const CheckedRow &row) { return !trimmed(row.text(TDM::Fields::CodProd)).isEmpty(); },
     u"Código do produto inválido", TDM::Fields::CodProd},
    {[](const CheckedRow &row) { return !trimmed(row.text(TDM::Fields::Desc)).isEmpty(); },
     u"Descrição não informada", TDM::Fields::Desc},
    {[](const CheckedRow &row) {
         // Compared as text: an empty type sorts before "1" and is refused, and so is "7", which
         // sorts after "6".
         const QString type = row.text(TDM::Fields::CodTipoItem);
         return type >= u"1"_s && type <= u"6"_s;
     },
     u"Códido do tipo de item deve estar entre 1 e 6", TDM::Fields::CodTipoItem},
    {[](const CheckedRow &row) { return !trimmed(row.text(TDM::Fields::Und)).isEmpty(); },
     u"Unidade não informada", TDM::Fields::Und},
    {[](const CheckedRow &row) { return row.number(TDM::Fields::Quant) > 0; },
     u"A quantidade não pode ser zero ou menor", TDM::Fields::Quant},
    {[](const CheckedRow &row) { return row.number(TDM::Fields::VlrUnit) > 0; },
     u"Valor unitário deve ser maior do que zero", TDM::Fields::VlrUnit},
    {[](const CheckedRow &row) { return row.number(TDM::Fields::Quant) < TDM::QuantLimit; },
     u"A quantidade deve ser menor do que 1.000.000.000.000", TDM::Fields::Quant},
    {[](const CheckedRow &row) { return row.number(TDM::Fields::VlrUnit) < TDM::VlrUnitLimit; },
     u"Valor unitário deve ser menor do que 10.000.000.000.000", TDM::Fields::VlrUnit},
};

// The checks go on after a failure, so the user sees the faults of a row together: a blank code
// with quantity 0 in an otherwise valid row gives 1 and 5.
QList<int> failuresOf(const CheckedRow &row)
{
    QList<int> failures;
    for (int i = 0; i < int(std::size(ItemChecks)); ++i) {
        if (!ItemChecks[i].passes(row))
            failures << i + 1;
    }
    return failures;
}

} // namespace

QList<int> TDM::failedChecks() const
{
    return failedChecks(m_cursor);
}

QList<int> TDM::failedChecks(const TableCursor &row)
{
    return failuresOf(CheckedRow{row.table(), -1, &row});
}

QList<int> TDM::failedChecksAt(const Table &table, int position)
{
    return failuresOf(CheckedRow{table, position});
}

QStringView TDM::checkedField(int check)
{
    return ItemChecks[check - 1].field;
}

QString TDM::checkMessage(int check)
{
    return ItemChecks[check - 1].message.toString();
}

QString TDM::checksMessage(const QList<int> &failures)
{
    QString text = u"Campos com valores inválidos:\r"_s;
    for (int failure : failures) {
        text += ItemChecks[failure - 1].message;
        text += u'\r';
    }
    return text;
}

bool TDM::postWithoutSaving()
{
    return postChecked(m_cursor);
}

bool TDM::changesInPlace() const
{
    // Only while nobody is told row by row: an edit tells its steps.
    return m_transaction && m_sqlcds7475.isInBulkUpdate() && !m_cursor.isEditing();
}

// Returns the position of the stored item, or -1 when the checks refuse it. values[k] belongs to
// field k; the list may be shorter than the field list, and the remaining fields are then null.
int TDM::insertItem(const QVariantList &values)
{
    const int fieldCount = m_sqlcds7475.fieldCount();
    if (changesInPlace() && values.size() <= fieldCount) {
        // The row is stored from its values, without an edit: the checks
        // read them.
        if (m_validarItens) {
            // Fields beyond the end of values keep an empty slot, which CheckedRow reads as null.
            // With 5 values and 13 fields, slots 5 to 12 stay empty.
            std::vector<std::optional<QVariant>> row(static_cast<size_t>(fieldCount));
            for (qsizetype k = 0; k < values.size(); ++k)
                row[size_t(k)] = ValueConversion::toField(m_sqlcds7475.fieldDefs()[k], values[k]);
            const QList<int> failures = failuresOf(CheckedRow{m_sqlcds7475, -1, nullptr, &row});
            if (!failures.isEmpty()) {
                m_events.rowRefused(checksMessage(failures));
                return -1;
            }
        }
        const int stored = m_sqlcds7475.insertRow(values);
        m_cursor.setRecNo(stored);
        return stored;
    }
    m_cursor.append();
    return storeItem([&] {
        for (qsizetype k = 0; k < values.size(); ++k) {
            if (values[k].isValid()) // a new row's fields are null already
                m_cursor.setValue(int(k), values[k]);
        }
    });
}

// The returned position can differ from the one passed, because a changed key field may move the
// row in the active order; -1 means that the checks refused the change.
int TDM::updateItem(int position, const Changes &changes)
{
    const int fieldCount = m_sqlcds7475.fieldCount();
    // A field number out of range would write outside the changed vector, so such changes go
    // through the cursor instead.
    const bool inRange = std::all_of(changes.begin(), changes.end(), [&](const auto &change) {
        return change.first >= 0 && change.first < fieldCount;
    });
    if (changesInPlace() && inRange && position >= 0 && position < m_sqlcds7475.rowCount()) {
        // The row is changed in place, without an edit: the checks read
        // the new values beside the stored ones.
        m_cursor.setRecNo(position);
        if (m_validarItens) {
            std::vector<std::optional<QVariant>> changed(static_cast<size_t>(fieldCount));
            for (const auto &[field, value] : changes)
                changed[size_t(field)] =
                    ValueConversion::toField(m_sqlcds7475.fieldDefs()[field], value);
            const QList<int> failures =
                failuresOf(CheckedRow{m_sqlcds7475, position, nullptr, &changed});
            if (!failures.isEmpty()) {
                m_events.rowRefused(checksMessage(failures));
                return -1;
            }
        }
        const int stored = m_sqlcds7475.updateFields(position, changes);
        m_cursor.setRecNo(stored);
        if (!m_transaction)
            save();
        return stored;
    }
    m_cursor.setRecNo(position);
    m_cursor.edit();
    return storeItem([&] {
        for (const auto &[field, value] : changes)
            m_cursor.setValue(field, value);
    });
}

// Shared end of the two ways through the cursor: fill sets the values, then the row is checked and
// posted. The guard cancels the edit when fill throws or the checks refuse, so that no half-filled
// row stays pending. Inside a transaction the file is not written here, which spares an import one
// save per item.
int TDM::storeItem(const std::function<void()> &fill)
{
    auto cancel = qScopeGuard([this] { m_cursor.cancel(); });
    fill();
    if (!postChecked(m_cursor))
        return -1;
    cancel.dismiss();
    if (!m_transaction)
        save();
    return m_cursor.recNo();
}

void TDM::removeItem(int position)
{
    m_cursor.setRecNo(position);
    m_cursor.deleteRow();
    if (!m_transaction)
        save();
}

// Serves the store's own cursor and those passed in to postRow(). A refused row stays in edit, so
// it can be corrected; with no edit pending the answer is true, as there is nothing to refuse.
bool TDM::postChecked(TableCursor &row)
{
    if (!row.isEditing())
        return true;
    if (m_validarItens) {
        const QList<int> failures = failedChecks(row);
        if (!failures.isEmpty()) {
            m_events.rowRefused(checksMessage(failures));
            return false;
        }
    }
    m_sqlcds7475.postRow(row);
    return true;
}

bool TDM::postRow(TableCursor &row)
{
    if (!row.isEditing())
        return true;
    if (!postChecked(row))
        return false;
    save();
    return true;
}

void TDM::deleteRow(TableCursor &row)
{
    m_sqlcds7475.deleteRow(row);
    save();
}

bool TDM::post()
{
    if (!m_cursor.isEditing())
        return true;
    if (!postWithoutSaving())
        return false;
    save();
    return true;
}

void TDM::deleteRow()
{
    m_cursor.deleteRow();
    save();
}

void TDM::save()
{
    if (m_fileName.isEmpty())
        throw DuvError(u"Nenhum movimento está aberto."_s);
    // Before the first write during a transaction the file's old content is kept, since rollback()
    // must be able to put it back.
    if (m_transaction)
        m_transaction->keepFile();
    m_sqlcds7475.saveToFile(m_fileName);
}

// ---- Transaction ----

TDM::Transaction::Transaction(TDM &dm, bool checks) : m_dm(dm), m_checksBefore(dm.m_validarItens)
{
    // Both refusals come before anything in the store is changed: a constructor that throws runs
    // no destructor, so nothing would undo the change.
    if (dm.m_transaction)
        throw TableError(u"Já há uma importação em curso neste inventário."_s);
    if (dm.m_fileName.isEmpty())
        throw DuvError(u"Nenhum movimento está aberto."_s);
    m_before = dm.m_sqlcds7475.copyRows();
    dm.m_transaction = this;
    dm.m_validarItens = checks;
    dm.beginBulkFill();
}

// A transaction still running is undone here. Exceptions are turned into a warning, because one
// leaving a destructor would end the program.
TDM::Transaction::~Transaction()
{
    if (!m_running)
        return;
    try {
        rollback();
    } catch (const std::exception &error) {
        qWarning("%s", error.what());
    }
}

void TDM::Transaction::setValidarItens(bool on)
{
    if (m_running)
        m_dm.m_validarItens = on;
}

void TDM::Transaction::keepFile()
{
    // The first call alone reads the file: on a second save it would already hold the import's own
    // rows.
    if (!m_fileBefore)
        m_fileBefore = FileReading::readAll(m_dm.m_fileName, std::numeric_limits<qint64>::max());
}

void TDM::Transaction::end()
{
    if (!m_running)
        return;
    // Cleared first, so later calls return at once. With m_transaction reset, item changes save by
    // themselves again. The bulk fill may have been ended already, hence the test.
    m_running = false;
    m_dm.m_transaction = nullptr;
    if (m_dm.m_sqlcds7475.isInBulkUpdate())
        m_dm.endBulkFill();
    m_dm.m_validarItens = m_checksBefore;
}

// The end comes before the save, so the file is written with the description index back. If the
// save throws, m_committed stays false and rollback() can still restore the rows; the caller has
// to ask for it, since the destructor no longer acts once m_running is false.
void TDM::Transaction::commit(bool save)
{
    if (!m_running)
        return;
    end();
    if (save)
        m_dm.save(); // written whole or not at all: a failed save leaves the file
    m_committed = true;
}

void TDM::Transaction::rollback()
{
    if (m_rolledBack || m_committed)
        return;
    m_rolledBack = true;
    end();
    TDM &dm = m_dm;
    // Without kept content no save took place while the transaction ran, so the file needs no
    // restoring and the rows in memory are enough.
    if (m_fileBefore)
        SafeFileWriter::writeWholeFile(dm.m_fileName, *m_fileBefore);
    dm.m_sqlcds7475.restoreRows(m_before);
    dm.m_cursor.first();
}

void TDM::emptyTable()
{
    m_cursor.cancel();
    m_sqlcds7475.emptyTable();
}

// A pending edit is posted and saved before the cursor moves; false means that it was refused and
// the cursor stays on it. moveTo() and locate() post first in the same way.
bool TDM::first()
{
    if (!post())
        return false;
    m_cursor.first();
    return true;
}

bool TDM::moveTo(int position)
{
    if (!post())
        return false;
    m_cursor.setRecNo(position);
    return true;
}

void TDM::setOrder(Order order)
{
    m_sqlcds7475.setActiveIndex(
        QString::fromUtf16(order == Order::CodProd ? CodeIndex : DescriptionIndex));
    m_order = order;
}

bool TDM::locate(QStringView field, const QString &text, Table::LocateOptions options)
{
    if (!post())
        return false;
    return m_cursor.locate(field, text, options);
}

// Scans from row 0 and returns the first position whose text begins with the prefix, without
// moving the cursor. "acu" finds "Açúcar"; an empty text matches row 0, or gives -1 in an empty
// store.
int TDM::search(QStringView field, const QString &text) const
{
    const int index = m_sqlcds7475.fieldIndex(field);
    if (index < 0)
        return -1;
    const QString prefix = SearchText::folded(text);
    const int n = m_sqlcds7475.rowCount();
    for (int position = 0; position < n; ++position) {
        if (SearchText::folded(m_sqlcds7475.textAt(position, index)).startsWith(prefix))
            return position;
    }
    return -1;
}

void TDM::close()
{
    // The store is never bound to its file (every change is saved when it is
    // made), so closing never writes.
    m_cursor.cancel();
    m_sqlcds7475.close();
    m_lock.reset();
}

void ShownStoreEvents::movementHeldElsewhere(const QString &message)
{
    m_prompts.tell(nullptr, message, Prompts::Icon::Warning);
}

void ShownStoreEvents::storeNotCreated(const QString &message)
{
    m_prompts.tell(nullptr, message);
}

// checksMessage() has already joined the failures into one text, so the user gets a single box per
// refused row.
void ShownStoreEvents::rowRefused(const QString &message)
{
    m_prompts.message(nullptr, u"Erros de preenchimento"_s, message, Prompts::Icon::Error,
                      Prompts::Buttons::Ok, Prompts::Answer::Ok);
}

} // namespace inventario
