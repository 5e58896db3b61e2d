/*
 * Passes each read and write of a field handle on to its table with the stored index; def()
 * reaches into the table's data instead, so it has checkField() look at the index before the list
 * is subscripted.
 */
#include "Field.h"

#include "Table.h"
#include "TableData.h"

const FieldDef &Field::def() const
{
    m_table->d->checkField(m_index);
    return m_table->d->fields[m_index];
}

bool Field::isNull() const
{
    return m_table->isNull(m_index);
}

QVariant Field::value() const
{
    return m_table->value(m_index);
}

QString Field::text() const
{
    return m_table->text(m_index);
}

double Field::number() const
{
    return m_table->number(m_index);
}

qint64 Field::integer() const
{
    return m_table->integer(m_index);
}

void Field::setValue(const QVariant &value)
{
    m_table->setValue(m_index, value);
}

void Field::setText(const QString &text)
{
    m_table->setText(m_index, text);
}

void Field::clear()
{
    m_table->clear(m_index);
}
