#pragma once

#include <QApplication>
#include <QStringList>

class Prompts;

/// The QApplication of every program of the suite. Its title is the
/// application name (the windows' captions and the general error report use
/// it). As a last resort it catches an exception that escapes an event
/// handler and shows it through the general error report; the windows guard
/// their own actions with ErrorReport::guard, so this only catches what they
/// missed.
class Application : public QApplication
{
public:
    Application(int &argc, char **argv, const QString &title);

    /// Brazilian Portuguese for every program whatever the system's
    /// language: the default locale (dates, numbers, the calendar, the file
    /// dialogs) and Qt's own texts when its translation is installed. The
    /// constructor calls it.
    static void usePortuguese();
    /// Where Qt's translation is looked for, first to last: "translations"
    /// beside the program, then Qt's own folder.
    static QStringList translationFolders();

    /// The prompts the last-resort report uses; QtPrompts unless set.
    void setPrompts(Prompts *prompts) { m_prompts = prompts; }

    bool notify(QObject *receiver, QEvent *event) override;

private:
    Prompts *m_prompts = nullptr;
};
