#include "DuvError.h"
#include "FiscalTextFormat.h"
#include "LayoutTable.h"
#include "RecordLayout.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace FiscalTextFormat;

class FiscalTextFormatTest : public QObject
{
    Q_OBJECT

private slots:
    void formataNumero_data();
    void formataNumero();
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
}

void FiscalTextFormatTest::formataNumero()
{
    QFETCH(int, decimals);
    QFETCH(int, width);
    QFETCH(double, number);
    QFETCH(QString, text);
    QCOMPARE(FormataNumero(decimals, width, number), text);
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
