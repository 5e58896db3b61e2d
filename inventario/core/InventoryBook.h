#pragma once

#include "ExactDecimal.h"
#include "WorkEvents.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

class Table;

namespace inventario {

/// The inventory book ("Imprimir Livro de Inventário"): the items of the
/// store written as the pages of the Livro Registro de Inventário, an HTML
/// document that a browser prints on A4 paper in landscape.
///
/// Every page has the book's title, its page number, the taxpayer's name,
/// registration and CNPJ and the inventory date; the columns Classificação
/// Fiscal (the NCM that DUV's product table gives the code), Código,
/// Discriminação, Quantidade, Unidade and the values Unitário, Parcial and
/// Total. The items are grouped by their type (1 to 6, then those without
/// one), each group closed by its subtotal; the book ends with the grand
/// total. A browser cannot add up what it prints, so the document is
/// paginated here: RowsPerPage rows a page, each page a block of its own
/// that ends in a page break, with the running total of the items carried
/// from the foot of one page ("A transportar") to the head of the next
/// ("Transporte").
///
/// Each item's value is record 74's (TextFileGenerator::itemValue(): the
/// exact product cut at two decimals), so the grand total is the sum of the
/// text file's values. Numbers are in Brazilian form (1.234,56; quantities
/// with three decimals). Every text is escaped as in the printout
/// (InventoryPrintout::escaped()); the page is Windows-1252 with CR LF.
namespace InventoryBook {

/// The file's name, beside the printout's.
inline constexpr char16_t FileName[] = u"livro_inventario.html";

/// The page's geometry, in millimetres: A4 in landscape, its margins, the
/// heights of the page's head (title and taxpayer), of the column titles
/// and of one row. The rows of a page are what the height left holds, with
/// a row each for "Transporte" and "A transportar".
namespace Geometry {
inline constexpr int PageWidthMm = 297;
inline constexpr int PageHeightMm = 210;
inline constexpr int MarginMm = 10;
inline constexpr int HeadMm = 28;
inline constexpr int ColumnTitlesMm = 10;
inline constexpr int RowMm = 5;
/// Kept free at the foot of every page, so that a browser's rounding never
/// pushes a row onto a sheet of its own.
inline constexpr int SlackMm = 4;
} // namespace Geometry

inline constexpr int RowsPerPage =
    (Geometry::PageHeightMm - 2 * Geometry::MarginMm - Geometry::HeadMm - Geometry::ColumnTitlesMm -
     Geometry::SlackMm) /
        Geometry::RowMm -
    2;

/// The taxpayer as the head of every page names it.
struct Taxpayer
{
    QString name;
    QString registration;
    QString cnpj;
    QString city;
    QString state;

    /// From the first row of DUV's identification table of the movement.
    /// Throws DuvError when the table has no row.
    static Taxpayer from(const Table &identification);
};

/// Product code (trimmed) -> its NCM, from DUV's product table of the
/// movement; a product without one is left out.
using Classifications = QHash<QString, QString>;
Classifications classifications(const Table &duvProducts);

/// The inventory date when none was chosen: 31/12 of the year before the
/// movement's period (MMYYYY); invalid for a period that is none.
QDate defaultDate(const QString &perFiscal);

/// A row of the book.
struct Row
{
    enum class Kind
    {
        Group,      ///< the type's title, above its items
        Item,       ///< one item of the store
        Subtotal,   ///< the type's total, below its items
        NoItems,    ///< the line of a book without items
        GrandTotal, ///< the last row
    };
    Kind kind;
    int storeRow = -1; ///< Item: its row in the store
    QString text;      ///< Group, Subtotal: the type's title
    QString cents;     ///< Item, Subtotal, GrandTotal: the value in cents
    /// Item: its quantity and unit value as the store holds them.
    ExactDecimal quantity;
    ExactDecimal unitValue;
};

/// A page: its rows [firstRow, firstRow + rowCount), the running total
/// brought to its head (empty on the first page) and carried from its foot
/// (empty on the last).
struct Page
{
    int firstRow = 0;
    int rowCount = 0;
    QString broughtForward;
    QString carriedForward;
};

/// The book of a store, paginated.
struct Book
{
    QList<Row> rows;
    QList<Page> pages;
    int items = 0;
    /// The grand total, in cents.
    QString totalCents;
};

/// The book of the store's rows, grouped by type and in the store's active
/// order within a type. Throws DuvError naming the item when a quantity or
/// unit value is no number or the value is negative (the text file refuses
/// it too).
Book layout(const Table &store, WorkEvents *work = nullptr);

/// Digits of a value times ten `places` times in Brazilian form: "123456"
/// with 2 places gives "1.234,56", "5" with 3 gives "0,005".
QString brazilian(const QString &digits, int places);

/// The whole document. Each item laid out is told to `work`; told not to
/// go on, WorkCancelled is thrown.
QByteArray html(const Table &store, const Taxpayer &taxpayer, const QDate &inventoryDate,
                const Classifications &classifications, WorkEvents *work = nullptr);

/// Writes html() to fileName, replacing it whole or not at all. Throws
/// FileError naming the file; cancelled (WorkCancelled), writes nothing.
void write(const QString &fileName, const Table &store, const Taxpayer &taxpayer,
           const QDate &inventoryDate, const Classifications &classifications,
           WorkEvents *work = nullptr);

} // namespace InventoryBook

} // namespace inventario
