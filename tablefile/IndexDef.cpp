/*
 * Builds index definitions from field names that share one sort rule or from keys that each have
 * their own.
 */
#include "IndexDef.h"

IndexDef::IndexDef(const QString &name, const QStringList &fields, Options options)
    : m_name(name), m_options(options)
{
    // "CodProd;Desc" names two fields, as the platform writes index fields.
    for (const QString &entry : fields) {
        for (const QString &field : entry.split(u';', Qt::SkipEmptyParts)) {
            m_keys.append(
                {field.trimmed(), options.testFlag(Descending), options.testFlag(CaseInsensitive)});
        }
    }
}

// The mask drops CaseInsensitive and Descending, so that options() does not contradict the sort
// rules held in the keys.
IndexDef::IndexDef(const QString &name, const QList<IndexKey> &keys, Options options)
    : m_name(name), m_keys(keys), m_options(options & (Primary | Unique))
{}

QStringList IndexDef::fieldNames() const
{
    QStringList names;
    for (const IndexKey &key : m_keys)
        names.append(key.field);
    return names;
}
