#pragma once

#include "DuvNames.h"
#include "FieldDef.h"
#include "IndexDef.h"

#include <QList>
#include <QString>

#include <span>
#include <string_view>

class Table;

/// The layouts of DUV's tables as the suite knows them, stated once: each
/// table's file name, its fields in file order (name, kind, width) and its
/// index. The demo installation writes its tables from these layouts; the
/// inventory tool reads the fields it needs at the positions given here and
/// the repair tool by the names given here.
///
/// DUV owns these tables. Where DUV fixes a field (its name, and for the
/// tables the inventory tool reads by position, its position), the layout
/// holds DUV's; the other fields are those of the demo installation.
namespace DuvTables {

/// One field of a layout. width counts characters for text fields and is 0
/// for the other kinds.
struct FieldLayout
{
    const char16_t *name;
    FieldType type;
    int width = 0;
};

/// A field that a tool reads: its position in the layout (counted from 0)
/// and its name. Made by ref(), which checks the name against the layout
/// when the program is compiled.
struct FieldRef
{
    int position;
    const char16_t *name;
};

/// The field of that name in a layout; a name the layout lacks does not
/// compile.
template <std::size_t N>
consteval FieldRef ref(const FieldLayout (&fields)[N], const char16_t *name)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (std::u16string_view(fields[i].name) == std::u16string_view(name))
            return {int(i), fields[i].name};
    }
    throw "the layout has no field of this name";
}

/// A table's index stored in its file ("DEFAULT_ORDER").
struct Index
{
    const char16_t *field = nullptr; ///< nullptr: the table has none
    IndexDef::Options options;
};

/// A table file: its name and layout.
struct Layout
{
    const QString &fileName;
    std::span<const FieldLayout> fields;
    Index index;
};

/// The field definitions of a layout, in order.
QList<FieldDef> fieldDefs(std::span<const FieldLayout> fields);
/// The layout's index as the table's definition; an empty IndexDef when it
/// has none.
IndexDef indexDef(const Layout &layout);
/// An open, empty table with the layout's fields. The index is left to the
/// caller (addIndex(indexDef(...))): DUV's files carry it after the rows or
/// before them, as each table was first written.
Table newTable(const Layout &layout);
/// Appends a row to a table of CfopLayout: the code, its description, and
/// "E" for an entry (codes 1 to 3) or "S" for an exit (codes 5 to 7).
void appendCfop(Table &table, const QString &code, const QString &description);

// ---- Tables in the data folder ---------------------------------------------

namespace Contribuintes {
inline constexpr FieldLayout Fields[] = {
    {u"Insc_Estadual", FieldType::String, 14},
    {u"CNPJ_MF", FieldType::String, 14},
    {u"Nome_Contribuinte", FieldType::String, 35},
    {u"Municipio", FieldType::String, 30},
    {u"UF", FieldType::String, 2},
    {u"Fax", FieldType::String, 12},
    {u"CaixaPostal", FieldType::Integer},
    {u"Logradouro", FieldType::String, 34},
    {u"Numero", FieldType::Integer},
    {u"Complemento", FieldType::String, 22},
    {u"Bairro", FieldType::String, 15},
    {u"CEP", FieldType::String, 8},
    {u"Nome_Contato", FieldType::String, 28},
    {u"Telefone", FieldType::String, 12},
    {u"Email", FieldType::String, 100},
    {u"Nome_Responsavel", FieldType::String, 40},
    {u"CPF_Responsavel", FieldType::String, 11},
    {u"Telefone_Responsavel", FieldType::String, 12},
    {u"Email_Responsavel", FieldType::String, 50},
    {u"Nome_Contador", FieldType::String, 50},
    {u"CPF_Contador", FieldType::String, 11},
    {u"CRC_Contador", FieldType::String, 10},
    {u"Telefone01_Contador", FieldType::String, 12},
    {u"Telefone02_Contador", FieldType::String, 12},
    {u"Fax_Contador", FieldType::String, 12},
    {u"CaixaPostal_Contador", FieldType::Integer},
    {u"Email_Contador", FieldType::String, 50},
    {u"CFOP_Prep_ECF", FieldType::Integer},
    {u"CFOP_Prep_Bilhete_NFVC", FieldType::Integer},
    {u"CFOP_Prep_Bilhete_NFP", FieldType::Integer},
    {u"CFOP_Prep_Bilhete_BPR", FieldType::Integer},
    {u"CFOP_Prep_Bilhete_BPA", FieldType::Integer},
    {u"CFOP_Prep_Bilhete_BPNB", FieldType::Integer},
    {u"CFOP_Prep_Bilhete_BPF", FieldType::Integer},
    {u"Digita_Item_Entrada", FieldType::String, 1},
    {u"Digita_Item_Saida", FieldType::String, 1},
    {u"Varneto", FieldType::String, 1},
};
inline constexpr FieldRef Insc_Estadual = ref(Fields, u"Insc_Estadual");
inline constexpr FieldRef Nome_Contribuinte = ref(Fields, u"Nome_Contribuinte");
/// The fields the repair tool sets in a rebuilt row: the first 34, in order.
inline constexpr int RebuiltFields = 34;
} // namespace Contribuintes
/// Unique and case-insensitive on Insc_Estadual: one row per registration.
inline const Layout ContribuintesLayout{
    DuvNames::Contribuintes,
    Contribuintes::Fields,
    {Contribuintes::Insc_Estadual.name, IndexDef::Unique | IndexDef::CaseInsensitive}};

namespace Movimento {
inline constexpr FieldLayout Fields[] = {
    {u"INSCRICAOESTADUAL", FieldType::String, 14},
    {u"DATA_INICIAL", FieldType::Date},
    {u"DATA_FINAL", FieldType::Date},
    {u"SEQUENCIAL", FieldType::Integer},
    {u"Periodo_Fiscal", FieldType::String, 6},
    {u"NATUREZAOPERACAO", FieldType::String, 1},
    {u"ARQUIVOMAG", FieldType::String, 1},
    {u"STATUS", FieldType::String, 1},
    {u"DOCUMENTOSUBSTITUTO", FieldType::String, 1},
    {u"COMMOVIMENTO", FieldType::String, 1},
    {u"ALTERACADASTRO", FieldType::String, 1},
    {u"Codigo_Convenio", FieldType::String, 1},
    {u"Codigo_IdentificacaoPortaria", FieldType::String, 1},
    {u"CNPJ_MF", FieldType::String, 14},
    {u"Saldo_Credor_Anterior", FieldType::Currency},
    {u"Periodo_Fiscal_Anterior", FieldType::String, 6},
};
inline constexpr FieldRef INSCRICAOESTADUAL = ref(Fields, u"INSCRICAOESTADUAL");
inline constexpr FieldRef Periodo_Fiscal = ref(Fields, u"Periodo_Fiscal");
} // namespace Movimento
inline const Layout MovimentoLayout{DuvNames::Movimento, Movimento::Fields, {}};

namespace VersaoDados {
inline constexpr FieldLayout Fields[] = {
    {u"Versao", FieldType::String, 5},
    {u"Release", FieldType::String, 5},
    {u"Data_Atualizacao", FieldType::Date},
};
/// Versao followed by Release is the data version as a number.
inline constexpr FieldRef Versao = ref(Fields, u"Versao");
inline constexpr FieldRef Release = ref(Fields, u"Release");
} // namespace VersaoDados
inline const Layout VersaoDadosLayout{DuvNames::VersaoDados, VersaoDados::Fields, {}};

// The reference tables, only ever copied whole by the tools.

inline constexpr FieldLayout ConfiguracaoFields[] = {
    {u"Codigo", FieldType::Integer},
    {u"Descricao", FieldType::String, 60},
    {u"Valor", FieldType::String, 100},
};
inline const Layout ConfiguracaoLayout{DuvNames::Configuracao, ConfiguracaoFields, {}};

inline constexpr FieldLayout CfopFields[] = {
    {u"CFOP", FieldType::String, 4},
    {u"Descricao", FieldType::String, 200},
    {u"Tipo", FieldType::String, 1},
};
inline const Layout CfopLayout{DuvNames::Cfop, CfopFields, {u"CFOP", IndexDef::Primary}};

inline constexpr FieldLayout GenericoFields[] = {
    {u"Tabela", FieldType::String, 20},
    {u"Codigo", FieldType::String, 5},
    {u"Descricao", FieldType::String, 100},
};
inline const Layout GenericoLayout{DuvNames::Generico, GenericoFields, {}};

inline constexpr FieldLayout MunicipioFields[] = {
    {u"Codigo", FieldType::Integer},
    {u"Nome", FieldType::String, 30},
    {u"UF", FieldType::String, 2},
};
inline const Layout MunicipioLayout{DuvNames::Municipio, MunicipioFields, {}};

inline constexpr FieldLayout MascaraFields[] = {
    {u"Campo", FieldType::String, 30},
    {u"Mascara", FieldType::String, 30},
};
inline const Layout MascaraLayout{DuvNames::Mascara, MascaraFields, {}};

// ---- Tables in a movement folder -------------------------------------------

namespace Identificacao {
inline constexpr FieldLayout Fields[] = {
    {u"Insc_Estadual", FieldType::String, 14},
    {u"CNPJ_MF", FieldType::String, 14},
    {u"Nome_Contribuinte", FieldType::String, 35},
    {u"Municipio", FieldType::String, 30},
    {u"UF", FieldType::String, 2},
    {u"Fax", FieldType::String, 12},
    {u"Data_Inicial", FieldType::Date},
    {u"Data_Final", FieldType::Date},
    {u"Periodo_Fiscal", FieldType::String, 6},
    {u"Documento_Substituto", FieldType::String, 1},
    {u"Com_Movimento", FieldType::String, 1},
    {u"Altera_Cadastro", FieldType::String, 1},
    {u"Caixa_Postal", FieldType::Integer},
    {u"Codigo_Convenio", FieldType::String, 1},
    {u"Codigo_NaturezaOperacao", FieldType::String, 1},
    {u"Codigo_FinalidadeArquivo", FieldType::String, 1},
    {u"Codigo_IdentificacaoPortaria", FieldType::String, 1},
    {u"Logradouro", FieldType::String, 34},
    {u"Numero", FieldType::Integer},
    {u"Complemento", FieldType::String, 22},
    {u"Bairro", FieldType::String, 15},
    {u"CEP", FieldType::String, 8},
    {u"Nome_Contato", FieldType::String, 28},
    {u"Telefone", FieldType::String, 12},
    {u"E_mail", FieldType::String, 100},
    {u"Nome_Resp", FieldType::String, 40},
    {u"CPF_Resp", FieldType::String, 11},
    {u"Telefone_Resp", FieldType::String, 12},
    {u"E_mail_Resp", FieldType::String, 50},
    {u"Nome_Cont", FieldType::String, 50},
    {u"CPF_Cont", FieldType::String, 11},
    {u"CRC_Contador", FieldType::String, 10},
    {u"Telefone1", FieldType::String, 12},
    {u"Telefone2", FieldType::String, 12},
    {u"Fax_Cont", FieldType::String, 12},
    {u"Caixa_Postal_Cont", FieldType::Integer},
    {u"E_mail_Cont", FieldType::String, 50},
};
// Read by the inventory tool at these positions (DUV's), by the repair tool
// by name.
inline constexpr FieldRef Insc_Estadual = ref(Fields, u"Insc_Estadual");
inline constexpr FieldRef CNPJ_MF = ref(Fields, u"CNPJ_MF");
inline constexpr FieldRef Nome_Contribuinte = ref(Fields, u"Nome_Contribuinte");
inline constexpr FieldRef Municipio = ref(Fields, u"Municipio");
inline constexpr FieldRef UF = ref(Fields, u"UF");
inline constexpr FieldRef Fax = ref(Fields, u"Fax");
inline constexpr FieldRef Codigo_Convenio = ref(Fields, u"Codigo_Convenio");
inline constexpr FieldRef Codigo_NaturezaOperacao = ref(Fields, u"Codigo_NaturezaOperacao");
inline constexpr FieldRef Codigo_FinalidadeArquivo = ref(Fields, u"Codigo_FinalidadeArquivo");
inline constexpr FieldRef Codigo_IdentificacaoPortaria =
    ref(Fields, u"Codigo_IdentificacaoPortaria");
inline constexpr FieldRef Logradouro = ref(Fields, u"Logradouro");
inline constexpr FieldRef Numero = ref(Fields, u"Numero");
inline constexpr FieldRef Complemento = ref(Fields, u"Complemento");
inline constexpr FieldRef Bairro = ref(Fields, u"Bairro");
inline constexpr FieldRef CEP = ref(Fields, u"CEP");
inline constexpr FieldRef Nome_Contato = ref(Fields, u"Nome_Contato");
inline constexpr FieldRef Telefone = ref(Fields, u"Telefone");
inline constexpr FieldRef Periodo_Fiscal = ref(Fields, u"Periodo_Fiscal");
} // namespace Identificacao
inline const Layout IdentificacaoLayout{DuvNames::Identificacao, Identificacao::Fields, {}};

/// The products typed into DUV: the fields of the fiscal file's record 75.
namespace Produto {
inline constexpr FieldLayout Fields[] = {
    {u"Data_Inicial", FieldType::Date},
    {u"Data_Final", FieldType::Date},
    {u"Codigo_Produto", FieldType::String, 14},
    {u"Codigo_NBM", FieldType::String, 8},
    {u"Descricao", FieldType::String, 53},
    {u"Unidade", FieldType::String, 6},
    {u"Situacao_Tributaria", FieldType::String, 3},
    {u"Aliquota_IPI", FieldType::Float},
    {u"Aliquota_ICMS", FieldType::Float},
    {u"Reducao_Base_Calculo", FieldType::Float},
    {u"Base_Calculo_ICMS_ST", FieldType::Currency},
    {u"Codigo_Anterior", FieldType::String, 14},
    {u"Termo_Final_Utilizacao", FieldType::String, 6},
};
// Read by the inventory tool at these positions (DUV's).
inline constexpr FieldRef Codigo_Produto = ref(Fields, u"Codigo_Produto");
inline constexpr FieldRef Codigo_NBM = ref(Fields, u"Codigo_NBM");
inline constexpr FieldRef Descricao = ref(Fields, u"Descricao");
inline constexpr FieldRef Unidade = ref(Fields, u"Unidade");
inline constexpr FieldRef Codigo_Anterior = ref(Fields, u"Codigo_Anterior");
inline constexpr FieldRef Termo_Final_Utilizacao = ref(Fields, u"Termo_Final_Utilizacao");
} // namespace Produto
inline const Layout ProdutoLayout{DuvNames::Produto, Produto::Fields, {}};

/// The inventory typed into DUV: the fields of the fiscal file's record 74.
namespace Inventario {
inline constexpr FieldLayout Fields[] = {
    {u"Data_Inventario", FieldType::Date},       {u"Codigo_Produto", FieldType::String, 14},
    {u"Quantidade", FieldType::Float},           {u"Valor_Total", FieldType::Currency},
    {u"Codigo_Posse", FieldType::String, 1},     {u"CNPJ_Possuidor", FieldType::String, 14},
    {u"IE_Possuidor", FieldType::String, 14},    {u"UF_Possuidor", FieldType::String, 2},
    {u"Codigo_Tipo_Item", FieldType::String, 1}, {u"Valor_Unitario", FieldType::Currency},
};
// Read by the inventory tool at these positions (DUV's).
inline constexpr FieldRef Codigo_Produto = ref(Fields, u"Codigo_Produto");
inline constexpr FieldRef Quantidade = ref(Fields, u"Quantidade");
inline constexpr FieldRef Codigo_Posse = ref(Fields, u"Codigo_Posse");
inline constexpr FieldRef CNPJ_Possuidor = ref(Fields, u"CNPJ_Possuidor");
inline constexpr FieldRef IE_Possuidor = ref(Fields, u"IE_Possuidor");
inline constexpr FieldRef UF_Possuidor = ref(Fields, u"UF_Possuidor");
inline constexpr FieldRef Codigo_Tipo_Item = ref(Fields, u"Codigo_Tipo_Item");
inline constexpr FieldRef Valor_Unitario = ref(Fields, u"Valor_Unitario");
} // namespace Inventario
inline const Layout InventarioLayout{DuvNames::Inventario, Inventario::Fields, {}};

namespace ApuracaoCreditoImposto {
inline constexpr FieldLayout Fields[] = {
    {u"Periodo_Fiscal", FieldType::String, 6}, {u"Saldo_Credor_PF_Anterior", FieldType::Currency},
    {u"Total_Debitos", FieldType::Currency},   {u"Total_Creditos", FieldType::Currency},
    {u"Saldo_Devedor", FieldType::Currency},   {u"Saldo_Credor_Transportar", FieldType::Currency},
};
/// Read by the repair tool, first row.
inline constexpr FieldRef Saldo_Credor_PF_Anterior = ref(Fields, u"Saldo_Credor_PF_Anterior");
} // namespace ApuracaoCreditoImposto
inline const Layout ApuracaoCreditoImpostoLayout{
    DuvNames::ApuracaoCreditoImposto, ApuracaoCreditoImposto::Fields, {}};

/// Every layout: the data folder's tables (the eight clean tables among
/// them), then a movement folder's.
inline const Layout *const Layouts[] = {
    &ContribuintesLayout, &MovimentoLayout, &VersaoDadosLayout, &ConfiguracaoLayout,
    &CfopLayout,          &GenericoLayout,  &MunicipioLayout,   &MascaraLayout,
    &IdentificacaoLayout, &ProdutoLayout,   &InventarioLayout,  &ApuracaoCreditoImpostoLayout,
};

} // namespace DuvTables
