#include "Application.h"

#include "ErrorReport.h"
#include "QtPrompts.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::Literals::StringLiterals;

Application::Application(int &argc, char **argv, const QString &title) : QApplication(argc, argv)
{
    setApplicationName(title);
    usePortuguese();
}

void Application::usePortuguese()
{
    // The users read Brazilian Portuguese whatever the system's language.
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(brazil);
    // Qt's own dialogs (file pickers, input boxes) speak it too when Qt's
    // Portuguese translation is installed.
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(brazil, u"qtbase"_s, u"_"_s,
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        QtPrompts fallback;
        ErrorReport::show(m_prompts ? *m_prompts : fallback, activeWindow(),
                          ErrorReport::messageOf(error));
    }
    return false;
}
