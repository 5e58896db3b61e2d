#include "WorkProgress.h"

#include "WorkerRun.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

/// The bar's steps: fine enough for a smooth bar, small enough for an int.
constexpr int Steps = 1000;

} // namespace

WorkProgress::WorkProgress(WorkerRun &run, QWidget *parent)
    : QWidget(parent), m_run(run), m_bar(new QProgressBar(this)),
      m_cancel(new QPushButton(u"Cancelar"_s, this)), m_delay(new QTimer(this))
{
    setObjectName(u"workProgress"_s);
    m_bar->setObjectName(u"workProgressBar"_s);
    m_cancel->setObjectName(u"workCancel"_s);
    m_bar->setRange(0, Steps);
    m_bar->setTextVisible(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_bar, 1);
    layout->addWidget(m_cancel);
    setAutoFillBackground(true);
    hide();

    m_delay->setSingleShot(true);
    m_delay->setInterval(ShowDelay);
    connect(m_delay, &QTimer::timeout, this, [this] {
        raise();
        show();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_run.cancel();
        m_cancel->setEnabled(false); // asked once; the run stops at its next poll
    });
    connect(&m_run, &WorkerRun::started, this, &WorkProgress::runStarted);
    connect(&m_run, &WorkerRun::workEnded, this, &WorkProgress::runEnded);
}

void WorkProgress::setProgress(qint64 done, qint64 total)
{
    if (total <= 0) {
        m_bar->setRange(0, 0);
        return;
    }
    m_bar->setRange(0, Steps);
    m_bar->setValue(int(qBound<qint64>(0, done, total) * Steps / total));
}

void WorkProgress::runStarted()
{
    m_bar->setRange(0, Steps);
    m_bar->setValue(0);
    m_cancel->setEnabled(true);
    m_delay->start();
}

void WorkProgress::runEnded()
{
    m_delay->stop();
    hide();
}
