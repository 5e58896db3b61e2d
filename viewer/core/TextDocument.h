#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <compare>
#include <optional>
#include <vector>

namespace viewer {

/// A place in a TextDocument: a line (from 0) and the number of characters
/// before it on that line.
struct TextPosition
{
    qsizetype line = 0;
    qsizetype column = 0;

    friend auto operator<=>(const TextPosition &, const TextPosition &) = default;
};

struct TextRange
{
    TextPosition start;
    TextPosition end;
};

/// The text of the viewer's editor: a list of lines of Windows-1252 text.
/// A file is held as its own bytes plus one small entry per line, so a file
/// of a million lines takes little more memory than its size; a line that is
/// edited is held as text of its own. Line ends in a file (CR LF, a lone CR,
/// a lone LF) each end a line; the document writes CR LF between lines, so a
/// file that ended with a line end still does and one that did not still
/// does not.
///
/// Every change goes through replace() and can be undone. Texts passed in
/// use "\n" between lines (CR LF and lone CRs are taken as "\n" too).
class TextDocument
{
public:
    /// One empty line.
    TextDocument();

    /// The lines of a file's bytes, decoded as Windows-1252.
    static TextDocument fromBytes(QByteArray bytes);
    /// The lines of a text.
    static TextDocument fromText(QStringView text);
    /// Reads a whole file. Throws FileError naming the file when it cannot
    /// be opened or read, or is too large to be held (2 GB or more).
    static TextDocument load(const QString &fileName);

    /// Writes the text as Windows-1252 with CR LF between lines, safely: a
    /// failure leaves the file as it was. Throws FileError naming the file,
    /// or EncodingError naming the line when a character cannot be written
    /// in Windows-1252 (then nothing is written).
    void save(const QString &fileName) const;
    /// The bytes save() writes. Throws EncodingError.
    QByteArray toBytes() const;
    /// The bytes of the text as a whole-file check reads them: the file's
    /// own bytes, line ends as they were, while no line was changed since it
    /// was read; otherwise toBytes() (CR LF between lines). Throws
    /// EncodingError as toBytes() does.
    QByteArray bytesForCheck() const { return m_changed ? toBytes() : m_bytes; }
    /// The whole text with "\n" between lines.
    QString toPlainText() const;

    qsizetype lineCount() const { return qsizetype(m_lines.size()); }
    qsizetype lineLength(qsizetype line) const;
    QString line(qsizetype line) const;
    /// Characters [from, from + count) of a line, cut to the line.
    QString lineSlice(qsizetype line, qsizetype from, qsizetype count) const;
    qsizetype longestLineLength() const;

    /// The nearest valid position.
    TextPosition clamp(TextPosition position) const;
    TextPosition end() const;
    /// The text between two positions (in either order), "\n" between lines.
    QString text(TextPosition from, TextPosition to) const;
    /// Where a text inserted at `from` ends.
    static TextPosition positionAfter(TextPosition from, QStringView text);

    enum class EditKind
    {
        Typing,   // consecutive typing at the caret is undone at once
        Deleting, // so are consecutive Backspace or Delete on one line
        Other
    };

    /// Replaces the text between two positions by `text`; returns where the
    /// inserted text ends.
    TextPosition replace(TextPosition from, TextPosition to, QStringView text,
                         EditKind kind = EditKind::Other);
    /// Changes made between beginGroup() and endGroup() are undone at once.
    void beginGroup();
    void endGroup();
    /// The next change starts a new undo step even if it would merge.
    void breakMerge() { m_mergeBroken = true; }

    bool canUndo() const { return !m_undo.empty(); }
    /// Undoes the last step; returns where the caret goes (the end of the
    /// restored text), or nullopt when there was nothing to undo.
    std::optional<TextPosition> undo();

    /// Whether the text differs from the text last loaded or saved (as far
    /// as the undo history tells).
    bool isModified() const { return qsizetype(m_undo.size()) != m_cleanIndex; }
    /// setModified(false) marks the current text as the saved one.
    void setModified(bool modified);

    /// The first occurrence of `needle` at or after `from`, ignoring case,
    /// inside a line; nullopt when there is none up to the end of the text.
    std::optional<TextRange> find(QStringView needle, TextPosition from) const;
    /// Replaces every occurrence of `needle` (ignoring case) in the whole
    /// text, as one undo step; returns how many were replaced.
    qsizetype replaceAll(QStringView needle, QStringView replacement);
    /// How many lines hold `needle` (ignoring case) at least once.
    qsizetype linesContaining(QStringView needle) const;

private:
    struct Line
    {
        qint64 offset = 0;  // into m_bytes, for a line as read from the file
        qint32 length = 0;  // its length there
        qint32 edited = -1; // index into m_edited for a line changed since
    };
    struct Step
    {
        TextPosition from;
        QString removed;
        QString inserted;
    };
    struct Group
    {
        EditKind kind = EditKind::Other;
        std::vector<Step> steps;
    };

    qsizetype lineLengthOf(const Line &line) const
    {
        return line.edited < 0 ? line.length : m_edited[std::size_t(line.edited)].size();
    }
    TextPosition apply(TextPosition from, TextPosition to, QStringView text);
    void setLine(qsizetype line, QString text);
    Line makeLine(QString text);
    void releaseLine(const Line &line);
    void record(Step step, EditKind kind);
    bool findInLine(qsizetype line, qsizetype fromColumn, QStringView foldedNeedle,
                    qsizetype &column) const;

    QByteArray m_bytes;
    std::vector<Line> m_lines;
    std::vector<QString> m_edited;
    std::vector<qint32> m_freeEdited;
    bool m_changed = false; // a line changed since the bytes were read
    mutable qsizetype m_longest = 0;
    mutable bool m_longestStale = false;

    std::vector<Group> m_undo;
    qsizetype m_cleanIndex = 0; // m_undo's size at the saved text; -1 when lost
    int m_groupDepth = 0;
    bool m_mergeBroken = true;
};

} // namespace viewer
