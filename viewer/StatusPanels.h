#pragma once

#include <QFrame>
#include <QList>

class QLabel;

namespace viewer {

/// A status bar of fixed-width panels, each showing one text. The last
/// panel takes the room that is left. A text longer than its panel ends in
/// "…"; the panel's tooltip shows it whole. Optionally ends in a size grip.
class StatusPanels : public QFrame
{
    Q_OBJECT

public:
    StatusPanels(const QList<int> &widths, const QStringList &texts, bool sizeGrip,
                 QWidget *parent = nullptr);

    int count() const { return int(m_panels.size()); }
    /// The whole text, as set.
    QString text(int panel) const;
    void setText(int panel, const QString &text);
    QLabel *panel(int panel) const { return m_panels[panel]; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fit(int panel);

    QList<QLabel *> m_panels;
    QStringList m_texts;
};

} // namespace viewer
