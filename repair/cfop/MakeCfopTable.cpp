// Writes the repair tool's own CFOP table, the one it puts in place of DUV's
// when the clean copies are of a data version below 15: the fiscal operation
// codes (CFOP) in force since 2003, each with its description and whether it
// is an entry ("E", codes 1 to 3) or an exit ("S", codes 5 to 7).
//
//   make_cfop_table FILE

#include "DemoData.h"
#include "DuvTables.h"
#include "Table.h"

#include <QCoreApplication>
#include <QTextStream>

#include <exception>
#include <iterator>

namespace {

const DemoData::NamedCode Codes[] = {
    {u"1101", u"Compra para industrialização"},
    {u"1102", u"Compra para comercialização"},
    {u"1111", u"Compra para industrialização de mercadoria recebida anteriormente em consignação "
              u"industrial"},
    {u"1113",
     u"Compra para comercialização, de mercadoria recebida anteriormente em consignação mercantil"},
    {u"1151", u"Transferência para industrialização"},
    {u"1152", u"Transferência para comercialização"},
    {u"1201", u"Devolução de venda de produção do estabelecimento"},
    {u"1202", u"Devolução de venda de mercadoria adquirida ou recebida de terceiros"},
    {u"1253", u"Compra de energia elétrica por estabelecimento comercial"},
    {u"1303", u"Aquisição de serviço de comunicação por estabelecimento comercial"},
    {u"1353", u"Aquisição de serviço de transporte por estabelecimento comercial"},
    {u"1401", u"Compra para industrialização em operação com mercadoria sujeita ao regime de "
              u"substituição tributária"},
    {u"1403", u"Compra para comercialização em operação com mercadoria sujeita ao regime de "
              u"substituição tributária"},
    {u"1407", u"Compra de mercadoria para uso ou consumo cuja mercadoria está sujeita ao regime de "
              u"substituição tributária"},
    {u"1411", u"Devolução de venda de mercadoria adquirida ou recebida de terceiros em operação "
              u"com mercadoria sujeita ao regime de substituição tributária"},
    {u"1551", u"Compra de bem para o ativo imobilizado"},
    {u"1556", u"Compra de material para uso ou consumo"},
    {u"1910", u"Entrada de bonificação, doação ou brinde"},
    {u"1949", u"Outra entrada de mercadoria ou prestação de serviço não especificada"},
    {u"2102", u"Compra para comercialização"},
    {u"2202", u"Devolução de venda de mercadoria adquirida ou recebida de terceiros"},
    {u"2403", u"Compra para comercialização em operação com mercadoria sujeita ao regime de "
              u"substituição tributária"},
    {u"2556", u"Compra de material para uso ou consumo"},
    {u"2949", u"Outra entrada de mercadoria ou prestação de serviço não especificada"},
    {u"3102", u"Compra para comercialização"},
    {u"5101", u"Venda de produção do estabelecimento"},
    {u"5102", u"Venda de mercadoria adquirida ou recebida de terceiros"},
    {u"5152", u"Transferência de mercadoria adquirida ou recebida de terceiros"},
    {u"5202", u"Devolução de compra para comercialização"},
    {u"5401", u"Venda de produção do estabelecimento em operação com produto sujeito ao regime de "
              u"substituição tributária, na condição de contribuinte substituto"},
    {u"5403",
     u"Venda de mercadoria adquirida ou recebida de terceiros em operação com mercadoria sujeita "
     u"ao regime de substituição tributária, na condição de contribuinte substituto"},
    {u"5405",
     u"Venda de mercadoria adquirida ou recebida de terceiros em operação com mercadoria sujeita "
     u"ao regime de substituição tributária, na condição de contribuinte substituído"},
    {u"5411", u"Devolução de compra para comercialização em operação com mercadoria sujeita ao "
              u"regime de substituição tributária"},
    {u"5910", u"Remessa em bonificação, doação ou brinde"},
    {u"5915", u"Remessa de mercadoria ou bem para conserto ou reparo"},
    {u"5927", u"Lançamento efetuado a título de baixa de estoque decorrente de perda, roubo ou "
              u"deterioração"},
    {u"5929",
     u"Lançamento efetuado em decorrência de emissão de documento fiscal relativo a operação ou "
     u"prestação também registrada em equipamento Emissor de Cupom Fiscal - ECF"},
    {u"5949", u"Outra saída de mercadoria ou prestação de serviço não especificado"},
    {u"6102", u"Venda de mercadoria adquirida ou recebida de terceiros"},
    {u"6202", u"Devolução de compra para comercialização"},
    {u"6403",
     u"Venda de mercadoria adquirida ou recebida de terceiros em operação com mercadoria sujeita "
     u"ao regime de substituição tributária, na condição de contribuinte substituto"},
    {u"6949", u"Outra saída de mercadoria ou prestação de serviço não especificado"},
    {u"7102", u"Venda de mercadoria adquirida ou recebida de terceiros"},
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (app.arguments().size() != 2) {
        err << "Uso: make_cfop_table ARQUIVO\n";
        return 2;
    }
    try {
        // DUV's own layout of the table, with its primary key on CFOP.
        Table table = DuvTables::newTable(DuvTables::CfopLayout);
        table.addIndex(DuvTables::indexDef(DuvTables::CfopLayout));
        for (const DemoData::NamedCode &cfop : Codes)
            DuvTables::appendCfop(table, QString::fromUtf16(cfop.code),
                                  QString::fromUtf16(cfop.text));
        table.saveToFile(app.arguments().at(1));
    } catch (const std::exception &error) {
        err << QString::fromUtf8(error.what()) << '\n';
        return 1;
    }
    return 0;
}
