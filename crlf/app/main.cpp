#include "CrlfWindow.h"

#include "Application.h"
#include "QtPrompts.h"
#include "ResourceIcons.h"

using namespace Qt::Literals::StringLiterals;

int main(int argc, char **argv)
{
    Application app(argc, argv, crlf::ui::ProgramTitle);
    app.setWindowIcon(ResourceIcons::program(u"CRLF"_s));
    QtPrompts prompts;
    app.setPrompts(&prompts);
    crlf::ui::TForm1 window(prompts);
    window.show();
    return app.exec();
}
