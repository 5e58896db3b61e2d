#pragma once

#include "Prompts.h"

#include <QList>

#include <deque>
#include <functional>

/// Prompts for tests: every prompt is recorded in `asked` and answered at
/// once from the queue of scripted answers, in order. When the queue is empty
/// a message box gets its default button, an input box and a picker are
/// cancelled, and `unscripted` counts the prompt.
class ScriptedPrompts : public Prompts
{
public:
    enum class Kind
    {
        Message,
        Input,
        OpenFile,
        SaveFile,
        Directory
    };

    struct Asked
    {
        Kind kind;
        QString caption; // caption or title
        QString text;    // message text or input prompt
        Icon icon = Icon::NoIcon;
        Buttons buttons = Buttons::Ok;
        Answer defaultAnswer = Answer::Ok;
        QString initial; // input's initial text, picker's initial file or folder
        QString filter;  // picker's filter, as given
    };

    ScriptedPrompts &answer(Answer a);
    ScriptedPrompts &answer(const QString &textOrFile);
    ScriptedPrompts &cancel();

    /// Called with each prompt as it is asked, before it is answered: lets a
    /// test act while a modal prompt would be open.
    std::function<void(const Asked &)> onAsk;

    QList<Asked> asked;
    int unscripted = 0;

    /// The texts of the message boxes asked, in order.
    QStringList messages() const;

    Answer message(QWidget *parent, const QString &caption, const QString &text, Icon icon,
                   Buttons buttons, Answer defaultAnswer) override;
    std::optional<QString> inputText(QWidget *parent, const QString &caption, const QString &prompt,
                                     const QString &initial) override;
    QString openFileName(QWidget *parent, const QString &title, const QString &initial,
                         const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &title, const QString &initial,
                         const QString &filter) override;
    QString existingDirectory(QWidget *parent, const QString &title,
                              const QString &initial) override;

private:
    struct Scripted
    {
        enum
        {
            None,
            Button,
            Text,
            Cancelled
        } kind = None;
        Answer button = Answer::Ok;
        QString text;
    };

    Scripted next(const Asked &asked);
    QString pickedFile(const Asked &asked);

    std::deque<Scripted> m_answers;
};
