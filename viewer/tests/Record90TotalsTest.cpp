#include "Record90Totals.h"

#include "FileValidator.h"
#include "LayoutTable.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace viewer;

namespace {

const QString Cnpj = u"28436852000145"_s;
const QString Ie = u"0123456789    "_s;

QString header()
{
    return (u"10"_s + Cnpj + Ie).leftJustified(127, u'A');
}

/// A line of `type`, as long as its layout (only the type matters here).
QString recordOf(const QString &type)
{
    return type.leftJustified(126, u'0');
}

/// A record-90 line: the leading fields, the pairs as written, the number
/// of 90 lines in column 126.
QString r90(const QString &pairs, int lines90 = 1, const QString &leading = Cnpj + Ie)
{
    return (u"90"_s + leading + pairs).leftJustified(125, u' ') + QString::number(lines90);
}

QStringList repeated(const QString &type, int n)
{
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines << recordOf(type);
    return lines;
}

/// A pair of type and count.
QString pair(int type, qint64 count)
{
    return QString::number(type).rightJustified(2, u'0') +
           QString::number(count).rightJustified(8, u'0');
}

} // namespace

class Record90TotalsTest : public QObject
{
    Q_OBJECT

private slots:
    void rewritesTheTotals_data();
    void rewritesTheTotals();
    void oneUndoStepRestoresTheText();
    void refusesWithoutRecord10();
    void knowsWhenNothingChanges();
};

void Record90TotalsTest::rewritesTheTotals_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");

    const QStringList body =
        QStringList{header(), recordOf(u"11"_s)} + repeated(u"74"_s, 2) + repeated(u"75"_s, 2);
    const QString right = r90(pair(74, 2) + pair(75, 2) + pair(99, 7));
    QTest::newRow("no record 90 yet") << body << body + QStringList{right};
    QTest::newRow("wrong counts") << body + QStringList{r90(pair(74, 3) + pair(99, 4))}
                                  << body + QStringList{right};
    QTest::newRow("another taxpayer's CNPJ")
        << body + QStringList{r90(pair(74, 2) + pair(75, 2) + pair(99, 7), 1,
                                  u"11111111111111ISENTO        "_s)}
        << body + QStringList{right};
    // The document of a file that ends with a line end has an empty last line.
    QTest::newRow("file ends with a line end")
        << body + QStringList{r90(pair(74, 1)), QString()} << body + QStringList{right, QString()};
    QTest::newRow("record 90 in the middle goes to the end")
        << QStringList{header(), recordOf(u"11"_s), r90(pair(74, 9)), recordOf(u"74"_s),
                       recordOf(u"75"_s)}
        << QStringList{header(), recordOf(u"11"_s), recordOf(u"74"_s), recordOf(u"75"_s),
                       r90(pair(74, 1) + pair(75, 1) + pair(99, 5))};
    // Types in the layout's order, however the file has them; 60 and 88 are
    // one type each, whatever their subtypes; lines of an unknown type count
    // in the grand total only.
    QTest::newRow("layout order, unknown types")
        << QStringList{header(),           recordOf(u"11"_s), recordOf(u"88"_s), recordOf(u"60M"_s),
                       recordOf(u"60A"_s), recordOf(u"50"_s), recordOf(u"57"_s)}
        << QStringList{
               header(),           recordOf(u"11"_s),
               recordOf(u"88"_s),  recordOf(u"60M"_s),
               recordOf(u"60A"_s), recordOf(u"50"_s),
               recordOf(u"57"_s),  r90(pair(50, 1) + pair(60, 2) + pair(88, 1) + pair(99, 8))};

    // Eight types and the grand total fill one line (9 pairs); nine types
    // need a second line, which carries the grand total; both say 2 in
    // column 126, and the grand total counts both.
    const QStringList eight = {u"50"_s, u"51"_s, u"53"_s, u"54"_s,
                               u"55"_s, u"56"_s, u"61"_s, u"70"_s};
    QStringList eightLines = {header()};
    QString eightPairs;
    for (const QString &type : eight) {
        eightLines << recordOf(type);
        eightPairs += pair(type.toInt(), 1);
    }
    QTest::newRow("nine pairs fit one line")
        << eightLines << eightLines + QStringList{r90(eightPairs + pair(99, 10))};
    const QStringList nineLines = eightLines + QStringList{recordOf(u"71"_s)};
    QTest::newRow("ten pairs wrap to a second line")
        << nineLines + QStringList{r90(pair(99, 10))}
        << nineLines + QStringList{r90(eightPairs + pair(71, 1), 2), r90(pair(99, 12), 2)};
    QTest::newRow("two old lines, one new")
        << eightLines + QStringList{r90(eightPairs, 2), r90(pair(99, 11), 2)}
        << eightLines + QStringList{r90(eightPairs + pair(99, 10))};
}

void Record90TotalsTest::rewritesTheTotals()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    TextDocument doc = TextDocument::fromText(before.join(u'\n'));
    const Record90Totals::Plan plan = Record90Totals::plan(doc, LayoutTable::builtIn());
    QCOMPARE(plan.problem, QString());
    const TextPosition first = Record90Totals::apply(doc, plan);
    QCOMPARE(doc.toPlainText().split(u'\n'), after);
    QCOMPARE(doc.line(first.line).left(2), u"90"_s);
    QVERIFY(Record90Totals::plan(doc, LayoutTable::builtIn()).changesNothing(doc));

    // The whole-file check agrees with every total written.
    QByteArray bytes = doc.toBytes();
    if (!bytes.endsWith("\r\n"))
        bytes += "\r\n";
    const ValidationResult result = FileValidator().validate(bytes);
    for (const Finding &f : result.findings) {
        if (doc.line(f.line - 1).startsWith(u"90"_s) || f.message.contains(u"registro 90"_s) ||
            f.message.contains(u"tipo 99"_s))
            QFAIL(qPrintable(u"linha %1: %2"_s.arg(f.line).arg(f.message)));
    }
}

void Record90TotalsTest::oneUndoStepRestoresTheText()
{
    const QString text =
        QStringList{header(), recordOf(u"74"_s), r90(pair(74, 5)), recordOf(u"75"_s), QString()}
            .join(u'\n');
    TextDocument doc = TextDocument::fromText(text);
    doc.beginGroup();
    Record90Totals::apply(doc, Record90Totals::plan(doc, LayoutTable::builtIn()));
    doc.endGroup();
    QVERIFY(doc.toPlainText() != text);
    QVERIFY(doc.undo());
    QCOMPARE(doc.toPlainText(), text);
    QVERIFY(!doc.canUndo());
}

void Record90TotalsTest::refusesWithoutRecord10()
{
    const QString text = QStringList{recordOf(u"74"_s), r90(pair(74, 5))}.join(u'\n');
    TextDocument doc = TextDocument::fromText(text);
    const Record90Totals::Plan plan = Record90Totals::plan(doc, LayoutTable::builtIn());
    QVERIFY(plan.problem.contains(u"registro 10"_s));
    QVERIFY(plan.lines.isEmpty());
    Record90Totals::apply(doc, plan);
    QCOMPARE(doc.toPlainText(), text);
}

void Record90TotalsTest::knowsWhenNothingChanges()
{
    const QStringList lines = {header(), recordOf(u"74"_s), r90(pair(74, 1) + pair(99, 3)),
                               QString()};
    const TextDocument doc = TextDocument::fromText(lines.join(u'\n'));
    QVERIFY(Record90Totals::plan(doc, LayoutTable::builtIn()).changesNothing(doc));
    // The same lines with a blank missing at the end do change.
    QStringList shorter = lines;
    shorter[2].chop(2);
    shorter[2] += u'1';
    const TextDocument other = TextDocument::fromText(shorter.join(u'\n'));
    QVERIFY(!Record90Totals::plan(other, LayoutTable::builtIn()).changesNothing(other));
}

QTEST_GUILESS_MAIN(Record90TotalsTest)
#include "Record90TotalsTest.moc"
