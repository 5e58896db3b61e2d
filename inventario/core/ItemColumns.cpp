/*
 * Holds the fixed wording and layout of the item grid as constant data, handed out as a view of
 * the columns and a fresh list of type names.
 */
#include "ItemColumns.h"

#include "TDM.h"

using namespace Qt::Literals::StringLiterals;

namespace inventario {

namespace ItemColumns {

namespace {

constexpr Column Columns[] = {
    {TDM::Fields::CodProd, u"Código do produto", Qt::AlignLeft | Qt::AlignVCenter, 122},
    {TDM::Fields::Desc, u"Descrição", Qt::AlignLeft | Qt::AlignVCenter, 0},
    {TDM::Fields::CodTipoItem, u"Tipo de item", Qt::AlignCenter, 73},
    {TDM::Fields::Und, u"Unidade", Qt::AlignLeft | Qt::AlignVCenter, 0},
    {TDM::Fields::Quant, u"Quantidade", Qt::AlignRight | Qt::AlignVCenter, 0},
    {TDM::Fields::VlrUnit, u"Valor unitário", Qt::AlignRight | Qt::AlignVCenter, 108},
};

} // namespace

std::span<const Column> all()
{
    // The array has static storage, so the returned view stays valid after the call.
    return Columns;
}

QStringList tiposDeItem()
{
    // Each entry must start with its digit: typeDigit() in the sheet import compares whole entries
    // without accents, case or punctuation and keeps left(1), so "2 - materias primas" gives "2".
    return {u"1 - Mercadorias"_s,
            u"2 - Matérias-primas"_s,
            u"3 - Produtos intermediários"_s,
            u"4 - Materiais de embalagem"_s,
            u"5 - Produtos manufaturados"_s,
            u"6 - Produtos em fabricação"_s};
}

} // namespace ItemColumns

} // namespace inventario
