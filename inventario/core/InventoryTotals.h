#pragma once

#include "ExactDecimal.h"
#include "TableListener.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

class Table;

namespace inventario {

/// The number of items and the value of an inventory, overall and per item
/// type, as the fiscal text file carries them: each item's value is its
/// record 74 value (TextFileGenerator::itemValue(), the exact product of
/// quantity and unit value cut at two decimals), and the total is the exact
/// sum of those.
struct InventoryTotals
{
    /// Items of one type, or of them all.
    struct Group
    {
        int items = 0;
        ExactDecimal value;
        bool operator==(const Group &) const = default;
    };

    /// Index 0: items without a valid type ("sem tipo"); 1 to 6: the types.
    static constexpr int NoType = 0;
    static constexpr int Types = 6;

    int items = 0;
    ExactDecimal value;
    std::array<Group, Types + 1> byType{};

    bool operator==(const InventoryTotals &) const = default;

    /// 1 to 6 for the codes "1" to "6", NoType for anything else.
    static int typeIndex(QStringView code);
    /// "1 - Mercadorias" ... "6 - Produtos em fabricação"; "Sem tipo" for
    /// NoType.
    static QString typeName(int type);

    /// Counts one item in (sign 1) or out (sign -1).
    void count(int type, const ExactDecimal &itemValue, int sign = 1);

    /// "3 itens, valor total R$ 1.234,56".
    QString summary() const;
    /// One line per type that has items: "1 - Mercadorias: 2 itens, R$ 10,00".
    QStringList typeLines() const;
};

/// The totals of a table with the item store's fields, walked whole.
InventoryTotals totalsOf(const Table &items);

/// The value of the item at a position of such a table, as record 74
/// writes it (zero for a number that is none).
ExactDecimal itemValueAt(const Table &items, int position);

/// A value of money in Brazilian form: "R$ 1.234,56", "-R$ 0,05".
QString brazilianMoney(const ExactDecimal &value);
/// A count in Brazilian form: "50.000".
QString brazilianCount(int count);

/// Keeps the totals of a table up to date as it changes, row by row: a
/// post, a delete or a cancel costs the one row it touches; a reset (open,
/// import, bulk fill, a change of order) a full pass. `changed` is called
/// after every update.
class InventoryTotalsTracker : public TableListener
{
public:
    explicit InventoryTotalsTracker(const Table &table, std::function<void()> changed = {});
    ~InventoryTotalsTracker() override;
    InventoryTotalsTracker(const InventoryTotalsTracker &) = delete;
    InventoryTotalsTracker &operator=(const InventoryTotalsTracker &) = delete;

    const InventoryTotals &totals() const { return m_totals; }

    void rowInserted(int position) override;
    void rowRemoved(int position) override;
    void rowMoved(int from, int to) override;
    void rowChanged(int position) override;
    void reset() override;
    void tableDestroyed() override;

private:
    struct Row
    {
        int type = InventoryTotals::NoType;
        ExactDecimal value;
    };
    Row rowAt(int position) const;
    void add(const Row &row, int sign) { m_totals.count(row.type, row.value, sign); }
    void rebuild();
    void tell() const;

    const Table *m_table;
    std::function<void()> m_changed;
    /// What each row, in the table's order, added to the totals.
    std::vector<Row> m_rows;
    InventoryTotals m_totals;
};

} // namespace inventario
