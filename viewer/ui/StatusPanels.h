#pragma once

#include <QFrame>
#include <QList>

class QLabel;

namespace viewer::ui {

/// A status bar of fixed-width panels, each showing one text. The last
/// panel takes the room that is left. A text longer than its panel ends in
/// "…"; the panel's tooltip shows it whole. A panel may instead wrap its
/// text at word boundaries onto a few lines, the bar growing to show them;
/// only a text longer than those lines ends in "…", after a whole word.
/// Optionally ends in a size grip.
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
    /// The panel's tooltip instead of its text (empty: the text again).
    void setToolTipText(int panel, const QString &toolTip);
    /// Lets a panel wrap its text onto at most `lines` lines.
    void setMaxLines(int panel, int lines);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fit(int panel);

    QList<QLabel *> m_panels;
    QStringList m_texts;
    QStringList m_toolTips;
    QList<int> m_maxLines;
};

} // namespace viewer::ui
