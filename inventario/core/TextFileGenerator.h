#pragma once

#include "WorkEvents.h"

#include "ExactDecimal.h"

#include <QDate>
#include <QStringList>

#include <optional>

class SafeFileWriter;
class Table;

namespace inventario {

class ExactDecimal;
class TDM;

/// Writes the open movement's inventory as a fiscal text file: record 10 and
/// record 11 from DUV's identification table, one record 74 and one record 75
/// per item of the store in its active order, and record 90 with the counts.
/// Every field has exactly the width the layout table (LayoutTable::builtIn(),
/// the one the viewer reads) gives it, so every record has its layout's
/// length.
namespace TextFileGenerator {

/// What the user chooses: the inventory date and the fiscal period.
struct Period
{
    QDate inventoryDate;
    int month = 1; ///< 1 = January
    int year = 2005;
};

/// An item of the store as its record 74 carries it: the quantity and the
/// unit value exactly as the store holds them, and its value (itemValue():
/// their exact product cut at two decimals).
struct ItemValue
{
    ExactDecimal quantity;
    ExactDecimal unitValue;
    ExactDecimal value;

    /// The value as record 74 writes it, cut (never rounded) at two
    /// decimals, in plain digits of cents without the field's zeros on the
    /// left: "11328" for 113,28.
    QString cents() const { return value.truncatedDigits(2); }
};

/// The item of row `row` of the store. Throws DuvError naming the field
/// when the quantity or the unit value holds no number.
ItemValue itemValue(const Table &items, int row);
/// The same, with the positions of the quantity and unit value fields
/// found once by the caller, for a loop over many rows.
ItemValue itemValue(const Table &items, int row, int quantityField, int unitValueField);

/// The folder of the text files, PastaPrograma/TXT (as the disk spells it).
QString folder(const QString &programFolder);

/// PastaPrograma/TXT/<IE>_<YYYY><MM>_Inventario.txt. Throws DuvError when
/// the registration or the period would lead the name out of its folder.
QString filePath(const QString &programFolder, const QString &ie, const QString &perFiscal);

/// The value of an item as its record 74 writes it: the exact product of
/// its quantity and unit value, cut at two decimals (never rounded). The
/// totals (InventoryTotals) add these, so that they are the file's.
ExactDecimal itemValue(const ExactDecimal &quantity, const ExactDecimal &unitValue);

/// The file's lines, in order. A row still in edit in the store is posted
/// first, with its checks: when they fail (their box shown) the result is
/// empty and nothing else happens. Throws DuvError when an identification
/// value read as a number is none, when the identification table has no
/// row, when a number cannot be written (negative), or when a text to be
/// written holds a control character (a line end would split its record):
/// the message names the item by its code, or the identification, and the
/// field. Every number is written from its exact decimal (ExactDecimal):
/// the quantity and unit value as the store holds them, their exact product,
/// and an identification number with all its digits.
/// Each line made is told to `work`; told not to go on, WorkCancelled is
/// thrown.
std::optional<QStringList> lines(TDM &dm, const Table &identification, const Period &period,
                                 WorkEvents *work = nullptr);

/// Writes the same lines as lines() makes to `file`, record by record as
/// each is made, encoded to Windows-1252 and ended by CR LF: the file is
/// never held whole in memory. Returns false, having written nothing, when
/// the checks of a row still in edit failed; throws what lines() throws, or
/// EncodingError for a character the code page cannot hold, or FileError.
/// The caller commits `file`: after a failure it is left uncommitted, so
/// that the target stays as it was and the temporary file is dropped.
/// Each line written is told to `work`; told not to go on, it stops there
/// and throws WorkCancelled, `file` left uncommitted.
bool write(SafeFileWriter &file, TDM &dm, const Table &identification, const Period &period,
           WorkEvents *work = nullptr);

/// The same to `fileName`, replaced safely only when the whole file was
/// written; on failure, or when the row in edit fails its checks (false),
/// no file is written (nor left as a temporary: also when cancelled).
bool write(const QString &fileName, TDM &dm, const Table &identification, const Period &period,
           WorkEvents *work = nullptr);

/// Writes the lines as Windows-1252, each ended by CR LF, replacing the file
/// safely. Throws FileError, or EncodingError for a character the code page
/// cannot hold; no file is written then. Each line encoded is told to
/// `work`; told not to go on, WorkCancelled is thrown and nothing written.
void write(const QString &fileName, const QStringList &lines, WorkEvents *work = nullptr);

} // namespace TextFileGenerator

} // namespace inventario
