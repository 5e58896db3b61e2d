#include "RecordLinks.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace viewer;

namespace {

QByteArray blankLine(const QByteArray &type, int width)
{
    QByteArray line(width, '0');
    line.replace(0, type.size(), type);
    return line;
}

QByteArray with(QByteArray line, int column, const QByteArray &text)
{
    line.replace(column - 1, text.size(), text);
    return line;
}

// The records the rules read, their keys at the layout's columns.
QByteArray r50(const QByteArray &series = "1  ", const QByteArray &rate = "1800",
               const QByteArray &base = "0000000010000")
{
    QByteArray l = blankLine("50", 269);
    l = with(l, 3, "28436852000145");
    l = with(l, 41, "01");
    l = with(l, 43, series);
    l = with(l, 46, "000123");
    l = with(l, 52, "5102");
    l = with(l, 70, base);
    return with(l, 122, rate);
}

QByteArray r54(const QByteArray &item, const QByteArray &code = "P1            ",
               const QByteArray &series = "1  ", const QByteArray &base = "000000010000")
{
    QByteArray l = blankLine("54", 154);
    l = with(l, 3, "28436852000145");
    l = with(l, 17, "01");
    l = with(l, 19, series);
    l = with(l, 22, "000123");
    l = with(l, 28, "5102");
    l = with(l, 35, item);
    l = with(l, 38, code);
    l = with(l, 87, base);
    return with(l, 123, "1800");
}

QByteArray r60(char sub, const QByteArray &day = "20051201")
{
    QByteArray l = blankLine("60", 126);
    l[2] = sub;
    l = with(l, 4, day);
    l = with(l, 12, "ECF0000000000000001 ");
    if (sub == 'D')
        l = with(l, 32, "P1            ");
    return l;
}

QByteArray r70(const QByteArray &number = "000007")
{
    return with(with(blankLine("70", 150), 3, "28436852000145"), 46, number);
}

QByteArray r71(const QByteArray &number = "000007")
{
    return with(with(blankLine("71", 126), 3, "28436852000145"), 46, number);
}

QByteArray r74(const QByteArray &code = "P1            ",
               const QByteArray &quantity = "0000000012500",
               const QByteArray &value = "0000000003875", const QByteArray &unit = "00000000000310")
{
    QByteArray l = blankLine("74", 146);
    l = with(l, 11, code);
    l = with(l, 25, quantity);
    l = with(l, 38, value);
    l = with(l, 51, "1");
    return with(l, 128, unit);
}

QByteArray r75(const QByteArray &code = "P1            ",
               const QByteArray &validity = "2005120120051231")
{
    return with(with(blankLine("75", 146), 3, validity), 19, code);
}

struct Line
{
    int type;
    QByteArray bytes;
};

ValidationResult check(const QList<QByteArray> &lines)
{
    RecordLinks links;
    qint64 n = 0;
    for (const QByteArray &line : lines)
        links.add(++n, line.left(2).toInt(), line);
    return links.finish();
}

} // namespace

class RecordLinksTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanFileGivesNothing();
    void faults_data();
    void faults();
    void repeatsPointAtTheFirstOfTheirRun_data();
    void repeatsPointAtTheFirstOfTheirRun();
    void everyRuleIsListed();
    void limitsKeepTheFirstLines();
    void aFullListLeavesTheSameFindings_data();
    void aFullListLeavesTheSameFindings();
};

void RecordLinksTest::cleanFileGivesNothing()
{
    const ValidationResult result =
        check({r50(), r54("001"), r54("002", "P2            ", "1  ", "000000000000"), r60('M'),
               r60('A'), r60('D'), r70(), r71(), r74(), r75(), r75("P2            ")});
    QStringList messages;
    for (const Finding &f : result.findings)
        messages << f.rule + u": "_s + f.message;
    QCOMPARE(messages, QStringList());
    QCOMPARE(result.errors + result.warnings, 0);
}

void RecordLinksTest::faults_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<qint64>("line");
    QTest::addColumn<qint64>("otherLine");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<QString>("message");

    // The series compared as written: "1" and "001" are two series.
    QTest::newRow("VINCULO-54-50")
        << QList<QByteArray>{r50(), r54("001", "P1            ", "001"), r75()} << qint64(2)
        << qint64(1) << qint64(19) << qint64(21)
        << u"Registro 54 sem registro 50 correspondente: a linha 1 é do "
           u"mesmo documento, mas a série é \"1\", aqui \"001\"."_s;
    QTest::newRow("VINCULO-54-50 no document")
        << QList<QByteArray>{r54("001"), r75()} << qint64(1) << qint64(0) << qint64(3) << qint64(31)
        << u"Registro 54 sem registro 50 correspondente (mesmo CNPJ"_s;
    QByteArray r51 = blankLine("51", 139);
    r51 = with(with(with(with(r51, 3, "28436852000145"), 41, "1  "), 44, "000124"), 50, "5102");
    QTest::newRow("VINCULO-51-50")
        << QList<QByteArray>{r50(), r51} << qint64(2) << qint64(0) << qint64(3) << qint64(53)
        << u"Registro 51 sem registro 50 correspondente"_s;
    QByteArray r53 = with(r50(), 1, "53").left(126);
    r53 = with(r53, 52, "6102");
    QTest::newRow("VINCULO-53-50")
        << QList<QByteArray>{r50(), r53} << qint64(2) << qint64(1) << qint64(52) << qint64(55)
        << u"o CFOP é \"5102\", aqui \"6102\""_s;
    QTest::newRow("VINCULO-60-60M")
        << QList<QByteArray>{r60('M'), r60('A', "20051202")} << qint64(2) << qint64(1) << qint64(4)
        << qint64(31) << u"o 60M da linha 1"_s;
    QTest::newRow("VINCULO-60-60M none") << QList<QByteArray>{r60('A')} << qint64(1) << qint64(0)
                                         << qint64(4) << qint64(31) << u"sem registro 60M antes"_s;
    QTest::newRow("VINCULO-71-70")
        << QList<QByteArray>{r70(), r71("000008")} << qint64(2) << qint64(0) << qint64(3)
        << qint64(51) << u"Registro 71 sem registro 70 correspondente"_s;
    QTest::newRow("VINCULO-PRODUTO-75") << QList<QByteArray>{r74()} << qint64(1) << qint64(0)
                                        << qint64(11) << qint64(24) << u"sem registro 75"_s;
    QTest::newRow("VINCULO-75-SEM-USO")
        << QList<QByteArray>{r74(), r75(), r75("P2            ")} << qint64(3) << qint64(0)
        << qint64(19) << qint64(32) << u"nenhum registro 54, 60D, 74 ou 77 usa"_s;
    QTest::newRow("SOMA-54-BASE-50")
        << QList<QByteArray>{r50(), r54("001"), r54("002", "P1            ", "1  ", "000000000001"),
                             r75()}
        << qint64(1) << qint64(2) << qint64(70) << qint64(82)
        << u"Base de cálculo do ICMS 100,00, mas a soma"_s;
    QTest::newRow("VALOR-74") << QList<QByteArray>{r74("P1            ", "0000000012500",
                                                       "0000000003890"),
                                                   r75()}
                              << qint64(1) << qint64(0) << qint64(38) << qint64(50)
                              << u"Valor da mercadoria 38,90, mas quantidade × valor unitário dá "
                                 u"38,75"_s;
    // A unit value with more decimals, cut to two when written (3,1008 is
    // written 3,10), gives a value the written ones do not: no fault.
    QTest::newRow("VALOR-74 from a longer unit value, no fault")
        << QList<QByteArray>{r74("P1            ", "0000000012500", "0000000003876"), r75()}
        << qint64(0) << qint64(0) << qint64(0) << qint64(0) << QString();
    QTest::newRow("DUPLICADO-50") << QList<QByteArray>{r50(), r50()} << qint64(2) << qint64(1)
                                  << qint64(3) << qint64(55) << u"Registro 50 repetido"_s;
    QTest::newRow("DUPLICADO-54-ITEM")
        << QList<QByteArray>{r50("1  ", "1800", "0000000020000"), r54("001"), r54("001"), r75()}
        << qint64(3) << qint64(2) << qint64(35) << qint64(37) << u"Item 001 repetido"_s;
    QTest::newRow("DUPLICADO-74") << QList<QByteArray>{r74(), r74(), r75()} << qint64(2)
                                  << qint64(1) << qint64(11) << qint64(24)
                                  << u"Registro 74 repetido"_s;
    QTest::newRow("DUPLICADO-75") << QList<QByteArray>{r74(), r75(),
                                                       r75("P1            ", "2005121520060115")}
                                  << qint64(3) << qint64(2) << qint64(3) << qint64(32)
                                  << u"Registro 75 repetido"_s;
    QTest::newRow("ORDEM-TIPOS") << QList<QByteArray>{r54("001"), r50(), r75()} << qint64(2)
                                 << qint64(1) << qint64(1) << qint64(2)
                                 << u"Registro 50 fora de ordem: a linha 1 já é do tipo 54"_s;
    QTest::newRow("ORDEM-75-CODIGO")
        << QList<QByteArray>{r74(), r74("P0            "), r75(), r75("P0            ")}
        << qint64(4) << qint64(3) << qint64(19) << qint64(32) << u"fora da ordem dos códigos"_s;
}

void RecordLinksTest::faults()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(qint64, line);
    QFETCH(qint64, otherLine);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(QString, message);
    const QString rule = QString::fromLatin1(QTest::currentDataTag()).section(u' ', 0, 0);
    const ValidationResult result = check(lines);
    if (line == 0) {
        QCOMPARE(result.errors + result.warnings, 0);
        return;
    }
    QCOMPARE(result.findings.size(), std::size_t(1));
    const Finding &f = result.findings.front();
    QCOMPARE(f.rule, rule);
    QCOMPARE(f.line, line);
    QCOMPARE(f.otherLine, otherLine);
    QCOMPARE(f.first, first);
    QCOMPARE(f.last, last);
    QVERIFY2(f.message.contains(message), qPrintable(f.message));
    Severity severity = Severity::Erro;
    for (const RecordLinks::LinkRule &r : RecordLinks::rules()) {
        if (QStringView(r.id) == rule)
            severity = r.severity;
    }
    QCOMPARE(f.severity, severity);
    QCOMPARE(result.errors + result.warnings, 1);
}

void RecordLinksTest::repeatsPointAtTheFirstOfTheirRun_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QStringList>("found"); // rule, line and other line of each finding
    // Two documents, interleaved: each repeat names the first of its own.
    QTest::newRow("records 50") << QList<QByteArray>{r50(), r50("2  "), r50(), r50("2  "), r50()}
                                << QStringList{u"DUPLICADO-50 3>1"_s, u"DUPLICADO-50 4>2"_s,
                                               u"DUPLICADO-50 5>1"_s};
    QTest::newRow("items of records 54")
        << QList<QByteArray>{r50("1  ", "1800", "0000000030000"), r54("001"), r54("001"),
                             r54("001"), r75()}
        << QStringList{u"DUPLICADO-54-ITEM 3>2"_s, u"DUPLICADO-54-ITEM 4>2"_s};
}

void RecordLinksTest::repeatsPointAtTheFirstOfTheirRun()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QStringList, found);
    QStringList got;
    for (const Finding &f : check(lines).findings)
        got << u"%1 %2>%3"_s.arg(f.rule).arg(f.line).arg(f.otherLine);
    got.sort();
    QCOMPARE(got, found);
}

void RecordLinksTest::everyRuleIsListed()
{
    QStringList ids;
    for (const RecordLinks::LinkRule &r : RecordLinks::rules()) {
        QVERIFY(r.id && r.why && r.source);
        QVERIFY(!ids.contains(QString::fromUtf16(r.id)));
        ids << QString::fromUtf16(r.id);
    }
    QVERIFY(ids.contains(u"VINCULO-54-50"_s));
}

void RecordLinksTest::limitsKeepTheFirstLines()
{
    // Codes without record 75, found at the end, and records out of
    // order, found on the way: the list keeps the first lines of both.
    RecordLinks links({3, 5});
    qint64 n = 0;
    for (int i = 0; i < 10; ++i)
        links.add(++n, 74, r74(QByteArray::number(100 + i).leftJustified(14, ' ')));
    links.add(++n, 54, r54("001"));
    const ValidationResult result = links.finish();
    QCOMPARE(result.errors, 10 + 1 + 1 + 1); // ten codes, the 54's code, its 50, its order
    QCOMPARE(result.listedErrors, 3);
    QList<qint64> lines;
    for (const Finding &f : result.findings)
        lines << f.line;
    QCOMPARE(lines, (QList<qint64>{1, 2, 3}));
}

void RecordLinksTest::aFullListLeavesTheSameFindings_data()
{
    QTest::addColumn<QList<qint64>>("theirs"); // lines of the rest's erros, a full list
    QTest::newRow("before the links' findings") << QList<qint64>{1, 1, 1};
    QTest::newRow("among them") << QList<qint64>{1, 2, 4};
    QTest::newRow("on one line with them") << QList<qint64>{3, 3, 3};
    QTest::newRow("after them") << QList<qint64>{20, 21, 22};
}

void RecordLinksTest::aFullListLeavesTheSameFindings()
{
    // Told that the rest of the check lists no more erros, the links keep
    // fewer findings, but the merged list and the counts stay the same.
    QFETCH(QList<qint64>, theirs);
    const auto run = [&](bool told) {
        RecordLinks links({3, 5});
        ValidationResult result;
        for (const qint64 line : theirs)
            result.findings.push_back({line, 1, 2, u"Tipo"_s, u"x"_s, Severity::Erro, u"R"_s, 0});
        result.errors = result.listedErrors = theirs.size();
        qint64 n = 0;
        for (int i = 0; i < 10; ++i)
            links.add(++n, 74, r74(QByteArray::number(100 + i).leftJustified(14, ' ')));
        links.add(++n, 54, r54("001"));
        if (told)
            links.listFull(Severity::Erro, theirs.back());
        links.finish(result);
        QList<std::tuple<qint64, QString, QString>> listed;
        for (const Finding &f : result.findings)
            listed << std::tuple(f.line, f.rule, f.message);
        return std::tuple(listed, result.errors, result.listedErrors);
    };
    QCOMPARE(run(true), run(false));
}

QTEST_GUILESS_MAIN(RecordLinksTest)
#include "RecordLinksTest.moc"
