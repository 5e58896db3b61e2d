#pragma once

#include <QString>
#include <QStringView>

#include <vector>

/// The code tables of the fiscal text file (Convênio ICMS 57/95): the
/// federative units, the fiscal operation codes (CFOP), the document models,
/// the situations, the tax situation codes and the codes of records 10, 70
/// and 74. Read-only data compiled into the layout library (data/*.tsv); the
/// file's check, the viewer's help and the demo installation read them from
/// here.
namespace FiscalCodes {

enum class CodeTable
{
    /// The 27 federative units and "EX" (Exterior).
    Uf,
    /// The fiscal operation codes in force.
    Cfop,
    /// Every document model any record accepts; see isModelFor.
    Model,
    /// The situation of the document in records 50, 51, 53, 54, 61, 70, 71
    /// and 76 (N, S, E, X, 2, 4).
    Situation,
    /// The tax situation code (CST) of record 54: origin and taxation.
    Cst,
    /// Record 10 column 124: the agreement version of the file.
    Agreement,
    /// Record 10 column 125: the nature of the operations reported.
    Nature,
    /// Record 10 column 126: the purpose of the file.
    Purpose,
    /// Record 74: who holds the goods.
    Possession,
    /// Record 74 column 127 (this state's layout): the type of the item.
    ItemType,
    /// Record 70: the freight's method (CIF/FOB).
    Freight,
    // Records 55, 60M and 77 have no situation field in this layout.
};

struct Code
{
    QString code;
    QString meaning;
};

/// The rows of table `t`, in code order.
const std::vector<Code> &codes(CodeTable t);

/// What `code` means in table `t`; empty when `code` is not in it.
QString meaning(CodeTable t, QStringView code);

/// True when `code` is in table `t`.
bool contains(CodeTable t, QStringView code);

/// True for the 27 federative units (not "EX").
bool isBrazilianUf(QStringView uf);

/// The Portuguese name of table `t` for messages and help ("Código de
/// Posse").
QString tableName(CodeTable t);

/// True when `model` (as written in the record, such as "01", "1B", "55")
/// is a document model that record type `recordType` (50, 51, 53, 54, 61,
/// 70, 71, 76, 77...) accepts. False for a record type that has no model.
bool isModelFor(int recordType, QStringView model);

/// The models record type `recordType` accepts, in code order; empty for a
/// record type that has no model.
std::vector<QString> modelsFor(int recordType);

} // namespace FiscalCodes
