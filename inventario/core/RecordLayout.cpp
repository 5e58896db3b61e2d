/*
 * Copies one record's fields out of the layout table and builds text lines from them. The
 * constructor of RecordLayout finds the record's group of rows; a Line then holds a position in
 * those fields and a growing text. The writing methods obtain their field from next(), which
 * checks the column before anything is appended, and line() hands out the text once position and
 * length have both reached the end. A Line refers to its RecordLayout, which must outlive it.
 */
#include "RecordLayout.h"

#include "DuvError.h"
#include "ExactDecimal.h"
#include "FiscalTextFormat.h"
#include "LayoutTable.h"

using namespace Qt::Literals::StringLiterals;

namespace inventario {

RecordLayout::RecordLayout(const LayoutTable &layout, QStringView type) : m_type(type.toString())
{
    // A group begins at the row for column 1 named "Tipo" whose content is the type sought. Its
    // spans are copied, so the table is not needed afterwards.
    for (int row = 0; row < layout.rowCount(); ++row) {
        const LayoutRow &first = layout.row(row);
        if (first.ini != 1 || first.campo != u"Tipo" || first.conteudo != type)
            continue;
        const int last = layout.groupLastRow(row);
        for (int r = row; r <= last; ++r) {
            const LayoutRow &field = layout.row(r);
            m_fields.push_back({field.ordem, field.ini, field.tamanho, field.campo});
        }
        m_length = layout.groupLastColumn(row);
        return;
    }
    throw DuvError(u"A tabela de leiaute não tem o registro %1."_s.arg(type));
}

RecordLayout::Line::Line(const RecordLayout &layout) : m_layout(layout)
{
    m_text.reserve(layout.m_length);
    text(layout.m_type);
}

const RecordLayout::FieldSpan &RecordLayout::Line::next()
{
    if (m_next >= m_layout.m_fields.size())
        fault(u"campo além do último."_s);
    const FieldSpan &field = m_layout.m_fields[m_next++];
    // Columns count from 1: a field with ini 3 needs exactly two characters before it. While
    // fields repeat, the columns stated in the layout no longer apply.
    if (!m_repeating && m_text.size() != field.ini - 1)
        fault(u"o campo %1 começaria na coluna %2, não na %3."_s.arg(field.ordem)
                  .arg(m_text.size() + 1)
                  .arg(field.ini));
    return field;
}

RecordLayout::Line &RecordLayout::Line::text(const QString &value)
{
    const FieldSpan &field = next();
    const QString written = FiscalTextFormat::CompletaBrancos(value, field.width);
    // The check is made after padding and cutting, so a control character beyond the field's width
    // is not reported.
    const qsizetype control = FiscalTextFormat::firstControlCharacter(written);
    if (control >= 0)
        fault(
            u"o campo \"%1\" contém um caractere de controle (%2), que partiria o "
            u"registro em dois."_s.arg(field.name, FiscalTextFormat::codePoint(written[control])));
    m_text += written;
    return *this;
}

RecordLayout::Line &RecordLayout::Line::number(const ExactDecimal &value, int decimals)
{
    m_text += FiscalTextFormat::FormataNumero(decimals, next().width, value);
    return *this;
}

RecordLayout::Line &RecordLayout::Line::number(double value, int decimals)
{
    m_text += FiscalTextFormat::FormataNumero(decimals, next().width, value);
    return *this;
}

RecordLayout::Line &RecordLayout::Line::zeros()
{
    m_text += QString(next().width, u'0');
    return *this;
}

RecordLayout::Line &RecordLayout::Line::blanks()
{
    m_text += QString(next().width, u' ');
    return *this;
}

RecordLayout::Line &RecordLayout::Line::again(int ordem)
{
    m_next = indexOf(ordem);
    m_repeating = true;
    return *this;
}

RecordLayout::Line &RecordLayout::Line::blanksUpTo(int ordem)
{
    m_next = indexOf(ordem);
    m_repeating = false;
    const int column = m_layout.m_fields[m_next].ini - 1;
    // With 50 characters written and a field at column 126, column is 125 and 75 blanks follow.
    if (m_text.size() > column)
        fault(u"o texto já passou da coluna %1."_s.arg(column + 1));
    m_text += QString(column - m_text.size(), u' ');
    return *this;
}

QString RecordLayout::Line::line() const
{
    // The length is compared as well as the position, because repeated fields are not held to
    // their columns.
    if (m_next != m_layout.m_fields.size() || m_text.size() != m_layout.m_length)
        fault(u"faltam campos."_s);
    return m_text;
}

std::size_t RecordLayout::Line::indexOf(int ordem) const
{
    for (std::size_t i = 0; i < m_layout.m_fields.size(); ++i) {
        if (m_layout.m_fields[i].ordem == ordem)
            return i;
    }
    fault(u"não há o campo %1."_s.arg(ordem));
}

void RecordLayout::Line::fault(const QString &why) const
{
    throw DuvError(u"Registro %1 do arquivo texto: %2"_s.arg(m_layout.m_type, why));
}

} // namespace inventario
