#include "Field.h"

#include "TableCursor.h"

Field::Field(TableCursor &cursor, int index) : m_cursor(&cursor), m_index(index) {}

const FieldDef &Field::def() const
{
    const QList<FieldDef> &defs = m_cursor->fieldDefs();
    m_cursor->field(m_index); // throws for a field the table lacks
    return defs[m_index];
}

bool Field::isNull() const
{
    return m_cursor->isNull(m_index);
}

QVariant Field::value() const
{
    return m_cursor->value(m_index);
}

QString Field::text() const
{
    return m_cursor->text(m_index);
}

double Field::number() const
{
    return m_cursor->number(m_index);
}

qint64 Field::integer() const
{
    return m_cursor->integer(m_index);
}

void Field::setValue(const QVariant &value)
{
    m_cursor->setValue(m_index, value);
}

void Field::setText(const QString &text)
{
    m_cursor->setText(m_index, text);
}

void Field::clear()
{
    m_cursor->clear(m_index);
}
