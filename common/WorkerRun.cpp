#include "WorkerRun.h"

#include <QScopeGuard>
#include <QThread>
#include <QWidget>

#include <condition_variable>
#include <mutex>

struct WorkerRun::Run
{
    CancelToken token;
    std::function<void()> work;
    std::function<void()> finished;
    std::function<void(std::exception_ptr)> failed;
    std::exception_ptr error;
    QThread *thread = nullptr;

    // A question in flight: the worker waits until it is answered or the
    // run is being stopped.
    std::mutex mutex;
    std::condition_variable answered;
    bool stopping = false;
};

WorkerRun::WorkerRun(QObject *parent) : QObject(parent) {}

WorkerRun::~WorkerRun()
{
    if (!m_run)
        return;
    // What the run still had to hand over goes with this object: no
    // handler runs, no signal goes out.
    const QSignalBlocker quiet(this);
    cancelAndWait();
}

bool WorkerRun::startRun(std::function<void()> work, std::function<void()> finished,
                         std::function<void(std::exception_ptr)> failed)
{
    if (m_run)
        return false;
    auto run = std::make_shared<Run>();
    run->work = std::move(work);
    run->finished = std::move(finished);
    run->failed = std::move(failed);
    // The worker holds the run as well: what it reads stays alive until its
    // last line, whatever the GUI thread does meanwhile.
    run->thread = QThread::create([this, run] {
        try {
            run->work();
        } catch (...) {
            run->error = std::current_exception();
        }
        // Queued after every event the work posted, so handed over after them.
        QMetaObject::invokeMethod(
            this, [this, run] { finish(run); }, Qt::QueuedConnection);
    });
    m_run = run;
    setWidgetsEnabled(false);
    emit started();
    run->thread->start();
    return true;
}

void WorkerRun::finish(const std::shared_ptr<Run> &run)
{
    if (m_run != run)
        return; // stopped by cancelAndWait() meanwhile
    run->thread->wait();
    delete run->thread;
    run->thread = nullptr;
    m_run.reset();
    emit workEnded();
    // The widgets come back once the outcome is handed over (a message the
    // handler shows finds them still disabled), unless the handler started
    // another run.
    const auto done = qScopeGuard([this] {
        if (!m_run) {
            setWidgetsEnabled(true);
            emit ended();
        }
    });
    if (run->error) {
        if (run->failed)
            run->failed(run->error);
    } else if (run->finished) {
        run->finished();
    }
}

void WorkerRun::cancel()
{
    if (const std::shared_ptr<Run> run = m_run)
        run->token.cancel();
}

bool WorkerRun::cancelRequested() const
{
    const std::shared_ptr<Run> run = m_run;
    return run && run->token.isCancelled();
}

const CancelToken &WorkerRun::cancelToken() const
{
    Q_ASSERT(m_run);
    return m_run->token;
}

void WorkerRun::post(std::function<void()> event)
{
    const std::shared_ptr<Run> run = m_run;
    if (!run)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, run, event = std::move(event)] {
            if (m_run == run)
                event();
        },
        Qt::QueuedConnection);
}

bool WorkerRun::askOnGuiThread(std::function<void()> question)
{
    const std::shared_ptr<Run> run = m_run;
    if (!run)
        return false;
    struct Asked
    {
        bool answered = false;
        std::exception_ptr error;
    };
    auto asked = std::make_shared<Asked>();
    {
        const std::lock_guard lock(run->mutex);
        if (run->stopping)
            return false;
    }
    QMetaObject::invokeMethod(
        this,
        [this, run, asked, question = std::move(question)] {
            if (m_run != run)
                return; // stopped: the worker no longer waits
            std::exception_ptr error;
            try {
                question();
            } catch (...) {
                error = std::current_exception();
            }
            const std::lock_guard lock(run->mutex);
            asked->answered = true;
            asked->error = error;
            run->answered.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(run->mutex);
    run->answered.wait(lock, [&] { return asked->answered || run->stopping; });
    if (!asked->answered)
        return false;
    if (asked->error)
        std::rethrow_exception(asked->error);
    return true;
}

void WorkerRun::disableWhileRunning(QWidget *widget)
{
    m_disabled.append(widget);
    if (m_run)
        widget->setEnabled(false);
}

void WorkerRun::cancelAndWait()
{
    const std::shared_ptr<Run> run = m_run;
    if (!run)
        return;
    {
        const std::lock_guard lock(run->mutex);
        run->stopping = true;
        run->token.cancel();
        run->answered.notify_all();
    }
    run->thread->wait();
    delete run->thread;
    run->thread = nullptr;
    m_run.reset(); // its queued events and its outcome are dropped
    emit workEnded();
    setWidgetsEnabled(true);
    emit ended();
}

void WorkerRun::setWidgetsEnabled(bool enabled)
{
    for (const QPointer<QWidget> &widget : std::as_const(m_disabled))
        if (widget)
            widget->setEnabled(enabled);
}
