#include "ItemSheetExport.h"

#include "CsvReader.h"
#include "ItemSheetImport.h"
#include "SafeFileWriter.h"
#include "TDM.h"
#include "Table.h"
#include "Windows1252.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace inventario {

namespace ItemSheetExport {

QString numberText(double value, int places)
{
    const QLocale c = QLocale::c();
    QString text;
    if (value != 0 && std::abs(value) < 0x1p40) {
        // Below 2^40 a double's spacing is under a thousandth: rounded to
        // `places` decimals it gives its shortest text when that has no more
        // decimals, and the shortest text is what it reads back from.
        text = c.toString(value, 'f', QLocale::FloatingPointShortest);
        const qsizetype point = text.indexOf(u'.');
        const qsizetype decimals = point < 0 ? 0 : text.size() - point - 1;
        if (decimals <= places) {
            if (point < 0 && places > 0)
                text += u'.';
            text += QString(places - decimals, u'0');
        }
    } else {
        text = c.toString(value, 'f', places);
        // A value typed with more decimals keeps them all.
        if (c.toDouble(text) != value)
            text = c.toString(value, 'f', QLocale::FloatingPointShortest);
    }
    text.remove(u',');
    text.replace(u'.', u',');
    return text;
}

QString textField(const QString &text, QChar separator)
{
    // A text that a spreadsheet would read as a number, a date or a time
    // ("000123" as 123, "7891234567890" as 7,89E+12, "3/4" as a date) is
    // written as the formula of that text, ="000123": Excel and Calc show
    // and save the text itself, and a Calc that does not evaluate formulas
    // keeps the formula, which the import reads back as the text.
    static const QRegularExpression numberLike(
        u"^[+-]?(R\\$ ?)?[0-9][0-9 .,/:-]*([eE][+-]?[0-9]+)?%?$"_s);
    if (numberLike.match(text).hasMatch())
        return u"=\""_s + text + u'"'; // never quoted: a quoted field is a text

    // A spreadsheet takes a cell that begins with one of these for a formula
    // and runs it: such a text is written after an apostrophe, which the
    // import takes off again.
    if (!text.isEmpty() && QStringView(u"=+-@\t\r").contains(text.front()))
        return CsvReader::quoted(u'\'' + text, separator);
    return CsvReader::quoted(text, separator);
}

QByteArray bytes(const Table &store)
{
    using Column = ItemSheetImport::Column;
    constexpr QChar separator = u';';
    const std::pair<Column, const char16_t *> columns[] = {
        {Column::Code, TDM::Fields::CodProd},     {Column::Description, TDM::Fields::Desc},
        {Column::Type, TDM::Fields::CodTipoItem}, {Column::Unit, TDM::Fields::Und},
        {Column::Quantity, TDM::Fields::Quant},   {Column::UnitValue, TDM::Fields::VlrUnit}};
    QString text;
    QStringList header;
    for (const auto &[column, field] : columns)
        header << ItemSheetImport::columnTitle(column);
    text += header.join(separator) + u"\r\n"_s;
    int fields[std::size(columns)];
    for (size_t i = 0; i < std::size(columns); ++i)
        fields[i] = store.fieldIndex(columns[i].second);
    for (int row = 0; row < store.rowCount(); ++row) {
        QStringList line;
        for (size_t i = 0; i < std::size(columns); ++i) {
            const Column column = columns[i].first;
            if (column == Column::Quantity || column == Column::UnitValue) {
                const QVariant value = store.valueAt(row, fields[i]);
                line << numberText(value.isNull() ? 0.0 : value.toDouble(),
                                   column == Column::Quantity ? 3 : 2);
            } else if (column == Column::Type) {
                // A digit, which a spreadsheet may well read as a number.
                line << CsvReader::quoted(store.textAt(row, fields[i]), separator);
            } else {
                line << textField(store.textAt(row, fields[i]), separator);
            }
        }
        text += line.join(separator) + u"\r\n"_s;
    }
    return Windows1252::encode(text);
}

void write(const QString &fileName, const Table &store)
{
    SafeFileWriter::writeWholeFile(fileName, bytes(store));
}

} // namespace ItemSheetExport

} // namespace inventario
