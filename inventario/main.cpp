/*
 * Starts the program: a start that cannot claim the single instance ends with 0, a failure to
 * choose the folders ends with 1, and otherwise the window runs until the event loop returns.
 */
#include "AboutBox.h"
#include "DesktopOpener.h"
#include "InventoryFolders.h"
#include "SingleInstanceGuard.h"

#include "Application.h"
#include "ErrorReport.h"
#include "QtPrompts.h"

#include <QCommandLineParser>
#include <QDir>

using namespace Qt::Literals::StringLiterals;
using Inventario::TAboutBox;

int main(int argc, char **argv)
{
    Application app(argc, argv, TAboutBox::applicationTitle());
    app.setWindowIcon(TAboutBox::programIcon());
    QtPrompts prompts;
    app.setPrompts(&prompts);

    // DUV's folder read at start, when DUV is not where it installs itself
    // (a demo installation): DUV_Inventario [--pasta-duv PASTA].
    QCommandLineParser parser;
    const QCommandLineOption pastaDuv(u"pasta-duv"_s, u"Pasta do DUV lida ao iniciar."_s,
                                      u"PASTA"_s);
    parser.addOption(pastaDuv);
    parser.process(app);

    SingleInstanceGuard guard(
        SingleInstanceGuard::serverName(app.applicationName(), TAboutBox::oneInstanceIdentifier()));
    if (!TAboutBox::claimSingleInstance(guard, prompts))
        return 0;

    // Declared outside the guarded call because the window needs the result after the lambda has
    // returned.
    InventoryFolders folders;
    if (!ErrorReport::guard(prompts, nullptr, [&folders] {
            folders = InventoryFolders::choose(ProgramLocation::current());
        }))
        return 1;

    DesktopOpener opener;
    // What the window is given is declared before it and so outlives it.
    TAboutBox about(prompts, opener, folders,
                    QDir::cleanPath(QDir::fromNativeSeparators(parser.value(pastaDuv))));
    // Connected before the event loop starts, so a later start can bring this window forward.
    QObject::connect(&guard, &SingleInstanceGuard::activationRequested, &about,
                     &TAboutBox::bringToFront);
    about.show();
    return app.exec();
}
