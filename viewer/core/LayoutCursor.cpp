/*
 * Steps a row index over a layout table and reads the current row's columns by name. Running off
 * either end leaves the index in place and sets a flag, so a loop starts with first() and
 * alternates reads with next() until eof().
 */
#include "LayoutCursor.h"

#include "DuvError.h"

using namespace Qt::Literals::StringLiterals;

namespace viewer {

void LayoutCursor::first()
{
    m_row = 0;
    m_eof = m_table->rowCount() == 0;
    m_bof = true;
}

void LayoutCursor::next()
{
    m_bof = false;
    if (m_row + 1 < m_table->rowCount()) {
        ++m_row;
        m_eof = false;
    } else {
        m_eof = true;
    }
}

void LayoutCursor::prior()
{
    // After next() has set the end mark the row is still the last one, so with five rows prior()
    // then goes from row 4 to row 3.
    m_eof = false;
    if (m_row > 0) {
        --m_row;
        m_bof = false;
    } else {
        m_bof = true;
    }
}

void LayoutCursor::setRow(int row)
{
    // With five rows, 9 becomes 4 and -2 becomes 0.
    m_row = qBound(0, row, qMax(0, m_table->rowCount() - 1));
    m_eof = m_bof = false;
}

bool LayoutCursor::locate(QStringView campo, QStringView conteudo)
{
    return locate(m_table->campoKey(campo), conteudo);
}

bool LayoutCursor::locate(int campoKey, QStringView conteudo)
{
    const int found = m_table->locate(campoKey, conteudo);
    if (found < 0)
        return false;
    setRow(found);
    return true;
}

LayoutTable::Column LayoutCursor::columnNamed(QStringView name) const
{
    const auto column = LayoutTable::columnByName(name);
    if (!column)
        throw DuvError(u"Campo \"%1\" desconhecido na tabela de leiaute."_s.arg(name.toString()));
    return *column;
}

QString LayoutCursor::fieldText(QStringView column) const
{
    return m_table->text(m_row, columnNamed(column));
}

int LayoutCursor::fieldInteger(QStringView column) const
{
    const auto c = columnNamed(column);
    // A text that does not parse must raise an error here, since toInt() would quietly turn it
    // into 0.
    if (LayoutTable::isTextColumn(c)) {
        const QString text = m_table->text(m_row, c);
        if (const auto number = parseWholeNumber(text))
            return *number;
        throw DuvError(u"O valor \"%1\" do campo %2 não é um número inteiro."_s.arg(
            text, LayoutTable::columnName(c)));
    }
    return m_table->value(m_row, c).toInt();
}

} // namespace viewer
