/*
 * Pins down the built-in table of record layouts and the code that searches, walks, reads and
 * writes it. The expected shape of the table stands in Groups, and the first tests compare the
 * table with it and check the marker rows, column positions and texts that the look-ups depend on.
 * Later tests look rows up by key, move a LayoutCursor over the same table, and send tables
 * through fromTsv and toTsv, malformed ones included. Rows count from 0 in the LayoutTable calls
 * but from 1 in Groups, in the look-up data and in the rowText messages. The tests share no
 * changing state, so each can run alone.
 */
#include "LayoutCursor.h"
#include "LayoutTable.h"

#include "DuvError.h"
#include "Windows1252.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace viewer;

namespace {

/// One record layout of the built-in table: its keys, its rows (numbered
/// from 1 in table order) and its last column.
struct Group
{
    // Plain Latin-1 literals keep the struct usable in a constexpr array; the tests wrap them in
    // QLatin1StringView to compare them with the table's strings.
    const char *tipo;
    const char *subtipo; // "" where the record has none
    int detalhe;         // -1 where the record has none
    int firstRow;
    int rowCount;
    // The fim of the group's last row, which is also the length of the record in characters: 127
    // for record 10.
    int lastColumn;
};

// The groups are contiguous, so each firstRow is the previous firstRow plus its rowCount: 1 + 13 =
// 14, 14 + 8 = 22. A row added to the table shifts the firstRow of the groups after it, the totals
// 748 and 749, and the row indexes written into the tests below. 88/80/0 stands here twice because
// the table holds that group twice.
constexpr Group Groups[] = {
    {"10", "", -1, 1, 13, 127},     {"11", "", -1, 14, 8, 126},     {"50", "", -1, 22, 33, 269},
    {"51", "", -1, 55, 15, 139},    {"53", "", -1, 70, 15, 126},    {"54", "", -1, 85, 21, 154},
    {"55", "", -1, 106, 13, 126},   {"56", "", -1, 119, 14, 126},   {"60", "M", -1, 133, 17, 170},
    {"60", "A", -1, 150, 7, 126},   {"60", "D", -1, 157, 11, 126},  {"61", "", -1, 168, 19, 147},
    {"70", "", -1, 187, 21, 155},   {"71", "", -1, 208, 18, 126},   {"74", "", -1, 226, 13, 146},
    {"75", "", -1, 239, 14, 146},   {"76", "", -1, 253, 30, 238},   {"77", "", -1, 283, 22, 166},
    {"88", "10", 0, 305, 8, 24},    {"88", "10", 10, 313, 12, 166}, {"88", "10", 20, 325, 8, 128},
    {"88", "10", 30, 333, 12, 178}, {"88", "10", 40, 345, 11, 97},  {"88", "15", 0, 356, 7, 42},
    {"88", "20", 0, 363, 9, 47},    {"88", "25", 0, 372, 9, 68},    {"88", "30", 0, 381, 9, 64},
    {"88", "30", 10, 390, 7, 33},   {"88", "35", 0, 397, 16, 152},  {"88", "35", 10, 413, 11, 95},
    {"88", "35", 11, 424, 14, 126}, {"88", "35", 12, 438, 9, 58},   {"88", "35", 20, 447, 19, 175},
    {"88", "35", 30, 466, 6, 41},   {"88", "60", 0, 472, 14, 86},   {"88", "60", 10, 486, 9, 54},
    {"88", "61", 0, 495, 16, 107},  {"88", "74", 0, 511, 9, 39},    {"88", "77", 0, 520, 12, 77},
    {"88", "78", 0, 532, 10, 53},   {"88", "80", 0, 542, 17, 164},  {"88", "80", 0, 559, 17, 164},
    {"88", "80", 1, 576, 17, 164},  {"88", "80", 2, 593, 17, 164},  {"88", "80", 10, 610, 15, 158},
    {"88", "82", 0, 625, 17, 164},  {"88", "82", 1, 642, 17, 164},  {"88", "82", 2, 659, 17, 164},
    {"88", "82", 10, 676, 15, 158}, {"88", "85", 0, 691, 8, 67},    {"88", "85", 10, 699, 10, 93},
    {"88", "85", 20, 709, 8, 67},   {"88", "85", 30, 717, 10, 93},  {"88", "89", 0, 727, 16, 193},
    {"90", "", -1, 743, 6, 126},
};

// Ends in mid-sentence because the text fills the 150 characters a description may have.
// Completing the sentence would break the comparison with the eight rows that carry it.
const QString Observacao =
    u"Seqüencial relacionando este registro ao registro Tipo 88, Subtipo 89, Detalhe 00, "
    u"campo 06, onde serão feitas as anotações diversas, especialmente as"_s;

// Gives a row as one line of text, used both for failure messages and to compare whole rows. A
// NULL shows as \N, so it stays distinct from an empty text. With a three-digit row number the
// prefix, as in "row 542: ", is nine characters long, which is what mid(9) cuts off where two
// groups are compared.
QString rowText(const LayoutTable &table, int row)
{
    QStringList values;
    // Turning the counter into a Column relies on the enumerators running from 0 without gaps up
    // to ColumnCount.
    for (int c = 0; c < LayoutTable::ColumnCount; ++c)
        values << (table.isNull(row, LayoutTable::Column(c))
                       ? u"\\N"_s
                       : table.text(row, LayoutTable::Column(c)));
    // arg() works on the literal prefix before the values are joined on, so a percent sign in a
    // description is never taken for a placeholder.
    return u"row %1: "_s.arg(row + 1) + values.join(u" | "_s);
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot whose name ends in _data fills
// the rows for the slot of the same name without the ending. A renamed test must take its _data
// slot with it.
class LayoutTableTest : public QObject
{
    Q_OBJECT

private slots:
    void builtInHasEveryGroupInOrder();
    void markerRowsReadAsTheyShould();
    void columnsFollowEachOtherInEveryGroup();
    void textsFitTheirColumnsAndTheFile();
    void specialRowsKeepTheirOddValues();
    void keyLookUps_data();
    void keyLookUps();
    void markerKeysCountAsDocumented();
    void lookUpByNamedKey();
    void cursorMovesAsADatasetDoes();
    void readsTheTabSeparatedForm();
    void refusesMalformedData_data();
    void refusesMalformedData();
    void parsesWholeNumbers_data();
    void parsesWholeNumbers();
};

// Walks Groups and the table side by side. expectedRow carries the row where the next group must
// begin, so a gap, an overlap or a swapped group fails at the first group affected.
void LayoutTableTest::builtInHasEveryGroupInOrder()
{
    const LayoutTable &table = LayoutTable::builtIn();
    QCOMPARE(table.rowCount(), 748);
    int expectedRow = 1;
    for (const Group &g : Groups) {
        const int first = g.firstRow - 1;
        QCOMPARE(first + 1, expectedRow);
        expectedRow += g.rowCount;
        const LayoutRow &tipo = table.row(first);
        QVERIFY2(tipo.campo == u"Tipo"_s && tipo.conteudo == QLatin1StringView(g.tipo),
                 qPrintable(rowText(table, first)));
        // For record 10, first is 0 and last is 0 + 13 - 1 = 12. The group's end is asked for from
        // its first row and its width from its last, so neither call may depend on starting at one
        // particular row.
        const int last = first + g.rowCount - 1;
        QCOMPARE(table.groupLastRow(first), last);
        QCOMPARE(int(table.row(last).fim), g.lastColumn);
        QCOMPARE(table.groupLastColumn(last), g.lastColumn);
        // Tests the first character of the literal, so the "" of a record without a subtype skips
        // the check.
        if (*g.subtipo) {
            // Record 60 has its subtype right after the type, while record 88 puts the record
            // number in between. The subtype of 60/M is thus in row 133 + 1 = 134 and that of
            // 88/10/0 in row 305 + 2 = 307.
            const int subtipoRow = first + (g.detalhe < 0 ? 1 : 2);
            QCOMPARE(table.row(subtipoRow).campo, u"Subtipo"_s);
            QCOMPARE(table.row(subtipoRow).conteudo, QLatin1StringView(g.subtipo));
        }
        // Zero is a real detail number, so the test is for -1 and not for zero. The table holds
        // the number without padding, "0" and not "00".
        if (g.detalhe >= 0) {
            QCOMPARE(table.row(first + 3).campo, u"Detalhe"_s);
            QCOMPARE(table.row(first + 3).conteudo, QString::number(g.detalhe));
        }
    }
    // One past the last row: 748 rows counted from 1.
    QCOMPARE(expectedRow, 749);
    QCOMPARE(int(std::size(Groups)), 55);
}

// Checks the exact position and format of the rows that identify a record: type, subtype, record
// number and detail. These are the rows by which a record line is matched to its group.
void LayoutTableTest::markerRowsReadAsTheyShould()
{
    const LayoutTable &table = LayoutTable::builtIn();
    int tipoRows = 0;
    for (int r = 0; r < table.rowCount(); ++r) {
        const LayoutRow &row = table.row(r);
        const bool isTipo = row.campo == u"Tipo"_s;
        // ini 1 if and only if the row is a "Tipo" row: the locator relies on it.
        QVERIFY2(isTipo == (row.ini == 1), qPrintable(rowText(table, r)));
        if (!isTipo)
            continue;
        ++tipoRows;
        // The type must also read as a number, besides being two characters long, so a value such
        // as "6A" would fail here.
        QVERIFY2(row.ordem == 1 && row.tamanho == 2 && row.fim == 2 && row.formato == u"N"_s &&
                     row.conteudo.size() == 2 && parseWholeNumber(row.conteudo),
                 qPrintable(rowText(table, r)));
        // All three groups of record 60 have their one-letter subtype in column 3, where record 88
        // has its nine-digit record number.
        if (row.conteudo == u"60"_s) {
            const LayoutRow &sub = table.row(r + 1);
            QVERIFY2(sub.ordem == 2 && sub.campo == u"Subtipo"_s && sub.tamanho == 1 &&
                         sub.ini == 3 && sub.fim == 3 && sub.formato == u"X"_s,
                     qPrintable(rowText(table, r + 1)));
        }
        if (row.conteudo == u"88"_s) {
            const LayoutRow &number = table.row(r + 1);
            const LayoutRow &sub = table.row(r + 2);
            const LayoutRow &detail = table.row(r + 3);
            QVERIFY2(number.campo == u"Número do Registro"_s && number.tamanho == 9 &&
                         number.ini == 3 && number.fim == 11 && number.formato == u"N"_s,
                     qPrintable(rowText(table, r + 1)));
            QVERIFY2(sub.campo == u"Subtipo"_s && sub.tamanho == 2 && sub.ini == 12 &&
                         sub.fim == 13 && sub.formato == u"N"_s && sub.conteudo.size() == 2,
                     qPrintable(rowText(table, r + 2)));
            // conteudoNumber gives an optional, and the && tests it before it is dereferenced.
            // Printing the number and comparing it with the text also rules out padding: "00"
            // could never equal a printed number.
            QVERIFY2(detail.campo == u"Detalhe"_s && detail.tamanho == 2 && detail.ini == 14 &&
                         detail.fim == 15 && detail.formato == u"N"_s &&
                         table.conteudoNumber(r + 3) &&
                         QString::number(*table.conteudoNumber(r + 3)) == detail.conteudo,
                     qPrintable(rowText(table, r + 3)));
        }
    }
    QCOMPARE(tipoRows, 55);
}

// Checks the arithmetic of the columns, which count from 1 with both ends included: a field of
// size 2 at column 1 ends at 1 + 2 - 1 = 2.
void LayoutTableTest::columnsFollowEachOtherInEveryGroup()
{
    const LayoutTable &table = LayoutTable::builtIn();
    for (int r = 0; r < table.rowCount(); ++r) {
        const LayoutRow &row = table.row(r);
        QVERIFY2(row.tamanho > 0 && row.fim == row.ini + row.tamanho - 1,
                 qPrintable(rowText(table, r)));
        // A row at column 1 opens a group and has no predecessor to follow. The skip also keeps
        // the first row of the table from asking for row -1 below.
        if (row.ini == 1)
            continue;
        const LayoutRow &previous = table.row(r - 1);
        QVERIFY2(row.ordem == previous.ordem + 1, qPrintable(rowText(table, r)));
        QVERIFY2(row.fim > previous.fim, qPrintable(rowText(table, r)));
        // No gaps, except the columns record 90 leaves to further totals.
        const bool record90Gap =
            row.campo == u"Número de Registros Tipo 90"_s && previous.fim == 40 && row.ini == 126;
        // Record 90 jumps from column 40 to column 126, and the exception names both ends of that
        // jump, so a gap elsewhere still fails.
        QVERIFY2(row.ini == previous.fim + 1 || record90Gap, qPrintable(rowText(table, r)));
    }
}

// Checks the texts of the table: their widths, blanks, character set, and where a description or a
// format may be absent.
void LayoutTableTest::textsFitTheirColumnsAndTheFile()
{
    const LayoutTable &table = LayoutTable::builtIn();
    int cutDescriptions = 0;
    for (int r = 0; r < table.rowCount(); ++r) {
        const LayoutRow &row = table.row(r);
        QVERIFY2(!row.campo.isEmpty() && row.campo.size() <= LayoutTable::CampoWidth,
                 qPrintable(rowText(table, r)));
        QVERIFY2(row.conteudo.size() <= LayoutTable::ConteudoWidth, qPrintable(rowText(table, r)));
        // A description of exactly the full width is taken as one that was cut. The eight rows
        // holding Observacao reach this width by themselves, hence the minimum of 8 at the end.
        if (row.conteudo.size() == LayoutTable::ConteudoWidth)
            ++cutDescriptions;
        QVERIFY2(!row.conteudo.contains(u"PENDENTE"_s), qPrintable(rowText(table, r)));
        // No stray blanks, but the one record 75's description has of its own.
        const bool untrimmed =
            row.conteudo.trimmed() != row.conteudo || row.campo.trimmed() != row.campo;
        // An equality, not an implication: row 250, the twelfth of record 75, must keep its stray
        // blank, and trimming it would fail as surely as adding one elsewhere.
        QVERIFY2(untrimmed == (r == 249), qPrintable(rowText(table, r)));
        QVERIFY2(Windows1252::canEncode(row.campo) && Windows1252::canEncode(row.conteudo),
                 qPrintable(rowText(table, r)));
        // Only blank fields and record 90's last row have no description.
        const bool mayBeEmpty = row.campo == u"Brancos"_s || row.campo == u"Branco"_s ||
                                row.campo == u"Número de Registros Tipo 90"_s;
        QVERIFY2(!row.conteudo.isEmpty() || mayBeEmpty, qPrintable(rowText(table, r)));
        // The two names let through cover a NULL format and an empty one;
        // specialRowsKeepTheirOddValues holds these to one row each.
        QVERIFY2(row.formato == u"N"_s || row.formato == u"X"_s || row.campo == u"CST"_s ||
                     row.campo == u"Inscrição Estadual"_s,
                 qPrintable(rowText(table, r)));
    }
    QVERIFY(cutDescriptions >= 8);
}

// Guards irregular values that a well-meant tidying of the table would destroy: a NULL, an empty
// format, a repeated group, mixed dashes and cut descriptions.
void LayoutTableTest::specialRowsKeepTheirOddValues()
{
    const LayoutTable &table = LayoutTable::builtIn();
    int nullFormats = 0;
    int emptyFormats = 0;
    for (int r = 0; r < table.rowCount(); ++r) {
        // NULL and empty are different values. For a NULL, value() gives an invalid QVariant and
        // text() an empty string; for an empty text, value() stays valid. Code that must tell them
        // apart has to ask isNull or value, not text.
        if (table.isNull(r, LayoutTable::Formato)) {
            ++nullFormats;
            QCOMPARE(rowText(table, r),
                     u"row 91: 7 | CST | %1 | 3 | 32 | 34 | \\N"_s.arg(table.row(r).conteudo));
            QVERIFY(!table.value(r, LayoutTable::Formato).isValid());
            QCOMPARE(table.text(r, LayoutTable::Formato), QString());
        } else if (table.row(r).formato.isEmpty()) {
            ++emptyFormats;
            // Indexes 252 to 281 are rows 253 to 282, the whole of record 76.
            QVERIFY(r >= 252 && r < 282);
            QCOMPARE(table.row(r).campo, u"Inscrição Estadual"_s);
            QVERIFY(table.value(r, LayoutTable::Formato).isValid());
        }
        for (int c = 0; c < LayoutTable::ColumnCount; ++c) {
            if (c != LayoutTable::Formato)
                QVERIFY2(!table.isNull(r, LayoutTable::Column(c)), qPrintable(rowText(table, r)));
        }
    }
    QCOMPARE(nullFormats, 1);
    QCOMPARE(emptyFormats, 1);

    // The second 88/80/0 group repeats the first one, row for row.
    for (int i = 0; i < 17; ++i)
        QCOMPARE(rowText(table, 541 + i).mid(9), rowText(table, 558 + i).mid(9));

    // En dashes where the table has them, hyphens where it has those.
    QCOMPARE(table.row(555).campo, u"IPI \u2013 Creditado"_s);
    QCOMPARE(table.row(554).campo, u"IPI - Base de Cálculo"_s);
    // The en dash is the single byte 0x96 in Windows-1252 and follows the four characters "IPI ".
    // The constant is cast to char because at() gives a char, whose sign depends on the platform.
    QCOMPARE(Windows1252::encode(table.row(555).campo).at(4), char(0x96));

    // Record 61: two "Brancos" in a row and the one-column "Branco".
    QCOMPARE(table.row(168).campo, u"Brancos"_s);
    // Since a field name can repeat within one group, the name alone does not identify a row.
    QCOMPARE(table.row(169).campo, u"Brancos"_s);
    QCOMPARE(table.row(182).campo, u"Branco"_s);
    QCOMPARE(table.row(182).conteudo, u"Branco"_s);
    QCOMPARE(int(table.row(182).ini), 126);

    // The shared closing description, cut at 150 characters.
    QCOMPARE(Observacao.size(), 150);
    // Indexes from 0, each the last row of its group: 53 is row 54, where record 50 ends (22 + 33
    // - 1).
    for (int row : {53, 148, 185, 206, 237, 281, 530, 540})
        QCOMPARE(table.row(row).conteudo, Observacao);

    // Records 10, 11, 74, 75 and 90 as the inventory tool writes them.
    QCOMPARE(table.row(1).conteudo, u"CNPJ/MF do estabelecimento informante"_s);
    QCOMPARE(table.row(12).campo, u"Código da identificação da Portaria"_s);
    // The description is empty and not NULL, which shows as two blanks between the bars instead of
    // \N.
    QCOMPARE(rowText(table, 747),
             u"row 748: 6 | Número de Registros Tipo 90 |  | 1 | 126 | 126 | N"_s);
}

// Covers the matching rules: the field name must match whole, the value may be just the beginning
// of the description, case is ignored in both, and the first match in table order wins.
void LayoutTableTest::keyLookUps_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("conteudo");
    QTest::addColumn<int>("row"); // from 1; 0 for none

    QTest::newRow("type 10") << u"Tipo"_s << u"10"_s << 1;
    QTest::newRow("type 90") << u"Tipo"_s << u"90"_s << 743;
    QTest::newRow("name ignores case") << u"tIPO"_s << u"11"_s << 14;
    QTest::newRow("prefix: 1 finds 10") << u"Tipo"_s << u"1"_s << 1;
    QTest::newRow("prefix: 5 finds 50") << u"Tipo"_s << u"5"_s << 22;
    QTest::newRow("60 finds subtype M's group") << u"Tipo"_s << u"60"_s << 133;
    QTest::newRow("88 finds 88/10/0") << u"Tipo"_s << u"88"_s << 305;
    QTest::newRow("subtype M") << u"Subtipo"_s << u"M"_s << 134;
    QTest::newRow("subtype a in lower case") << u"Subtipo"_s << u"a"_s << 151;
    QTest::newRow("subtype D") << u"Subtipo"_s << u"D"_s << 158;
    // An empty value is the beginning of any description, so the name alone decides.
    QTest::newRow("empty value: first Subtipo row") << u"Subtipo"_s << QString() << 134;
    // The group 88/35/0 starts at row 397 and its subtype is two rows further, at 399. The later
    // groups of subtype 35 are not reached.
    QTest::newRow("subtype 35") << u"Subtipo"_s << u"35"_s << 399;
    QTest::newRow("description by its beginning") << u"CNPJ/MF"_s << u"cnpj/mf do est"_s << 2;
    QTest::newRow("01 is no type") << u"Tipo"_s << u"01"_s << 0;
    // Values are compared as text: the blank counts, although parseWholeNumber would read " 1" as
    // 1.
    QTest::newRow("blank then 1 is no type") << u"Tipo"_s << u" 1"_s << 0;
    QTest::newRow("99 is no type") << u"Tipo"_s << u"99"_s << 0;
    QTest::newRow("unknown name") << u"Tip"_s << u"10"_s << 0;
    // The prefix rule works one way: "10" begins "100", but "100" does not begin "10".
    QTest::newRow("longer than the description") << u"Tipo"_s << u"100"_s << 0;
}

void LayoutTableTest::keyLookUps()
{
    QFETCH(QString, campo);
    QFETCH(QString, conteudo);
    QFETCH(int, row);
    const LayoutTable &table = LayoutTable::builtIn();
    // A failed look-up gives -1, which the added 1 turns into the 0 of the data rows. The same
    // keys go through locate and locateByKey, which must agree.
    QCOMPARE(table.locate(campo, conteudo) + 1, row);
    QCOMPARE(table.locateByKey(u"Campo;Conteudo", {campo, conteudo}) + 1, row);
}

// Counts how often each key occurs, which shows where a key alone is ambiguous. The 18 types make
// 55 groups: 3 of record 60, 36 of record 88 and one of each of the other 16.
void LayoutTableTest::markerKeysCountAsDocumented()
{
    const LayoutTable &table = LayoutTable::builtIn();
    QMap<QString, int> tipoGroups;
    QMap<QString, int> subtipo88;
    QMap<QString, int> layouts88;
    int subtipo60 = 0;
    for (int r = 0; r < table.rowCount(); ++r) {
        const LayoutRow &row = table.row(r);
        if (row.campo == u"Tipo"_s)
            ++tipoGroups[row.conteudo];
        // The start column tells the two kinds of "Subtipo" rows apart: 3 in record 60, 12 in
        // record 88.
        if (row.campo == u"Subtipo"_s && row.ini == 3)
            ++subtipo60;
        if (row.campo == u"Subtipo"_s && row.ini == 12) {
            ++subtipo88[row.conteudo];
            // The detail is in the row after the subtype, which gives keys such as "80/0".
            ++layouts88[row.conteudo + u'/' + table.row(r + 1).conteudo];
        }
    }
    QCOMPARE(tipoGroups.size(), 18);
    for (auto it = tipoGroups.cbegin(); it != tipoGroups.cend(); ++it)
        QCOMPARE(it.value(), it.key() == u"60"_s ? 3 : it.key() == u"88"_s ? 36 : 1);
    QCOMPARE(subtipo60, 3);
    // Subtypes not listed must occur once. The listed ones add up to 28 groups and the eight
    // others bring the total to 36.
    const QMap<QString, int> repeats = {{u"10"_s, 5}, {u"30"_s, 2}, {u"60"_s, 2}, {u"35"_s, 6},
                                        {u"80"_s, 5}, {u"82"_s, 4}, {u"85"_s, 4}};
    for (auto it = subtipo88.cbegin(); it != subtipo88.cend(); ++it)
        QCOMPARE(it.value(), repeats.value(it.key(), 1));
    for (auto it = layouts88.cbegin(); it != layouts88.cend(); ++it)
        QCOMPARE(it.value(), it.key() == u"80/0"_s ? 2 : 1);
    // One less than the 36 groups of record 88, because 80/0 is counted twice under one key.
    QCOMPARE(layouts88.size(), 35);
}

void LayoutTableTest::lookUpByNamedKey()
{
    const LayoutTable &table = LayoutTable::builtIn();
    // The order of the fields is free and their names ignore case. Just the last text is matched
    // by its beginning: "60" must match whole, while "tip" is enough for "Tipo".
    QCOMPARE(table.locateByKey(u"CONTEUDO;campo", {u"60", u"tip"}), 132);
    // Number columns can be keys too. Column 12 passes over the subtypes of record 60, which start
    // at column 3, and finds row 307.
    QCOMPARE(table.locateByKey(u"Campo;ini", {u"Subtipo", u"12"}), 306);
    QCOMPARE(table.locateByKey(u"fim", {u"269"}), 53);
    // Text that is no number simply matches nothing, whereas an unknown field or a wrong count of
    // values is an error of the caller and throws.
    QCOMPARE(table.locateByKey(u"fim", {u"x"}), -1);
    QVERIFY_THROWS_EXCEPTION(DuvError, table.locateByKey(u"Campo;Nome", {u"Tipo", u"10"}));
    QVERIFY_THROWS_EXCEPTION(DuvError, table.locateByKey(u"Campo;Conteudo", {u"Tipo"}));
}

// Checks the cursor's states at both ends: bof and eof are flags set beside a current row that
// stays valid, not positions outside the table.
void LayoutTableTest::cursorMovesAsADatasetDoes()
{
    const LayoutTable &table = LayoutTable::builtIn();
    LayoutCursor cursor(table);
    cursor.first();
    QVERIFY(cursor.bof());
    QVERIFY(!cursor.eof());
    cursor.prior();
    QCOMPARE(cursor.row(), 0);
    QVERIFY(cursor.bof());

    QVERIFY(cursor.locate(u"Tipo", u"90"));
    QCOMPARE(cursor.row(), 742);
    // Five steps lead from index 742 to 747, the last row. Arriving there does not set eof; it
    // takes one more next(), which leaves the row unchanged. A loop that runs until eof therefore
    // still handles the last row.
    for (int i = 0; i < 5; ++i)
        cursor.next();
    QCOMPARE(cursor.row(), 747);
    QVERIFY(!cursor.eof());
    cursor.next();
    QCOMPARE(cursor.row(), 747);
    QVERIFY(cursor.eof());
    // prior() steps back from the last row itself, to 746, and clears eof.
    cursor.prior();
    QCOMPARE(cursor.row(), 746);
    QVERIFY(!cursor.eof());

    // A failed look-up leaves the current row where it was.
    QVERIFY(!cursor.locate(u"Tipo", u"99"));
    QCOMPARE(cursor.row(), 746);

    QVERIFY(cursor.locate(u"tipo", u"1"));
    QCOMPARE(cursor.fieldText(u"Campo"), u"Tipo"_s);
    QCOMPARE(cursor.fieldText(u"CONTEUDO"), u"10"_s);
    QCOMPARE(cursor.fieldInteger(u"fim"), 2);
    QCOMPARE(cursor.fieldInteger(u"Conteudo"), 10);
    // The second row describes its field in words, so reading its description as a number throws
    // instead of giving 0.
    cursor.next();
    QVERIFY_THROWS_EXCEPTION(DuvError, cursor.fieldInteger(u"conteudo"));
    QVERIFY_THROWS_EXCEPTION(DuvError, cursor.fieldText(u"nome"));
}

void LayoutTableTest::readsTheTabSeparatedForm()
{
    // Mixes both kinds of line ending, a NULL, empty texts, characters beyond ASCII and a negative
    // size. Each hexadecimal escape must be followed by a character that is no hexadecimal digit,
    // or the compiler would take that character into the escape.
    const QByteArray tsv = "ordem\tcampo\tconteudo\ttamanho\tini\tfim\tformato\r\n"
                           "1\tTipo\t10\t2\t1\t2\tN\r\n"
                           "2\tCST\t\t3\t3\t5\t\\N\r\n"
                           "3\tIPI \xe2\x80\x93 Outras\tDescri\xc3\xa7\xc3\xa3o\t-1\t6\t4\t\n";
    const LayoutTable table = LayoutTable::fromTsv(tsv, u"x.tsv"_s);
    QCOMPARE(table.rowCount(), 3);
    QVERIFY(table.isNull(1, LayoutTable::Formato));
    QVERIFY(!table.isNull(1, LayoutTable::Conteudo));
    QCOMPARE(table.text(1, LayoutTable::Conteudo), QString());
    QVERIFY(!table.isNull(2, LayoutTable::Formato));
    QCOMPARE(table.row(2).campo, u"IPI \u2013 Outras"_s);
    QCOMPARE(table.row(2).conteudo, u"Descrição"_s);
    QCOMPARE(int(table.row(2).tamanho), -1);
    QCOMPARE(table.value(0, LayoutTable::Fim), QVariant(2));
    // The last row's fim counts, not the greatest: the rows end at columns 2, 5 and 4, and the
    // answer is 4. The reader accepts such columns as they are.
    QCOMPARE(table.groupLastColumn(0), 4);

    // Written back and read again, the table is the same.
    const LayoutTable again = LayoutTable::fromTsv(table.toTsv(), u"y.tsv"_s);
    QCOMPARE(again.toTsv(), table.toTsv());
    QVERIFY(again.isNull(1, LayoutTable::Formato));
    QCOMPARE(LayoutTable::fromTsv(LayoutTable::builtIn().toTsv(), u"z"_s).toTsv(),
             LayoutTable::builtIn().toTsv());
}

void LayoutTableTest::refusesMalformedData_data()
{
    QTest::addColumn<QByteArray>("tsv");
    QTest::addColumn<QString>("message");
    const QByteArray header = "ordem\tcampo\tconteudo\ttamanho\tini\tfim\tformato\n";
    QTest::newRow("empty") << QByteArray() << u"linha 1: falta o cabeçalho."_s;
    QTest::newRow("other header") << QByteArray("ordem\tcampo\n")
                                  << u"linha 1: o cabeçalho deve ser"_s;
    QTest::newRow("missing column") << header + "1\tTipo\t10\t2\t1\t2\n"
                                    << u"linha 2: esperadas 7 colunas"_s;
    QTest::newRow("not a number") << header + "1\tTipo\t10\tdois\t1\t2\tN\n"
                                  << u"linha 2: a coluna tamanho deve ser um número"_s;
    // 40000 is above 32767, the most a signed 16-bit number holds, and must be refused rather than
    // wrapped to a negative column.
    QTest::newRow("beyond 16 bits") << header + "1\tTipo\t10\t2\t1\t40000\tN\n"
                                    << u"linha 2: a coluna fim deve ser"_s;
    QTest::newRow("formato too long")
        << header + "1\tTipo\t10\t2\t1\t2\tNX\n"
        << u"linha 2: a coluna formato tem 2 caracteres (no máximo 1)."_s;
    QTest::newRow("description too long")
        << header + "1\tTipo\t" + QByteArray(151, 'a') + "\t2\t1\t2\tN\n"
        << u"linha 2: a coluna conteudo tem 151 caracteres (no máximo 150)."_s;
    // The byte 0xE7 is a letter in Windows-1252 but is not valid UTF-8 when a tab follows it.
    QTest::newRow("not UTF-8") << header + "1\tTipo\t\xe7\t2\t1\t2\tN\n" << u"não está em UTF-8"_s;
}

void LayoutTableTest::refusesMalformedData()
{
    QFETCH(QByteArray, tsv);
    QFETCH(QString, message);
    try {
        LayoutTable::fromTsv(tsv, u"tabela.tsv"_s);
        // Reached when fromTsv accepts the input. QFAIL records the failure and returns from the
        // test.
        QFAIL("no error");
    } catch (const DuvError &error) {
        QVERIFY2(error.message().startsWith(u"Tabela de leiaute \"tabela.tsv\""_s),
                 qPrintable(error.message()));
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
    }
}

// Blanks are allowed before the number but not after it, and a sign needs digits behind it. Where
// valid is false the value column is a filler and is not compared.
void LayoutTableTest::parsesWholeNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("valid");
    QTest::newRow("00") << u"00"_s << 0 << true;
    QTest::newRow("leading blank") << u" 1"_s << 1 << true;
    QTest::newRow("sign") << u"-7"_s << -7 << true;
    QTest::newRow("trailing blank") << u"1 "_s << 0 << false;
    QTest::newRow("empty") << QString() << 0 << false;
    QTest::newRow("blanks only") << u"  "_s << 0 << false;
    QTest::newRow("sign only") << u"+"_s << 0 << false;
    QTest::newRow("letters") << u"6A"_s << 0 << false;
    QTest::newRow("hex") << u"$1"_s << 0 << false;
    QTest::newRow("too large") << u"99999999999"_s << 0 << false;
}

void LayoutTableTest::parsesWholeNumbers()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(bool, valid);
    // The optional keeps a failed reading apart from a real zero: "00" gives 0, an empty text
    // gives no value.
    const auto number = parseWholeNumber(text);
    QCOMPARE(number.has_value(), valid);
    if (valid)
        QCOMPARE(*number, value);
}

// Starts the tests with a QCoreApplication, so they need no display. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(LayoutTableTest)
#include "LayoutTableTest.moc"
