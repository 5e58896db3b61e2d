#pragma once

#include <QWidget>

class QProgressBar;
class QPushButton;
class QTimer;
class WorkerRun;

/// A progress bar and a "Cancelar" button for a window's long work. It
/// stays hidden for the first ShowDelay milliseconds of a run, so that
/// quick work shows nothing, and goes when the work ends, before the
/// window shows its outcome. "Cancelar" asks
/// the run to stop; the window shows the outcome as usual.
///
/// The window places it (a child, over the part of the window the work
/// leaves idle) and feeds it the run's progress through setProgress().
class WorkProgress : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ShowDelay = 1000;

    WorkProgress(WorkerRun &run, QWidget *parent);

    /// `done` of `total` (any unit); a total of 0 or less shows a busy bar.
    void setProgress(qint64 done, qint64 total);

    QProgressBar *bar() const { return m_bar; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void runStarted();
    void runEnded();

    WorkerRun &m_run;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
    QTimer *m_delay;
};
