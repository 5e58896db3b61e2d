#include "ScriptedPrompts.h"

#include <QStringList>

ScriptedPrompts &ScriptedPrompts::answer(Answer a)
{
    m_answers.push_back({Scripted::Button, a, {}});
    return *this;
}

ScriptedPrompts &ScriptedPrompts::answer(const QString &textOrFile)
{
    m_answers.push_back({Scripted::Text, Answer::Ok, textOrFile});
    return *this;
}

ScriptedPrompts &ScriptedPrompts::cancel()
{
    m_answers.push_back({Scripted::Cancelled, Answer::Ok, {}});
    return *this;
}

QStringList ScriptedPrompts::messages() const
{
    QStringList texts;
    for (const Asked &a : asked) {
        if (a.kind == Kind::Message)
            texts << a.text;
    }
    return texts;
}

ScriptedPrompts::Scripted ScriptedPrompts::next(const Asked &a)
{
    asked.append(a);
    if (onAsk)
        onAsk(a);
    if (m_answers.empty()) {
        ++unscripted;
        return {};
    }
    Scripted s = m_answers.front();
    m_answers.pop_front();
    return s;
}

Prompts::Answer ScriptedPrompts::message(QWidget *, const QString &caption, const QString &text,
                                         Icon icon, Buttons buttons, Answer defaultAnswer)
{
    const auto s = next({Kind::Message, caption, text, icon, buttons, defaultAnswer, {}, {}});
    if (s.kind == Scripted::Button)
        return s.button;
    return defaultAnswer;
}

std::optional<QString> ScriptedPrompts::inputText(QWidget *, const QString &caption,
                                                  const QString &prompt, const QString &initial)
{
    const auto s = next(
        {Kind::Input, caption, prompt, Icon::NoIcon, Buttons::OkCancel, Answer::Ok, initial, {}});
    if (s.kind == Scripted::Text)
        return s.text;
    return std::nullopt;
}

QString ScriptedPrompts::pickedFile(const Asked &a)
{
    const auto s = next(a);
    if (s.kind == Scripted::Text)
        return s.text;
    return {};
}

QString ScriptedPrompts::openFileName(QWidget *, const QString &title, const QString &initial,
                                      const QString &filter)
{
    return pickedFile(
        {Kind::OpenFile, title, {}, Icon::NoIcon, Buttons::OkCancel, Answer::Ok, initial, filter});
}

QString ScriptedPrompts::saveFileName(QWidget *, const QString &title, const QString &initial,
                                      const QString &filter)
{
    return pickedFile(
        {Kind::SaveFile, title, {}, Icon::NoIcon, Buttons::OkCancel, Answer::Ok, initial, filter});
}

QString ScriptedPrompts::existingDirectory(QWidget *, const QString &title, const QString &initial)
{
    return pickedFile(
        {Kind::Directory, title, {}, Icon::NoIcon, Buttons::OkCancel, Answer::Ok, initial, {}});
}
