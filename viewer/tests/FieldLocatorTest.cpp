/*
 * Checks how a caret position and a key on a line of a fiscal file lead to a layout field, its
 * selection and the status texts. FieldLocator::locateField() reads the record type from the line,
 * finds that record's group in the layout table and then, for a scanning key, the field at the
 * caret. The data rows give table rows counted from 1, while the result's currentRow and the line
 * index count from 0. Lines are built by line() and line88(), whose filler digits follow the
 * position. Separate tests cover lines that match no layout, carets past the layout's end and the
 * key mapping.
 */
#include "FieldLocator.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace viewer;

namespace {

/// A line that begins with `start` and is filled with digits up to `length`.
QString line(const QString &start, int length)
{
    // Each filler character is its index from 0, modulo 10: line("10", 5) gives "10234". A `start`
    // already as long as `length` comes back uncut.
    QString text = start;
    while (text.size() < length)
        text += QChar(char16_t(u'0' + text.size() % 10));
    return text;
}

/// A type-88 line: number, subtype and detail in columns 3-15.
QString line88(const QString &subtipo, const QString &detalhe, int length = 200)
{
    // The fixed part is 11 characters long, so the subtype lands in columns 12-13 and the detail
    // in 14-15. The detail is put in as given, which lets a case pass " 1" or "x1".
    return line(u"88000000001"_s + subtipo + detalhe, length);
}

// 127 is the last column of record 10, so a caret at 127 is still on a field, and 128 is the first
// position beyond the layout.
const QString Line10 = line(u"10"_s, 127);
const QString Line60M = line(u"60M"_s, 170);

} // namespace

class FieldLocatorTest : public QObject
{
    Q_OBJECT

private slots:
    void locates_data();
    void locates();
    void stopsSilently_data();
    void stopsSilently();
    void statusTextsOfTheWorkedExample();
    void statusTextFormats_data();
    void statusTextFormats();
    void mapsQtKeys();
};

void FieldLocatorTest::locates_data()
{
    QTest::addColumn<QString>("line");
    // The caret position is the number of characters to its left. A scanning key looks at the
    // column just before the caret: x 2 is still on columns 1-2, x 3 is on 3-16. At x 0 there is
    // none, and column 1 is taken.
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("row"); // the field found, from 1 in table order
    QTest::addColumn<QString>("registroTipo");
    QTest::addColumn<bool>("selects");
    QTest::addColumn<int>("start"); // selection, from 0 on the line
    QTest::addColumn<int>("length");

    using namespace VirtualKey;
    const QString rt10 = u"Registro Tipo: 10"_s;
    // Worked through: x 5 falls in columns 3-16, the second row of the table. The selection starts
    // at 3 - 1 = 2 and is 14 long.
    QTest::newRow("click after column 5: CNPJ/MF")
        << Line10 << 5 << int(End) << 2 << rt10 << true << 2 << 14;
    QTest::newRow("caret at line start: Tipo")
        << Line10 << 0 << int(End) << 1 << rt10 << true << 0 << 2;
    QTest::newRow("after 10: still Tipo") << Line10 << 2 << int(End) << 1 << rt10 << true << 0 << 2;
    QTest::newRow("X 3: CNPJ/MF") << Line10 << 3 << int(End) << 2 << rt10 << true << 2 << 14;
    QTest::newRow("Left scans like End")
        << Line10 << 17 << int(Left) << 3 << rt10 << true << 16 << 14;
    QTest::newRow("Up scans like End") << Line10 << 30 << int(Up) << 3 << rt10 << true << 16 << 14;
    QTest::newRow("Down scans like End")
        << Line10 << 31 << int(Down) << 4 << rt10 << true << 30 << 35;
    QTest::newRow("last column") << Line10 << 127 << int(End) << 13 << rt10 << true << 126 << 1;
    QTest::newRow("Right at X 0: Tipo") << Line10 << 0 << int(Right) << 1 << rt10 << true << 0 << 2;
    // Right looks ahead of the caret: x 1 already gives the field that starts in column 3, though
    // End at x 2 still gives Tipo. On the last field there is nothing further to go to and it
    // stays.
    QTest::newRow("Right at X 1: CNPJ/MF")
        << Line10 << 1 << int(Right) << 2 << rt10 << true << 2 << 14;
    QTest::newRow("Right after CNPJ/MF: next field")
        << Line10 << 16 << int(Right) << 3 << rt10 << true << 16 << 14;
    QTest::newRow("Right on last field stays")
        << Line10 << 126 << int(Right) << 13 << rt10 << true << 126 << 1;
    QTest::newRow("Right at the last column stays")
        << line(u"10"_s, 140) << 127 << int(Right) << 13 << rt10 << true << 126 << 1;
    // Home, letters and Shift do not scan: wherever the caret is, they name the record's start row
    // and select nothing. The zeros in the selection columns are fillers that locates() does not
    // compare.
    QTest::newRow("Home: start row, no selection")
        << Line10 << 40 << int(Home) << 1 << rt10 << false << 0 << 0;
    QTest::newRow("letter key: start row")
        << Line10 << 40 << int('A') << 1 << rt10 << false << 0 << 0;
    QTest::newRow("Shift: start row") << Line10 << 40 << 16 << 1 << rt10 << false << 0 << 0;

    // The field is 14 columns wide but the line ends after 5 characters, so the selection keeps 5
    // - 2 = 3 of them.
    QTest::newRow("short line: cut at its end")
        << u"10123"_s << 5 << int(End) << 2 << rt10 << true << 2 << 3;
    // The field would start at index 2, past the end of a one-character line. The start is held at
    // the line's end, 1, and the length is 0, so the selection stays inside the text.
    QTest::newRow("field past the line's end: nothing")
        << u"1"_s << 1 << int(Right) << 2 << u"Registro Tipo: 1"_s << true << 1 << 0;
    // One digit alone is completed to a type of the layout, 1 to 10 and 5 to 50, while the status
    // text keeps what the line holds.
    QTest::newRow("tipo 1 reads as 10")
        << u"1"_s << 1 << int(End) << 1 << u"Registro Tipo: 1"_s << true << 0 << 1;
    QTest::newRow("tipo 5 reads as 50")
        << u"5"_s << 1 << int(End) << 22 << u"Registro Tipo: 5"_s << true << 0 << 1;

    // Records 60 start at their Subtipo row, 134, not at Tipo, 133. A caret in columns 1-2
    // therefore selects column 3.
    QTest::newRow("60M in columns 1-2: Subtipo")
        << Line60M << 1 << int(End) << 134 << u"Registro Tipo: 60M"_s << true << 2 << 1;
    QTest::newRow("60M at X 0: Subtipo")
        << Line60M << 0 << int(End) << 134 << u"Registro Tipo: 60M"_s << true << 2 << 1;
    QTest::newRow("60M field after Subtipo")
        << Line60M << 5 << int(End) << 135 << u"Registro Tipo: 60M"_s << true << 3 << 8;
    QTest::newRow("60M Home: Subtipo")
        << Line60M << 9 << int(Home) << 134 << u"Registro Tipo: 60M"_s << false << 0 << 0;
    QTest::newRow("60a in lower case")
        << line(u"60a"_s, 126) << 0 << int(End) << 151 << u"Registro Tipo: 60a"_s << true << 2 << 1;
    QTest::newRow("60D") << line(u"60D"_s, 126) << 3 << int(End) << 158 << u"Registro Tipo: 60D"_s
                         << true << 2 << 1;
    // With a subtype that no group of the 60 has, the result falls back to the Tipo row of the
    // first group, and the text still shows the X.
    QTest::newRow("60X: Tipo of 60 M")
        << line(u"60X"_s, 126) << 0 << int(End) << 133 << u"Registro Tipo: 60X"_s << true << 0 << 2;
    // Without a third column the first Subtipo row is taken. Its selection is empty, at index 2,
    // the end of the line.
    QTest::newRow("60 alone: first Subtipo row")
        << u"60"_s << 2 << int(End) << 134 << u"Registro Tipo: 60"_s << true << 2 << 0;

    QTest::newRow("88-10-00 is detail 0") << line88(u"10"_s, u"00"_s) << 0 << int(End) << 305
                                          << u"Registro Tipo: 88-10-00"_s << true << 0 << 2;
    // The group is chosen by subtype and detail together: its Tipo is row 325, and column 16
    // belongs to row 329, columns 16-55. Unlike a 60, a record 88 has Tipo as its start row, as
    // the Home case shows.
    QTest::newRow("88-10-20 found further on") << line88(u"10"_s, u"20"_s) << 16 << int(End) << 329
                                               << u"Registro Tipo: 88-10-20"_s << true << 15 << 40;
    QTest::newRow("88-10-20 Home: Tipo") << line88(u"10"_s, u"20"_s) << 16 << int(Home) << 325
                                         << u"Registro Tipo: 88-10-20"_s << false << 0 << 0;
    // More than one group carries the key 88-80-00; the first in table order wins.
    QTest::newRow("88-80-00: first of the twin groups")
        << line88(u"80"_s, u"00"_s) << 13 << int(End) << 544 << u"Registro Tipo: 88-80-00"_s << true
        << 11 << 2;
    QTest::newRow("88-80-01 is detail 1") << line88(u"80"_s, u"01"_s) << 15 << int(End) << 579
                                          << u"Registro Tipo: 88-80-01"_s << true << 13 << 2;
    QTest::newRow("88-89-00 deep in the table")
        << line88(u"89"_s, u"00"_s) << 193 << int(End) << 742 << u"Registro Tipo: 88-89-00"_s
        << true << 123 << 70;
    QTest::newRow("88-35-30 Right") << line88(u"35"_s, u"30"_s) << 13 << int(Right) << 469
                                    << u"Registro Tipo: 88-35-30"_s << true << 13 << 2;
    QTest::newRow("88-10-40 short line") << line88(u"10"_s, u"40"_s, 20) << 20 << int(End) << 349
                                         << u"Registro Tipo: 88-10-40"_s << true << 15 << 5;
    // A detail of " 1" is read as the number 1: row 576 is the Tipo of the group whose detail row,
    // 579, the 88-80-01 case names. The status text keeps the blank.
    QTest::newRow("88 detail with a blank") << line88(u"80"_s, u" 1"_s) << 0 << int(End) << 576
                                            << u"Registro Tipo: 88-80- 1"_s << true << 0 << 2;

    // Record 90 leaves columns 41-125 to further totals: the next row covers them.
    QTest::newRow("record 90 gap") << line(u"90"_s, 126) << 50 << int(End) << 748
                                   << u"Registro Tipo: 90"_s << true << 125 << 1;
}

void FieldLocatorTest::locates()
{
    QFETCH(QString, line);
    QFETCH(int, x);
    QFETCH(int, key);
    QFETCH(int, row);
    QFETCH(QString, registroTipo);
    QFETCH(bool, selects);
    QFETCH(int, start);
    QFETCH(int, length);
    const LayoutTable &table = LayoutTable::builtIn();
    // The line index 6 counts from 0 and must come out as "Linha: 7".
    const FieldLocation found = FieldLocator::locateField(table, line, 6, x, quint16(key));
    QVERIFY(found.found);
    QVERIFY(!found.beyondLayout);
    QCOMPARE(found.currentRow + 1, row);
    // The texts are built from the expected row itself, so a data row needs the row's number
    // alone. Texts written out in full are checked in statusTextsOfTheWorkedExample().
    const LayoutRow &field = table.row(row - 1);
    QCOMPARE(found.linha, u"Linha: 7"_s);
    QCOMPARE(found.coluna,
             u"Coluna: %1-%2 (%3)"_s.arg(field.ini).arg(field.fim).arg(field.tamanho));
    QCOMPARE(found.registroTipo, registroTipo);
    QCOMPARE(found.campo, u"Campo: "_s + field.campo + u" ("_s + field.conteudo + u')');
    QCOMPARE(found.selects, selects);
    if (selects) {
        QCOMPARE(found.selectionStart, qsizetype(start));
        QCOMPARE(found.selectionLength, qsizetype(length));
    }
}

void FieldLocatorTest::stopsSilently_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("row"); // where the table's current row is left, from 1

    QTest::newRow("empty line") << QString() << 1;
    QTest::newRow("letters") << line(u"AB"_s, 40) << 1;
    QTest::newRow("type 99") << line(u"99"_s, 40) << 1;
    QTest::newRow("01 is a number of no type") << line(u"01"_s, 40) << 1;
    // A blank before the digit is not skipped in the type, though it is in the detail of an 88. In
    // the same way "1A" is no 10, though "1" alone is.
    QTest::newRow("blank then 1") << line(u" 1"_s, 40) << 1;
    QTest::newRow("type then letter") << line(u"1A"_s, 40) << 1;
    // The search through the 88s leaves its mark on the current row: 748 when no detail matches,
    // and 308, the detail row of the first 88-10 group, when the detail is no number. A subtype
    // that is unknown leaves row 1.
    QTest::newRow("88 alone") << u"88"_s << 748;
    QTest::newRow("88 with unknown subtype") << line88(u"99"_s, u"00"_s) << 1;
    QTest::newRow("88 with unknown detail") << line88(u"10"_s, u"77"_s) << 748;
    QTest::newRow("88 detail not a number") << line88(u"10"_s, u"x1"_s) << 308;
}

void FieldLocatorTest::stopsSilently()
{
    QFETCH(QString, line);
    QFETCH(int, row);
    // One key that scans, Right and one that does not scan: an unmatched line must end the same
    // way for the three, with empty texts and the same current row.
    for (quint16 key : {VirtualKey::End, VirtualKey::Right, VirtualKey::Home}) {
        const FieldLocation found =
            FieldLocator::locateField(LayoutTable::builtIn(), line, 0, 0, key);
        QVERIFY(!found.found);
        QVERIFY(!found.selects);
        QVERIFY(found.linha.isEmpty() && found.coluna.isEmpty() && found.registroTipo.isEmpty() &&
                found.campo.isEmpty());
        QCOMPARE(found.currentRow + 1, row);
    }
}

void FieldLocatorTest::statusTextsOfTheWorkedExample()
{
    const LayoutTable &table = LayoutTable::builtIn();
    FieldLocation found = FieldLocator::locateField(table, Line10, 0, 5, VirtualKey::End);
    QCOMPARE(found.linha, u"Linha: 1"_s);
    QCOMPARE(found.coluna, u"Coluna: 3-16 (14)"_s);
    QCOMPARE(found.registroTipo, u"Registro Tipo: 10"_s);
    QCOMPARE(found.campo, u"Campo: CNPJ/MF (CNPJ/MF do estabelecimento informante)"_s);

    found = FieldLocator::locateField(table, Line10, 0, 0, VirtualKey::End);
    QCOMPARE(found.coluna, u"Coluna: 1-2 (2)"_s);
    QCOMPARE(found.campo, u"Campo: Tipo (10)"_s);
    // The start row of a 60 is its Subtipo, so Home gives column 3 here, while Home on an 88 below
    // gives Tipo.
    found = FieldLocator::locateField(table, Line60M, 0, 0, VirtualKey::Home);
    QCOMPARE(found.coluna, u"Coluna: 3-3 (1)"_s);
    QCOMPARE(found.campo, u"Campo: Subtipo (M)"_s);
    found = FieldLocator::locateField(table, line88(u"10"_s, u"20"_s), 0, 50, VirtualKey::Home);
    QCOMPARE(found.campo, u"Campo: Tipo (88)"_s);
    QCOMPARE(found.registroTipo, u"Registro Tipo: 88-10-20"_s);

    // Beyond the layout's last column: nothing selected, no field of
    // another layout named, for the scanning keys but Right.
    const QString longLine = line(u"10"_s, 200);
    for (quint16 key : {VirtualKey::End, VirtualKey::Left, VirtualKey::Up, VirtualKey::Down}) {
        // The first position past column 127, and the very end of the 200-character line.
        for (int x : {128, 200}) {
            found = FieldLocator::locateField(table, longLine, 2, x, key);
            QVERIFY(found.found);
            QVERIFY(found.beyondLayout);
            // The result still selects, but an empty stretch at x, which leaves the caret where it
            // is. The current row stays on the record's last field, index 12, that is row 13 of
            // the table.
            QVERIFY(found.selects);
            QCOMPARE(found.selectionStart, qsizetype(x));
            QCOMPARE(found.selectionLength, qsizetype(0));
            QCOMPARE(found.linha, u"Linha: 3"_s);
            QCOMPARE(found.coluna, u"Coluna: %1"_s.arg(x));
            QCOMPARE(found.registroTipo, u"Registro Tipo: 10"_s);
            QCOMPARE(found.campo, u"Campo: (após a última coluna do registro, 127)"_s);
            QCOMPARE(found.currentRow, 12);
        }
    }
    // Right stays in the layout: its last field, selected.
    for (int x : {128, 200}) {
        found = FieldLocator::locateField(table, longLine, 2, x, VirtualKey::Right);
        QVERIFY(!found.beyondLayout);
        QCOMPARE(found.coluna, u"Coluna: 127-127 (1)"_s);
        QVERIFY(found.campo.startsWith(u"Campo: Código da identificação da Portaria ("_s));
        QCOMPARE(found.selectionStart, qsizetype(126));
        QCOMPARE(found.selectionLength, qsizetype(1));
        QCOMPARE(found.currentRow, 12);
    }
    // The limit is that of the line's own layout: 88-10-00 ends in column 24, so x 40 is beyond it
    // although the line has 60 characters.
    found = FieldLocator::locateField(table, line88(u"10"_s, u"00"_s, 60), 0, 40, VirtualKey::End);
    QVERIFY(found.beyondLayout);
    QCOMPARE(found.campo, u"Campo: (após a última coluna do registro, 24)"_s);
    QCOMPARE(found.registroTipo, u"Registro Tipo: 88-10-00"_s);
    // A key that does not scan names the start row as always.
    found = FieldLocator::locateField(table, longLine, 0, 150, VirtualKey::Home);
    QVERIFY(!found.beyondLayout);
    QCOMPARE(found.campo, u"Campo: Tipo (10)"_s);
}

// The formats the window also uses on its own, for a finding's columns that
// no field covers, and the record type of lines cut short.
void FieldLocatorTest::statusTextFormats_data()
{
    // The texts are computed while the table of cases is built, so the test function has nothing
    // left to do but compare.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // line() takes an index from 0, so 41 gives 42. columns() and column() take columns as they
    // are shown, counted from 1, and the width is passed in: 43 to 50 is 8.
    QTest::newRow("line") << StatusText::line(41) << u"Linha: 42"_s;
    QTest::newRow("columns") << StatusText::columns(43, 50, 8) << u"Coluna: 43-50 (8)"_s;
    QTest::newRow("column") << StatusText::column(130) << u"Coluna: 130"_s;
    QTest::newRow("field") << StatusText::field(u"Total de Registros"_s)
                           << u"Campo: Total de Registros"_s;
    QTest::newRow("field and description")
        << StatusText::field(u"Tipo"_s, u"10"_s) << u"Campo: Tipo (10)"_s;
    QTest::newRow("beyond the layout")
        << StatusText::beyondLayout(127) << u"Campo: (após a última coluna do registro, 127)"_s;
    QTest::newRow("type 10") << StatusText::recordType(u"10", Line10) << u"Registro Tipo: 10"_s;
    QTest::newRow("type 60 with its subtype")
        << StatusText::recordType(u"60", Line60M) << u"Registro Tipo: 60M"_s;
    QTest::newRow("type 60 cut before its subtype")
        << StatusText::recordType(u"60", u"60") << u"Registro Tipo: 60"_s;
    QTest::newRow("type 88 with subtype and detail")
        << StatusText::recordType(u"88", line88(u"ST"_s, u"EI"_s)) << u"Registro Tipo: 88-ST-EI"_s;
    // The line has 14 characters: the subtype is whole in columns 12-13, but the detail has column
    // 14 alone. What is there is shown, without filling it up.
    QTest::newRow("type 88 cut in its detail")
        << StatusText::recordType(u"88", u"88000000001ST1") << u"Registro Tipo: 88-ST-1"_s;
}

void FieldLocatorTest::statusTextFormats()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

void FieldLocatorTest::mapsQtKeys()
{
    QCOMPARE(VirtualKey::fromQtKey(Qt::Key_End), VirtualKey::End);
    QCOMPARE(VirtualKey::fromQtKey(Qt::Key_Home), VirtualKey::Home);
    QCOMPARE(VirtualKey::fromQtKey(Qt::Key_Left), VirtualKey::Left);
    QCOMPARE(VirtualKey::fromQtKey(Qt::Key_Up), VirtualKey::Up);
    QCOMPARE(VirtualKey::fromQtKey(Qt::Key_Right), VirtualKey::Right);
    QCOMPARE(VirtualKey::fromQtKey(Qt::Key_Down), VirtualKey::Down);
    // Letters and digits map to their own character codes, 65 for A and 53 for 5; Shift, F3 and
    // Backspace have codes outside that range. A key without a code gives 0, as Ç does.
    QCOMPARE(VirtualKey::fromQtKey(Qt::Key_A), quint16(65));
    QCOMPARE(VirtualKey::fromQtKey(Qt::Key_5), quint16(53));
    QCOMPARE(VirtualKey::fromQtKey(Qt::Key_Shift), quint16(16));
    QCOMPARE(VirtualKey::fromQtKey(Qt::Key_F3), quint16(114));
    QCOMPARE(VirtualKey::fromQtKey(Qt::Key_Backspace), quint16(8));
    QCOMPARE(VirtualKey::fromQtKey(Qt::Key_Ccedilla), quint16(0));
}

// The locator works on strings and the layout table alone, so the test needs no display.
QTEST_GUILESS_MAIN(FieldLocatorTest)
#include "FieldLocatorTest.moc"
