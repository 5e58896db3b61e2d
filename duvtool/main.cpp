#include "Commands.h"
#include "Console.h"

#include "DuvError.h"

#include <QCoreApplication>

#include <iterator>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr CommandEntry Commands[] = {
    {"crlf", "crlf ARQUIVO...", crlfCommand},
    {"cds", "cds dump ARQUIVO [--json] | cds convert ENTRADA SAIDA", cdsCommand},
    {"demo", "demo PASTA [--casos-dificeis] [--movimentos N]", demoCommand},
    {"inventario",
     "inventario gerar PASTA_DUV IE PERIODO DATA MES ANO [--programa PASTA] [--out ARQUIVO]",
     inventarioCommand},
    {"layout", "layout", layoutCommand},
    {"locate", "locate ARQUIVO LINHA COLUNA [TECLA]", locateCommand},
    {"repair", "repair PASTA_DUV [--programa PASTA]", repairCommand},
};

void printUsage(Console &console)
{
    console.err() << "Uso: duvtool COMANDO [ARGUMENTOS]\nComandos:\n";
    for (const CommandEntry &command : Commands)
        console.err() << "  duvtool " << command.usage << '\n';
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Console console;
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        printUsage(console);
        return 2;
    }
    for (const CommandEntry &command : Commands) {
        if (args.first() != QLatin1StringView(command.name))
            continue;
        try {
            return command.run(args.mid(1), console);
        } catch (const UsageError &error) {
            console.err() << error.message << '\n' << "Uso: duvtool " << command.usage << '\n';
            return 2;
        } catch (const std::exception &error) {
            console.out().flush();
            console.err() << QString::fromUtf8(error.what()) << '\n';
            return 1;
        }
    }
    console.err() << u"Comando desconhecido: %1"_s.arg(args.first()) << '\n';
    printUsage(console);
    return 2;
}
