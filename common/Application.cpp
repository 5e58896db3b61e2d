#include "Application.h"

#include "ErrorReport.h"
#include "QtPrompts.h"

Application::Application(int &argc, char **argv, const QString &title) : QApplication(argc, argv)
{
    setApplicationName(title);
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
