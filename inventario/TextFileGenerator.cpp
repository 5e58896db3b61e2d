#include "TextFileGenerator.h"

#include "CaseInsensitiveName.h"
#include "DuvError.h"
#include "DuvFolder.h"
#include "FiscalTextFormat.h"
#include "SafeFileWriter.h"
#include "TDM.h"
#include "Table.h"
#include "Windows1252.h"

using namespace Qt::Literals::StringLiterals;
using namespace FiscalTextFormat;

namespace {

// Positions of the identification values in DUV's identificacao.cds.
namespace Id {
constexpr int InscEstadual = 0, Cnpj = 1, Nome = 2, Municipio = 3, Uf = 4, Fax = 5, Convenio = 13,
              Natureza = 14, Finalidade = 15, Portaria = 16, Logradouro = 17, Numero = 18,
              Complemento = 19, Bairro = 20, Cep = 21, Contato = 22, Telefone = 23;
}

class Identificacao
{
public:
    explicit Identificacao(Table &table) : m_table(table)
    {
        m_table.first();
        if (m_table.isEmpty())
            throw DuvError(u"A tabela de identificação do contribuinte (identificacao.cds) deste "
                           u"movimento está vazia."_s);
    }

    /// The text, at exactly the width: padded with blanks, cut when longer.
    QString texto(int position, int width) const
    {
        return CompletaBrancos(m_table.field(position).text(), width);
    }

    /// The value read as a number, written in width digits.
    QString numero(int position, int width) const
    {
        Field field = m_table.field(position);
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

QString caminhoArquivo(const QString &pastaPrograma, const QString &ie, const QString &perFiscal)
{
    const QString txt = CaseInsensitiveName::path(pastaPrograma, u"TXT"_s);
    return CaseInsensitiveName::path(txt,
                                     DuvFolder::movementStem(ie, perFiscal) + u"_Inventario.txt"_s);
}

std::optional<QStringList> linhas(TDM &dm, Table &identificacao, const Periodo &periodo)
{
    Table &itens = dm.sqlcds7475;
    if (!dm.post())
        return std::nullopt;
    itens.first();

    const Identificacao id(identificacao);
    const QDate inicio(periodo.ano, periodo.mes, 1);
    if (!inicio.isValid() || !periodo.dataInventario.isValid())
        throw DuvError(u"Data do inventário ou período fiscal inválido."_s);
    const QString dataInicial = DataAAAAMMDD(inicio);
    const QString dataFinal = DataAAAAMMDD(UltimoDiaMes(inicio));
    const QString cnpj = id.numero(Id::Cnpj, 14);
    const QString inscricao = id.texto(Id::InscEstadual, 14);

    QStringList linhas;
    linhas.reserve(2 * itens.rowCount() + 3);
    linhas << u"10"_s + cnpj + inscricao + id.texto(Id::Nome, 35) + id.texto(Id::Municipio, 30) +
                  id.texto(Id::Uf, 2) + id.numero(Id::Fax, 10) + dataInicial + dataFinal +
                  id.texto(Id::Convenio, 1) + id.texto(Id::Natureza, 1) +
                  id.texto(Id::Finalidade, 1) + id.texto(Id::Portaria, 1);
    linhas << u"11"_s + id.texto(Id::Logradouro, 34) + id.numero(Id::Numero, 5) +
                  id.texto(Id::Complemento, 22) + id.texto(Id::Bairro, 15) + id.numero(Id::Cep, 8) +
                  id.texto(Id::Contato, 28) + id.numero(Id::Telefone, 12);

    const int codProd = itens.fieldIndex(TDM::Campos::CodProd);
    const int desc = itens.fieldIndex(TDM::Campos::Desc);
    const int und = itens.fieldIndex(TDM::Campos::Und);
    const int quant = itens.fieldIndex(TDM::Campos::Quant);
    const int vlrUnit = itens.fieldIndex(TDM::Campos::VlrUnit);
    const int tipo = itens.fieldIndex(TDM::Campos::CodTipoItem);
    const auto numero = [&itens](int row, int field) {
        const QVariant value = itens.valueAt(row, field);
        return value.isNull() ? 0.0 : value.toDouble();
    };

    const QString dataInventario = DataAAAAMMDD(periodo.dataInventario);
    const int n = itens.rowCount();
    for (int row = 0; row < n; ++row) {
        const QString codigo = itens.textAt(row, codProd);
        const double q = numero(row, quant);
        const double v = numero(row, vlrUnit);
        try {
            linhas << u"74"_s + dataInventario + CompletaBrancos(codigo, 14) +
                          FormataNumero(3, 13, q) + FormataNumero(2, 13, q * v) + u"1"_s +
                          QString(14, u'0') + QString(14, u' ') + QString(2, u' ') +
                          QString(45, u' ') + CompletaBrancos(itens.textAt(row, tipo), 1) +
                          FormataNumero(2, 14, v) + u"00000"_s;
        } catch (const DuvError &erro) {
            throw DuvError(u"Produto %1: %2"_s.arg(codigo, erro.message()));
        }
    }
    for (int row = 0; row < n; ++row) {
        linhas << u"75"_s + dataInicial + dataFinal +
                      CompletaBrancos(itens.textAt(row, codProd), 14) + QString(8, u' ') +
                      CompletaBrancos(itens.textAt(row, desc), 53) +
                      CompletaBrancos(itens.textAt(row, und), 6) + u"000"_s + u"0000"_s +
                      u"0000"_s + u"0000"_s + QString(12, u'0') + QString(14, u' ') + u"000000"_s;
    }
    linhas << u"90"_s + cnpj + inscricao + u"74"_s + FormataNumero(0, 8, n) + u"75"_s +
                  FormataNumero(0, 8, n) + u"99"_s + FormataNumero(0, 8, 2.0 * n + 3) +
                  QString(65, u' ') + u"1"_s;
    return linhas;
}

void gravar(const QString &caminho, const QStringList &linhas)
{
    QByteArray bytes;
    qsizetype size = 0;
    for (const QString &linha : linhas)
        size += linha.size() + 2;
    bytes.reserve(size);
    for (const QString &linha : linhas) {
        bytes += Windows1252::encode(linha);
        bytes += "\r\n";
    }
    SafeFileWriter::writeWholeFile(caminho, bytes);
}

} // namespace TextFileGenerator
