#pragma once

#include <QApplication>
#include <QStringList>

class Prompts;

/// The QApplication of every program of the suite. Its title is the
/// application name (the windows' captions and the general error report use
/// it). The windows guard every slot and event handler that can throw with
/// ErrorReport::guard; as a last resort, an exception that still escapes an
/// event handler is caught here, shown through the general error report and
/// named on standard error with the object it was meant for, and the
/// program goes on.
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
    Prompts *prompts() const { return m_prompts; }

    bool notify(QObject *receiver, QEvent *event) override;

private:
    Prompts *m_prompts = nullptr;
};
