#include "DuvImport.h"

#include "DuvFolder.h"
#include "DuvNames.h"
#include "DuvTables.h"
#include "ErrorReport.h"
#include "ExactDecimal.h"
#include "Prompts.h"
#include "TDM.h"
#include "TableCursor.h"
#include "TableError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace inventario {

namespace {

namespace ProductTable = DuvTables::Produto;
namespace InventoryTable = DuvTables::Inventario;

const QString RazSocIndex = u"RazSoc"_s;

/// A text of DUV's as the store keeps it: every control character (a line
/// end, a tab) a blank. Another program may write them into DUV's tables;
/// kept, a line end would split the item's record in the fiscal text file.
QString storedText(QString text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Printable ASCII, most of any text, is no control character.
    while (i < n && text.at(i).unicode() >= 0x20 && text.at(i).unicode() < 0x7F)
        ++i;
    for (; i < n; ++i) {
        if (text.at(i).category() == QChar::Other_Control)
            text[i] = u' ';
    }
    return text;
}

/// A number of DUV's inventory table as the store holds it. Throws DuvError
/// naming the product when the store cannot hold it exactly: more than
/// TDM's limit, or more digits than its double keeps (a decimal or text
/// field of another program's table). `check` is the store's check (7 or 8)
/// of the same limit.
double storedNumber(const Field &field, const QString &code, const QString &what, int check,
                    double limit)
{
    const QVariant value = field.value();
    if (value.typeId() == QMetaType::Double) {
        // A double is held as it is: only the limit is to be checked.
        const double number = value.toDouble();
        if (std::fabs(number) < limit)
            return number;
    }
    const double number = field.number();
    const std::optional<ExactDecimal> exact = field.def().isText()
                                                  ? ExactDecimal::parse(field.text())
                                                  : ExactDecimal::fromValue(field.value());
    const std::optional<ExactDecimal> held = ExactDecimal::fromDouble(number);
    QString why;
    if (!(std::fabs(number) < limit)) {
        why = TDM::checkMessage(check);
        why[0] = why[0].toLower();
    } else if (!exact || !held || *exact != *held) {
        why = u"são algarismos demais (o inventário guarda até 15)"_s;
    } else {
        return number;
    }
    throw DuvError(u"O produto \"%1\" tem no DUV %2 %3, que o inventário não guarda "
                   u"exatamente: %4. Corrija-o no DUV e importe os produtos novamente."_s.arg(
                       code, what, exact ? exact->text(u',') : field.text(), why));
}

} // namespace

DuvImport::DuvImport(Prompts &prompts, Events &events, TDM &dm)
    : m_prompts(prompts), m_events(events), m_dm(dm)
{
    createMovementList();
}

void DuvImport::createMovementList()
{
    m_movementList = newMovementList();
}

Table DuvImport::newMovementList()
{
    Table list({FieldDef::string(QString::fromUtf16(RazSoc), 35),
                FieldDef::string(QString::fromUtf16(IE), 14),
                FieldDef::string(QString::fromUtf16(PerFiscal), 6)});
    list.addIndex(IndexDef(RazSocIndex, QStringList{QString::fromUtf16(RazSoc)}));
    list.setActiveIndex(RazSocIndex);
    return list;
}

void DuvImport::readDuvFolder(const QString &folder)
{
    createMovementList();
    m_duvFolder = folder;
    const DuvFolder duv(m_duvFolder);
    const QString taxpayersFile = duv.dataTable(DuvNames::Contribuintes);
    const QString movementsFile = duv.dataTable(DuvNames::Movimento);
    // DUV is not there when its tables are not; a table that is there but
    // cannot be read says so itself.
    for (const QString &file : {taxpayersFile, movementsFile}) {
        if (!QFileInfo(file).isFile())
            throw DuvNotInFolderError(
                u"O DUV não está na pasta \"%1\": falta o arquivo \"%2\"."_s.arg(
                    QDir::toNativeSeparators(folder), QDir::toNativeSeparators(file)));
    }
    m_taxpayers = Table::fromFile(taxpayersFile);
    m_movements = Table::fromFile(movementsFile);

    const int registration =
        m_taxpayers.fieldPosition(DuvTables::Contribuintes::Insc_Estadual.name);
    const int name = m_taxpayers.fieldPosition(DuvTables::Contribuintes::Nome_Contribuinte.name);
    const int movimentoIE = m_movements.fieldPosition(DuvTables::Movimento::INSCRICAOESTADUAL.name);
    const int period = m_movements.fieldPosition(DuvTables::Movimento::Periodo_Fiscal.name);

    // The taxpayer of each movement by its exact registration; a movement
    // whose taxpayer has no row gets an empty name.
    QHash<QString, QString> names;
    for (int i = m_taxpayers.rowCount() - 1; i >= 0; --i)
        names.insert(m_taxpayers.textAt(i, registration), m_taxpayers.textAt(i, name));

    // Built apart and put in place whole: a view of the list reads it once,
    // from its first row.
    Table list = newMovementList();
    for (int i = 0; i < m_movements.rowCount(); ++i) {
        const QString movementIe = m_movements.textAt(i, movimentoIE);
        list.insertRow({names.value(movementIe), movementIe, m_movements.textAt(i, period)});
    }
    m_movementList = std::move(list);
}

int DuvImport::findCompanyName(const QString &text) const
{
    return m_movementList.findRow(RazSoc, text, Table::PartialKey);
}

DuvImport::Opening DuvImport::openMovement(const QString &ie, const QString &perFiscal,
                                           WorkEvents *work)
{
    const DuvFolder duv(m_duvFolder);
    m_movementOpen = false;
    m_movementFolder = duv.movementFolder(ie, perFiscal);
    m_openRegistration = ie;
    m_openPeriod = perFiscal;

    m_opened = m_dm.open(ie, perFiscal);
    if (!TDM::isOpened(m_opened))
        return Opening::Refused;
    m_duvProducts = Table::fromFile(duv.movementTable(ie, perFiscal, DuvNames::Produto));
    m_duvInventory = Table::fromFile(duv.movementTable(ie, perFiscal, DuvNames::Inventario));
    m_duvIdentification =
        Table::fromFile(duv.movementTable(ie, perFiscal, DuvNames::Identificacao));

    m_companyLabel = u"Razão Social: "_s +
                     TableCursor(m_duvIdentification)
                         .field(DuvTables::Identificacao::Nome_Contribuinte.position)
                         .text() +
                     u" - "_s + ie;
    m_movementOpen = true;
    if (m_opened == TDM::Opened::ImportInterrupted)
        m_events.importRunsAgain(
            u"A importação dos dados do DUV para este movimento não foi concluída "
            u"da última vez. Os dados serão importados novamente."_s);
    if (m_opened != TDM::Opened::Existing && !importProducts(work))
        return Opening::ImportIncomplete;
    return Opening::Opened;
}

bool DuvImport::importProducts(WorkEvents *work)
{
    // A first import that did not complete is done again without asking,
    // unless the store holds rows (kept from it or typed since).
    const bool withoutAsking =
        m_opened == TDM::Opened::New ||
        (m_opened == TDM::Opened::ImportInterrupted && m_dm.sqlcds7475().isEmpty());
    if (!withoutAsking &&
        m_prompts.message(nullptr, u"ATENÇÃO"_s,
                          u"Esta ação apagará os dados já digitados neste programa. OS DADOS "
                          u"DO DUV PERMANECERÃO INALTERADOS. Continua?"_s,
                          Prompts::Icon::Warning, Prompts::Buttons::YesNo,
                          Prompts::Answer::No) != Prompts::Answer::Yes)
        return false;

    const Table &items = m_dm.sqlcds7475();
    // Without the checks: DUV's rows are taken as DUV keeps them.
    TDM::Transaction transaction(m_dm, false);
    m_dm.emptyTable();
    TableCursor products(m_duvProducts);
    // The store is saved once, when the import ends or stops: the file then
    // holds what it would after saving on every post, without rewriting it
    // once per row.
    bool save = false;
    bool complete = true;
    WorkSteps steps(work, qint64(m_duvProducts.rowCount()) + m_duvInventory.rowCount());
    qint64 step = 0;
    try {
        steps.at(0);
        const int codProd = items.fieldIndex(TDM::Fields::CodProd);
        const Field product[] = {products.field(ProductTable::Codigo_Produto.position),
                                 products.field(ProductTable::Descricao.position),
                                 products.field(ProductTable::Unidade.position),
                                 products.field(ProductTable::Codigo_Anterior.position),
                                 products.field(ProductTable::Termo_Final_Utilizacao.position)};
        const int productTarget[] = {
            codProd, items.fieldIndex(TDM::Fields::Desc), items.fieldIndex(TDM::Fields::Und),
            items.fieldIndex(TDM::Fields::CodAnt), items.fieldIndex(TDM::Fields::PerdAnt)};
        QVariantList values(items.fieldCount()); // the other fields stay null
        // DUV's products come in any order: they are sorted by code, and
        // their codes checked, once they are all in.
        m_dm.deferKeys();
        for (; !products.eof(); products.next()) {
            steps.at(++step);
            for (int i = 0; i < 5; ++i)
                values[productTarget[i]] = storedText(product[i].text());
            m_dm.insertItem(values);
            save = true;
        }
        m_dm.checkKeys();

        // Each code's row in the store, by its exact text.
        QHash<QString, int> position;
        position.reserve(items.rowCount());
        for (int i = 0; i < items.rowCount(); ++i)
            position.insert(items.textAt(i, codProd), i);

        TableCursor inventoryRow(m_duvInventory);
        const Field code = inventoryRow.field(InventoryTable::Codigo_Produto.position);
        const Field quantity = inventoryRow.field(InventoryTable::Quantidade.position);
        const Field unitValue = inventoryRow.field(InventoryTable::Valor_Unitario.position);
        const Field inventory[] = {inventoryRow.field(InventoryTable::Codigo_Posse.position),
                                   inventoryRow.field(InventoryTable::CNPJ_Possuidor.position),
                                   inventoryRow.field(InventoryTable::IE_Possuidor.position),
                                   inventoryRow.field(InventoryTable::UF_Possuidor.position),
                                   inventoryRow.field(InventoryTable::Codigo_Tipo_Item.position)};
        const int inventoryTarget[] = {
            items.fieldIndex(TDM::Fields::CodPosse), items.fieldIndex(TDM::Fields::CNPJposse),
            items.fieldIndex(TDM::Fields::IEposse), items.fieldIndex(TDM::Fields::UFposse),
            items.fieldIndex(TDM::Fields::CodTipoItem)};
        const int quant = items.fieldIndex(TDM::Fields::Quant);
        const int vlrUnit = items.fieldIndex(TDM::Fields::VlrUnit);
        TDM::Changes changes;
        changes.reserve(7);
        for (inventoryRow.first(); !inventoryRow.eof(); inventoryRow.next()) {
            steps.at(++step);
            const QString itemCode = storedText(code.text());
            const auto found = position.constFind(itemCode);
            if (found == position.constEnd())
                continue;
            changes.clear();
            changes.append({quant, storedNumber(quantity, itemCode, u"a quantidade"_s,
                                                TDM::QuantityLimitCheck, TDM::QuantLimit)});
            changes.append({vlrUnit, storedNumber(unitValue, itemCode, u"o valor unitário"_s,
                                                  TDM::UnitValueLimitCheck, TDM::VlrUnitLimit)});
            for (int i = 0; i < 5; ++i)
                changes.append({inventoryTarget[i], storedText(inventory[i].text())});
            m_dm.updateItem(*found, changes);
            save = true;
        }
    } catch (const WorkCancelled &) {
        m_dm.cancel();
        transaction.rollback(); // the rows and the file as they were
        m_dm.first();
        return false;
    } catch (const std::exception &error) {
        m_dm.cancel();
        complete = false;
        QString cause = ErrorReport::messageOf(error);
        // A code repeated before the row that failed stopped the import
        // first: its rows before it are kept, and its refusal is told.
        try {
            m_dm.checkKeys();
        } catch (const KeyViolationError &repeated) {
            cause = repeated.message();
        }
        m_events.importStopped(cause);
    }
    transaction.commit(save);
    m_dm.first();
    if (complete) {
        m_dm.importDone();
        m_opened = TDM::Opened::Existing; // its first import is done
    }
    return complete;
}

void ShownImportEvents::importRunsAgain(const QString &message)
{
    m_prompts.tell(m_parent, message);
}

void ShownImportEvents::importStopped(const QString &cause)
{
    ErrorReport::show(m_prompts, m_parent, cause);
}

} // namespace inventario
