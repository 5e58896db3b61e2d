#pragma once

#include <QCoreApplication>
#include <QStandardPaths>
#include <QString>

#include <optional>

class QWidget;

/// Every modal question a window asks the user: message boxes, input boxes
/// and file or folder pickers. Windows get one handed to them; the program
/// hands them QtPrompts, tests a ScriptedPrompts that answers at once and
/// records what was asked.
///
/// Every call names the window the box belongs to (`parent`), so that the
/// box stays on top of it. A core that knows no window passes nullptr: the
/// box then belongs to the application's active window (QtPrompts resolves
/// it when shown).
///
/// File filters are given in the system's own form, pairs of description
/// and patterns separated by "|": "Arquivo texto (*.txt)|*.txt".
class Prompts
{
public:
    enum class Icon
    {
        NoIcon,
        Information,
        Warning,
        Error,
        Question
    };
    enum class Buttons
    {
        Ok,
        OkCancel,
        YesNo,
        YesNoCancel
    };
    enum class Answer
    {
        Ok,
        Cancel,
        Yes,
        No
    };

    virtual ~Prompts() = default;

    /// A modal message box; returns the button the user chose. Closing the
    /// box counts as Cancel, or as No where there is no Cancel, or Ok.
    virtual Answer message(QWidget *parent, const QString &caption, const QString &text, Icon icon,
                           Buttons buttons = Buttons::Ok, Answer defaultAnswer = Answer::Ok) = 0;

    /// A modal input box; nullopt when cancelled.
    virtual std::optional<QString> inputText(QWidget *parent, const QString &caption,
                                             const QString &prompt, const QString &initial) = 0;

    /// File pickers; an empty text when cancelled.
    virtual QString openFileName(QWidget *parent, const QString &title, const QString &initial,
                                 const QString &filter) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &title, const QString &initial,
                                 const QString &filter) = 0;

    /// Folder picker; an empty text when cancelled.
    virtual QString existingDirectory(QWidget *parent, const QString &title,
                                      const QString &initial) = 0;

    /// Where a file picker starts: `last` (the file last opened, or its
    /// folder) when there is one, else the user's documents folder, never
    /// the top of the file system.
    static QString startIn(const QString &last)
    {
        if (!last.isEmpty())
            return last;
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }

    /// A message's text as it is shown: a lone carriage return breaks the
    /// line, as it does in the system's message boxes.
    static QString shownText(const QString &text)
    {
        QString shown = text;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        shown.replace(u'\r', u'\n');
        return shown;
    }

    /// Shorthands.
    void inform(QWidget *parent, const QString &caption, const QString &text,
                Icon icon = Icon::Information)
    {
        message(parent, caption, text, icon, Buttons::Ok, Answer::Ok);
    }
    /// A message box captioned with the application's title (its name as
    /// QCoreApplication knows it), waiting for OK.
    void tell(QWidget *parent, const QString &text, Icon icon = Icon::NoIcon)
    {
        message(parent, QCoreApplication::applicationName(), text, icon, Buttons::Ok, Answer::Ok);
    }
    bool askYesNo(QWidget *parent, const QString &caption, const QString &text,
                  Icon icon = Icon::Question, Answer defaultAnswer = Answer::Yes)
    {
        return message(parent, caption, text, icon, Buttons::YesNo, defaultAnswer) == Answer::Yes;
    }
};
