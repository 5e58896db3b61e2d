/*
 * Answers message boxes without waiting for anyone, so commands can run unattended.
 */
#include "ConsolePrompts.h"

#include "Console.h"

Prompts::Answer ConsolePrompts::message(QWidget *, const QString &caption, const QString &text,
                                        Icon, Buttons, Answer defaultAnswer)
{
    // Keeps earlier output ahead of the message when both streams share a terminal.
    m_console.out().flush();
    m_console.err() << caption << ": " << shownText(text) << Qt::endl;
    return defaultAnswer;
}
