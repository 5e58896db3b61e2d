#pragma once

#include <Qt>

#include <QString>
#include <QStringList>

#include <span>

namespace inventario {

/// The columns of the item grid, in order: the field each shows, its title,
/// the title's alignment and its width in pixels (0: the grid's default).
/// The grid and the printout both read them from here.
namespace ItemColumns {

struct Column
{
    const char16_t *field;
    const char16_t *title;
    Qt::Alignment titleAlignment;
    int width;
};

/// CodProd, Desc, CodTipoItem, Und, Quant, VlrUnit.
std::span<const Column> all();

/// The pick list of "Tipo de item": "1 - Mercadorias" ... "6 - Produtos em
/// fabricação". Choosing an entry stores its first character, the digit.
QStringList tiposDeItem();

} // namespace ItemColumns

} // namespace inventario
