#include "DuvError.h"
#include "ErrorReport.h"
#include "WorkProgress.h"
#include "WorkerRun.h"

#include "WindowTestMain.h"

#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QDeadlineTimer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

/// Records how often a widget was shown.
class ShowCounter : public QObject
{
public:
    explicit ShowCounter(QWidget *widget) { widget->installEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shown;
        return false;
    }
};

/// Work that polls its run until it is cancelled, as a core polls its
/// "go on?" event; returns how many polls it made.
int pollUntilCancelled(WorkerRun &run)
{
    int polls = 0;
    while (!run.cancelRequested()) {
        ++polls;
        QThread::msleep(1);
    }
    return polls;
}

} // namespace

class WorkerRunTest : public QObject
{
    Q_OBJECT

private slots:
    void eventsArriveInOrderOnTheGuiThread();
    void questionBlocksTheWorkerUntilAnswered();
    void cancelReachesThePollingWork();
    void exceptionIsCarriedBack_data();
    void exceptionIsCarriedBack();
    void destroyedWhileRunning_data();
    void destroyedWhileRunning();
    void progressShowsOnlyForLongWork();
};

void WorkerRunTest::eventsArriveInOrderOnTheGuiThread()
{
    QWidget window;
    auto *button = new QPushButton(&window);
    WorkerRun run;
    run.disableWhileRunning(button);
    QSignalSpy ended(&run, &WorkerRun::ended);

    constexpr int Events = 2000;
    QList<int> seen;
    bool offGuiThread = false;
    bool enabledDuringEvents = false;
    QThread *workThread = nullptr;
    std::optional<int> result;
    bool enabledAtResult = true;
    QVERIFY(run.start(
        [&] {
            workThread = QThread::currentThread();
            for (int i = 0; i < Events; ++i)
                run.post([&, i] {
                    seen << i;
                    offGuiThread |= QThread::currentThread() != qApp->thread();
                    enabledDuringEvents |= button->isEnabled();
                });
            return 42;
        },
        [&](int value) {
            result = value;
            enabledAtResult = button->isEnabled();
        },
        [](std::exception_ptr) { QFAIL("the work does not fail"); }));
    QVERIFY(run.isRunning());
    QVERIFY(!button->isEnabled());
    // A second run waits for the first.
    QVERIFY(!run.start([] {}, [] {}, {}));

    QVERIFY(ended.wait(10000));
    QVERIFY(workThread && workThread != qApp->thread());
    QCOMPARE(seen.size(), Events);
    for (int i = 0; i < Events; ++i)
        QCOMPARE(seen[i], i);
    QVERIFY(!offGuiThread);
    QVERIFY(!enabledDuringEvents);
    QCOMPARE(result, 42); // after every event: the handler saw them all
    QVERIFY(!enabledAtResult);
    QVERIFY(button->isEnabled());
    QVERIFY(!run.isRunning());
    QCOMPARE(ended.size(), 1);
}

void WorkerRunTest::questionBlocksTheWorkerUntilAnswered()
{
    WorkerRun run;
    QSignalSpy ended(&run, &WorkerRun::ended);
    QStringList order;
    QString answerSeen;
    QVERIFY(run.start(
        [&] {
            run.post([&] { order << u"antes"_s; });
            const QString answer = run.ask<QString>(
                [&] {
                    order << u"pergunta"_s;
                    // Asked on the GUI thread, after what was posted before.
                    return QThread::currentThread() == qApp->thread() ? u"sim"_s : u"fio"_s;
                },
                u"sem resposta"_s);
            answerSeen = answer; // on the worker, once answered
            run.post([&] { order << u"depois"_s; });
            // A question that fails fails the work, on the worker.
            run.ask<int>([]() -> int { throw DuvError(u"Pergunta falhou."_s); }, 0);
        },
        [] { QFAIL("the failed question fails the work"); },
        [&](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const DuvError &e) {
                order << e.message();
            }
        }));
    QVERIFY(ended.wait(10000));
    QCOMPARE(answerSeen, u"sim"_s);
    QCOMPARE(order, (QStringList{u"antes"_s, u"pergunta"_s, u"depois"_s, u"Pergunta falhou."_s}));
}

void WorkerRunTest::cancelReachesThePollingWork()
{
    QWidget window;
    WorkerRun run;
    WorkProgress progress(run, &window);
    QSignalSpy ended(&run, &WorkerRun::ended);
    std::optional<int> polls;
    std::atomic<bool> tokenAgrees = false;
    QVERIFY(!run.cancelRequested());
    QVERIFY(run.start(
        [&] {
            run.post([&] { progress.cancelButton()->click(); }); // as the user would
            const int n = pollUntilCancelled(run);
            tokenAgrees = run.cancelToken().isCancelled();
            return n;
        },
        [&](int n) { polls = n; }, {}));
    QVERIFY(ended.wait(10000));
    QVERIFY(polls.has_value()); // the work ended its own way and handed its result over
    QVERIFY(tokenAgrees);
    QVERIFY(!progress.cancelButton()->isEnabled());

    // The next run starts afresh: not cancelled, its button usable again.
    bool cancelledAtStart = true;
    QVERIFY(run.start([&] { cancelledAtStart = run.cancelRequested(); }, [] {}, {}));
    QVERIFY(progress.cancelButton()->isEnabled());
    QVERIFY(ended.wait(10000));
    QVERIFY(!cancelledAtStart);
}

void WorkerRunTest::exceptionIsCarriedBack_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("file error keeps its type and message")
        << 0 << u"Não foi possível gravar o arquivo \"x.txt\": disco cheio."_s;
    QTest::newRow("suite error") << 1 << u"Arquivo inválido."_s;
    QTest::newRow("foreign exception") << 2 << u"Erro inesperado: boom"_s;
}

void WorkerRunTest::exceptionIsCarriedBack()
{
    QFETCH(int, kind);
    QFETCH(QString, shown);
    QCoreApplication::setApplicationName(u"Programa"_s);
    WorkerRun run;
    QSignalSpy ended(&run, &WorkerRun::ended);
    ScriptedPrompts prompts;
    bool isFileError = false;
    bool finished = false;
    QVERIFY(run.start(
        [kind]() -> int {
            if (kind == 0)
                throw FileError(u"Não foi possível gravar o arquivo \"x.txt\": disco cheio."_s);
            if (kind == 1)
                throw DuvError(u"Arquivo inválido."_s);
            throw std::runtime_error("boom");
        },
        [&](int) { finished = true; },
        [&](std::exception_ptr error) {
            ErrorReport::guard(prompts, nullptr, [&] {
                try {
                    std::rethrow_exception(error);
                } catch (const FileError &) {
                    isFileError = true;
                    throw;
                }
            });
        }));
    QVERIFY(ended.wait(10000));
    QVERIFY(!finished);
    QCOMPARE(isFileError, kind == 0);
    QCOMPARE(prompts.messages(), QStringList{shown});
}

void WorkerRunTest::destroyedWhileRunning_data()
{
    QTest::addColumn<bool>("waitingForAnswer");
    QTest::newRow("polling, posting events") << false;
    QTest::newRow("waiting for an answer") << true;
}

void WorkerRunTest::destroyedWhileRunning()
{
    QFETCH(bool, waitingForAnswer);
    auto button = std::make_unique<QPushButton>();
    auto run = std::make_unique<WorkerRun>();
    run->disableWhileRunning(button.get());
    std::atomic<bool> inside = false;
    std::atomic<bool> workEnded = false;
    std::atomic<int> answer = -1;
    bool handed = false;
    int events = 0;
    WorkerRun *r = run.get();
    QVERIFY(run->start(
        [&, r] {
            inside = true;
            if (waitingForAnswer) {
                // The question is never answered: the GUI thread is busy
                // destroying the run.
                answer = r->ask<int>([] { return 1; }, 0);
            } else {
                while (!r->cancelRequested()) {
                    r->post([&] { ++events; });
                    QThread::msleep(1);
                }
            }
            workEnded = true;
        },
        [&] { handed = true; }, [&](std::exception_ptr) { handed = true; }));
    // Waited for without the event loop, which would answer the question.
    QDeadlineTimer deadline(10000);
    while (!inside && !deadline.hasExpired())
        QThread::msleep(1);
    QVERIFY(inside);
    const int eventsBefore = events;
    run.reset(); // cancels and waits, without a deadlock on the question
    QVERIFY(workEnded);
    if (waitingForAnswer)
        QCOMPARE(answer.load(), 0);
    QVERIFY(button->isEnabled());
    // Nothing of the run arrives afterwards.
    QTest::qWait(50);
    QCOMPARE(events, eventsBefore);
    QVERIFY(!handed);
}

void WorkerRunTest::progressShowsOnlyForLongWork()
{
    QWidget window;
    window.resize(300, 100);
    WorkerRun run;
    WorkProgress progress(run, &window);
    ShowCounter counter(&progress);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy ended(&run, &WorkerRun::ended);

    // Quick work: nothing shows.
    QVERIFY(run.start([] {}, [] {}, {}));
    QVERIFY(!progress.isVisible());
    QVERIFY(ended.wait(10000));
    QVERIFY(!progress.isVisible());
    QCOMPARE(counter.shown, 0);

    // Long work: the bar shows after the delay, with its progress, and
    // goes when the work ends, before its outcome is shown.
    bool visibleAtOutcome = true;
    QVERIFY(run.start(
        [&] {
            run.post([&] { progress.setProgress(250, 1000); });
            pollUntilCancelled(run);
        },
        [&] { visibleAtOutcome = progress.isVisible(); }, {}));
    QVERIFY(!progress.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(progress.isVisible(), WorkProgress::ShowDelay * 10);
    QCOMPARE(progress.bar()->value(), progress.bar()->maximum() / 4);
    QTest::mouseClick(progress.cancelButton(), Qt::LeftButton);
    QVERIFY(ended.wait(10000));
    QVERIFY(!visibleAtOutcome);
    QVERIFY(!progress.isVisible());
}

DUV_WINDOW_TEST_MAIN(WorkerRunTest)
#include "WorkerRunTest.moc"
