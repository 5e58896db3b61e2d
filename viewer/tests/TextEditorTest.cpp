#include "TextEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;
using namespace viewer;
using namespace viewer::ui;

/// The editor driven as a user drives it: keys and the mouse.
class TextEditorTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void typesAndDeletes_data();
    void typesAndDeletes();
    void arrowsCollapseASelectionToItsSide();
    void upAndDownKeepTheColumn();
    void ctrlLeavesVerticalMovesAndLineBreaksAlone();
    void undoTakesBackTypingAtOnce();
    void failedEditEndsItsUndoStep();
    void clipboardKeys();
    void leavesWindowShortcutsAlone_data();
    void leavesWindowShortcutsAlone();
    void reportsKeyAndMouseReleases();
    void mouseSelects();
    void scrollsToTheCaret();
    void drawsLongAndBinaryLines();
    void tellsWhenModified();
    void caretStaysInTheTextAfterReplaceAll();

private:
    // Each character as a key press carrying its text (also accented ones,
    // which arrive that way from a keyboard layout that has them).
    void type(const QString &text)
    {
        for (QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, m_editor, Qt::Key_unknown, QString(ch),
                                Qt::NoModifier);
    }
    void key(Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(m_editor, key, mods); }
    QPoint cellPoint(TextPosition at) const
    {
        return m_editor->pointOf(at) + QPoint(1, int(m_editor->cellSize().height() / 2));
    }

    TextEditor *m_editor = nullptr;
};

void TextEditorTest::init()
{
    m_editor = new TextEditor;
    m_editor->resize(400, 200);
    m_editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_editor));
    m_editor->activateWindow();
    m_editor->setFocus();
}

void TextEditorTest::cleanup()
{
    delete m_editor;
    m_editor = nullptr;
}

void TextEditorTest::typesAndDeletes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextPosition>("caret");
    QTest::addColumn<QString>("keys"); // typed text; the special keys below follow it
    QTest::addColumn<QList<int>>("specials");
    QTest::addColumn<QString>("result");
    QTest::addColumn<TextPosition>("caretAfter");

    QTest::newRow("typing inserts") << u"10AB"_s << TextPosition{0, 2} << u"xé"_s << QList<int>{}
                                    << u"10xéAB"_s << TextPosition{0, 4};
    QTest::newRow("Backspace") << u"10AB"_s << TextPosition{0, 2} << QString()
                               << QList<int>{Qt::Key_Backspace} << u"1AB"_s << TextPosition{0, 1};
    QTest::newRow("Backspace joins lines")
        << u"10\n11"_s << TextPosition{1, 0} << QString() << QList<int>{Qt::Key_Backspace}
        << u"1011"_s << TextPosition{0, 2};
    QTest::newRow("Delete joins lines")
        << u"10\n11"_s << TextPosition{0, 2} << QString() << QList<int>{Qt::Key_Delete} << u"1011"_s
        << TextPosition{0, 2};
    QTest::newRow("Enter splits") << u"10AB"_s << TextPosition{0, 2} << QString()
                                  << QList<int>{Qt::Key_Return} << u"10\nAB"_s
                                  << TextPosition{1, 0};
    QTest::newRow("Insert: overwrite")
        << u"10AB"_s << TextPosition{0, 2} << QString()
        << QList<int>{Qt::Key_Insert, Qt::Key_X, Qt::Key_Y, Qt::Key_Z} << u"10xyz"_s
        << TextPosition{0, 5};
    QTest::newRow("Backspace at the start: nothing")
        << u"10"_s << TextPosition{0, 0} << QString() << QList<int>{Qt::Key_Backspace} << u"10"_s
        << TextPosition{0, 0};
    QTest::newRow("Tab does not type") << u"10"_s << TextPosition{0, 1} << QString()
                                       << QList<int>{Qt::Key_Tab} << u"10"_s << TextPosition{0, 1};
}

void TextEditorTest::typesAndDeletes()
{
    QFETCH(QString, text);
    QFETCH(TextPosition, caret);
    QFETCH(QString, keys);
    QFETCH(QList<int>, specials);
    QFETCH(QString, result);
    QFETCH(TextPosition, caretAfter);
    m_editor->setPlainText(text);
    m_editor->setCaret(caret);
    type(keys);
    for (int k : specials) {
        if (k >= Qt::Key_A && k <= Qt::Key_Z)
            type(QString(QChar(char16_t(u'a' + (k - Qt::Key_A)))));
        else
            key(Qt::Key(k));
    }
    QCOMPARE(m_editor->toPlainText(), result);
    QCOMPARE(m_editor->caret(), caretAfter);
    QVERIFY(!m_editor->hasSelection());
}

void TextEditorTest::arrowsCollapseASelectionToItsSide()
{
    m_editor->setPlainText(u"1012345678901234"_s);
    m_editor->setSelection({0, 2}, {0, 16});
    key(Qt::Key_Right);
    QCOMPARE(m_editor->caret(), (TextPosition{0, 16}));
    QVERIFY(!m_editor->hasSelection());

    m_editor->setSelection({0, 2}, {0, 16});
    key(Qt::Key_Left);
    QCOMPARE(m_editor->caret(), (TextPosition{0, 2}));

    key(Qt::Key_Right, Qt::ShiftModifier);
    key(Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(m_editor->selectedText(), u"12"_s);
    QCOMPARE(m_editor->anchor(), (TextPosition{0, 2}));
    key(Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(m_editor->selectedText(), u"12345678901234"_s);
    key(Qt::Key_Home);
    QCOMPARE(m_editor->caret(), (TextPosition{0, 0}));
    QVERIFY(!m_editor->hasSelection());
    key(Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(m_editor->caret(), (TextPosition{0, 16}));
}

void TextEditorTest::upAndDownKeepTheColumn()
{
    m_editor->setPlainText(u"1234567890\n12\n1234567890\nlast"_s);
    m_editor->setCaret({0, 8});
    key(Qt::Key_Down);
    QCOMPARE(m_editor->caret(), (TextPosition{1, 2}));
    key(Qt::Key_Down);
    QCOMPARE(m_editor->caret(), (TextPosition{2, 8}));
    key(Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(m_editor->selectedText(), u"\n12345678"_s);
    key(Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(m_editor->caret(), (TextPosition{3, 4}));
    key(Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(m_editor->caret(), (TextPosition{0, 0}));
    key(Qt::Key_PageDown);
    QCOMPARE(m_editor->caret().line, 3);
}

void TextEditorTest::ctrlLeavesVerticalMovesAndLineBreaksAlone()
{
    m_editor->setPlainText(u"1234\n12\n1234\nlast"_s);
    m_editor->setCaret({0, 3});
    key(Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(m_editor->caret(), (TextPosition{1, 2}));
    key(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(m_editor->selectedText(), u"\n123"_s);
    key(Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(m_editor->caret().line, 0);
    QVERIFY(!m_editor->hasSelection());

    // Shift+Enter breaks the line as Enter does.
    m_editor->setCaret({0, 2});
    key(Qt::Key_Return, Qt::ShiftModifier);
    key(Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(m_editor->toPlainText(), u"12\n\n34\n12\n1234\nlast"_s);
}

void TextEditorTest::undoTakesBackTypingAtOnce()
{
    m_editor->setPlainText(u"10AB"_s);
    m_editor->setCaret({0, 4});
    type(u"xyz"_s);
    key(Qt::Key_Backspace);
    key(Qt::Key_Home);
    type(u"q"_s);
    QCOMPARE(m_editor->toPlainText(), u"q10ABxy"_s);
    m_editor->undo();
    QCOMPARE(m_editor->toPlainText(), u"10ABxy"_s);
    QCOMPARE(m_editor->caret(), (TextPosition{0, 0}));
    m_editor->undo();
    QCOMPARE(m_editor->toPlainText(), u"10ABxyz"_s);
    m_editor->undo();
    QCOMPARE(m_editor->toPlainText(), u"10AB"_s);
    QCOMPARE(m_editor->caret(), (TextPosition{0, 4}));
    QVERIFY(!m_editor->canUndo());
    // The editor's own Ctrl+Z does nothing: undo belongs to the window's menu.
    type(u"x"_s);
    key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(m_editor->toPlainText(), u"10ABx"_s);
}

void TextEditorTest::failedEditEndsItsUndoStep()
{
    m_editor->setPlainText(u"10AB"_s);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, m_editor->editAsOneStep([](TextDocument &doc) {
        doc.replace({0, 0}, {0, 0}, u"x");
        throw std::runtime_error("stopped");
    }));
    // Later edits are steps of their own again: typing, then a Backspace.
    m_editor->setCaret({0, 5});
    type(u"yz"_s);
    key(Qt::Key_Backspace);
    m_editor->undo();
    QCOMPARE(m_editor->toPlainText(), u"x10AByz"_s);
    m_editor->undo();
    QCOMPARE(m_editor->toPlainText(), u"x10AB"_s);
    m_editor->undo();
    QCOMPARE(m_editor->toPlainText(), u"10AB"_s);
}

void TextEditorTest::clipboardKeys()
{
    m_editor->setPlainText(u"10AB\n11CD"_s);
    m_editor->setSelection({0, 2}, {1, 2});
    key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"AB\n11"_s);
    key(Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(m_editor->toPlainText(), u"10CD"_s);
    key(Qt::Key_End);
    key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_editor->toPlainText(), u"10CDAB\n11"_s);
    QCOMPARE(m_editor->caret(), (TextPosition{1, 2}));

    // Shift+Insert pastes; pasted CR LF and lone CR become line breaks.
    QGuiApplication::clipboard()->setText(u"a\r\nb\rc"_s);
    key(Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(m_editor->toPlainText(), u"10CDAB\n11a\nb\nc"_s);
    m_editor->setSelection({0, 0}, {0, 2});
    key(Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"10"_s);
    key(Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(m_editor->document().line(0), u"CDAB"_s);
}

void TextEditorTest::leavesWindowShortcutsAlone_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+B") << int(Qt::Key_B) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+F") << int(Qt::Key_F) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+H") << int(Qt::Key_H) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier);
    QTest::newRow("F3") << int(Qt::Key_F3) << 0;
}

void TextEditorTest::leavesWindowShortcutsAlone()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    m_editor->setPlainText(u"10AB"_s);
    m_editor->setCaret({0, 1});
    QKeyEvent override(QEvent::ShortcutOverride, key, Qt::KeyboardModifiers(modifiers));
    override.ignore();
    QApplication::sendEvent(m_editor, &override);
    QVERIFY(!override.isAccepted()); // the window's shortcut gets the key
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers),
                    modifiers ? QString(QChar(char16_t(key - Qt::Key_A + 1))) : QString());
    QApplication::sendEvent(m_editor, &press);
    QVERIFY(!press.isAccepted());
    QCOMPARE(m_editor->toPlainText(), u"10AB"_s);
    QVERIFY(!m_editor->hasSelection());
}

void TextEditorTest::reportsKeyAndMouseReleases()
{
    m_editor->setPlainText(u"10AB"_s);
    QSignalSpy keys(m_editor, &TextEditor::keyReleased);
    QSignalSpy mouse(m_editor, &TextEditor::mouseReleased);
    key(Qt::Key_Right);
    key(Qt::Key_End);
    QTest::keyClick(m_editor, 'a');
    key(Qt::Key_Home);
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(m_editor, &repeat);
    // A release whose press went to another widget (which then gave the
    // focus here), and one whose press came before the focus left.
    QTest::keyRelease(m_editor, Qt::Key_Return);
    QTest::keyPress(m_editor, Qt::Key_Down);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(m_editor, &out);
    QTest::keyRelease(m_editor, Qt::Key_Down);
    QCOMPARE(keys.size(), 4);
    QCOMPARE(keys[0][0].value<quint16>(), quint16(39));
    QCOMPARE(keys[1][0].value<quint16>(), quint16(35));
    QCOMPARE(keys[2][0].value<quint16>(), quint16(65));
    QCOMPARE(keys[3][0].value<quint16>(), quint16(36));
    QTest::mouseClick(m_editor->viewport(), Qt::LeftButton, {}, cellPoint({0, 1}));
    QTest::mouseClick(m_editor->viewport(), Qt::RightButton, {}, cellPoint({0, 3}));
    QCOMPARE(mouse.size(), 2);
    QCOMPARE(m_editor->caret(), (TextPosition{0, 1}));
}

void TextEditorTest::mouseSelects()
{
    m_editor->setPlainText(u"10 CNPJ_X 123\n11 ABC"_s);
    QTest::mousePress(m_editor->viewport(), Qt::LeftButton, {}, cellPoint({0, 4}));
    QTest::mouseMove(m_editor->viewport(), cellPoint({1, 2}));
    QTest::mouseRelease(m_editor->viewport(), Qt::LeftButton, {}, cellPoint({1, 2}));
    QCOMPARE(m_editor->anchor(), (TextPosition{0, 4}));
    QCOMPARE(m_editor->caret(), (TextPosition{1, 2}));
    QCOMPARE(m_editor->selectedText(), u"NPJ_X 123\n11"_s);

    QTest::mouseClick(m_editor->viewport(), Qt::LeftButton, Qt::ShiftModifier, cellPoint({0, 10}));
    QCOMPARE(m_editor->selectedText(), u"NPJ_X "_s);

    QTest::mouseDClick(m_editor->viewport(), Qt::LeftButton, {}, cellPoint({0, 5}));
    QCOMPARE(m_editor->selectedText(), u"CNPJ_X"_s);

    // Past the end of a line, past the last line: the nearest position.
    QTest::mouseClick(m_editor->viewport(), Qt::LeftButton, {}, QPoint(390, 190));
    QCOMPARE(m_editor->caret(), (TextPosition{1, 6}));
}

void TextEditorTest::scrollsToTheCaret()
{
    QStringList lines;
    for (int i = 0; i < 1000; ++i)
        lines << u"%1"_s.arg(i, 4, 10, QChar(u'0'));
    lines[500] = QString(100000, u'x');
    m_editor->setPlainText(lines.join(u'\n'));
    m_editor->setCaret({900, 0});
    m_editor->ensureCaretVisible();
    const qsizetype first = m_editor->firstVisibleLine();
    QVERIFY(first <= 900 && 900 < first + m_editor->viewport()->height() / 16 + 1);
    QVERIFY(m_editor->viewport()->rect().contains(m_editor->pointOf({900, 0})));

    m_editor->setCaret({500, 0});
    key(Qt::Key_End);
    QCOMPARE(m_editor->caret(), (TextPosition{500, 100000}));
    QVERIFY(m_editor->firstVisibleColumn() > 99000);
    QVERIFY(m_editor->viewport()->rect().contains(m_editor->pointOf({500, 100000})));
    QVERIFY(m_editor->horizontalScrollBar()->maximum() >= 100000 - 60);
    key(Qt::Key_Home);
    QCOMPARE(m_editor->firstVisibleColumn(), 0);
    key(Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(m_editor->verticalScrollBar()->value(), m_editor->verticalScrollBar()->maximum());
}

void TextEditorTest::drawsLongAndBinaryLines()
{
    m_editor->setDocument(TextDocument::fromBytes(QByteArray("\x00\x01\x1a\x81\xff\x96", 6) +
                                                  "\r\n" + QByteArray(200000, 'z')));
    m_editor->setSelection({0, 2}, {1, 3});
    const QImage image = m_editor->grab().toImage();
    QVERIFY(!image.isNull());
    // Something was drawn: the selection at least.
    const QColor highlight = m_editor->palette().color(QPalette::Highlight);
    bool selectionDrawn = false;
    for (int x = 0; x < image.width() && !selectionDrawn; ++x)
        selectionDrawn = image.pixelColor(x, 20) == highlight;
    QVERIFY(selectionDrawn);
    QCOMPARE(m_editor->document().lineLength(0), 6);
}

void TextEditorTest::tellsWhenModified()
{
    m_editor->setPlainText(u"10"_s);
    QSignalSpy spy(m_editor, &TextEditor::modificationChanged);
    QVERIFY(!m_editor->isModified());
    type(u"ab"_s);
    QVERIFY(m_editor->isModified());
    QCOMPARE(spy.size(), 1);
    m_editor->undo();
    QVERIFY(!m_editor->isModified());
    QCOMPARE(spy.size(), 2);
    type(u"c"_s);
    m_editor->setModified(false);
    QCOMPARE(spy.size(), 4);
    m_editor->setPlainText(u"new"_s);
    QVERIFY(!m_editor->isModified());
}

void TextEditorTest::caretStaysInTheTextAfterReplaceAll()
{
    m_editor->setPlainText(u"10xxxxxxxx\n11xxxx"_s);
    m_editor->setSelection({0, 8}, {1, 6});
    m_editor->editAsOneStep([](TextDocument &doc) { doc.replaceAll(u"xx", u""); });
    QCOMPARE(m_editor->toPlainText(), u"10\n11"_s);
    QCOMPARE(m_editor->anchor(), (TextPosition{0, 2}));
    QCOMPARE(m_editor->caret(), (TextPosition{1, 2}));
    key(Qt::Key_Right, Qt::ShiftModifier);
    QVERIFY(m_editor->grab().width() > 0);
    m_editor->undo();
    QCOMPARE(m_editor->toPlainText(), u"10xxxxxxxx\n11xxxx"_s);
}

QTEST_MAIN(TextEditorTest)
#include "TextEditorTest.moc"
