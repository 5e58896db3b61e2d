// Times the repair in RecuperaTabelas's window, its grids growing as the
// rows are added: the press on "Recuperar o DUV" until the final message.
// Not a test: prints figures. Run under a display or QT_QPA_PLATFORM=offscreen.
//
//   repair_window_bench [MOVEMENTS [DUVFOLDER]]   (default 5000 in a temporary folder)

#include "RepairWindow.h"

#include "Application.h"
#include "DemoInstallation.h"
#include "ScriptedPrompts.h"
#include "TableModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char **argv)
{
    Application app(argc, argv, repair::ui::ProgramTitle);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    const int movements = args.size() > 1 ? args[1].toInt() : 5000;
    QTemporaryDir temporary;
    const QString duv = args.size() > 2 ? args[2] : temporary.filePath(u"DUV"_s);
    if (!QDir(duv).exists(u"Dados"_s)) {
        DemoInstallation::Options options;
        options.movements = movements;
        options.minProducts = options.maxProducts = 2;
        DemoInstallation::write(duv, options);
    }

    ScriptedPrompts prompts;
    repair::ui::TForm1 window(prompts, temporary.path());
    window.show();
    window.BitBtn1->click();
    prompts.answer(QDir(duv).filePath(u"duv.exe"_s));
    window.BitBtn1->click();

    QElapsedTimer clock;
    clock.start();
    window.BitBtn1->click();
    // The repair runs on a worker; its events and its last message come
    // through the event loop.
    while (window.isRepairing())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double ms = clock.nsecsElapsed() / 1e6;
    out << "repair in the window (" << window.dsM()->rowCount() << " period rows, "
        << window.dsC()->rowCount() << " taxpayer rows): " << QString::number(ms, 'f', 1) << " ms"
        << Qt::endl;
    out << "messages: " << prompts.messages().join(u" | "_s).replace(u'\r', u' ') << Qt::endl;
    const QStringList backups = QDir(duv).entryList({u"Dados_antes_da_correcao_*"_s}, QDir::Dirs);
    for (const QString &backup : backups)
        QDir(QDir(duv).filePath(backup)).removeRecursively();
    return 0;
}
