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
    // Qt's own dialogs (file pickers, input boxes) speak the users' language
    // when Qt's Portuguese translation is installed.
    auto *translator = new QTranslator(this);
    if (translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), u"qtbase"_s, u"_"_s,
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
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
