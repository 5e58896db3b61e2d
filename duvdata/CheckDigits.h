#pragma once

#include <QString>

/// The check digits of Brazilian registration numbers, as the demo
/// installation computes them so that its numbers pass the checks of
/// programs that verify them. Every function takes and gives decimal digits
/// only.
namespace CheckDigits {

/// The check digit modulo 11 over `digits`, with weights 2, 3, ... from the
/// right, starting again at 2 after `maxWeight`; a remainder below 2 gives 0.
int mod11(const QString &digits, int maxWeight);

/// The CNPJ of 14 digits: the 12 given and its two check digits.
QString cnpj(const QString &base12);
/// The CPF of 11 digits: the 9 given and its two check digits.
QString cpf(const QString &base9);
/// Pernambuco's state registration of 14 digits: the 13 given and its check
/// digit (weights 5, 4, 3, 2, 1, 9, 8, ... 2 from the left; 11 minus the
/// remainder, less 10 when above 9).
QString stateRegistration(const QString &base13);

} // namespace CheckDigits
