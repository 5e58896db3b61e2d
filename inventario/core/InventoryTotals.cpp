/*
 * Adds up item counts and values, overall and by type, and words them in Brazilian form.
 * totalsOf() does it in one pass over the table, while the tracker listens to the table and keeps
 * each row's type and value. On a change it takes out the kept contribution and adds the row as
 * reread, so the other rows need no new reading. This relies on m_rows having the same order as
 * the table; a position outside it leads to a full rebuild.
 */
#include "InventoryTotals.h"

#include "TDM.h"
#include "Table.h"
#include "TextFileGenerator.h"

using namespace Qt::Literals::StringLiterals;

namespace inventario {

int InventoryTotals::typeIndex(QStringView code)
{
    // Exactly one character is accepted, so "1" gives 1, while "01", "7" and an empty code all
    // count as without type.
    if (code.size() == 1 && code[0] >= u'1' && code[0] <= u'6')
        return code[0].unicode() - u'0';
    return NoType;
}

QString InventoryTotals::typeName(int type)
{
    static const char16_t *const names[] = {
        u"Sem tipo",
        u"1 - Mercadorias",
        u"2 - Matérias-primas",
        u"3 - Produtos intermediários",
        u"4 - Materiais de embalagem",
        u"5 - Produtos manufaturados",
        u"6 - Produtos em fabricação",
    };
    return type >= 0 && type <= Types ? QString::fromUtf16(names[type]) : QString();
}

// The sign must be 1 or -1: the counts add it as a number, but the values look only at its
// direction. An unknown type falls into NoType, which keeps the groups adding up to the overall
// total.
void InventoryTotals::count(int type, const ExactDecimal &itemValue, int sign)
{
    Group &group = byType[type >= 0 && type <= Types ? type : NoType];
    items += sign;
    group.items += sign;
    if (sign >= 0) {
        value += itemValue;
        group.value += itemValue;
    } else {
        value -= itemValue;
        group.value -= itemValue;
    }
}

namespace {

QString itemsText(int count)
{
    return brazilianCount(count) + (count == 1 ? u" item"_s : u" itens"_s);
}

} // namespace

QString InventoryTotals::summary() const
{
    return itemsText(items) + u", valor total "_s + brazilianMoney(value);
}

QStringList InventoryTotals::typeLines() const
{
    QStringList lines;
    for (int type = 1; type <= Types + 1; ++type) {
        // With six types the loop runs to 7, and 7 % 7 gives 0, the group without type.
        const int t = type % (Types + 1); // the types first, "sem tipo" last
        if (byType[t].items != 0)
            lines << typeName(t) + u": "_s + itemsText(byType[t].items) + u", "_s +
                         brazilianMoney(byType[t].value);
    }
    return lines;
}

ExactDecimal itemValueAt(const Table &items, int position)
{
    const int quant = items.fieldIndex(TDM::Fields::Quant);
    const int vlrUnit = items.fieldIndex(TDM::Fields::VlrUnit);
    if (quant < 0 || vlrUnit < 0)
        return {};
    // A quantity or unit value that doesn't convert makes the item worth zero; totalsOf() still
    // counts the item.
    const std::optional<ExactDecimal> q = ExactDecimal::fromValue(items.valueAt(position, quant));
    const std::optional<ExactDecimal> v = ExactDecimal::fromValue(items.valueAt(position, vlrUnit));
    return q && v ? TextFileGenerator::itemValue(*q, *v) : ExactDecimal();
}

InventoryTotals totalsOf(const Table &items)
{
    InventoryTotals totals;
    const int type = items.fieldIndex(TDM::Fields::CodTipoItem);
    const int n = items.isActive() ? items.rowCount() : 0;
    for (int row = 0; row < n; ++row)
        totals.count(type < 0 ? InventoryTotals::NoType
                              : InventoryTotals::typeIndex(items.textAt(row, type)),
                     itemValueAt(items, row));
    return totals;
}

namespace {

/// "1234567" as "1.234.567".
QString groupThousands(QStringView digits)
{
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A point goes in where a multiple of three digits remains: "1234567" gets one before 2
        // and one before 5. Testing i > 0 keeps "123" from starting with a point.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += u'.';
        grouped += digits[i];
    }
    return grouped;
}

} // namespace

QString brazilianMoney(const ExactDecimal &value)
{
    // The sign is taken off before grouping, since groupThousands() counts every character as a
    // digit and would turn "-123" into "-.123".
    const QString text = (value.isNegative() ? -value : value).truncated(2).text(u',', 2);
    const qsizetype comma = text.indexOf(u',');
    return (value.isNegative() ? u"-R$ "_s : u"R$ "_s) +
           groupThousands(QStringView(text).left(comma)) + text.mid(comma);
}

QString brazilianCount(int count)
{
    // Widened first because the lowest int has no positive counterpart in int.
    const QString digits = QString::number(qAbs(qint64(count)));
    return (count < 0 ? u"-"_s : QString()) + groupThousands(digits);
}

InventoryTotalsTracker::InventoryTotalsTracker(const Table &table, std::function<void()> changed)
    : m_table(&table), m_changed(std::move(changed))
{
    m_table->addListener(this);
    // Unlike reset(), this doesn't run the callback, so the owner isn't called while the tracker
    // is still being constructed.
    rebuild();
}

InventoryTotalsTracker::~InventoryTotalsTracker()
{
    if (m_table)
        m_table->removeListener(this);
}

InventoryTotalsTracker::Row InventoryTotalsTracker::rowAt(int position) const
{
    const int type = m_table->fieldIndex(TDM::Fields::CodTipoItem);
    return {type < 0 ? InventoryTotals::NoType
                     : InventoryTotals::typeIndex(m_table->textAt(position, type)),
            itemValueAt(*m_table, position)};
}

void InventoryTotalsTracker::rebuild()
{
    m_rows.clear();
    m_totals = {};
    const int n = m_table && m_table->isActive() ? m_table->rowCount() : 0;
    m_rows.reserve(n);
    for (int position = 0; position < n; ++position) {
        m_rows.push_back(rowAt(position));
        add(m_rows.back(), 1);
    }
}

void InventoryTotalsTracker::tell() const
{
    if (m_changed)
        m_changed();
}

void InventoryTotalsTracker::rowInserted(int position)
{
    if (position < 0 || position > int(m_rows.size()))
        return reset();
    m_rows.insert(m_rows.begin() + position, rowAt(position));
    add(m_rows[position], 1);
    tell();
}

void InventoryTotalsTracker::rowRemoved(int position)
{
    if (position < 0 || position >= int(m_rows.size()))
        return reset();
    // What is subtracted comes from the kept copy, so the removed row need not be readable in the
    // table any more.
    add(m_rows[position], -1);
    m_rows.erase(m_rows.begin() + position);
    tell();
}

void InventoryTotalsTracker::rowMoved(int from, int to)
{
    if (from < 0 || from >= int(m_rows.size()) || to < 0 || to >= int(m_rows.size()))
        return reset();
    // `to` is the position after the move: with A B C, moving 0 to 2 leaves B C, then inserts at 2
    // for B C A. The row is reread there, so a value changed along with its position is counted
    // too.
    add(m_rows[from], -1);
    m_rows.erase(m_rows.begin() + from);
    m_rows.insert(m_rows.begin() + to, rowAt(to));
    add(m_rows[to], 1);
    tell();
}

void InventoryTotalsTracker::rowChanged(int position)
{
    if (position < 0 || position >= int(m_rows.size()))
        return reset();
    // The old contribution has to go before the copy is overwritten, or the totals would keep it
    // for good.
    add(m_rows[position], -1);
    m_rows[position] = rowAt(position);
    add(m_rows[position], 1);
    tell();
}

void InventoryTotalsTracker::reset()
{
    rebuild();
    tell();
}

void InventoryTotalsTracker::tableDestroyed()
{
    // Cleared so that the destructor doesn't call removeListener() on a table that is gone; a
    // later rebuild() then finds no rows.
    m_table = nullptr;
    m_rows.clear();
    m_totals = {};
    tell();
}

} // namespace inventario
