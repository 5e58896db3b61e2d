#include "ConsolePrompts.h"

#include "Console.h"

Prompts::Answer ConsolePrompts::message(QWidget *, const QString &caption, const QString &text,
                                        Icon, Buttons, Answer defaultAnswer)
{
    QString shown = text;
    shown.replace(u"\r\n"_qs, u"\n"_qs).replace(u'\r', u'\n');
    m_console.out().flush();
    m_console.err() << caption << ": " << shown << Qt::endl;
    return defaultAnswer;
}
