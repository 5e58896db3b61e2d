#include "StatusPanels.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSizeGrip>

namespace viewer {

StatusPanels::StatusPanels(const QList<int> &widths, const QStringList &texts, bool sizeGrip,
                           QWidget *parent)
    : QFrame(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 2, 1, 1);
    layout->setSpacing(2);
    for (qsizetype i = 0; i < widths.size(); ++i) {
        auto *label = new QLabel(texts.value(i), this);
        label->setObjectName(QStringLiteral("Panel%1").arg(i));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        label->setMinimumWidth(widths[i]);
        label->setIndent(2);
        const bool last = i == widths.size() - 1;
        if (!last)
            label->setFixedWidth(widths[i]);
        // The last panel's width comes from the window, never from its text.
        label->setSizePolicy(last ? QSizePolicy::Ignored : QSizePolicy::Fixed, QSizePolicy::Fixed);
        label->installEventFilter(this);
        layout->addWidget(label, last ? 1 : 0);
        m_panels.append(label);
        m_texts.append(texts.value(i));
    }
    if (sizeGrip)
        layout->addWidget(new QSizeGrip(this), 0, Qt::AlignBottom | Qt::AlignRight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString StatusPanels::text(int panel) const
{
    return m_texts[panel];
}

void StatusPanels::setText(int panel, const QString &text)
{
    m_texts[panel] = text;
    fit(panel);
}

void StatusPanels::fit(int panel)
{
    QLabel *label = m_panels[panel];
    const int room = label->contentsRect().width() - 2 * label->indent() - 2;
    const QString &text = m_texts[panel];
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, qMax(room, 0)));
    label->setToolTip(text);
}

bool StatusPanels::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        const int panel = int(m_panels.indexOf(static_cast<QLabel *>(watched)));
        if (panel >= 0)
            fit(panel);
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace viewer
