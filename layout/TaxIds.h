#pragma once

#include <QString>
#include <QStringView>

/// The check digits of the Brazilian tax registrations written in the fiscal
/// text file: the CNPJ, the CPF and the state registration (inscrição
/// estadual) of each of the 27 federative units. Pure functions, Qt Core
/// only; the state rules and their sources are listed in TaxIds.cpp and in
/// docs/inscricoes-estaduais.md.
namespace TaxIds {

/// True when `digits` is exactly 14 decimal digits whose two check digits
/// (modulo 11, weights 5..2,9..2 and 6..2,9..2) are right. A number of one
/// repeated digit (all zeros included) is not valid here: a caller whose
/// field allows zeros (a foreign partner) checks that before.
bool isValidCnpj(QStringView digits);

/// True when `digits` is exactly 11 decimal digits whose two check digits
/// (modulo 11, weights 10..2 and 11..2) are right; one repeated digit is
/// not valid.
bool isValidCpf(QStringView digits);

/// A CPF written in a 14-wide CNPJ field: three leading zeros and a valid
/// CPF. False for anything else (also for a valid CNPJ).
bool isValidCpfIn14(QStringView digits);

/// What the check of a state registration found.
enum class IeResult
{
    Valid,
    /// "ISENTO": no registration, which the layout allows.
    Isento,
    /// Only blanks.
    Empty,
    /// Something other than decimal digits (beyond the forms a state allows,
    /// such as SP's rural "P").
    NotDigits,
    /// Digits, but not as many as the state's registration has.
    WrongLength,
    /// The right length but a prefix, range or letter the state does not use.
    WrongFormat,
    WrongCheckDigit,
    /// `uf` is not one of the 27 federative units.
    UnknownUf
};

/// Checks the state registration `ie`, as written in a 14-wide field (left
/// or right aligned; blanks around it are trimmed here; punctuation is not
/// accepted), by the published rule of the federative unit `uf` (two
/// capital letters, such as "SP"): its length, fixed prefixes or ranges and
/// check digits. Leading zeros that only pad the number to the field's
/// width are accepted.
IeResult checkStateRegistration(QStringView uf, QStringView ie);

/// A short Portuguese phrase for a message about `r`, naming what the state
/// `uf` expects, such as "dígito verificador errado para MG". Empty for
/// Valid and Isento.
QString ieResultText(IeResult r, QStringView uf);

} // namespace TaxIds
