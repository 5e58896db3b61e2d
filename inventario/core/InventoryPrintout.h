#pragma once

#include "WorkEvents.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

class Table;

namespace inventario {

/// The printout of the item table ("Imprimir Tabela "): an HTML page, one
/// table row per item in the store's active order, written to
/// PastaPrograma/htmlfile.html and shown in a browser.
///
/// Every line ends with CR LF and the page is Windows-1252, as it declares
/// in its head. Every value is HTML-escaped, so a description holding "<",
/// "&" or quotes prints as text and never as markup; a character the code
/// page cannot hold is written as a character reference.
namespace InventoryPrintout {

/// The file's name in the program folder.
inline constexpr char16_t FileName[] = u"htmlfile.html";

/// A field's value as the printout shows it: text as stored; numbers in
/// general form with at most 15 significant digits and the decimal comma
/// (12,5), an exponent where the general form needs one (1E20); null as "".
QString valueText(const QVariant &value);

/// Text as HTML shows it: "&", "<", ">", quotes and apostrophes as
/// entities, and a character reference for every character that
/// Windows-1252 cannot hold, so that the page's text is never markup.
QString escaped(QStringView text);
/// escaped() appended to `out`.
void appendEscaped(QString &out, QStringView text);

/// The whole page for the rows of the item store (a table with the item
/// fields) in its active order. A row in edit prints its edited values; the
/// caller posts it first. Throws TableError when a grid field is missing.
/// Each row is told to `work`; told not to go on, WorkCancelled is thrown.
QByteArray html(const Table &store, WorkEvents *work = nullptr);

/// Writes html() to fileName, replacing it whole or not at all. Throws
/// FileError naming the file; cancelled (WorkCancelled), writes nothing.
void write(const QString &fileName, const Table &store, WorkEvents *work = nullptr);

} // namespace InventoryPrintout

} // namespace inventario
