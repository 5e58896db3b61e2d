#pragma once

#include "FiscalCodes.h"

#include <QString>
#include <QStringView>

#include <optional>

class LayoutTable;

namespace viewer {

/// The code tables of the layout's fields: which fields of which records
/// take their values from a table of FiscalCodes (UF, CFOP, CST, model,
/// situation, possession, item type, record 10's agreement, nature and
/// purpose, record 70's CIF/FOB), and what a value of such a field means.
/// Pure: no widgets; the viewer shows it for the field under the caret.
namespace FieldCodes {

/// The code table of field `campo` of record `recordType` (60 for every
/// subtype of 60); nullopt for a field that has none.
std::optional<FiscalCodes::CodeTable> tableOf(int recordType, QStringView campo);

/// The code table of the layout's row `row` (a field of a record group).
std::optional<FiscalCodes::CodeTable> tableOfRow(const LayoutTable &table, int row);

struct Help
{
    /// For the status bar: "Valor: 1 - Mercadorias", or what is wrong with
    /// the value ("Valor "9": não está na tabela de Código de Posse").
    QString value;
    /// The values the field accepts, one "code - meaning" a line after a
    /// title line; for a long table (CFOP) the codes of the value's group
    /// and how many there are in all.
    QString allowed;
};

/// What `value` (the field's text in the line, as long as the field or
/// shorter where the line ends) means in the code table of the layout's
/// row `row`; nullopt when that field has no code table.
std::optional<Help> help(const LayoutTable &table, int row, QStringView value);

} // namespace FieldCodes

} // namespace viewer
