#include "WorkerPrompts.h"

#include "WorkerRun.h"

#include <QCoreApplication>
#include <QThread>

namespace inventario::ui {

bool WorkerPrompts::onWorker() const
{
    return m_run && QThread::currentThread() != QCoreApplication::instance()->thread();
}

Prompts::Answer WorkerPrompts::message(QWidget *parent, const QString &caption, const QString &text,
                                       Icon icon, Buttons buttons, Answer defaultAnswer)
{
    if (!onWorker())
        return m_prompts.message(parent, caption, text, icon, buttons, defaultAnswer);
    // A box closed unanswered: Cancel, or No where there is none, or Ok.
    const Answer closed = buttons == Buttons::YesNo ? Answer::No
                          : buttons == Buttons::Ok  ? Answer::Ok
                                                    : Answer::Cancel;
    return m_run->ask<Answer>(
        [this, parent, caption, text, icon, buttons, defaultAnswer] {
            return m_prompts.message(parent, caption, text, icon, buttons, defaultAnswer);
        },
        closed);
}

std::optional<QString> WorkerPrompts::inputText(QWidget *parent, const QString &caption,
                                                const QString &prompt, const QString &initial)
{
    if (!onWorker())
        return m_prompts.inputText(parent, caption, prompt, initial);
    return m_run->ask<std::optional<QString>>(
        [=, this] { return m_prompts.inputText(parent, caption, prompt, initial); }, std::nullopt);
}

QString WorkerPrompts::openFileName(QWidget *parent, const QString &title, const QString &initial,
                                    const QString &filter)
{
    if (!onWorker())
        return m_prompts.openFileName(parent, title, initial, filter);
    return m_run->ask<QString>(
        [=, this] { return m_prompts.openFileName(parent, title, initial, filter); }, QString());
}

QString WorkerPrompts::saveFileName(QWidget *parent, const QString &title, const QString &initial,
                                    const QString &filter)
{
    if (!onWorker())
        return m_prompts.saveFileName(parent, title, initial, filter);
    return m_run->ask<QString>(
        [=, this] { return m_prompts.saveFileName(parent, title, initial, filter); }, QString());
}

QString WorkerPrompts::existingDirectory(QWidget *parent, const QString &title,
                                         const QString &initial)
{
    if (!onWorker())
        return m_prompts.existingDirectory(parent, title, initial);
    return m_run->ask<QString>(
        [=, this] { return m_prompts.existingDirectory(parent, title, initial); }, QString());
}

} // namespace inventario::ui
