#include "TerminalProgress.h"

#include <QTextStream>

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

TerminalProgress::TerminalProgress(QTextStream &out, QTextStream &err, bool active)
    : m_out(out), m_err(err), m_active(active)
{}

TerminalProgress::~TerminalProgress()
{
    clear();
}

bool TerminalProgress::standardErrorIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

void TerminalProgress::show(const QString &label, qint64 done, qint64 total)
{
    if (!m_active)
        return;
    const qint64 percent = total > 0 ? qBound<qint64>(0, done, total) * 100 / total : 0;
    const QString line = u"%1: %2%"_s.arg(label).arg(percent);
    if (line == m_shown)
        return;
    m_out.flush();
    // Back to the start of the line; blanks over what a longer text left.
    const qsizetype tail = qMax<qsizetype>(0, m_shown.size() - line.size());
    m_err << '\r' << line << QString(tail, u' ') << QString(tail, u'\b');
    m_err.flush();
    m_shown = line;
}

void TerminalProgress::clear()
{
    if (m_shown.isEmpty())
        return;
    m_err << '\r' << QString(m_shown.size(), u' ') << '\r';
    m_err.flush();
    m_shown.clear();
}
