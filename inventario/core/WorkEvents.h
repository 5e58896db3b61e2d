#pragma once

#include "DuvError.h"

#include <QtGlobal>

namespace inventario {

/// What a long job of the inventory (the first import of a movement, a
/// spreadsheet or a copy stored, the fiscal text file, the printout, the
/// book) tells on its way: how far it is, and whether to go on. The front
/// end implements it (a progress bar with a cancel on a worker, a line on a
/// terminal); a job given none runs to its end unseen.
class WorkEvents
{
public:
    virtual ~WorkEvents() = default;
    /// `done` of `total` steps (rows, records).
    virtual void progress(qint64 done, qint64 total) = 0;
    /// Asked between steps; false stops the job there, leaving everything as
    /// it was before it began.
    virtual bool keepGoing() = 0;
};

/// The job was told not to go on (WorkEvents::keepGoing()) and stopped,
/// leaving everything as it was: a front end shows nothing for it.
class WorkCancelled : public DuvError
{
public:
    WorkCancelled() : DuvError(QStringLiteral("Operação cancelada.")) {}
};

/// A job's steps as it tells them: progress only when it moved by a
/// thousandth of the whole (a million rows are not a million events), the
/// "go on?" at every step.
class WorkSteps
{
public:
    WorkSteps(WorkEvents *events, qint64 total) : m_events(events), m_total(total) {}

    /// At `done` steps: throws WorkCancelled when the job is not to go on.
    void at(qint64 done)
    {
        if (!m_events)
            return;
        if (!m_events->keepGoing())
            throw WorkCancelled();
        const qint64 shown = m_total > 0 ? done * 1000 / m_total : 0;
        if (shown != m_shown) {
            m_shown = shown;
            m_events->progress(done, m_total);
        }
    }

    qint64 total() const { return m_total; }

private:
    WorkEvents *m_events;
    qint64 m_total;
    qint64 m_shown = -1;
};

} // namespace inventario
