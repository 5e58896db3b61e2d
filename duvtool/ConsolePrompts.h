#pragma once

#include "Prompts.h"

class Console;

/// Prompts for duvtool: a message box is printed on standard error
/// ("caption: text") and answered with its default button; input boxes and
/// pickers are cancelled, since nobody is there to answer them.
class ConsolePrompts : public Prompts
{
public:
    explicit ConsolePrompts(Console &console) : m_console(console) {}

    Answer message(QWidget *parent, const QString &caption, const QString &text, Icon icon,
                   Buttons buttons, Answer defaultAnswer) override;
    std::optional<QString> inputText(QWidget *, const QString &, const QString &,
                                     const QString &) override
    {
        return std::nullopt;
    }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString existingDirectory(QWidget *, const QString &, const QString &) override { return {}; }

protected:
    Console &console() const { return m_console; }

private:
    Console &m_console;
};
