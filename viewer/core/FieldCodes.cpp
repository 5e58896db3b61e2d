/*
 * Decides whether a layout field is coded and turns its value into Portuguese help text. A layout
 * row is first traced back to its record type, then the pair of record type and field name is
 * looked up in a fixed table that yields the code table. With that, the help step collects the
 * codes the field accepts, words a one-line verdict on the value and builds the list of allowed
 * codes. A field without a code table ends the path early with nullopt. Nothing is kept between
 * calls.
 */
#include "FieldCodes.h"

#include "LayoutTable.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace viewer {
using FiscalCodes::CodeTable;

namespace FieldCodes {

namespace {

// Both recordType and campo form the key, since names such as "Modelo" and "CFOP" recur under
// several records.
struct FieldTable
{
    int recordType;
    const char16_t *campo; // the layout's `campo`, exactly
    CodeTable table;
};

// One row per coded field of the layout (layout/data/layout.tsv).
const FieldTable FieldTables[] = {
    {10, u"Unidade da Federação", CodeTable::Uf},
    {10, u"Código da identificação do Convênio", CodeTable::Agreement},
    {10, u"Código da identificação da natureza das operações informadas", CodeTable::Nature},
    {10, u"Código da finalidade do arquivo digital", CodeTable::Purpose},
    {50, u"Unidade da Federação", CodeTable::Uf},
    {50, u"Modelo", CodeTable::Model},
    {50, u"CFOP", CodeTable::Cfop},
    {50, u"Situação", CodeTable::Situation},
    {51, u"Unidade da Federação", CodeTable::Uf},
    {51, u"CFOP", CodeTable::Cfop},
    {51, u"Situação", CodeTable::Situation},
    {53, u"Unidade da Federação", CodeTable::Uf},
    {53, u"Modelo", CodeTable::Model},
    {53, u"CFOP", CodeTable::Cfop},
    {53, u"Situação", CodeTable::Situation},
    {54, u"Modelo", CodeTable::Model},
    {54, u"CFOP", CodeTable::Cfop},
    {54, u"CST", CodeTable::Cst},
    {54, u"Unidade da Federação", CodeTable::Uf},
    {55, u"Unidade da Federação do Substituto", CodeTable::Uf},
    {55, u"Unidade da Federação Favorecida", CodeTable::Uf},
    {56, u"Modelo", CodeTable::Model},
    {56, u"CFOP", CodeTable::Cfop},
    {56, u"CST", CodeTable::Cst},
    {60, u"Modelo do documento fiscal", CodeTable::Model},
    {61, u"Modelo", CodeTable::Model},
    {61, u"CFOP", CodeTable::Cfop},
    {70, u"Unidade da Federação", CodeTable::Uf},
    {70, u"Modelo", CodeTable::Model},
    {70, u"CFOP", CodeTable::Cfop},
    {70, u"CIF/FOB", CodeTable::Freight},
    {70, u"Situação", CodeTable::Situation},
    {71, u"Unidade da Federação do tomador", CodeTable::Uf},
    {71, u"Modelo", CodeTable::Model},
    {71, u"Unidade da Federação do remetente/ destinatário da nota fiscal", CodeTable::Uf},
    {71, u"Modelo da nota fiscal", CodeTable::Model},
    {74, u"Código de Posse dos Itens Inventariados", CodeTable::Possession},
    {74, u"UF do Possuidor/ Proprietário", CodeTable::Uf},
    {74, u"Código de Identificação dos Tipos de Itens Inventariados", CodeTable::ItemType},
    {76, u"Modelo", CodeTable::Model},
    {76, u"CFOP", CodeTable::Cfop},
    {76, u"Unidade da Federação", CodeTable::Uf},
    {76, u"Situação", CodeTable::Situation},
    {77, u"Modelo", CodeTable::Model},
    {77, u"CFOP", CodeTable::Cfop},
    {77, u"Unidade da Federação", CodeTable::Uf},
};

/// A table longer than this shows the codes of the value's group only.
constexpr int LongTable = 40;

/// The record type of the group that holds `row`.
int recordTypeOf(const LayoutTable &table, int row)
{
    // Climbs to the nearest row that starts at column 1, which opens the group; row 0 stops the
    // climb in any case.
    while (row > 0 && table.row(row).ini != 1)
        --row;
    // When the opening row's conteudo is no number, -1 results, which matches no entry of
    // FieldTables, so the field counts as uncoded.
    return table.conteudoNumber(row).value_or(-1);
}

QString line(const FiscalCodes::Code &c)
{
    return c.code + u" - "_s + c.meaning;
}

} // namespace

std::optional<CodeTable> tableOf(int recordType, QStringView campo)
{
    for (const FieldTable &f : FieldTables) {
        // The whole name must match: record 71 has both "Modelo" and "Modelo da nota fiscal",
        // which a prefix test would confuse.
        if (f.recordType == recordType && campo == QStringView(f.campo))
            return f.table;
    }
    return std::nullopt;
}

std::optional<CodeTable> tableOfRow(const LayoutTable &table, int row)
{
    // The range tests come first because table.row(row) is evaluated only if they pass. A row at
    // column 1 holds the record type itself, so it gets no table.
    if (row < 0 || row >= table.rowCount() || table.row(row).ini == 1)
        return std::nullopt;
    return tableOf(recordTypeOf(table, row), table.row(row).campo);
}

std::optional<Help> help(const LayoutTable &table, int row, QStringView value)
{
    const std::optional<CodeTable> t = tableOfRow(table, row);
    if (!t)
        return std::nullopt;
    // The row is known to be in range here, because tableOfRow returned a table for it.
    const int recordType = recordTypeOf(table, row);
    const QString name = FiscalCodes::tableName(*t);
    // Trimming lets a padded value match its code and turns an all-blank one into the empty string
    // tested below.
    const QString code = value.trimmed().toString();

    // The models a record accepts, where the table says.
    std::vector<FiscalCodes::Code> rows;
    // An empty list means either another kind of table or a record without a model list; both fall
    // back to the full table.
    const std::vector<QString> models =
        *t == CodeTable::Model ? FiscalCodes::modelsFor(recordType) : std::vector<QString>{};
    if (!models.empty()) {
        for (const QString &m : models)
            rows.push_back({m, FiscalCodes::meaning(CodeTable::Model, m)});
    } else {
        rows = FiscalCodes::codes(*t);
    }

    Help h;
    const QString meaning = FiscalCodes::meaning(*t, code);
    // Tested against rows, not the whole table, so a model that has a meaning but is missing from
    // this record's list gets the "não aceito" message instead of "não está na tabela".
    const bool accepted = std::any_of(rows.begin(), rows.end(),
                                      [&](const FiscalCodes::Code &c) { return c.code == code; });
    if (code.isEmpty())
        h.value = u"Valor em branco (%1)"_s.arg(name);
    else if (accepted)
        h.value = u"Valor: %1 - %2"_s.arg(code, meaning);
    else if (!meaning.isEmpty())
        h.value =
            u"Valor: %1 - %2 (não aceito no registro %3)"_s.arg(code, meaning).arg(recordType);
    else
        h.value = u"Valor \"%1\": não está na tabela de %2"_s.arg(code, name);

    QStringList lines;
    // The size is taken after any narrowing to the record's models: 40 codes are listed in full,
    // 41 switch to the group view.
    if (qsizetype(rows.size()) <= LongTable) {
        lines << u"%1 - valores aceitos:"_s.arg(name);
        for (const FiscalCodes::Code &c : rows)
            lines << line(c);
    } else {
        // The codes that begin as the value does (CFOP 5...: the sales and
        // other outputs within the state).
        const QString group = code.left(1);
        std::vector<FiscalCodes::Code> shown;
        for (const FiscalCodes::Code &c : rows) {
            // Every string starts with an empty one, so without the isEmpty test a blank value
            // would select the entire table.
            if (!group.isEmpty() && c.code.startsWith(group))
                shown.push_back(c);
        }
        lines << u"%1: %2 códigos; os que começam por \"%3\":"_s.arg(name)
                     .arg(rows.size())
                     .arg(group);
        // A blank value has no group to name, so the title just added is replaced by one giving
        // only the total.
        if (group.isEmpty())
            lines.last() = u"%1: %2 códigos."_s.arg(name).arg(rows.size());
        // The group is capped as well: with 55 matching codes, 40 are listed and the last line
        // reads "… e mais 15".
        const qsizetype limit = qMin<qsizetype>(qsizetype(shown.size()), LongTable);
        for (qsizetype i = 0; i < limit; ++i)
            lines << line(shown[std::size_t(i)]);
        if (qsizetype(shown.size()) > limit)
            lines << u"… e mais %1"_s.arg(qsizetype(shown.size()) - limit);
    }
    h.allowed = lines.join(u'\n');
    return h;
}

} // namespace FieldCodes

} // namespace viewer
