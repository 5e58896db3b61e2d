#pragma once

#include "LayoutTable.h"

namespace viewer {

/// A current row over the layout table, moved as a dataset's cursor is:
/// next() on the last row leaves the row where it is and marks the end,
/// prior() on the first row leaves it and marks the beginning. The cursor
/// does not own the table, which must outlive it.
class LayoutCursor
{
public:
    explicit LayoutCursor(const LayoutTable &table) : m_table(&table) {}

    const LayoutTable &table() const { return *m_table; }

    void first();
    void next();
    void prior();
    /// True after next() was asked to move past the last row (or on an
    /// empty table).
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }

    int row() const { return m_row; }
    void setRow(int row);
    const LayoutRow &current() const { return m_table->row(m_row); }

    /// The "Campo;Conteudo" look-up from the table's first row, whatever the
    /// current row is: on success the row found becomes current; on failure
    /// the current row stays. Returns whether a row was found.
    bool locate(QStringView campo, QStringView conteudo);
    bool locate(int campoKey, QStringView conteudo);

    /// A column of the current row by name, ignoring case ("Campo",
    /// "conteudo", "FIM"). Throws DuvError for an unknown column name, and
    /// fieldInteger() for a text that is no whole number.
    QString fieldText(QStringView column) const;
    int fieldInteger(QStringView column) const;

private:
    LayoutTable::Column columnNamed(QStringView name) const;

    const LayoutTable *m_table;
    int m_row = 0;
    bool m_eof = false;
    bool m_bof = false;
};

} // namespace viewer
