#include "DemoData.h"

#include <iterator>

namespace DemoData {

namespace {

// Catalog 0: groceries.
const Product Groceries[] = {
    {u"Arroz agulhinha tipo 1", u"PCT", u"10063021", 12.90, false, false},
    {u"Feijão carioca tipo 1", u"PCT", u"07133319", 7.45, false, false},
    {u"Açúcar cristal", u"PCT", u"17019900", 9.80, false, false},
    {u"Café torrado e moído", u"PCT", u"09012100", 6.35, false, false},
    {u"Óleo de soja refinado 900 ml", u"UN", u"15079011", 3.49, false, false},
    {u"Leite longa vida integral 1 L", u"UN", u"04012010", 1.89, false, false},
    {u"Macarrão espaguete com ovos 500 g", u"PCT", u"19021900", 1.75, false, false},
    {u"Farinha de mandioca torrada 1 kg", u"PCT", u"11062000", 3.20, false, false},
    {u"Sal refinado iodado 1 kg", u"PCT", u"25010020", 0.89, false, false},
    {u"Fubá de milho mimoso 1 kg", u"PCT", u"11022000", 1.45, false, false},
    {u"Molho de tomate tradicional 340 g", u"UN", u"21032010", 1.29, false, false},
    {u"Extrato de tomate 140 g", u"UN", u"20029090", 0.99, false, false},
    {u"Achocolatado em pó 400 g", u"UN", u"18069000", 3.95, false, false},
    {u"Biscoito recheado chocolate 140 g", u"PCT", u"19053100", 1.15, false, false},
    {u"Margarina com sal 500 g", u"UN", u"15171000", 2.79, false, false},
    {u"Refrigerante guaraná 2 L", u"UN", u"22021000", 2.99, false, true},
    {u"Água mineral sem gás 500 ml", u"UN", u"22011000", 0.75, false, true},
    {u"Cerveja pilsen lata 350 ml", u"UN", u"22030000", 1.39, false, true},
    {u"Sabão em pó 1 kg", u"CX", u"34022000", 5.60, false, false},
    {u"Detergente líquido neutro 500 ml", u"UN", u"34022000", 1.10, false, false},
    {u"Papel higiênico folha dupla c/ 4", u"PCT", u"48181000", 2.85, false, false},
    {u"Creme dental 90 g", u"UN", u"33061000", 1.99, false, false},
    {u"Sabonete glicerinado 90 g", u"UN", u"34011190", 0.85, false, false},
    {u"Amaciante de roupas 2 L", u"UN", u"38099190", 4.40, false, false},
    {u"Queijo muçarela fatiado", u"KG", u"04061010", 14.90, true, false},
    {u"Presunto cozido fatiado", u"KG", u"16024900", 11.50, true, false},
    {u"Carne bovina acém", u"KG", u"02013000", 9.98, true, false},
    {u"Frango congelado inteiro", u"KG", u"02071200", 3.89, true, false},
    {u"Linguiça toscana", u"KG", u"16010000", 7.90, true, false},
    {u"Pão francês", u"KG", u"19059090", 4.80, true, false},
};
const char16_t *const GroceryBrands[] = {u"Nordestino", u"Agreste", u"Boa Safra",    u"Três Marias",
                                         u"Ipê",        u"Sabiá",   u"Serra Talhada"};

// Catalog 1: building materials.
const Product Building[] = {
    {u"Cimento CP II-E-32 50 kg", u"SC", u"25232910", 17.50, false, false},
    {u"Argamassa colante AC-I 20 kg", u"SC", u"32149000", 6.90, false, false},
    {u"Cal hidratada CH-III 20 kg", u"SC", u"25222000", 5.40, false, false},
    {u"Tijolo cerâmico 8 furos", u"MIL", u"69041000", 280.00, false, false},
    {u"Telha cerâmica colonial", u"MIL", u"69051000", 690.00, false, false},
    {u"Vergalhão CA-50 10 mm barra 12 m", u"BR", u"72142000", 21.30, false, false},
    {u"Arame recozido 18 BWG", u"KG", u"72171010", 6.80, true, false},
    {u"Prego com cabeça 18 x 27", u"KG", u"73170090", 7.20, true, false},
    {u"Tinta acrílica fosca branca 18 L", u"LT", u"32091010", 129.90, false, false},
    {u"Massa corrida PVA 25 kg", u"LT", u"32141010", 38.50, false, false},
    {u"Tubo de PVC soldável 25 mm 6 m", u"BR", u"39172300", 9.90, false, false},
    {u"Joelho 90° PVC soldável 25 mm", u"UN", u"39174090", 0.45, false, false},
    {u"Registro de gaveta 3/4\"", u"UN", u"84818093", 24.90, false, false},
    {u"Caixa d'água de polietileno 500 L", u"UN", u"39251000", 189.00, false, false},
    {u"Fio de cobre flexível 2,5 mm²", u"RL", u"85444900", 79.00, false, false},
    {u"Disjuntor monopolar 20 A", u"UN", u"85362000", 8.50, false, false},
    {u"Piso cerâmico 45 x 45 PEI 4", u"M2", u"69089000", 14.90, true, false},
    {u"Areia média lavada", u"M3", u"25059000", 42.00, true, false},
    {u"Brita nº 1", u"M3", u"25171000", 55.00, true, false},
    {u"Porta de madeira almofadada 0,80 m", u"UN", u"44182000", 159.00, false, false},
};
const char16_t *const BuildingFinishes[] = {u"Votoran", u"Planalto", u"Tocantins", u"Anhanguera",
                                            u"Araguaia"};

// Catalog 2: auto parts.
const Product AutoParts[] = {
    {u"Pastilha de freio dianteira", u"JG", u"68132000", 38.90, false, true},
    {u"Disco de freio ventilado", u"UN", u"87083090", 89.00, false, true},
    {u"Filtro de óleo lubrificante", u"UN", u"84212300", 12.50, false, true},
    {u"Filtro de ar do motor", u"UN", u"84213100", 18.90, false, true},
    {u"Vela de ignição", u"UN", u"85111000", 9.80, false, true},
    {u"Correia dentada do comando", u"UN", u"40103100", 54.00, false, true},
    {u"Amortecedor dianteiro", u"UN", u"87088000", 119.00, false, true},
    {u"Óleo de motor 15W40 1 L", u"LT", u"27101932", 11.90, false, true},
    {u"Fluido de freio DOT 4 500 ml", u"UN", u"38190000", 14.50, false, true},
    {u"Lâmpada halógena H4 12 V", u"UN", u"85392110", 16.00, false, true},
    {u"Bateria 60 Ah", u"UN", u"85071010", 229.00, false, true},
    {u"Palheta do limpador de para-brisa", u"PR", u"85129000", 22.00, false, true},
    {u"Junta do cabeçote", u"UN", u"84849000", 47.00, false, true},
    {u"Bomba d'água", u"UN", u"84133090", 79.90, false, true},
    {u"Kit embreagem", u"JG", u"87089300", 349.00, false, true},
    {u"Terminal de direção", u"UN", u"87089490", 31.00, false, true},
};
const char16_t *const CarMakes[] = {u"Gol 1.0", u"Uno Mille", u"Corsa",  u"Palio",
                                    u"Fiesta",  u"Celta",     u"Saveiro"};

// Catalog 3: pharmacy.
const Product Pharmacy[] = {
    {u"Dipirona sódica 500 mg c/ 10 comp.", u"CX", u"30049099", 2.90, false, true},
    {u"Paracetamol 750 mg c/ 20 comp.", u"CX", u"30049099", 4.50, false, true},
    {u"Ibuprofeno 600 mg c/ 10 comp.", u"CX", u"30049099", 6.30, false, true},
    {u"Amoxicilina 500 mg c/ 21 cáps.", u"CX", u"30041012", 14.80, false, true},
    {u"Omeprazol 20 mg c/ 28 cáps.", u"CX", u"30049099", 9.90, false, true},
    {u"Soro fisiológico 0,9% 500 ml", u"FR", u"30049099", 3.40, false, true},
    {u"Vitamina C efervescente c/ 10", u"TB", u"30045090", 7.60, false, true},
    {u"Xarope expectorante 120 ml", u"FR", u"30049099", 11.20, false, true},
    {u"Fralda descartável G c/ 30", u"PCT", u"96190000", 24.90, false, true},
    {u"Protetor solar FPS 30 120 ml", u"UN", u"33049910", 29.90, false, true},
    {u"Álcool etílico 70% 1 L", u"UN", u"22089000", 4.20, false, false},
    {u"Algodão hidrófilo 50 g", u"PCT", u"30059090", 1.80, false, true},
    {u"Esparadrapo 10 cm x 4,5 m", u"UN", u"30051090", 3.70, false, true},
    {u"Termômetro clínico digital", u"UN", u"90251190", 12.90, false, false},
    {u"Shampoo anticaspa 200 ml", u"UN", u"33051000", 13.50, false, true},
};
const char16_t *const PharmacyMakers[] = {u"genérico", u"Medley", u"EMS", u"Neo Química", u"Teuto"};

// Catalog 4: shoes and clothing.
const Product Clothing[] = {
    {u"Calça jeans masculina", u"UN", u"62034200", 49.90, false, false},
    {u"Calça jeans feminina", u"UN", u"62046200", 54.90, false, false},
    {u"Camisa polo masculina", u"UN", u"61051000", 29.90, false, false},
    {u"Camiseta de algodão estampada", u"UN", u"61091000", 14.90, false, false},
    {u"Vestido de malha", u"UN", u"61044200", 39.90, false, false},
    {u"Bermuda de sarja", u"UN", u"62034200", 34.90, false, false},
    {u"Tênis de corrida", u"PR", u"64041100", 89.90, false, false},
    {u"Sandália de couro feminina", u"PR", u"64035900", 44.90, false, false},
    {u"Chinelo de borracha", u"PR", u"64022000", 6.90, false, false},
    {u"Sapato social masculino", u"PR", u"64035900", 99.00, false, false},
    {u"Bota de couro cano médio", u"PR", u"64039100", 129.00, false, false},
    {u"Meia soquete c/ 3 pares", u"PCT", u"61159500", 9.90, false, false},
    {u"Cueca boxer de algodão", u"UN", u"61071100", 8.90, false, false},
    {u"Pijama infantil", u"UN", u"61083100", 24.90, false, false},
    {u"Jaqueta de náilon", u"UN", u"62019300", 79.90, false, false},
};
const char16_t *const Sizes[] = {u"tam. P", u"tam. M", u"tam. G", u"tam. GG",
                                 u"nº 36",  u"nº 38",  u"nº 40",  u"nº 42"};

} // namespace

const Catalog Catalogs[] = {
    {Groceries, int(std::size(Groceries)), GroceryBrands, int(std::size(GroceryBrands))},
    {Building, int(std::size(Building)), BuildingFinishes, int(std::size(BuildingFinishes))},
    {AutoParts, int(std::size(AutoParts)), CarMakes, int(std::size(CarMakes))},
    {Pharmacy, int(std::size(Pharmacy)), PharmacyMakers, int(std::size(PharmacyMakers))},
    {Clothing, int(std::size(Clothing)), Sizes, int(std::size(Sizes))},
};
const int CatalogCount = int(std::size(Catalogs));

const Business Businesses[] = {
    {u"Supermercado Bom Preço Ltda", u"bompreco.com.br", 0},
    {u"Materiais de Construção Araújo Ltda", u"araujomateriais.com.br", 1},
    {u"Auto Peças Irmãos Gonçalves Ltda", u"irmaosgoncalves.com.br", 2},
    {u"Drogaria Santa Luzia Ltda", u"drogariasantaluzia.com.br", 3},
    {u"SUPERMERCADO CENTRAL LTDA", u"supercentral.com.br", 0},
    {u"Calçados e Confecções Estrela Ltda", u"estrelamodas.com.br", 4},
    {u"Mercearia São Judas Tadeu ME", u"mercearia-sjt.com.br", 0},
    {u"Casa do Construtor Recife Ltda", u"casadoconstrutor-pe.com.br", 1},
    {u"Farmácia Nossa Senhora Aparecida", u"farmacianossasenhora.com.br", 3},
    {u"Mecânica e Peças Ipê Ltda ME", u"pecasipe.com.br", 2},
    {u"Distribuidora de Alimentos Agreste", u"daagreste.com.br", 0},
    {u"Loja Três Corações Modas ME", u"trescoracoes.com.br", 4},
};
const int BusinessCount = int(std::size(Businesses));

const Business AwkwardBusinesses[3] = {
    {u"Açougue e Mercearia União Ltda", u"acougueuniao.com.br", 0},
    {u"Bazar São Sebastião ME", u"bazarsaosebastiao.com.br", 4},
    {u"Comercial Ipiranga de Ferragens", u"ipirangaferragens.com.br", 1},
};

const Town Towns[] = {
    {u"Recife", 2611606, 50000, 81},
    {u"Jaboatão dos Guararapes", 2607901, 54000, 81},
    {u"Olinda", 2609600, 53000, 81},
    {u"Caruaru", 2604106, 55000, 81},
    {u"Petrolina", 2611101, 56300, 87},
    {u"Paulista", 2610707, 53400, 81},
    {u"Cabo de Santo Agostinho", 2602902, 54500, 81},
    {u"Camaragibe", 2603454, 54750, 81},
    {u"Garanhuns", 2606002, 55290, 87},
    {u"Vitória de Santo Antão", 2616407, 55600, 81},
    {u"Igarassu", 2606804, 53600, 81},
    {u"São Lourenço da Mata", 2613701, 54700, 81},
    {u"Santa Cruz do Capibaribe", 2612208, 55190, 81},
    {u"Abreu e Lima", 2600054, 53500, 81},
    {u"Serra Talhada", 2613909, 56900, 87},
};
const int TownCount = int(std::size(Towns));

const char16_t *const People[] = {
    u"José Antônio da Silva",      u"Maria Aparecida Gonçalves", u"João Batista Araújo",
    u"Antônia Ribeiro Lôbo",       u"Sebastião Ferreira Néto",   u"Conceição de Fátima Moraes",
    u"Luís Cláudio Peçanha",       u"Márcia Simões Brandão",     u"Raimundo Nonato Conceição",
    u"Francisca Helena Guimarães", u"Vânia Lúcia Assunção",      u"Joaquim Inácio Camargo",
};
const int PeopleCount = int(std::size(People));

const char16_t *const Streets[] = {
    u"Avenida Conde da Boa Vista",
    u"Rua 24 de Outubro",
    u"Avenida Agamenon Magalhães",
    u"Rua São Sebastião",
    u"Avenida Boa Viagem",
    u"Rua Professor Lázaro Costa",
    u"Rua da Aurora",
    u"Rua Barão do Rio Branco",
    u"Rua Tiradentes",
    u"Avenida Presidente Vargas",
    u"Rua Floriano Peixoto",
    u"Praça do Derby",
};
const int StreetCount = int(std::size(Streets));

const char16_t *const Districts[] = {
    u"Boa Viagem", u"Casa Amarela", u"Espinheiro", u"Graças",     u"Vila Nova",   u"Centro",
    u"Madalena",   u"Afogados",     u"Torre",      u"Casa Forte", u"Imbiribeira", u"Derby",
};
const int DistrictCount = int(std::size(Districts));

const char16_t *const Complements[] = {
    u"", u"Bloco B",      u"Sala 3", u"Galpão 2", u"Loja 1",
    u"", u"Qd. 4 Lt. 17", u"Térreo", u"",         u"Box 21",
};
const int ComplementCount = int(std::size(Complements));

const char16_t *const DemoCfops[] = {
    u"1102", u"1202", u"1403", u"1556", u"2102", u"2403",
    u"5102", u"5202", u"5405", u"5929", u"5949", u"6102",
};
const int DemoCfopCount = int(std::size(DemoCfops));

const GenericRow GenericRows[] = {
    {u"CONVENIO", u"1", u"Convênio 57/95 na versão do Convênio 31/99"},
    {u"CONVENIO", u"2", u"Convênio 57/95 na versão do Convênio 69/02 e 142/02"},
    {u"CONVENIO", u"3", u"Convênio 57/95 com as alterações vigentes"},
    {u"NATUREZA", u"1", u"Interestaduais - somente operações sujeitas à substituição tributária"},
    {u"NATUREZA", u"2", u"Interestaduais - operações com ou sem substituição tributária"},
    {u"NATUREZA", u"3", u"Totalidade das operações do informante"},
    {u"FINALIDADE", u"1", u"Normal"},
    {u"FINALIDADE", u"2", u"Retificação total de arquivo"},
    {u"FINALIDADE", u"3", u"Retificação aditiva de arquivo"},
    {u"FINALIDADE", u"5", u"Desfazimento"},
    {u"POSSE", u"1", u"Mercadorias de propriedade do informante e em seu poder"},
    {u"POSSE", u"2", u"Mercadorias de propriedade do informante em poder de terceiros"},
    {u"POSSE", u"3", u"Mercadorias de propriedade de terceiros em poder do informante"},
    {u"TIPOITEM", u"1", u"Mercadoria para revenda"},
    {u"TIPOITEM", u"2", u"Matéria-prima"},
    {u"TIPOITEM", u"3", u"Material de embalagem"},
    {u"TIPOITEM", u"4", u"Produto em elaboração"},
    {u"TIPOITEM", u"5", u"Produto acabado"},
    {u"UNIDADE", u"UN", u"Unidade"},
    {u"UNIDADE", u"KG", u"Quilograma"},
    {u"UNIDADE", u"CX", u"Caixa"},
    {u"UNIDADE", u"PCT", u"Pacote"},
    {u"UNIDADE", u"SC", u"Saco"},
    {u"UNIDADE", u"M2", u"Metro quadrado"},
    {u"UNIDADE", u"M3", u"Metro cúbico"},
};
const int GenericRowCount = int(std::size(GenericRows));

const NamedCode Masks[] = {
    {u"CNPJ", u"99.999.999/9999-99;0;_"},
    {u"CPF", u"999.999.999-99;0;_"},
    {u"CEP", u"99999-999;0;_"},
    {u"TELEFONE", u"(99)9999-9999;0;_"},
    {u"PERIODO", u"!99/9999;0;_"},
    {u"DATA", u"!99/99/9999;1;_"},
    {u"INSCRICAO", u"99.999.999999-9;0;_"},
};
const int MaskCount = int(std::size(Masks));

} // namespace DemoData
