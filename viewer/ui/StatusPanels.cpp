#include "StatusPanels.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSizeGrip>
#include <QTextLayout>

using namespace Qt::Literals::StringLiterals;

namespace viewer::ui {

namespace {

/// `text` cut after its last whole word that leaves room for "…" within
/// `width`; a single word too long for the width is cut where it must.
QString elidedAfterWord(const QString &text, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString ellipsis = u"…"_s;
    for (qsizetype space = text.lastIndexOf(u' '); space > 0;
         space = text.lastIndexOf(u' ', space - 1)) {
        const QString head = text.left(space).trimmed();
        if (!head.isEmpty() && metrics.horizontalAdvance(head + ellipsis) <= width)
            return head + ellipsis;
    }
    return metrics.elidedText(text, Qt::ElideRight, width);
}

/// `text` broken at word boundaries into lines of at most `width`; the
/// lines joined by "\n", so that taking the "\n" out gives the text again.
/// Past `maxLines` the last line ends in "…".
QString wrapped(const QString &text, const QFont &font, int width, int maxLines)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
    }
    layout.endLayout();
    QString out;
    const int lines = qMin(layout.lineCount(), maxLines);
    for (int i = 0; i < lines; ++i) {
        const QTextLine line = layout.lineAt(i);
        if (i > 0)
            out += u'\n';
        if (i == maxLines - 1 && layout.lineCount() > maxLines)
            out += elidedAfterWord(text.mid(line.textStart()), QFontMetrics(font), width);
        else
            out += text.mid(line.textStart(), line.textLength());
    }
    return out;
}

} // namespace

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
        m_toolTips.append(QString());
        m_maxLines.append(1);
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

void StatusPanels::setToolTipText(int panel, const QString &toolTip)
{
    m_toolTips[panel] = toolTip;
    fit(panel);
}

void StatusPanels::setMaxLines(int panel, int lines)
{
    m_maxLines[panel] = qMax(lines, 1);
    fit(panel);
}

void StatusPanels::fit(int panel)
{
    QLabel *label = m_panels[panel];
    const int room = qMax(label->contentsRect().width() - 2 * label->indent() - 2, 0);
    const QString &text = m_texts[panel];
    label->setToolTip(m_toolTips[panel].isEmpty() ? text : m_toolTips[panel]);
    const int maxLines = m_maxLines[panel];
    if (maxLines == 1) {
        label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, room));
        return;
    }
    label->setText(wrapped(text, label->font(), room, maxLines));
    // As tall as its lines: the bar grows and shrinks with the text (the
    // label's hint is never below its minimum, so that goes first).
    label->setMinimumHeight(0);
    label->setFixedHeight(label->sizeHint().height());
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

} // namespace viewer::ui
