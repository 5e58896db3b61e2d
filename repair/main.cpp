#include "LocatePrompts.h"
#include "RepairWindow.h"

#include "Application.h"
#include "ProgramLocation.h"
#include "ResourceIcons.h"

using namespace Qt::Literals::StringLiterals;

int main(int argc, char **argv)
{
    Application app(argc, argv, u"Reparador de tabelas DUV - 1.0.1"_s);
    app.setWindowIcon(ResourceIcons::program(u"RecuperaTabelas"_s));
    // Where its CFOP.cds and sounds lie: beside the program, or in the
    // share folder of a Linux installation.
    const QString pastaPrograma = ProgramLocation::current().shippedFolder;
    RecuperaTabelas::LocatePrompts prompts;
    app.setPrompts(&prompts);
    RecuperaTabelas::TForm1 Form1(prompts, pastaPrograma);
    Form1.show();
    return app.exec();
}
