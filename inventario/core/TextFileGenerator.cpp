/*
 * Makes the fiscal text file from the store's items and the first row of the identification table.
 * The template generate() builds the lines in file order, header records first, then the items in
 * two passes, then the totals, and hands each line to a callback as soon as it is complete. One
 * callback collects the lines in a list and another encodes them straight into a file, so both
 * ways out share one set of records. Header lines are already handed over when the items' texts
 * are checked, so a streamed file counts as good only once it is committed.
 */
#include "TextFileGenerator.h"

#include "CaseInsensitiveName.h"
#include "DuvError.h"
#include "DuvFolder.h"
#include "DuvTables.h"
#include "ExactDecimal.h"
#include "FiscalTextFormat.h"
#include "ItemColumns.h"
#include "LayoutTable.h"
#include "RecordLayout.h"
#include "SafeFileWriter.h"
#include "TDM.h"
#include "Table.h"
#include "TableCursor.h"
#include "Windows1252.h"

using namespace Qt::Literals::StringLiterals;

namespace inventario {

using namespace FiscalTextFormat;

namespace {

namespace Id = DuvTables::Identificacao;

/// DUV's identification table, read by position.
class Identification
{
public:
    explicit Identification(const Table &table) : m_row(table)
    {
        // Refused here because text() and number() read the current row and an empty table has
        // none.
        if (table.isEmpty())
            throw DuvError(u"A tabela de identificação do contribuinte (identificacao.cds) deste "
                           u"movimento está vazia."_s);
    }

    QString text(DuvTables::FieldRef field) const { return m_row.field(field.position).text(); }

    /// The value read as a number, exactly with all its digits (a null
    /// number is 0): a CNPJ of more digits than a double holds keeps them.
    ExactDecimal number(DuvTables::FieldRef ref) const
    {
        // A numeric field gives its stored value and a text field is parsed; a field of another
        // type, such as a date, yields nothing and ends in the same error as an unreadable text.
        Field field = m_row.field(ref.position);
        const std::optional<ExactDecimal> exact =
            field.def().isNumeric() ? ExactDecimal::fromValue(field.value())
            : field.def().isText()  ? ExactDecimal::parse(field.text())
                                    : std::nullopt;
        if (!exact)
            throw DuvError(u"O campo %1 da identificação do contribuinte não contém um número "
                           u"válido: \"%2\". Corrija-o no DUV e gere o arquivo novamente."_s.arg(
                               field.name(), field.text()));
        return *exact;
    }

private:
    // Mutable so that the const readers above can ask the cursor for its fields.
    mutable TableCursor m_row; // on the first row
};

/// The item's texts that the records write, refused when one holds a
/// control character: a line end in a description would split its record in
/// two. The message names the item by its code and the field by its title in
/// the grid, where the user mends it.
void refuseControlCharacters(const Table &items, int row)
{
    for (const ItemColumns::Column &column : ItemColumns::all()) {
        const int field = items.fieldIndex(column.field);
        // The index is tested first because -1, a column the table lacks, must not reach
        // fieldDefs(). Fields that are not text are passed over.
        if (field < 0 || !items.fieldDefs()[field].isText())
            continue;
        const QString text = items.textAt(row, field);
        const qsizetype control = firstControlCharacter(text);
        if (control < 0)
            continue;
        // The code may itself hold the control character. Each one becomes a blank in this copy,
        // so a code "X", CR, LF, "1" is shown as "X  1" on one line of the message; the item is
        // left as it is.
        QString code = items.textAt(row, items.fieldIndex(TDM::Fields::CodProd));
        for (QChar &c : code) {
            if (c.category() == QChar::Other_Control)
                c = u' ';
        }
        throw DuvError(u"O item de código \"%1\" tem no campo \"%2\" um caractere de controle "
                       u"(%3), que partiria o seu registro no arquivo texto. Corrija o item e "
                       u"gere o arquivo novamente."_s.arg(code, QString::fromUtf16(column.title),
                                                          codePoint(text[control])));
    }
}

/// The records the file holds, as the layout table states them.
struct Records
{
    // Each layout is looked up by its record type when a Records is built; generate() builds one
    // and uses it for the whole run.
    RecordLayout identification{LayoutTable::builtIn(), u"10"};
    RecordLayout address{LayoutTable::builtIn(), u"11"};
    RecordLayout inventory{LayoutTable::builtIn(), u"74"};
    RecordLayout product{LayoutTable::builtIn(), u"75"};
    RecordLayout totals{LayoutTable::builtIn(), u"90"};
};

} // namespace

namespace TextFileGenerator {

// Looks both positions up by name at each call and leaves the reading to the overload that takes
// positions.
ItemValue itemValue(const Table &items, int row)
{
    return itemValue(items, row, items.fieldIndex(TDM::Fields::Quant),
                     items.fieldIndex(TDM::Fields::VlrUnit));
}

ItemValue itemValue(const Table &items, int row, int quantityField, int unitValueField)
{
    // The decimal the store holds, not the binary double: 0,59 written with
    // two decimals is 59, and 192 x 0,59 is 113,28 exactly.
    const auto number = [&items, row](int field) {
        const std::optional<ExactDecimal> exact =
            ExactDecimal::fromValue(items.valueAt(row, field));
        // The message begins in lower case because generate() puts "Produto" and the item's code
        // in front of it.
        if (!exact)
            throw DuvError(u"o campo %1 não contém um número: \"%2\"."_s.arg(
                items.fieldDefs()[field].name(), items.textAt(row, field)));
        return *exact;
    };
    ItemValue item{number(quantityField), number(unitValueField), {}};
    // The two decimals select the overload that multiplies and cuts, so the value is worked out in
    // one place for the file and for other callers.
    item.value = itemValue(item.quantity, item.unitValue);
    return item;
}

QString folder(const QString &programFolder)
{
    return CaseInsensitiveName::path(programFolder, u"TXT"_s);
}

QString filePath(const QString &programFolder, const QString &ie, const QString &perFiscal)
{
    // The folder and then the name inside it are each resolved without regard to case, so an
    // existing file spelled otherwise is the one found.
    return CaseInsensitiveName::path(folder(programFolder),
                                     DuvFolder::movementStem(ie, perFiscal) + u"_Inventario.txt"_s);
}

ExactDecimal itemValue(const ExactDecimal &quantity, const ExactDecimal &unitValue)
{
    // The cut comes once, after the exact product: 2,5 x 0,99 is 2,475 and gives 2,47, where
    // rounding would give 2,48.
    return (quantity * unitValue).truncated(2);
}

} // namespace TextFileGenerator

namespace {

/// Makes the file's records in order, handing each line to `put` as soon as
/// it is made. False when the checks of a row still in edit failed (their
/// box shown); nothing was emitted then.
template <typename Put>
bool generate(TDM &dm, const Table &identification, const TextFileGenerator::Period &period,
              Put &&put)
{
    using namespace TextFileGenerator;
    // Must come before anything is read from the items, since posting a row still in edit can
    // change its values and its place in the order.
    if (!dm.first())
        return false;
    const Table &items = dm.sqlcds7475();

    const Identification id(identification);
    const QDate start(period.year, period.month, 1);
    // A month such as 13 makes an invalid date; stopping here keeps it from being formatted into
    // the records.
    if (!start.isValid() || !period.inventoryDate.isValid())
        throw DuvError(u"Data do inventário ou período fiscal inválido."_s);
    // For February 2005 the pair is 20050201 and 20050228; records 10 and 75 both carry it.
    const QString firstDay = DataAAAAMMDD(start);
    const QString lastDay = DataAAAAMMDD(UltimoDiaMes(start));
    // The identification numbers are read before the first line is made, so one that is no number
    // stops the job with nothing handed over. The CNPJ is used again in the totals record.
    const ExactDecimal cnpj = id.number(Id::CNPJ_MF);
    const ExactDecimal fax = id.number(Id::Fax);
    const ExactDecimal streetNumber = id.number(Id::Numero);
    const ExactDecimal cep = id.number(Id::CEP);
    const ExactDecimal telephone = id.number(Id::Telefone);
    const QString registration = id.text(Id::Insc_Estadual);
    const Records records;
    using Line = RecordLayout::Line;

    try {
        // The calls name no field: their order is the order of the fields in the layout, so a call
        // added, dropped or moved shifts those after it.
        put(Line(records.identification)
                .number(cnpj)
                .text(registration)
                .text(id.text(Id::Nome_Contribuinte))
                .text(id.text(Id::Municipio))
                .text(id.text(Id::UF))
                .number(fax)
                .text(firstDay)
                .text(lastDay)
                .text(id.text(Id::Codigo_Convenio))
                .text(id.text(Id::Codigo_NaturezaOperacao))
                .text(id.text(Id::Codigo_FinalidadeArquivo))
                .text(id.text(Id::Codigo_IdentificacaoPortaria))
                .line());
        put(Line(records.address)
                .text(id.text(Id::Logradouro))
                .number(streetNumber)
                .text(id.text(Id::Complemento))
                .text(id.text(Id::Bairro))
                .number(cep)
                .text(id.text(Id::Nome_Contato))
                .number(telephone)
                .line());
    } catch (const DuvError &error) {
        throw DuvError(
            u"Identificação do contribuinte (identificacao.cds): %1"_s.arg(error.message()));
    }

    // Positions are found once here, as they stay the same for each row of the loops below.
    const int codProd = items.fieldIndex(TDM::Fields::CodProd);
    const int desc = items.fieldIndex(TDM::Fields::Desc);
    const int und = items.fieldIndex(TDM::Fields::Und);
    const int type = items.fieldIndex(TDM::Fields::CodTipoItem);
    const QString inventoryDate = DataAAAAMMDD(period.inventoryDate);
    const int n = items.rowCount();
    // A pass of its own, so that a bad text in the last item is found before the first item's
    // record is made.
    for (int row = 0; row < n; ++row)
        refuseControlCharacters(items, row);
    for (int row = 0; row < n; ++row) {
        const QString code = items.textAt(row, codProd);
        try {
            // For 192 units at 0,59 the record gets 192000 (three decimals), 11328 and 59 (two
            // decimals each), before the fields are filled to their width. The value comes from
            // the unit value with all its decimals, so it need not equal the product of the
            // figures as written.
            const ItemValue item = itemValue(items, row);
            // Held by the taxpayer itself ("1"), so no holder.
            put(Line(records.inventory)
                    .text(inventoryDate)
                    .text(code)
                    .number(item.quantity, 3)
                    .number(item.value, 2)
                    .text(u"1"_s)
                    .zeros()
                    .blanks()
                    .blanks()
                    .blanks()
                    .text(items.textAt(row, type))
                    .number(item.unitValue, 2)
                    .zeros()
                    .line());
        } catch (const DuvError &error) {
            throw DuvError(u"Produto %1: %2"_s.arg(code, error.message()));
        }
    }
    // A second loop over the same rows, because the product records follow the whole block of
    // inventory records instead of alternating with it.
    for (int row = 0; row < n; ++row) {
        put(Line(records.product)
                .text(firstDay)
                .text(lastDay)
                .text(items.textAt(row, codProd))
                .blanks()
                .text(items.textAt(row, desc))
                .text(items.textAt(row, und))
                .zeros()
                .zeros()
                .zeros()
                .zeros()
                .zeros()
                .blanks()
                .zeros()
                .line());
    }
    // One pair "type, count" for records 74, 75 and the whole file (99).
    constexpr int TypeTotalled = 4;
    // Positions in the totals layout: again() goes back to the first field of the pair for the
    // next type, and blanksUpTo() fills the unused room before the last field.
    constexpr int RecordCount90 = 6;
    // With 2 items the pairs are 74 with 2, 75 with 2 and 99 with 7: two records per item plus the
    // 10, the 11 and this one. The factor 2.0 keeps that sum out of int arithmetic, which a very
    // large store would overflow.
    put(Line(records.totals)
            .number(cnpj)
            .text(registration)
            .text(u"74"_s)
            .number(n)
            .again(TypeTotalled)
            .text(u"75"_s)
            .number(n)
            .again(TypeTotalled)
            .text(u"99"_s)
            .number(2.0 * n + 3)
            .blanksUpTo(RecordCount90)
            .text(u"1"_s)
            .line());
    return true;
}

/// A line as the file holds it: Windows-1252, ended by CR LF.
void writeLine(SafeFileWriter &file, const QString &line)
{
    // The whole line is encoded before a byte of it is written, so a character that cannot be
    // encoded leaves no half line behind.
    file.write(Windows1252::encode(line));
    file.write("\r\n");
}

} // namespace

namespace TextFileGenerator {

std::optional<QStringList> lines(TDM &dm, const Table &identification, const Period &period,
                                 WorkEvents *work)
{
    QStringList lines;
    // Two lines per item and three others: 100 items make 203. The steps below count against the
    // same figure.
    lines.reserve(2 * qsizetype(dm.sqlcds7475().rowCount()) + 3);
    WorkSteps steps(work, 2 * qint64(dm.sqlcds7475().rowCount()) + 3);
    // Asks whether to go on before any work is done and reports the zero position.
    steps.at(0);
    if (!generate(dm, identification, period, [&](QString line) {
            lines << std::move(line);
            // The list has just grown, so its size is the number of lines done.
            steps.at(lines.size());
        }))
        return std::nullopt;
    return lines;
}

bool write(SafeFileWriter &file, TDM &dm, const Table &identification, const Period &period,
           WorkEvents *work)
{
    WorkSteps steps(work, 2 * qint64(dm.sqlcds7475().rowCount()) + 3);
    // Counted by hand, as no list is kept here whose size would tell.
    qint64 step = 0;
    steps.at(0);
    return generate(dm, identification, period, [&](const QString &line) {
        writeLine(file, line);
        // Told after the line went to the file; a stop here leaves that line in the uncommitted
        // file.
        steps.at(++step);
    });
}

bool write(const QString &fileName, TDM &dm, const Table &identification, const Period &period,
           WorkEvents *work)
{
    SafeFileWriter file(fileName);
    if (!write(file, dm, identification, period, work))
        return false;
    // Reached only after the totals record was written; the return above and an exception both
    // leave without committing.
    file.commit();
    return true;
}

void write(const QString &fileName, const QStringList &lines, WorkEvents *work)
{
    QByteArray bytes;
    qsizetype size = 0;
    // Windows-1252 takes one byte per character and CR LF two more, so a line of 126 characters
    // needs 128 bytes and the buffer does not have to grow.
    for (const QString &line : lines)
        size += line.size() + 2;
    bytes.reserve(size);
    WorkSteps steps(work, lines.size());
    qint64 step = 0;
    steps.at(0);
    for (const QString &line : lines) {
        bytes += Windows1252::encode(line);
        bytes += "\r\n";
        steps.at(++step);
    }
    // The file is first touched here, when every line is encoded and the last question to go on
    // was answered.
    SafeFileWriter::writeWholeFile(fileName, bytes);
}

} // namespace TextFileGenerator

} // namespace inventario
