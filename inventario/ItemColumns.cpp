#include "ItemColumns.h"

#include "TDM.h"

using namespace Qt::Literals::StringLiterals;

namespace ItemColumns {

namespace {

constexpr Column Columns[] = {
    {TDM::Campos::CodProd, u"Código do produto", Qt::AlignLeft | Qt::AlignVCenter, 122},
    {TDM::Campos::Desc, u"Descrição", Qt::AlignLeft | Qt::AlignVCenter, 0},
    {TDM::Campos::CodTipoItem, u"Tipo de item", Qt::AlignCenter, 73},
    {TDM::Campos::Und, u"Unidade", Qt::AlignLeft | Qt::AlignVCenter, 0},
    {TDM::Campos::Quant, u"Quantidade", Qt::AlignRight | Qt::AlignVCenter, 0},
    {TDM::Campos::VlrUnit, u"Valor unitário", Qt::AlignRight | Qt::AlignVCenter, 108},
};

} // namespace

std::span<const Column> all()
{
    return Columns;
}

QStringList tiposDeItem()
{
    return {u"1 - Mercadorias"_s,
            u"2 - Matérias-primas"_s,
            u"3 - Produtos intermediários"_s,
            u"4 - Materiais de embalagem"_s,
            u"5 - Produtos manufaturados"_s,
            u"6 - Produtos em fabricação"_s};
}

} // namespace ItemColumns
