#pragma once

#include "BusyCursor.h"
#include "LineEndFixer.h"

#include <QWidget>

#include <optional>

class Prompts;
class QPlainTextEdit;
class QPushButton;
class WorkProgress;
class WorkerRun;

namespace crlf::ui {

/// The program's title, stated here only: the name main() gives the
/// application (the caption of its messages) and the title of its window.
inline const QString ProgramTitle = QStringLiteral("Corrige CRLF - 1.0");

/// CRLF's one window: the report box and the button that picks a file,
/// checks its line ends and writes the corrected copy beside it. The check
/// and the copy run on a worker thread; the window goes on painting, its
/// button disabled, and a progress bar with "Cancelar" shows over the
/// button when the work takes more than a moment.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm1(Prompts &prompts, QWidget *parent = nullptr);
    ~TForm1() override;

    /// Starts checking and copying one file, as the button does after its
    /// dialog; the run goes on after this returns (see isWorking()).
    void checkAndCopy(const QString &fileName);

    /// Whether a check or copy is running (its outcome not yet shown).
    bool isWorking() const;

    QPlainTextEdit *RichEdit1;
    QPushButton *Button1;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void Button1Click();
    /// F1: a short help text.
    void showHelp();

private:
    class QueuedReport;

    void appendReport(const QString &lines);
    void runEnded(LineEndFixer::Outcome outcome);

    Prompts &m_prompts;
    WorkerRun *m_work;
    WorkProgress *m_progress;
    QString m_lastFile; // chosen in the dialog last; the next one starts in its folder
    std::optional<BusyCursor> m_busy;
    bool m_shown = false;
    bool m_closing = false;
};

} // namespace crlf::ui
