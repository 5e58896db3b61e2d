#include "LocatePrompts.h"
#include "RepairWindow.h"

#include "Application.h"
#include "ResourceIcons.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char **argv)
{
    Application app(argc, argv, u"Reparador de tabelas DUV - 1.0.1"_s);
    app.setWindowIcon(ResourceIcons::program(u"RecuperaTabelas"_s));
    // The program's folder, where its CFOP.cds and sounds lie.
    const QString pastaPrograma = QDir::cleanPath(QCoreApplication::applicationDirPath());
    RecuperaTabelas::LocatePrompts prompts;
    app.setPrompts(&prompts);
    RecuperaTabelas::TForm1 Form1(prompts, pastaPrograma);
    Form1.show();
    return app.exec();
}
