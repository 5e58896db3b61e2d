/*
 * Checks FieldCodes against the built-in layout table: which code table a layout row is tied to,
 * and the two texts shown for a value, its meaning and the values accepted. The data functions
 * name a field by record type, subtype and layout name; rowOf() turns that into a row index, which
 * FieldCodes::tableOfRow() and FieldCodes::help() then take. A renamed layout field therefore
 * shows up as a failed lookup. Expected meanings of models and CFOPs come from
 * FiscalCodes::meaning(), so their wording is not repeated here.
 */
#include "FieldCodes.h"

#include "LayoutTable.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using FiscalCodes::CodeTable;
using namespace viewer;

// The `table` column and its QFETCH go through Qt's meta-type system. The macro specializes a Qt
// template, so it has to stand at global scope.
Q_DECLARE_METATYPE(FiscalCodes::CodeTable)

namespace {

/// The row of field `campo` in the layout of `tipo` (and subtype of 60); -1.
int rowOf(const QString &tipo, const QString &campo, const QString &sub = {})
{
    const LayoutTable &table = LayoutTable::builtIn();
    for (int r = 0; r < table.rowCount(); ++r) {
        // A group of rows starts where a field begins in column 1, and that row's conteudo is the
        // record type itself.
        if (table.row(r).ini != 1 || table.row(r).conteudo != tipo)
            continue;
        // The subtype of a 60 is the conteudo of the group's second row. With `sub` empty the
        // first group of the type that has the field wins.
        if (!sub.isEmpty() && table.row(r + 1).conteudo != sub)
            continue;
        for (int f = r + 1; f <= table.groupLastRow(r); ++f) {
            if (table.row(f).campo == campo)
                return f;
        }
    }
    // -1 is also out of the table, so callers that test `row > 0` stop here and not on a wrong
    // field.
    return -1;
}

} // namespace

/// The code tables of the layout's fields and the help the viewer shows
/// for the value under the caret.
class FieldCodesTest : public QObject
{
    Q_OBJECT

private slots:
    void fieldsHaveTheirTables_data();
    void fieldsHaveTheirTables();
    void otherFieldsHaveNone();
    void helpSaysWhatTheValueMeans_data();
    void helpSaysWhatTheValueMeans();
    void longTablesShowTheValuesGroup();
};

void FieldCodesTest::fieldsHaveTheirTables_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("sub");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<CodeTable>("table");
    // The subtype defaults to an empty string, which makes rowOf() skip its subtype test. It is
    // printed straight after the type, so the label of the 60 reads "60M Modelo do documento
    // fiscal".
    auto add = [](const char *tipo, const QString &campo, CodeTable t, const char *sub = "") {
        QTest::addRow("%s%s %s", tipo, sub, qPrintable(campo))
            << QString::fromLatin1(tipo) << QString::fromLatin1(sub) << campo << t;
    };
    add("10", u"Unidade da Federação"_s, CodeTable::Uf);
    add("10", u"Código da identificação do Convênio"_s, CodeTable::Agreement);
    add("10", u"Código da identificação da natureza das operações informadas"_s, CodeTable::Nature);
    add("10", u"Código da finalidade do arquivo digital"_s, CodeTable::Purpose);
    add("50", u"Modelo"_s, CodeTable::Model);
    add("50", u"CFOP"_s, CodeTable::Cfop);
    add("50", u"Situação"_s, CodeTable::Situation);
    add("54", u"CST"_s, CodeTable::Cst);
    add("54", u"Unidade da Federação"_s, CodeTable::Uf);
    add("55", u"Unidade da Federação Favorecida"_s, CodeTable::Uf);
    add("60", u"Modelo do documento fiscal"_s, CodeTable::Model, "M");
    add("61", u"CFOP"_s, CodeTable::Cfop);
    add("70", u"CIF/FOB"_s, CodeTable::Freight);
    add("71", u"Unidade da Federação do remetente/ destinatário da nota fiscal"_s, CodeTable::Uf);
    add("71", u"Modelo da nota fiscal"_s, CodeTable::Model);
    add("74", u"Código de Posse dos Itens Inventariados"_s, CodeTable::Possession);
    add("74", u"UF do Possuidor/ Proprietário"_s, CodeTable::Uf);
    add("74", u"Código de Identificação dos Tipos de Itens Inventariados"_s, CodeTable::ItemType);
    add("76", u"Situação"_s, CodeTable::Situation);
    add("77", u"Unidade da Federação"_s, CodeTable::Uf);
}

void FieldCodesTest::fieldsHaveTheirTables()
{
    QFETCH(QString, tipo);
    QFETCH(QString, sub);
    QFETCH(QString, campo);
    QFETCH(CodeTable, table);
    // The name is the layout's own: the field is there.
    const int row = rowOf(tipo, campo, sub);
    QVERIFY(row > 0);
    QCOMPARE(FieldCodes::tableOfRow(LayoutTable::builtIn(), row), std::optional(table));
}

void FieldCodesTest::otherFieldsHaveNone()
{
    const LayoutTable &table = LayoutTable::builtIn();
    // The names lie close to coded ones on purpose: "Situação Tributária" of the 75 must not be
    // taken for the "Situação" of the 50. The first pair spells out its type, from which the
    // list's element type is deduced.
    for (const auto &[tipo, campo] : {std::pair{u"10"_s, u"CNPJ/MF"_s},
                                      {u"75"_s, u"Situação Tributária"_s},
                                      {u"90"_s, u"Tipo a Ser Totalizado"_s}}) {
        const int row = rowOf(tipo, campo);
        QVERIFY(row > 0);
        QVERIFY(!FieldCodes::tableOfRow(table, row));
        QVERIFY(!FieldCodes::help(table, row, u"1"));
    }
    // The "Tipo" rows and rows out of the table have none either.
    QVERIFY(!FieldCodes::tableOfRow(table, 0));
    QVERIFY(!FieldCodes::tableOfRow(table, -1));
    QVERIFY(!FieldCodes::tableOfRow(table, table.rowCount()));
    // Every row with a table names a field of a coded kind.
    int coded = 0;
    for (int r = 0; r < table.rowCount(); ++r)
        coded += FieldCodes::tableOfRow(table, r) ? 1 : 0;
    // A lower bound, so that new coded fields need no change here, while a mapping that loses many
    // rows still fails. The twenty fields named above are a sample of them.
    QVERIFY(coded >= 40);
}

void FieldCodesTest::helpSaysWhatTheValueMeans_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("allowedLine");
    const QString tipos = u"Código de Identificação dos Tipos de Itens Inventariados"_s;
    QTest::newRow("item type 1") << u"74"_s << tipos << u"1"_s << u"Valor: 1 - Mercadorias"_s
                                 << u"6 - Produtos em fabricação"_s;
    // A value outside the table is quoted and the table named; a blank one, in the next row, has a
    // wording of its own.
    QTest::newRow("item type 7") << u"74"_s << tipos << u"7"_s
                                 << u"Valor \"7\": não está na tabela de Tipo de Item do "
                                    u"Inventário"_s
                                 << u"1 - Mercadorias"_s;
    QTest::newRow("item type blank")
        << u"74"_s << tipos << u" "_s << u"Valor em branco (Tipo de Item do Inventário)"_s
        << u"2 - Matérias-primas"_s;
    QTest::newRow("possession")
        << u"74"_s << u"Código de Posse dos Itens Inventariados"_s << u"2"_s
        << u"Valor: 2 - Mercadorias de propriedade do informante em poder de terceiros"_s
        << u"3 - Mercadorias de propriedade de terceiros em poder do informante"_s;
    QTest::newRow("UF") << u"10"_s << u"Unidade da Federação"_s << u"PE"_s
                        << u"Valor: PE - Pernambuco"_s << u"SP - São Paulo"_s;
    // A model another record takes but this one does not.
    QTest::newRow("model of another record")
        << u"70"_s << u"Modelo"_s << u"01"_s
        << u"Valor: 01 - %1 (não aceito no registro 70)"_s.arg(
               FiscalCodes::meaning(CodeTable::Model, u"01"))
        << u"08 - %1"_s.arg(FiscalCodes::meaning(CodeTable::Model, u"08"));
}

void FieldCodesTest::helpSaysWhatTheValueMeans()
{
    QFETCH(QString, tipo);
    QFETCH(QString, campo);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(QString, allowedLine);
    const auto help = FieldCodes::help(LayoutTable::builtIn(), rowOf(tipo, campo), value);
    QVERIFY(help);
    QCOMPARE(help->value, shown);
    // The first line is a heading and the others hold one code each, so contains() on the split
    // list asks for a whole line, not a part of one.
    const QStringList allowed = help->allowed.split(u'\n');
    QVERIFY2(allowed.contains(allowedLine), qPrintable(help->allowed));
    QVERIFY(allowed.first().endsWith(u"valores aceitos:"_s));
}

void FieldCodesTest::longTablesShowTheValuesGroup()
{
    // For 5102 the list is narrowed to the CFOPs with the same first digit, and the heading says
    // so.
    const auto help = FieldCodes::help(LayoutTable::builtIn(), rowOf(u"50"_s, u"CFOP"_s), u"5102");
    QVERIFY(help);
    QCOMPARE(help->value,
             u"Valor: 5102 - %1"_s.arg(FiscalCodes::meaning(CodeTable::Cfop, u"5102")));
    const QStringList allowed = help->allowed.split(u'\n');
    QVERIFY(allowed.first().contains(u"os que começam por \"5\""_s));
    QVERIFY(allowed.size() <= 43);
    // Starts at 1 to pass over the heading. A line "… e mais" may stand for codes left out, and it
    // counts towards the 43.
    for (qsizetype i = 1; i < allowed.size(); ++i)
        QVERIFY(allowed[i].startsWith(u'5') || allowed[i].startsWith(u"… e mais"_s));
}

// Needs no display, as no widget is used. The .moc file must be included after the class, because
// the Q_OBJECT class lives in a .cpp file.
QTEST_GUILESS_MAIN(FieldCodesTest)
#include "FieldCodesTest.moc"
