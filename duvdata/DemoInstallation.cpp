#include "DemoInstallation.h"

#include "CaseInsensitiveName.h"
#include "DemoData.h"
#include "DemoPlan.h"
#include "DuvError.h"
#include "DuvNames.h"
#include "DuvTables.h"
#include "FiscalCodes.h"
#include "Processes.h"
#include "SafeFileWriter.h"
#include "Table.h"
#include "TableCursor.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QVariant>

using namespace Qt::Literals::StringLiterals;
using namespace DemoData;
using namespace DemoPlan;

namespace DemoInstallation {

namespace {

// ---- Tables ------------------------------------------------------------

void addRow(Table &table, const QVariantList &values)
{
    TableCursor cursor(table);
    cursor.append();
    for (int i = 0; i < values.size(); ++i) {
        if (!values.at(i).isNull())
            cursor.setValue(i, values.at(i));
    }
    cursor.post();
}

/// An empty text as null, as DUV's string fields hold it.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant intOrNull(int value)
{
    return value == 0 ? QVariant() : QVariant(value);
}

Table taxpayerTable()
{
    Table table = DuvTables::newTable(DuvTables::ContribuintesLayout);
    table.addIndex(DuvTables::indexDef(DuvTables::ContribuintesLayout));
    return table;
}

Table movementTable()
{
    return DuvTables::newTable(DuvTables::MovimentoLayout);
}

Table versionTable(const Options &options)
{
    Table table = DuvTables::newTable(DuvTables::VersaoDadosLayout);
    addRow(table, {textOrNull(options.versao), textOrNull(options.release), QDate(2005, 3, 14)});
    return table;
}

Table settingsTable(const Plan &plan)
{
    Table table = DuvTables::newTable(DuvTables::ConfiguracaoLayout);
    addRow(table, {1, u"Pasta das cópias de segurança"_s,
                   u"C:\\Arquivos de programas\\Korvani\\DUV\\Backup"_s});
    addRow(table, {2, u"Confirmar a exclusão de documentos"_s, u"S"_s});
    addRow(table, {3, u"Unidade da Federação"_s, State});
    addRow(table, {4, u"Último contribuinte aberto"_s,
                   textOrNull(plan.taxpayers.isEmpty() ? QString()
                                                       : plan.taxpayers.first().registration)});
    return table;
}

Table cfopTable()
{
    Table table = DuvTables::newTable(DuvTables::CfopLayout);
    for (int i = 0; i < DemoCfopCount; ++i) {
        const QString code = text(DemoCfops[i]);
        DuvTables::appendCfop(table, code,
                              FiscalCodes::meaning(FiscalCodes::CodeTable::Cfop, code));
    }
    table.addIndex(DuvTables::indexDef(DuvTables::CfopLayout));
    return table;
}

Table genericTable()
{
    Table table = DuvTables::newTable(DuvTables::GenericoLayout);
    for (int i = 0; i < GenericRowCount; ++i) {
        addRow(table,
               {text(GenericRows[i].table), text(GenericRows[i].code), text(GenericRows[i].text)});
    }
    return table;
}

Table townTable()
{
    Table table = DuvTables::newTable(DuvTables::MunicipioLayout);
    for (int i = 0; i < TownCount; ++i)
        addRow(table, {Towns[i].ibgeCode, text(Towns[i].name), State});
    return table;
}

Table maskTable()
{
    Table table = DuvTables::newTable(DuvTables::MascaraLayout);
    for (int i = 0; i < MaskCount; ++i)
        addRow(table, {text(Masks[i].code), text(Masks[i].text)});
    return table;
}

// The responsible person's and the accountant's data, which the taxpayer
// list and the identification table both hold, in the same order.
QVariantList contactValues(const Taxpayer &t)
{
    return {t.mail,
            t.responsible,
            t.responsibleCpf,
            t.responsiblePhone,
            t.responsibleMail,
            t.accountant,
            t.accountantCpf,
            t.crc,
            t.accountantPhone1,
            textOrNull(t.accountantPhone2),
            t.accountantFax,
            intOrNull(t.accountantPostBox),
            t.accountantMail};
}

QVariantList taxpayerRow(const Taxpayer &t)
{
    return QVariantList{
               t.registration,
               t.cnpj,
               t.name,
               t.town,
               t.uf,
               t.fax,
               intOrNull(t.postBox),
               t.street,
               t.number,
               textOrNull(t.complement),
               t.district,
               t.cep,
               t.contact,
               t.phone,
           } +
           contactValues(t) +
           QVariantList{5102,       5102,       5102,      QVariant(), QVariant(),
                        QVariant(), QVariant(), t.itemsIn, u"N"_s,     u"N"_s};
}

QString previousPeriod(const QDate &month)
{
    return periodText(month.addMonths(-1));
}

// Fixed codes of a movement's fiscal file: Convênio 57/95 as amended, all of
// the taxpayer's operations, a normal file, the state layout's first version.
constexpr char16_t Convenio[] = u"3";
constexpr char16_t Natureza[] = u"3";
constexpr char16_t Finalidade[] = u"1";
constexpr char16_t Portaria[] = u"1";

Table identificationTable(const Taxpayer &t, const PlannedMovement &m)
{
    Table table = DuvTables::newTable(DuvTables::IdentificacaoLayout);
    addRow(table, QVariantList{t.registration,
                               t.cnpj,
                               t.name,
                               t.town,
                               t.uf,
                               t.fax,
                               m.month,
                               lastDay(m.month),
                               periodText(m.month),
                               u"N"_s,
                               u"S"_s,
                               u"N"_s,
                               intOrNull(t.postBox),
                               text(Convenio),
                               text(Natureza),
                               text(Finalidade),
                               text(Portaria),
                               t.street,
                               t.number,
                               textOrNull(t.complement),
                               t.district,
                               t.cep,
                               t.contact,
                               t.phone} +
                      contactValues(t));
    return table;
}

QVariantList productRow(const ProductRow &p, const PlannedMovement &m)
{
    return {m.month,
            lastDay(m.month),
            p.code,
            p.ncm,
            p.description,
            p.unit,
            p.substitution ? u"060"_s : u"000"_s,
            0.0,
            p.substitution ? 0.0 : 17.0,
            0.0,
            0.0,
            textOrNull(p.previousCode),
            textOrNull(p.previousEnd)};
}

Table productTable()
{
    return DuvTables::newTable(DuvTables::ProdutoLayout);
}

Table inventoryTable()
{
    return DuvTables::newTable(DuvTables::InventarioLayout);
}

QVariantList inventoryRow(const QDate &date, const QString &code, double quantity, double unitValue,
                          bool warehouse = false)
{
    return {date,
            code,
            quantity,
            round2(quantity * unitValue),
            warehouse ? u"2"_s : u"1"_s,
            warehouse ? QVariant(u"02716384000179"_s) : QVariant(),
            warehouse ? QVariant(WarehouseRegistration) : QVariant(),
            warehouse ? QVariant(State) : QVariant(),
            u"1"_s,
            unitValue};
}

Table assessmentTable(const PlannedMovement &m)
{
    Table table = DuvTables::newTable(DuvTables::ApuracaoCreditoImpostoLayout);
    const double balance = round2(m.previousBalance + m.credits - m.debits);
    addRow(table, {periodText(m.month), m.previousBalance, m.debits, m.credits,
                   balance < 0 ? -balance : 0.0, balance > 0 ? balance : 0.0});
    return table;
}

void save(const Table &table, const QString &folder, const QString &name)
{
    table.saveToFile(QDir(folder).filePath(name));
}

void writeMovement(const Plan &plan, const PlannedMovement &m, const QString &dataFolder)
{
    const Taxpayer &t = plan.taxpayers.at(m.taxpayer);
    const QString folder = QDir(dataFolder).filePath(m.summary.folderName);
    if (!QDir().mkpath(folder))
        throw FileError(
            u"Não foi possível criar a pasta \"%1\"."_s.arg(QDir::toNativeSeparators(folder)));

    save(identificationTable(t, m), folder, m.summary.identificationFile);

    Table products = productTable();
    Table inventory = inventoryTable();
    const QDate inventoryDate(m.month.year() - 1, 12, 31);
    if (m.awkward.testFlag(Awkward::PrefixProductCodes)) {
        // The longer code first: a match by prefix would take it for "123".
        ProductRow longer = product(plan, t, 0);
        longer.code = u"1234"_s;
        ProductRow shorter = product(plan, t, 1);
        shorter.code = u"123"_s;
        addRow(products, productRow(longer, m));
        addRow(products, productRow(shorter, m));
        addRow(inventory, inventoryRow(inventoryDate, shorter.code, 7, shorter.price));
        addRow(inventory, inventoryRow(inventoryDate, longer.code, 40, longer.price));
    }
    for (int i = 0; i < m.products; ++i) {
        const ProductRow p = product(plan, t, i);
        addRow(products, productRow(p, m));
        if (!hasInventoryRow(plan, m, i))
            continue;
        const StockCount s = stock(plan, m, i, p);
        addRow(inventory, inventoryRow(inventoryDate, p.code, s.quantity, s.unitCost, s.warehouse));
    }
    if (m.awkward.testFlag(Awkward::OrphanInventoryRow))
        addRow(inventory, inventoryRow(inventoryDate, OrphanInventoryCode, 3, 9.90));
    save(products, folder, DuvNames::Produto);
    save(inventory, folder, DuvNames::Inventario);
    save(assessmentTable(m), folder, DuvNames::ApuracaoCreditoImposto);
}

void writeDataFolder(const Plan &plan, const Options &options, const QString &dataFolder)
{
    const QString cleanFolder = QDir(dataFolder).filePath(DuvNames::CleanCopyFolder);
    if (!QDir().mkpath(cleanFolder)) {
        throw FileError(
            u"Não foi possível criar a pasta \"%1\"."_s.arg(QDir::toNativeSeparators(cleanFolder)));
    }

    // The reference tables, live and clean, are the same.
    const std::pair<QString, Table> reference[] = {
        {DuvNames::VersaoDados, versionTable(options)},
        {DuvNames::Configuracao, settingsTable(plan)},
        {DuvNames::Cfop, cfopTable()},
        {DuvNames::Generico, genericTable()},
        {DuvNames::Municipio, townTable()},
        {DuvNames::Mascara, maskTable()},
    };
    for (const auto &[name, table] : reference) {
        save(table, dataFolder, name);
        save(table, cleanFolder, name);
    }
    save(taxpayerTable(), cleanFolder, DuvNames::Contribuintes);
    save(movementTable(), cleanFolder, DuvNames::Movimento);

    Table taxpayers = taxpayerTable();
    for (const Taxpayer &t : plan.taxpayers) {
        if (t.listed)
            addRow(taxpayers, taxpayerRow(t));
    }
    save(taxpayers, dataFolder, DuvNames::Contribuintes);

    Table movements = movementTable();
    int sequence = 0;
    for (const PlannedMovement &m : plan.movements) {
        const Taxpayer &t = plan.taxpayers.at(m.taxpayer);
        addRow(movements, {t.registration, m.month, lastDay(m.month), ++sequence, m.summary.period,
                           text(Natureza), text(Finalidade), m.latest ? u"A"_s : u"F"_s, u"N"_s,
                           u"S"_s, u"N"_s, text(Convenio), text(Portaria), t.cnpj,
                           m.previousBalance, previousPeriod(m.month)});
    }
    save(movements, dataFolder, DuvNames::Movimento);

    for (const PlannedMovement &m : plan.movements)
        writeMovement(plan, m, dataFolder);
}

/// A new folder with a name of its own beside the data folder's place,
/// removed with its content unless renamed into place. Made with the
/// system's default permissions (a QTemporaryDir would keep its private
/// ones after the rename).
class BuildingFolder
{
public:
    explicit BuildingFolder(const QString &parent)
    {
        const QDir dir(parent);
        for (int attempt = 0; attempt < 100 && m_path.isEmpty(); ++attempt) {
            const QString name = u".Dados-%1-%2"_s.arg(QCoreApplication::applicationPid())
                                     .arg(QRandomGenerator::global()->bounded(1000000));
            if (dir.mkdir(name))
                m_path = dir.filePath(name);
        }
        if (m_path.isEmpty()) {
            throw FileError(u"Não foi possível criar uma pasta temporária em \"%1\"."_s.arg(
                QDir::toNativeSeparators(parent)));
        }
    }
    ~BuildingFolder()
    {
        if (!m_path.isEmpty())
            QDir(m_path).removeRecursively();
    }
    BuildingFolder(const BuildingFolder &) = delete;
    BuildingFolder &operator=(const BuildingFolder &) = delete;

    const QString &path() const { return m_path; }

    /// Removes the folders that writers which no longer run left in
    /// `parent` under the names this class gives.
    static void removeAbandoned(const QString &parent)
    {
        static const QRegularExpression name(u"^\\.Dados-(\\d{1,19})-\\d{1,7}$"_s);
        const QDir dir(parent);
        const qint64 self = QCoreApplication::applicationPid();
        for (const QString &entry :
             dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
            const QRegularExpressionMatch match = name.match(entry);
            if (!match.hasMatch())
                continue;
            const qint64 pid = match.captured(1).toLongLong();
            if (pid != self && !Processes::isRunning(pid))
                QDir(dir.filePath(entry)).removeRecursively();
        }
    }

    void renameTo(const QString &target)
    {
        if (!QDir().rename(m_path, target)) {
            throw FileError(
                u"Não foi possível criar a pasta \"%1\"."_s.arg(QDir::toNativeSeparators(target)));
        }
        m_path.clear();
    }

private:
    QString m_path;
};

} // namespace

Summary plan(const Options &options)
{
    return summaryOf(DemoPlan::make(options));
}

Summary write(const QString &duvFolder, const Options &options)
{
    const Plan plan = DemoPlan::make(options);
    const QString shownFolder = QDir::toNativeSeparators(duvFolder);
    const QString existing = CaseInsensitiveName::path(duvFolder, DuvNames::DataFolder);
    if (QFileInfo::exists(existing)) {
        throw DuvError(u"A pasta \"%1\" já contém \"%2\": a instalação de demonstração só é "
                       u"gravada numa pasta sem dados do DUV, para não misturar os dois."_s.arg(
                           shownFolder, QFileInfo(existing).fileName()));
    }
    if (!QDir().mkpath(duvFolder))
        throw FileError(u"Não foi possível criar a pasta \"%1\"."_s.arg(shownFolder));

    // Built under a temporary name beside its place, then renamed into it;
    // what a killed writer left under such a name goes first.
    BuildingFolder::removeAbandoned(duvFolder);
    BuildingFolder building(duvFolder);
    writeDataFolder(plan, options, building.path());
    building.renameTo(QDir(duvFolder).filePath(DuvNames::DataFolder));

    const QString program = CaseInsensitiveName::path(duvFolder, DuvNames::Program);
    if (!QFileInfo::exists(program))
        SafeFileWriter::writeWholeFile(program, QByteArrayView());
    return summaryOf(plan);
}

} // namespace DemoInstallation
