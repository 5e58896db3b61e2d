#include "DesktopOpener.h"
#include "InventarioApp.h"
#include "InventoryFolders.h"
#include "SingleInstanceGuard.h"

#include "Application.h"
#include "ErrorReport.h"
#include "QtPrompts.h"

#include <QCommandLineParser>
#include <QDir>

using namespace Qt::Literals::StringLiterals;
using inventario::InventoryFolders;
using inventario::SingleInstanceGuard;
using inventario::ui::DesktopOpener;
using inventario::ui::InventarioApp;

int main(int argc, char **argv)
{
    Application app(argc, argv, InventarioApp::applicationTitle());
    app.setWindowIcon(InventarioApp::programIcon());
    QtPrompts prompts;
    app.setPrompts(&prompts);

    // DUV's folder read at start, when DUV is not where it installs itself
    // (a demo installation): DUV_Inventario [--pasta-duv PASTA].
    QCommandLineParser parser;
    const QCommandLineOption pastaDuv(u"pasta-duv"_s, u"Pasta do DUV lida ao iniciar."_s,
                                      u"PASTA"_s);
    parser.addOption(pastaDuv);
    parser.process(app);

    SingleInstanceGuard guard(SingleInstanceGuard::serverName(
        app.applicationName(), InventarioApp::oneInstanceIdentifier()));
    if (!InventarioApp::claimSingleInstance(guard, prompts))
        return 0;

    InventoryFolders folders;
    if (!ErrorReport::guard(prompts, nullptr, [&folders] {
            folders = InventoryFolders::choose(ProgramLocation::current());
        }))
        return 1;

    DesktopOpener opener;
    InventarioApp program(prompts, opener, folders,
                          QDir::cleanPath(QDir::fromNativeSeparators(parser.value(pastaDuv))));
    QObject::connect(&guard, &SingleInstanceGuard::activationRequested, &program,
                     &InventarioApp::bringToFront);
    program.start();
    return app.exec();
}
