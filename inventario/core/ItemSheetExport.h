#pragma once

#include <QByteArray>
#include <QString>

class Table;

namespace inventario {

/// The items as a spreadsheet opens them on a Brazilian system: a header
/// row, then one row per item in the store's active order (the grid's),
/// the columns of the grid separated by `;`, numbers with a decimal comma,
/// Windows-1252, every line ended by CR LF, a field quoted where it holds
/// `;`, a quote or a line break, and after an apostrophe where it begins
/// like a formula ("=", "+", "-", "@"), so that opening the file never runs
/// one; a text that a spreadsheet would take for a number or a date (a code
/// "000123") as the formula ="000123" of that very text, so that a
/// spreadsheet shows it and saves it back as it is. ItemSheetImport reads
/// the file back as it was, and as Calc or Excel save it.
namespace ItemSheetExport {

/// The file's bytes. Throws EncodingError only for a store that holds what
/// Windows-1252 cannot (it never does: its text fields are Windows-1252).
QByteArray bytes(const Table &store);

/// Writes the file whole or not at all (SafeFileWriter); throws FileError
/// naming it.
void write(const QString &fileName, const Table &store);

/// A number as the file writes it: the places the store shows (3 for a
/// quantity, 2 for a value), more only when the value has more, decimal
/// comma, no thousands separator.
QString numberText(double value, int places);

/// A text field as the file holds it: ="TEXT" when a spreadsheet would read
/// it as a number or a date, else after an apostrophe when it begins like a
/// formula, quoted where it must be.
QString textField(const QString &text, QChar separator);

} // namespace ItemSheetExport

} // namespace inventario
