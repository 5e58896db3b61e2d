/*
 * Collects what the user should know before the fiscal file is written, as a list of problems that
 * stops nothing by itself. The period and the inventory date are judged from the inputs alone,
 * then one pass over the store judges the items. The caller first gets DUV's possession codes with
 * possessionInDuv() and passes them in the inputs, where they stand in for items whose own code is
 * blank. The remaining functions put a problem, or the counts of the later file check, into words.
 */
#include "GenerationCheck.h"

#include "DuvTables.h"
#include "FiscalCodes.h"
#include "TDM.h"
#include "Table.h"

using namespace Qt::Literals::StringLiterals;

namespace inventario {

namespace GenerationCheck {

namespace {

QString monthYear(int month, int year)
{
    return u"%1/%2"_s.arg(month, 2, 10, QChar(u'0')).arg(year);
}

} // namespace

QHash<QString, QString> possessionInDuv(const Table &duvInventory)
{
    namespace Inventory = DuvTables::Inventario;
    QHash<QString, QString> possession;
    const int code = Inventory::Codigo_Produto.position;
    const int posse = Inventory::Codigo_Posse.position;
    // The fields are read by position, so a table too short for the higher of the two gives an
    // empty map.
    if (duvInventory.fieldCount() <= std::max(code, posse))
        return possession;
    possession.reserve(duvInventory.rowCount());
    // For a code that occurs twice the last row wins. Keys are kept untrimmed, and problems()
    // looks them up with the store's code untrimmed as well.
    for (int row = 0; row < duvInventory.rowCount(); ++row)
        possession.insert(duvInventory.textAt(row, code), duvInventory.textAt(row, posse));
    return possession;
}

QList<Problem> problems(const Table &items, const Inputs &inputs)
{
    QList<Problem> found;
    // Built in the MMYYYY form of the movement's period so that the two compare as text: month 3
    // of 2005 is "032005".
    const QString chosen = u"%1%2"_s.arg(inputs.month, 2, 10, QChar(u'0')).arg(inputs.year);
    if (chosen != inputs.movementPeriod) {
        // A period that does not have six characters cannot be split into month and year, so it is
        // shown in quotes as it came.
        const QString movement = inputs.movementPeriod.size() == 6
                                     ? monthYear(inputs.movementPeriod.left(2).toInt(),
                                                 inputs.movementPeriod.mid(2).toInt())
                                     : u"\"%1\""_s.arg(inputs.movementPeriod);
        found << Problem{Kind::OtherPeriod,
                         {},
                         {},
                         u"O período fiscal escolhido (%1) não é o do movimento (%2) do "
                         u"arquivo do DUV"_s.arg(monthYear(inputs.month, inputs.year), movement),
                         0};
    }
    // Going one month on and one day back finds the length of the month, leap years included:
    // 2024-02-01 leads to 2024-03-01 and then 2024-02-29. An invalid month gives an invalid date,
    // and the check is skipped.
    const QDate lastDay = QDate(inputs.year, inputs.month, 1).addMonths(1).addDays(-1);
    if (inputs.inventoryDate.isValid() && lastDay.isValid() && inputs.inventoryDate > lastDay) {
        found << Problem{
            Kind::DateAfterPeriod,
            {},
            {},
            u"A data do inventário (%1) é posterior ao último dia do período fiscal "
            u"escolhido (%2): o validador recusa os registros 74 de um arquivo assim"_s.arg(
                inputs.inventoryDate.toString(u"dd/MM/yyyy"_s), lastDay.toString(u"dd/MM/yyyy"_s)),
            0};
    }

    const int codProd = items.fieldIndex(TDM::Fields::CodProd);
    const int desc = items.fieldIndex(TDM::Fields::Desc);
    const int type = items.fieldIndex(TDM::Fields::CodTipoItem);
    const int posse = items.fieldIndex(TDM::Fields::CodPosse);
    // Without the item fields the rows cannot be judged, but the problems of period and date found
    // so far are still returned.
    if (codProd < 0 || desc < 0 || type < 0 || posse < 0)
        return found;
    for (int row = 0; row < items.rowCount(); ++row) {
        const QString code = items.textAt(row, codProd);
        const QString description = items.textAt(row, desc);
        for (int check : TDM::failedChecksAt(items, row)) {
            // The type has a problem of its own, below.
            if (check != 3)
                found << Problem{Kind::FailsCheck, code, description, TDM::checkMessage(check),
                                 check};
        }
        if (!FiscalCodes::contains(FiscalCodes::CodeTable::ItemType, items.textAt(row, type)))
            found << Problem{Kind::WithoutType, code, description,
                             u"Sem o tipo de item (de 1 a 6): a validação recusa o registro 74"_s,
                             0};
        // The store's code decides when it has one: with "1" in the store and "2" in DUV nothing
        // is reported, while a blank in the store lets DUV's "2" through. A product known to
        // neither stays blank and is not reported.
        QString possession = items.textAt(row, posse).trimmed();
        if (possession.isEmpty())
            possession = inputs.duvPossession.value(code).trimmed();
        if (!possession.isEmpty() && possession != u"1"_s) {
            const QString meaning =
                FiscalCodes::meaning(FiscalCodes::CodeTable::Possession, possession);
            found << Problem{
                Kind::HeldByOthers, code, description,
                u"Posse %1 no DUV%2: gravado como estoque próprio em seu poder (código 1)"_s.arg(
                    possession, meaning.isEmpty() ? QString() : u" (%1)"_s.arg(meaning.toLower())),
                0};
        }
    }
    return found;
}

QString shown(const Problem &problem)
{
    // The kind is tested as well as the code, so an item whose code is empty still gets the form
    // with its description.
    if (problem.code.isEmpty() &&
        (problem.kind == Kind::OtherPeriod || problem.kind == Kind::DateAfterPeriod))
        return problem.what;
    return u"%1 - %2: %3"_s.arg(problem.code.trimmed(), problem.description.trimmed(),
                                problem.what);
}

QString fileCheckText(qint64 errors, qint64 warnings)
{
    QString text = u"Conferência do arquivo: %1 %2, %3 %4"_s.arg(errors)
                       .arg(errors == 1 ? u"erro"_s : u"erros"_s)
                       .arg(warnings)
                       .arg(warnings == 1 ? u"aviso"_s : u"avisos"_s);
    if (errors > 0)
        text += u". Abra o arquivo no DUVViewer para ver os erros antes de entregá-lo."_s;
    return text;
}

} // namespace GenerationCheck

} // namespace inventario
