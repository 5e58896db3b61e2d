#pragma once

#include "FileValidator.h"

#include <QDockWidget>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

class Prompts;
class QAction;
class QProgressBar;
class QPushButton;
class QTableView;
class QThread;
class QTimer;

namespace viewer::ui {

class FindingsModel;

/// The dockable list of a whole-file check's findings, below the editor.
/// Runs the check on a worker thread with a progress bar for large texts;
/// a new run cancels the one under way. Copies rows as tab-separated text
/// (Ctrl+C) and saves the list as CSV. A click, a double click or Enter on a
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

    /// Starts a check of `bytes` (a whole file's bytes), cancelling the run
    /// under way, and shows the panel.
    void start(QByteArray bytes);
    bool isRunning() const { return m_run != nullptr; }
    /// Whether the thread of a run, the current one or one cancelled, is still
    /// there: a thread that ended goes once its end was handled.
    bool hasThreads() const
    {
        return std::any_of(m_threads.begin(), m_threads.end(),
                           [](const QPointer<QThread> &t) { return !t.isNull(); });
    }
    /// Empties the list (another text is in the editor), cancelling the run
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
    QProgressBar *ValidationProgress;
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

private:
    struct Run
    {
        std::atomic<bool> cancel{false};
        std::atomic<qint64> done{0};
        qint64 total = 0;
        ValidationResult result;
    };

    void cancelRun();
    void runFinished(const std::shared_ptr<Run> &run);
    void showProgress();
    void askSaveCsv();
    void goToOtherLine();
    void updateOtherLineAction();
    void updateTitle();

    Prompts &m_prompts;
    const FileValidator m_validator;
    FindingsModel *m_model;
    QTimer *m_progressTimer;
    std::shared_ptr<Run> m_run;
    std::vector<QPointer<QThread>> m_threads;
    QString m_suggested;
};

} // namespace viewer::ui
