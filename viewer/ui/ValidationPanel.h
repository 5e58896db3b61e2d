#pragma once

#include "FileValidator.h"

#include <QDockWidget>

class Prompts;
class QAction;
class QProgressBar;
class QPushButton;
class QTableView;
class WorkProgress;
class WorkerRun;

namespace viewer::ui {

class FindingsModel;

/// The dockable list of a whole-file check's findings, below the editor.
/// Runs the check on a worker (WorkerRun) with a progress bar and
/// "Cancelar" for large texts; a cancelled run leaves the list as it was,
/// and a new run (or another text) drops the one under way. Copies rows
/// as tab-separated text (Ctrl+C) and saves the list as CSV. A click, a double click or Enter on a
/// finding asks the window to show it (findingActivated); the focus stays
/// in the list, so that Down and Enter walk it. A finding about two records
/// leads to the other one too ("Ir para a outra linha", Ctrl+Enter or the
/// list's context menu).
class ValidationPanel : public QDockWidget
{
    Q_OBJECT

public:
    ValidationPanel(Prompts &prompts, QWidget *parent = nullptr);
    ~ValidationPanel() override;

    /// Starts a check of `bytes` (a whole file's bytes), dropping the run
    /// under way, and shows the panel.
    void start(QByteArray bytes);
    /// From start() until the run's outcome is shown (or it was dropped).
    bool isRunning() const;
    /// Whether the thread of a run is still there: it goes with the run,
    /// once its outcome is shown or the run is dropped.
    bool hasThreads() const { return isRunning(); }
    /// Stops the run under way, if any, and waits for its thread; the list
    /// stays as it was. For a window that closes.
    void stop();
    /// Empties the list (another text is in the editor), dropping the run
    /// under way.
    void clear();

    /// Makes the finding after (`step` 1) or before (-1) the current one
    /// current and asks the window to show it, going round at either end;
    /// the first or the last finding when none is current. Returns false
    /// when the list holds no finding.
    bool stepFinding(int step);

    /// The name the save dialog proposes.
    void setSuggestedFileName(const QString &fileName) { m_suggested = fileName; }
    /// Copies the selected rows (all rows when none is selected) to the
    /// clipboard as tab-separated text.
    void copy();
    /// Writes the list as CSV to `fileName`, safely; a failure goes to the
    /// general error report. Returns whether it was written.
    bool saveCsv(const QString &fileName);

    FindingsModel *model() const { return m_model; }

    QTableView *FindingsList;
    /// The run's progress bar (in its WorkProgress, beside "Cancelar").
    QProgressBar *ValidationProgress;
    QPushButton *CancelButton;
    QPushButton *CopyButton;
    QPushButton *SaveButton;
    QAction *CopyAction;
    QAction *OtherLineAction;

signals:
    /// The user asked to see a finding in the editor.
    void findingActivated(const Finding &finding);
    /// The user asked to see the other record of a finding about two
    /// (`finding.otherLine` > 0).
    void otherLineActivated(const Finding &finding);
    /// A run ended and its findings are shown.
    void finished();
    /// A run was cancelled ("Cancelar"); the list is as it was before it.
    void cancelled();

private:
    class QueuedEvents;

    void runFinished(ValidationResult result);
    void askSaveCsv();
    void goToOtherLine();
    void updateOtherLineAction();
    void updateTitle();

    Prompts &m_prompts;
    const FileValidator m_validator;
    FindingsModel *m_model;
    WorkerRun *m_work;
    WorkProgress *m_progress;
    QString m_suggested;
};

} // namespace viewer::ui
