#include "TaxIds.h"

#include <QTest>

using namespace Qt::StringLiterals;
using TaxIds::IeResult;

Q_DECLARE_METATYPE(IeResult)

class TaxIdsTest : public QObject
{
    Q_OBJECT

private slots:
    void cnpjAndCpf_data();
    void cnpjAndCpf();
    void stateRegistration_data();
    void stateRegistration();
    void oneDigitOff_data();
    void oneDigitOff();
    void messages();
};

void TaxIdsTest::cnpjAndCpf_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("valid");
    QTest::newRow("cnpj valid") << u"cnpj"_s << u"11222333000181"_s << true;
    QTest::newRow("cnpj first digit off") << u"cnpj"_s << u"11222333000191"_s << false;
    QTest::newRow("cnpj second digit off") << u"cnpj"_s << u"11222333000182"_s << false;
    QTest::newRow("cnpj body digit off") << u"cnpj"_s << u"11222333100181"_s << false;
    QTest::newRow("cnpj zeros") << u"cnpj"_s << u"00000000000000"_s << false;
    QTest::newRow("cnpj one digit repeated") << u"cnpj"_s << u"11111111111111"_s << false;
    QTest::newRow("cnpj short") << u"cnpj"_s << u"1122233300018"_s << false;
    QTest::newRow("cnpj letter") << u"cnpj"_s << u"1122233300018A"_s << false;
    QTest::newRow("cnpj punctuated") << u"cnpj"_s << u"11.222.333/0001-81"_s << false;
    QTest::newRow("cpf valid") << u"cpf"_s << u"52998224725"_s << true;
    QTest::newRow("cpf second digit off") << u"cpf"_s << u"52998224726"_s << false;
    QTest::newRow("cpf first digit off") << u"cpf"_s << u"52998224735"_s << false;
    QTest::newRow("cpf repeated") << u"cpf"_s << u"11111111111"_s << false;
    QTest::newRow("cpf in 14 valid") << u"cpf14"_s << u"00052998224725"_s << true;
    QTest::newRow("cpf in 14 off") << u"cpf14"_s << u"00052998224726"_s << false;
    QTest::newRow("cpf in 14 not padded with zeros") << u"cpf14"_s << u"10052998224725"_s << false;
    QTest::newRow("cnpj is not a cpf in 14") << u"cpf14"_s << u"11222333000181"_s << false;
}

void TaxIdsTest::cnpjAndCpf()
{
    QFETCH(QString, kind);
    QFETCH(QString, number);
    QFETCH(bool, valid);
    const bool got = kind == u"cnpj"_s  ? TaxIds::isValidCnpj(number)
                     : kind == u"cpf"_s ? TaxIds::isValidCpf(number)
                                        : TaxIds::isValidCpfIn14(number);
    QCOMPARE(got, valid);
}

namespace {

struct Example
{
    const char *row;
    const char16_t *uf;
    const char16_t *ie;
};

// One valid registration per form: the state's published example, or one
// computed by hand from its rule where the row says so.
const Example Examples[] = {
    {"AC published", u"AC", u"0100482300112"},
    {"AL published", u"AL", u"240000048"},
    // Any third digit: SEFAZ-AL's routine no longer limits the kind of company.
    {"AL third digit 1 computed", u"AL", u"241000009"},
    {"AP published", u"AP", u"030123459"},
    {"AM published", u"AM", u"999999990"},
    {"BA 8 digits modulo 10 published", u"BA", u"12345663"},
    {"BA 8 digits modulo 11 computed", u"BA", u"61234557"},
    {"BA 9 digits computed", u"BA", u"100000306"},
    {"BA 9 digits modulo 10 published (SEFAZ-BA)", u"BA", u"123456748"},
    {"BA 9 digits modulo 11 published (SEFAZ-BA)", u"BA", u"162345651"},
    {"CE published", u"CE", u"060000015"},
    {"DF published", u"DF", u"0730000100109"},
    {"DF prefix 08 computed", u"DF", u"0800000100120"},
    {"ES published", u"ES", u"999999990"},
    {"GO published", u"GO", u"109876547"},
    {"GO range 20-29 computed", u"GO", u"201234564"},
    {"MA published", u"MA", u"120000385"},
    {"MT published", u"MT", u"00130000019"},
    {"MS computed", u"MS", u"283123451"},
    {"MS prefix 50 computed", u"MS", u"501234560"},
    {"MG published", u"MG", u"0623079040081"},
    {"PA published", u"PA", u"159999995"},
    {"PA prefix 75 published example", u"PA", u"750000023"},
    {"PB published", u"PB", u"060000015"},
    {"PR published", u"PR", u"1234567850"},
    {"PE e-Fisco published", u"PE", u"032141840"},
    {"PE old form published", u"PE", u"18100100000049"},
    {"PI computed", u"PI", u"012345679"},
    {"RN 9 digits published", u"RN", u"200400401"},
    {"RN 10 digits published", u"RN", u"2000400400"},
    {"RS published", u"RS", u"2243658792"},
    {"RJ published", u"RJ", u"99999993"},
    {"RO new form published", u"RO", u"00000000625213"},
    {"RO old form published", u"RO", u"101625213"},
    {"RR published", u"RR", u"240066281"},
    {"RR second published example", u"RR", u"240017556"},
    {"RR third published example", u"RR", u"240034290"},
    {"SC published", u"SC", u"251040852"},
    {"SP published", u"SP", u"110042490114"},
    {"SP rural published", u"SP", u"P011004243002"},
    {"SE published", u"SE", u"271234563"},
    {"TO 11 digits published", u"TO", u"29010227836"},
    {"TO 9 digits computed", u"TO", u"290022789"},
};

} // namespace

void TaxIdsTest::stateRegistration_data()
{
    QTest::addColumn<QString>("uf");
    QTest::addColumn<QString>("ie");
    QTest::addColumn<IeResult>("expected");
    for (const Example &e : Examples)
        QTest::newRow(e.row) << QString::fromUtf16(e.uf) << QString::fromUtf16(e.ie)
                             << IeResult::Valid;

    QTest::newRow("left aligned in the field") << u"SP"_s << u"110042490114  "_s << IeResult::Valid;
    QTest::newRow("right aligned in the field")
        << u"MG"_s << u" 0623079040081"_s << IeResult::Valid;
    QTest::newRow("padded with zeros to 14") << u"SC"_s << u"00000251040852"_s << IeResult::Valid;
    QTest::newRow("MT shorter, padded by its rule") << u"MT"_s << u"130000019"_s << IeResult::Valid;
    QTest::newRow("isento") << u"SP"_s << u"ISENTO"_s << IeResult::Isento;
    QTest::newRow("isento with blanks") << u"RJ"_s << u"ISENTO        "_s << IeResult::Isento;
    QTest::newRow("isento for abroad") << u"EX"_s << u"ISENTO"_s << IeResult::Isento;
    QTest::newRow("blanks") << u"SP"_s << u"              "_s << IeResult::Empty;
    QTest::newRow("letters") << u"SP"_s << u"11004249O114"_s << IeResult::NotDigits;
    QTest::newRow("punctuation") << u"SP"_s << u"110.042.490.114"_s << IeResult::NotDigits;
    QTest::newRow("SP rural with a letter") << u"SP"_s << u"P0110042430X2"_s << IeResult::NotDigits;
    QTest::newRow("P is rural only in SP") << u"MG"_s << u"P011004243002"_s << IeResult::NotDigits;
    QTest::newRow("SP 11 digits") << u"SP"_s << u"11004249011"_s << IeResult::WrongLength;
    QTest::newRow("SP rural 11 digits") << u"SP"_s << u"P01100424300"_s << IeResult::WrongLength;
    QTest::newRow("RJ 9 digits, not padding") << u"RJ"_s << u"199999993"_s << IeResult::WrongLength;
    QTest::newRow("AC without 01") << u"AC"_s << u"0200482300112"_s << IeResult::WrongFormat;
    QTest::newRow("AL without 24") << u"AL"_s << u"250000048"_s << IeResult::WrongFormat;
    QTest::newRow("DF prefix 06") << u"DF"_s << u"0630000100109"_s << IeResult::WrongFormat;
    QTest::newRow("PA prefix 16") << u"PA"_s << u"169999995"_s << IeResult::WrongFormat;
    QTest::newRow("MS prefix 29") << u"MS"_s << u"292909575"_s << IeResult::WrongFormat;
    QTest::newRow("GO prefix") << u"GO"_s << u"129876547"_s << IeResult::WrongFormat;
    QTest::newRow("GO prefix 30") << u"GO"_s << u"309876547"_s << IeResult::WrongFormat;
    QTest::newRow("TO kind of company") << u"TO"_s << u"29050227836"_s << IeResult::WrongFormat;
    QTest::newRow("unknown UF") << u"XX"_s << u"110042490114"_s << IeResult::UnknownUf;
    QTest::newRow("EX has no registration") << u"EX"_s << u"110042490114"_s << IeResult::UnknownUf;
}

void TaxIdsTest::stateRegistration()
{
    QFETCH(QString, uf);
    QFETCH(QString, ie);
    QFETCH(IeResult, expected);
    QCOMPARE(TaxIds::checkStateRegistration(uf, ie), expected);
}

void TaxIdsTest::oneDigitOff_data()
{
    QTest::addColumn<QString>("uf");
    QTest::addColumn<QString>("ie");
    for (const Example &e : Examples) {
        // The last digit (a check digit in every form but SP's rural one,
        // checked below) one up.
        QString ie = QString::fromUtf16(e.ie);
        if (ie.startsWith(u'P'))
            continue;
        const int last = ie.back().digitValue();
        ie.back() = QChar(u'0' + (last + 1) % 10);
        QTest::newRow(e.row) << QString::fromUtf16(e.uf) << ie;
    }
    // Forms whose check digit is not the last one.
    QTest::newRow("SP first check digit") << u"SP"_s << u"110042491114"_s;
    QTest::newRow("SP rural check digit") << u"SP"_s << u"P011004244002"_s;
    QTest::newRow("MG first check digit") << u"MG"_s << u"0623079040091"_s;
    QTest::newRow("BA first check digit") << u"BA"_s << u"12345673"_s;
    QTest::newRow("PR body digit") << u"PR"_s << u"1234667850"_s;
}

void TaxIdsTest::oneDigitOff()
{
    QFETCH(QString, uf);
    QFETCH(QString, ie);
    QCOMPARE(TaxIds::checkStateRegistration(uf, ie), IeResult::WrongCheckDigit);
}

void TaxIdsTest::messages()
{
    QCOMPARE(TaxIds::ieResultText(IeResult::WrongCheckDigit, u"MG"),
             u"dígito verificador errado para MG"_s);
    QVERIFY(TaxIds::ieResultText(IeResult::WrongLength, u"SP").contains(u"12 dígitos"_s));
    QVERIFY(TaxIds::ieResultText(IeResult::Valid, u"SP").isEmpty());
    QVERIFY(!TaxIds::ieResultText(IeResult::UnknownUf, u"XX").isEmpty());
}

QTEST_APPLESS_MAIN(TaxIdsTest)
#include "TaxIdsTest.moc"
