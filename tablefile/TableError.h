#pragma once

#include "DuvError.h"

/// A table operation that cannot be done: a field that does not exist, a value
/// that the field cannot hold, an edit on a closed table. The message, in
/// Portuguese, names the field and the value.
class TableError : public DuvError
{
public:
    using DuvError::DuvError;
};

/// A table file that is damaged, truncated or not a table at all. The
/// message names the file and the byte offset where the data stopped making
/// sense; fileName() and offset() give both to code that wants them.
class TableFileError : public FileError
{
public:
    TableFileError(const QString &fileName, qint64 offset, const QString &detail);

    const QString &fileName() const { return m_fileName; }
    qint64 offset() const { return m_offset; }
    const QString &detail() const { return m_detail; }

private:
    QString m_fileName;
    qint64 m_offset;
    QString m_detail;
};

/// A row refused by a unique index: another row already has the same key
/// (compared without regard to case where the index says so). Thrown by
/// TableCursor::post(), which leaves the row in edit, and by loading a file whose
/// rows break their own unique index.
class KeyViolationError : public TableError
{
public:
    KeyViolationError(const QString &indexName, const QString &message)
        : TableError(message), m_indexName(indexName)
    {}

    const QString &indexName() const { return m_indexName; }

private:
    QString m_indexName;
};
