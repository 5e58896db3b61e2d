#include "Field.h"

#include "Table.h"
#include "TableCursor.h"
#include "TableData.h"

Field::Field(TableCursor &cursor, int index)
    : m_table(&cursor.table()), m_cursor(&cursor), m_index(index)
{}

const FieldDef &Field::def() const
{
    m_table->d->checkField(m_index);
    return m_table->d->fields[m_index];
}

bool Field::isNull() const
{
    return m_cursor ? m_cursor->isNull(m_index) : m_table->isNull(m_index);
}

QVariant Field::value() const
{
    return m_cursor ? m_cursor->value(m_index) : m_table->value(m_index);
}

QString Field::text() const
{
    return m_cursor ? m_cursor->text(m_index) : m_table->text(m_index);
}

double Field::number() const
{
    return m_cursor ? m_cursor->number(m_index) : m_table->number(m_index);
}

qint64 Field::integer() const
{
    return m_cursor ? m_cursor->integer(m_index) : m_table->integer(m_index);
}

void Field::setValue(const QVariant &value)
{
    if (m_cursor)
        m_cursor->setValue(m_index, value);
    else
        m_table->setValue(m_index, value);
}

void Field::setText(const QString &text)
{
    if (m_cursor)
        m_cursor->setText(m_index, text);
    else
        m_table->setText(m_index, text);
}

void Field::clear()
{
    if (m_cursor)
        m_cursor->clear(m_index);
    else
        m_table->clear(m_index);
}
