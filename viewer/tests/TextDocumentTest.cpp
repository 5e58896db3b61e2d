#include "TextDocument.h"

#include "DuvError.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace viewer;

class TextDocumentTest : public QObject
{
    Q_OBJECT

private slots:
    void splitsLinesAtEveryLineEnd_data();
    void splitsLinesAtEveryLineEnd();
    void editsAndUndoesExactly();
    void undoMergesTypingAndDeleting();
    void tracksModification();
    void findsIgnoringCase_data();
    void findsIgnoringCase();
    void replacesAllAsOneStep();
    void savesCrLfSafely();
    void refusesWhatItCannotRead();
    void longestLineFollowsEdits();
};

void TextDocumentTest::splitsLinesAtEveryLineEnd_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("empty file: one empty line")
        << QByteArray() << QStringList{u""_s} << QByteArray();
    QTest::newRow("no line end") << QByteArray("10AB") << QStringList{u"10AB"_s}
                                 << QByteArray("10AB");
    QTest::newRow("CR LF, last included")
        << QByteArray("a\r\nb\r\n") << QStringList{u"a"_s, u"b"_s, u""_s}
        << QByteArray("a\r\nb\r\n");
    QTest::newRow("lone LF and lone CR")
        << QByteArray("a\nb\rc") << QStringList{u"a"_s, u"b"_s, u"c"_s}
        << QByteArray("a\r\nb\r\nc");
    QTest::newRow("CR CR LF: two ends")
        << QByteArray("a\r\r\nb") << QStringList{u"a"_s, u""_s, u"b"_s} << QByteArray("a\r\n\r\nb");
    QTest::newRow("LF CR: two ends")
        << QByteArray("\n\r") << QStringList{u""_s, u""_s, u""_s} << QByteArray("\r\n\r\n");
    QTest::newRow("Windows-1252 bytes")
        << QByteArray("IPI \x96 Cr\xe9\x80\x00z", 12) << QStringList{u"IPI \u2013 Cré€\u0000z"_s}
        << QByteArray("IPI \x96 Cr\xe9\x80\x00z", 12);
}

void TextDocumentTest::splitsLinesAtEveryLineEnd()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, saved);
    const TextDocument doc = TextDocument::fromBytes(bytes);
    QCOMPARE(doc.lineCount(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QCOMPARE(doc.line(i), lines[i]);
        QCOMPARE(doc.lineLength(i), lines[i].size());
    }
    QCOMPARE(doc.toPlainText(), lines.join(u'\n'));
    QCOMPARE(doc.toBytes(), saved);
    QVERIFY(!doc.isModified());
    QVERIFY(!doc.canUndo());
}

void TextDocumentTest::editsAndUndoesExactly()
{
    const QByteArray original = "10AAAA\r\n60M\xe7\r\n90ZZ\r\n";
    TextDocument doc = TextDocument::fromBytes(original);

    // Within a line.
    TextPosition end = doc.replace({0, 2}, {0, 4}, u"xyz");
    QCOMPARE(end, (TextPosition{0, 5}));
    QCOMPARE(doc.line(0), u"10xyzAA"_s);
    // A line break splits a line.
    end = doc.replace({1, 2}, {1, 2}, u"\nnew\n");
    QCOMPARE(end, (TextPosition{3, 0}));
    QCOMPARE(doc.toPlainText(), u"10xyzAA\n60\nnew\nMç\n90ZZ\n"_s);
    // Across lines, in either order, with CR LF taken as one break.
    end = doc.replace({4, 2}, {0, 7}, u"+\r\n-");
    QCOMPARE(end, (TextPosition{1, 1}));
    QCOMPARE(doc.toPlainText(), u"10xyzAA+\n-ZZ\n"_s);
    QCOMPARE(doc.text({0, 5}, {1, 2}), u"AA+\n-Z"_s);
    QCOMPARE(doc.text({1, 2}, {0, 5}), u"AA+\n-Z"_s);

    QCOMPARE(doc.undo(), std::optional<TextPosition>(TextPosition{4, 2}));
    QCOMPARE(doc.toPlainText(), u"10xyzAA\n60\nnew\nMç\n90ZZ\n"_s);
    QCOMPARE(doc.undo(), std::optional<TextPosition>(TextPosition{1, 2}));
    QCOMPARE(doc.undo(), std::optional<TextPosition>(TextPosition{0, 4}));
    QVERIFY(!doc.canUndo());
    QCOMPARE(doc.undo(), std::nullopt);
    QCOMPARE(doc.toBytes(), original);
    QVERIFY(!doc.isModified());

    // Positions out of range are clamped, not trusted.
    QCOMPARE(doc.clamp({99, 99}), (TextPosition{3, 0}));
    QCOMPARE(doc.clamp({1, -4}), (TextPosition{1, 0}));
    QCOMPARE(doc.lineSlice(0, 4, 100), u"AA"_s);
    QCOMPARE(doc.lineSlice(0, 9, 2), QString());
    doc.replace({-3, 0}, {0, 100}, u"X");
    QCOMPARE(doc.line(0), u"X"_s);
}

void TextDocumentTest::undoMergesTypingAndDeleting()
{
    using Kind = TextDocument::EditKind;
    TextDocument doc = TextDocument::fromText(u"10\n11");
    doc.setModified(false);
    TextPosition at{0, 2};
    for (QStringView ch : {u"a", u"b", u"c"})
        at = doc.replace(at, at, ch, Kind::Typing);
    // Typing somewhere else starts a new step.
    doc.replace({1, 0}, {1, 0}, u"z", Kind::Typing);
    QCOMPARE(doc.toPlainText(), u"10abc\nz11"_s);
    doc.undo();
    QCOMPARE(doc.toPlainText(), u"10abc\n11"_s);
    doc.undo();
    QCOMPARE(doc.toPlainText(), u"10\n11"_s);

    // Backspace three times, then Delete twice on one line.
    doc = TextDocument::fromText(u"123456789");
    for (qsizetype c : {5, 4, 3})
        doc.replace({0, c - 1}, {0, c}, {}, Kind::Deleting);
    QCOMPARE(doc.line(0), u"126789"_s);
    doc.breakMerge();
    doc.replace({0, 3}, {0, 4}, {}, Kind::Deleting);
    doc.replace({0, 3}, {0, 4}, {}, Kind::Deleting);
    QCOMPARE(doc.line(0), u"1269"_s);
    QCOMPARE(doc.undo(), std::optional<TextPosition>(TextPosition{0, 4}));
    QCOMPARE(doc.line(0), u"126789"_s);
    doc.undo();
    QCOMPARE(doc.line(0), u"123456789"_s);

    // Other edits never merge; a group undoes at once.
    doc.replace({0, 0}, {0, 0}, u"a");
    doc.replace({0, 1}, {0, 1}, u"b");
    doc.undo();
    QCOMPARE(doc.line(0), u"a123456789"_s);
    doc.beginGroup();
    doc.replace({0, 0}, {0, 1}, u"x");
    doc.replace({0, 9}, {0, 10}, u"\ny");
    doc.endGroup();
    QCOMPARE(doc.toPlainText(), u"x12345678\ny"_s);
    doc.undo();
    QCOMPARE(doc.toPlainText(), u"a123456789"_s);
}

void TextDocumentTest::tracksModification()
{
    using Kind = TextDocument::EditKind;
    TextDocument doc = TextDocument::fromBytes("10\r\n");
    QVERIFY(!doc.isModified());
    doc.replace({0, 2}, {0, 2}, u"a", Kind::Typing);
    QVERIFY(doc.isModified());
    doc.undo();
    QVERIFY(!doc.isModified());

    // Saved after typing: more typing is a change even if it would merge.
    doc.replace({0, 2}, {0, 2}, u"a", Kind::Typing);
    doc.setModified(false);
    doc.replace({0, 3}, {0, 3}, u"b", Kind::Typing);
    QVERIFY(doc.isModified());
    doc.undo();
    QVERIFY(!doc.isModified());
    QCOMPARE(doc.line(0), u"10a"_s);
    // Undoing past the saved text, then editing: the saved text is gone.
    doc.undo();
    QVERIFY(doc.isModified());
    doc.replace({0, 2}, {0, 2}, u"a");
    QVERIFY(doc.isModified());
    doc.setModified(true);
    QVERIFY(doc.isModified());
}

void TextDocumentTest::findsIgnoringCase_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<TextPosition>("from");
    QTest::addColumn<TextPosition>("start"); // {-1, -1}: not found

    const TextPosition none{-1, -1};
    QTest::newRow("first") << u"cnpj"_s << TextPosition{0, 0} << TextPosition{0, 2};
    QTest::newRow("from after the first") << u"CNPJ"_s << TextPosition{0, 3} << TextPosition{2, 4};
    QTest::newRow("from inside the match") << u"npj"_s << TextPosition{0, 3} << TextPosition{0, 3};
    QTest::newRow("accented, other case") << u"AÇÃO"_s << TextPosition{0, 0} << TextPosition{1, 2};
    QTest::newRow("en dash byte") << u"\u2013"_s << TextPosition{0, 0} << TextPosition{1, 0};
    QTest::newRow("edited line") << u"novo"_s << TextPosition{0, 0} << TextPosition{3, 1};
    QTest::newRow("not after the last") << u"cnpj"_s << TextPosition{2, 5} << none;
    QTest::newRow("not across a line break") << u"J\nx"_s << TextPosition{0, 0} << none;
    QTest::newRow("empty needle") << QString() << TextPosition{0, 0} << none;
    QTest::newRow("longer than any line") << u"cnpjcnpjcnpjcnpj"_s << TextPosition{0, 0} << none;
}

void TextDocumentTest::findsIgnoringCase()
{
    QFETCH(QString, needle);
    QFETCH(TextPosition, from);
    QFETCH(TextPosition, start);
    TextDocument doc = TextDocument::fromBytes("10CNPJ\r\n\x96 a\xe7\xe3o\r\nxxxxCnpJ\r\nz");
    doc.replace({3, 0}, {3, 1}, u"ZNOVO");
    const auto found = doc.find(needle, from);
    if (start.line < 0) {
        QVERIFY(!found);
        return;
    }
    QVERIFY(found);
    QCOMPARE(found->start, start);
    QCOMPARE(found->end, (TextPosition{start.line, start.column + needle.size()}));
}

void TextDocumentTest::replacesAllAsOneStep()
{
    TextDocument doc = TextDocument::fromBytes("aXa\r\nbxb\r\nx");
    // Lines with a match, each counted once.
    QCOMPARE(doc.linesContaining(u"a"), 1);
    QCOMPARE(doc.linesContaining(u"X"), 3);
    QCOMPARE(doc.linesContaining(u"nada"), 0);
    QCOMPARE(doc.replaceAll(u"x", u"[x]"), 3);
    QCOMPARE(doc.toPlainText(), u"a[x]a\nb[x]b\n[x]"_s);
    QCOMPARE(doc.replaceAll(u"nada", u"-"), 0);
    doc.undo();
    QCOMPARE(doc.toPlainText(), u"aXa\nbxb\nx"_s);
    QVERIFY(!doc.isModified());
}

void TextDocumentTest::savesCrLfSafely()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"x.txt"_s);
    TextDocument doc = TextDocument::fromBytes("10\n60M\r90\r\n");
    doc.replace({1, 3}, {1, 3}, u" é–");
    doc.save(path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("10\r\n60M \xe9\x96\r\n90\r\n"));
    file.close();

    // A character Windows-1252 cannot hold: named with its line, file untouched.
    doc.replace({2, 0}, {2, 0}, u"\u2192");
    try {
        doc.save(path);
        QFAIL("saved");
    } catch (const EncodingError &error) {
        QVERIFY2(error.message().startsWith(u"Linha 3: "_s), qPrintable(error.message()));
        QVERIFY2(error.message().contains(u"U+2192"_s), qPrintable(error.message()));
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("10\r\n60M \xe9\x96\r\n90\r\n"));
    file.close();

    // A folder where the file should be: FileError naming it.
    QVERIFY(QDir(dir.path()).mkdir(u"pasta"_s));
    doc.undo();
    QVERIFY_THROWS_EXCEPTION(FileError, doc.save(dir.filePath(u"pasta"_s)));
}

void TextDocumentTest::refusesWhatItCannotRead()
{
    QTemporaryDir dir;
    try {
        TextDocument::load(dir.filePath(u"sumiu.txt"_s));
        QFAIL("loaded");
    } catch (const FileError &error) {
        QVERIFY2(error.message().contains(u"sumiu.txt"_s), qPrintable(error.message()));
    }
    QVERIFY_THROWS_EXCEPTION(FileError, TextDocument::load(dir.path()));

    // Larger than a line position can address: refused before it is read.
    QFile huge(dir.filePath(u"enorme.txt"_s));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    QVERIFY(huge.resize(qint64(1) << 31));
    huge.close();
    try {
        TextDocument::load(huge.fileName());
        QFAIL("loaded");
    } catch (const FileError &error) {
        QVERIFY2(error.message().contains(u"grande demais"_s), qPrintable(error.message()));
    }

    QFile small(dir.filePath(u"binario.bin"_s));
    QVERIFY(small.open(QIODevice::WriteOnly));
    small.write(QByteArray("\x00\x01\xff\r\x1a", 5));
    small.close();
    const TextDocument doc = TextDocument::load(small.fileName());
    QCOMPARE(doc.lineCount(), 2);
    QCOMPARE(doc.line(0), QString::fromUtf16(u"\u0000\u0001ÿ", 3));
}

void TextDocumentTest::longestLineFollowsEdits()
{
    TextDocument doc = TextDocument::fromBytes("12345\r\n12\r\n1234567");
    QCOMPARE(doc.longestLineLength(), 7);
    doc.replace({2, 3}, {2, 7}, {});
    QCOMPARE(doc.longestLineLength(), 5);
    doc.replace({1, 2}, {1, 2}, u"abcdefgh");
    QCOMPARE(doc.longestLineLength(), 10);
    doc.replace({0, 0}, {2, 3}, {});
    QCOMPARE(doc.longestLineLength(), 0);
    doc.undo();
    QCOMPARE(doc.longestLineLength(), 10);
}

QTEST_GUILESS_MAIN(TextDocumentTest)
#include "TextDocumentTest.moc"
