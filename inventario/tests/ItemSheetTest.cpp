/*
 * Takes items from the bytes of a CSV file to a saved store and back again. sheetOf() reads the
 * bytes into an ItemSheetImport, plan() sorts its rows into items, refusals and notes against the
 * table as it stands, and apply() stores the plan and saves the file. Most tests therefore compare
 * the problems listed and then the rows, in memory and often in the file read again. Below this,
 * CsvReader is checked directly for splitting and encoding; above it, the export's bytes are fed
 * back to the import.
 */
#include "InventoryFixture.h"
#include "ItemSheetExport.h"
#include "ItemSheetImport.h"

#include "CsvReader.h"
#include "DuvError.h"
#include "FileReading.h"
#include "Windows1252.h"

#include <QStringDecoder>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace inventario;

namespace {

const QString Header = u"Código;Descrição;Tipo;Unidade;Quantidade;Valor unitário\r\n"_s;

QByteArray ansi(const QString &text)
{
    // For texts whose characters exist in Windows-1252. The test with an emoji builds its bytes as
    // UTF-8 instead.
    return Windows1252::encode(text);
}

ItemSheetImport sheetOf(const QByteArray &bytes)
{
    // The name given here stands in for a path and has to appear in the error messages, as
    // unreadableFilesAreRefused() checks.
    return ItemSheetImport::fromBytes(bytes, u"itens.csv"_s);
}

QStringList shown(const QList<ItemSheetImport::Problem> &problems)
{
    QStringList lines;
    // A problem is shown as "line:column: message". Columns count from 1, and column 0 means the
    // row as a whole.
    for (const ItemSheetImport::Problem &problem : problems)
        lines << problem.shown();
    return lines;
}

} // namespace

/// The import of items from a CSV spreadsheet and their export: reading the
/// file as spreadsheets write it, every row checked before anything is
/// stored, the plan applied in one save, and export and import agreeing.
class ItemSheetTest : public QObject
{
    Q_OBJECT

private slots:
    void unreadableFilesAreRefused_data();
    void unreadableFilesAreRefused();
    void hugeFileIsRefusedBeforeReading();
    void splitsRecordsAndFields_data();
    void splitsRecordsAndFields();
    void readsSpreadsheetDialects_data();
    void readsSpreadsheetDialects();
    void rowsCheckedBeforeStoring_data();
    void rowsCheckedBeforeStoring();
    void columnsChosenByText();
    void existingCodesAndAllOrNothing();
    void failedSaveGivesTheStoreBack();
    void cancelledStoreGivesTheStoreBack_data();
    void cancelledStoreGivesTheStoreBack();
    void exportWritesWhatSpreadsheetsOpen();
    void exportNumberText_data();
    void exportNumberText();
    void exportImportedBackGivesTheSameStore();
    void exportSavedBySpreadsheetsImportsBack_data();
    void exportSavedBySpreadsheetsImportsBack();
    void codesTwinButForLeadingZerosAreNamed();
    void columnsAndMarksGuessed_data();
    void columnsAndMarksGuessed();
    void oneTypeForEveryRow();
    void problemsInLineOrderCharactersWholeNoCtrlZRow();
    void recordsDecodedFromTheFileBytes_data();
    void recordsDecodedFromTheFileBytes();
    void encodingOfALargeFile_data();
    void encodingOfALargeFile();
    void largeSheetReadRecordByRecord();
    void decimalMarkFromEveryRow_data();
    void decimalMarkFromEveryRow();
};

void ItemSheetTest::unreadableFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QByteArray() << u"está vazio"_s;
    QTest::newRow("blank lines only") << QByteArray("\r\n  \r\n") << u"está vazio"_s;
    QTest::newRow("header only") << ansi(Header) << u"só tem o cabeçalho"_s;
    // A row of separators alone counts as blank, so this file is treated like one with nothing
    // after its header.
    QTest::newRow("header and blank rows")
        << ansi(Header + u";;;;;\r\n"_s) << u"só tem o cabeçalho"_s;
    // The length is passed because the bytes contain a zero, where a plain C string would end.
    // That zero is the fourth byte, and the message counts from 1.
    QTest::newRow("binary") << QByteArray("abc\0\x01\x02\xff", 7) << u"posição 4"_s;
    // The literal is broken after \xFE because the "C" that follows is a hex digit and would be
    // taken into the escape.
    QTest::newRow("UTF-16 text") << QByteArray("\xFF\xFE"
                                               "C\0\xF3\0",
                                               6)
                                 << u"salve como CSV"_s;
    // This file, the one above and the one below hold zero bytes like the "binary" row, yet the
    // user must be told to save as CSV. The kind of file therefore has to be recognised before a
    // stray byte is reported by its position.
    QTest::newRow("xlsx") << QByteArray("PK\x03\x04\x14\x00\x06\x00", 8) << u"salve como CSV"_s;
    QTest::newRow("old xls") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\x00", 9)
                             << u"salve como CSV"_s;
}

void ItemSheetTest::unreadableFilesAreRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    try {
        sheetOf(bytes);
        // Reached only when nothing was thrown; without it a file that was read after all would
        // pass unnoticed.
        QFAIL("read");
    } catch (const DuvError &error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        QVERIFY2(error.message().contains(u"itens.csv"_s), qPrintable(error.message()));
    }
}

void ItemSheetTest::splitsRecordsAndFields_data()
{
    // Each record as its fields joined by "|", records by " / ".
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("records");
    // The line on which each record starts, counted in lines of the file and not in records.
    QTest::addColumn<QString>("lines");
    QTest::newRow("plain fields, CR LF and LF")
        << u"a;bc;def\r\n1;;3\n"_s << u"a|bc|def / 1||3"_s << u"1 2"_s;
    // A quote opens a quoted field only at the field's start. Here the measure 3/8" must not
    // swallow the separator after it.
    QTest::newRow("a quote inside a field is a character")
        << u"3/8\";x\"y\";z"_s << u"3/8\"|x\"y\"|z"_s << u"1"_s;
    // Outside the closing quote plain text goes on until the next separator, and a doubled quote
    // inside gives one: "e;f""g"h becomes e;f"gh.
    QTest::newRow("text after a closing quote joins the field")
        << u"\"ab\"cd;\"e;f\"\"g\"h"_s << u"abcd|e;f\"gh"_s << u"1"_s;
    QTest::newRow("line breaks in quotes kept as LF")
        << u"\"x\r\ny\";2\r\n\"p\nq\";3"_s << u"x\ny|2 / p\nq|3"_s << u"1 3"_s;
    // A separator at the end of a record still opens a field, so "a;b;" has three fields, the last
    // one empty.
    QTest::newRow("an empty last field and no line end")
        << u"a;b;\nc;d;"_s << u"a|b| / c|d|"_s << u"1 2"_s;
    QTest::newRow("unclosed quote runs to the end") << u"a;\"b;c\nd"_s << u"a|b;c\nd"_s << u"1"_s;
}

void ItemSheetTest::splitsRecordsAndFields()
{
    QFETCH(QString, text);
    QFETCH(QString, records);
    QFETCH(QString, lines);
    const QList<CsvReader::Record> parsed = CsvReader::parse(text, u';');
    QStringList shown, starts;
    for (const CsvReader::Record &record : parsed) {
        shown << record.fields.join(u'|');
        starts << QString::number(record.line);
    }
    QCOMPARE(shown.join(u" / "_s), records);
    QCOMPARE(starts.join(u' '), lines);
}

void ItemSheetTest::hugeFileIsRefusedBeforeReading()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(u"enorme.csv"_s);
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Just over the limit, as a 1 GB file would be; nothing is written
    // (sparse), and nothing must be read.
    QVERIFY(file.resize(CsvReader::MaxFileSize + 1));
    // Closed before the import opens the file by name, so that the new size is in place.
    file.close();
    try {
        ItemSheetImport::read(name);
        QFAIL("read");
    } catch (const FileError &error) {
        QVERIFY2(error.message().contains(u"grande demais"_s), qPrintable(error.message()));
    }
}

void ItemSheetTest::readsSpreadsheetDialects_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QChar>("separator");
    // Rows as itemRows() gives them: code, description, type, unit, quantity and unit value, with
    // a decimal point whatever mark the file used.
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QList<int>>("lines");

    QTest::newRow("semicolon, Windows-1252, CR LF, thousands dots")
        << ansi(Header + u"A1;Maçã;1;KG;1.234,5;2,50\r\nB2;Pão;2;UN;3;1.000\r\n"_s) << QChar(u';')
        << QStringList{u"A1|Maçã|1|KG|1234.5|2.5"_s, u"B2|Pão|2|UN|3|1000"_s} << QList<int>{2, 3};
    // No comma appears here, but a number with two points can only be grouped thousands. That
    // settles the point for the whole file, and "1.000" is read as 1000.
    QTest::newRow("thousands dots only")
        << ansi(Header + u"A1;Prego;1;KG;1.234.567;2\r\nB2;Pão;2;UN;3;1.000\r\n"_s) << QChar(u';')
        << QStringList{u"A1|Prego|1|KG|1234567|2"_s, u"B2|Pão|2|UN|3|1000"_s} << QList<int>{2, 3};
    QTest::newRow("comma, UTF-8 with BOM, decimal point, quoted comma")
        << (QByteArray("\xEF\xBB\xBF") +
            u"Código,Descrição,Tipo,Unidade,Quantidade,Valor unitário\n"
            u"A1,\"Caixa, grande\",1,UN,1234.5,2.50\n"_s.toUtf8())
        << QChar(u',') << QStringList{u"A1|Caixa, grande|1|UN|1234.5|2.5"_s} << QList<int>{2};
    // Nothing at the start announces UTF-8, so the encoding must be found from the bytes; the
    // titles are matched without their accents.
    QTest::newRow("tab, UTF-8 without BOM, LF")
        << u"codigo\tdescricao\ttipo\tunidade\tquantidade\tvalor\nA1\tAção\t6\tPÇ\t2\t0,5\n"_s
               .toUtf8()
        << QChar(u'\t') << QStringList{u"A1|Ação|6|PÇ|2|0.5"_s} << QList<int>{2};
    QTest::newRow("quotes and a line break inside a field")
        << ansi(Header + u"A1;\"Caixa \"\"grande\"\"\r\nazul\";1;UN;1;2\r\nB2;Fita;1;UN;1;2\r\n"_s)
        << QChar(u';') << QStringList{u"A1|Caixa \"grande\" azul|1|UN|1|2"_s, u"B2|Fita|1|UN|1|2"_s}
        << QList<int>{2, 4};
    // "R$" is dropped with or without a space after it. The decimal comma of "1.234,56" tells how
    // to read "1.500" in the other column: 1500, not 1.5.
    QTest::newRow("a quote inside a field, a currency symbol")
        << ansi(Header +
                u"A1;Parafuso 3/8\";1;UN;1.500;R$ 1.234,56\r\nB2;Porca 3/8\";1;UN;2;R$0,35\r\n"_s)
        << QChar(u';')
        << QStringList{u"A1|Parafuso 3/8\"|1|UN|1500|1234.56"_s, u"B2|Porca 3/8\"|1|UN|2|0.35"_s}
        << QList<int>{2, 3};
    // With no titles recognised the first line is an item, so counting starts at 1 and the columns
    // are taken in the export's order.
    QTest::newRow("no header: the export's order")
        << ansi(u"A1;Prego;1;UN;10;0,10\r\n"_s) << QChar(u';')
        << QStringList{u"A1|Prego|1|UN|10|0.1"_s} << QList<int>{1};
    // Columns are found by title wherever they stand, and a type written with its name, "1 -
    // Mercadorias", is reduced to its number.
    QTest::newRow("other names, other order, case and accents")
        << ansi(u"DESCRICAO DO PRODUTO;QTDE;Cód.;UND;Preço;Tipo de item\r\n"
                u"Prego;10;A1;UN;0,10;1 - Mercadorias\r\n"_s)
        << QChar(u';') << QStringList{u"A1|Prego|1|UN|10|0.1"_s} << QList<int>{2};
}

void ItemSheetTest::readsSpreadsheetDialects()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QChar, separator);
    QFETCH(QStringList, stored);
    QFETCH(QList<int>, lines);

    const ItemSheetImport sheet = sheetOf(bytes);
    QCOMPARE(sheet.separator(), separator);
    OpenStore store;
    const ItemSheetImport::Plan plan = sheet.plan(store.dm.sqlcds7475(), {});
    QCOMPARE(shown(plan.refused), QStringList());
    QList<int> planned;
    for (const ItemSheetImport::Item &item : plan.items)
        planned << item.line;
    // Line numbers are those of the file and travel with the planned items, so later messages can
    // point at the spreadsheet.
    QCOMPARE(planned, lines);
    QVERIFY(ItemSheetImport::apply(store.dm, plan));
    QCOMPARE(itemRows(store.dm.sqlcds7475()), stored);
    // Saved: the file holds the rows.
    QCOMPARE(itemRows(Table::fromFile(store.dm.fileName())), stored);
}

void ItemSheetTest::rowsCheckedBeforeStoring_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<QStringList>("stored");

    // A valid row placed beside the faulty ones. Its being stored shows that, with the default
    // choices, a refused row does not hold back the rest.
    const QString good = u"G1;Bom;1;UN;1;1\r\n"_s;
    const QString storedGood = u"G1|Bom|1|UN|1|1"_s;
    // A wrong number of columns is reported once for the whole row, as column 0: the single fields
    // can no longer be matched to their titles.
    QTest::newRow("fewer columns than the header")
        << good + u"A1;Prego;1;UN;1\r\n"_s
        << QStringList{u"3:0: A linha tem 5 colunas e o cabeçalho tem 6 (confira o separador e "
                       u"as aspas)."_s}
        << QStringList() << QStringList{storedGood};
    QTest::newRow("more columns than the header")
        << u"A1;Prego;1;UN;1;1;x\r\n"_s + good
        << QStringList{u"2:0: A linha tem 7 colunas e o cabeçalho tem 6 (confira o separador e "
                       u"as aspas)."_s}
        << QStringList() << QStringList{storedGood};
    QTest::newRow("quantity abc")
        << u"A1;Prego;1;UN;abc;1\r\n"_s + good
        << QStringList{u"2:5: Quantidade \"abc\": não é um número (use vírgula para os decimais "
                       u"e ponto só entre os milhares, como em \"1.234,56\")."_s}
        << QStringList() << QStringList{storedGood};
    QTest::newRow("quantity -3")
        << u"A1;Prego;1;UN;-3;1\r\n"_s + good
        << QStringList{u"2:5: Quantidade \"-3\": A quantidade não pode ser zero ou menor."_s}
        << QStringList() << QStringList{storedGood};
    // Both faults of the row are listed, so the user can correct them in one go.
    QTest::newRow("type 7 and no unit")
        << u"A1;Prego;7;;1;1\r\n"_s + good
        << QStringList{u"2:3: Tipo \"7\": Códido do tipo de item deve estar entre 1 e 6."_s,
                       u"2:4: Unidade \"\": Unidade não informada."_s}
        << QStringList() << QStringList{storedGood};
    // An empty quantity gets the message for zero, not the one for text that is no number.
    QTest::newRow("empty quantity")
        << u"A1;Prego;1;UN;;1\r\n"_s + good
        << QStringList{u"2:5: Quantidade \"\": A quantidade não pode ser zero ou menor."_s}
        << QStringList() << QStringList{storedGood};
    // The code and description consist of spaces; they are trimmed before the check, so the
    // message quotes an empty text.
    QTest::newRow("zero value, blank code and description")
        << u" ;  ;1;UN;1;0,00\r\n"_s + good
        << QStringList{u"2:1: Código \"\": Código do produto inválido."_s,
                       u"2:2: Descrição \"\": Descrição não informada."_s,
                       u"2:6: Valor unitário \"0,00\": Valor unitário deve ser maior do que zero."_s}
        << QStringList() << QStringList{storedGood};
    // The first row with the code wins; the later one is refused and names the line of the first.
    QTest::newRow("code repeated inside the file")
        << good + u"G1;Outro;1;UN;1;1\r\n"_s
        << QStringList{u"3:1: Código \"G1\" repetido no arquivo: já está na linha 2."_s}
        << QStringList() << QStringList{storedGood};
    // Long descriptions and units are cut with a note, but a code identifies the item: cut to 14
    // characters, it could become the code of another one.
    QTest::newRow("code longer than the field is never cut")
        << u"123456789012345;Prego;1;UN;1;1\r\n"_s
        << QStringList{u"2:1: Código \"123456789012345\" com 15 caracteres: o código tem no "
                       u"máximo 14."_s}
        << QStringList() << QStringList();
    // "1,5" makes the comma the decimal mark. A point followed by a single digit cannot separate
    // thousands, and it is refused rather than read as 15.
    QTest::newRow("a point where the file uses commas")
        << u"A1;Prego;1;UN;1,5;1.5\r\n"_s
        << QStringList{u"2:6: Valor unitário \"1.5\": o ponto separa os milhares; para os "
                       u"decimais use a vírgula, como em \"1,5\" (use vírgula para os decimais e "
                       u"ponto só entre os milhares, como em \"1.234,56\")."_s}
        << QStringList() << QStringList();
    // Halves go up: 1,2345 becomes 1.235 and 0,125 becomes 0.13. The check for zero comes after
    // rounding: 0,0004 is 0.000 at three places and is refused. The 0,994 beside it gets no note,
    // as that row is not stored.
    QTest::newRow("more decimals than the store keeps")
        << u"A1;Prego;1;UN;1,2345;0,125\r\nA2;Fita;1;UN;0,0004;0,994\r\n"_s
        << QStringList{u"3:5: Quantidade \"0,0004\": A quantidade não pode ser zero ou menor."_s}
        << QStringList{u"2:5: Quantidade \"1,2345\" tem 4 casas decimais e o inventário guarda 3: "
                       u"fica 1,235 (arredondamento: a metade para cima)."_s,
                       u"2:6: Valor unitário \"0,125\" tem 3 casas decimais e o inventário guarda "
                       u"2: "
                       u"fica 0,13 (arredondamento: a metade para cima)."_s}
        << QStringList{u"A1|Prego|1|UN|1.235|0.13"_s};
    // The limits are 10^12 for a quantity with three decimals and 10^13 for a value with two.
    // Either way at most 15 digits remain, which a double can hold without changing them.
    QTest::newRow("numbers too large to hold exactly")
        << u"A1;Prego;1;UN;999999999999999,999;99999999999999,99\r\n"_s + good
        << QStringList{u"2:5: Quantidade \"999999999999999,999\": A quantidade deve ser menor "
                       u"do que 1.000.000.000.000."_s,
                       u"2:6: Valor unitário \"99999999999999,99\": Valor unitário deve ser "
                       u"menor do que 10.000.000.000.000."_s}
        << QStringList() << QStringList{storedGood};
    // A hyphen, an en dash and parentheses all mark a negative number. The message must therefore
    // be that the amount is too low, not that the text is no number.
    QTest::newRow("negative currency, with a hyphen and with an en dash")
        << u"A1;Prego;1;UN;1;-R$ 4,50\r\nA2;Fita;1;UN;1;\u2013R$ 4,50\r\nA3;Cola;1;UN;(3);1\r\n"_s
        << QStringList{u"2:6: Valor unitário \"-R$ 4,50\": Valor unitário deve ser maior do que "
                       u"zero."_s,
                       u"3:6: Valor unitário \"\u2013R$ 4,50\": Valor unitário deve ser maior do "
                       u"que zero."_s,
                       u"4:5: Quantidade \"(3)\": A quantidade não pode ser zero ou menor."_s}
        << QStringList() << QStringList();
    // 2,99999999999 differs from 3 by about 10^-11 and is taken as 3 without a word, and zeros at
    // the end do not count as decimals. A difference such as 0,0000001 is still noted, even though
    // the stored 0.12 looks unchanged.
    QTest::newRow("a spreadsheet's binary noise and trailing zeros: no note")
        << u"A1;Prego;1;UN;2,99999999999;637,71000000000000002\r\n"
           u"A2;Fita;1;UN;1,5000000;0,1200\r\nA3;Cola;1;UN;1,0005;0,1200001\r\n"_s
        << QStringList()
        << QStringList{u"4:5: Quantidade \"1,0005\" tem 4 casas decimais e o inventário guarda 3: "
                       u"fica 1,001 (arredondamento: a metade para cima)."_s,
                       u"4:6: Valor unitário \"0,1200001\" tem 7 casas decimais e o "
                       u"inventário guarda 2: fica 0,12 (arredondamento: a metade para cima)."_s}
        << QStringList{u"A1|Prego|1|UN|3|637.71"_s, u"A2|Fita|1|UN|1.5|0.12"_s,
                       u"A3|Cola|1|UN|1.001|0.12"_s};
    QTest::newRow("an unclosed quote swallows the rows after it")
        << good + u"A1;\"Prego;1;UN;1;1\r\nB2;Fita;1;UN;1;1\r\nC3;Cola;1;UN;1;1\r\n"_s
        << QStringList{u"3:0: Uma aspa aberta nesta linha não se fecha: as 2 linhas seguintes (4 "
                       u"a 5) ficaram dentro de um só campo e não foram lidas (confira as "
                       u"aspas)."_s}
        << QStringList() << QStringList{storedGood};
    const QString longDescription = QString(200, u'x');
    // Descriptions are cut to 53 characters and units to 6. The notes quote what will be stored,
    // and the row itself is accepted.
    QTest::newRow("200-character description and a long unit")
        << u"A1;"_s + longDescription + u";1;UNIDADE;1;1\r\n"_s << QStringList()
        << QStringList{u"2:2: Descrição tem 200 caracteres e o campo guarda 53: fica \""_s +
                           QString(53, u'x') + u"\"."_s,
                       u"2:4: Unidade tem 7 caracteres e o campo guarda 6: fica \"UNIDAD\"."_s}
        << QStringList{u"A1|"_s + QString(53, u'x') + u"|1|UNIDAD|1|1"_s};
}

void ItemSheetTest::rowsCheckedBeforeStoring()
{
    QFETCH(QString, rows);
    QFETCH(QStringList, refused);
    QFETCH(QStringList, notes);
    QFETCH(QStringList, stored);

    OpenStore store;
    // Taken before planning, so that the comparison after plan() shows that the file was not
    // written.
    const QByteArray before = readBytes(store.dm.fileName());
    const ItemSheetImport sheet = sheetOf(ansi(Header + rows));
    const ItemSheetImport::Plan plan = sheet.plan(store.dm.sqlcds7475(), {});
    QCOMPARE(shown(plan.refused), refused);
    QCOMPARE(shown(plan.notes), notes);
    // Planning stores nothing.
    QCOMPARE(store.dm.sqlcds7475().rowCount(), 0);
    QCOMPARE(readBytes(store.dm.fileName()), before);

    // apply() returns false when the plan leaves nothing to store, which in these cases is exactly
    // when the expected rows are empty.
    QCOMPARE(ItemSheetImport::apply(store.dm, plan), !stored.isEmpty());
    QCOMPARE(itemRows(store.dm.sqlcds7475()), stored);
    QCOMPARE(itemRows(Table::fromFile(store.dm.fileName())), stored);
}

void ItemSheetTest::columnsChosenByText()
{
    ItemSheetImport sheet = sheetOf(ansi(u"X;Y;Z;W;V;U\r\n1;Prego;UN;2;3;A1\r\n"_s));
    QVERIFY(!sheet.hasHeader());
    // The titles X, Y, Z are not recognised, so the first line has to be declared a header by hand
    // before a column can be chosen by its title.
    sheet.setHasHeader(true);
    // A column is given by its number, counted from 1, or by its title. Here the code comes from
    // the sixth column (A1), the type from the fifth (3) and the value from the first (1).
    sheet.setColumns(u"codigo=6,descricao=Y,tipo=5,unidade=3,quantidade=4,valor=1"_s);
    OpenStore store;
    const ItemSheetImport::Plan plan = sheet.plan(store.dm.sqlcds7475(), {});
    QCOMPARE(shown(plan.refused), QStringList());
    QVERIFY(ItemSheetImport::apply(store.dm, plan));
    QCOMPARE(itemRows(store.dm.sqlcds7475()), QStringList{u"A1|Prego|3|UN|2|1"_s});

    // A column past the last, a field that does not exist, an unknown title and an entry without
    // "=". section() with -1 gives the part after the last "=", or the whole text if there is
    // none; the message must quote it.
    for (const QString &wrong : {u"codigo=7"_s, u"cor=1"_s, u"codigo=Nada"_s, u"codigo"_s}) {
        try {
            sheet.setColumns(wrong);
            QFAIL(qPrintable(wrong));
        } catch (const DuvError &error) {
            QVERIFY2(error.message().contains(wrong.section(u'=', -1)), qPrintable(wrong));
        }
    }
    // Three columns cannot supply all the fields. The sheet itself can be read, and the error
    // comes when a plan is asked for.
    ItemSheetImport narrow = sheetOf(ansi(u"A1;Prego;1\r\n"_s));
    QVERIFY_THROWS_EXCEPTION(DuvError, narrow.plan(store.dm.sqlcds7475(), {}));
}

void ItemSheetTest::existingCodesAndAllOrNothing()
{
    OpenStore store;
    store.add({u"A1"_s, u"Antigo"_s, u"UN"_s, 5.0, 5.0, u"2"_s});
    // A field the spreadsheet does not hold survives a replacement.
    store.dm.locate(TDM::Fields::CodProd, u"A1"_s);
    store.dm.edit();
    store.dm.setText(TDM::Fields::CNPJposse, u"12345678000199"_s);
    QVERIFY(store.dm.post());
    const QByteArray before = readBytes(store.dm.fileName());
    const ItemSheetImport sheet =
        sheetOf(ansi(Header + u"A1;Novo;1;CX;1;2\r\nB2;Fita;1;UN;1;1\r\nC3;Ruim;9;UN;1;1\r\n"_s));

    ItemSheetImport::Plan plan = sheet.plan(store.dm.sqlcds7475(), {true, true});
    QCOMPARE(plan.summary(), u"1 novo, 1 substituído, 0 ignorados (já existem), 1 recusado: "
                             u"nada gravado (tudo ou nada)."_s);
    QVERIFY(!ItemSheetImport::apply(store.dm, plan));
    QCOMPARE(readBytes(store.dm.fileName()), before);

    // With replacing turned off, A1 is skipped as already present; being skipped is counted apart
    // from being refused.
    plan = sheet.plan(store.dm.sqlcds7475(), {false, false});
    QCOMPARE(plan.summary(), u"1 novo, 0 substituídos, 1 ignorado (já existe), 1 recusado"_s);
    QVERIFY(ItemSheetImport::apply(store.dm, plan));
    QCOMPARE(itemRows(store.dm.sqlcds7475()),
             (QStringList{u"A1|Antigo|2|UN|5|5"_s, u"B2|Fita|1|UN|1|1"_s}));

    // The sheet is planned again because a plan is made against the table as it stood. B2 was
    // stored a moment ago, so it now counts as a replacement.
    plan = sheet.plan(store.dm.sqlcds7475(), {false, true});
    QCOMPARE(plan.summary(), u"0 novos, 2 substituídos, 0 ignorados (já existem), 1 recusado"_s);
    QVERIFY(ItemSheetImport::apply(store.dm, plan));
    const Table saved = Table::fromFile(store.dm.fileName());
    QCOMPARE(itemRows(saved), (QStringList{u"A1|Novo|1|CX|1|2"_s, u"B2|Fita|1|UN|1|1"_s}));
    // The replacement writes the spreadsheet's columns into the existing row. Deleting the row and
    // adding a new one would lose this field.
    QCOMPARE(saved.textAt(0, saved.fieldIndex(TDM::Fields::CNPJposse)), u"12345678000199"_s);
}

void ItemSheetTest::failedSaveGivesTheStoreBack()
{
    OpenStore store;
    store.add({u"A1"_s, u"Antigo"_s, u"UN"_s, 5.0, 5.0, u"2"_s});
    const QStringList before = itemRows(store.dm.sqlcds7475());
    // The file's place taken by a folder: the save cannot replace it.
    const QString file = store.dm.fileName();
    QVERIFY(QFile::remove(file));
    // A folder under the file's name makes the save fail at its last step, after the rows have
    // already been put into the table.
    QVERIFY(QDir().mkdir(file));
    const ItemSheetImport sheet =
        sheetOf(ansi(Header + u"A1;Novo;1;CX;1;2\r\nB2;Fita;1;UN;1;1\r\n"_s));
    const ItemSheetImport::Plan plan = sheet.plan(store.dm.sqlcds7475(), {false, true});
    QVERIFY_THROWS_EXCEPTION(FileError, ItemSheetImport::apply(store.dm, plan));
    // The table in memory must return to its old rows along with the exception; otherwise the
    // screen would show items that were not saved.
    QCOMPARE(itemRows(store.dm.sqlcds7475()), before);
    QVERIFY(!store.dm.isEditing());
}

void ItemSheetTest::cancelledStoreGivesTheStoreBack_data()
{
    QTest::addColumn<int>("stopAfter");
    // The number is how often the work agrees to go on before it refuses. The sheet replaces A1
    // first and then adds B2 and C3, so 1 stops after the replacement and 2 between the new rows.
    QTest::newRow("before the first row") << 0;
    QTest::newRow("after the replacement") << 1;
    QTest::newRow("among the new rows") << 2;
}

// Told not to go on, the rows stored so far are taken back: the store and its
// file as they were.
void ItemSheetTest::cancelledStoreGivesTheStoreBack()
{
    QFETCH(int, stopAfter);
    OpenStore store;
    store.add({u"A1"_s, u"Antigo"_s, u"UN"_s, 5.0, 5.0, u"2"_s});
    const QStringList before = itemRows(store.dm.sqlcds7475());
    const QByteArray fileBefore = readBytes(store.dm.fileName());
    const ItemSheetImport sheet =
        sheetOf(ansi(Header + u"A1;Novo;1;CX;1;2\r\nB2;Fita;1;UN;1;1\r\nC3;Cola;1;UN;1;1\r\n"_s));
    const ItemSheetImport::Plan plan = sheet.plan(store.dm.sqlcds7475(), {false, true});
    StoppingWork work(stopAfter);
    QVERIFY_THROWS_EXCEPTION(WorkCancelled, ItemSheetImport::apply(store.dm, plan, &work));
    QCOMPARE(itemRows(store.dm.sqlcds7475()), before);
    QCOMPARE(readBytes(store.dm.fileName()), fileBefore);
    // An edit left open by the cancelled row would catch the next change made by the user.
    QVERIFY(!store.dm.isEditing());
    QVERIFY(store.dm.ValidarItens());

    StoppingWork whole;
    // The same plan is applied again. It still fits because the cancelled attempt put the table
    // back as it was when the plan was made.
    QVERIFY(ItemSheetImport::apply(store.dm, plan, &whole));
    QCOMPARE(store.dm.sqlcds7475().rowCount(), 3);
    QCOMPARE(whole.shown.last(), std::make_pair(qint64(3), qint64(3)));
}

void ItemSheetTest::exportWritesWhatSpreadsheetsOpen()
{
    OpenStore store;
    store.add({u"B2"_s, u"Fita; \"larga\""_s, u"UN"_s, 1234.5, 0.1, u"1"_s});
    store.add({u"A1"_s, u"Maçã € 1"_s, u"KG"_s, 2.0, 3.0, u"6"_s});
    // With this order "Fita" comes before "Maçã" although its code is the higher: the export
    // follows the order chosen in the store.
    store.dm.setOrder(TDM::Order::Desc);
    QCOMPARE(ItemSheetExport::bytes(store.dm.sqlcds7475()),
             ansi(Header + u"B2;\"Fita; \"\"larga\"\"\";1;UN;1234,500;0,10\r\n"
                           u"A1;Maçã € 1;6;KG;2,000;3,00\r\n"_s));
    // The number of places is a minimum. Digits beyond it are kept, so a value stored with more
    // decimals is not altered on its way out.
    QCOMPARE(ItemSheetExport::numberText(0.12345, 3), u"0,12345"_s);

    // Nothing a spreadsheet would take for a formula.
    store.add({u"-7"_s, u"=1+2"_s, u"+UN"_s, 1.0, 1.0, u"2"_s});
    store.dm.setOrder(TDM::Order::CodProd);
    // A code that could be taken for a number or formula is written as ="-7", which a spreadsheet
    // shows as the text -7. Other texts beginning with "=" or "+" get an apostrophe in front.
    QVERIFY(ItemSheetExport::bytes(store.dm.sqlcds7475())
                .contains("\r\n=\"-7\";'=1+2;2;'+UN;1,000;1,00\r\n"));
}

void ItemSheetTest::exportNumberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 2.0 << 2 << u"2,00"_s;
    QTest::newRow("fewer decimals") << 1234.5 << 3 << u"1234,500"_s;
    QTest::newRow("negative") << -3.25 << 3 << u"-3,250"_s;
    QTest::newRow("zero") << 0.0 << 3 << u"0,000"_s;
    QTest::newRow("all places") << 99999.99 << 2 << u"99999,99"_s;
    QTest::newRow("more decimals kept") << 0.005 << 2 << u"0,005"_s;
    // Written with as many digits as it takes to read the same double back, although two places
    // were asked for. This differs from the printout, which rounds such a sum to 0,3.
    QTest::newRow("sum not rounded") << 0.1 + 0.2 << 2 << u"0,30000000000000004"_s;
    // Small numbers are written out in full, since an exponent would not suit the import or a
    // reader.
    QTest::newRow("tiny") << 1e-7 << 3 << u"0,0000001"_s;
    // This row and the next lie just below and just above 2^40 (1099511627776). The text must have
    // the same form on both sides.
    QTest::newRow("large") << 1099511627775.5 << 2 << u"1099511627775,50"_s;
    QTest::newRow("beyond 2^40") << 1099511627776.5 << 2 << u"1099511627776,50"_s;
    QTest::newRow("huge") << 1e15 << 3 << u"1000000000000000,000"_s;
}

void ItemSheetTest::exportNumberText()
{
    QFETCH(double, value);
    QFETCH(int, places);
    QFETCH(QString, text);
    QCOMPARE(ItemSheetExport::numberText(value, places), text);
}

void ItemSheetTest::exportImportedBackGivesTheSameStore()
{
    OpenStore store;
    // The quantity uses all three decimals and the value both of its two, so a digit lost on the
    // way would show in the comparison at the end.
    store.add({u"Z9"_s, u"Último; \"com aspas\""_s, u"M2"_s, 1234567.125, 0.01, u"3"_s});
    store.add({u"A1"_s, u"Maçã € 1"_s, u"KG"_s, 0.001, 99999.99, u"6"_s});
    store.add({u"M5"_s, u"Sem tipo de aspas"_s, u"UN"_s, 2.0, 3.0, u"1"_s});
    // Code, description and unit all begin with a character the export has to guard. The import
    // must take those guards off again, or the items would come back with other texts.
    store.add({u"-7"_s, u"=HYPERLINK(\"http://x\";\"y\")"_s, u"@UN"_s, 1.0, 1.0, u"2"_s});
    QTemporaryDir dir;
    const QString csv = dir.filePath(u"itens.csv"_s);
    ItemSheetExport::write(csv, store.dm.sqlcds7475());

    OpenStore other(u"99"_s, u"022006"_s);
    const ItemSheetImport sheet = ItemSheetImport::read(csv);
    const ItemSheetImport::Plan plan = sheet.plan(other.dm.sqlcds7475(), {});
    // Not even a note is allowed: the export must write nothing that the import would cut or
    // round.
    QCOMPARE(shown(plan.refused) + shown(plan.notes), QStringList());
    QVERIFY(ItemSheetImport::apply(other.dm, plan));
    QCOMPARE(itemRows(other.dm.sqlcds7475()), itemRows(store.dm.sqlcds7475()));
}

namespace {

/// Codes a spreadsheet reads as numbers (leading zeros, GTINs), a date-like
/// description and a formula-like one.
void addSpreadsheetHazards(OpenStore &store)
{
    // Opened as plain CSV, "000001" would turn into the number 1. The export therefore writes this
    // code, the other codes made of digits, the unit "12" and the description "3/4" in the form
    // ="...".
    store.add({u"000001"_s, u"Parafuso 3/8\""_s, u"UN"_s, 1500.0, 0.59, u"1"_s});
    store.add({u"7891234567890"_s, u"3/4"_s, u"CX"_s, 94.817, 147.42, u"2"_s});
    store.add({u"07891234567891"_s, u"=SOMA(1;2)"_s, u"12"_s, 0.001, 2.01, u"6"_s});
    store.add({u"A-10"_s, u"Arruela; larga"_s, u"KG"_s, 1.5, 1234.5, u"3"_s});
}

/// What the export writes for addSpreadsheetHazards().
const char ExportedHazards[] = "C\xF3"
                               "digo;Descri\xE7\xE3o;Tipo;Unidade;Quantidade;Valor unit\xE1rio\r\n"
                               "=\"000001\";\"Parafuso 3/8\"\"\";1;UN;1500,000;0,59\r\n"
                               "=\"07891234567891\";\"'=SOMA(1;2)\";6;=\"12\";0,001;2,01\r\n"
                               "=\"7891234567890\";=\"3/4\";2;CX;94,817;147,42\r\n"
                               "A-10;\"Arruela; larga\";3;KG;1,500;1234,50\r\n";

} // namespace

void ItemSheetTest::exportSavedBySpreadsheetsImportsBack_data()
{
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("as exported") << QByteArray(ExportedHazards);
    // Saved by LibreOffice Calc 7.4 (pt-BR) from the export opened with ";"
    // and Windows-1252: soffice --headless --infilter=CSV:59,34,ANSI,1
    // --convert-to "csv:Text - txt - csv (StarCalc):59,34,ANSI,1[,...]".
    QTest::newRow("Calc, text cells quoted")
        << QByteArray("\"C\xF3"
                      "digo\";\"Descri\xE7"
                      "\xE3"
                      "o\";\"Tipo\";\"Unidade\";\"Quantidade\";\"Valor unit\xE1"
                      "rio\"\n"
                      "\"000001\";\"Parafuso 3/8\"\"\";1;\"UN\";1500;0,59\n"
                      "\"07891234567891\";\"'=SOMA(1;2)\";6;\"12\";0,001;2,01\n"
                      "\"7891234567890\";\"3/4\";2;\"CX\";94,817;147,42\n"
                      "\"A-10\";\"Arruela; larga\";3;\"KG\";1,5;1234,5\n");
    // Nothing in the file now marks 000001 as text. The import must take the code column as
    // written, with its zeros, instead of reading a number.
    QTest::newRow("Calc, text cells not quoted")
        << QByteArray("C\xF3"
                      "digo;Descri\xE7"
                      "\xE3"
                      "o;Tipo;Unidade;Quantidade;Valor unit\xE1"
                      "rio\n"
                      "000001;\"Parafuso 3/8\"\"\";1;UN;1500;0,59\n"
                      "07891234567891;\"'=SOMA(1;2)\";6;12;0,001;2,01\n"
                      "7891234567890;3/4;2;CX;94,817;147,42\n"
                      "A-10;\"Arruela; larga\";3;KG;1,5;1234,5\n");
    // The formula has become the content of the cell: "=""000001""" unquotes to ="000001", and the
    // import has to take off that second layer as well.
    QTest::newRow("Calc that does not evaluate formulas")
        << QByteArray("\"C\xF3"
                      "digo\";\"Descri\xE7"
                      "\xE3"
                      "o\";\"Tipo\";\"Unidade\";\"Quantidade\";\"Valor unit\xE1"
                      "rio\"\n"
                      "\"=\"\"000001\"\"\";\"Parafuso 3/8\"\"\";1;\"UN\";1500;0,59\n"
                      "\"=\"\"07891234567891\"\"\";\"'=SOMA(1;2)\";6;\"=\"\"12\"\"\";0,001;2,01\n"
                      "\"=\"\"7891234567890\"\"\";\"=\"\"3/4\"\"\";2;\"CX\";94,817;147,42\n"
                      "\"A-10\";\"Arruela; larga\";3;\"KG\";1,5;1234,5\n");
    // Excel saves "CSV (separado por vírgulas)" the same way, with CR LF.
    QTest::newRow("Excel") << QByteArray(
        "C\xF3"
        "digo;Descri\xE7\xE3o;Tipo;Unidade;Quantidade;Valor unit\xE1rio\r\n"
        "000001;\"Parafuso 3/8\"\"\";1;UN;1500;0,59\r\n"
        "07891234567891;\"'=SOMA(1;2)\";6;12;0,001;2,01\r\n"
        "7891234567890;3/4;2;CX;94,817;147,42\r\n"
        "A-10;\"Arruela; larga\";3;KG;1,5;1234,5\r\n");
}

// The export opened in a spreadsheet and saved back as CSV with its
// defaults imports back as the same items, replacing them one by one.
void ItemSheetTest::exportSavedBySpreadsheetsImportsBack()
{
    QFETCH(QByteArray, saved);
    OpenStore store;
    addSpreadsheetHazards(store);
    // Ties the saved variants to the export of today: if the export changes its form, this fails
    // first and the saved files below it need to be made again.
    QCOMPARE(ItemSheetExport::bytes(store.dm.sqlcds7475()), QByteArray(ExportedHazards));
    const QStringList before = itemRows(store.dm.sqlcds7475());

    const ItemSheetImport sheet = sheetOf(saved);
    const ItemSheetImport::Plan plan = sheet.plan(store.dm.sqlcds7475(), {false, true});
    // Refusals, notes and codes that differ by leading zeros must all be absent.
    QCOMPARE(shown(plan.problemsInLineOrder()) + shown(plan.zeroTwins), QStringList());
    // Four replacements and nothing new mean that each code was matched to its own item; a code
    // that had lost its zeros would be counted as new.
    QCOMPARE(plan.summary(), u"0 novos, 4 substituídos, 0 ignorados (já existem), 0 recusados"_s);
    QVERIFY(ItemSheetImport::apply(store.dm, plan));
    QCOMPARE(itemRows(store.dm.sqlcds7475()), before);
}

// A code that a spreadsheet stripped of its leading zeros (the old export
// saved back by Calc) would be stored beside the item it was: named, and
// left out when asked.
void ItemSheetTest::codesTwinButForLeadingZerosAreNamed()
{
    OpenStore store;
    store.add({u"000001"_s, u"Parafuso"_s, u"UN"_s, 1.0, 1.0, u"1"_s});
    store.add({u"07891234567891"_s, u"Porca"_s, u"UN"_s, 1.0, 1.0, u"1"_s});
    // Two codes have a twin in the store. "05" and "5" are twins within the file, and there the
    // later line is the one named. "B5" is close to them but has no twin.
    const ItemSheetImport sheet =
        sheetOf(ansi(Header + u"1;Parafuso;1;UN;2;1\r\n7891234567891;Porca;1;UN;2;1\r\n"
                              u"B5;Fita;1;UN;1;1\r\n05;Cola;1;UN;1;1\r\n5;Cola;1;UN;1;1\r\n"_s));
    ItemSheetImport::Plan plan = sheet.plan(store.dm.sqlcds7475(), {false, true});
    QCOMPARE(shown(plan.zeroTwins),
             (QStringList{u"2:1: Código \"1\": só os zeros à esquerda o separam de o código "
                          u"\"000001\", que o inventário já tem."_s,
                          u"3:1: Código \"7891234567891\": só os zeros à esquerda o separam de o "
                          u"código \"07891234567891\", que o inventário já tem."_s,
                          u"6:1: Código \"5\": só os zeros à esquerda o separam de o código "
                          u"\"05\" da linha 5."_s}));
    // Being named is a warning only. Until the user chooses otherwise, the three twins are still
    // among the new rows.
    QCOMPARE(plan.newRows, 5);

    ItemSheetImport::Choices leaveOut{false, true};
    leaveOut.leaveOutZeroTwins = true;
    plan = sheet.plan(store.dm.sqlcds7475(), leaveOut);
    // Left out are 1, 7891234567891 and 5. "05" stays, as it was the first of its pair, and is
    // stored together with "B5".
    QCOMPARE(plan.summary(), u"2 novos, 0 substituídos, 0 ignorados (já existem), 0 recusados, 3 "
                             u"deixados de fora (zeros à esquerda)"_s);
    QVERIFY(ItemSheetImport::apply(store.dm, plan));
    QCOMPARE(itemRows(store.dm.sqlcds7475()),
             (QStringList{u"000001|Parafuso|1|UN|1|1"_s, u"05|Cola|1|UN|1|1"_s,
                          u"07891234567891|Porca|1|UN|1|1"_s, u"B5|Fita|1|UN|1|1"_s}));
}

void ItemSheetTest::columnsAndMarksGuessed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QChar>("decimalMark");
    QTest::addColumn<QStringList>("stored");

    // "Produto" could name either the code or the description. "Descrição" is the description's
    // own title, so "Produto" is left for the code.
    QTest::newRow("an exact title wins over another column's other name")
        << ansi(u"Produto;Descrição;Tipo;Un;Qtde;Custo\r\nA1;Prego;1;UN;2;3\r\n"_s) << QChar(u',')
        << QStringList{u"A1|Prego|1|UN|2|3"_s};
    // The same "Produto" now becomes the description, because "Cód." can only be the code. The
    // result must not depend on which column stands first.
    QTest::newRow("a name of one column before a name of several")
        << ansi(u"Produto;Cód.;Tipo;Un;Qtde;Custo\r\nPrego;A1;1;UN;2;3\r\n"_s) << QChar(u',')
        << QStringList{u"A1|Prego|1|UN|2|3"_s};
    // "R$ 1,000" could be read as one or as a thousand. "1,629.00" has both marks, and the last
    // one is the decimal, so the first is 1000.
    QTest::newRow("US numbers, the first rows without a decimal")
        << ansi(u"Código,Descrição,Tipo,Unidade,Quantidade,Valor unitário\r\n"
                u"A1,Prego,1,UN,1,\"R$ 1,000\"\r\nB2,Fita,1,UN,2,\"R$ 1,629.00\"\r\n"_s)
        << QChar(u'.') << QStringList{u"A1|Prego|1|UN|1|1000"_s, u"B2|Fita|1|UN|2|1629"_s};
    // A semicolon usually goes with decimal commas, but the evidence of "1,629.00" outweighs it,
    // and "1.500" is then 1.5.
    QTest::newRow("US numbers beside a semicolon")
        << ansi(Header + u"A1;Prego;1;UN;1.500;\"R$ 1,629.00\"\r\n"_s) << QChar(u'.')
        << QStringList{u"A1|Prego|1|UN|1.5|1629"_s};
    // The same "1.500" without other evidence in a file with semicolons is read as 1500.
    QTest::newRow("thousands dots alone: Brazilian")
        << ansi(Header + u"A1;Prego;1;UN;1.500;2\r\n"_s) << QChar(u',')
        << QStringList{u"A1|Prego|1|UN|1500|2"_s};
}

void ItemSheetTest::columnsAndMarksGuessed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QChar, decimalMark);
    QFETCH(QStringList, stored);
    const ItemSheetImport sheet = sheetOf(bytes);
    QCOMPARE(sheet.decimalMark(), decimalMark);
    OpenStore store;
    const ItemSheetImport::Plan plan = sheet.plan(store.dm.sqlcds7475(), {});
    QCOMPARE(shown(plan.refused), QStringList());
    QVERIFY(ItemSheetImport::apply(store.dm, plan));
    QCOMPARE(itemRows(store.dm.sqlcds7475()), stored);
}

void ItemSheetTest::oneTypeForEveryRow()
{
    ItemSheetImport sheet =
        sheetOf(ansi(u"Código;Descrição;Unidade;Quantidade;Valor\r\nA1;Prego;UN;1;2\r\n"_s));
    OpenStore store;
    try {
        // With no type column the sheet can be read but not planned, and the message points to the
        // way out: one type for every row.
        sheet.plan(store.dm.sqlcds7475(), {});
        QFAIL("planned without a type");
    } catch (const DuvError &error) {
        QVERIFY2(error.message().contains(u"um tipo para todas as linhas"_s),
                 qPrintable(error.message()));
    }
    QVERIFY_THROWS_EXCEPTION(DuvError, sheet.setTypeForAll(u"7"_s));
    // The full label is accepted and reduced to its number. The refused "7" just before must not
    // prevent a valid choice.
    sheet.setTypeForAll(u"4 - Materiais de embalagem"_s);
    QCOMPARE(sheet.typeForAll(), u"4"_s);
    const ItemSheetImport::Plan plan = sheet.plan(store.dm.sqlcds7475(), {});
    QVERIFY(ItemSheetImport::apply(store.dm, plan));
    QCOMPARE(itemRows(store.dm.sqlcds7475()), QStringList{u"A1|Prego|4|UN|1|2"_s});
}

void ItemSheetTest::problemsInLineOrderCharactersWholeNoCtrlZRow()
{
    const ItemSheetImport sheet = sheetOf(
        (Header + u"A1;Prego;1;UN;1,2345;1\r\nB2;Fita 😀;1;UN;1;1\r\nC3;Cola;1;UN;1;0,125\r\n"_s)
            .toUtf8() +
        "\x1A");
    // The header and three items; the Ctrl+Z is not counted as a fourth row.
    QCOMPARE(sheet.recordCount(), 4);
    OpenStore store;
    const ItemSheetImport::Plan plan = sheet.plan(store.dm.sqlcds7475(), {});
    QCOMPARE(shown(plan.problemsInLineOrder()),
             (QStringList{u"2:5: Quantidade \"1,2345\" tem 4 casas decimais e o inventário "
                          u"guarda 3: fica 1,235 (arredondamento: a metade para cima)."_s,
                          u"3:2: Descrição \"Fita 😀\": o caractere \"😀\" (U+1F600) não pode ser "
                          u"gravado no inventário."_s,
                          u"4:6: Valor unitário \"0,125\" tem 3 casas decimais e o inventário "
                          u"guarda 2: fica 0,13 (arredondamento: a metade para cima)."_s}));
    QCOMPARE(plan.summary(), u"2 novos, 0 substituídos, 0 ignorados (já existem), 1 recusado"_s);
}

void ItemSheetTest::recordsDecodedFromTheFileBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QString>("records");
    QTest::addColumn<QString>("lines");

    // The bytes 0x93 and 0x94 are typographic quotes. They are ordinary characters and must not
    // open or close a field as the straight quote does.
    QTest::newRow("Windows-1252: accents, euro, typographic quotes")
        << QByteArray("Ma\xE7\xE3;\x80 5;\x93x\x94\r\nP\xE3o;\"a\"\"b\r\nc\";\xE9\r\n") << false
        << u"Maçã|€ 5|“x” / Pão|a\"b\nc|é"_s << u"1 2"_s;
    QTest::newRow("UTF-8 characters beside separators and quotes")
        << u"Ação;\"Pão\"\"ç\";é\nÇ;\"x\ny\";€\n"_s.toUtf8() << true
        << u"Ação|Pão\"ç|é / Ç|x\ny|€"_s << u"1 2"_s;
    // Both marks at the start of the file are dropped, while the one that begins the second field
    // stays part of its text.
    QTest::newRow("a mark at the start is no text, one in a field is")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                      "a;\xEF\xBB\xBF"
                      "b\n")
        << true << u"a|\uFEFFb"_s << u"1"_s;
    // The open field runs to the end of the text, but neither the Ctrl+Z nor the line end before
    // it becomes part of the field.
    QTest::newRow("an unclosed quote, Ctrl+Z at the end")
        << QByteArray("a;\"\xC3\xA9;c\nd\r\n\x1A") << true << u"a|é;c\nd"_s << u"1"_s;
    // The lone 0xE9 makes the whole file Windows-1252. The pair 0xC3 0xA9 is then two characters
    // as well: one file is not read with two encodings.
    QTest::newRow("not UTF-8: each byte a character")
        << QByteArray("a;\xC3\xA9\xE9;c") << false << u"a|Ã©é|c"_s << u"1"_s;
}

void ItemSheetTest::recordsDecodedFromTheFileBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    QFETCH(QString, records);
    QFETCH(QString, lines);
    CsvReader::Encoding encoding;
    // The result is a view into the bytes, which must stay alive as long as the two readers use
    // it.
    const QByteArrayView text = CsvReader::textBytes(bytes, &encoding);
    QCOMPARE(encoding == CsvReader::Encoding::Utf8, utf8);
    // Read field by field from the bytes, as strings and as views, and
    // split from the text decoded whole: the same records.
    CsvReader::Reader strings(text, encoding, u';');
    // A second reader is needed because next() moves on; the two walk the same bytes side by side.
    CsvReader::Reader views(text, encoding, u';');
    const QList<CsvReader::Record> whole = CsvReader::parse(CsvReader::decode(bytes), u';');
    QStringList shown, starts;
    CsvReader::Record record;
    CsvReader::RecordView view;
    for (const CsvReader::Record &expected : whole) {
        QVERIFY(strings.next(record));
        QVERIFY(views.next(view));
        QCOMPARE(record.fields, expected.fields);
        QStringList viewed;
        // The views are copied to strings right after being read, before the next call to next()
        // uses the record again.
        for (QStringView field : view.fields)
            viewed << field.toString();
        QCOMPARE(viewed, expected.fields);
        QCOMPARE(record.line, expected.line);
        QCOMPARE(record.unclosedQuote, expected.unclosedQuote);
        QCOMPARE(record.lastLine, expected.lastLine);
        QCOMPARE(view.line, expected.line);
        QCOMPARE(view.unclosedQuote, expected.unclosedQuote);
        QCOMPARE(view.lastLine, expected.lastLine);
        shown << record.fields.join(u'|');
        starts << QString::number(record.line);
    }
    // Both readers must end together with the text decoded whole; an extra record at the end would
    // otherwise go unseen.
    QVERIFY(!strings.next(record));
    QVERIFY(!views.next(view));
    QCOMPARE(shown.join(u" / "_s), records);
    QCOMPARE(starts.join(u' '), lines);
}

void ItemSheetTest::encodingOfALargeFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");

    // The check of UTF-8 goes through a large file in pieces of a megabyte:
    // a character across the first boundary, or a bad byte past it.
    const QByteArray rows = QByteArray("A1;Prego;1;UN;1;2\n").repeated(60000);
    const qsizetype boundary = 1 << 20;
    QByteArray across = rows;
    // The first byte of "ç" is the last of the first piece and its second byte starts the next.
    // Replacing two bytes with two keeps the file's length.
    across.replace(boundary - 1, 2, "\xC3\xA7");
    QTest::newRow("a character across a boundary") << across << true;
    QByteArray threeBytes = rows;
    // Two bytes of "€" fall before the boundary and one after it, so more than a single byte has
    // to be carried over.
    threeBytes.replace(boundary - 2, 3, "\xE2\x82\xAC");
    QTest::newRow("three bytes across a boundary") << threeBytes << true;
    QByteArray bad = across;
    // 0xE7 announces a character of three bytes, but plain text follows it. The first megabyte is
    // valid, so a check that stopped there would miss it.
    bad.replace(boundary + 1000, 1, "\xE7");
    QTest::newRow("a bad byte past a boundary") << bad << false;
    QByteArray cut = across;
    // The first half of a character with nothing after it: the check must also look at what is
    // still pending when the file ends.
    cut.append("\xC3");
    QTest::newRow("a character cut at the end") << cut << false;
}

void ItemSheetTest::encodingOfALargeFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    const ItemSheetImport sheet = sheetOf(bytes);
    QCOMPARE(sheet.encoding() == CsvReader::Encoding::Utf8, utf8);
    // Stateless makes an incomplete character at the end an error; otherwise the decoder would
    // keep it and wait for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Assigning to a QString performs the decoding. With auto the conversion would be put off, and
    // hasError() below would be asked too early.
    const QString whole = decoder.decode(bytes);
    QCOMPARE(decoder.hasError(), !utf8);
    QCOMPARE(CsvReader::decode(bytes), utf8 ? whole : Windows1252::decode(bytes));
}

void ItemSheetTest::largeSheetReadRecordByRecord()
{
    // More rows than the sheet keeps, blank rows between them, a field with
    // a line break and a refused row far down.
    QString text = Header;
    int line = 2;
    QStringList expected;
    for (int row = 0; row < 300; ++row) {
        // True for rows 7, 57, 107, 157, 207 and 257. The blank line comes before the item, which
        // is still written, so six lines hold no record.
        if (row % 50 == 7) {
            text += u";;;;;\r\n"_s;
            ++line;
        }
        if (row == 250) {
            text += u"Q%1;\"Caixa\r\nazul\";1;UN;1;2\r\n"_s.arg(row);
            // The quoted line break makes this one record two lines long; a count of records would
            // be off by one from here on.
            line += 2;
            continue;
        }
        text += u"C%1;Item %1;1;UN;%2;1,5\r\n"_s.arg(row).arg(row == 280 ? u"x"_s : u"2"_s);
        if (row == 280)
            expected << u"%1:5: Quantidade \"x\": não é um número (use vírgula para os decimais e "
                        u"ponto só entre os milhares, como em \"1.234,56\")."_s.arg(line);
        ++line;
    }
    const ItemSheetImport sheet = sheetOf(ansi(text));
    // The header and 300 items. Blank lines are not records, although they do count as lines.
    QCOMPARE(sheet.recordCount(), 301);
    QCOMPARE(sheet.firstRecords().size(), ItemSheetImport::PreviewRecords);
    QCOMPARE(sheet.firstRecords().first().fields.first(), u"Código"_s);
    QCOMPARE(sheet.firstRecords()[8].fields.first(), u"C7"_s);
    QCOMPARE(sheet.firstRecords()[8].line, 10);
    QVERIFY(sheet.hasHeader());
    OpenStore store;
    const ItemSheetImport::Plan plan = sheet.plan(store.dm.sqlcds7475(), {});
    QCOMPARE(shown(plan.refused), expected);
    // One of the 300 rows, number 280, was refused.
    QCOMPARE(plan.items.size(), 299);
    QCOMPARE(plan.items.first().line, 2);
    const auto quoted =
        std::find_if(plan.items.cbegin(), plan.items.cend(),
                     [](const ItemSheetImport::Item &item) { return item.code == u"Q250"_s; });
    QVERIFY(quoted != plan.items.cend());
    QCOMPARE(quoted->description, u"Caixa azul"_s);
    // Two for the first item, 250 rows before this one and five blank lines: 2 + 250 + 5 = 257.
    QCOMPARE(quoted->line, 257);
    QCOMPARE(plan.items.last().code, u"C299"_s);
    // After the loop the counter stands on the line after the last row.
    QCOMPARE(plan.items.last().line, line - 1);
    QCOMPARE(plan.items.last().unitValue, 1.5);
}

void ItemSheetTest::decimalMarkFromEveryRow_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QChar>("guessed");
    // The mark expected once the first line is declared a header.
    QTest::addColumn<QChar>("withHeader");

    // Only a row far past the first ones tells the mark.
    QTest::newRow("the vote of a late row")
        << ansi(Header + u"A;P;1;UN;1;2\r\n"_s.repeated(150) + u"B;P;1;UN;1.5;2\r\n"_s)
        << QChar(u'.') << QChar(u'.');
    // Without a header the first row votes; taken for a header, it does not.
    QTest::newRow("the first row's vote")
        << ansi(u"A1,Prego,1,UN,\"1,5\",2\r\nB2,Fita,1,UN,2,3\r\n"_s) << QChar(u',') << QChar(u'.');
}

void ItemSheetTest::decimalMarkFromEveryRow()
{
    // The mark is guessed from votes by the number columns, so it must be worked out anew whenever
    // the header or the columns change.
    QFETCH(QByteArray, bytes);
    QFETCH(QChar, guessed);
    QFETCH(QChar, withHeader);
    ItemSheetImport sheet = sheetOf(bytes);
    QCOMPARE(sheet.decimalMark(), guessed);
    const bool header = sheet.hasHeader();
    sheet.setHasHeader(true);
    QCOMPARE(sheet.decimalMark(), withHeader);
    // Taking the header back must restore the first row's vote; the change may not use it up.
    sheet.setHasHeader(header);
    QCOMPARE(sheet.decimalMark(), guessed);
    // The columns chosen again: the votes of the columns now chosen.
    ItemSheetImport::ColumnMap columns = sheet.columns();
    std::swap(columns[ItemSheetImport::Quantity], columns[ItemSheetImport::Code]);
    sheet.setColumns(columns);
    // The quantity now points at the codes, which are no numbers, and the value column has no
    // decimals. With no votes left the separator decides: a point for files with commas, a comma
    // for the others.
    QCOMPARE(sheet.decimalMark(), sheet.separator() == u',' ? u'.' : u',');
}

QTEST_GUILESS_MAIN(ItemSheetTest)
#include "ItemSheetTest.moc"
