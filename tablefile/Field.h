#pragma once

#include "FieldDef.h"

#include <QString>
#include <QVariant>

class TableCursor;

/// A handle on one field of a table, reading and setting that field of the
/// current row of a cursor (the platform's TField):
/// cursor.field(u"CNPJ_MF").text().
/// A handle is cheap to copy and stays valid while its cursor is alive and
/// its table keeps its fields. Every function has the behaviour and errors
/// of the TableCursor function of the same name.
class Field
{
public:
    Field(TableCursor &cursor, int index);

    int index() const { return m_index; }
    const FieldDef &def() const;
    const QString &name() const { return def().name(); }
    FieldType type() const { return def().type(); }

    bool isNull() const;
    QVariant value() const;
    QString text() const;
    double number() const;
    qint64 integer() const;

    void setValue(const QVariant &value);
    /// Takes another field's value with its null state, converted to this
    /// field's type (also across tables).
    void setValue(const Field &other) { setValue(other.value()); }
    void setText(const QString &text);
    void clear();

private:
    TableCursor *m_cursor;
    int m_index;
};
