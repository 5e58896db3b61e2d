#pragma once

#include "Prompts.h"
#include "WorkerRun.h"

#include <QPointer>

namespace inventario::ui {

/// The window's Prompts for the cores it runs on a worker: a question asked
/// on the GUI thread goes straight to the prompts given; one asked by the
/// work on the worker (the DUV import's "import again?", a notice of the
/// store) is a blocking queued call through the run (WorkerRun::ask), so
/// that every box opens on the GUI thread. While the run is being stopped
/// (the window closes) a question is answered as a closed box would be.
class WorkerPrompts : public Prompts
{
public:
    explicit WorkerPrompts(Prompts &prompts) : m_prompts(prompts) {}

    /// The run whose worker asks; none before the window is made.
    void setRun(WorkerRun *run) { m_run = run; }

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
    /// Whether the caller is a worker thread (not the GUI thread).
    bool onWorker() const;

    Prompts &m_prompts;
    QPointer<WorkerRun> m_run;
};

} // namespace inventario::ui
