/*
 * Shows and edits text in a grid of equal cells, one per character, with scroll bars that count
 * lines and columns instead of pixels. The text lives in m_doc; this class keeps the caret and the
 * anchor, and the selection is what lies between them. Input events end either in a caret move,
 * announced by selectionMoved(), or in a change through m_doc.replace(), followed by textEdited(),
 * which brings positions, scroll bars, painting and signals into step. m_desiredColumn carries the
 * wished column across vertical moves and is -1 when there is none.
 */
#include "TextEditor.h"

#include "FieldLocator.h"
#include "FixedPitchFont.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace viewer::ui {

namespace {

/// What a character looks like in the view: control characters show as
/// their pictures (a binary file stays readable and the columns stay put).
QChar shown(QChar ch)
{
    // Each character maps to exactly one other, which keeps the columns in place: a tab, 0x09,
    // shows as U+2409. 0x7F has its picture outside that row, at U+2421, and 0x80 to 0x9F have
    // none, so they show as U+FFFD. Only the painting uses this; the document keeps its
    // characters.
    const char16_t c = ch.unicode();
    if (c < 0x20)
        return QChar(char16_t(0x2400 + c));
    if (c == 0x7F)
        return QChar(char16_t(0x2421));
    if (c >= 0x80 && c < 0xA0)
        return QChar(char16_t(0xFFFD));
    return ch;
}

// The word rule shared by the word moves and the double click: "a_1-b" holds two words, "a_1" and
// "b".
bool isWordChar(QChar ch)
{
    return ch.isLetterOrNumber() || ch == u'_';
}

} // namespace

TextEditor::TextEditor(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFont(FixedPitchFont::choose(u"Courier"_s, 16));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // With both bars always there, the viewport does not change size as the text grows, so the
    // counts of visible lines and columns stay steady.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setCursor(Qt::IBeamCursor);
    // paintEvent() fills the background itself.
    viewport()->setAutoFillBackground(false);
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    updateMetrics();
}

TextEditor::~TextEditor() = default;

void TextEditor::setDocument(TextDocument document)
{
    m_doc = std::move(document);
    // The old positions may lie outside the new text, so they go back to the start before the
    // scroll bars are set, the view is repainted and listeners are told.
    m_anchor = m_caret = {};
    m_desiredColumn = -1;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateScrollBars();
    viewport()->update();
    restartBlink();
    emit textChanged();
    emit selectionChanged();
    // The new document counts as unmodified; the signal goes out only if the last state announced
    // was modified.
    if (m_wasModified) {
        m_wasModified = false;
        emit modificationChanged(false);
    }
}

QString TextEditor::selectedText() const
{
    return m_doc.text(m_anchor, m_caret);
}

// Positions outside the text are clamped before the comparison, so a request that lands on the
// current selection causes no repaint and no signal. The view is not scrolled to the new caret.
void TextEditor::setSelection(TextPosition anchor, TextPosition caret)
{
    anchor = m_doc.clamp(anchor);
    caret = m_doc.clamp(caret);
    if (anchor == m_anchor && caret == m_caret)
        return;
    m_anchor = anchor;
    m_caret = caret;
    m_desiredColumn = -1;
    m_doc.breakMerge();
    selectionMoved();
}

void TextEditor::selectionMoved()
{
    restartBlink();
    viewport()->update();
    emit selectionChanged();
}

void TextEditor::setModified(bool modified)
{
    m_doc.setModified(modified);
    // m_wasModified holds the last state announced, so listeners hear of changes only.
    if (m_wasModified != modified) {
        m_wasModified = modified;
        emit modificationChanged(modified);
    }
}

void TextEditor::setOverwriteMode(bool overwrite)
{
    m_overwrite = overwrite;
    viewport()->update();
}

qsizetype TextEditor::firstVisibleLine() const
{
    return verticalScrollBar()->value();
}

qsizetype TextEditor::firstVisibleColumn() const
{
    return horizontalScrollBar()->value();
}

int TextEditor::visibleLines() const
{
    return qMax(1, viewport()->height() / m_lineHeight);
}

int TextEditor::visibleColumns() const
{
    return qMax(1, int(viewport()->width() / m_cellWidth));
}

// Gives the top left corner of a cell in viewport pixels, negative when it lies above or left of
// the view. With column 10 first and cells 9.5 wide, column 12 is at x = 19.
QPoint TextEditor::pointOf(TextPosition position) const
{
    // Far outside the view on a very long line: kept within int's range.
    constexpr qreal Far = 1e9;
    return {int(qBound(-Far, qreal(position.column - firstVisibleColumn()) * m_cellWidth, Far)),
            int(qBound(-Far, qreal(position.line - firstVisibleLine()) * m_lineHeight, Far))};
}

TextPosition TextEditor::positionAt(QPoint point) const
{
    // Rounded down rather than towards zero, so that a point just above the view, such as y = -3
    // while dragging, counts as the line before the first visible one.
    const qsizetype line =
        firstVisibleLine() + qsizetype(std::floor(qreal(point.y()) / m_lineHeight));
    // A click in the right half of a cell puts the caret after it.
    const qsizetype column =
        firstVisibleColumn() + qsizetype(std::floor(qreal(point.x()) / m_cellWidth + 0.5));
    // With cells 10 wide, x = 14 gives column 1 and x = 16 gives column 2, counted from the first
    // visible one. The clamp brings points past a line's end or below the text back into it.
    return m_doc.clamp({line, column});
}

void TextEditor::updateMetrics()
{
    const QFontMetricsF metrics(font());
    // The width of one letter stands for every cell, which holds only for a fixed-pitch font. The
    // minimums of 1 keep visibleLines() and visibleColumns() from dividing by zero.
    m_cellWidth = qMax<qreal>(1, metrics.horizontalAdvance(u'M'));
    m_lineHeight = qMax(1, int(std::ceil(metrics.height())));
    m_ascent = int(std::ceil(metrics.ascent()));
    updateScrollBars();
}

void TextEditor::updateScrollBars()
{
    const int lines = visibleLines();
    // The bar stops when the last line reaches the bottom: 100 lines with 30 visible give the
    // range 0 to 70. Scroll bars work in int, hence the cap at INT_MAX.
    const qsizetype lastFirstLine = qMax<qsizetype>(0, m_doc.lineCount() - lines);
    verticalScrollBar()->setRange(0, int(qMin<qsizetype>(lastFirstLine, INT_MAX)));
    verticalScrollBar()->setPageStep(lines);
    verticalScrollBar()->setSingleStep(1);
    const int columns = visibleColumns();
    // One column more than the longest line, for the caret after its end.
    const qsizetype lastFirstColumn = qMax<qsizetype>(0, m_doc.longestLineLength() + 1 - columns);
    // With a longest line of 80 and 50 columns visible, the range is 0 to 31.
    horizontalScrollBar()->setRange(0, int(qMin<qsizetype>(lastFirstColumn, INT_MAX)));
    horizontalScrollBar()->setPageStep(columns);
    horizontalScrollBar()->setSingleStep(1);
}

void TextEditor::ensureCaretVisible()
{
    // The ranges come first, because a scroll bar cuts setValue() to its range and a caret on a
    // newly added line would stay out of view.
    updateScrollBars();
    const int lines = visibleLines();
    qsizetype first = firstVisibleLine();
    if (m_caret.line < first)
        first = m_caret.line;
    else if (m_caret.line >= first + lines)
        first = m_caret.line - lines + 1;
    verticalScrollBar()->setValue(int(first));

    const int columns = visibleColumns();
    qsizetype column = firstVisibleColumn();
    // Jump by a quarter of the view, as edit boxes do, rather than by one.
    const qsizetype margin = columns >= 8 ? columns / 4 : 0;
    if (m_caret.column < column)
        column = qMax<qsizetype>(0, m_caret.column - margin);
    else if (m_caret.column >= column + columns)
        column = m_caret.column - columns + 1 + margin;
    // In a view of 80 columns starting at 0, a caret at column 100 gives 100 - 80 + 1 + 20 = 41,
    // so it stands 20 columns short of the last one. The scroll bar cuts values beyond its range.
    horizontalScrollBar()->setValue(int(qMin<qsizetype>(column, INT_MAX)));
}

// The common end of the edits, called once the caret and anchor hold their new positions. The
// document is asked for its modified state, rather than taken as modified, since an undo may have
// ended on an unmodified text.
void TextEditor::textEdited()
{
    // An edit of the whole text (replace all) may have shortened lines.
    m_caret = m_doc.clamp(m_caret);
    m_anchor = m_doc.clamp(m_anchor);
    updateScrollBars();
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
    emit textChanged();
    emit selectionChanged();
    const bool modified = m_doc.isModified();
    if (modified != m_wasModified) {
        m_wasModified = modified;
        emit modificationChanged(modified);
    }
}

void TextEditor::insertText(QStringView text)
{
    // Broken here and again in replaceRange(), so that a paste or a line break does not merge with
    // the typing before or after it.
    m_doc.breakMerge();
    replaceRange(selectionStart(), selectionEnd(), text);
}

void TextEditor::replaceRange(TextPosition from, TextPosition to, QStringView text)
{
    // The caret goes to the position the document returns, and with the anchor at the same place
    // no selection is left.
    m_caret = m_anchor = m_doc.replace(from, to, text);
    m_desiredColumn = -1;
    m_doc.breakMerge();
    textEdited();
}

void TextEditor::typeText(QStringView text)
{
    TextPosition from = selectionStart();
    TextPosition to = selectionEnd();
    // Overwriting widens the empty range over as many characters as are typed, but not past the
    // line's end. In "abcdef", "XY" at column 2 replaces columns 2 to 4, while at column 5 it
    // replaces the "f" and adds one character. A selection is replaced just as when inserting.
    if (m_overwrite && from == to && !text.contains(u'\n'))
        to.column = qMin(to.column + text.size(), m_doc.lineLength(to.line));
    m_caret = m_anchor = m_doc.replace(from, to, text, TextDocument::EditKind::Typing);
    m_desiredColumn = -1;
    textEdited();
}

void TextEditor::deleteBackward()
{
    if (hasSelection()) {
        replaceRange(selectionStart(), selectionEnd(), {});
        return;
    }
    const TextPosition to = m_caret;
    // The range comes from the caret move, so at column 0 it covers the line break and the two
    // lines join. At the very start of the text the move goes nowhere and nothing is deleted.
    const TextPosition from = moved(to, Move::Left);
    if (from == to)
        return;
    m_caret = m_anchor = m_doc.replace(from, to, {}, TextDocument::EditKind::Deleting);
    m_desiredColumn = -1;
    textEdited();
}

void TextEditor::deleteForward()
{
    if (hasSelection()) {
        replaceRange(selectionStart(), selectionEnd(), {});
        return;
    }
    const TextPosition from = m_caret;
    // At a line's end this reaches the start of the next line, so the line break is what goes; at
    // the end of the text nothing is deleted.
    const TextPosition to = moved(from, Move::Right);
    if (from == to)
        return;
    m_caret = m_anchor = m_doc.replace(from, to, {}, TextDocument::EditKind::Deleting);
    m_desiredColumn = -1;
    textEdited();
}

void TextEditor::undo()
{
    // Without a position from the document nothing is updated or announced. With one, the caret
    // goes there and the selection is dropped.
    if (const auto caret = m_doc.undo()) {
        m_caret = m_anchor = m_doc.clamp(*caret);
        m_desiredColumn = -1;
        textEdited();
    }
}

void TextEditor::copy()
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void TextEditor::cut()
{
    if (!hasSelection())
        return;
    // Before the removal, which also clears the selection that copy() reads.
    copy();
    replaceRange(selectionStart(), selectionEnd(), {});
}

void TextEditor::paste()
{
    const QString text = QGuiApplication::clipboard()->text();
    // A clipboard without text leaves the selection as it is instead of deleting it.
    if (!text.isEmpty())
        insertText(text);
}

void TextEditor::selectAll()
{
    m_anchor = {};
    m_caret = m_doc.end();
    m_doc.breakMerge();
    selectionMoved();
}

// Works out where a move leads from a position without moving the caret. The vertical moves do
// have a side effect: they set m_desiredColumn if it is unset. `from` must lie inside the text,
// since its line and column are used unchecked.
TextPosition TextEditor::moved(TextPosition from, Move move)
{
    const qsizetype lastLine = m_doc.lineCount() - 1;
    TextPosition to = from;
    auto vertical = [&](qsizetype lines) {
        // The column is remembered from the first vertical move on. From column 20, Up onto a line
        // of 5 characters gives column 5, and Up again onto a line of 30 gives 20 once more.
        if (m_desiredColumn < 0)
            m_desiredColumn = from.column;
        // A page move near either end stops at the first or last line.
        to.line = qBound<qsizetype>(0, from.line + lines, lastLine);
        to.column = qMin(m_desiredColumn, m_doc.lineLength(to.line));
    };
    switch (move) {
    case Move::Left:
        // At column 0 the move goes to the end of the line above; at the start of the text it
        // stays.
        if (from.column > 0)
            --to.column;
        else if (from.line > 0)
            to = {from.line - 1, m_doc.lineLength(from.line - 1)};
        break;
    case Move::Right:
        if (from.column < m_doc.lineLength(from.line))
            ++to.column;
        else if (from.line < lastLine)
            to = {from.line + 1, 0};
        break;
    case Move::WordLeft: {
        if (from.column == 0) {
            to = moved(from, Move::Left);
            break;
        }
        const QString line = m_doc.line(from.line);
        qsizetype c = from.column;
        // First over what separates words, then over the word itself: in "foo  bar" the caret goes
        // from column 5 to 0.
        while (c > 0 && !isWordChar(line[c - 1]))
            --c;
        while (c > 0 && isWordChar(line[c - 1]))
            --c;
        to.column = c;
        break;
    }
    case Move::WordRight: {
        const QString line = m_doc.line(from.line);
        if (from.column >= line.size()) {
            to = moved(from, Move::Right);
            break;
        }
        qsizetype c = from.column;
        // The other way round, over the word and then the gap, so it stops where the next word
        // starts: in "foo  bar" from column 0 to 5. From a line's end it only steps to the next
        // line.
        while (c < line.size() && isWordChar(line[c]))
            ++c;
        while (c < line.size() && !isWordChar(line[c]))
            ++c;
        to.column = c;
        break;
    }
    case Move::Up:
        vertical(-1);
        break;
    case Move::Down:
        vertical(1);
        break;
    case Move::PageUp:
        vertical(-visibleLines());
        break;
    case Move::PageDown:
        vertical(visibleLines());
        break;
    case Move::LineStart:
        to.column = 0;
        break;
    case Move::LineEnd:
        to.column = m_doc.lineLength(from.line);
        break;
    case Move::TextStart:
        to = {};
        break;
    case Move::TextEnd:
        to = m_doc.end();
        break;
    }
    return to;
}

void TextEditor::moveCaret(Move move, bool extend)
{
    const qsizetype keepColumn = m_desiredColumn;
    const bool vertical =
        move == Move::Up || move == Move::Down || move == Move::PageUp || move == Move::PageDown;
    // A sideways move gives up the remembered column, so the next vertical move starts from where
    // the caret then stands.
    if (!vertical)
        m_desiredColumn = -1;
    TextPosition to;
    if (!extend && hasSelection() && (move == Move::Left || move == Move::Right)) {
        // An arrow collapses a selection to its side without moving further.
        to = move == Move::Left ? selectionStart() : selectionEnd();
    } else {
        to = moved(m_caret, move);
    }
    // The view scrolls by the same page as the caret, which keeps the caret on its row of the
    // view. Near the ends the bar stops at its range and ensureCaretVisible() sees to the rest.
    if (move == Move::PageUp || move == Move::PageDown) {
        const int page = visibleLines();
        verticalScrollBar()->setValue(verticalScrollBar()->value() +
                                      (move == Move::PageUp ? -page : page));
    }
    m_caret = to;
    // When extending, the anchor stays and the selection stretches to the new caret.
    if (!extend)
        m_anchor = to;
    if (vertical && keepColumn >= 0)
        m_desiredColumn = keepColumn;
    m_doc.breakMerge();
    ensureCaretVisible();
    selectionMoved();
}

void TextEditor::keyPressEvent(QKeyEvent *event)
{
    // Remembers the keys that went down here, once each despite auto-repeat, so that
    // keyReleaseEvent() can tell their releases from others.
    if (!m_pressedKeys.contains(event->key()))
        m_pressedKeys.append(event->key());
    // Keys on the number pad act like the others in the tests below.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    const int key = event->key();

    // The caret moves on the platform's own keys for each move.
    struct KeyMove
    {
        QKeySequence::StandardKey key;
        Move move;
        bool extend;
    };
    static constexpr KeyMove KeyMoves[] = {
        {QKeySequence::MoveToPreviousChar, Move::Left, false},
        {QKeySequence::SelectPreviousChar, Move::Left, true},
        {QKeySequence::MoveToNextChar, Move::Right, false},
        {QKeySequence::SelectNextChar, Move::Right, true},
        {QKeySequence::MoveToPreviousWord, Move::WordLeft, false},
        {QKeySequence::SelectPreviousWord, Move::WordLeft, true},
        {QKeySequence::MoveToNextWord, Move::WordRight, false},
        {QKeySequence::SelectNextWord, Move::WordRight, true},
        {QKeySequence::MoveToPreviousLine, Move::Up, false},
        {QKeySequence::SelectPreviousLine, Move::Up, true},
        {QKeySequence::MoveToNextLine, Move::Down, false},
        {QKeySequence::SelectNextLine, Move::Down, true},
        {QKeySequence::MoveToPreviousPage, Move::PageUp, false},
        {QKeySequence::SelectPreviousPage, Move::PageUp, true},
        {QKeySequence::MoveToNextPage, Move::PageDown, false},
        {QKeySequence::SelectNextPage, Move::PageDown, true},
        {QKeySequence::MoveToStartOfLine, Move::LineStart, false},
        {QKeySequence::SelectStartOfLine, Move::LineStart, true},
        {QKeySequence::MoveToEndOfLine, Move::LineEnd, false},
        {QKeySequence::SelectEndOfLine, Move::LineEnd, true},
        {QKeySequence::MoveToStartOfDocument, Move::TextStart, false},
        {QKeySequence::SelectStartOfDocument, Move::TextStart, true},
        {QKeySequence::MoveToEndOfDocument, Move::TextEnd, false},
        {QKeySequence::SelectEndOfDocument, Move::TextEnd, true},
    };
    // Runs before the tests below, so a key the platform binds to a move never reaches the editing
    // or typing code.
    for (const KeyMove &keyMove : KeyMoves) {
        if (event->matches(keyMove.key)) {
            moveCaret(keyMove.move, keyMove.extend);
            return;
        }
    }
    // Ctrl does not change the vertical moves, as in a Windows edit box.
    if (ctrl && !alt) {
        std::optional<Move> move;
        switch (key) {
        case Qt::Key_Up:
            move = Move::Up;
            break;
        case Qt::Key_Down:
            move = Move::Down;
            break;
        case Qt::Key_PageUp:
            move = Move::PageUp;
            break;
        case Qt::Key_PageDown:
            move = Move::PageDown;
            break;
        default:
            break;
        }
        if (move) {
            // Shift extends the selection here as well. The other Ctrl keys leave `move` empty and
            // go on to the tests below.
            moveCaret(*move, shift);
            return;
        }
    }

    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        cut();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        paste();
        return;
    }
    if (event->matches(QKeySequence::Delete)) {
        deleteForward();
        return;
    }
    // Both kinds of break insert the same "\n".
    if (event->matches(QKeySequence::InsertParagraphSeparator) ||
        event->matches(QKeySequence::InsertLineSeparator)) {
        insertText(u"\n");
        return;
    }
    // Shift is let through, so Shift+Backspace deletes too. Where the platform pastes with
    // Shift+Insert, that has already returned above and does not switch the mode.
    if (!ctrl && !alt) {
        switch (key) {
        case Qt::Key_Insert:
            setOverwriteMode(!m_overwrite);
            return;
        case Qt::Key_Backspace:
            deleteBackward();
            return;
        default:
            break;
        }
    }

    // Text typed: AltGr arrives as Ctrl+Alt on Windows, so only Ctrl alone
    // or Alt alone keep a key from typing.
    const QString text = event->text();
    // ctrl == alt holds when neither or both are down. One character that is neither printable nor
    // a tab keeps the whole text from being typed.
    const bool typing = !text.isEmpty() && (ctrl == alt) &&
                        std::all_of(text.cbegin(), text.cend(),
                                    [](QChar ch) { return ch.isPrint() || ch == u'\t'; });
    if (typing && key != Qt::Key_Tab && key != Qt::Key_Backtab) {
        typeText(text);
        return;
    }
    // Left to the parent widget.
    event->ignore();
}

void TextEditor::keyReleaseEvent(QKeyEvent *event)
{
    // A held key sends auto-repeat releases, which do not count and leave the key in the list. A
    // key pressed while the focus was elsewhere is not in the list, so its release is ignored too.
    // In the remaining case the test itself has removed the key.
    if (event->isAutoRepeat() || !m_pressedKeys.removeOne(event->key())) {
        event->ignore();
        return;
    }
    emit keyReleased(VirtualKey::fromQtKey(event->key()));
}

void TextEditor::mousePressEvent(QMouseEvent *event)
{
    // Other buttons only count on release (the locator runs on any release).
    if (event->button() != Qt::LeftButton)
        return;
    const TextPosition at = positionAt(event->position().toPoint());
    m_caret = at;
    // With Shift the anchor stays, so the click extends the selection.
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_anchor = at;
    m_desiredColumn = -1;
    m_dragging = true;
    m_doc.breakMerge();
    selectionMoved();
}

void TextEditor::mouseMoveEvent(QMouseEvent *event)
{
    // Only a drag that began with a left press in this view selects.
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    const TextPosition at = positionAt(event->position().toPoint());
    if (at == m_caret)
        return;
    m_caret = at;
    // positionAt() limits the point to the text, not to the view, so dragging past an edge
    // scrolls.
    ensureCaretVisible();
    selectionMoved();
}

void TextEditor::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    emit mouseReleased();
}

void TextEditor::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const TextPosition at = positionAt(event->position().toPoint());
    const QString line = m_doc.line(at.line);
    qsizetype start = at.column;
    qsizetype end = at.column;
    // Grows both ways from the click: in "ab cd", column 4 selects 3 to 5. With no word character
    // on either side the selection is empty and the caret stands at the click.
    while (start > 0 && isWordChar(line[start - 1]))
        --start;
    while (end < line.size() && isWordChar(line[end]))
        ++end;
    m_anchor = {at.line, start};
    m_caret = {at.line, end};
    // Keeps a small mouse movement before the release from replacing the word selection.
    m_dragging = false;
    selectionMoved();
}

void TextEditor::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
}

void TextEditor::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // The releases of keys still held will go to another widget, so they are forgotten here.
    m_pressedKeys.clear();
    m_blink.stop();
    m_caretShown = false;
    viewport()->update();
}

void TextEditor::restartBlink()
{
    // Shown at once, so the caret stays visible while it moves or text is typed.
    m_caretShown = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // The flash time covers a whole cycle, on and off: 1000 ms switches the caret every 500. With
    // a time of 0 the caret stays on without blinking.
    if (hasFocus() && flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
    viewport()->update(caretRect().adjusted(-2, -2, 2, 2));
}

void TextEditor::timerEvent(QTimerEvent *event)
{
    // Other timers belong to the base class.
    if (event->timerId() != m_blink.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    m_caretShown = !m_caretShown;
    viewport()->update(caretRect().adjusted(-2, -2, 2, 2));
}

void TextEditor::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void TextEditor::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateMetrics();
}

void TextEditor::scrollContentsBy(int, int)
{
    // The bars count lines and columns, so their steps are not pixel distances the viewport could
    // be shifted by; it is painted anew instead.
    viewport()->update();
}

QRect TextEditor::caretRect() const
{
    const QPoint at = pointOf(m_caret);
    // A block one cell wide when overwriting, a thin bar when inserting.
    const int width = m_overwrite ? int(std::ceil(m_cellWidth)) : 2;
    return {at.x(), at.y(), width, m_lineHeight};
}

void TextEditor::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QPalette &pal = palette();
    painter.fillRect(event->rect(), pal.color(QPalette::Base));
    painter.setFont(font());

    const qsizetype firstLine = firstVisibleLine();
    const qsizetype firstColumn = firstVisibleColumn();
    // Two more than fit whole, to cover the cell cut off at the right edge.
    const qsizetype columns = visibleColumns() + 2;
    const qsizetype lastLine =
        qMin(m_doc.lineCount() - 1, firstLine + viewport()->height() / m_lineHeight + 1);
    const TextPosition selStart = selectionStart();
    const TextPosition selEnd = selectionEnd();
    const QColor text = pal.color(QPalette::Text);
    const QColor highlight = pal.color(QPalette::Highlight);
    const QColor highlightedText = pal.color(QPalette::HighlightedText);

    for (qsizetype line = firstLine; line <= lastLine; ++line) {
        const int y = int((line - firstLine) * m_lineHeight);
        if (y > event->rect().bottom() || y + m_lineHeight < event->rect().top())
            continue;
        // Takes only the part in view, so a very long line costs no more than a short one. The
        // slice is shorter than `columns`, or empty, where the line ends.
        QString slice = m_doc.lineSlice(line, firstColumn, columns);
        for (QChar &ch : slice)
            ch = shown(ch);
        const qsizetype length = m_doc.lineLength(line);

        // The selected columns of this line, in view coordinates; a line
        // break inside the selection shows as one selected cell.
        qsizetype from = 0;
        qsizetype to = 0;
        if (selStart != selEnd && line >= selStart.line && line <= selEnd.line) {
            from = line == selStart.line ? selStart.column : 0;
            to = line == selEnd.line ? selEnd.column : length + 1;
        }
        // Moves the range into the view: with column 5 first, columns 2 to 9 become 0 to 4. A
        // range wholly outside ends up empty.
        from = qBound<qsizetype>(0, from - firstColumn, columns);
        to = qBound<qsizetype>(0, to - firstColumn, columns);

        // Draws the cells from a up to b, cut to the slice, since a selected line break reaches
        // one cell past the text. Each run starts at its own cell's position.
        auto drawRun = [&](qsizetype a, qsizetype b, const QColor &color) {
            if (b <= a || a >= slice.size())
                return;
            painter.setPen(color);
            painter.drawText(QPointF(a * m_cellWidth, y + m_ascent),
                             slice.mid(a, qMin(b, slice.size()) - a));
        };
        if (to > from)
            painter.fillRect(QRectF(from * m_cellWidth, y, (to - from) * m_cellWidth, m_lineHeight),
                             highlight);
        // Before, inside and after the selection. On a line without one both bounds are 0, and the
        // last run draws it whole.
        drawRun(0, from, text);
        drawRun(from, to, highlightedText);
        drawRun(to, slice.size(), text);
    }

    // Painted last, so that it lies over the text and the selection.
    if (m_caretShown && hasFocus())
        painter.fillRect(caretRect(), m_overwrite ? highlight : text);
}

void TextEditor::inputMethodEvent(QInputMethodEvent *event)
{
    // Only committed text is used, and it takes the same way as typed keys: it replaces a
    // selection and follows the overwrite mode. Text still being composed is not shown.
    if (!event->commitString().isEmpty())
        typeText(event->commitString());
    event->accept();
}

QVariant TextEditor::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return caretRect();
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return int(qMin<qsizetype>(m_caret.column, INT_MAX));
    case Qt::ImAnchorPosition:
        // The input method is told about the caret's line only. An anchor on another line is
        // reported at the caret, which reads as no selection and agrees with the empty
        // ImCurrentSelection below.
        return int(qMin<qsizetype>(m_anchor.line == m_caret.line ? m_anchor.column : m_caret.column,
                                   INT_MAX));
    case Qt::ImSurroundingText:
        // Starts at column 0, so the positions above count from the same place.
        return m_doc.lineSlice(m_caret.line, 0, 4096);
    case Qt::ImCurrentSelection:
        return m_anchor.line == m_caret.line ? selectedText() : QString();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

} // namespace viewer::ui
