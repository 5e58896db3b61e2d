#pragma once

#include "CancelToken.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QThread;
class QWidget;

/// Runs a window's long work on a worker thread, one run at a time, while
/// the window goes on painting.
///
/// The work is a core's synchronous call, unaware of threads. Its events
/// adapter forwards each event to the GUI thread with post() (queued, in
/// order, returning at once); a question the core must wait for goes
/// through ask(), which blocks the worker until the GUI thread has
/// answered. The core polls cancelRequested() (through its "go on?" event)
/// and stops cleanly when it is set.
///
/// When the work ends, its result, or the exception that escaped it (a
/// DuvError as it was thrown, message and type), is handed over on the GUI
/// thread, after every event the run posted. Meanwhile the widgets given to
/// disableWhileRunning() are disabled: plain state, no nested event loop,
/// so no slot of the window runs in the middle of the work.
///
/// The handlers and the posted events run from the event loop: like any
/// slot, they report their own errors (ErrorReport::guard). Destroying the
/// object during a run cancels the run and waits for its thread; what the
/// run still had to hand over is dropped.
class WorkerRun : public QObject
{
    Q_OBJECT

public:
    explicit WorkerRun(QObject *parent = nullptr);
    ~WorkerRun() override;

    /// From start() until the work has ended: false again by the time the
    /// handler of the result or the failure runs (which may start another run).
    bool isRunning() const { return m_run != nullptr; }

    /// Starts `work` on a worker thread; refused (false) while a run is on.
    /// `finished` gets what `work` returned (nothing when it returns void),
    /// `failed` the exception that escaped it; both on the GUI thread.
    template <typename Work, typename Finished>
    bool start(Work work, Finished finished, std::function<void(std::exception_ptr)> failed)
    {
        using Result = std::invoke_result_t<Work &>;
        if constexpr (std::is_void_v<Result>) {
            return startRun(std::move(work), std::move(finished), std::move(failed));
        } else {
            auto result = std::make_shared<std::optional<Result>>();
            return startRun([result, work = std::move(work)]() mutable { result->emplace(work()); },
                            [result, finished = std::move(finished)]() mutable {
                                finished(std::move(**result));
                            },
                            std::move(failed));
        }
    }

    /// Asks the run to stop (the work sees it at its next poll). Any thread.
    void cancel();

    /// Whether the current run was asked to stop. Any thread; false when no
    /// run is on.
    bool cancelRequested() const;

    /// The current run's token, for a core that takes one; valid for the
    /// run. Only during a run.
    const CancelToken &cancelToken() const;

    /// Worker side: runs `event` on the GUI thread, after the events posted
    /// before it; returns at once. Dropped when the run is stopped.
    void post(std::function<void()> event);

    /// Worker side: runs `question` on the GUI thread and waits for its
    /// answer. While the run is being stopped (the window closes) nothing is
    /// asked and `unanswered` is returned at once. An exception that escapes
    /// the question is thrown here, on the worker.
    template <typename Answer> Answer ask(std::function<Answer()> question, Answer unanswered)
    {
        auto answer = std::make_shared<std::optional<Answer>>();
        if (!askOnGuiThread(
                [answer, question = std::move(question)] { answer->emplace(question()); }))
            return unanswered;
        return std::move(**answer);
    }

    /// Disables `widget` during every run; it is enabled again when the run
    /// has handed over its outcome.
    void disableWhileRunning(QWidget *widget);

    /// GUI side: cancels the run, if any, and waits for its thread to end;
    /// the events it still had queued and its handlers are dropped, and the
    /// disabled widgets enabled again. For a window that goes away.
    void cancelAndWait();

signals:
    void started();
    /// The work has ended; its outcome is handed over next (a progress bar
    /// goes before the handler shows the outcome).
    void workEnded();
    /// The run handed over its outcome (or was stopped by cancelAndWait()).
    void ended();

private:
    struct Run;

    bool startRun(std::function<void()> work, std::function<void()> finished,
                  std::function<void(std::exception_ptr)> failed);
    bool askOnGuiThread(std::function<void()> question);
    void finish(const std::shared_ptr<Run> &run);
    void setWidgetsEnabled(bool enabled);

    std::shared_ptr<Run> m_run; // GUI thread; the worker keeps its own reference
    QList<QPointer<QWidget>> m_disabled;
};
