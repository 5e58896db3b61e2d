#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

class Table;

namespace inventario {

/// What to look at before the fiscal text file of a movement is written:
/// what would make the state's validator refuse the file, and what the file
/// writes otherwise than the store or DUV hold it. Pure: reads the store
/// and DUV's inventory, changes nothing.
namespace GenerationCheck {

enum class Kind
{
    /// The item fails one of the checks on post (stored without them: an
    /// import from DUV, an older inventory file). One problem per check.
    FailsCheck,
    /// The item has none of the layout's item types (1 to 6): the state's
    /// validator refuses its record 74.
    WithoutType,
    /// DUV records the item as held by others (possession code 2 or 3, or
    /// another code): the file writes it as the taxpayer's own stock in its
    /// own hands (code 1), as the tool always has.
    HeldByOthers,
    /// The fiscal period chosen is not the movement's.
    OtherPeriod,
    /// The inventory date lies after the last day of the period chosen: the
    /// state's validator refuses every record 74 of such a file.
    DateAfterPeriod,
};

struct Problem
{
    Kind kind = Kind::FailsCheck;
    /// The item's code as the store holds it; empty for the period.
    QString code;
    QString description;
    /// What is wrong, for the user.
    QString what;
    /// The check's number (TDM::checkMessage) for FailsCheck, else 0.
    int check = 0;
};

/// What is looked at, besides the store.
struct Inputs
{
    /// The period chosen for the file.
    int month = 1;
    int year = 2005;
    /// The open movement's period as DUV gives it, MMYYYY.
    QString movementPeriod;
    /// DUV's possession code of each product code of the movement's
    /// inventory (possessionInDuv()); the store's own CodPosse comes first.
    QHash<QString, QString> duvPossession;
    /// The inventory date of the file; not looked at when invalid.
    QDate inventoryDate;
};

/// DUV's possession code (Codigo_Posse) of each product code of a movement's
/// inventory table (inventario.cds) as read; empty for a table without the
/// fields.
QHash<QString, QString> possessionInDuv(const Table &duvInventory);

/// The problems of the store `items` (the item store's fields) for the file
/// `inputs` describes: the period and the inventory date first, then the items in the store's
/// active order (the file's), each item's in the order of the kinds. Empty
/// when there is nothing to say.
QList<Problem> problems(const Table &items, const Inputs &inputs);

/// A problem on one line: "CÓDIGO - DESCRIÇÃO: what", or only what for the
/// period and the date.
QString shown(const Problem &problem);

/// The count of the whole-file check of a file written: "Conferência do
/// arquivo: 0 erros, 0 avisos", with, when there are erros, where to see
/// them.
QString fileCheckText(qint64 errors, qint64 warnings);

} // namespace GenerationCheck

} // namespace inventario
