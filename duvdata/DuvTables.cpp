#include "DuvTables.h"

#include "Table.h"
#include "TableCursor.h"

namespace DuvTables {

QList<FieldDef> fieldDefs(std::span<const FieldLayout> fields)
{
    QList<FieldDef> defs;
    defs.reserve(qsizetype(fields.size()));
    for (const FieldLayout &field : fields)
        defs.append(FieldDef(QString::fromUtf16(field.name), field.type, field.width));
    return defs;
}

IndexDef indexDef(const Layout &layout)
{
    if (!layout.index.field)
        return {};
    return IndexDef(IndexDef::DefaultOrderName.toString(),
                    QStringList{QString::fromUtf16(layout.index.field)}, layout.index.options);
}

Table newTable(const Layout &layout)
{
    return Table(fieldDefs(layout.fields));
}

void appendCfop(Table &table, const QString &code, const QString &description)
{
    TableCursor cursor(table);
    cursor.append();
    cursor.field(0).setText(code);
    cursor.field(1).setText(description);
    cursor.field(2).setText(code.at(0) < u'5' ? QStringLiteral("E") : QStringLiteral("S"));
    cursor.post();
}

} // namespace DuvTables
