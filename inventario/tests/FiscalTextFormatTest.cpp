#include "DuvError.h"
#include "ExactDecimal.h"
#include "FiscalTextFormat.h"
#include "LayoutTable.h"
#include "RecordLayout.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace inventario;
using namespace FiscalTextFormat;

class FiscalTextFormatTest : public QObject
{
    Q_OBJECT

private slots:
    void formataNumero_data();
    void formataNumero();
    void exactDecimalReadsWhatWasWritten_data();
    void exactDecimalReadsWhatWasWritten();
    void exactDecimalProducts_data();
    void exactDecimalProducts();
    void formataNumeroRefusesWhatNoFieldHolds_data();
    void formataNumeroRefusesWhatNoFieldHolds();
    void completaBrancos_data();
    void completaBrancos();
    void datas_data();
    void datas();
    void recordLinesTakeTheirWidthsFromTheLayout();
    void recordLinesRefuseWhatBreaksTheLayout_data();
    void recordLinesRefuseWhatBreaksTheLayout();
};

namespace {

// Two records of a made-up layout: widths unlike the real ones, so that a
// width written into the code instead of read from the table shows.
const LayoutTable &smallLayout()
{
    static const LayoutTable table =
        LayoutTable::fromTsv("ordem\tcampo\tconteudo\ttamanho\tini\tfim\tformato\n"
                             "1\tTipo\t74\t2\t1\t2\tN\n"
                             "2\tCódigo\tx\t5\t3\t7\tX\n"
                             "3\tValor\tx\t6\t8\t13\tN\n"
                             "4\tBrancos\tx\t3\t14\t16\tX\n"
                             "1\tTipo\t90\t2\t1\t2\tN\n"
                             "2\tTipo a Ser Totalizado\tx\t2\t3\t4\tN\n"
                             "3\tTotal de Registros\tx\t3\t5\t7\tN\n"
                             "4\tNúmero de Registros Tipo 90\tx\t1\t20\t20\tN\n",
                             u"pequena"_s);
    return table;
}

} // namespace

void FiscalTextFormatTest::recordLinesTakeTheirWidthsFromTheLayout()
{
    const RecordLayout items(smallLayout(), u"74");
    QCOMPARE(items.length(), 16);
    QCOMPARE(RecordLayout::Line(items).text(u"ABCDEFG"_s).number(1.5, 2).blanks().line(),
             u"74ABCDE000150   "_s);
    QCOMPARE(RecordLayout::Line(items).text(u"A"_s).zeros().zeros().line(), u"74A    000000000"_s);

    const RecordLayout totals(smallLayout(), u"90");
    QCOMPARE(RecordLayout::Line(totals)
                 .text(u"74"_s)
                 .number(3)
                 .again(2)
                 .text(u"99"_s)
                 .number(5)
                 .blanksUpTo(4)
                 .text(u"1"_s)
                 .line(),
             u"9074003990051"_s.insert(12, QString(7, u' ')));
}

void FiscalTextFormatTest::recordLinesRefuseWhatBreaksTheLayout_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message");
    QTest::newRow("record not in the table")
        << u"unknown"_s << u"A tabela de leiaute não tem o registro 75."_s;
    QTest::newRow("field left out")
        << u"short"_s << u"Registro 74 do arquivo texto: faltam campos."_s;
    QTest::newRow("field past the last")
        << u"long"_s << u"Registro 74 do arquivo texto: campo além do último."_s;
    QTest::newRow("room already used")
        << u"overrun"_s << u"Registro 90 do arquivo texto: o texto já passou da coluna 5."_s;
    QTest::newRow("field not in the record")
        << u"no field"_s << u"Registro 90 do arquivo texto: não há o campo 9."_s;
    QTest::newRow("negative number") << u"negative"_s
                                     << u"O valor -1.00 não pode ser gravado num campo numérico "
                                        u"do arquivo texto."_s;
}

void FiscalTextFormatTest::recordLinesRefuseWhatBreaksTheLayout()
{
    QFETCH(QString, what);
    QFETCH(QString, message);
    try {
        if (what == u"unknown"_s) {
            RecordLayout(smallLayout(), u"75");
        } else if (what == u"short"_s || what == u"long"_s || what == u"negative"_s) {
            const RecordLayout items(smallLayout(), u"74");
            RecordLayout::Line line(items);
            line.text(u"A"_s).number(what == u"negative"_s ? -1 : 1);
            if (what == u"long"_s)
                line.blanks().blanks();
            line.line();
        } else {
            const RecordLayout totals(smallLayout(), u"90");
            RecordLayout::Line line(totals);
            if (what == u"overrun"_s)
                line.text(u"74"_s).number(1).blanksUpTo(3);
            else
                line.again(9);
        }
        QFAIL("no error");
    } catch (const DuvError &error) {
        QCOMPARE(error.message(), message);
    }
}

void FiscalTextFormatTest::formataNumero_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("quantity 12.5") << 3 << 13 << 12.5 << u"0000000012500"_s;
    QTest::newRow("value 12.5 x 3.10") << 2 << 13 << 12.5 * 3.10 << u"0000000003875"_s;
    QTest::newRow("unit value 3.10") << 2 << 14 << 3.10 << u"00000000000310"_s;
    QTest::newRow("0.285 truncates to 28") << 2 << 14 << 0.285 << u"00000000000028"_s;
    QTest::newRow("zero") << 0 << 8 << 0.0 << u"00000000"_s;
    QTest::newRow("negative zero") << 2 << 5 << -0.0 << u"00000"_s;
    QTest::newRow("CNPJ of 14 digits") << 0 << 14 << 12345678000195.0 << u"12345678000195"_s;
    QTest::newRow("fraction dropped without decimals") << 0 << 5 << 123.99 << u"00123"_s;
    QTest::newRow("10 billion loses its leading digit")
        << 3 << 13 << 10000000000.0 << u"0000000000000"_s;
    QTest::newRow("12345678901.5 keeps the rightmost 13")
        << 3 << 13 << 12345678901.5 << u"2345678901500"_s;
    QTest::newRow("beyond 1e15 still plain digits") << 3 << 13 << 4e15 << u"0000000000000"_s;
    QTest::newRow("1e20 plain digits") << 0 << 8 << 1e20 << u"00000000"_s;
    // Decimals that a double holds a little below themselves.
    QTest::newRow("0.59 is 59") << 2 << 14 << 0.59 << u"00000000000059"_s;
    QTest::newRow("2.01 is 201") << 2 << 14 << 2.01 << u"00000000000201"_s;
    QTest::newRow("147.42 is 14742") << 2 << 14 << 147.42 << u"00000000014742"_s;
    QTest::newRow("94.817 is 94817") << 3 << 13 << 94.817 << u"0000000094817"_s;
    QTest::newRow("1.005 keeps 100") << 2 << 5 << 1.005 << u"00100"_s;
}

void FiscalTextFormatTest::formataNumero()
{
    QFETCH(int, decimals);
    QFETCH(int, width);
    QFETCH(double, number);
    QFETCH(QString, text);
    QCOMPARE(FormataNumero(decimals, width, number), text);
}

void FiscalTextFormatTest::exactDecimalReadsWhatWasWritten_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("text");        // with "," and 2 places at least
    QTest::addColumn<QString>("thousandths"); // truncatedDigits(3)
    QTest::newRow("0,59") << u"0,59"_s << u"0,59"_s << u"590"_s;
    QTest::newRow("point") << u" 147.42 "_s << u"147,42"_s << u"147420"_s;
    QTest::newRow("zeros around") << u"+0012,5000"_s << u"12,50"_s << u"12500"_s;
    QTest::newRow("negative") << u"-3,1"_s << u"-3,10"_s << u"3100"_s;
    QTest::newRow("minus zero") << u"-0,000"_s << u"0,00"_s << u"0"_s;
    QTest::newRow("past the places") << u"0,0009"_s << u"0,0009"_s << u"0"_s;
    QTest::newRow("exponent") << u"1,5E3"_s << u"1500,00"_s << u"1500000"_s;
    QTest::newRow("negative exponent") << u"25e-3"_s << u"0,025"_s << u"25"_s;
    QTest::newRow("20 digits") << u"12345678901234567890,123"_s << u"12345678901234567890,123"_s
                               << u"12345678901234567890123"_s;
    QTest::newRow("no number") << u"12a"_s << QString() << QString();
    QTest::newRow("both marks") << u"1.234,5"_s << QString() << QString();
    QTest::newRow("two points") << u"1.2.3"_s << QString() << QString();
    QTest::newRow("empty") << u"  "_s << QString() << QString();
    QTest::newRow("sign alone") << u"-"_s << QString() << QString();
    QTest::newRow("exponent without digits") << u"1E"_s << QString() << QString();
    QTest::newRow("huge exponent") << u"1E999999999"_s << QString() << QString();
}

void FiscalTextFormatTest::exactDecimalReadsWhatWasWritten()
{
    QFETCH(QString, written);
    QFETCH(QString, text);
    QFETCH(QString, thousandths);
    const std::optional<ExactDecimal> number = ExactDecimal::parse(written);
    QCOMPARE(number.has_value(), !text.isNull());
    if (!number)
        return;
    QCOMPARE(number->text(u',', 2), text);
    QCOMPARE(number->truncatedDigits(3), thousandths);
}

void FiscalTextFormatTest::exactDecimalProducts_data()
{
    // Doubles as the store holds them (each the one nearest its decimal),
    // and their products written out by hand.
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("product");
    QTest::addColumn<int>("significant");
    QTest::newRow("192 x 0,59") << 192.0 << 0.59 << u"113.28"_s << 5;
    QTest::newRow("94,817 x 8,52") << 94.817 << 8.52 << u"807.84084"_s << 8;
    QTest::newRow("0,1 x 0,7") << 0.1 << 0.7 << u"0.07"_s << 1;
    QTest::newRow("3 x 1,15") << 3.0 << 1.15 << u"3.45"_s << 3;
    QTest::newRow("zero") << 0.0 << 12.5 << u"0"_s << 0;
    QTest::newRow("999999999999,999 x 9999999999999,99")
        << 999999999999.999 << 9999999999999.99 << u"9999999999999980000000000.00001"_s << 30;
}

void FiscalTextFormatTest::exactDecimalProducts()
{
    QFETCH(double, quantity);
    QFETCH(double, value);
    QFETCH(QString, product);
    QFETCH(int, significant);
    const ExactDecimal exact =
        *ExactDecimal::fromDouble(quantity) * *ExactDecimal::fromDouble(value);
    QCOMPARE(exact.text(), product);
    QCOMPARE(exact.significantDigits(), significant);
    QCOMPARE(exact, *ExactDecimal::parse(product));
}

void FiscalTextFormatTest::formataNumeroRefusesWhatNoFieldHolds_data()
{
    QTest::addColumn<double>("number");
    QTest::newRow("negative") << -1.5;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
}

void FiscalTextFormatTest::formataNumeroRefusesWhatNoFieldHolds()
{
    QFETCH(double, number);
    QVERIFY_THROWS_EXCEPTION(DuvError, FormataNumero(2, 13, number));
}

void FiscalTextFormatTest::completaBrancos_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("result");
    QTest::newRow("padded") << u"Ação"_s << 6 << u"Ação  "_s;
    QTest::newRow("exact") << u"123456789"_s << 9 << u"123456789"_s;
    QTest::newRow("cut when longer") << u"RAZÃO SOCIAL MUITO LONGA"_s << 5 << u"RAZÃO"_s;
    QTest::newRow("empty") << QString() << 2 << u"  "_s;
}

void FiscalTextFormatTest::completaBrancos()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, result);
    QCOMPARE(CompletaBrancos(text, width), result);
}

void FiscalTextFormatTest::datas_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lastDay");
    QTest::newRow("31 December 2004") << QDate(2004, 12, 31) << u"20041231"_s << u"20041231"_s;
    QTest::newRow("February of a leap year") << QDate(2004, 2, 1) << u"20040201"_s << u"20040229"_s;
    QTest::newRow("February of 2005") << QDate(2005, 2, 1) << u"20050201"_s << u"20050228"_s;
    QTest::newRow("30-day month") << QDate(2006, 4, 15) << u"20060415"_s << u"20060430"_s;
    QTest::newRow("January") << QDate(2008, 1, 9) << u"20080109"_s << u"20080131"_s;
}

void FiscalTextFormatTest::datas()
{
    QFETCH(QDate, date);
    QFETCH(QString, text);
    QFETCH(QString, lastDay);
    QCOMPARE(DataAAAAMMDD(date), text);
    QCOMPARE(DataAAAAMMDD(UltimoDiaMes(date)), lastDay);
}

QTEST_APPLESS_MAIN(FiscalTextFormatTest)
#include "FiscalTextFormatTest.moc"
