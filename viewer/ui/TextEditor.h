#pragma once

#include "TextDocument.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QList>
#include <QScopeGuard>

namespace viewer::ui {

/// The viewer's plain-text editor: a fixed-pitch view over a TextDocument,
/// one character per cell, no word wrap. It keeps the file's own bytes and
/// draws only the lines and columns in view, so a file of a million lines
/// opens at once and a line of any length scrolls freely.
///
/// Why not QPlainTextEdit: the viewer opens fiscal files of hundreds of
/// megabytes, and the standard widget lays out and holds every line as a
/// text block of its own. Measured with viewer/bench (a file of 1,000,000
/// lines, 177.7 MB): this editor opens it, ready to scroll and type, in
/// 0.17-0.29 s with the process at 1.28 times the file's size in memory;
/// QPlainTextEdit takes 4.5-7.2 s and 4.83 times the file. It also keeps
/// the file's Windows-1252 bytes as they were on lines never edited, which
/// a QTextDocument (UTF-16 text) would not.
///
/// Editing as in a Windows edit box: typing (Insert toggles overwrite),
/// Backspace and Delete, Enter, the arrows with Ctrl and Shift, Home, End,
/// Page Up and Page Down, mouse selection (double-click selects a word), and
/// the clipboard on Ctrl+C / Ctrl+X / Ctrl+V, Ctrl+Insert / Shift+Delete /
/// Shift+Insert. The keys are the platform's standard key sequences
/// (QKeySequence::MoveToNextWord, ::Copy, ...), which are these on Windows
/// and Linux. Undo is a slot of its own: the window's menu owns Ctrl+Z, as
/// it owns Ctrl+A, Ctrl+B, Ctrl+F, Ctrl+H and F3 (the editor never takes a
/// key combination away from the window's shortcuts).
class TextEditor : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit TextEditor(QWidget *parent = nullptr);
    ~TextEditor() override;

    const TextDocument &document() const { return m_doc; }
    /// Replaces the whole text (a file just read): no undo history, not
    /// modified, caret at the start, view at the top.
    void setDocument(TextDocument document);
    void setPlainText(QStringView text) { setDocument(TextDocument::fromText(text)); }
    QString toPlainText() const { return m_doc.toPlainText(); }

    TextPosition caret() const { return m_caret; }
    TextPosition anchor() const { return m_anchor; }
    TextPosition selectionStart() const { return qMin(m_anchor, m_caret); }
    TextPosition selectionEnd() const { return qMax(m_anchor, m_caret); }
    bool hasSelection() const { return m_anchor != m_caret; }
    QString selectedText() const;
    /// Selects from `anchor` to `caret` (the caret is where typing goes on),
    /// both clamped to the text. Does not scroll.
    void setSelection(TextPosition anchor, TextPosition caret);
    void setCaret(TextPosition position) { setSelection(position, position); }
    /// Scrolls so that the caret's cell is in view.
    void ensureCaretVisible();

    bool isModified() const { return m_doc.isModified(); }
    void setModified(bool modified);
    bool canUndo() const { return m_doc.canUndo(); }
    bool overwriteMode() const { return m_overwrite; }
    void setOverwriteMode(bool overwrite);

    /// Replaces the selection by `text`, as one undo step; the caret goes
    /// after it.
    void insertText(QStringView text);
    /// Replaces the text between two positions, as one undo step, and puts
    /// the caret after the new text.
    void replaceRange(TextPosition from, TextPosition to, QStringView text);
    /// Runs `edit` on the document as one undo step, then refreshes the view.
    /// When `edit` throws, the step still ends there (the next edit is a step
    /// of its own) and the exception goes on to the caller.
    template <typename Edit> void editAsOneStep(Edit &&edit)
    {
        m_doc.beginGroup();
        {
            const auto endGroup = qScopeGuard([this] { m_doc.endGroup(); });
            edit(m_doc);
        }
        textEdited();
    }

    /// Geometry, in viewport coordinates: the cell size, the first line in
    /// view, the top-left corner of a position's cell, the position nearest
    /// to a point.
    QSizeF cellSize() const { return {m_cellWidth, qreal(m_lineHeight)}; }
    qsizetype firstVisibleLine() const;
    qsizetype firstVisibleColumn() const;
    QPoint pointOf(TextPosition position) const;
    TextPosition positionAt(QPoint point) const;

public slots:
    void undo();
    void cut();
    void copy();
    void paste();
    void selectAll();

signals:
    /// A key pressed while the editor had the focus was released; the
    /// Windows virtual-key code of the key (VirtualKey). Not sent for
    /// auto-repeat, nor for a key whose press went elsewhere: the Enter
    /// that chose a line of a list and put the focus here, a window
    /// shortcut's key.
    void keyReleased(quint16 virtualKey);
    /// A mouse button was released over the editor.
    void mouseReleased();
    void modificationChanged(bool modified);
    void textChanged();
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    enum class Move
    {
        Left,
        Right,
        WordLeft,
        WordRight,
        Up,
        Down,
        PageUp,
        PageDown,
        LineStart,
        LineEnd,
        TextStart,
        TextEnd
    };

    void updateMetrics();
    void updateScrollBars();
    int visibleLines() const;
    int visibleColumns() const;
    void moveCaret(Move move, bool extend);
    TextPosition moved(TextPosition from, Move move);
    void typeText(QStringView text);
    void deleteBackward();
    void deleteForward();
    void textEdited();
    void selectionMoved();
    void restartBlink();
    QRect caretRect() const;

    TextDocument m_doc;
    TextPosition m_anchor;
    TextPosition m_caret;
    qsizetype m_desiredColumn = -1; // kept across Up and Down
    qreal m_cellWidth = 8;
    int m_lineHeight = 16;
    int m_ascent = 12;
    bool m_overwrite = false;
    bool m_dragging = false;
    bool m_caretShown = true;
    bool m_wasModified = false;
    QBasicTimer m_blink;
    QList<int> m_pressedKeys; // pressed here and not yet released
};

} // namespace viewer::ui
