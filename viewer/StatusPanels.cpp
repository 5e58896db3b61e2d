#include "StatusPanels.h"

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
        label->setSizePolicy(last ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                             QSizePolicy::Fixed);
        layout->addWidget(label, last ? 1 : 0);
        m_panels.append(label);
    }
    if (sizeGrip)
        layout->addWidget(new QSizeGrip(this), 0, Qt::AlignBottom | Qt::AlignRight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString StatusPanels::text(int panel) const
{
    return m_panels[panel]->text();
}

void StatusPanels::setText(int panel, const QString &text)
{
    m_panels[panel]->setText(text);
}

} // namespace viewer
