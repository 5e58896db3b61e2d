#include "LocatePrompts.h"
#include "RepairWindow.h"

#include "Application.h"
#include "ProgramLocation.h"
#include "ResourceIcons.h"

using namespace Qt::Literals::StringLiterals;

int main(int argc, char **argv)
{
    Application app(argc, argv, repair::ui::ProgramTitle);
    app.setWindowIcon(ResourceIcons::program(u"RecuperaTabelas"_s));
    // Where its CFOP.cds and sounds lie: beside the program, or in the
    // share folder of a Linux installation.
    const QString pastaPrograma = ProgramLocation::current().shippedFolder;
    repair::ui::LocatePrompts prompts;
    app.setPrompts(&prompts);
    repair::ui::TForm1 Form1(prompts, pastaPrograma);
    Form1.show();
    return app.exec();
}
