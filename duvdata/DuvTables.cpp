#include "DuvTables.h"

#include "Table.h"

namespace DuvTables {

QList<FieldDef> fieldDefs(std::span<const Field> fields)
{
    QList<FieldDef> defs;
    defs.reserve(qsizetype(fields.size()));
    for (const Field &field : fields)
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

} // namespace DuvTables
