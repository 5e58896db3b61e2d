#include "Commands.h"
#include "Console.h"

#include "DemoInstallation.h"

#include <QCommandLineParser>
#include <QDir>

using namespace Qt::Literals::StringLiterals;

// Writes the demo installation into DIR (the DUV folder, which then holds
// "duv.exe" and "Dados") and lists its movements.
int demoCommand(const QCommandLineParser &args, Console &console)
{
    const QStringList folders = args.positionalArguments();
    if (folders.size() > 1)
        throw UsageError{u"Informe uma só pasta."_s};
    const QString folder = folderArgument(folders.value(0));
    if (folder.isEmpty())
        throw UsageError{u"Informe a pasta do DUV a criar."_s};
    DemoInstallation::Options options;
    options.awkwardCases = args.isSet(u"casos-dificeis"_s);
    if (args.isSet(u"movimentos"_s)) {
        // Many small movement folders, of taxpayers with one to three
        // periods each, for the repair tool's benchmark.
        bool ok = false;
        const int movements = args.value(u"movimentos"_s).toInt(&ok);
        if (!ok || movements < 1 || movements > 100000)
            throw UsageError{u"Número de movimentos inválido (de 1 a 100000)."_s};
        options.movements = movements;
        options.minProducts = options.maxProducts = 2;
    }

    const DemoInstallation::Summary summary = DemoInstallation::write(folder, options);
    console.line(u"Instalação de demonstração do DUV gravada em %1"_s.arg(
        QDir::toNativeSeparators(QDir(folder).absolutePath())));
    console.line(u"%1 contribuintes, %2 movimentos:"_s.arg(summary.taxpayerRows)
                     .arg(summary.movements.size()));
    for (const DemoInstallation::Movement &m : summary.movements) {
        console.line(u"  %1  %2/%3  %4  (%5 produtos, %6 no inventário)"_s.arg(
            u'"' + m.folderName + u'"', m.period.left(2), m.period.mid(2), m.taxpayerName,
            QString::number(m.products), QString::number(m.inventoryRows)));
    }
    return 0;
}
