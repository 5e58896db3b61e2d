#include "Commands.h"

using namespace Qt::Literals::StringLiterals;

const QList<CommandEntry> &commands()
{
    static const QList<CommandEntry> table = {
        {u"crlf"_s,
         {u"crlf ARQUIVO..."_s},
         u"Confere os fins de linha e grava cópias com CR LF, como o CRLF"_s,
         u"Para cada ARQUIVO, lista as linhas que não terminam em CR LF e grava ao lado\n"
         u"a cópia corrigida \"CorrigeCRLF_ARQUIVO\", como a janela do CRLF."_s,
         {},
         crlfCommand},
        {u"cds"_s,
         {u"cds dump ARQUIVO [--json]"_s, u"cds convert ENTRADA SAIDA"_s},
         u"Mostra ou converte um arquivo de tabela do DUV (.cds, binário ou XML)"_s,
         u"dump mostra os campos, os índices e as linhas da tabela, como o DUV a vê.\n"
         u"convert lê a tabela em qualquer das formas e grava na forma que a extensão\n"
         u"da SAIDA indica (.xml: XML; as outras: binário)."_s,
         {QCommandLineOption(u"json"_s, u"dump em JSON"_s)},
         cdsCommand},
        {u"demo"_s,
         {u"demo PASTA [--casos-dificeis] [--movimentos N]"_s},
         u"Grava uma instalação de demonstração do DUV"_s,
         u"Grava em PASTA um DUV de demonstração (PASTA/duv.exe, PASTA/Dados) e lista\n"
         u"os seus movimentos. Recusa uma pasta que já tem \"Dados\"."_s,
         {QCommandLineOption(u"casos-dificeis"_s,
                             u"acrescenta os casos difíceis das pastas reais"_s),
          QCommandLineOption(u"movimentos"_s,
                             u"N movimentos pequenos, de contribuintes com um a três períodos cada "
                             u"(de 1 a 100000)"_s,
                             u"N"_s)},
         demoCommand},
        {u"inventario"_s,
         {u"inventario gerar PASTA_DUV IE PERIODO DATA MES ANO [--programa PASTA] "
          u"[--out ARQUIVO] [--reimportar]"_s,
          u"inventario imprimir PASTA_DUV IE PERIODO [--programa PASTA] [--out ARQUIVO] "
          u"[--reimportar]"_s,
          u"inventario livro PASTA_DUV IE PERIODO [--data DD/MM/AAAA] [--programa PASTA] "
          u"[--out ARQUIVO] [--reimportar]"_s,
          u"inventario importar PASTA_DUV IE PERIODO ARQUIVO.csv [--programa PASTA] "
          u"[--colunas MAPA] [--separador S] [--decimal M] [--tipo N] [--substituir] "
          u"[--tudo-ou-nada] [--zeros-a-esquerda gravar|fora]"_s,
          u"inventario exportar PASTA_DUV IE PERIODO [--programa PASTA] [--out ARQUIVO]"_s,
          u"inventario totais PASTA_DUV IE PERIODO [--programa PASTA] [--reimportar]"_s,
          u"inventario copiar PASTA_DUV IE PERIODO --de IE PERIODO [--programa PASTA] "
          u"[--substituir] [--zerar] [--tudo-ou-nada]"_s},
         u"Gera o arquivo texto ou a impressão do inventário de um movimento, ou importa e "
         u"exporta os seus itens em planilha CSV, como o DUV_Inventario"_s,
         u"Abre o movimento IE / PERIODO (MMAAAA) do DUV em PASTA_DUV como o\n"
         u"DUV_Inventario (na primeira vez, cria o inventário e importa os produtos).\n"
         u"gerar: grava o arquivo texto da DATA do inventário (DD/MM/AAAA), mês MES do\n"
         u"ano ANO (em PASTA/TXT); antes, lista na saída de erros o que faria a validação\n"
         u"recusar o arquivo ou convém saber (itens que não passam na conferência, sem\n"
         u"tipo, em posse de terceiros no DUV, período diferente do movimento) e grava\n"
         u"assim mesmo; depois, mostra a contagem de erros e avisos da conferência do\n"
         u"arquivo gravado. imprimir: grava a tabela de itens como o botão\n"
         u"\"Imprimir Tabela\" (PASTA/htmlfile.html), sem abrir o navegador.\n"
         u"livro: grava o Registro de Inventário em páginas A4 como o botão \"Imprimir\n"
         u"Livro de Inventário\" (PASTA/livro_inventario.html), na data --data (se\n"
         u"omitida, 31/12 do ano anterior ao PERIODO).\n"
         u"importar: lê os itens da planilha ARQUIVO.csv (separada por ; , ou tabulação,\n"
         u"Windows-1252 ou UTF-8), confere cada linha como o inventário e só então grava:\n"
         u"as linhas recusadas e as alteradas saem como LINHA:COLUNA: mensagem, depois o\n"
         u"resumo. Sai com 0 se todas as linhas entraram, 1 se houve linhas recusadas (as\n"
         u"boas são gravadas, salvo com --tudo-ou-nada) e 2 se o arquivo não pôde ser lido\n"
         u"ou se códigos novos só diferem de outros pelos zeros à esquerda (nada é gravado\n"
         u"sem --zeros-a-esquerda).\n"
         u"exportar: grava os itens em planilha CSV (; e vírgula decimal, Windows-1252),\n"
         u"em PASTA/TXT/IE_AAAAMM_Inventario.csv se --out for omitido.\n"
         u"totais: mostra o número de itens e o valor total do inventário, no todo e por\n"
         u"tipo de item, como o arquivo texto os terá (gerar mostra o total ao final).\n"
         u"copiar: copia os itens do inventário de outro movimento (--de IE PERIODO, que\n"
         u"tenha inventário em PASTA/Dados), conferidos como os da planilha; --zerar põe\n"
         u"quantidade e valor em zero para contar de novo. Sai como importar.\n"
         u"Um movimento aberto em outro programa é recusado. Se a primeira importação\n"
         u"do movimento não foi concluída, os comandos param; --reimportar a faz de novo."_s,
         {QCommandLineOption(u"programa"_s,
                             u"pasta do programa, com \"Dados\" e \"TXT\" (se omitida, a que o "
                             u"DUV_Inventario usaria: a do duvtool ou, se instalado, a pasta de "
                             u"dados do usuário)"_s,
                             u"PASTA"_s),
          QCommandLineOption(u"out"_s, u"arquivo a gravar (em PASTA se omitido)"_s, u"ARQUIVO"_s),
          QCommandLineOption(u"data"_s,
                             u"livro: a data do inventário (se omitida, 31/12 do ano anterior ao "
                             u"período)"_s,
                             u"DD/MM/AAAA"_s),
          QCommandLineOption(u"reimportar"_s,
                             u"importa de novo os produtos do DUV se a importação não foi "
                             u"concluída (apaga os itens já gravados no inventário)"_s),
          QCommandLineOption(u"colunas"_s,
                             u"importar: as colunas do arquivo (a partir de 1, ou o nome no "
                             u"cabeçalho) de cada campo, como \"codigo=1,descricao=2,tipo=3,"
                             u"unidade=4,quantidade=5,valor=6\"; o que faltar vem do cabeçalho"_s,
                             u"MAPA"_s),
          QCommandLineOption(u"substituir"_s,
                             u"importar: um código que o inventário já tem é substituído (se "
                             u"omitido, a linha do arquivo é ignorada)"_s),
          QCommandLineOption(u"de"_s, u"copiar: o movimento de onde vêm os itens, \"IE PERIODO\""_s,
                             u"IE PERIODO"_s),
          QCommandLineOption(u"zerar"_s,
                             u"copiar: quantidades e valores em zero, para contar de novo (os "
                             u"itens são conferidos quando editados)"_s),
          QCommandLineOption(u"tudo-ou-nada"_s,
                             u"importar: se alguma linha for recusada, nada é gravado"_s),
          QCommandLineOption(u"separador"_s,
                             u"importar: o separador das colunas, ponto-e-virgula, virgula ou tab "
                             u"(se omitido, o que o arquivo usa)"_s,
                             u"S"_s),
          QCommandLineOption(u"decimal"_s,
                             u"importar: a marca decimal dos números, virgula (1.234,56) ou ponto "
                             u"(1,234.56) (se omitida, a que os valores da coluna mostram)"_s,
                             u"M"_s),
          QCommandLineOption(u"tipo"_s,
                             u"importar: o tipo do item (1 a 6) de todas as linhas, para uma "
                             u"lista sem a coluna do tipo"_s,
                             u"N"_s),
          QCommandLineOption(u"zeros-a-esquerda"_s,
                             u"importar: um código novo que só difere de outro pelos zeros à "
                             u"esquerda (\"1\" e \"000001\") é gravado (gravar) ou deixado de "
                             u"fora (fora); se omitido, nada é gravado"_s,
                             u"gravar|fora"_s)},
         inventarioCommand},
        {u"layout"_s,
         {u"layout"_s},
         u"Mostra a tabela de layout do DUVViewer"_s,
         u"Escreve a tabela de layout embutida no DUVViewer separada por tabulações,\n"
         u"o cabeçalho primeiro e um valor nulo como \\N."_s,
         {},
         layoutCommand},
        {u"locate"_s,
         {u"locate ARQUIVO LINHA COLUNA [TECLA]"_s},
         u"Localiza o campo sob o cursor, como o DUVViewer"_s,
         u"Roda a localização de campos do DUVViewer com o cursor na LINHA (a partir de\n"
         u"1) do ARQUIVO, depois de COLUNA caracteres, e a TECLA (código de tecla do\n"
         u"Windows: 35 End, o padrão; 39 Seta para a direita; ...). Escreve os quatro\n"
         u"textos da barra de status e, se seleciona, \"início tamanho\"."_s,
         {},
         locateCommand},
        {u"repair"_s,
         {u"repair PASTA_DUV [--programa PASTA]"_s},
         u"Recupera as tabelas do DUV a partir das cópias limpas, como o RecuperaTabelas"_s,
         u"Com o DUV fechado, põe as cópias limpas de \"cdsLimpos\" no lugar das tabelas\n"
         u"do DUV em PASTA_DUV (as atuais copiadas antes para uma pasta datada ao lado\n"
         u"de \"Dados\") e refaz as listas de contribuintes e de períodos, como o\n"
         u"RecuperaTabelas. As mensagens saem na saída padrão. Sai com 1 se houve\n"
         u"pastas que não carregaram e com 2 se a recuperação parou (também quando\n"
         u"outra recuperação da mesma pasta está em andamento: nada é alterado)."_s,
         {QCommandLineOption(u"programa"_s,
                             u"pasta com a tabela de CFOP do programa (se omitida, a instalada "
                             u"com o duvtool)"_s,
                             u"PASTA"_s)},
         repairCommand},
        {u"validar"_s,
         {u"validar ARQUIVO [--json]"_s},
         u"Confere o arquivo texto inteiro contra o layout, como o Validar do DUVViewer"_s,
         u"Escreve uma ocorrência por linha, LINHA:PRIMEIRA-ÚLTIMA: gravidade: campo:\n"
         u"mensagem (com --json, uma lista JSON com essas chaves, e o resumo na saída de\n"
         u"erro), e o resumo \"N erros, M avisos em L linhas\". Sai com 0 sem erros, 1 com\n"
         u"erros e 2 se o arquivo não pode ser lido. No JSON, \"rule\" é o código da regra\n"
         u"(a lista está em \"Ajuda > Regras da validação\" do DUVViewer) e \"otherLine\",\n"
         u"a linha do outro registro de uma ocorrência sobre dois registros."_s,
         {QCommandLineOption(u"json"_s, u"ocorrências em JSON"_s)},
         validarCommand},
    };
    return table;
}
