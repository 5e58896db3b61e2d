#include "InventoryFixture.h"
#include "TDM.h"
#include "TextFileGenerator.h"

#include "FieldLocator.h"
#include "LayoutTable.h"
#include "ScriptedPrompts.h"
#include "TableCursor.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace inventario;

namespace {

/// DUV's identification table with the values at the positions the
/// generator reads (0-5, 13-23), as DUV stores them.
Table identification(const QMap<int, QString> &changes = {})
{
    QList<FieldDef> fields;
    const QStringList names = {u"Insc_Estadual"_s,
                               u"CNPJ_MF"_s,
                               u"Nome_Contribuinte"_s,
                               u"Municipio"_s,
                               u"UF"_s,
                               u"Fax"_s,
                               u"Data_Inicial"_s,
                               u"Data_Final"_s,
                               u"Periodo_Fiscal"_s,
                               u"Documento_Substituto"_s,
                               u"Com_Movimento"_s,
                               u"Altera_Cadastro"_s,
                               u"Caixa_Postal"_s,
                               u"Codigo_Convenio"_s,
                               u"Codigo_NaturezaOperacao"_s,
                               u"Codigo_FinalidadeArquivo"_s,
                               u"Codigo_IdentificacaoPortaria"_s,
                               u"Logradouro"_s,
                               u"Numero"_s,
                               u"Complemento"_s,
                               u"Bairro"_s,
                               u"CEP"_s,
                               u"Nome_Contato"_s,
                               u"Telefone"_s};
    for (const QString &name : names)
        fields << (name == u"Numero"_s ? FieldDef::integer(name) : FieldDef::string(name, 40));
    QMap<int, QString> values = {{0, u"18123456789012"_s},
                                 {1, u"12345678000195"_s},
                                 {2, u"MERCEARIA SÃO JOSÉ LTDA"_s},
                                 {3, u"BELÉM"_s},
                                 {4, u"PA"_s},
                                 {5, u"9132241234"_s},
                                 {13, u"3"_s},
                                 {14, u"3"_s},
                                 {15, u"1"_s},
                                 {16, u"1"_s},
                                 {17, u"AV. NAZARÉ"_s},
                                 {18, u"1020"_s},
                                 {19, u"SALA 2"_s},
                                 {20, u"NAZARÉ"_s},
                                 {21, u"66035170"_s},
                                 {22, u"JOÃO DA SILVA"_s},
                                 {23, u"9132241200"_s}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        values[it.key()] = it.value();
    Table table(fields);
    TableCursor cursor(table);
    cursor.append();
    for (auto it = values.begin(); it != values.end(); ++it)
        cursor.field(it.key()).setText(it.value());
    cursor.post();
    return table;
}

/// An item store open on a movement, filled with items as the import
/// stores them (without the checks).
struct Store : OpenStore
{
    explicit Store(const QList<Item> &items = {}) : OpenStore(u"18123456789012"_s, u"022004"_s)
    {
        for (const Item &item : items)
            add(item, false);
    }
    QStringList lines(const QDate &date = QDate(2004, 12, 31), int month = 2, int year = 2004,
                      Table id = identification())
    {
        const auto result = TextFileGenerator::lines(dm, id, {date, month, year});
        return result ? *result : QStringList{u"<stopped>"_s};
    }
};

/// Columns from..to (counted from 1) of a line.
QString cols(const QString &line, int from, int to)
{
    return line.mid(from - 1, to - from + 1);
}

} // namespace

class TextFileGeneratorTest : public QObject
{
    Q_OBJECT

private slots:
    void emptyStoreGivesThreeRecords();
    void records74And75_data();
    void records74And75();
    void numbersAreCutFromTheirDecimals_data();
    void numbersAreCutFromTheirDecimals();
    void identificationNumbersKeepEveryDigit();
    void controlCharacterInAnItemStopsGeneration_data();
    void controlCharacterInAnItemStopsGeneration();
    void controlCharacterInTheIdentificationStopsGeneration();
    void periodDays_data();
    void periodDays();
    void itemsFollowTheActiveOrder();
    void fieldsKeepTheirWidth();
    void identificationValueThatIsNoNumber_data();
    void identificationValueThatIsNoNumber();
    void pendingRowFailingChecksStopsGeneration();
    void writesWindows1252WithCrLf();
    void unwritableFolderKeepsNothing();
    void streamedFileHoldsTheLines();
    void refusedStreamLeavesTheFileAsItWas_data();
    void refusedStreamLeavesTheFileAsItWas();
    void everyRecordFollowsTheLayout();
};

void TextFileGeneratorTest::emptyStoreGivesThreeRecords()
{
    Store store;
    const QStringList lines = store.lines();
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], u"10"
                       "12345678000195"
                       "18123456789012"
                       "MERCEARIA SÃO JOSÉ LTDA            "
                       u"BELÉM                         "
                       "PA"
                       "9132241234"
                       "20040201"
                       "20040229"
                       "3311"_s);
    QCOMPARE(lines[1], u"11"
                       "AV. NAZARÉ                        "
                       "01020"
                       u"SALA 2                "
                       "NAZARÉ         "
                       "66035170"
                       u"JOÃO DA SILVA               "
                       "009132241200"_s);
    QCOMPARE(lines[2], u"90"
                       "12345678000195"
                       "18123456789012"
                       u"74"
                       "00000000"
                       "75"
                       "00000000"
                       "99"
                       "00000003"_s +
                           QString(65, u' ') + u"1"_s);
}

void TextFileGeneratorTest::records74And75_data()
{
    QTest::addColumn<double>("quant");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("quantText");
    QTest::addColumn<QString>("totalText");
    QTest::addColumn<QString>("valueText");
    QTest::newRow("12.5 x 3.10") << 12.5 << 3.10 << u"1"_s << u"0000000012500"_s
                                 << u"0000000003875"_s << u"00000000000310"_s;
    QTest::newRow("0.285 truncates") << 1.0 << 0.285 << u"2"_s << u"0000000001000"_s
                                     << u"0000000000028"_s << u"00000000000028"_s;
    QTest::newRow("empty type leaves a blank") << 2.0 << 1.0 << QString() << u"0000000002000"_s
                                               << u"0000000000200"_s << u"00000000000100"_s;
    QTest::newRow("10 billion loses its leading digit")
        << 10000000000.0 << 0.01 << u"3"_s << u"0000000000000"_s << u"0010000000000"_s
        << u"00000000000001"_s;
}

void TextFileGeneratorTest::records74And75()
{
    QFETCH(double, quant);
    QFETCH(double, value);
    QFETCH(QString, type);
    QFETCH(QString, quantText);
    QFETCH(QString, totalText);
    QFETCH(QString, valueText);
    Store store({{u"A1"_s, u"ARROZ TIPO 1"_s, u"SC"_s, quant, value, type}});
    const QStringList lines = store.lines();
    QCOMPARE(lines.size(), 5);
    const QString r74 = lines[2];
    QCOMPARE(r74.size(), 146);
    QCOMPARE(cols(r74, 1, 10), u"7420041231"_s);
    QCOMPARE(cols(r74, 11, 24), u"A1            "_s);
    QCOMPARE(cols(r74, 25, 37), quantText);
    QCOMPARE(cols(r74, 38, 50), totalText);
    QCOMPARE(cols(r74, 51, 81), u"1"
                                "00000000000000"_s +
                                    QString(16, u' '));
    QCOMPARE(cols(r74, 82, 126), QString(45, u' '));
    QCOMPARE(cols(r74, 127, 127), type.isEmpty() ? u" "_s : type);
    QCOMPARE(cols(r74, 128, 141), valueText);
    QCOMPARE(cols(r74, 142, 146), u"00000"_s);

    const QString r75 = lines[3];
    QCOMPARE(r75, u"75"
                  "20040201"
                  "20040229"
                  "A1            "
                  "        "_s +
                      u"ARROZ TIPO 1"_s.leftJustified(53) + u"SC    "_s +
                      u"000"
                      "0000"
                      "0000"
                      "0000"
                      "000000000000"_s +
                      QString(14, u' ') + u"000000"_s);
    QCOMPARE(cols(lines[4], 31, 60), u"74"
                                     "00000001"
                                     "75"
                                     "00000001"
                                     "99"
                                     "00000005"_s);
}

void TextFileGeneratorTest::numbersAreCutFromTheirDecimals_data()
{
    // Quantity and unit value as typed; the three fields of record 74 as the
    // decimals give them by hand: quantity x 1000, quantity x unit value x
    // 100 and unit value x 100, each with its fraction dropped, the leftmost
    // digits of a wider number cut. Most of these decimals are a little
    // below themselves in binary.
    QTest::addColumn<QString>("quant");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("quantText");
    QTest::addColumn<QString>("totalText");
    QTest::addColumn<QString>("valueText");
    QTest::newRow("0,59") << u"1"_s << u"0,59"_s << u"0000000001000"_s << u"0000000000059"_s
                          << u"00000000000059"_s;
    QTest::newRow("2,01") << u"1"_s << u"2,01"_s << u"0000000001000"_s << u"0000000000201"_s
                          << u"00000000000201"_s;
    QTest::newRow("147,42") << u"1"_s << u"147,42"_s << u"0000000001000"_s << u"0000000014742"_s
                            << u"00000000014742"_s;
    QTest::newRow("94,817 x 8,52 = 807,84084") << u"94,817"_s << u"8,52"_s << u"0000000094817"_s
                                               << u"0000000080784"_s << u"00000000000852"_s;
    QTest::newRow("192 x 0,59 = 113,28")
        << u"192"_s << u"0,59"_s << u"0000000192000"_s << u"0000000011328"_s << u"00000000000059"_s;
    QTest::newRow("12,5 x 3,10 = 38,75") << u"12,5"_s << u"3,10"_s << u"0000000012500"_s
                                         << u"0000000003875"_s << u"00000000000310"_s;
    QTest::newRow("3 x 1,15 = 3,45")
        << u"3"_s << u"1,15"_s << u"0000000003000"_s << u"0000000000345"_s << u"00000000000115"_s;
    QTest::newRow("0,1 x 0,7 = 0,07")
        << u"0,1"_s << u"0,7"_s << u"0000000000100"_s << u"0000000000007"_s << u"00000000000070"_s;
    QTest::newRow("0,285 truncates to 28")
        << u"1"_s << u"0,285"_s << u"0000000001000"_s << u"0000000000028"_s << u"00000000000028"_s;
    QTest::newRow("0,001 x 0,01 = 0,00001") << u"0,001"_s << u"0,01"_s << u"0000000000001"_s
                                            << u"0000000000000"_s << u"00000000000001"_s;
    QTest::newRow("14 digits of quantity lose the first")
        << u"98765432109,876"_s << u"1"_s << u"8765432109876"_s << u"9876543210987"_s
        << u"00000000000100"_s;
    // 999.999.998.990.000,00001: 17 digits of cents, beyond what a double
    // counts exactly.
    QTest::newRow("999999,999 x 999999999,99")
        << u"999999,999"_s << u"999999999,99"_s << u"0000999999999"_s << u"9999899000000"_s
        << u"00099999999999"_s;
}

void TextFileGeneratorTest::numbersAreCutFromTheirDecimals()
{
    QFETCH(QString, quant);
    QFETCH(QString, value);
    QFETCH(QString, quantText);
    QFETCH(QString, totalText);
    QFETCH(QString, valueText);
    Store store({{u"A1"_s, u"ITEM"_s, u"UN"_s, quant, value, u"1"_s}});
    const QStringList lines = store.lines();
    QCOMPARE(lines.size(), 5);
    QCOMPARE(cols(lines[2], 25, 37), quantText);
    QCOMPARE(cols(lines[2], 38, 50), totalText);
    QCOMPARE(cols(lines[2], 128, 141), valueText);
    QCOMPARE(lines[2].size(), 146);
}

void TextFileGeneratorTest::identificationNumbersKeepEveryDigit()
{
    // 18 digits: more than a double holds; the rightmost 14 are written as
    // they stand.
    Store store;
    const QStringList lines =
        store.lines(QDate(2004, 12, 31), 2, 2004,
                    identification({{1, u"123456789012345678"_s}, {23, u"0919876543210"_s}}));
    QCOMPARE(cols(lines[0], 3, 16), u"56789012345678"_s);
    QCOMPARE(cols(lines[2], 3, 16), u"56789012345678"_s);
    QCOMPARE(cols(lines[1], 115, 126), u"919876543210"_s);
}

void TextFileGeneratorTest::controlCharacterInAnItemStopsGeneration_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("CR LF in the description")
        << u"Desc"_s << u"ARROZ\r\nTIPO 1"_s
        << u"O item de código \"B2\" tem no campo \"Descrição\" um caractere de controle "
           u"(U+000D), que partiria o seu registro no arquivo texto. Corrija o item e gere o "
           u"arquivo novamente."_s;
    QTest::newRow("LF in the code")
        << u"CodProd"_s << u"B2\nX"_s
        << u"O item de código \"B2 X\" tem no campo \"Código do produto\" um caractere de "
           u"controle (U+000A), que partiria o seu registro no arquivo texto. Corrija o item e "
           u"gere o arquivo novamente."_s;
    QTest::newRow("tab in the unit")
        << u"Und"_s << u"K\tG"_s
        << u"O item de código \"B2\" tem no campo \"Unidade\" um caractere de controle "
           u"(U+0009), que partiria o seu registro no arquivo texto. Corrija o item e gere o "
           u"arquivo novamente."_s;
}

void TextFileGeneratorTest::controlCharacterInAnItemStopsGeneration()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    Item item{u"B2"_s, u"FEIJÃO"_s, u"KG"_s, 1, 1, u"1"_s};
    (field == u"Desc"_s ? item.desc : field == u"Und"_s ? item.unit : item.code) = text;
    Store store({{u"A1"_s, u"ARROZ"_s, u"KG"_s, 1, 1, u"1"_s}, item});
    Table id = identification();
    try {
        TextFileGenerator::lines(store.dm, id, {QDate(2004, 12, 31), 2, 2004});
        QFAIL("the generation must stop");
    } catch (const DuvError &error) {
        QCOMPARE(error.message(), message);
    }
}

void TextFileGeneratorTest::controlCharacterInTheIdentificationStopsGeneration()
{
    Store store;
    try {
        store.lines(QDate(2004, 12, 31), 2, 2004, identification({{2, u"MERCEARIA\r\nLTDA"_s}}));
        QFAIL("the generation must stop");
    } catch (const DuvError &error) {
        QCOMPARE(error.message(),
                 u"Identificação do contribuinte (identificacao.cds): Registro 10 do arquivo "
                 u"texto: o campo \"Nome do contribuinte\" contém um caractere de controle "
                 u"(U+000D), que partiria o registro em dois."_s);
    }
}

void TextFileGeneratorTest::periodDays_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("days");
    QTest::newRow("February 2004") << 2 << 2004 << u"2004020120040229"_s;
    QTest::newRow("February 2005") << 2 << 2005 << u"2005020120050228"_s;
    QTest::newRow("December") << 12 << 2006 << u"2006120120061231"_s;
    QTest::newRow("April") << 4 << 2008 << u"2008040120080430"_s;
}

void TextFileGeneratorTest::periodDays()
{
    QFETCH(int, month);
    QFETCH(int, year);
    QFETCH(QString, days);
    Store store({{u"A1"_s, u"D"_s, u"UN"_s, 1, 1, u"1"_s}});
    const QStringList lines = store.lines(QDate(2005, 1, 5), month, year);
    QCOMPARE(cols(lines[0], 108, 123), days);
    QCOMPARE(cols(lines[3], 3, 18), days);
    QCOMPARE(cols(lines[2], 3, 10), u"20050105"_s);
}

void TextFileGeneratorTest::itemsFollowTheActiveOrder()
{
    Store store({{u"1"_s, u"PREGO"_s, u"KG"_s, 1, 1, u"1"_s},
                 {u"2"_s, u"ARRUELA"_s, u"UN"_s, 1, 1, u"1"_s},
                 {u"3"_s, u"MARTELO"_s, u"UN"_s, 1, 1, u"1"_s}});
    QStringList lines = store.lines();
    QCOMPARE(lines.size(), 9);
    const auto codes = [&lines](int from) {
        return QStringList{cols(lines[from], 11, 11), cols(lines[from + 1], 11, 11),
                           cols(lines[from + 2], 11, 11)};
    };
    QCOMPARE(codes(2), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    QCOMPARE(cols(lines[8], 31, 60), u"74"
                                     "00000003"
                                     "75"
                                     "00000003"
                                     "99"
                                     "00000009"_s);

    store.dm.setOrder(TDM::Order::Desc);
    lines = store.lines();
    QCOMPARE(codes(2), (QStringList{u"2"_s, u"3"_s, u"1"_s}));
    QCOMPARE((QStringList{cols(lines[5], 19, 19), cols(lines[6], 19, 19), cols(lines[7], 19, 19)}),
             (QStringList{u"2"_s, u"3"_s, u"1"_s}));
}

void TextFileGeneratorTest::fieldsKeepTheirWidth()
{
    // A registration of 9 characters, a state of 3 and texts longer than
    // their fields: every record still has its layout's length.
    Store store({{u"A1"_s, u"D"_s, u"UN"_s, 1, 1, u"1"_s}});
    const QStringList lines = store.lines(QDate(2004, 12, 31), 2, 2004,
                                          identification({{0, u"123456789"_s},
                                                          {2, QString(40, u'N')},
                                                          {4, u"PAR"_s},
                                                          {13, u"33"_s},
                                                          {17, QString(40, u'L')}}));
    QCOMPARE(lines[0].size(), 127);
    QCOMPARE(cols(lines[0], 17, 30), u"123456789     "_s);
    QCOMPARE(cols(lines[0], 31, 65), QString(35, u'N'));
    QCOMPARE(cols(lines[0], 96, 97), u"PA"_s);
    QCOMPARE(cols(lines[0], 124, 127), u"3311"_s);
    QCOMPARE(lines[1].size(), 126);
    QCOMPARE(lines[4].size(), 126);
    QCOMPARE(cols(lines[4], 17, 30), u"123456789     "_s);
}

void TextFileGeneratorTest::identificationValueThatIsNoNumber_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("field");
    QTest::newRow("CNPJ with punctuation") << 1 << u"12.345.678/0001-95"_s << u"CNPJ_MF"_s;
    QTest::newRow("empty fax") << 5 << QString() << u"Fax"_s;
    QTest::newRow("CEP with letters") << 21 << u"66O35170"_s << u"CEP"_s;
    QTest::newRow("telephone with letters") << 23 << u"ramal 20"_s << u"Telefone"_s;
}

void TextFileGeneratorTest::identificationValueThatIsNoNumber()
{
    QFETCH(int, position);
    QFETCH(QString, value);
    QFETCH(QString, field);
    Store store({{u"A1"_s, u"D"_s, u"UN"_s, 1, 1, u"1"_s}});
    Table id = identification({{position, value}});
    try {
        TextFileGenerator::lines(store.dm, id, {QDate(2004, 12, 31), 2, 2004});
        QFAIL("the generation must stop");
    } catch (const DuvError &error) {
        QVERIFY2(error.message().contains(field), qPrintable(error.message()));
    }
}

void TextFileGeneratorTest::pendingRowFailingChecksStopsGeneration()
{
    Store store({{u"A1"_s, u"D"_s, u"UN"_s, 1, 1, u"1"_s}});
    store.dm.append();
    store.dm.setText(TDM::Fields::CodProd, u"B2"_s);
    QCOMPARE(store.lines(), QStringList{u"<stopped>"_s});
    QCOMPARE(store.prompts.asked.size(), 1);
    QCOMPARE(store.prompts.asked[0].caption, u"Erros de preenchimento"_s);
    QCOMPARE(store.dm.state(), TableCursor::State::Insert);

    // A valid pending row is posted (and saved) first, then written.
    TDM &dm = store.dm;
    dm.setText(TDM::Fields::Desc, u"BOLA"_s);
    dm.setText(TDM::Fields::Und, u"UN"_s);
    dm.setValue(TDM::Fields::Quant, 1.0);
    dm.setValue(TDM::Fields::VlrUnit, 2.0);
    dm.setText(TDM::Fields::CodTipoItem, u"1"_s);
    QCOMPARE(store.lines().size(), 7);
    QCOMPARE(Table::fromFile(store.dm.fileName()).rowCount(), 2);
}

void TextFileGeneratorTest::writesWindows1252WithCrLf()
{
    Store store({{u"A1"_s, u"AÇÚCAR – 1kg"_s, u"PCT"_s, 1, 1, u"1"_s}});
    const QStringList lines = store.lines();
    const QString path =
        TextFileGenerator::filePath(store.program.path(), u"18123456789012"_s, u"022004"_s);
    QCOMPARE(path, store.program.file(u"TXT/18123456789012_200402_Inventario.txt"_s));
    TextFileGenerator::write(path, lines);
    const QByteArray bytes = readBytes(path);
    QVERIFY(bytes.endsWith("\r\n"));
    QCOMPARE(bytes.count("\r\n"), 5);
    QCOMPARE(bytes.count('\n'), 5);
    QVERIFY(bytes.contains("A\xc7\xda"
                           "CAR \x96 1kg"));
    QVERIFY(bytes.contains("S\xc3O JOS\xc9"));
    QCOMPARE(bytes.split('\n')[3].size(), 146 + 1);

    // Generating again replaces the file.
    TextFileGenerator::write(path, lines.mid(0, 1));
    QCOMPARE(readBytes(path).count("\r\n"), 1);

    // A character that Windows-1252 cannot hold writes nothing.
    QVERIFY_THROWS_EXCEPTION(EncodingError, TextFileGenerator::write(path, {u"10 \u4E2D"_s}));
    QCOMPARE(readBytes(path).count("\r\n"), 1);
}

void TextFileGeneratorTest::unwritableFolderKeepsNothing()
{
    Store store;
    QVERIFY(QDir(store.program.file(u"TXT"_s)).removeRecursively());
    const QString path =
        TextFileGenerator::filePath(store.program.path(), u"18123456789012"_s, u"022004"_s);
    try {
        TextFileGenerator::write(path, store.lines());
        QFAIL("writing must fail");
    } catch (const FileError &error) {
        QVERIFY(error.message().contains(u"18123456789012_200402_Inventario.txt"_s));
    }
    QVERIFY(!QFileInfo::exists(path));
}

void TextFileGeneratorTest::streamedFileHoldsTheLines()
{
    // Written record by record, the file has the bytes of the lines written
    // whole: every record, in order, in Windows-1252 with CR LF.
    Store store({{u"B2"_s, u"AÇÚCAR – 1kg"_s, u"PCT"_s, 3, 1.5, u"1"_s},
                 {u"A1"_s, u"Óleo “extra”"_s, u"LT"_s, 0.125, 9.99, u"2"_s},
                 {u"C3"_s, QString(70, u'D'), u"UN"_s, 10, 0.01, u"6"_s}});
    const QString whole = store.program.file(u"TXT/whole.txt"_s);
    const QString streamed = store.program.file(u"TXT/streamed.txt"_s);
    TextFileGenerator::write(whole, store.lines());
    Table id = identification();
    QVERIFY(TextFileGenerator::write(streamed, store.dm, id, {QDate(2004, 12, 31), 2, 2004}));
    QCOMPARE(readBytes(streamed), readBytes(whole));
    QCOMPARE(readBytes(streamed).count("\r\n"), 9);
}

void TextFileGeneratorTest::refusedStreamLeavesTheFileAsItWas_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<int>("stopAfter"); // lines written before a cancel (none: -1)
    // The faulty item comes last: a control character is looked for in
    // every item before the first record, a negative number stops the file
    // when the records before it are already written; so does a cancel.
    QTest::newRow("control character") << u"ARROZ\nTIPO 1"_s << 1 << u"(U+000A)"_s << -1;
    QTest::newRow("negative quantity") << u"ARROZ"_s << -2 << u"Produto Z9"_s << -1;
    QTest::newRow("cancelled") << u"ARROZ"_s << 1 << u"cancelada"_s << 150;
}

void TextFileGeneratorTest::refusedStreamLeavesTheFileAsItWas()
{
    QFETCH(QString, description);
    QFETCH(int, quantity);
    QFETCH(QString, cause);
    QFETCH(int, stopAfter);
    StoppingWork work(stopAfter);
    QList<Item> items;
    for (int i = 0; i < 200; ++i)
        items << Item{
            u"A%1"_s.arg(i, 3, 10, QChar(u'0')), u"ITEM %1"_s.arg(i), u"UN"_s, 1, 2, u"1"_s};
    Store store(items << Item{u"Z9"_s, description, u"KG"_s, quantity, 1, u"1"_s});
    const QString path =
        TextFileGenerator::filePath(store.program.path(), u"18123456789012"_s, u"022004"_s);
    TextFileGenerator::write(path, {u"the file as it was"_s});
    const QByteArray before = readBytes(path);
    Table id = identification();
    try {
        TextFileGenerator::write(path, store.dm, id, {QDate(2004, 12, 31), 2, 2004},
                                 stopAfter < 0 ? nullptr : &work);
        QFAIL("the file must be refused");
    } catch (const DuvError &error) {
        QVERIFY2(error.message().contains(cause), qPrintable(error.message()));
    }
    QCOMPARE(readBytes(path), before);
    // The temporary file is gone with the records it had.
    QCOMPARE(QDir(store.program.file(u"TXT"_s)).entryList(QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(path).fileName()});

    // A row in edit that fails its checks stops before anything is written.
    store.dm.append();
    store.dm.setText(TDM::Fields::CodProd, u"B2"_s);
    QVERIFY(!TextFileGenerator::write(path, store.dm, id, {QDate(2004, 12, 31), 2, 2004}));
    QCOMPARE(readBytes(path), before);
    QCOMPARE(QDir(store.program.file(u"TXT"_s)).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TextFileGeneratorTest::everyRecordFollowsTheLayout()
{
    // Values that would shift columns if written as they stand: a short
    // registration, texts longer than their fields, a one-digit type.
    Store store({{u"A1"_s, QString(70, u'D'), u"UNIDADES"_s, 12.5, 3.10, u"1"_s},
                 {u"12345678901234"_s, u"Açúcar – 1kg"_s, u"KG"_s, 0.001, 99999.99, u"2"_s},
                 {u"X"_s, u"Óleo"_s, u"LT"_s, 10000000000.0, 0.285, u"6"_s}});
    const QStringList lines = store.lines(
        QDate(2004, 12, 31), 12, 2004,
        identification({{0, u"123456789"_s}, {2, QString(50, u'N')}, {22, QString(30, u'C')}}));
    QCOMPARE(lines.size(), 9);

    // Every field of every record, read back through the viewer's locator
    // with the caret on its first column, is selected whole at its columns.
    const LayoutTable &layout = LayoutTable::builtIn();
    for (const QString &line : lines) {
        const int start = layout.locate(u"Tipo", QStringView(line).left(2));
        QVERIFY2(start >= 0, qPrintable(line));
        int end = start + 1;
        while (end < layout.rowCount() && layout.row(end).ini != 1)
            ++end;
        QCOMPARE(line.size(), qsizetype(layout.row(end - 1).fim));
        for (int r = start; r < end; ++r) {
            const LayoutRow &field = layout.row(r);
            const viewer::FieldLocation found = viewer::FieldLocator::locateField(
                layout, line, 0, field.ini, viewer::VirtualKey::End);
            QVERIFY(found.found);
            QCOMPARE(found.currentRow, r);
            QCOMPARE(found.selectionStart, qsizetype(field.ini - 1));
            QCOMPARE(found.selectionLength, qsizetype(field.tamanho));
            if (field.formato == u"N"_s) {
                const QString value = line.mid(field.ini - 1, field.tamanho);
                for (QChar c : value)
                    QVERIFY2(c.isDigit(),
                             qPrintable(line.left(2) + u": "_s + field.campo + u" = "_s + value));
            }
        }
    }
}

QTEST_APPLESS_MAIN(TextFileGeneratorTest)
#include "TextFileGeneratorTest.moc"
