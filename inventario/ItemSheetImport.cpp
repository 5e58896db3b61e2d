#include "ItemSheetImport.h"

#include "DuvError.h"
#include "FileReading.h"
#include "FileSystem.h"
#include "ItemColumns.h"
#include "TDM.h"
#include "Table.h"
#include "Windows1252.h"

#include <QHash>
#include <QLocale>
#include <QSet>

#include <cmath>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

using Column = ItemSheetImport::Column;

struct ColumnInfo
{
    QStringView title;
    QStringView key;
    const char16_t *field;
    /// Header names that choose the column, without accents, case or blanks.
    std::initializer_list<QStringView> names;
};

const ColumnInfo Columns[ItemSheetImport::ColumnCount] = {
    {u"Código",
     u"codigo",
     TDM::Fields::CodProd,
     {u"codigo", u"cod", u"codprod", u"codproduto", u"codigoproduto", u"codigodoproduto",
      u"codigodoitem", u"codigoitem", u"referencia", u"ref", u"sku"}},
    {u"Descrição",
     u"descricao",
     TDM::Fields::Desc,
     {u"descricao", u"desc", u"descricaodoproduto", u"descricaoproduto", u"descricaodoitem",
      u"produto", u"nome", u"discriminacao"}},
    {u"Tipo",
     u"tipo",
     TDM::Fields::CodTipoItem,
     {u"tipo", u"tipodeitem", u"tipoitem", u"tipodoitem", u"codtipoitem"}},
    {u"Unidade",
     u"unidade",
     TDM::Fields::Und,
     {u"unidade", u"und", u"un", u"unid", u"unidadedemedida", u"medida"}},
    {u"Quantidade",
     u"quantidade",
     TDM::Fields::Quant,
     {u"quantidade", u"quant", u"qtd", u"qtde", u"qt", u"quantidadeemestoque", u"estoque",
      u"saldo"}},
    {u"Valor unitário",
     u"valor",
     TDM::Fields::VlrUnit,
     {u"valorunitario", u"valor", u"vlrunit", u"vlrunitario", u"vlunit", u"vlunitario",
      u"valorunit", u"precounitario", u"preco", u"custounitario", u"custo", u"customedio"}},
};

/// Decimal places the store keeps of a number, as its display formats show
/// them and the fiscal text file writes them.
int placesOf(Column column)
{
    return column == Column::Quantity ? 3 : 2;
}

/// A header name without accents, case, blanks and punctuation.
QString normalizedName(const QString &name)
{
    const QString decomposed = name.normalized(QString::NormalizationForm_D).toLower();
    QString result;
    for (QChar c : decomposed) {
        if (c.isLetterOrNumber() && c.unicode() < 0x80)
            result += c;
    }
    return result;
}

std::optional<Column> columnNamed(const QString &header)
{
    const QString name = normalizedName(header);
    for (int i = 0; i < ItemSheetImport::ColumnCount; ++i) {
        for (QStringView known : Columns[i].names) {
            if (name == known)
                return Column(i);
        }
    }
    return std::nullopt;
}

QString numberText(qint64 scaled, int places)
{
    QString digits =
        QString::number(scaled < 0 ? -scaled : scaled).rightJustified(places + 1, u'0');
    if (places > 0)
        digits.insert(digits.size() - places, u',');
    return scaled < 0 ? u'-' + digits : digits;
}

/// A number as the file writes it, with its decimal mark (and the other mark
/// as a thousands separator, in groups of three). Sets `decimals` to the
/// number of decimals written and `scaled` to the value in units of the
/// places kept, rounded half away from zero.
struct ParsedNumber
{
    qint64 scaled = 0;
    int decimals = 0;
};

std::optional<ParsedNumber> parseNumber(const QString &input, QChar decimalMark, int places)
{
    QString text = input.trimmed();
    // Spreadsheets save a currency format with its symbol; an empty cell is
    // zero, as an empty number field of the store reads.
    if (text.startsWith(u"R$"_s))
        text = text.mid(2).trimmed();
    if (text.isEmpty())
        return ParsedNumber{};
    bool negative = false;
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1).trimmed();
    }
    const QChar thousands = decimalMark == u',' ? u'.' : u',';
    const qsizetype mark = text.indexOf(decimalMark);
    QString whole = mark < 0 ? text : text.left(mark);
    const QString fraction = mark < 0 ? QString() : text.mid(mark + 1);
    if (whole.contains(thousands)) {
        const QStringList groups = whole.split(thousands);
        if (groups.first().isEmpty() || groups.first().size() > 3)
            return std::nullopt;
        for (qsizetype i = 1; i < groups.size(); ++i) {
            if (groups[i].size() != 3)
                return std::nullopt;
        }
        whole = groups.join(QString());
    }
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    for (const QString &part : {whole, fraction}) {
        for (QChar c : part) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
        }
    }
    // Up to 15 digits before the decimals keep every unit exact.
    while (whole.size() > 1 && whole.front() == u'0')
        whole.remove(0, 1);
    if (whole.size() > 15)
        return std::nullopt;
    ParsedNumber number;
    number.decimals = int(fraction.size());
    qint64 scaled = whole.isEmpty() ? 0 : whole.toLongLong();
    for (int i = 0; i < places; ++i)
        scaled = scaled * 10 + (i < fraction.size() ? fraction[i].digitValue() : 0);
    if (fraction.size() > places && fraction[places].digitValue() >= 5)
        ++scaled;
    number.scaled = negative ? -scaled : scaled;
    return number;
}

double scaledValue(qint64 scaled, int places)
{
    return double(scaled) / std::pow(10.0, places);
}

/// The type as a digit "1" to "6": the digit itself or an entry of the
/// grid's pick list ("1 - Mercadorias"); empty for anything else.
QString typeDigit(const QString &value)
{
    const QString text = value.trimmed();
    if (text.size() == 1 && text[0] >= u'1' && text[0] <= u'6')
        return text;
    for (const QString &entry : ItemColumns::tiposDeItem()) {
        if (normalizedName(entry) == normalizedName(text))
            return entry.left(1);
    }
    return {};
}

/// A text as the store keeps it: one line (a line break or tab becomes a
/// blank), without blanks at its ends, and without the apostrophe that
/// keeps a text beginning like a formula from being run by a spreadsheet
/// (as the export writes it).
QString storedText(QString text)
{
    for (QChar &c : text) {
        if (c.unicode() < 32)
            c = u' ';
    }
    text = text.trimmed();
    if (text.size() > 1 && text.front() == u'\'' && QStringView(u"=+-@").contains(text[1]))
        text.remove(0, 1);
    return text;
}

} // namespace

QString ItemSheetImport::columnTitle(Column column)
{
    return Columns[column].title.toString();
}

QString ItemSheetImport::columnKey(Column column)
{
    return Columns[column].key.toString();
}

QString ItemSheetImport::Problem::shown() const
{
    return u"%1:%2: %3"_s.arg(line).arg(column).arg(message);
}

QString ItemSheetImport::Plan::summary() const
{
    // One row in the singular, none or several in the plural.
    const auto count = [](int rows, QStringView one, QStringView many) {
        return u"%1 %2"_s.arg(rows).arg(rows == 1 ? one : many);
    };
    QString text = u"%1, %2, %3, %4"_s.arg(
        count(newRows, u"novo", u"novos"), count(replacing, u"substituído", u"substituídos"),
        count(skipped, u"ignorado (já existe)", u"ignorados (já existem)"),
        count(refusedRows, u"recusado", u"recusados"));
    if (!storesAnything())
        text += refused.isEmpty() || items.isEmpty() ? u": nada a gravar."_s
                                                     : u": nada gravado (tudo ou nada)."_s;
    return text;
}

ItemSheetImport ItemSheetImport::read(const QString &fileName)
{
    return fromBytes(FileReading::readAll(fileName, CsvReader::MaxFileSize),
                     FileSystem::shown(fileName));
}

ItemSheetImport ItemSheetImport::fromBytes(const QByteArray &bytes, const QString &name)
{
    if (bytes.startsWith("PK\x03\x04") || bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        throw DuvError(u"O arquivo \"%1\" é uma planilha do Excel (ou do LibreOffice), não um "
                       u"arquivo CSV. Abra-o na planilha e salve como CSV (separado por ponto e "
                       u"vírgula), depois importe o arquivo CSV."_s.arg(name));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        throw DuvError(u"O arquivo \"%1\" está em UTF-16 (\"Texto Unicode\" do Excel), não em "
                       u"CSV. Abra-o na planilha e salve como CSV (separado por ponto e vírgula), "
                       u"depois importe o arquivo CSV."_s.arg(name));
    if (bytes.trimmed().isEmpty())
        throw DuvError(u"O arquivo \"%1\" está vazio: não há itens a importar."_s.arg(name));
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        throw DuvError(
            u"O arquivo \"%1\" não é um arquivo de texto (tem bytes binários, o primeiro "
            u"na posição %2). Salve a planilha como CSV e importe esse arquivo."_s.arg(name)
                .arg(nul + 1));
    ItemSheetImport sheet;
    sheet.m_name = name;
    sheet.m_text = CsvReader::decode(bytes, &sheet.m_encoding);
    sheet.setSeparator(CsvReader::detectSeparator(sheet.m_text));
    const qsizetype dataRows = sheet.m_records.size() - (sheet.m_hasHeader ? 1 : 0);
    if (dataRows <= 0)
        throw DuvError(
            u"O arquivo \"%1\" só tem o cabeçalho: não há itens a importar."_s.arg(name));
    return sheet;
}

void ItemSheetImport::setSeparator(QChar separator)
{
    m_separator = separator;
    m_records = CsvReader::parse(m_text, separator);
    // Rows left blank (";;;;" at the end of a spreadsheet) are not items.
    m_records.removeIf([](const CsvReader::Record &record) {
        return std::all_of(record.fields.begin(), record.fields.end(),
                           [](const QString &field) { return field.trimmed().isEmpty(); });
    });
    guessLayout();
}

void ItemSheetImport::guessLayout()
{
    m_columns.fill(-1);
    m_hasHeader = false;
    // A header names at least two of the item's columns: one name alone may
    // be a value ("UN" is a unit).
    if (!m_records.isEmpty()) {
        const QStringList &first = m_records.first().fields;
        int named = 0;
        for (int i = 0; i < first.size(); ++i) {
            const std::optional<Column> column = columnNamed(first[i]);
            if (column && m_columns[*column] < 0) {
                m_columns[*column] = i;
                ++named;
            }
        }
        m_hasHeader = named >= 2;
        if (!m_hasHeader)
            m_columns.fill(-1);
    }
    // Without a header, the columns in the order the export writes them.
    if (!m_hasHeader) {
        for (int i = 0; i < ColumnCount; ++i)
            m_columns[i] = i < columnCount() ? i : -1;
    }
    guessDecimalMark();
}

void ItemSheetImport::setHasHeader(bool header)
{
    m_hasHeader = header;
    guessDecimalMark();
}

void ItemSheetImport::setColumns(const ColumnMap &columns)
{
    m_columns = columns;
    guessDecimalMark();
}

void ItemSheetImport::guessDecimalMark()
{
    // A comma in a number says comma; otherwise a point that is not a
    // thousands separator says point.
    int commas = 0, points = 0;
    for (qsizetype r = m_hasHeader ? 1 : 0; r < m_records.size(); ++r) {
        for (Column column : {Column::Quantity, Column::UnitValue}) {
            const QString value = m_records[r].fields.value(m_columns[column]).trimmed();
            if (value.contains(u','))
                ++commas;
            else if (value.count(u'.') == 1 && value.size() - value.indexOf(u'.') - 1 != 3)
                ++points;
        }
    }
    m_decimalMark = commas > 0 ? u',' : points > 0 ? u'.' : m_separator == u',' ? u'.' : u',';
}

int ItemSheetImport::columnCount() const
{
    return m_records.isEmpty() ? 0 : int(m_records.first().fields.size());
}

QStringList ItemSheetImport::fileColumns() const
{
    QStringList titles;
    for (int i = 0; i < columnCount(); ++i) {
        const QString header = m_hasHeader ? m_records.first().fields[i].trimmed() : QString();
        titles << (header.isEmpty() ? u"Coluna %1"_s.arg(i + 1) : header);
    }
    return titles;
}

void ItemSheetImport::setColumns(const QString &map)
{
    ColumnMap columns = m_columns;
    for (const QString &part : map.split(u',', Qt::SkipEmptyParts)) {
        const qsizetype equals = part.indexOf(u'=');
        const QString key = normalizedName(part.left(equals));
        const QString chosen = part.mid(equals + 1).trimmed();
        std::optional<Column> column = columnNamed(key);
        if (equals < 0 || !column)
            throw DuvError(u"Coluna do item desconhecida em \"%1\": use codigo, descricao, tipo, "
                           u"unidade, quantidade ou valor."_s.arg(part));
        bool number = false;
        int index = chosen.toInt(&number) - 1;
        if (!number) {
            // Naming a column by its title says that the first row is a header.
            const QStringList titles =
                m_records.isEmpty() ? QStringList() : m_records.first().fields;
            index = -1;
            for (int i = 0; i < titles.size() && index < 0; ++i) {
                if (titles[i].trimmed().compare(chosen, Qt::CaseInsensitive) == 0)
                    index = i;
            }
            if (index >= 0)
                m_hasHeader = true;
            else
                throw DuvError(u"O arquivo não tem a coluna \"%1\" (%2)."_s.arg(chosen, part));
        } else if (index < 0 || index >= columnCount()) {
            throw DuvError(u"Coluna %1 fora do arquivo, que tem %2 colunas (%3)."_s.arg(chosen)
                               .arg(columnCount())
                               .arg(part));
        }
        columns[*column] = index;
    }
    setColumns(columns);
}

ItemSheetImport::Plan ItemSheetImport::plan(const Table &store, const Choices &choices) const
{
    for (int i = 0; i < ColumnCount; ++i) {
        if (m_columns[i] < 0 || m_columns[i] >= columnCount())
            throw DuvError(u"Escolha a coluna do arquivo que tem \"%1\"."_s.arg(Columns[i].title));
    }
    Plan plan;
    plan.choices = choices;

    QSet<QString> stored;
    const int codeField = store.fieldIndex(TDM::Fields::CodProd);
    for (int i = 0; i < store.rowCount(); ++i)
        stored.insert(store.textAt(i, codeField));

    // Each row is set into a row of the store's own kind, so that its own
    // fields and its own checks judge it.
    Table scratch(TDM::itemFields());
    scratch.open();
    int field[ColumnCount];
    for (int i = 0; i < ColumnCount; ++i)
        field[i] = scratch.fieldIndex(Columns[i].field);

    QHash<QString, int> firstLine;
    const int expected = columnCount();
    for (qsizetype r = m_hasHeader ? 1 : 0; r < m_records.size(); ++r) {
        const CsvReader::Record &record = m_records[r];
        QList<Problem> problems, notes;
        auto refuse = [&](int column, const QString &message) {
            const int fileColumn = column < 0 ? 0 : m_columns[column] + 1;
            const QString value = column < 0 ? QString() : record.fields.value(m_columns[column]);
            problems << Problem{record.line, fileColumn, value, message};
        };
        if (record.fields.size() != expected) {
            refuse(-1, u"A linha tem %1 colunas e %2 %3 (confira o separador e as aspas)."_s
                           .arg(record.fields.size())
                           .arg(m_hasHeader ? u"o cabeçalho tem"_s : u"a primeira linha tem"_s)
                           .arg(expected));
            plan.refused << problems;
            ++plan.refusedRows;
            continue;
        }
        auto raw = [&](Column column) { return record.fields[m_columns[column]]; };
        bool converted[ColumnCount] = {true, true, true, true, true, true};
        Item item;
        item.line = record.line;

        scratch.append();
        // Texts: a code is never cut (a cut code could be another item's);
        // a description or unit longer than the field is cut, and said so.
        const std::pair<Column, QString *> texts[] = {{Column::Code, &item.code},
                                                      {Column::Description, &item.description},
                                                      {Column::Unit, &item.unit}};
        for (const auto &[column, target] : texts) {
            const QString value = storedText(raw(column));
            const int width = scratch.fieldDefs()[field[column]].width();
            for (QChar c : value) {
                if (Windows1252::fromUnicode(c.unicode()) < 0) {
                    refuse(column, u"%1 \"%2\": o caractere \"%3\" (U+%4) não pode ser gravado "
                                   u"no inventário."_s.arg(Columns[column].title, value, c)
                                       .arg(int(c.unicode()), 4, 16, QChar(u'0')));
                    converted[column] = false;
                    break;
                }
            }
            if (!converted[column])
                continue;
            if (value.size() > width && column == Column::Code) {
                refuse(column,
                       u"Código \"%1\" com %2 caracteres: o código tem no máximo %3."_s.arg(value)
                           .arg(value.size())
                           .arg(width));
                converted[column] = false;
                continue;
            }
            *target = value.left(width);
            if (value.size() > width)
                notes << Problem{record.line, m_columns[column] + 1, raw(column),
                                 u"%1 tem %2 caracteres e o campo guarda %3: fica \"%4\"."_s
                                     .arg(Columns[column].title)
                                     .arg(value.size())
                                     .arg(width)
                                     .arg(*target)};
            scratch.setText(field[column], *target);
        }

        item.type = typeDigit(raw(Column::Type));
        if (item.type.isEmpty()) {
            refuse(Column::Type,
                   u"Tipo \"%1\": %2."_s.arg(raw(Column::Type).trimmed(), TDM::checkMessage(3)));
            converted[Column::Type] = false;
        } else {
            scratch.setText(field[Column::Type], item.type);
        }

        for (Column column : {Column::Quantity, Column::UnitValue}) {
            const int places = placesOf(column);
            const std::optional<ParsedNumber> number =
                parseNumber(raw(column), m_decimalMark, places);
            if (!number) {
                refuse(column,
                       u"%1 \"%2\": não é um número (use %3 para os decimais, como em "
                       u"\"%4\")."_s.arg(Columns[column].title, raw(column).trimmed(),
                                         m_decimalMark == u',' ? u"vírgula"_s : u"ponto"_s,
                                         m_decimalMark == u',' ? u"1.234,56"_s : u"1234.56"_s));
                converted[column] = false;
                continue;
            }
            const double value = scaledValue(number->scaled, places);
            (column == Column::Quantity ? item.quantity : item.unitValue) = value;
            scratch.setValue(field[column], value);
            if (number->decimals > places)
                notes << Problem{
                    record.line, m_columns[column] + 1, raw(column),
                    u"%1 \"%2\" tem %3 casas decimais e o inventário guarda %4: fica %5 "
                    u"(arredondamento: a metade para cima)."_s
                        .arg(Columns[column].title, raw(column).trimmed())
                        .arg(number->decimals)
                        .arg(places)
                        .arg(numberText(number->scaled, places))};
        }

        // The store's six checks, on the columns that converted.
        for (int check : TDM::failedChecks(scratch)) {
            const Column column = Column(check == 1   ? Column::Code
                                         : check == 2 ? Column::Description
                                         : check == 3 ? Column::Type
                                         : check == 4 ? Column::Unit
                                         : check == 5 ? Column::Quantity
                                                      : Column::UnitValue);
            if (converted[column])
                refuse(column, u"%1 \"%2\": %3."_s.arg(Columns[column].title, raw(column).trimmed(),
                                                       TDM::checkMessage(check)));
        }
        scratch.cancel();

        if (converted[Column::Code] && !item.code.isEmpty()) {
            const auto seen = firstLine.constFind(item.code);
            if (seen != firstLine.constEnd())
                refuse(
                    Column::Code,
                    u"Código \"%1\" repetido no arquivo: já está na linha %2."_s.arg(item.code).arg(
                        *seen));
            else
                firstLine.insert(item.code, record.line);
        }

        if (!problems.isEmpty()) {
            std::sort(problems.begin(), problems.end(),
                      [](const Problem &a, const Problem &b) { return a.column < b.column; });
            plan.refused << problems;
            ++plan.refusedRows;
            continue;
        }
        if (stored.contains(item.code)) {
            if (!choices.replaceExisting) {
                ++plan.skipped;
                continue;
            }
            item.replaces = true;
            ++plan.replacing;
        } else {
            ++plan.newRows;
        }
        plan.notes << notes;
        plan.items << item;
    }
    return plan;
}

bool ItemSheetImport::apply(TDM &dm, const Plan &plan)
{
    if (!plan.storesAnything())
        return false;
    const Table &store = dm.sqlcds7475();
    // What the store holds now, to give it back if anything fails.
    QList<QVariantList> before;
    before.reserve(store.rowCount());
    for (int i = 0; i < store.rowCount(); ++i) {
        QVariantList row;
        for (int f = 0; f < store.fieldCount(); ++f)
            row << store.valueAt(i, f);
        before << row;
    }
    const bool checks = dm.ValidarItens();
    dm.setValidarItens(true);
    dm.beginBulkFill();
    try {
        // Replacements first, while the rows' positions (in the order by code,
        // which a replacement keeps) are those found here; then the new rows.
        QHash<QString, int> positions;
        const int codeField = store.fieldIndex(TDM::Fields::CodProd);
        for (int i = 0; i < store.rowCount(); ++i)
            positions.insert(store.textAt(i, codeField), i);
        for (const bool replacing : {true, false}) {
            for (const Item &item : plan.items) {
                if (item.replaces != replacing)
                    continue;
                if (item.replaces) {
                    const auto position = positions.constFind(item.code);
                    if (position == positions.constEnd())
                        throw DuvError(
                            u"O código \"%1\" não está mais no inventário."_s.arg(item.code));
                    dm.moveTo(*position);
                    dm.edit();
                } else {
                    dm.append();
                }
                dm.setText(TDM::Fields::CodProd, item.code);
                dm.setText(TDM::Fields::Desc, item.description);
                dm.setText(TDM::Fields::CodTipoItem, item.type);
                dm.setText(TDM::Fields::Und, item.unit);
                dm.setValue(TDM::Fields::Quant, item.quantity);
                dm.setValue(TDM::Fields::VlrUnit, item.unitValue);
                if (!dm.postWithoutSaving())
                    throw DuvError(
                        u"A linha %1 não passou nas conferências do inventário."_s.arg(item.line));
            }
        }
        dm.endBulkFill();
        dm.setValidarItens(checks);
        dm.save();
    } catch (...) {
        if (dm.sqlcds7475().isInBulkUpdate())
            dm.endBulkFill();
        dm.setValidarItens(false);
        dm.beginBulkFill();
        dm.emptyTable();
        for (const QVariantList &row : before) {
            dm.append();
            for (int f = 0; f < row.size(); ++f)
                dm.setValue(f, row[f]);
            dm.postWithoutSaving();
        }
        dm.endBulkFill();
        dm.setValidarItens(checks);
        throw;
    }
    return true;
}
