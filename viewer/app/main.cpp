#include "ViewerWindow.h"

#include "Application.h"
#include "FileSystem.h"
#include "QtPrompts.h"
#include "ResourceIcons.h"

#include <QTimer>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char **argv)
{
    Application app(argc, argv, viewer::ui::ProgramTitle);
    app.setWindowIcon(ResourceIcons::program(u"DUVViewer"_s));
    QtPrompts prompts;
    app.setPrompts(&prompts);
    viewer::ui::TForm1 window(prompts);
    window.showMaximized();
    // A file named on the command line (a double-click on an associated
    // file) is opened once the window is up.
    const QStringList args = FileSystem::arguments(argc, argv);
    if (!args.isEmpty()) {
        const QString file = args[0];
        QTimer::singleShot(0, &window, [&window, file] { window.openFile(file); });
    }
    return app.exec();
}
