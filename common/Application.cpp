#include "Application.h"

#include "ErrorReport.h"
#include "QtPrompts.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::Literals::StringLiterals;

namespace {

// The windows run long work on worker threads (WorkerRun). On Windows, a
// regular expression matched on such a thread with Qt's JIT gives that
// thread a JIT stack of its own, held in a thread_local of Qt's library;
// in the MinGW build that kept the process from ever ending once such a
// thread had finished (the safe writer's look for abandoned temporary
// files, in the repair, did it). Matched without the JIT, the expressions
// give the same results, and the few the suite uses are short.
int &withoutRegexJit(int &argc)
{
#ifdef Q_OS_WIN
    qputenv("QT_ENABLE_REGEXP_JIT", "0");
#endif
    return argc;
}

} // namespace

Application::Application(int &argc, char **argv, const QString &title)
    : QApplication(withoutRegexJit(argc), argv)
{
    setApplicationName(title);
    // The desktop entry an installed program comes with (Linux), so that
    // the desktop shows the program's own name and icon for its windows.
    setDesktopFileName(u"ferramentas-duv-"_s +
                       QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    usePortuguese();
}

void Application::usePortuguese()
{
    // The users read Brazilian Portuguese whatever the system's language.
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(brazil);
    // Qt's own dialogs (file pickers, input boxes) speak it too when Qt's
    // Portuguese translation is there: shipped beside the program (Windows)
    // or installed with Qt.
    auto *translator = new QTranslator(QCoreApplication::instance());
    for (const QString &folder : translationFolders()) {
        if (translator->load(brazil, u"qtbase"_s, u"_"_s, folder)) {
            QCoreApplication::installTranslator(translator);
            return;
        }
    }
    delete translator;
}

QStringList Application::translationFolders()
{
    return {QCoreApplication::applicationDirPath() + u"/translations"_s,
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    // An exception must not cross Qt's event loop. The windows report their
    // errors themselves (ErrorReport::guard); one that still gets here is a
    // fault of the program: it is shown with its cause, and where it came
    // from goes to standard error, and the program goes on.
    const auto lastResort = [&](const QString &message) {
        qCritical("Erro não tratado ao entregar o evento %d a %s: %s", int(event->type()),
                  receiver->metaObject()->className(), qUtf8Printable(message));
        QtPrompts fallback;
        ErrorReport::show(m_prompts ? *m_prompts : fallback, activeWindow(), message);
    };
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        lastResort(ErrorReport::messageOf(error));
    } catch (...) {
        lastResort(u"Erro inesperado."_s);
    }
    return false;
}
