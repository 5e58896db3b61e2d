#include "CheckDigits.h"
#include "DuvNames.h"
#include "DuvTables.h"
#include "Table.h"

#include <QSet>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

/// DUV's table layouts and the check digits of the demo installation's
/// numbers. The demo installation's own test reads the written tables back.
class DuvTablesTest : public QObject
{
    Q_OBJECT

private slots:
    void positionsTheInventoryToolReads_data();
    void positionsTheInventoryToolReads();
    void everyTableHasALayout();
    void rebuiltTaxpayerFieldsComeFirst();
    void checkDigits_data();
    void checkDigits();
};

void DuvTablesTest::positionsTheInventoryToolReads_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expected");
    namespace Id = DuvTables::Identificacao;
    namespace P = DuvTables::Produto;
    namespace I = DuvTables::Inventario;
    const auto row = [](const char *tag, DuvTables::FieldRef ref, int expected) {
        QTest::newRow(tag) << ref.position << expected;
    };
    row("identification: registration", Id::Insc_Estadual, 0);
    row("identification: CNPJ", Id::CNPJ_MF, 1);
    row("identification: name", Id::Nome_Contribuinte, 2);
    row("identification: town", Id::Municipio, 3);
    row("identification: state", Id::UF, 4);
    row("identification: fax", Id::Fax, 5);
    row("identification: agreement", Id::Codigo_Convenio, 13);
    row("identification: nature", Id::Codigo_NaturezaOperacao, 14);
    row("identification: purpose", Id::Codigo_FinalidadeArquivo, 15);
    row("identification: ordinance", Id::Codigo_IdentificacaoPortaria, 16);
    row("identification: street", Id::Logradouro, 17);
    row("identification: number", Id::Numero, 18);
    row("identification: complement", Id::Complemento, 19);
    row("identification: district", Id::Bairro, 20);
    row("identification: CEP", Id::CEP, 21);
    row("identification: contact", Id::Nome_Contato, 22);
    row("identification: phone", Id::Telefone, 23);
    row("product: code", P::Codigo_Produto, 2);
    row("product: description", P::Descricao, 4);
    row("product: unit", P::Unidade, 5);
    row("product: previous code", P::Codigo_Anterior, 11);
    row("product: previous code's end", P::Termo_Final_Utilizacao, 12);
    row("inventory: code", I::Codigo_Produto, 1);
    row("inventory: quantity", I::Quantidade, 2);
    row("inventory: possession", I::Codigo_Posse, 4);
    row("inventory: possessor's CNPJ", I::CNPJ_Possuidor, 5);
    row("inventory: possessor's registration", I::IE_Possuidor, 6);
    row("inventory: possessor's state", I::UF_Possuidor, 7);
    row("inventory: item type", I::Codigo_Tipo_Item, 8);
    row("inventory: unit value", I::Valor_Unitario, 9);
}

void DuvTablesTest::positionsTheInventoryToolReads()
{
    QFETCH(int, position);
    QFETCH(int, expected);
    QCOMPARE(position, expected);
}

void DuvTablesTest::everyTableHasALayout()
{
    QSet<QString> described;
    for (const DuvTables::Layout *layout : DuvTables::Layouts) {
        // Every layout makes a table; the table refuses two fields of one name.
        const Table table = DuvTables::newTable(*layout);
        QCOMPARE(table.fieldCount(), int(layout->fields.size()));
        if (layout->index.field)
            QVERIFY(table.fieldIndex(layout->index.field) >= 0);
        described.insert(layout->fileName.toLower());
    }
    QStringList wanted(std::begin(DuvNames::CleanTables), std::end(DuvNames::CleanTables));
    wanted << DuvNames::Identificacao << DuvNames::Produto << DuvNames::Inventario
           << DuvNames::ApuracaoCreditoImposto;
    for (const QString &name : wanted)
        QVERIFY2(described.contains(name.toLower()), qPrintable(name));
    QCOMPARE(described.size(), wanted.size());

    const IndexDef taxpayers = DuvTables::indexDef(DuvTables::ContribuintesLayout);
    QCOMPARE(taxpayers.name(), u"DEFAULT_ORDER"_s);
    QCOMPARE(taxpayers.fieldNames(), QStringList{u"Insc_Estadual"_s});
    QVERIFY(taxpayers.isUnique());
    QVERIFY(taxpayers.options().testFlag(IndexDef::CaseInsensitive));
    QCOMPARE(DuvTables::indexDef(DuvTables::MovimentoLayout), IndexDef());
}

void DuvTablesTest::rebuiltTaxpayerFieldsComeFirst()
{
    // The repair sets the first 34 fields; the three after them stay empty.
    const auto &fields = DuvTables::Contribuintes::Fields;
    const int rebuilt = DuvTables::Contribuintes::RebuiltFields;
    QCOMPARE(QString::fromUtf16(fields[rebuilt - 1].name), u"CFOP_Prep_Bilhete_BPF"_s);
    QCOMPARE(QString::fromUtf16(fields[rebuilt].name), u"Digita_Item_Entrada"_s);
    QCOMPARE(int(std::size(fields)), rebuilt + 3);
}

void DuvTablesTest::checkDigits_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("number");
    QTest::newRow("CNPJ") << u"cnpj"_s << u"112223330001"_s << u"11222333000181"_s;
    QTest::newRow("CNPJ, first digit 0") << u"cnpj"_s << u"114447770001"_s << u"11444777000161"_s;
    QTest::newRow("CPF") << u"cpf"_s << u"111444777"_s << u"11144477735"_s;
    QTest::newRow("CPF, other") << u"cpf"_s << u"529982247"_s << u"52998224725"_s;
    // Pernambuco's published example; 11 - 1 = 10 gives 0; 11 - 0 gives 1.
    QTest::newRow("registration") << u"ie"_s << u"1810010000004"_s << u"18100100000049"_s;
    QTest::newRow("registration, 10 gives 0")
        << u"ie"_s << u"1800000000004"_s << u"18000000000040"_s;
    QTest::newRow("registration, 11 gives 1")
        << u"ie"_s << u"1800000000009"_s << u"18000000000091"_s;
}

void DuvTablesTest::checkDigits()
{
    QFETCH(QString, kind);
    QFETCH(QString, base);
    QFETCH(QString, number);
    const QString made = kind == u"cnpj"_s  ? CheckDigits::cnpj(base)
                         : kind == u"cpf"_s ? CheckDigits::cpf(base)
                                            : CheckDigits::stateRegistration(base);
    QCOMPARE(made, number);
}

QTEST_MAIN(DuvTablesTest)
#include "DuvTablesTest.moc"
