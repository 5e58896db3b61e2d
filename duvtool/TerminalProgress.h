#pragma once

#include <QString>

class QTextStream;

/// Progress of a long command on standard error, as one line redrawn in
/// place ("x.txt: 42%"), when standard error is a terminal; nothing at all
/// otherwise, so that a redirected run prints exactly its report. Other
/// output goes to standard output meanwhile: the line is cleared before it
/// and drawn again after it.
class TerminalProgress
{
public:
    /// Draws on `err` when `active`; flushes `out` before each drawing so
    /// that what the command printed comes first.
    TerminalProgress(QTextStream &out, QTextStream &err, bool active);
    ~TerminalProgress();

    TerminalProgress(const TerminalProgress &) = delete;
    TerminalProgress &operator=(const TerminalProgress &) = delete;

    /// Whether the process's standard error is a terminal (a console).
    static bool standardErrorIsTerminal();

    bool isActive() const { return m_active; }

    /// `label`: `done` of `total`, as a percentage; drawn again only when
    /// its text changes.
    void show(const QString &label, qint64 done, qint64 total);

    /// Erases the line, if drawn (before other output, and at the end).
    void clear();

private:
    QTextStream &m_out;
    QTextStream &m_err;
    bool m_active;
    QString m_shown; // the line on the terminal; empty when none
};
