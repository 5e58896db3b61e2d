#include "CheckDigits.h"

#include <iterator>

namespace CheckDigits {

namespace {

QString withDigit(const QString &digits, int maxWeight)
{
    return digits + QChar(u'0' + mod11(digits, maxWeight));
}

} // namespace

int mod11(const QString &digits, int maxWeight)
{
    int sum = 0;
    int weight = 2;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        sum += digits.at(i).digitValue() * weight;
        weight = weight == maxWeight ? 2 : weight + 1;
    }
    const int rest = sum % 11;
    return rest < 2 ? 0 : 11 - rest;
}

QString cnpj(const QString &base12)
{
    return withDigit(withDigit(base12, 9), 9);
}

QString cpf(const QString &base9)
{
    return withDigit(withDigit(base9, 11), 11);
}

QString stateRegistration(const QString &base13)
{
    static constexpr int Weights[] = {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    for (qsizetype i = 0; i < base13.size() && i < qsizetype(std::size(Weights)); ++i)
        sum += base13.at(i).digitValue() * Weights[i];
    int digit = 11 - sum % 11;
    if (digit > 9)
        digit -= 10;
    return base13 + QChar(u'0' + digit);
}

} // namespace CheckDigits
