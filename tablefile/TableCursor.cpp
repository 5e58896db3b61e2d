#include "TableCursor.h"

#include "TableData.h"
#include "TableError.h"
#include "ValueConversion.h"

#include <QScopeGuard>

using namespace Qt::Literals::StringLiterals;

TableCursor::TableCursor(Table &table) : m_table(&table), m_data(table.d.get())
{
    table.m_cursors.push_back(this);
    rowsReplaced();
}

TableCursor::TableCursor(const Table &table) : TableCursor(const_cast<Table &>(table))
{
    m_readOnly = true;
}

void TableCursor::requireWritable() const
{
    if (m_readOnly)
        throw TableError(u"Esta tabela só pode ser gravada por quem a guarda."_s);
}

void TableCursor::requireOn(const Table &table) const
{
    if (m_table != &table)
        throw TableError(u"O cursor é de outra tabela."_s);
}

TableCursor::~TableCursor()
{
    if (m_table)
        std::erase(m_table->m_cursors, this);
    // A view that follows this cursor forgets it.
    for (TableListener *listener : std::exchange(m_listeners, {}))
        listener->tableDestroyed();
}

Table &TableCursor::table() const
{
    if (!m_table)
        throw TableError(u"A tabela deste cursor não existe mais."_s);
    return *m_table;
}

const Table::Private &TableCursor::data() const
{
    if (!m_data)
        table(); // throws: the table is gone
    return *m_data;
}

TableCursor::State TableCursor::state() const
{
    return data().active ? m_state : State::Inactive;
}

void TableCursor::requireActive() const
{
    data().requireActive();
}

void TableCursor::requireEdit() const
{
    requireActive();
    if (m_state != State::Edit && m_state != State::Insert)
        throw TableError(u"A tabela não está em modo de edição ou inclusão."_s);
}

void TableCursor::checkField(int field) const
{
    data().checkField(field);
}

void TableCursor::moveTo(int position)
{
    m_pos = position;
    m_bof = m_eof = data().rows.empty();
}

Field TableCursor::field(int index)
{
    checkField(index);
    return Field(*this, index);
}

Field TableCursor::field(QStringView name)
{
    return Field(*this, table().fieldPosition(name));
}

// ---- Moving ----

int TableCursor::recNo() const
{
    const Table::Private &p = data();
    if (!p.active || p.rows.empty() || m_state == State::Insert)
        return -1;
    return m_pos;
}

// A move of the cursor: a row in edit is posted first, as the platform's
// datasets do, and whoever follows the cursor is told where it went, also
// when the move throws.
template <typename Move> void TableCursor::moving(Move &&move)
{
    requireActive();
    if (isEditing())
        post();
    const int mark = cursorMark();
    const auto tell = qScopeGuard([&] { tellCursorMoved(mark); });
    move();
}

void TableCursor::setRecNo(int position)
{
    moving([&] {
        const int count = data().rowCount();
        if (position < 0 || position >= count)
            throw TableError(
                u"A tabela não tem a linha %1 (ela tem %2 linhas)."_s.arg(position + 1).arg(count));
        moveTo(position);
    });
}

void TableCursor::first()
{
    moving([&] {
        moveTo(data().rows.empty() ? -1 : 0);
        m_bof = true;
    });
}

void TableCursor::last()
{
    moving([&] {
        moveTo(data().rowCount() - 1);
        m_eof = true;
    });
}

void TableCursor::next()
{
    moving([&] {
        const int count = data().rowCount();
        if (count == 0) {
            moveTo(-1);
        } else if (m_pos + 1 < count) {
            moveTo(m_pos + 1);
        } else {
            m_bof = false;
            m_eof = true;
        }
    });
}

void TableCursor::prior()
{
    moving([&] {
        if (data().rows.empty()) {
            moveTo(-1);
        } else if (m_pos > 0) {
            moveTo(m_pos - 1);
        } else {
            m_eof = false;
            m_bof = true;
        }
    });
}

bool TableCursor::eof() const
{
    return !data().active || m_eof;
}

bool TableCursor::bof() const
{
    return !data().active || m_bof;
}

bool TableCursor::locate(QStringView fieldName, const QVariant &value, Table::LocateOptions options)
{
    return locate(table().fieldPosition(fieldName), value, options);
}

bool TableCursor::locate(int field, const QVariant &value, Table::LocateOptions options)
{
    requireActive();
    checkField(field);
    if (isEditing())
        post();
    const int found = table().findRow(field, value, options);
    if (found < 0)
        return false;
    const int mark = cursorMark();
    moveTo(found);
    tellCursorMoved(mark);
    return true;
}

// ---- Changing ----

void TableCursor::edit()
{
    requireActive();
    if (isEditing())
        return;
    const Table::Private &p = data();
    if (p.rows.empty()) {
        append();
        return;
    }
    const quint32 id = p.idAt(m_pos);
    m_buffer.resize(size_t(p.fields.size()));
    p.storedValues(id, m_buffer.data());
    m_state = State::Edit;
}

void TableCursor::append()
{
    requireActive();
    if (isEditing())
        post();
    const int mark = cursorMark();
    m_savedPos = m_pos;
    m_buffer.assign(size_t(data().fields.size()), QVariant());
    m_state = State::Insert;
    m_eof = m_bof = false;
    for (TableListener *listener : listenersToTell())
        listener->appendStarted();
    tellCursorMoved(mark);
}

void TableCursor::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    requireWritable();
    store();
}

void TableCursor::store()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    Table &t = table();
    const qint64 editRow = m_state == State::Insert ? -1 : qint64(t.d->idAt(m_pos));
    const int mark = cursorMark();
    m_posting = true;
    const auto done = qScopeGuard([this] { m_posting = false; });
    t.storeValues(
        m_buffer, editRow,
        [this](int position) {
            m_state = State::Browse;
            m_buffer.clear();
            moveTo(position);
        },
        this, editRow < 0 ? -1 : m_pos);
    m_posting = false;
    tellCursorMoved(mark);
}

void TableCursor::cancel()
{
    const int mark = cursorMark();
    const bool appending = m_state == State::Insert;
    if (appending)
        moveTo(m_savedPos);
    else if (m_state != State::Edit)
        return;
    m_state = State::Browse;
    m_buffer.clear();
    for (TableListener *listener : listenersToTell()) {
        if (appending)
            listener->appendCancelled();
        else
            listener->rowChanged(m_pos);
    }
    tellCursorMoved(mark);
}

void TableCursor::deleteRow()
{
    requireActive();
    requireWritable();
    remove();
}

void TableCursor::remove()
{
    requireActive();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    Table &t = table();
    if (t.d->rows.empty())
        throw TableError(u"Não há linha para excluir: a tabela está vazia."_s);
    const int position = m_pos;
    {
        m_posting = true;
        const auto done = qScopeGuard([this] { m_posting = false; });
        t.removeAt(
            position,
            [&] {
                const Table::Private &p = data();
                moveTo(p.rows.empty() ? -1 : std::min(position, p.rowCount() - 1));
            },
            this);
    }
    // The row below took the deleted one's place; the cursor moved only when
    // the last row went.
    tellCursorMoved(position);
}

// ---- Values ----

QVariant TableCursor::value(int field) const
{
    const Table::Private &p = data();
    p.requireActive();
    p.checkField(field);
    // Active: the state is the cursor's own.
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer[size_t(field)];
    if (p.rows.empty() || m_pos < 0)
        return {};
    return p.storedValue(p.idAt(m_pos), field);
}

// The value first: it checks the field, which is then read in place.

QString TableCursor::text(int field) const
{
    const QVariant stored = value(field);
    return ValueConversion::text(data().fields[field], stored);
}

double TableCursor::number(int field) const
{
    const QVariant stored = value(field);
    return ValueConversion::number(data().fields[field], stored);
}

qint64 TableCursor::integer(int field) const
{
    const QVariant stored = value(field);
    return ValueConversion::integer(data().fields[field], stored);
}

bool TableCursor::isNull(int field) const
{
    return !value(field).isValid();
}

void TableCursor::setValue(int field, const QVariant &value)
{
    requireEdit();
    checkField(field);
    m_buffer[size_t(field)] = ValueConversion::toField(data().fields[field], value);
    for (TableListener *listener : listenersToTell())
        listener->editValueChanged(field);
}

void TableCursor::setText(int field, const QString &text)
{
    setValue(field, QVariant(text));
}

void TableCursor::clear(int field)
{
    setValue(field, QVariant());
}

// ---- Listening ----

void TableCursor::addListener(TableListener *listener)
{
    if (listener &&
        std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void TableCursor::removeListener(TableListener *listener)
{
    std::erase(m_listeners, listener);
}

std::vector<TableListener *> TableCursor::listenersToTell() const
{
    // A copy: a listener may remove itself while being told.
    return m_table && !m_table->isInBulkUpdate() ? m_listeners : std::vector<TableListener *>();
}

int TableCursor::cursorMark() const
{
    return m_state == State::Insert ? -2 : recNo();
}

void TableCursor::tellCursorMoved(int markBefore) const
{
    if (m_listeners.empty() || cursorMark() == markBefore)
        return;
    for (TableListener *listener : listenersToTell())
        listener->cursorMoved();
}

// ---- Told by the table ----

void TableCursor::rowInserted(int at)
{
    if (m_posting)
        return;
    if (m_pos < 0 && m_state != State::Insert) {
        // The table was empty: the new row is the current one.
        moveTo(0);
        return;
    }
    m_pos = RowFollow::inserted(m_pos, at);
    if (m_savedPos >= 0)
        m_savedPos = RowFollow::inserted(m_savedPos, at);
}

void TableCursor::rowMoved(int from, int to)
{
    if (m_posting)
        return;
    m_pos = RowFollow::moved(m_pos, from, to);
    if (m_savedPos >= 0)
        m_savedPos = RowFollow::moved(m_savedPos, from, to);
}

void TableCursor::rowRemoved(int at)
{
    if (m_posting)
        return;
    const int count = data().rowCount();
    if (m_state == State::Edit && m_pos == at) {
        // The row in edit is gone: so is its edit.
        m_state = State::Browse;
        m_buffer.clear();
    }
    if (m_state == State::Insert) {
        m_savedPos = RowFollow::removed(m_savedPos, at, count);
        return;
    }
    if (m_pos >= 0)
        moveTo(RowFollow::removed(m_pos, at, count));
}

void TableCursor::rowsReplaced()
{
    m_data = m_table->d.get(); // a load or a move replaces the content
    m_state = State::Browse;
    m_buffer.clear();
    m_savedPos = -1;
    moveTo(data().rows.empty() ? -1 : 0);
    m_bof = true;
}

void TableCursor::tableDestroyed()
{
    m_table = nullptr;
    m_data = nullptr;
}
