#include "TaxIds.h"

#include <QStringList>

#include <array>
#include <initializer_list>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

// The state registrations, each by the rule its state publishes. The rules
// are collected by the national registry of interstate operations (Sintegra,
// "Conferência de Inscrições Estaduais": the page "Verificação dos dígitos de
// todas as inscrições estaduais" and one "Roteiro de crítica da inscrição
// estadual" per state); MG's also in its own circular on the routine.
//
//  UF  digits  rule (weights left to right)                         example
//  AC  13      "01"; DV1 4,3,2,9..2 mod 11; DV2 5,4,3,2,9..2         0100482300112
//  AL  9       "24"; 9..2, (S*10) mod 11, 10 -> 0                    240000048
//  AP  9       "03"; p/d by range of the 8 digits; p + 9..2 mod 11   030123459
//  AM  9       9..2; S < 11: 11 - S; else mod 11                     999999990
//  BA  8/9     mod 10 or 11 by the 1st (8) / 2nd (9) digit; DV2 first 12345663
//  CE  9       9..2 mod 11, 10/11 -> 0                               060000015
//  DF  13      "07", "08" (2020), "09"; as AC                        0730000100109
//  ES  9       9..2 mod 11                                           999999990
//  GO  9       10/11/20-29 (15 earlier); 9..2 mod 11                  109876547
//  MA  9       "12"; 9..2 mod 11                                     120000385
//  MT  11      3,2,9..2 mod 11 (shorter numbers padded with zeros)    00130000019
//  MS  9       "28" (or "50"); 9..2 mod 11, 11 - r > 9 -> 0          283123451 (computed)
//  MG  13      DV1 1,2 alternating over 12 digits (0 after the
//              municipality), sum of the product digits; DV2
//              3,2,11..2 mod 11                                      0623079040081
//  PA  9       "15", "75"-"79" (2024); 9..2 mod 11                    159999995, 750000023
//  PB  9       9..2 mod 11, 10/11 -> 0                               060000015
//  PR  10      DV1 3,2,7..2; DV2 4,3,2,7..2; mod 11                  1234567850
//  PE  9       e-Fisco: DV1 8..2, DV2 9..2, mod 11                   032141840
//      14      old: 5..1,9..2, 11 - r, above 9 minus 10              18100100000049
//  PI  9       9..2 mod 11, 10/11 -> 0                               012345679
//  RN  9/10    "20"; 9..2 / 10..2, (S*10) mod 11, 10 -> 0            200400401
//  RS  10      2,9..2 mod 11, 10/11 -> 0                             2243658792
//  RJ  8       2,7..2 mod 11                                         99999993
//  RO  14      6..2,9..2, 11 - r, 10/11 -> minus 10                  00000000625213
//      9       old: municipality + 5 digits (6..2) + DV              101625213
//  RR  9       "24"; 1..8, S mod 9                                   240066281
//  SC  9       9..2 mod 11                                           251040852
//  SP  12      DV1 (9th) 1,3..8,10; DV2 (12th) 3,2,10..2; last digit
//              of the remainder                                      110042490114
//      P + 12  rural: P, 8 digits, DV (1,3..8,10), 3 digits          P011004243002
//  SE  9       9..2 mod 11, 10/11 -> 0                               271234563
//  TO  11      3rd-4th 01/02/03/99, DV over digits 1,2,5..10 (9..2)   29010227836
//      9       9..2 mod 11                                           290022789 (computed)

namespace TaxIds {

namespace {

bool allDigits(QStringView s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return !s.isEmpty();
}

bool oneRepeatedDigit(QStringView s)
{
    for (QChar c : s)
        if (c != s.front())
            return false;
    return true;
}

int digit(QStringView s, qsizetype i)
{
    return s.at(i).unicode() - u'0';
}

/// The sum of the digits of `s` from `from`, each times its weight.
int weighted(QStringView s, std::initializer_list<int> weights, qsizetype from = 0)
{
    int sum = 0;
    qsizetype i = from;
    for (int w : weights)
        sum += digit(s, i++) * w;
    return sum;
}

/// Weights n, n-1, ..., 2.
std::vector<int> descending(int n)
{
    std::vector<int> w;
    for (int i = n; i >= 2; --i)
        w.push_back(i);
    return w;
}

int weighted(QStringView s, const std::vector<int> &weights, qsizetype from = 0)
{
    int sum = 0;
    qsizetype i = from;
    for (int w : weights)
        sum += digit(s, i++) * w;
    return sum;
}

/// The usual rule: remainder 0 or 1 gives 0, otherwise 11 - remainder.
int mod11(int sum)
{
    const int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
}

/// 11 - remainder, with 10 and 11 giving 0.
int mod11Zero(int sum)
{
    const int d = 11 - sum % 11;
    return d >= 10 ? 0 : d;
}

/// 11 - remainder, with 10 and 11 giving 0 and 1.
int mod11Minus10(int sum)
{
    const int d = 11 - sum % 11;
    return d >= 10 ? d - 10 : d;
}

bool dvIs(QStringView s, qsizetype at, int dv)
{
    return digit(s, at) == dv;
}

// Each rule gets the digits in the state's own length and says Valid,
// WrongFormat or WrongCheckDigit.
using R = IeResult;

R result(bool formatOk, bool digitsOk)
{
    return !formatOk ? R::WrongFormat : digitsOk ? R::Valid : R::WrongCheckDigit;
}

R acOrDf(QStringView s, bool formatOk)
{
    const int d1 = mod11(weighted(s, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    const int d2 = mod11(weighted(s, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    return result(formatOk, dvIs(s, 11, d1) && dvIs(s, 12, d2));
}

R df(QStringView s)
{
    // SEFAZ-DF: the numbers beginning with 07 ran out and new ones begin
    // with 08 (from September 2020), then 09.
    const QStringView prefix = s.first(2);
    return acOrDf(s, prefix == u"07" || prefix == u"08" || prefix == u"09");
}

R pa(QStringView s)
{
    // SEFA-PA: numbers beginning with 15 ran out; new registrations begin
    // with 75 from 7 October 2024. 76 to 79, not issued yet, are accepted
    // too, so that the next ranges are not refused.
    const QStringView prefix = s.first(2);
    const bool format = prefix == u"15" || (prefix >= u"75" && prefix <= u"79");
    return result(format, dvIs(s, 8, mod11(weighted(s, descending(9)))));
}

/// 8 digits and one check digit by the usual rule, weights 9..2.
R plain9(QStringView s, QStringView prefix = {})
{
    return result(s.startsWith(prefix), dvIs(s, 8, mod11(weighted(s, descending(9)))));
}

R plain9Zero(QStringView s)
{
    return result(true, dvIs(s, 8, mod11Zero(weighted(s, descending(9)))));
}

R al(QStringView s)
{
    // SEFAZ-AL's own routine no longer restricts the third digit (the kind
    // of company, once 0, 3, 5, 7 or 8): registrations with other digits
    // are in its register.
    const bool format = s.startsWith(u"24");
    int d = weighted(s, descending(9)) * 10 % 11;
    if (d == 10)
        d = 0;
    return result(format, dvIs(s, 8, d));
}

R ap(QStringView s)
{
    const int number = s.first(8).toInt();
    int p = 0;
    int dd = 0;
    if (number >= 3000001 && number <= 3017000) {
        p = 5;
    } else if (number >= 3017001 && number <= 3019022) {
        p = 9;
        dd = 1;
    }
    int d = 11 - (p + weighted(s, descending(9))) % 11;
    if (d == 10)
        d = 0;
    else if (d == 11)
        d = dd;
    return result(s.startsWith(u"03"), dvIs(s, 8, d));
}

R am(QStringView s)
{
    const int sum = weighted(s, descending(9));
    const int d = sum < 11 ? 11 - sum : mod11(sum);
    return result(true, dvIs(s, 8, d));
}

R ba(QStringView s)
{
    // The digit that chooses the modulus: the first of 8 digits, the
    // second of 9. The second check digit (the last) is computed first.
    const qsizetype n = s.size();
    const QChar chooser = n == 8 ? s.at(0) : s.at(1);
    const bool modulus10 = QStringView(u"0123458").contains(chooser);
    const qsizetype base = n - 2;
    auto dv = [&](int sum) {
        if (modulus10) {
            const int r = sum % 10;
            return r == 0 ? 0 : 10 - r;
        }
        return mod11(sum);
    };
    const int d2 = dv(weighted(s, descending(int(base) + 1)));
    // The first check digit weighs the base digits base+2..3 and the second
    // check digit 2.
    int sum1 = 0;
    const std::vector<int> w = descending(int(base) + 2);
    for (qsizetype i = 0; i < base; ++i)
        sum1 += digit(s, i) * w[size_t(i)];
    sum1 += d2 * 2;
    const int d1 = dv(sum1);
    return result(true, dvIs(s, base, d1) && dvIs(s, base + 1, d2));
}

R go(QStringView s)
{
    // Sintegra's roteiro for GO: AB is 10, 11 or 20 to 29; remainder 0 or 1
    // gives 0. Its earlier edition also gave 15 and, for remainder 1 in the
    // range 10103105-10119997, the digit 1: registrations issued then are
    // still accepted.
    const QStringView prefix = s.first(2);
    const bool format =
        prefix == u"10" || prefix == u"11" || prefix == u"15" || (prefix.front() == u'2');
    const int number = s.first(8).toInt();
    const int r = weighted(s, descending(9)) % 11;
    const int d = r < 2 ? 0 : 11 - r;
    const bool oldRange = r == 1 && number >= 10103105 && number <= 10119997;
    // 11094402 is a published exception: both 0 and 1 are right.
    const bool ok =
        dvIs(s, 8, d) || (oldRange && dvIs(s, 8, 1)) || (number == 11094402 && digit(s, 8) <= 1);
    return result(format, ok);
}

R ms(QStringView s)
{
    const int r = weighted(s, descending(9)) % 11;
    int d = r == 0 ? 0 : 11 - r;
    if (d > 9)
        d = 0;
    // The state's routine names the prefix 28; registrations beginning with
    // 50 (a later range) are accepted by the public validators and kept.
    return result(s.startsWith(u"28") || s.startsWith(u"50"), dvIs(s, 8, d));
}

R mg(QStringView s)
{
    // First digit: a 0 after the municipality's three digits, weights 1, 2
    // alternating, the digits of the products added.
    QString worked = s.first(3).toString() + u'0' + s.sliced(3, 8).toString();
    int sum = 0;
    for (qsizetype i = 0; i < worked.size(); ++i) {
        const int product = digit(worked, i) * (i % 2 == 0 ? 1 : 2);
        sum += product / 10 + product % 10;
    }
    const int d1 = (10 - sum % 10) % 10;
    const int d2 = mod11(weighted(s, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
    return result(true, dvIs(s, 11, d1) && dvIs(s, 12, d2));
}

R pr(QStringView s)
{
    const int d1 = mod11(weighted(s, {3, 2, 7, 6, 5, 4, 3, 2}));
    const int d2 = mod11(weighted(s, {4, 3, 2, 7, 6, 5, 4, 3, 2}));
    return result(true, dvIs(s, 8, d1) && dvIs(s, 9, d2));
}

R pe(QStringView s)
{
    if (s.size() == 9) {
        const int d1 = mod11(weighted(s, descending(8)));
        const int d2 = mod11(weighted(s, descending(9)));
        return result(true, dvIs(s, 7, d1) && dvIs(s, 8, d2));
    }
    const int d = mod11Minus10(weighted(s, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2}));
    return result(true, dvIs(s, 13, d));
}

R rn(QStringView s)
{
    const qsizetype n = s.size();
    int d = weighted(s, descending(int(n))) * 10 % 11;
    if (d == 10)
        d = 0;
    return result(s.startsWith(u"20"), dvIs(s, n - 1, d));
}

R rs(QStringView s)
{
    return result(true, dvIs(s, 9, mod11Zero(weighted(s, {2, 9, 8, 7, 6, 5, 4, 3, 2}))));
}

R rj(QStringView s)
{
    return result(true, dvIs(s, 7, mod11(weighted(s, {2, 7, 6, 5, 4, 3, 2}))));
}

R ro(QStringView s)
{
    if (s.size() == 14)
        return result(
            true, dvIs(s, 13, mod11Minus10(weighted(s, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}))));
    // The old form: the municipality (3 digits), the company (5) and the
    // check digit of the company's digits.
    return result(true, dvIs(s, 8, mod11Minus10(weighted(s, {6, 5, 4, 3, 2}, 3))));
}

R rr(QStringView s)
{
    return result(s.startsWith(u"24"), dvIs(s, 8, weighted(s, {1, 2, 3, 4, 5, 6, 7, 8}) % 9));
}

R spIndustry(QStringView s)
{
    const int d1 = weighted(s, {1, 3, 4, 5, 6, 7, 8, 10}) % 11 % 10;
    const int d2 = weighted(s, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}) % 11 % 10;
    return result(true, dvIs(s, 8, d1) && dvIs(s, 11, d2));
}

R spRural(QStringView digits12)
{
    const int d = weighted(digits12, {1, 3, 4, 5, 6, 7, 8, 10}) % 11 % 10;
    return result(true, dvIs(digits12, 8, d));
}

R to(QStringView s)
{
    if (s.size() == 9)
        return plain9(s);
    const QStringView kind = s.sliced(2, 2);
    const bool format = kind == u"01" || kind == u"02" || kind == u"03" || kind == u"99";
    const int sum = digit(s, 0) * 9 + digit(s, 1) * 8 + weighted(s, {7, 6, 5, 4, 3, 2}, 4);
    return result(format, dvIs(s, 10, mod11(sum)));
}

struct StateRule
{
    char16_t uf[3];
    /// The lengths of its registrations, in digits.
    std::array<qsizetype, 2> lengths;
    R (*check)(QStringView);
    /// How a message names the length.
    const char16_t *lengthText;
};

const StateRule Rules[] = {
    {u"AC", {13, 0}, [](QStringView s) { return acOrDf(s, s.startsWith(u"01")); }, u"13 dígitos"},
    {u"AL", {9, 0}, al, u"9 dígitos"},
    {u"AM", {9, 0}, am, u"9 dígitos"},
    {u"AP", {9, 0}, ap, u"9 dígitos"},
    {u"BA", {8, 9}, ba, u"8 ou 9 dígitos"},
    {u"CE", {9, 0}, plain9Zero, u"9 dígitos"},
    {u"DF", {13, 0}, df, u"13 dígitos"},
    {u"ES", {9, 0}, [](QStringView s) { return plain9(s); }, u"9 dígitos"},
    {u"GO", {9, 0}, go, u"9 dígitos"},
    {u"MA", {9, 0}, [](QStringView s) { return plain9(s, u"12"); }, u"9 dígitos"},
    {u"MG", {13, 0}, mg, u"13 dígitos"},
    {u"MS", {9, 0}, ms, u"9 dígitos"},
    {u"MT",
     {11, 0},
     [](QStringView s) {
         return result(true, dvIs(s, 10, mod11(weighted(s, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2}))));
     },
     u"11 dígitos"},
    {u"PA", {9, 0}, pa, u"9 dígitos"},
    {u"PB", {9, 0}, plain9Zero, u"9 dígitos"},
    {u"PE", {9, 14}, pe, u"9 dígitos (ou 14 na forma antiga)"},
    {u"PI", {9, 0}, plain9Zero, u"9 dígitos"},
    {u"PR", {10, 0}, pr, u"10 dígitos"},
    {u"RJ", {8, 0}, rj, u"8 dígitos"},
    {u"RN", {9, 10}, rn, u"9 ou 10 dígitos"},
    {u"RO", {14, 9}, ro, u"14 dígitos (ou 9 na forma antiga)"},
    {u"RR", {9, 0}, rr, u"9 dígitos"},
    {u"RS", {10, 0}, rs, u"10 dígitos"},
    {u"SC", {9, 0}, [](QStringView s) { return plain9(s); }, u"9 dígitos"},
    {u"SE", {9, 0}, plain9Zero, u"9 dígitos"},
    {u"SP", {12, 0}, spIndustry, u"12 dígitos (ou P e 12 dígitos na de produtor rural)"},
    {u"TO", {11, 9}, to, u"11 ou 9 dígitos"},
};

const StateRule *ruleOf(QStringView uf)
{
    for (const StateRule &rule : Rules)
        if (uf == QStringView(rule.uf))
            return &rule;
    return nullptr;
}

/// The more telling of two failures.
R worse(R a, R b)
{
    auto rank = [](R r) {
        switch (r) {
        case R::WrongCheckDigit:
            return 3;
        case R::WrongFormat:
            return 2;
        default:
            return 1;
        }
    };
    return rank(a) >= rank(b) ? a : b;
}

} // namespace

bool isValidCnpj(QStringView s)
{
    if (s.size() != 14 || !allDigits(s) || oneRepeatedDigit(s))
        return false;
    const int d1 = mod11(weighted(s, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    const int d2 = mod11(weighted(s, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    return dvIs(s, 12, d1) && dvIs(s, 13, d2);
}

bool isValidCpf(QStringView s)
{
    if (s.size() != 11 || !allDigits(s) || oneRepeatedDigit(s))
        return false;
    const int d1 = mod11(weighted(s, descending(10)));
    const int d2 = mod11(weighted(s, descending(11)));
    return dvIs(s, 9, d1) && dvIs(s, 10, d2);
}

bool isValidCpfIn14(QStringView s)
{
    return s.size() == 14 && s.startsWith(u"000") && isValidCpf(s.sliced(3));
}

IeResult checkStateRegistration(QStringView uf, QStringView ie)
{
    const StateRule *rule = ruleOf(uf);
    const QStringView s = ie.trimmed();
    if (s.isEmpty())
        return rule ? R::Empty : R::UnknownUf;
    if (s.compare(u"ISENTO", Qt::CaseInsensitive) == 0)
        return R::Isento;
    if (!rule)
        return R::UnknownUf;

    if (uf == u"SP" && (s.front() == u'P' || s.front() == u'p')) {
        const QStringView rest = s.sliced(1);
        if (!allDigits(rest))
            return R::NotDigits;
        if (rest.size() != 12)
            return R::WrongLength;
        return spRural(rest);
    }
    if (!allDigits(s))
        return R::NotDigits;

    // Try each length of the state, the number cut from zeros that only pad
    // it to the field (or, for MT, whose rule pads shorter numbers, padded).
    std::optional<R> found;
    for (qsizetype length : rule->lengths) {
        if (length == 0)
            continue;
        QString padded;
        QStringView candidate;
        if (s.size() == length) {
            candidate = s;
        } else if (s.size() > length) {
            const QStringView padding = s.first(s.size() - length);
            if (!oneRepeatedDigit(padding) || padding.front() != u'0')
                continue;
            candidate = s.last(length);
        } else if (uf == u"MT") {
            padded = QString(length - s.size(), u'0') + s.toString();
            candidate = padded;
        } else {
            continue;
        }
        const R r = rule->check(candidate);
        if (r == R::Valid)
            return r;
        found = found ? worse(*found, r) : r;
    }
    return found.value_or(R::WrongLength);
}

QString ieResultText(IeResult r, QStringView uf)
{
    const StateRule *rule = ruleOf(uf);
    const QString name = uf.toString();
    switch (r) {
    case R::Valid:
    case R::Isento:
        return {};
    case R::Empty:
        return u"inscrição estadual em branco (use \"ISENTO\" quando não houver)"_s;
    case R::NotDigits:
        return u"a inscrição estadual deve ter só algarismos, sem pontos nem traços, ou ser "
               u"\"ISENTO\""_s;
    case R::WrongLength:
        return rule ? u"número de dígitos errado: a inscrição estadual de %1 tem %2"_s.arg(
                          name, QString::fromUtf16(rule->lengthText))
                    : u"UF \"%1\" desconhecida"_s.arg(name);
    case R::WrongFormat:
        return u"a inscrição estadual não tem a forma das de %1 (prefixo ou faixa)"_s.arg(name);
    case R::WrongCheckDigit:
        return u"dígito verificador errado para %1"_s.arg(name);
    case R::UnknownUf:
        return u"UF \"%1\" desconhecida: não é possível conferir a inscrição estadual"_s.arg(name);
    }
    return {};
}

} // namespace TaxIds
