#pragma once

#include "BusyCursor.h"
#include "LineEndFixer.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class Prompts;
class QPlainTextEdit;
class QPushButton;

namespace crlf::ui {

/// The program's title, stated here only: the name main() gives the
/// application (the caption of its messages) and the title of its window.
inline const QString ProgramTitle = QStringLiteral("Corrige CRLF - 1.0");

/// CRLF's one window: the report box and the button that picks a file,
/// checks its line ends and writes the corrected copy beside it.
class TForm1 : public QWidget, private LineEndFixer::Report
{
    Q_OBJECT

public:
    explicit TForm1(Prompts &prompts, QWidget *parent = nullptr);
    ~TForm1() override;

    /// Checks and copies one file, as the button does after its dialog.
    void checkAndCopy(const QString &fileName);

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
    void addLine(const QString &line) override;
    void copyStarting() override;
    bool idle() override;
    void flushReport();

    Prompts &m_prompts;
    QStringList m_pendingLines;
    QString m_lastFile; // chosen in the dialog last; the next one starts in its folder
    std::optional<BusyCursor> m_busy;
    bool m_shown = false;
    bool m_running = false;
    bool m_closing = false;
};

} // namespace crlf::ui
