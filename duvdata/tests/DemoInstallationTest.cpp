#include "CaseInsensitiveName.h"
#include "DemoInstallation.h"
#include "TaxIds.h"
#include "DemoPlan.h"
#include "DuvError.h"
#include "DuvFolder.h"
#include "DuvNames.h"
#include "Processes.h"
#include "Table.h"
#include "TableCursor.h"
#include "TableError.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QMap>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <iterator>

using namespace Qt::Literals::StringLiterals;
using DemoInstallation::Awkward;

/// The demo installation, written and read back through the table library as
/// the inventory and repair tools read it.
class DemoInstallationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dataFolderTables();
    void taxpayerListAndItsIndex();
    void movementListMatchesFolders();
    void cleanCopies();
    void movementFolderTables();
    void registrationsAreValidForTheirState();
    void numbersReadAsNumbers();
    void awkwardCases();
    void awkwardCasesBesideManyMovements();
    void sameOptionsSameBytes();
    void largeMovement();
    void versionOption();
    void manyMovements();
    void refusesFolderWithData_data();
    void refusesFolderWithData();
    void refusesOptionsOutOfRange();
    void failedWriteLeavesNothing();
    void abandonedBuildingFoldersAreRemoved();

private:
    QTemporaryDir m_dir;
    QString m_duv;
    DemoInstallation::Summary m_summary;
};

namespace {

struct Expected
{
    const char16_t *name;
    FieldType type;
    int width;
};

// Contribuintes.cds, field by field in order.
const Expected TaxpayerFields[] = {
    {u"Insc_Estadual", FieldType::String, 14},
    {u"CNPJ_MF", FieldType::String, 14},
    {u"Nome_Contribuinte", FieldType::String, 35},
    {u"Municipio", FieldType::String, 30},
    {u"UF", FieldType::String, 2},
    {u"Fax", FieldType::String, 12},
    {u"CaixaPostal", FieldType::Integer, 0},
    {u"Logradouro", FieldType::String, 34},
    {u"Numero", FieldType::Integer, 0},
    {u"Complemento", FieldType::String, 22},
    {u"Bairro", FieldType::String, 15},
    {u"CEP", FieldType::String, 8},
    {u"Nome_Contato", FieldType::String, 28},
    {u"Telefone", FieldType::String, 12},
    {u"Email", FieldType::String, 100},
    {u"Nome_Responsavel", FieldType::String, 40},
    {u"CPF_Responsavel", FieldType::String, 11},
    {u"Telefone_Responsavel", FieldType::String, 12},
    {u"Email_Responsavel", FieldType::String, 50},
    {u"Nome_Contador", FieldType::String, 50},
    {u"CPF_Contador", FieldType::String, 11},
    {u"CRC_Contador", FieldType::String, 10},
    {u"Telefone01_Contador", FieldType::String, 12},
    {u"Telefone02_Contador", FieldType::String, 12},
    {u"Fax_Contador", FieldType::String, 12},
    {u"CaixaPostal_Contador", FieldType::Integer, 0},
    {u"Email_Contador", FieldType::String, 50},
    {u"CFOP_Prep_ECF", FieldType::Integer, 0},
    {u"CFOP_Prep_Bilhete_NFVC", FieldType::Integer, 0},
    {u"CFOP_Prep_Bilhete_NFP", FieldType::Integer, 0},
    {u"CFOP_Prep_Bilhete_BPR", FieldType::Integer, 0},
    {u"CFOP_Prep_Bilhete_BPA", FieldType::Integer, 0},
    {u"CFOP_Prep_Bilhete_BPNB", FieldType::Integer, 0},
    {u"CFOP_Prep_Bilhete_BPF", FieldType::Integer, 0},
    {u"Digita_Item_Entrada", FieldType::String, 1},
    {u"Digita_Item_Saida", FieldType::String, 1},
    {u"Varneto", FieldType::String, 1},
};

const char16_t *const MovementFields[] = {
    u"INSCRICAOESTADUAL",
    u"DATA_INICIAL",
    u"DATA_FINAL",
    u"SEQUENCIAL",
    u"Periodo_Fiscal",
    u"NATUREZAOPERACAO",
    u"ARQUIVOMAG",
    u"STATUS",
    u"DOCUMENTOSUBSTITUTO",
    u"COMMOVIMENTO",
    u"ALTERACADASTRO",
    u"Codigo_Convenio",
    u"Codigo_IdentificacaoPortaria",
    u"CNPJ_MF",
    u"Saldo_Credor_Anterior",
    u"Periodo_Fiscal_Anterior",
};

// identificacao.cds: the positions the inventory tool reads.
const std::pair<int, const char16_t *> IdentificationPositions[] = {
    {0, u"Insc_Estadual"},
    {1, u"CNPJ_MF"},
    {2, u"Nome_Contribuinte"},
    {3, u"Municipio"},
    {4, u"UF"},
    {5, u"Fax"},
    {13, u"Codigo_Convenio"},
    {14, u"Codigo_NaturezaOperacao"},
    {15, u"Codigo_FinalidadeArquivo"},
    {16, u"Codigo_IdentificacaoPortaria"},
    {17, u"Logradouro"},
    {18, u"Numero"},
    {19, u"Complemento"},
    {20, u"Bairro"},
    {21, u"CEP"},
    {22, u"Nome_Contato"},
    {23, u"Telefone"},
};

// identificacao.cds: the fields the repair tool reads by name.
const char16_t *const IdentificationNames[] = {
    u"Caixa_Postal",      u"E_mail",          u"Nome_Resp",
    u"CPF_Resp",          u"Telefone_Resp",   u"E_mail_Resp",
    u"Nome_Cont",         u"CPF_Cont",        u"CRC_Contador",
    u"Telefone1",         u"Telefone2",       u"Fax_Cont",
    u"Caixa_Postal_Cont", u"E_mail_Cont",     u"Data_Inicial",
    u"Data_Final",        u"Periodo_Fiscal",  u"Documento_Substituto",
    u"Com_Movimento",     u"Altera_Cadastro",
};

QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

/// Every row's text of one field, in stored order.
QStringList column(Table &table, int field)
{
    TableCursor cursor(table);
    QStringList values;
    for (cursor.first(); !cursor.eof(); cursor.next())
        values << cursor.field(field).text();
    return values;
}

bool validCnpj(const QString &cnpj)
{
    if (cnpj.size() != 14 || !QRegularExpression(u"^\\d{14}$"_s).match(cnpj).hasMatch())
        return false;
    const auto digit = [&](int length) {
        int sum = 0;
        int weight = 2;
        for (int i = length - 1; i >= 0; --i) {
            sum += cnpj.at(i).digitValue() * weight;
            weight = weight == 9 ? 2 : weight + 1;
        }
        const int rest = sum % 11;
        return rest < 2 ? 0 : 11 - rest;
    };
    return digit(12) == cnpj.at(12).digitValue() && digit(13) == cnpj.at(13).digitValue();
}

QString previousPeriod(const QString &period)
{
    const QDate month = QDate(period.mid(2).toInt(), period.left(2).toInt(), 1).addMonths(-1);
    return month.toString(u"MMyyyy"_s);
}

} // namespace

void DemoInstallationTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_duv = m_dir.filePath(u"DUV"_s);
    m_summary = DemoInstallation::write(m_duv);
}

void DemoInstallationTest::dataFolderTables()
{
    QVERIFY(QFileInfo(QDir(m_duv).filePath(u"duv.exe"_s)).isFile());
    const QDir data(QDir(m_duv).filePath(u"Dados"_s));
    QVERIFY(data.exists());
    // Nothing left of the temporary folder it was built in.
    QCOMPARE(QDir(m_duv).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({u"Dados"_s, u"duv.exe"_s}));
    for (const QString &name : DuvNames::CleanTables) {
        QVERIFY2(QFileInfo(data.filePath(name)).isFile(), qPrintable(name));
        const Table table = Table::fromFile(data.filePath(name));
        QVERIFY(table.fieldCount() > 0);
    }
    Table version = Table::fromFile(data.filePath(DuvNames::VersaoDados));
    TableCursor versionCursor(version);
    QCOMPARE(version.rowCount(), 1);
    QCOMPARE(versionCursor.field(u"Versao").text() + versionCursor.field(u"Release").text(),
             u"15"_s);
    QCOMPARE(versionCursor.field(u"Versao").type(), FieldType::String);
    for (const QString &name : {DuvNames::Configuracao, DuvNames::Cfop, DuvNames::Generico,
                                DuvNames::Municipio, DuvNames::Mascara})
        QVERIFY2(Table::fromFile(data.filePath(name)).rowCount() > 3, qPrintable(name));
}

void DemoInstallationTest::taxpayerListAndItsIndex()
{
    const DuvFolder duv(m_duv);
    Table taxpayers = Table::fromFile(duv.dataTable(DuvNames::Contribuintes));
    TableCursor taxpayersCursor(taxpayers);
    QCOMPARE(taxpayers.fieldCount(), int(std::size(TaxpayerFields)));
    for (int i = 0; i < taxpayers.fieldCount(); ++i) {
        const FieldDef &def = taxpayers.fieldDefs().at(i);
        QCOMPARE(def.name(), s(TaxpayerFields[i].name));
        QCOMPARE(def.type(), TaxpayerFields[i].type);
        if (def.type() == FieldType::String)
            QCOMPARE(def.width(), TaxpayerFields[i].width);
    }
    const QList<IndexDef> indexes = taxpayers.indexes();
    QCOMPARE(indexes.size(), 1);
    QCOMPARE(indexes.first().name(), u"DEFAULT_ORDER"_s);
    QCOMPARE(indexes.first().fieldNames(), QStringList{u"Insc_Estadual"_s});
    QVERIFY(indexes.first().isUnique());
    QVERIFY(indexes.first().keys().first().caseInsensitive);

    // One row per taxpayer, a handful of them, every one beginning with "18",
    // with accents in the names and valid CNPJs; ordered by registration.
    QCOMPARE(taxpayers.rowCount(), m_summary.taxpayerRows);
    QVERIFY(m_summary.taxpayerRows >= 3 && m_summary.taxpayerRows <= 10);
    const QStringList registrations = column(taxpayers, 0);
    QStringList sorted = registrations;
    sorted.sort();
    QCOMPARE(registrations, sorted);
    for (const QString &registration : registrations) {
        QVERIFY2(registration.startsWith(u"18"_s) && registration.size() == 14,
                 qPrintable(registration));
    }
    for (const QString &cnpj : column(taxpayers, 1))
        QVERIFY2(validCnpj(cnpj), qPrintable(cnpj));
    const QString names = column(taxpayers, 2).join(u'|');
    QVERIFY2(names.contains(u"ç"_s) || names.contains(u"ã"_s), qPrintable(names));
    // Windows-1252 in the file: "ç" is the one byte 0xE7.
    QFile file(duv.dataTable(DuvNames::Contribuintes));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.contains("Pre\xe7o") || bytes.contains("Gon\xe7"));
    QVERIFY(!bytes.contains("\xc3\xa7"));

    // The unique index refuses a second row for a registration, whatever its case.
    taxpayersCursor.append();
    taxpayersCursor.field(0).setText(registrations.first());
    QVERIFY_THROWS_EXCEPTION(KeyViolationError, taxpayersCursor.post());
    taxpayersCursor.cancel();
    taxpayersCursor.append();
    taxpayersCursor.field(0).setText(u"18abc"_s);
    taxpayersCursor.post();
    taxpayersCursor.append();
    taxpayersCursor.field(0).setText(u"18ABC"_s);
    QVERIFY_THROWS_EXCEPTION(KeyViolationError, taxpayersCursor.post());
    taxpayersCursor.cancel();
}

void DemoInstallationTest::movementListMatchesFolders()
{
    const DuvFolder duv(m_duv);
    Table movements = Table::fromFile(duv.dataTable(DuvNames::Movimento));
    TableCursor movementsCursor(movements);
    QCOMPARE(movements.fieldNames().size(), int(std::size(MovementFields)));
    for (int i = 0; i < movements.fieldCount(); ++i)
        QCOMPARE(movements.fieldNames().at(i), s(MovementFields[i]));
    QCOMPARE(movementsCursor.field(u"DATA_INICIAL").type(), FieldType::Date);
    QCOMPARE(movementsCursor.field(u"SEQUENCIAL").type(), FieldType::Integer);
    QCOMPARE(movementsCursor.field(u"Saldo_Credor_Anterior").type(), FieldType::Currency);

    QCOMPARE(movements.rowCount(), m_summary.movements.size());
    QMap<QString, int> periodsPerTaxpayer;
    int row = 0;
    for (movementsCursor.first(); !movementsCursor.eof(); movementsCursor.next(), ++row) {
        const DemoInstallation::Movement &m = m_summary.movements.at(row);
        const QString registration = movementsCursor.field(u"INSCRICAOESTADUAL").text();
        const QString period = movementsCursor.field(u"Periodo_Fiscal").text();
        QCOMPARE(registration, m.registration);
        QCOMPARE(period, m.period);
        QVERIFY2(QRegularExpression(u"^(0[1-9]|1[0-2])20\\d\\d$"_s).match(period).hasMatch(),
                 qPrintable(period));
        QCOMPARE(movementsCursor.field(u"SEQUENCIAL").integer(), row + 1);
        QCOMPARE(movementsCursor.field(u"Periodo_Fiscal_Anterior").text(), previousPeriod(period));
        const QDate first = movementsCursor.field(u"DATA_INICIAL").value().toDate();
        QCOMPARE(first.toString(u"MMyyyy"_s), period);
        QCOMPARE(movementsCursor.field(u"DATA_FINAL").value().toDate(),
                 first.addMonths(1).addDays(-1));
        ++periodsPerTaxpayer[registration];

        // The folder is there, named as the list's row gives it, and the
        // balance carried over is the assessment's.
        const QString folder = duv.movementFolder(registration, period);
        QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
        QCOMPARE(QFileInfo(folder).fileName(), m.folderName);
        Table assessment =
            Table::fromFile(CaseInsensitiveName::path(folder, DuvNames::ApuracaoCreditoImposto));
        TableCursor assessmentCursor(assessment);
        QCOMPARE(movementsCursor.field(u"Saldo_Credor_Anterior").number(),
                 assessmentCursor.field(u"Saldo_Credor_PF_Anterior").number());
    }
    // Some taxpayers have several periods.
    QVERIFY(std::any_of(periodsPerTaxpayer.begin(), periodsPerTaxpayer.end(),
                        [](int n) { return n >= 2; }));
    QVERIFY(std::all_of(periodsPerTaxpayer.begin(), periodsPerTaxpayer.end(),
                        [](int n) { return n <= 3; }));

    // The repair tool's walk: sub-folders in order, movement folders first,
    // all beginning with "18", then the clean copies.
    QStringList expected;
    for (const DemoInstallation::Movement &m : m_summary.movements)
        expected << m.folderName;
    expected << u"cdsLimpos"_s;
    QCOMPARE(duv.subFolderNames(), expected);
}

void DemoInstallationTest::cleanCopies()
{
    const DuvFolder duv(m_duv);
    for (const QString &name : DuvNames::CleanTables) {
        const Table clean = Table::fromFile(duv.cleanTable(name));
        const Table live = Table::fromFile(duv.dataTable(name));
        QCOMPARE(clean.fieldDefs(), live.fieldDefs());
        QCOMPARE(clean.indexes(), live.indexes());
        if (name == DuvNames::Contribuintes || name == DuvNames::Movimento)
            QCOMPARE(clean.rowCount(), 0);
        else
            QCOMPARE(clean.rowCount(), live.rowCount());
    }
    QCOMPARE(Table::fromFile(duv.cleanTable(DuvNames::Contribuintes)).indexes().size(), 1);
}

void DemoInstallationTest::movementFolderTables()
{
    const DuvFolder duv(m_duv);
    for (const DemoInstallation::Movement &m : m_summary.movements) {
        QCOMPARE(m.awkward, DemoInstallation::AwkwardCases());
        QCOMPARE(m.identificationFile, u"identificacao.cds"_s);
        Table identification =
            Table::fromFile(duv.movementTable(m.registration, m.period, DuvNames::Identificacao));
        TableCursor identificationCursor(identification);
        QCOMPARE(identification.rowCount(), 1);
        for (const auto &[position, name] : IdentificationPositions)
            QCOMPARE(identificationCursor.field(position).name(), s(name));
        for (const char16_t *name : IdentificationNames)
            QVERIFY2(identification.fieldIndex(s(name)) >= 0, qPrintable(s(name)));
        QCOMPARE(identificationCursor.field(0).text(), m.registration);
        QCOMPARE(identificationCursor.field(2).text(), m.taxpayerName);
        QCOMPARE(identificationCursor.field(4).text(), u"PE"_s);
        QCOMPARE(identificationCursor.field(u"Periodo_Fiscal").text(), m.period);
        for (int position : {13, 14, 15, 16})
            QCOMPARE(identificationCursor.field(position).text().size(), 1);

        Table products =
            Table::fromFile(duv.movementTable(m.registration, m.period, DuvNames::Produto));
        TableCursor productsCursor(products);
        QCOMPARE(products.rowCount(), m.products);
        QVERIFY(m.products >= 12 && m.products <= 60);
        const QStringList codes = column(products, 2);
        QCOMPARE(QSet<QString>(codes.begin(), codes.end()).size(), codes.size());
        for (productsCursor.first(); !productsCursor.eof(); productsCursor.next()) {
            QVERIFY(!productsCursor.field(4).text().isEmpty());
            QVERIFY(productsCursor.field(4).text().size() <= 53);
            QVERIFY(!productsCursor.field(5).text().isEmpty());
            // A previous code comes with the end of its use, YYYYMM.
            QCOMPARE(productsCursor.field(11).isNull(), productsCursor.field(12).isNull());
            if (!productsCursor.field(12).isNull())
                QVERIFY(QRegularExpression(u"^20\\d\\d(0[1-9]|1[0-2])$"_s)
                            .match(productsCursor.field(12).text())
                            .hasMatch());
        }

        Table inventory =
            Table::fromFile(duv.movementTable(m.registration, m.period, DuvNames::Inventario));
        TableCursor inventoryCursor(inventory);
        QCOMPARE(inventory.rowCount(), m.inventoryRows);
        QVERIFY(m.inventoryRows > 0 && m.inventoryRows <= m.products);
        for (inventoryCursor.first(); !inventoryCursor.eof(); inventoryCursor.next()) {
            QVERIFY2(codes.contains(inventoryCursor.field(1).text()),
                     qPrintable(inventoryCursor.field(1).text()));
            QVERIFY(inventoryCursor.field(2).number() > 0);
            QVERIFY(inventoryCursor.field(9).number() > 0);
            QVERIFY(inventoryCursor.field(4).text() == u"1"_s ||
                    inventoryCursor.field(4).text() == u"2"_s);
            QCOMPARE(inventoryCursor.field(8).text(), u"1"_s);
            QVERIFY(inventoryCursor.field(2).def().isNumeric() &&
                    inventoryCursor.field(9).def().isNumeric());
        }
    }
}

void DemoInstallationTest::registrationsAreValidForTheirState()
{
    const DuvFolder duv(m_duv);
    int warehouses = 0;
    for (const DemoInstallation::Movement &m : m_summary.movements) {
        // DUV's folders are named by registration and period, and the
        // repair tool takes those that begin with "18".
        QVERIFY(m.registration.startsWith(u"18"_s));
        QVERIFY(m.folderName.startsWith(m.registration + u'_'));
        Table id =
            Table::fromFile(duv.movementTable(m.registration, m.period, DuvNames::Identificacao));
        TableCursor idCursor(id);
        const QString uf = idCursor.field(4).text();
        QCOMPARE(TaxIds::checkStateRegistration(uf, idCursor.field(0).text()),
                 TaxIds::IeResult::Valid);
        const QString cnpj = idCursor.field(1).text().rightJustified(14, u'0');
        QVERIFY2(TaxIds::isValidCnpj(cnpj), qPrintable(cnpj));

        Table inventory =
            Table::fromFile(duv.movementTable(m.registration, m.period, DuvNames::Inventario));
        TableCursor inventoryCursor(inventory);
        for (inventoryCursor.first(); !inventoryCursor.eof(); inventoryCursor.next()) {
            if (inventoryCursor.field(4).text() != u"2"_s)
                continue;
            ++warehouses;
            QVERIFY(TaxIds::isValidCnpj(inventoryCursor.field(5).text()));
            QCOMPARE(TaxIds::checkStateRegistration(inventoryCursor.field(7).text(),
                                                    inventoryCursor.field(6).text()),
                     TaxIds::IeResult::Valid);
        }
    }
    QVERIFY(warehouses > 0);
}

void DemoInstallationTest::numbersReadAsNumbers()
{
    // The inventory tool writes these as numbers into fields of fixed width.
    const std::pair<int, int> numeric[] = {{1, 14}, {5, 10}, {18, 5}, {21, 8}, {23, 12}};
    const DuvFolder duv(m_duv);
    for (const DemoInstallation::Movement &m : m_summary.movements) {
        Table identification =
            Table::fromFile(duv.movementTable(m.registration, m.period, DuvNames::Identificacao));
        TableCursor identificationCursor(identification);
        for (const auto &[position, width] : numeric) {
            const QString text = identificationCursor.field(position).text();
            QVERIFY2(QRegularExpression(u"^\\d+$"_s).match(text).hasMatch(), qPrintable(text));
            QVERIFY2(text.size() <= width, qPrintable(text));
            QCOMPARE(identificationCursor.field(position).number(), text.toDouble());
        }
        QVERIFY(validCnpj(identificationCursor.field(1).text()));
        QCOMPARE(identificationCursor.field(21).text().size(), 8);
    }
}

void DemoInstallationTest::awkwardCases()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    DemoInstallation::Options options;
    options.awkwardCases = true;
    const DemoInstallation::Summary summary = DemoInstallation::write(dir.path(), options);
    const DuvFolder duv(dir.path());

    // The ordinary movements are those of an installation without the cases.
    QList<DemoInstallation::Movement> ordinary;
    QMap<Awkward, QList<DemoInstallation::Movement>> awkward;
    for (const DemoInstallation::Movement &m : summary.movements) {
        if (m.awkward == DemoInstallation::AwkwardCases())
            ordinary << m;
        for (Awkward flag :
             {Awkward::TrailingBlanks, Awkward::NoTaxpayerRow, Awkward::OrphanInventoryRow,
              Awkward::PrefixProductCodes, Awkward::CapitalizedIdentificacao}) {
            if (m.awkward.testFlag(flag))
                awkward[flag] << m;
        }
    }
    QCOMPARE(ordinary.size(), m_summary.movements.size());
    for (qsizetype i = 0; i < ordinary.size(); ++i) {
        QCOMPARE(ordinary.at(i).folderName, m_summary.movements.at(i).folderName);
        QCOMPARE(ordinary.at(i).products, m_summary.movements.at(i).products);
    }
    QCOMPARE(summary.taxpayerRows, m_summary.taxpayerRows + 2);

    Table taxpayers = Table::fromFile(duv.dataTable(DuvNames::Contribuintes));
    TableCursor taxpayersCursor(taxpayers);
    Table movements = Table::fromFile(duv.dataTable(DuvNames::Movimento));
    TableCursor movementsCursor(movements);
    QCOMPARE(movements.rowCount(), summary.movements.size());

    // A registration with trailing blanks, kept in both lists and in the
    // folder's name; its second period spells the identification table
    // "Identificacao.cds".
    QCOMPARE(awkward[Awkward::TrailingBlanks].size(), 2);
    for (const DemoInstallation::Movement &m : awkward[Awkward::TrailingBlanks]) {
        QVERIFY(m.registration.endsWith(u' '));
        QCOMPARE(m.registration.size(), 14);
        QCOMPARE(m.folderName, m.registration + u'_' + m.period.mid(2) + m.period.left(2));
        QVERIFY(QFileInfo(QDir(duv.dataFolder()).filePath(m.folderName)).isDir());
        QVERIFY(taxpayersCursor.locate(u"Insc_Estadual", m.registration));
        QVERIFY(movementsCursor.locate(u"INSCRICAOESTADUAL", m.registration));
        QCOMPARE(movementsCursor.field(u"INSCRICAOESTADUAL").text(), m.registration);
    }
    QCOMPARE(awkward[Awkward::CapitalizedIdentificacao].size(), 1);
    const DemoInstallation::Movement capital = awkward[Awkward::CapitalizedIdentificacao].first();
    const QString capitalFolder = duv.movementFolder(capital.registration, capital.period);
    QCOMPARE(QDir(capitalFolder).entryList({u"*dentificacao.cds"_s}),
             QStringList{u"Identificacao.cds"_s});
    QCOMPARE(capital.identificationFile, u"Identificacao.cds"_s);
    QCOMPARE(Table::fromFile(
                 duv.movementTable(capital.registration, capital.period, DuvNames::Identificacao))
                 .textAt(0, 0),
             capital.registration);

    // A movement whose taxpayer has no row in the list.
    QCOMPARE(awkward[Awkward::NoTaxpayerRow].size(), 1);
    const DemoInstallation::Movement unlisted = awkward[Awkward::NoTaxpayerRow].first();
    QVERIFY(!taxpayersCursor.locate(u"Insc_Estadual", unlisted.registration));
    QVERIFY(movementsCursor.locate(u"INSCRICAOESTADUAL", unlisted.registration));
    QVERIFY(QFileInfo::exists(
        duv.movementTable(unlisted.registration, unlisted.period, DuvNames::Identificacao)));

    // Product codes 123 and 1234, "1234" first, each with its own inventory
    // row; and an inventory row whose code is no product's.
    QCOMPARE(awkward[Awkward::PrefixProductCodes].size(), 1);
    QCOMPARE(awkward[Awkward::OrphanInventoryRow].size(), 1);
    const DemoInstallation::Movement codes = awkward[Awkward::PrefixProductCodes].first();
    QCOMPARE(awkward[Awkward::OrphanInventoryRow].first().folderName, codes.folderName);
    Table products =
        Table::fromFile(duv.movementTable(codes.registration, codes.period, DuvNames::Produto));
    Table inventory =
        Table::fromFile(duv.movementTable(codes.registration, codes.period, DuvNames::Inventario));
    TableCursor inventoryCursor(inventory);
    QCOMPARE(products.rowCount(), codes.products);
    QCOMPARE(inventory.rowCount(), codes.inventoryRows);
    const QStringList productCodes = column(products, 2);
    QCOMPARE(productCodes.indexOf(u"1234"_s), 0);
    QCOMPARE(productCodes.indexOf(u"123"_s), 1);
    const QString orphan = DemoInstallation::OrphanInventoryCode;
    QVERIFY(!productCodes.contains(orphan));
    QVERIFY(inventoryCursor.locate(1, u"123"_s));
    const double quantity123 = inventoryCursor.field(2).number();
    QVERIFY(inventoryCursor.locate(1, u"1234"_s));
    QVERIFY(inventoryCursor.field(2).number() != quantity123);
    QVERIFY(inventoryCursor.locate(1, orphan));
}

void DemoInstallationTest::sameOptionsSameBytes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    DemoInstallation::Options options;
    options.awkwardCases = true;
    DemoInstallation::write(dir.filePath(u"a"_s), options);
    DemoInstallation::write(dir.filePath(u"b"_s), options);
    options.seed = 7;
    DemoInstallation::write(dir.filePath(u"c"_s), options);

    QDirIterator files(dir.filePath(u"a"_s), QDir::Files, QDirIterator::Subdirectories);
    int count = 0;
    bool anyDifferent = false;
    while (files.hasNext()) {
        const QString a = files.next();
        const QString relative = QDir(dir.filePath(u"a"_s)).relativeFilePath(a);
        QFile fa(a), fb(dir.filePath(u"b/"_s + relative)), fc(dir.filePath(u"c/"_s + relative));
        QVERIFY2(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly),
                 qPrintable(relative));
        const QByteArray bytes = fa.readAll();
        QVERIFY2(bytes == fb.readAll(), qPrintable(relative));
        anyDifferent = anyDifferent || !fc.open(QIODevice::ReadOnly) || fc.readAll() != bytes;
        ++count;
    }
    QVERIFY(count > 20);
    QVERIFY(anyDifferent);
    // plan() tells what write() writes.
    const DemoInstallation::Summary planned = DemoInstallation::plan(options);
    QCOMPARE(planned.movements.size(), DemoInstallation::plan(options).movements.size());
    const DemoInstallation::Summary defaults = DemoInstallation::plan();
    QCOMPARE(defaults.taxpayerRows, m_summary.taxpayerRows);
    for (qsizetype i = 0; i < defaults.movements.size(); ++i) {
        QCOMPARE(defaults.movements.at(i).folderName, m_summary.movements.at(i).folderName);
        QCOMPARE(defaults.movements.at(i).inventoryRows, m_summary.movements.at(i).inventoryRows);
    }
}

void DemoInstallationTest::largeMovement()
{
    // The shape the inventory tool's benchmark asks for, smaller: one
    // movement, every product in the inventory.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    DemoInstallation::Options options;
    options.taxpayers = 1;
    options.maxPeriods = 1;
    options.minProducts = options.maxProducts = 5000;
    options.inventoryPercent = 100;
    const DemoInstallation::Summary summary = DemoInstallation::write(dir.path(), options);
    QCOMPARE(summary.movements.size(), 1);
    const DemoInstallation::Movement &m = summary.movements.first();
    QCOMPARE(m.products, 5000);
    QCOMPARE(m.inventoryRows, 5000);
    const DuvFolder duv(dir.path());
    Table products =
        Table::fromFile(duv.movementTable(m.registration, m.period, DuvNames::Produto));
    Table inventory =
        Table::fromFile(duv.movementTable(m.registration, m.period, DuvNames::Inventario));
    QCOMPARE(products.rowCount(), 5000);
    QCOMPARE(inventory.rowCount(), 5000);
    const QStringList codes = column(products, 2);
    QCOMPARE(column(inventory, 1), codes);
    QCOMPARE(QSet<QString>(codes.begin(), codes.end()).size(), 5000);
}

void DemoInstallationTest::versionOption()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    DemoInstallation::Options options;
    options.taxpayers = 0;
    options.versao = u"1"_s;
    options.release = u"4"_s;
    const DemoInstallation::Summary summary = DemoInstallation::write(dir.path(), options);
    QCOMPARE(summary.movements.size(), 0);
    QCOMPARE(summary.taxpayerRows, 0);
    const DuvFolder duv(dir.path());
    for (const QString &file :
         {duv.dataTable(DuvNames::VersaoDados), duv.cleanTable(DuvNames::VersaoDados)}) {
        Table version = Table::fromFile(file);
        TableCursor versionCursor(version);
        QCOMPARE(versionCursor.field(u"Versao").text() + versionCursor.field(u"Release").text(),
                 u"14"_s);
    }
    QCOMPARE(Table::fromFile(duv.dataTable(DuvNames::Contribuintes)).rowCount(), 0);
    QCOMPARE(duv.subFolderNames(), QStringList{u"cdsLimpos"_s});
}

void DemoInstallationTest::manyMovements()
{
    // Exactly the movements asked for, the taxpayers having one to three
    // periods each, the last one cut short; every folder of its own.
    DemoInstallation::Options options;
    options.movements = 100;
    const DemoInstallation::Summary summary = DemoInstallation::plan(options);
    QCOMPARE(summary.movements.size(), 100);
    QSet<QString> folders, registrations;
    for (const DemoInstallation::Movement &m : summary.movements) {
        folders.insert(m.folderName);
        registrations.insert(m.registration);
    }
    QCOMPARE(folders.size(), 100);
    QCOMPARE(registrations.size(), summary.taxpayerRows);
    QVERIFY(summary.taxpayerRows > 34 && summary.taxpayerRows < 100);
    options.movements = -1;
    QVERIFY_THROWS_EXCEPTION(DuvError, DemoInstallation::plan(options));
}

void DemoInstallationTest::refusesFolderWithData_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("isFolder");
    QTest::newRow("Dados folder") << u"Dados"_s << true;
    QTest::newRow("folder in other case") << u"dados"_s << true;
    QTest::newRow("file named DADOS") << u"DADOS"_s << false;
}

void DemoInstallationTest::refusesFolderWithData()
{
    QFETCH(QString, entry);
    QFETCH(bool, isFolder);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (isFolder) {
        QVERIFY(QDir(dir.path()).mkdir(entry));
    } else {
        QFile file(dir.filePath(entry));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
#ifdef Q_OS_WIN
    // Windows finds the entry under any spelling, and the message keeps DUV's.
    const Qt::CaseSensitivity spelling = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity spelling = Qt::CaseSensitive;
#endif
    try {
        DemoInstallation::write(dir.path());
        QFAIL("a folder with DUV's data was written into");
    } catch (const DuvError &error) {
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(dir.path())) &&
                     error.message().contains(u"já contém \"%1\""_s.arg(entry), spelling),
                 qPrintable(error.message()));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{entry});
}

void DemoInstallationTest::refusesOptionsOutOfRange()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    DemoInstallation::Options options;
    options.minProducts = 10;
    options.maxProducts = 5;
    QVERIFY_THROWS_EXCEPTION(DuvError, DemoInstallation::write(dir.path(), options));
    options = {};
    options.inventoryPercent = 101;
    QVERIFY_THROWS_EXCEPTION(DuvError, DemoInstallation::plan(options));
    options = {};
    options.minPeriods = 0;
    QVERIFY_THROWS_EXCEPTION(DuvError, DemoInstallation::plan(options));
    QVERIFY(QDir(dir.path()).isEmpty());

    // A DUV folder that cannot be made (a file stands in its way).
    QFile blocker(dir.filePath(u"arquivo"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY_THROWS_EXCEPTION(FileError, DemoInstallation::write(dir.filePath(u"arquivo/DUV"_s)));
}

void DemoInstallationTest::failedWriteLeavesNothing()
{
    // A release that Windows-1252 cannot hold fails the write after the
    // data folder was begun: nothing of it stays, and no duv.exe either.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    DemoInstallation::Options options;
    options.release = u"5\u221a"_s;
    QVERIFY_THROWS_EXCEPTION(EncodingError, DemoInstallation::write(dir.path(), options));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

// A writer killed while it built the data folder left it under its hidden
// building name: the next write removes it, unless its process still runs.
void DemoInstallationTest::abandonedBuildingFoldersAreRemoved()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    qint64 dead = 2147480000;
    while (Processes::isRunning(dead))
        --dead;
    const QString abandoned = dir.filePath(u".Dados-%1-4711"_s.arg(dead));
    const QString running =
        dir.filePath(u".Dados-%1-4712"_s.arg(QCoreApplication::applicationPid()));
    const QString other = dir.filePath(u".Dados-outra"_s);
    for (const QString &folder : {abandoned, running, other}) {
        QVERIFY(QDir().mkpath(folder + u"/cdsLimpos"_s));
        QFile file(folder + u"/Movimento.cds"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    DemoInstallation::Options options;
    options.taxpayers = 1;
    DemoInstallation::write(dir.path(), options);
    QVERIFY(!QFileInfo::exists(abandoned));
    QVERIFY(QFileInfo::exists(running + u"/Movimento.cds"_s));
    QVERIFY(QFileInfo::exists(other + u"/Movimento.cds"_s));
    QVERIFY(QFileInfo(dir.filePath(u"Dados/Movimento.cds"_s)).isFile());
}

// Drawn by number of movements (duvtool demo --movimentos) the ordinary
// taxpayers are more than options.taxpayers: the awkward cases still get
// taxpayers of their own, each with its movements.
void DemoInstallationTest::awkwardCasesBesideManyMovements()
{
    DemoInstallation::Options options;
    options.movements = 40;
    options.minProducts = options.maxProducts = 2;
    options.awkwardCases = true;
    const DemoPlan::Plan plan = DemoPlan::make(options);
    const int ordinaryTaxpayers = int(plan.taxpayers.size()) - 3;
    QVERIFY(ordinaryTaxpayers > options.taxpayers);
    QSet<int> withMovements;
    QSet<QString> folders;
    for (const DemoPlan::PlannedMovement &m : plan.movements) {
        withMovements.insert(m.taxpayer);
        folders.insert(m.summary.folderName);
        QCOMPARE(m.taxpayer >= ordinaryTaxpayers, m.awkward != DemoInstallation::AwkwardCases());
    }
    QCOMPARE(withMovements.size(), plan.taxpayers.size());
    QCOMPARE(folders.size(), plan.movements.size());
}

QTEST_APPLESS_MAIN(DemoInstallationTest)
#include "DemoInstallationTest.moc"
