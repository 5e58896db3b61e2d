#include "FiscalCodes.h"

#include <QTest>

using namespace Qt::StringLiterals;
using FiscalCodes::CodeTable;

Q_DECLARE_METATYPE(CodeTable)

class FiscalCodesTest : public QObject
{
    Q_OBJECT

private slots:
    void lookUp_data();
    void lookUp();
    void models_data();
    void models();
    void cfopTableIsWhole();
    void ufs();
    void everyTableHasRowsInOrder();
};

void FiscalCodesTest::lookUp_data()
{
    QTest::addColumn<CodeTable>("table");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("meaning");
    QTest::newRow("uf") << CodeTable::Uf << u"SP"_s << u"São Paulo"_s;
    QTest::newRow("uf abroad") << CodeTable::Uf << u"EX"_s << u"Exterior"_s;
    QTest::newRow("uf lower case unknown") << CodeTable::Uf << u"sp"_s << QString();
    QTest::newRow("cfop") << CodeTable::Cfop << u"5102"_s
                          << u"Venda de mercadoria adquirida ou recebida de terceiros"_s;
    QTest::newRow("cfop unknown") << CodeTable::Cfop << u"5100"_s << QString();
    QTest::newRow("cfop group heading 1150") << CodeTable::Cfop << u"1150"_s << QString();
    QTest::newRow("cfop group heading 6900") << CodeTable::Cfop << u"6900"_s << QString();
    QTest::newRow("cfop 5929 as Ajuste SINIEF 27/19 words it")
        << CodeTable::Cfop << u"5929"_s
        << u"Lançamento efetuado em decorrência de emissão de documento fiscal relativo a "
           u"operação ou prestação também acobertada por documento fiscal do varejo"_s;
    QTest::newRow("cfop drawback only from abroad")
        << CodeTable::Cfop << u"3127"_s
        << u"Compra para industrialização sob o regime de \"drawback\""_s;
    QTest::newRow("cfop drawback not internal") << CodeTable::Cfop << u"1127"_s << QString();
    QTest::newRow("cfop fuel") << CodeTable::Cfop << u"6656"_s
                               << u"Venda de combustível ou lubrificante adquirido ou recebido "
                                  u"de terceiros destinado a consumidor ou usuário final"_s;
    QTest::newRow("cfop export lot") << CodeTable::Cfop << u"7504"_s
                                     << u"Exportação de mercadoria que foi objeto de formação de "
                                        u"lote de exportação"_s;
    QTest::newRow("cfop not contributor only interstate")
        << CodeTable::Cfop << u"5108"_s << QString();
    QTest::newRow("cfop substituted only internal") << CodeTable::Cfop << u"6405"_s << QString();
    QTest::newRow("model") << CodeTable::Model << u"55"_s << u"Nota Fiscal Eletrônica"_s;
    QTest::newRow("model unknown") << CodeTable::Model << u"99"_s << QString();
    QTest::newRow("situation") << CodeTable::Situation << u"S"_s << u"Documento fiscal cancelado"_s;
    QTest::newRow("situation unknown") << CodeTable::Situation << u"C"_s << QString();
    QTest::newRow("cst") << CodeTable::Cst << u"060"_s
                         << u"Nacional - ICMS cobrado anteriormente por substituição tributária"_s;
    QTest::newRow("cst unknown taxation") << CodeTable::Cst << u"015"_s << QString();
    QTest::newRow("cst two digits") << CodeTable::Cst << u"60"_s << QString();
    QTest::newRow("agreement") << CodeTable::Agreement << u"3"_s
                               << u"Convênio 57/95 com as alterações do Convênio 76/03"_s;
    QTest::newRow("nature") << CodeTable::Nature << u"3"_s
                            << u"Totalidade das operações do informante"_s;
    QTest::newRow("purpose") << CodeTable::Purpose << u"1"_s << u"Normal"_s;
    QTest::newRow("purpose unknown") << CodeTable::Purpose << u"4"_s << QString();
    QTest::newRow("possession") << CodeTable::Possession << u"2"_s
                                << u"Mercadorias de propriedade do informante em poder de "
                                   u"terceiros"_s;
    QTest::newRow("possession unknown") << CodeTable::Possession << u"4"_s << QString();
    QTest::newRow("item type") << CodeTable::ItemType << u"1"_s << u"Mercadorias"_s;
    QTest::newRow("item type 6") << CodeTable::ItemType << u"6"_s << u"Produtos em fabricação"_s;
    QTest::newRow("item type unknown") << CodeTable::ItemType << u"7"_s << QString();
    QTest::newRow("freight") << CodeTable::Freight << u"2"_s << u"FOB"_s;
    QTest::newRow("freight unknown") << CodeTable::Freight << u"3"_s << QString();
    // The manual's "0 - OUTROS": neither CIF nor FOB applies.
    QTest::newRow("freight neither cif nor fob")
        << CodeTable::Freight << u"0"_s
        << u"Outros (quando não se aplica a cláusula CIF nem a FOB)"_s;
    QTest::newRow("situation late normal")
        << CodeTable::Situation << u"E"_s
        << u"Lançamento extemporâneo de documento fiscal normal"_s;
    QTest::newRow("purpose undoing") << CodeTable::Purpose << u"5"_s << u"Desfazimento"_s;
    QTest::newRow("blank") << CodeTable::Uf << u""_s << QString();
}

void FiscalCodesTest::lookUp()
{
    QFETCH(CodeTable, table);
    QFETCH(QString, code);
    QFETCH(QString, meaning);
    QCOMPARE(FiscalCodes::meaning(table, code), meaning);
    QCOMPARE(FiscalCodes::contains(table, code), !meaning.isEmpty());
}

void FiscalCodesTest::models_data()
{
    QTest::addColumn<int>("record");
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("50 nota fiscal") << 50 << u"01"_s << true;
    QTest::newRow("50 avulsa") << 50 << u"1B"_s << true;
    QTest::newRow("50 nf-e") << 50 << u"55"_s << true;
    QTest::newRow("50 conhecimento") << 50 << u"08"_s << false;
    QTest::newRow("50 energia elétrica") << 50 << u"06"_s << true;
    QTest::newRow("50 telecomunicações") << 50 << u"22"_s << true;
    QTest::newRow("61 bilhete ferroviário") << 61 << u"16"_s << true;
    QTest::newRow("61 nf-e") << 61 << u"55"_s << false;
    QTest::newRow("54 energia") << 54 << u"06"_s << false;
    QTest::newRow("61 consumidor") << 61 << u"02"_s << true;
    QTest::newRow("60 ecf") << 60 << u"2D"_s << true;
    QTest::newRow("70 avulso") << 70 << u"8B"_s << true;
    QTest::newRow("70 ct-e") << 70 << u"57"_s << true;
    QTest::newRow("70 nota fiscal") << 70 << u"01"_s << false;
    QTest::newRow("76 comunicação") << 76 << u"21"_s << true;
    QTest::newRow("76 nf-e") << 76 << u"55"_s << false;
    QTest::newRow("75 has no model") << 75 << u"01"_s << false;
}

void FiscalCodesTest::models()
{
    QFETCH(int, record);
    QFETCH(QString, model);
    QFETCH(bool, accepted);
    QCOMPARE(FiscalCodes::isModelFor(record, model), accepted);
    if (accepted)
        QVERIFY(FiscalCodes::contains(CodeTable::Model, model));
}

void FiscalCodesTest::cfopTableIsWhole()
{
    // Every code of the table in force is four digits whose first says the
    // direction and the place (1, 2, 3 entries; 5, 6, 7 exits), and no group
    // heading (x.000, x.100, x.150...) is among them: those name groups and
    // are not written in documents.
    const auto &rows = FiscalCodes::codes(CodeTable::Cfop);
    QVERIFY2(rows.size() > 500, qPrintable(QString::number(rows.size())));
    for (const FiscalCodes::Code &c : rows) {
        QCOMPARE(c.code.size(), 4);
        QVERIFY2(QStringView(u"123567").contains(c.code.front()), qPrintable(c.code));
        QVERIFY2(!c.code.endsWith(u"00"_s) && !c.code.endsWith(u"50"_s), qPrintable(c.code));
        QVERIFY2(!c.meaning.isEmpty(), qPrintable(c.code));
    }
    for (const char16_t *code :
         {u"1101", u"2101", u"3101", u"5101", u"6101", u"7101", u"1949", u"2949", u"3949", u"5949",
          u"6949", u"7949", u"6929", u"5405", u"6107", u"1360", u"6360", u"5606", u"1605"})
        QVERIFY2(FiscalCodes::contains(CodeTable::Cfop, QStringView(code)),
                 qPrintable(QString::fromUtf16(code)));
}

void FiscalCodesTest::ufs()
{
    QCOMPARE(FiscalCodes::codes(CodeTable::Uf).size(), size_t(28));
    int brazilian = 0;
    for (const FiscalCodes::Code &uf : FiscalCodes::codes(CodeTable::Uf))
        brazilian += FiscalCodes::isBrazilianUf(uf.code);
    QCOMPARE(brazilian, 27);
    QVERIFY(!FiscalCodes::isBrazilianUf(u"EX"));
    QVERIFY(!FiscalCodes::isBrazilianUf(u"XX"));
}

void FiscalCodesTest::everyTableHasRowsInOrder()
{
    for (int i = 0; i <= int(CodeTable::Freight); ++i) {
        const auto table = CodeTable(i);
        const auto &rows = FiscalCodes::codes(table);
        QVERIFY2(!rows.empty(), qPrintable(FiscalCodes::tableName(table)));
        QVERIFY(!FiscalCodes::tableName(table).isEmpty());
        for (size_t r = 1; r < rows.size(); ++r)
            QVERIFY2(rows[r - 1].code < rows[r].code, qPrintable(rows[r].code));
    }
}

QTEST_APPLESS_MAIN(FiscalCodesTest)
#include "FiscalCodesTest.moc"
