#include "DuvImport.h"

#include "DuvFolder.h"
#include "DuvNames.h"
#include "ErrorReport.h"
#include "Prompts.h"
#include "TDM.h"

#include <QCoreApplication>
#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace {

// Positions of the fields read from DUV's movement tables.
namespace Produto {
constexpr int Codigo = 2, Descricao = 4, Unidade = 5, CodigoAnterior = 11, PeriodoAnterior = 12;
}
namespace Inventario {
constexpr int Codigo = 1, Quantidade = 2, Posse = 4, CnpjPosse = 5, IePosse = 6, UfPosse = 7,
              TipoItem = 8, ValorUnitario = 9;
}
constexpr int NomeContribuinte = 2; // in identificacao.cds

const QString IndiceRazSoc = u"RazSoc"_s;

void mostrar(Prompts &prompts, const QString &texto)
{
    prompts.inform(nullptr, QCoreApplication::applicationName(), texto, Prompts::Icon::NoIcon);
}

} // namespace

DuvImport::DuvImport(Prompts &prompts, TDM &dm) : m_prompts(prompts), m_dm(dm)
{
    criarListaMovimentos();
}

void DuvImport::criarListaMovimentos()
{
    sqlContribCad = Table({FieldDef::string(QString::fromUtf16(RazSoc), 35),
                           FieldDef::string(QString::fromUtf16(IE), 14),
                           FieldDef::string(QString::fromUtf16(PerFiscal), 6)});
    sqlContribCad.addIndex(IndexDef(IndiceRazSoc, QStringList{QString::fromUtf16(RazSoc)}));
    sqlContribCad.setActiveIndex(IndiceRazSoc);
}

void DuvImport::lerPastaDUV(const QString &pasta)
{
    criarListaMovimentos();
    PastaDUV = pasta;
    const DuvFolder duv(PastaDUV);
    cdsContribuintes = Table::fromFile(duv.dataTable(DuvNames::Contribuintes));
    cdsMovimento = Table::fromFile(duv.dataTable(DuvNames::Movimento));

    Field inscricao = cdsContribuintes.field(u"Insc_Estadual");
    Field nome = cdsContribuintes.field(u"Nome_Contribuinte");
    Field movimentoIE = cdsMovimento.field(u"INSCRICAOESTADUAL");
    Field periodo = cdsMovimento.field(u"Periodo_Fiscal");
    Field razSoc = sqlContribCad.field(RazSoc);
    Field ie = sqlContribCad.field(IE);
    Field perFiscal = sqlContribCad.field(PerFiscal);

    // The taxpayer of each movement by its exact registration; a movement
    // whose taxpayer has no row gets an empty name.
    QHash<QString, QString> nomes;
    for (int i = cdsContribuintes.rowCount() - 1; i >= 0; --i)
        nomes.insert(cdsContribuintes.textAt(i, inscricao.index()),
                     cdsContribuintes.textAt(i, nome.index()));

    for (cdsMovimento.first(); !cdsMovimento.eof(); cdsMovimento.next()) {
        const QString registro = movimentoIE.text();
        sqlContribCad.append();
        razSoc.setText(nomes.value(registro));
        ie.setText(registro);
        perFiscal.setText(periodo.text());
        sqlContribCad.post();
    }
    sqlContribCad.first();
}

bool DuvImport::lerPastaPadrao()
{
    PodeTrocarAba = false;
    m_dm.ArquivoNovo = false;
    try {
        lerPastaDUV(DuvFolder::defaultPath());
        return true;
    } catch (const std::exception &) {
        m_prompts.inform(nullptr, u"Informação"_s,
                         u"O DUV não está instalado na pasta padrão.\rInforme o caminho correto "
                         u"para verificação."_s);
        return false;
    }
}

bool DuvImport::lerPastaEscolhida(const QString &pasta)
{
    try {
        lerPastaDUV(pasta);
        return true;
    } catch (const std::exception &) {
        mostrar(m_prompts, u"Você tentou abrir uma pasta onde não está o DUV. Tente Outra vez"_s);
        return false;
    }
}

bool DuvImport::pesquisarRazaoSocial(const QString &texto)
{
    if (texto.trimmed().isEmpty())
        return true;
    if (sqlContribCad.locate(RazSoc, texto, Table::PartialKey))
        return true;
    mostrar(m_prompts, u"Nome Empresarial não encontrado."_s);
    return false;
}

bool DuvImport::abrirMovimento()
{
    if (sqlContribCad.isEmpty())
        return false;
    const QString ie = sqlContribCad.field(IE).text();
    const QString perFiscal = sqlContribCad.field(PerFiscal).text();
    const DuvFolder duv(PastaDUV);
    PastaMovimento = duv.movementFolder(ie, perFiscal);
    ieAberto = ie;
    perFiscalAberto = perFiscal;

    m_dm.abrir(ie, perFiscal);
    cds75Digitados = Table::fromFile(duv.movementTable(ie, perFiscal, DuvNames::Produto));
    cds74Digitados = Table::fromFile(duv.movementTable(ie, perFiscal, DuvNames::Inventario));
    cdsEmpresa = Table::fromFile(duv.movementTable(ie, perFiscal, DuvNames::Identificacao));

    cdsEmpresa.first();
    m_rotuloEmpresa =
        u"Razão Social: "_s + cdsEmpresa.field(NomeContribuinte).text() + u" - "_s + ie;
    PodeTrocarAba = true;
    if (m_dm.ArquivoNovo)
        importarProdutos();
    return true;
}

bool DuvImport::importarProdutos()
{
    if (!m_dm.ArquivoNovo &&
        m_prompts.message(nullptr, u"ATENÇÃO"_s,
                          u"Esta ação apagará os dados já digitados neste programa. OS DADOS "
                          u"DO DUV PERMANECERÃO INALTERADOS. Continua?"_s,
                          Prompts::Icon::Warning, Prompts::Buttons::YesNo,
                          Prompts::Answer::No) != Prompts::Answer::Yes)
        return false;

    Table &itens = m_dm.sqlcds7475;
    m_dm.esvaziar();
    cds75Digitados.first();
    m_dm.ArquivoNovo = false;
    m_dm.ValidarItens = false;
    // The store is saved once, when the import ends or stops: the file then
    // holds what it would after saving on every post, without rewriting it
    // once per row.
    bool gravar = false;
    bool completa = true;
    try {
        Field codProd = itens.field(TDM::Campos::CodProd);
        const Field produto[] = {
            cds75Digitados.field(Produto::Codigo), cds75Digitados.field(Produto::Descricao),
            cds75Digitados.field(Produto::Unidade), cds75Digitados.field(Produto::CodigoAnterior),
            cds75Digitados.field(Produto::PeriodoAnterior)};
        Field destinoProduto[] = {codProd, itens.field(TDM::Campos::Desc),
                                  itens.field(TDM::Campos::Und), itens.field(TDM::Campos::CodAnt),
                                  itens.field(TDM::Campos::PerdAnt)};
        for (; !cds75Digitados.eof(); cds75Digitados.next()) {
            itens.append();
            for (int i = 0; i < 5; ++i)
                destinoProduto[i].setText(produto[i].text());
            m_dm.postSemGravar();
            gravar = true;
        }

        // Each code's row in the store, by its exact text.
        QHash<QString, int> posicao;
        posicao.reserve(itens.rowCount());
        for (int i = 0; i < itens.rowCount(); ++i)
            posicao.insert(itens.textAt(i, codProd.index()), i);

        const Field codigo = cds74Digitados.field(Inventario::Codigo);
        const Field quantidade = cds74Digitados.field(Inventario::Quantidade);
        const Field valorUnitario = cds74Digitados.field(Inventario::ValorUnitario);
        const Field inventario[] = {
            cds74Digitados.field(Inventario::Posse), cds74Digitados.field(Inventario::CnpjPosse),
            cds74Digitados.field(Inventario::IePosse), cds74Digitados.field(Inventario::UfPosse),
            cds74Digitados.field(Inventario::TipoItem)};
        Field destinoInventario[] = {
            itens.field(TDM::Campos::CodPosse), itens.field(TDM::Campos::CNPJposse),
            itens.field(TDM::Campos::IEposse), itens.field(TDM::Campos::UFposse),
            itens.field(TDM::Campos::CodTipoItem)};
        Field quant = itens.field(TDM::Campos::Quant);
        Field vlrUnit = itens.field(TDM::Campos::VlrUnit);
        for (cds74Digitados.first(); !cds74Digitados.eof(); cds74Digitados.next()) {
            const auto achado = posicao.constFind(codigo.text());
            if (achado == posicao.constEnd())
                continue;
            itens.setRecNo(*achado);
            itens.edit();
            quant.setValue(quantidade.number());
            vlrUnit.setValue(valorUnitario.number());
            for (int i = 0; i < 5; ++i)
                destinoInventario[i].setText(inventario[i].text());
            m_dm.postSemGravar();
            gravar = true;
        }
    } catch (const std::exception &erro) {
        itens.cancel();
        completa = false;
        ErrorReport::show(m_prompts, nullptr, ErrorReport::messageOf(erro));
    }
    itens.first();
    m_dm.ValidarItens = true;
    if (gravar)
        m_dm.gravar();
    return completa;
}
