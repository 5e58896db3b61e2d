#include "ItemSheetImport.h"

#include "DuvError.h"
#include "FileReading.h"
#include "FileSystem.h"
#include "ItemColumns.h"
#include "TDM.h"
#include "Table.h"
#include "TableCursor.h"
#include "Windows1252.h"
#include "WrittenNumber.h"

#include <QHash>
#include <QLocale>
#include <QSet>

#include <cmath>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace inventario {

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
      u"codigodoitem", u"codigoitem", u"referencia", u"ref", u"sku", u"produto"}},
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

/// Whether a header is the column's own title or key ("Descrição",
/// "descricao"), rather than one of its other names.
bool isExactName(const QString &name, int column)
{
    return name == normalizedName(Columns[column].title.toString()) || name == Columns[column].key;
}

/// The first of the item's columns that the header names and that `taken`
/// does not hold: by its own title first, then by another name.
std::optional<Column> columnNamed(const QString &header,
                                  const ItemSheetImport::ColumnMap *taken = nullptr)
{
    const QString name = normalizedName(header);
    auto free = [&](int i) { return !taken || (*taken)[i] < 0; };
    for (int i = 0; i < ItemSheetImport::ColumnCount; ++i) {
        if (free(i) && isExactName(name, i))
            return Column(i);
    }
    for (int i = 0; i < ItemSheetImport::ColumnCount; ++i) {
        for (QStringView known : Columns[i].names) {
            if (free(i) && name == known)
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

/// A number of the file, read by the rule of WrittenNumber with the file's
/// decimal mark: `scaled` is the value in units of the places kept, rounded
/// half away from zero; `decimals` the decimals written; `noise` says that
/// the value written is within a billionth of one with no more decimals
/// than are kept (637,71000000000000002: a spreadsheet's binary rounding,
/// or trailing zeros), which is then that value without a word.
struct ParsedNumber
{
    qint64 scaled = 0;
    int decimals = 0;
    bool noise = false;
};

std::optional<ParsedNumber> parseNumber(QStringView input, QChar decimalMark, int places,
                                        QString *problem)
{
    // An empty cell is zero, as an empty number field of the store reads.
    if (input.trimmed().isEmpty())
        return ParsedNumber{};
    const std::optional<WrittenNumber::Number> number =
        WrittenNumber::read(input, decimalMark, problem);
    if (!number)
        return std::nullopt;
    const QString &fraction = number->fraction;
    ParsedNumber parsed;
    parsed.decimals = int(fraction.size());
    qint64 scaled = number->whole.isEmpty() ? 0 : number->whole.toLongLong();
    for (int i = 0; i < places; ++i)
        scaled = scaled * 10 + (i < fraction.size() ? fraction[i].digitValue() : 0);
    if (fraction.size() > places && fraction[places].digitValue() >= 5)
        ++scaled;
    // The digits past the places kept, down to the billionth: all zeros,
    // or all nines, is a value within a billionth of the one kept.
    constexpr int Billionth = 9;
    const QString tail = fraction.mid(places, Billionth - places);
    parsed.noise = std::all_of(tail.begin(), tail.end(), [](QChar c) { return c == u'0'; }) ||
                   (fraction.size() >= Billionth &&
                    std::all_of(tail.begin(), tail.end(), [](QChar c) { return c == u'9'; }));
    parsed.scaled = number->negative ? -scaled : scaled;
    return parsed;
}

double scaledValue(qint64 scaled, int places)
{
    constexpr double Powers[] = {1, 10, 100, 1000};
    return double(scaled) / Powers[places];
}

/// The type as a digit "1" to "6": the digit itself or an entry of the
/// grid's pick list ("1 - Mercadorias"); empty for anything else.
QString typeDigit(QStringView value)
{
    // One string for each digit, shared by every row that has it.
    static const QString Digits[] = {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s};
    const QStringView text = value.trimmed();
    if (text.size() == 1 && text[0] >= u'1' && text[0] <= u'6')
        return Digits[text[0].unicode() - u'1'];
    const QString name = normalizedName(text.toString());
    for (const QString &entry : ItemColumns::tiposDeItem()) {
        if (normalizedName(entry) == name)
            return entry.left(1);
    }
    return {};
}

/// A text as the store keeps it: one line (a line break or tab becomes a
/// blank), without blanks at its ends, and without the apostrophe that
/// keeps a text beginning like a formula from being run by a spreadsheet
/// (as the export writes it).
QString storedText(QStringView field)
{
    // Cut down as a view of the field, and copied once, at the end.
    QString blanked;
    const auto control = [](QChar c) { return c.unicode() < 32; };
    if (std::any_of(field.cbegin(), field.cend(), control)) {
        blanked = field.toString();
        std::replace_if(blanked.begin(), blanked.end(), control, u' ');
        field = blanked;
    }
    QStringView text = field.trimmed();
    if (text.size() > 1 && text[0] == u'\'' && QStringView(u"=+-@").contains(text[1]))
        text = text.sliced(1);
    // ="000123": a text kept from a spreadsheet's reading it as a number
    // (as the export writes a code), saved as it stands by a spreadsheet
    // that does not evaluate it. Its quotes are doubled inside.
    if (text.size() >= 3 && text.startsWith(u"=\"") && text.endsWith(u'"')) {
        const QStringView inner = text.sliced(2, text.size() - 3);
        bool doubled = true;
        for (qsizetype i = 0; i < inner.size() && doubled; ++i) {
            if (inner[i] == u'"')
                doubled = i + 1 < inner.size() && inner[++i] == u'"';
        }
        if (doubled) {
            if (!inner.contains(u'"'))
                return inner.trimmed().toString();
            QString unquoted = inner.toString();
            unquoted.replace(u"\"\""_s, u"\""_s);
            return unquoted.trimmed();
        }
    }
    return text.toString();
}

/// The code without its leading zeros: the code a spreadsheet makes of
/// "000123" when it reads it as a number.
QString withoutLeadingZeros(const QString &code)
{
    qsizetype first = 0;
    while (first + 1 < code.size() && code[first] == u'0')
        ++first;
    return code.mid(first);
}

/// The item's column that a check of the store (1-8) judges.
Column columnOfCheck(int check)
{
    // The column of the field the check tests.
    for (int column = 0; column < ItemSheetImport::ColumnCount; ++column) {
        if (QStringView(Columns[column].field) == TDM::checkedField(check))
            return Column(column);
    }
    return Column::Code;
}

/// The codes the store holds now.
QSet<QString> storedCodes(const Table &store)
{
    QSet<QString> codes;
    codes.reserve(store.rowCount());
    const int codeField = store.fieldIndex(TDM::Fields::CodProd);
    for (int i = 0; i < store.rowCount(); ++i)
        codes.insert(store.textAt(i, codeField));
    return codes;
}

/// A good row whose code the store holds already: replaced (counted and
/// marked) or skipped (counted), as chosen. False when the row is skipped;
/// a new code is left to the caller.
bool keepsExistingCode(ItemSheetImport::Plan &plan, ItemSheetImport::Item &item)
{
    if (!plan.choices.replaceExisting) {
        ++plan.skipped;
        return false;
    }
    item.replaces = true;
    ++plan.replacing;
    return true;
}

/// A row with problems is refused: its problems go to the plan, in the
/// order of the columns. False when the row has none.
bool refusesRow(ItemSheetImport::Plan &plan, QList<ItemSheetImport::Problem> &problems)
{
    if (problems.isEmpty())
        return false;
    std::sort(problems.begin(), problems.end(),
              [](const ItemSheetImport::Problem &a, const ItemSheetImport::Problem &b) {
                  return a.column < b.column;
              });
    plan.refused << problems;
    ++plan.refusedRows;
    return true;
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
    if (leftOut > 0)
        text += u", "_s + count(leftOut, u"deixado de fora (zeros à esquerda)",
                                u"deixados de fora (zeros à esquerda)");
    if (!storesAnything())
        text += refused.isEmpty() || items.isEmpty() ? u": nada a gravar."_s
                                                     : u": nada gravado (tudo ou nada)."_s;
    return text;
}

QList<ItemSheetImport::Problem> ItemSheetImport::Plan::problemsInLineOrder() const
{
    QList<Problem> all = refused + notes;
    std::stable_sort(all.begin(), all.end(),
                     [](const Problem &a, const Problem &b) { return a.line < b.line; });
    return all;
}

void ItemSheetImport::setTypeForAll(const QString &type)
{
    m_typeForAll = type.isEmpty() ? QString() : typeDigit(type);
    if (!type.isEmpty() && m_typeForAll.isEmpty())
        throw DuvError(u"Tipo \"%1\": %2."_s.arg(type, TDM::checkMessage(TDM::TypeCheck)));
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
    if (QByteArrayView(bytes).trimmed().isEmpty())
        throw DuvError(u"O arquivo \"%1\" está vazio: não há itens a importar."_s.arg(name));
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        throw DuvError(
            u"O arquivo \"%1\" não é um arquivo de texto (tem bytes binários, o primeiro "
            u"na posição %2). Salve a planilha como CSV e importe esse arquivo."_s.arg(name)
                .arg(nul + 1));
    ItemSheetImport sheet;
    sheet.m_name = name;
    // The bytes are kept as they are and each record decoded as it is read:
    // a large file is held once, in its own encoding.
    sheet.m_bytes = bytes;
    const QByteArrayView text = CsvReader::textBytes(sheet.m_bytes, &sheet.m_encoding);
    sheet.m_textStart = text.data() - sheet.m_bytes.constData();
    sheet.m_textSize = text.size();
    sheet.setSeparator(CsvReader::detectSeparator(text, sheet.m_encoding));
    const qsizetype dataRows = sheet.m_recordCount - (sheet.m_hasHeader ? 1 : 0);
    if (dataRows <= 0)
        throw DuvError(
            u"O arquivo \"%1\" só tem o cabeçalho: não há itens a importar."_s.arg(name));
    return sheet;
}

template <typename Use> void ItemSheetImport::forEachRecord(Use use) const
{
    CsvReader::Reader reader(QByteArrayView(m_bytes).sliced(m_textStart, m_textSize), m_encoding,
                             m_separator);
    CsvReader::RecordView record;
    qsizetype index = 0;
    while (reader.next(record)) {
        // Rows left blank (";;;;" at the end of a spreadsheet) are not items.
        if (std::all_of(record.fields.cbegin(), record.fields.cend(),
                        [](QStringView field) { return field.trimmed().isEmpty(); }))
            continue;
        use(record, index++);
    }
}

void ItemSheetImport::setSeparator(QChar separator)
{
    m_separator = separator;
    m_firstRecords.clear();
    m_recordCount = 0;
    m_decimalVotes.clear();
    m_firstDecimalVotes.clear();
    // One reading of the file: the first records kept, the others counted,
    // and every column's numbers voting for their decimal mark.
    forEachRecord([this](const CsvReader::RecordView &record, qsizetype index) {
        if (m_firstRecords.size() < PreviewRecords) {
            CsvReader::Record kept{record.line, {}, record.unclosedQuote, record.lastLine};
            for (QStringView field : record.fields)
                kept.fields << field.toString();
            m_firstRecords << kept;
        }
        ++m_recordCount;
        std::vector<DecimalVotes> &votes = index == 0 ? m_firstDecimalVotes : m_decimalVotes;
        if (votes.size() < size_t(record.fields.size()))
            votes.resize(size_t(record.fields.size()));
        for (qsizetype c = 0; c < record.fields.size(); ++c) {
            const QStringView value = record.fields[c];
            // Without either mark a value reads the same both ways.
            if (!value.contains(u',') && !value.contains(u'.'))
                continue;
            const bool comma = WrittenNumber::reads(value, u',');
            const bool point = WrittenNumber::reads(value, u'.');
            votes[size_t(c)].commas += comma && !point ? 1 : 0;
            votes[size_t(c)].points += point && !comma ? 1 : 0;
        }
    });
    guessLayout();
}

void ItemSheetImport::guessLayout()
{
    m_columns.fill(-1);
    m_hasHeader = false;
    // A header names at least two of the item's columns: one name alone may
    // be a value ("UN" is a unit).
    if (!m_firstRecords.isEmpty()) {
        const QStringList &first = m_firstRecords.first().fields;
        int named = 0;
        // A column's own title wins over another's other name ("Produto;
        // Descrição": "Produto" is not the description); among other names,
        // one that names a single column goes before one that names several.
        QList<bool> used(first.size(), false);
        auto choose = [&](int header, int column) {
            m_columns[column] = header;
            used[header] = true;
            ++named;
        };
        for (int h = 0; h < first.size(); ++h) {
            const QString name = normalizedName(first[h]);
            for (int c = 0; c < ColumnCount && !used[h]; ++c) {
                if (m_columns[c] < 0 && isExactName(name, c))
                    choose(h, c);
            }
        }
        for (const bool single : {true, false}) {
            for (int h = 0; h < first.size(); ++h) {
                if (used[h])
                    continue;
                const QString name = normalizedName(first[h]);
                QList<int> named_;
                for (int c = 0; c < ColumnCount; ++c) {
                    if (std::find(Columns[c].names.begin(), Columns[c].names.end(), name) !=
                        Columns[c].names.end())
                        named_ << c;
                }
                if (single && named_.size() != 1)
                    continue;
                for (int c : named_) {
                    if (m_columns[c] < 0) {
                        choose(h, c);
                        break;
                    }
                }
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
    // Every value of the two number columns votes for the mark it reads
    // with, when it reads with one only ("1,5", "R$ 1,629.00"); "1.500" and
    // "12" read both ways and do not vote.
    // The votes were counted column by column when the file was read.
    int commas = 0, points = 0;
    for (Column column : {Column::Quantity, Column::UnitValue}) {
        const int c = m_columns[column];
        if (c < 0)
            continue;
        for (const std::vector<DecimalVotes> *votes : {&m_decimalVotes, &m_firstDecimalVotes}) {
            if (votes == &m_firstDecimalVotes && m_hasHeader)
                continue;
            if (size_t(c) < votes->size()) {
                commas += (*votes)[size_t(c)].commas;
                points += (*votes)[size_t(c)].points;
            }
        }
    }
    m_decimalMark = commas > points                      ? u','
                    : points > commas                    ? u'.'
                    : m_separator == u',' && commas == 0 ? u'.'
                                                         : u',';
}

int ItemSheetImport::columnCount() const
{
    return m_firstRecords.isEmpty() ? 0 : int(m_firstRecords.first().fields.size());
}

QStringList ItemSheetImport::fileColumns() const
{
    QStringList titles;
    for (int i = 0; i < columnCount(); ++i) {
        const QString header = m_hasHeader ? m_firstRecords.first().fields[i].trimmed() : QString();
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
                m_firstRecords.isEmpty() ? QStringList() : m_firstRecords.first().fields;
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
        if (i == Column::Type && !m_typeForAll.isEmpty())
            continue;
        if (m_columns[i] < 0 || m_columns[i] >= columnCount())
            throw DuvError(
                i == Column::Type
                    ? u"Escolha a coluna do arquivo que tem \"Tipo\", ou um tipo para todas as "
                      u"linhas."_s
                    : u"Escolha a coluna do arquivo que tem \"%1\"."_s.arg(Columns[i].title));
    }
    Plan plan;
    plan.choices = choices;

    const QSet<QString> stored = storedCodes(store);
    // A code as a spreadsheet may have left it, without leading zeros: the
    // code it was (stored; made when a first new code asks, as a file that
    // only replaces never does) or the new item of the file that has it (its
    // place in plan.items, which holds its code and line).
    QHash<QString, QString> storedByDigits;
    bool storedByDigitsMade = false;
    const auto storedTwin = [&](const QString &digits) {
        if (!storedByDigitsMade) {
            storedByDigits.reserve(store.rowCount());
            const int codeField = store.fieldIndex(TDM::Fields::CodProd);
            for (int i = 0; i < store.rowCount(); ++i) {
                const QString code = store.textAt(i, codeField);
                storedByDigits.insert(withoutLeadingZeros(code), code);
            }
            storedByDigitsMade = true;
        }
        return storedByDigits.constFind(digits);
    };
    QHash<QString, qsizetype> newByDigits;

    // Each row is set into a row of the store's own kind, so that its own
    // fields and its own checks judge it.
    Table scratch(TDM::itemFields());
    TableCursor scratchCursor(scratch);
    scratch.open();
    int field[ColumnCount];
    for (int i = 0; i < ColumnCount; ++i)
        field[i] = scratch.fieldIndex(Columns[i].field);

    QHash<QString, int> firstLine;
    firstLine.reserve(m_recordCount);
    const int expected = columnCount();
    // Room for every row at once: grown row by row, the list of a large
    // file would be copied again and again, old and new copies held at once.
    plan.items.reserve(m_recordCount);
    // A unit is written the same on most rows ("UN", "KG"): one string for
    // each, up to a few thousand different ones.
    QHash<QString, QString> units;
    constexpr qsizetype MaxSharedUnits = 4096;
    // The records read again, one at a time: only what a row needs is kept.
    forEachRecord([&](const CsvReader::RecordView &record, qsizetype index) {
        if (index == 0 && m_hasHeader)
            return;
        QList<Problem> problems, notes;
        auto refuse = [&](int column, const QString &message) {
            const int fileColumn = column < 0 ? 0 : m_columns[column] + 1;
            const QString value =
                column < 0 ? QString() : record.fields.value(m_columns[column]).toString();
            problems << Problem{record.line, fileColumn, value, message};
        };
        if (record.unclosedQuote) {
            // Everything after the quote went into one field.
            const int swallowed = record.lastLine - record.line;
            refuse(-1, swallowed > 0
                           ? u"Uma aspa aberta nesta linha não se fecha: as %1 linhas seguintes "
                             u"(%2 a %3) ficaram dentro de um só campo e não foram lidas (confira "
                             u"as aspas)."_s.arg(swallowed)
                                 .arg(record.line + 1)
                                 .arg(record.lastLine)
                           : u"Uma aspa aberta nesta linha não se fecha (confira as aspas)."_s);
            plan.refused << problems;
            plan.refusedRows += 1 + swallowed;
            return;
        }
        if (record.fields.size() != expected) {
            refuse(-1, u"A linha tem %1 colunas e %2 %3 (confira o separador e as aspas)."_s
                           .arg(record.fields.size())
                           .arg(m_hasHeader ? u"o cabeçalho tem"_s : u"a primeira linha tem"_s)
                           .arg(expected));
            plan.refused << problems;
            ++plan.refusedRows;
            return;
        }
        auto raw = [&](Column column) -> QStringView {
            return column == Column::Type && !m_typeForAll.isEmpty()
                       ? QStringView(m_typeForAll)
                       : record.fields[m_columns[column]];
        };
        bool converted[ColumnCount] = {true, true, true, true, true, true};
        Item item;
        item.line = record.line;

        scratchCursor.append();
        // Texts: a code is never cut (a cut code could be another item's);
        // a description or unit longer than the field is cut, and said so.
        const std::pair<Column, QString *> texts[] = {{Column::Code, &item.code},
                                                      {Column::Description, &item.description},
                                                      {Column::Unit, &item.unit}};
        for (const auto &[column, target] : texts) {
            const QString value = storedText(raw(column));
            const int width = scratch.fieldDefs()[field[column]].width();
            for (qsizetype i = 0; i < value.size(); ++i) {
                // A character outside the first plane (an emoji) is named
                // whole, not by half of its surrogate pair.
                char32_t code = value[i].unicode();
                qsizetype length = 1;
                if (value[i].isHighSurrogate() && i + 1 < value.size() &&
                    value[i + 1].isLowSurrogate()) {
                    code = QChar::surrogateToUcs4(value[i], value[i + 1]);
                    length = 2;
                }
                if (code > 0xFFFF || Windows1252::fromUnicode(char16_t(code)) < 0) {
                    refuse(column,
                           u"%1 \"%2\": o caractere \"%3\" (U+%4) não pode ser gravado no "
                           u"inventário."_s.arg(
                               Columns[column].title, value, value.mid(i, length),
                               QString::number(code, 16).rightJustified(4, u'0').toUpper()));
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
            if (column == Column::Unit && !target->isEmpty()) {
                if (const auto shared = units.constFind(*target); shared != units.constEnd())
                    *target = *shared;
                else if (units.size() < MaxSharedUnits)
                    units.insert(*target, *target);
            }
            if (value.size() > width)
                notes << Problem{record.line, m_columns[column] + 1, raw(column).toString(),
                                 u"%1 tem %2 caracteres e o campo guarda %3: fica \"%4\"."_s
                                     .arg(Columns[column].title)
                                     .arg(value.size())
                                     .arg(width)
                                     .arg(*target)};
            scratchCursor.setText(field[column], *target);
        }

        item.type = typeDigit(raw(Column::Type));
        if (item.type.isEmpty()) {
            refuse(Column::Type, u"Tipo \"%1\": %2."_s.arg(raw(Column::Type).trimmed(),
                                                           TDM::checkMessage(TDM::TypeCheck)));
            converted[Column::Type] = false;
        } else {
            scratchCursor.setText(field[Column::Type], item.type);
        }

        for (Column column : {Column::Quantity, Column::UnitValue}) {
            const int places = placesOf(column);
            QString problem;
            const std::optional<ParsedNumber> number =
                parseNumber(raw(column), m_decimalMark, places, &problem);
            if (!number) {
                refuse(column, u"%1 \"%2\": %3 (%4)."_s.arg(
                                   Columns[column].title, raw(column).trimmed(), problem,
                                   WrittenNumber::howToWrite(m_decimalMark)));
                converted[column] = false;
                continue;
            }
            const double value = scaledValue(number->scaled, places);
            (column == Column::Quantity ? item.quantity : item.unitValue) = value;
            scratchCursor.setValue(field[column], value);
            if (number->decimals > places && !number->noise)
                notes << Problem{
                    record.line, m_columns[column] + 1, raw(column).toString(),
                    u"%1 \"%2\" tem %3 casas decimais e o inventário guarda %4: fica %5 "
                    u"(arredondamento: a metade para cima)."_s
                        .arg(Columns[column].title, raw(column).trimmed())
                        .arg(number->decimals)
                        .arg(places)
                        .arg(numberText(number->scaled, places))};
        }

        // The store's six checks, on the columns that converted.
        for (int check : TDM::failedChecks(scratchCursor)) {
            const Column column = columnOfCheck(check);
            if (converted[column])
                refuse(column, u"%1 \"%2\": %3."_s.arg(Columns[column].title, raw(column).trimmed(),
                                                       TDM::checkMessage(check)));
        }
        scratchCursor.cancel();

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

        if (refusesRow(plan, problems))
            return;
        if (stored.contains(item.code)) {
            if (!keepsExistingCode(plan, item))
                return;
        } else {
            const QString digits = withoutLeadingZeros(item.code);
            QString twin;
            if (const auto found = storedTwin(digits); found != storedByDigits.constEnd())
                twin = u"o código \"%1\", que o inventário já tem"_s.arg(*found);
            else if (const auto seen = newByDigits.constFind(digits);
                     seen != newByDigits.constEnd() && plan.items[*seen].code != item.code)
                twin = u"o código \"%1\" da linha %2"_s.arg(plan.items[*seen].code)
                           .arg(plan.items[*seen].line);
            else
                newByDigits.insert(digits, plan.items.size());
            if (!twin.isEmpty()) {
                plan.zeroTwins << Problem{record.line, m_columns[Column::Code] + 1,
                                          raw(Column::Code).toString(),
                                          u"Código \"%1\": só os zeros à esquerda o separam de "
                                          u"%2."_s.arg(item.code, twin)};
                if (choices.leaveOutZeroTwins) {
                    ++plan.leftOut;
                    return;
                }
            }
            ++plan.newRows;
        }
        plan.notes << notes;
        plan.items << std::move(item);
    });
    return plan;
}

ItemSheetImport::Plan ItemSheetImport::planCopy(const Table &source, const Table &store,
                                                const Choices &choices)
{
    // The other store's fields by name, in the order of this one's.
    const QList<FieldDef> fields = TDM::itemFields();
    QList<int> from;
    for (const FieldDef &def : fields) {
        const int position = source.fieldIndex(def.name());
        if (position < 0)
            throw DuvError(u"O inventário a copiar não tem o campo %1: não é um inventário "
                           u"deste programa."_s.arg(def.name()));
        from << position;
    }
    Plan plan;
    plan.choices = choices;
    const QSet<QString> stored = storedCodes(store);

    Table scratch(fields);
    TableCursor scratchCursor(scratch);
    scratch.open();
    int field[ColumnCount];
    for (int i = 0; i < ColumnCount; ++i)
        field[i] = scratch.fieldIndex(Columns[i].field);
    const int quantField = field[Column::Quantity];
    const int vlrUnitField = field[Column::UnitValue];

    QHash<QString, int> firstLine;
    firstLine.reserve(source.rowCount());
    for (int r = 0; r < source.rowCount(); ++r) {
        Item item;
        item.line = r + 1;
        item.row.reserve(fields.size());
        scratchCursor.append();
        // The source row read in one pass, its values taken in this store's order.
        const QVariantList sourceRow = source.rowValues(r);
        for (int f = 0; f < fields.size(); ++f) {
            const bool zeroed = choices.zeroForCounting && (f == quantField || f == vlrUnitField);
            scratchCursor.setValue(f, zeroed ? QVariant(0.0) : sourceRow[from[f]]);
            item.row << scratchCursor.value(f);
        }
        item.code = scratchCursor.field(field[Column::Code]).text();
        item.description = scratchCursor.field(field[Column::Description]).text();
        item.type = scratchCursor.field(field[Column::Type]).text();
        item.unit = scratchCursor.field(field[Column::Unit]).text();
        item.quantity = scratchCursor.field(quantField).value().toDouble();
        item.unitValue = scratchCursor.field(vlrUnitField).value().toDouble();
        item.awaitsCounting = choices.zeroForCounting;

        QList<Problem> problems;
        auto refuse = [&](Column column, const QString &message) {
            const int f = field[column];
            problems << Problem{item.line, f + 1, scratchCursor.field(f).text(),
                                u"Código \"%1\": %2"_s.arg(item.code, message)};
        };
        for (int check : TDM::failedChecks(scratchCursor)) {
            // A zero is what counting again starts from.
            if (choices.zeroForCounting &&
                (check == TDM::QuantityCheck || check == TDM::UnitValueCheck))
                continue;
            const Column column = columnOfCheck(check);
            refuse(column,
                   u"%1 \"%2\": %3."_s.arg(Columns[column].title,
                                           scratchCursor.field(field[column]).text().trimmed(),
                                           TDM::checkMessage(check)));
        }
        scratchCursor.cancel();
        if (!item.code.isEmpty()) {
            const auto seen = firstLine.constFind(item.code);
            if (seen != firstLine.constEnd())
                refuse(Column::Code,
                       u"código repetido no inventário a copiar: já é o item %1."_s.arg(*seen));
            else
                firstLine.insert(item.code, item.line);
        }
        if (refusesRow(plan, problems))
            continue;
        if (stored.contains(item.code)) {
            if (!keepsExistingCode(plan, item))
                continue;
        } else {
            ++plan.newRows;
        }
        plan.items << item;
    }
    return plan;
}

bool ItemSheetImport::apply(TDM &dm, const Plan &plan, WorkEvents *work)
{
    if (!plan.storesAnything())
        return false;
    const Table &store = dm.sqlcds7475();
    // One step: with the checks, and undone whole when anything fails.
    TDM::Transaction transaction(dm, true);
    WorkSteps steps(work, plan.items.size());
    qint64 step = 0;
    try {
        steps.at(0);
        // Replacements first, while the rows' positions (in the order by code,
        // which a replacement keeps) are those found here; then the new rows.
        QHash<QString, int> positions;
        const int codeField = store.fieldIndex(TDM::Fields::CodProd);
        for (int i = 0; i < store.rowCount(); ++i)
            positions.insert(store.textAt(i, codeField), i);
        // The store's position of each field the rows set, found once: a
        // store read from an older file keeps that file's order of fields.
        std::vector<int> byName;
        for (const FieldDef &def : TDM::itemFields())
            byName.push_back(store.fieldPosition(def.name()));
        const int sheetFields[] = {store.fieldPosition(TDM::Fields::CodProd),
                                   store.fieldPosition(TDM::Fields::Desc),
                                   store.fieldPosition(TDM::Fields::CodTipoItem),
                                   store.fieldPosition(TDM::Fields::Und),
                                   store.fieldPosition(TDM::Fields::Quant),
                                   store.fieldPosition(TDM::Fields::VlrUnit)};
        for (const bool replacing : {true, false}) {
            for (const Item &item : plan.items) {
                if (item.replaces != replacing)
                    continue;
                steps.at(++step);
                int position = -1;
                if (item.replaces) {
                    const auto found = positions.constFind(item.code);
                    if (found == positions.constEnd())
                        throw DuvError(
                            u"O código \"%1\" não está mais no inventário."_s.arg(item.code));
                    position = *found;
                }
                // A new row's values, or a stored row's changes.
                QVariantList values;
                TDM::Changes changes;
                if (position < 0)
                    values.resize(store.fieldCount());
                const auto set = [&](int field, const QVariant &value) {
                    if (position < 0)
                        values[field] = value;
                    else
                        changes.append({field, value});
                };
                if (item.row.isEmpty()) {
                    const QVariant sheet[] = {item.code, item.description, item.type,
                                              item.unit, item.quantity,    item.unitValue};
                    for (int i = 0; i < 6; ++i)
                        set(sheetFields[i], sheet[i]);
                } else {
                    for (int f = 0; f < item.row.size(); ++f)
                        set(byName[size_t(f)], item.row[f]);
                }
                // A row zeroed for counting again passed every other check
                // in the plan; the grid checks it whole when it is edited.
                transaction.setValidarItens(!item.awaitsCounting);
                const bool posted =
                    (position >= 0 ? dm.updateItem(position, changes) : dm.insertItem(values)) >= 0;
                transaction.setValidarItens(true);
                if (!posted)
                    throw DuvError(
                        u"A linha %1 não passou nas conferências do inventário."_s.arg(item.line));
            }
        }
        transaction.commit();
    } catch (...) {
        transaction.rollback();
        throw;
    }
    return true;
}

} // namespace inventario
