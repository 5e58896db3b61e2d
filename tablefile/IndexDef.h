#pragma once

#include "PacketFormat.h"

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

/// One key field of an index: the field's name (matched without regard to
/// case) and how it sorts.
struct IndexKey
{
    QString field;
    bool descending = false;
    bool caseInsensitive = false;

    bool operator==(const IndexKey &other) const = default;
};

/// The definition of an index: an order of the rows by one or more fields,
/// and whether two rows may share a key. A unique index makes TableCursor::post()
/// refuse a second row with the same key (KeyViolationError).
///
/// The file keeps one index, the default order: a table read from a file has
/// it under the name "DEFAULT_ORDER". When a table is written, the index
/// named "DEFAULT_ORDER" goes to the file, or else the first primary index;
/// the others are the application's to define again after loading.
class IndexDef
{
public:
    enum Option
    {
        Primary = 0x1,         ///< the table's primary key (implies Unique)
        Unique = 0x2,          ///< no two rows with the same key
        CaseInsensitive = 0x4, ///< every text key compares without regard to case
        Descending = 0x8,      ///< every key sorts from high to low
    };
    Q_DECLARE_FLAGS(Options, Option)

    static constexpr QStringView DefaultOrderName = PacketFormat::DefaultOrderName;

    IndexDef() = default;
    /// An index on the named fields; CaseInsensitive and Descending apply to
    /// every key.
    IndexDef(const QString &name, const QStringList &fields, Options options = {});
    /// An index with a sort rule per key; only Primary and Unique of options
    /// are used.
    IndexDef(const QString &name, const QList<IndexKey> &keys, Options options = {});

    const QString &name() const { return m_name; }
    const QList<IndexKey> &keys() const { return m_keys; }
    QStringList fieldNames() const;
    bool isPrimary() const { return m_options.testFlag(Primary); }
    bool isUnique() const { return m_options.testFlag(Primary) || m_options.testFlag(Unique); }
    Options options() const { return m_options; }

    bool operator==(const IndexDef &other) const = default;

private:
    QString m_name;
    QList<IndexKey> m_keys;
    Options m_options;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(IndexDef::Options)
