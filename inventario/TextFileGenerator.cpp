#include "TextFileGenerator.h"

#include "CaseInsensitiveName.h"
#include "DuvError.h"
#include "DuvFolder.h"
#include "DuvTables.h"
#include "FiscalTextFormat.h"
#include "SafeFileWriter.h"
#include "TDM.h"
#include "Table.h"
#include "Windows1252.h"

using namespace Qt::Literals::StringLiterals;
using namespace FiscalTextFormat;

namespace {

namespace Id = DuvTables::Identificacao;

/// DUV's identification table, read by position.
class Identification
{
public:
    explicit Identification(Table &table) : m_table(table)
    {
        m_table.first();
        if (m_table.isEmpty())
            throw DuvError(u"A tabela de identificação do contribuinte (identificacao.cds) deste "
                           u"movimento está vazia."_s);
    }

    /// The text, at exactly the width: padded with blanks, cut when longer.
    QString text(DuvTables::FieldRef field, int width) const
    {
        return CompletaBrancos(m_table.field(field.position).text(), width);
    }

    /// The value read as a number, written in width digits.
    QString number(DuvTables::FieldRef ref, int width) const
    {
        Field field = m_table.field(ref.position);
        double value = 0;
        try {
            value = field.isNull() && field.def().isNumeric() ? 0.0 : field.number();
        } catch (const DuvError &) {
            throw DuvError(u"O campo %1 da identificação do contribuinte não contém um número "
                           u"válido: \"%2\". Corrija-o no DUV e gere o arquivo novamente."_s.arg(
                               field.name(), field.text()));
        }
        return FormataNumero(0, width, value);
    }

private:
    Table &m_table;
};

} // namespace

namespace TextFileGenerator {

QString folder(const QString &programFolder)
{
    return CaseInsensitiveName::path(programFolder, u"TXT"_s);
}

QString filePath(const QString &programFolder, const QString &ie, const QString &perFiscal)
{
    return CaseInsensitiveName::path(folder(programFolder),
                                     DuvFolder::movementStem(ie, perFiscal) + u"_Inventario.txt"_s);
}

std::optional<QStringList> lines(TDM &dm, Table &identification, const Period &period)
{
    if (!dm.first())
        return std::nullopt;
    const Table &items = dm.sqlcds7475();

    const Identification id(identification);
    const QDate start(period.year, period.month, 1);
    if (!start.isValid() || !period.inventoryDate.isValid())
        throw DuvError(u"Data do inventário ou período fiscal inválido."_s);
    const QString firstDay = DataAAAAMMDD(start);
    const QString lastDay = DataAAAAMMDD(UltimoDiaMes(start));
    const QString cnpj = id.number(Id::CNPJ_MF, 14);
    const QString registration = id.text(Id::Insc_Estadual, 14);

    QStringList lines;
    lines.reserve(2 * items.rowCount() + 3);
    lines << u"10"_s + cnpj + registration + id.text(Id::Nome_Contribuinte, 35) +
                 id.text(Id::Municipio, 30) + id.text(Id::UF, 2) + id.number(Id::Fax, 10) +
                 firstDay + lastDay + id.text(Id::Codigo_Convenio, 1) +
                 id.text(Id::Codigo_NaturezaOperacao, 1) +
                 id.text(Id::Codigo_FinalidadeArquivo, 1) +
                 id.text(Id::Codigo_IdentificacaoPortaria, 1);
    lines << u"11"_s + id.text(Id::Logradouro, 34) + id.number(Id::Numero, 5) +
                 id.text(Id::Complemento, 22) + id.text(Id::Bairro, 15) + id.number(Id::CEP, 8) +
                 id.text(Id::Nome_Contato, 28) + id.number(Id::Telefone, 12);

    const int codProd = items.fieldIndex(TDM::Fields::CodProd);
    const int desc = items.fieldIndex(TDM::Fields::Desc);
    const int und = items.fieldIndex(TDM::Fields::Und);
    const int quant = items.fieldIndex(TDM::Fields::Quant);
    const int vlrUnit = items.fieldIndex(TDM::Fields::VlrUnit);
    const int type = items.fieldIndex(TDM::Fields::CodTipoItem);
    const auto number = [&items](int row, int field) {
        const QVariant value = items.valueAt(row, field);
        return value.isNull() ? 0.0 : value.toDouble();
    };

    const QString inventoryDate = DataAAAAMMDD(period.inventoryDate);
    const int n = items.rowCount();
    for (int row = 0; row < n; ++row) {
        const QString code = items.textAt(row, codProd);
        const double q = number(row, quant);
        const double v = number(row, vlrUnit);
        try {
            lines << u"74"_s + inventoryDate + CompletaBrancos(code, 14) + FormataNumero(3, 13, q) +
                         FormataNumero(2, 13, q * v) + u"1"_s + QString(14, u'0') +
                         QString(14, u' ') + QString(2, u' ') + QString(45, u' ') +
                         CompletaBrancos(items.textAt(row, type), 1) + FormataNumero(2, 14, v) +
                         u"00000"_s;
        } catch (const DuvError &error) {
            throw DuvError(u"Produto %1: %2"_s.arg(code, error.message()));
        }
    }
    for (int row = 0; row < n; ++row) {
        lines << u"75"_s + firstDay + lastDay + CompletaBrancos(items.textAt(row, codProd), 14) +
                     QString(8, u' ') + CompletaBrancos(items.textAt(row, desc), 53) +
                     CompletaBrancos(items.textAt(row, und), 6) + u"000"_s + u"0000"_s + u"0000"_s +
                     u"0000"_s + QString(12, u'0') + QString(14, u' ') + u"000000"_s;
    }
    lines << u"90"_s + cnpj + registration + u"74"_s + FormataNumero(0, 8, n) + u"75"_s +
                 FormataNumero(0, 8, n) + u"99"_s + FormataNumero(0, 8, 2.0 * n + 3) +
                 QString(65, u' ') + u"1"_s;
    return lines;
}

void write(const QString &fileName, const QStringList &lines)
{
    QByteArray bytes;
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 2;
    bytes.reserve(size);
    for (const QString &line : lines) {
        bytes += Windows1252::encode(line);
        bytes += "\r\n";
    }
    SafeFileWriter::writeWholeFile(fileName, bytes);
}

} // namespace TextFileGenerator
