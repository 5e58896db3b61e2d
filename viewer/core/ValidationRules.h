#pragma once

#include "FileValidator.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace viewer {

/// One rule of the whole-file check: what a finding of the check names in
/// its `rule`.
struct ValidationRule
{
    QString id; // short and stable: "CNPJ-DV", "PERIODO-10"
    Severity severity = Severity::Erro;
    QString records; // the records it applies to: "10, 90", "todos"
    QString message; // the finding's text, with %1... for what the line holds
    QString why;     // why it is an erro or an aviso
    QString source;  // the document and item the rule comes from
};

/// The table of the check's rules, read once from the data compiled into
/// the viewer's core (data/rules.tsv), then the rules between records
/// (RecordLinks::rules()): one row per rule. The check takes each
/// finding's severity and message from here; the viewer's help and the
/// developers' list (docs/regras-de-validacao.md) show the same rows.
namespace ValidationRules {

/// Every rule, in the order of the table.
const std::vector<ValidationRule> &all();

/// The rule `id`; nullptr when the table has none.
const ValidationRule *find(QStringView id);

/// The rule `id`, which the check's code names and the table must hold
/// (a test makes sure of it); a missing one ends the program.
const ValidationRule &rule(QStringView id);

} // namespace ValidationRules

} // namespace viewer
