#pragma once

#include <QFrame>
#include <QList>

class QLabel;

namespace viewer {

/// A status bar of fixed-width panels, each showing one text. The last
/// panel takes the room that is left. Optionally ends in a size grip.
class StatusPanels : public QFrame
{
    Q_OBJECT

public:
    StatusPanels(const QList<int> &widths, const QStringList &texts, bool sizeGrip,
                 QWidget *parent = nullptr);

    int count() const { return int(m_panels.size()); }
    QString text(int panel) const;
    void setText(int panel, const QString &text);
    QLabel *panel(int panel) const { return m_panels[panel]; }

private:
    QList<QLabel *> m_panels;
};

} // namespace viewer
