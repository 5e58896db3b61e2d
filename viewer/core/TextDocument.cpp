/*
 * Keeps a text as a table of lines, each entry pointing either at a slice of the file's bytes or
 * at a string in m_edited. Reading goes through lineSlice(), which decodes bytes only when they
 * are asked for. An edit goes from replace() to apply(), which changes the table, and then to
 * record(), which files the step for undo(). undo() calls apply() directly, so it records nothing
 * itself. The table holds at least one line, and positions, clamping and the end of the text
 * depend on that.
 */
#include "TextDocument.h"

#include "DuvError.h"
#include "FileReading.h"
#include "SafeFileWriter.h"
#include "Windows1252.h"

#include <QScopeGuard>

#include <array>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace viewer {

namespace {

// Line keeps a length in 32 bits, so a file of one single line must still fit.
constexpr qint64 MaxFileSize = std::numeric_limits<qint32>::max();

// Folds one character to exactly one character, so a match is as long as its needle; find()
// computes the end of a match from that.
char16_t fold(char16_t ch)
{
    return QChar::toCaseFolded(ch);
}

// Case-folded character of each Windows-1252 byte.
const std::array<char16_t, 256> &foldedBytes()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[std::size_t(b)] = fold(Windows1252::toUnicode(static_cast<unsigned char>(b)));
        return t;
    }();
    return table;
}

// Texts given to the document use "\n" between lines; a CR LF or a lone CR
// is one line end as well.
QString normalizedLineEnds(QStringView text)
{
    QString out = text.toString();
    if (out.contains(u'\r')) {
        // The pairs go first: replacing lone CRs first would turn each CR LF into two line ends.
        out.replace(u"\r\n"_s, u"\n"_s);
        out.replace(u'\r', u'\n');
    }
    return out;
}

} // namespace

TextDocument::TextDocument()
{
    m_lines.push_back({});
}

// Splits in one pass and stores offsets, not pointers, so the bytes can be moved into the document
// afterwards. m_changed stays false, which lets bytesForCheck() return them as they are.
TextDocument TextDocument::fromBytes(QByteArray bytes)
{
    TextDocument doc;
    doc.m_lines.clear();
    doc.m_lines.reserve(std::size_t(bytes.size() / 100 + 1));
    const char *data = bytes.constData();
    const qint64 size = bytes.size();
    qint64 start = 0;
    qint64 longest = 0;
    for (qint64 i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        // The first comparison alone settles ordinary characters, which all lie above CR.
        if (c > '\r' || (c != '\r' && c != '\n'))
            continue;
        doc.m_lines.push_back({start, qint32(i - start), -1});
        longest = qMax(longest, i - start);
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // What follows the last line end is a line even when empty: "A\r\nB\r\n" gives lines at
    // offsets 0, 3 and 6, the last of length 0. Empty input gives one empty line.
    doc.m_lines.push_back({start, qint32(size - start), -1});
    doc.m_longest = qMax(longest, size - start);
    doc.m_bytes = std::move(bytes);
    return doc;
}

TextDocument TextDocument::fromText(QStringView text)
{
    TextDocument doc;
    // apply() instead of replace() leaves no undo step, so the new document counts as unmodified.
    doc.apply({0, 0}, {0, 0}, normalizedLineEnds(text));
    return doc;
}

TextDocument TextDocument::load(const QString &fileName)
{
    return fromBytes(FileReading::readAll(fileName, MaxFileSize));
}

// Leaves the saved mark alone: isModified() changes only when the caller then calls
// setModified(false).
void TextDocument::save(const QString &fileName) const
{
    // Encode everything first, so that a character Windows-1252 cannot hold
    // stops the save before the file is touched.
    const QByteArray bytes = toBytes();
    SafeFileWriter writer(fileName);
    writer.write(bytes);
    writer.commit();
}

QByteArray TextDocument::toBytes() const
{
    qint64 size = 0;
    for (qsizetype i = 0; i < lineCount(); ++i)
        size += lineLength(i) + (i ? 2 : 0);
    QByteArray out;
    out.reserve(size);
    for (qsizetype i = 0; i < lineCount(); ++i) {
        if (i)
            out.append("\r\n", 2);
        const Line &line = m_lines[std::size_t(i)];
        // An unedited line is copied without decoding, so its bytes come back exactly and only
        // edited lines can fail to encode.
        if (line.edited < 0) {
            out.append(m_bytes.constData() + line.offset, line.length);
            continue;
        }
        try {
            out.append(Windows1252::encode(m_edited[std::size_t(line.edited)]));
        } catch (const EncodingError &error) {
            throw EncodingError(u"Linha %1: %2"_s.arg(i + 1).arg(error.message()));
        }
    }
    return out;
}

QString TextDocument::toPlainText() const
{
    QString out;
    for (qsizetype i = 0; i < lineCount(); ++i) {
        if (i)
            out += u'\n';
        out += line(i);
    }
    return out;
}

qsizetype TextDocument::lineLength(qsizetype index) const
{
    const Line &line = m_lines[std::size_t(index)];
    return line.edited < 0 ? line.length : m_edited[std::size_t(line.edited)].size();
}

QString TextDocument::line(qsizetype index) const
{
    return lineSlice(index, 0, lineLength(index));
}

QString TextDocument::lineSlice(qsizetype index, qsizetype from, qsizetype count) const
{
    const Line &line = m_lines[std::size_t(index)];
    const qsizetype length = lineLength(index);
    // The start is bounded first, because the count's upper limit depends on it. With length 10,
    // from 8 and count 5, the count becomes 2.
    from = qBound(qsizetype(0), from, length);
    count = qBound(qsizetype(0), count, length - from);
    if (line.edited >= 0)
        return m_edited[std::size_t(line.edited)].mid(from, count);
    // One byte is one character, so a column is also a byte offset within the line.
    return Windows1252::decode(QByteArrayView(m_bytes.constData() + line.offset + from, count));
}

qsizetype TextDocument::longestLineLength() const
{
    // Edits only mark the length stale; the walk over all lines waits until someone asks. Until
    // then m_longest may be too high but is never too low.
    if (m_longestStale) {
        m_longest = 0;
        for (qsizetype i = 0; i < lineCount(); ++i)
            m_longest = qMax(m_longest, lineLength(i));
        m_longestStale = false;
    }
    return m_longest;
}

TextPosition TextDocument::clamp(TextPosition position) const
{
    // The line is bounded first, since the column's limit is the length of that line.
    position.line = qBound(qsizetype(0), position.line, lineCount() - 1);
    position.column = qBound(qsizetype(0), position.column, lineLength(position.line));
    return position;
}

TextPosition TextDocument::end() const
{
    return {lineCount() - 1, lineLength(lineCount() - 1)};
}

QString TextDocument::text(TextPosition from, TextPosition to) const
{
    from = clamp(from);
    to = clamp(to);
    if (to < from)
        std::swap(from, to);
    if (from.line == to.line)
        return lineSlice(from.line, from.column, to.column - from.column);
    QString out = lineSlice(from.line, from.column, lineLength(from.line) - from.column);
    for (qsizetype i = from.line + 1; i < to.line; ++i)
        out += u'\n' + line(i);
    out += u'\n' + lineSlice(to.line, 0, to.column);
    return out;
}

TextPosition TextDocument::positionAfter(TextPosition from, QStringView text)
{
    const qsizetype breaks = text.count(u'\n');
    if (breaks == 0)
        return {from.line, from.column + text.size()};
    return {from.line + breaks, text.size() - text.lastIndexOf(u'\n') - 1};
}

// Stores the text in a freed slot of m_edited if there is one. The caller must put the returned
// entry into m_lines, or the slot is lost.
TextDocument::Line TextDocument::makeLine(QString text)
{
    m_longest = qMax(m_longest, text.size());
    Line line;
    if (!m_freeEdited.empty()) {
        line.edited = m_freeEdited.back();
        m_freeEdited.pop_back();
        m_edited[std::size_t(line.edited)] = std::move(text);
    } else {
        line.edited = qint32(m_edited.size());
        m_edited.push_back(std::move(text));
    }
    return line;
}

// Empties the string to free its memory and offers its slot to makeLine(), so the entry must not
// be used afterwards.
void TextDocument::releaseLine(const Line &line)
{
    if (lineLengthOf(line) >= m_longest)
        m_longestStale = true;
    if (line.edited >= 0) {
        m_edited[std::size_t(line.edited)] = QString();
        m_freeEdited.push_back(line.edited);
    }
}

void TextDocument::setLine(qsizetype index, QString text)
{
    Line &line = m_lines[std::size_t(index)];
    // Only shortening a line of the greatest length needs a recount; a longer text simply raises
    // the maximum below.
    if (lineLengthOf(line) >= m_longest && text.size() < m_longest)
        m_longestStale = true;
    m_longest = qMax(m_longest, text.size());
    if (line.edited >= 0) {
        m_edited[std::size_t(line.edited)] = std::move(text);
        return;
    }
    line = makeLine(std::move(text));
}

// Needs valid positions with `from` not after `to`, and "\n" line ends; replace() sees to this for
// edits. Head and tail are copied out before any line changes.
TextPosition TextDocument::apply(TextPosition from, TextPosition to, QStringView text)
{
    m_changed = true;
    const QString head = lineSlice(from.line, 0, from.column);
    const QString tail = lineSlice(to.line, to.column, lineLength(to.line) - to.column);
    const QList<QStringView> parts = text.split(u'\n');
    const TextPosition end = positionAfter(from, text);

    // An edit within one line swaps a single entry and moves no others in the table.
    if (parts.size() == 1 && from.line == to.line) {
        QString line = head;
        line.append(parts[0]).append(tail);
        setLine(from.line, std::move(line));
        return end;
    }
    std::vector<Line> fresh;
    fresh.reserve(std::size_t(parts.size()));
    // The first piece takes the head and the last takes the tail; a single piece that joins
    // several lines takes both.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString line = parts[i].toString();
        if (i == 0)
            line.prepend(head);
        if (i == parts.size() - 1)
            line.append(tail);
        fresh.push_back(makeLine(std::move(line)));
    }
    const auto first = m_lines.begin() + from.line;
    const auto last = m_lines.begin() + to.line + 1;
    // Released before being overwritten, while the entries still hold their indexes into m_edited.
    for (auto it = first; it != last; ++it)
        releaseLine(*it);
    // Overwrite what fits, then insert or erase the difference.
    const std::size_t removed = std::size_t(to.line - from.line + 1);
    // Replacing three lines by two overwrites two entries and erases one; replacing one by three
    // overwrites one and inserts two.
    const std::size_t common = std::min(removed, fresh.size());
    std::copy(fresh.begin(), fresh.begin() + qsizetype(common), first);
    if (fresh.size() > removed)
        m_lines.insert(first + qsizetype(common), fresh.begin() + qsizetype(common), fresh.end());
    else if (fresh.size() < removed)
        m_lines.erase(first + qsizetype(common), last);
    return end;
}

TextPosition TextDocument::replace(TextPosition from, TextPosition to, QStringView text,
                                   EditKind kind)
{
    from = clamp(from);
    to = clamp(to);
    if (to < from)
        std::swap(from, to);
    const QString inserted = normalizedLineEnds(text);
    // A change of nothing to nothing leaves no undo step.
    if (from == to && inserted.isEmpty())
        return from;
    // The removed text has to be read before apply() changes the lines.
    Step step{from, this->text(from, to), inserted};
    const TextPosition end = apply(from, to, inserted);
    record(std::move(step), kind);
    return end;
}

void TextDocument::record(Step step, EditKind kind)
{
    // Saved at 5 groups and undone to 3, two new groups would bring the count back to 5 with a
    // different text.
    if (qsizetype(m_undo.size()) < m_cleanIndex)
        m_cleanIndex = -1; // the saved text can no longer be reached by undo
    // beginGroup() sets m_mergeBroken, so a group's first step opens a new entry and clears the
    // flag below; later steps join it whatever their kind.
    if (m_groupDepth > 0 && !m_undo.empty() && !m_mergeBroken) {
        m_undo.back().steps.push_back(std::move(step));
        return;
    }
    bool merge = false;
    // Merging into the group that ends at the saved text would change the text but not the count,
    // and isModified() would miss it.
    if (!m_mergeBroken && !m_undo.empty() && m_undo.back().kind == kind &&
        qsizetype(m_undo.size()) != m_cleanIndex) {
        const Step &last = m_undo.back().steps.back();
        // Typing merges when it starts where the last insertion ended; a line break opens a new
        // step, which the typing after it joins. For Backspace, removing column 4 after column 5
        // merges, because the removed character ends where the last deletion began.
        if (kind == EditKind::Typing)
            merge = !step.inserted.contains(u'\n') &&
                    step.from == positionAfter(last.from, last.inserted);
        else if (kind == EditKind::Deleting)
            merge = step.inserted.isEmpty() && !step.removed.contains(u'\n') &&
                    step.from.line == last.from.line &&
                    (step.from == last.from                                   // Delete
                     || positionAfter(step.from, step.removed) == last.from); // Backspace
    }
    if (merge) {
        m_undo.back().steps.push_back(std::move(step));
    } else {
        Group group;
        group.kind = kind;
        group.steps.push_back(std::move(step));
        m_undo.push_back(std::move(group));
    }
    // Outside a group, a change of kind Other leaves the flag set, so the next change cannot join
    // it.
    m_mergeBroken = m_groupDepth > 0 ? false : (kind == EditKind::Other);
}

// Groups nest: only the outermost begin and end separate undo steps.
void TextDocument::beginGroup()
{
    if (m_groupDepth++ == 0)
        m_mergeBroken = true;
}

void TextDocument::endGroup()
{
    // An end without a begin is ignored, so the depth never goes below zero.
    if (m_groupDepth > 0 && --m_groupDepth == 0)
        m_mergeBroken = true;
}

std::optional<TextPosition> TextDocument::undo()
{
    if (m_undo.empty())
        return std::nullopt;
    Group group = std::move(m_undo.back());
    m_undo.pop_back();
    TextPosition caret;
    // Backwards, because each step's positions hold only for the text as it stood right after that
    // step.
    for (auto it = group.steps.rbegin(); it != group.steps.rend(); ++it) {
        apply(it->from, positionAfter(it->from, it->inserted), it->removed);
        caret = positionAfter(it->from, it->removed);
    }
    m_mergeBroken = true;
    return caret;
}

void TextDocument::setModified(bool modified)
{
    // The saved state is a number of undo groups, so undoing back to that number makes the text
    // unmodified again. With -1 no number matches.
    if (!modified)
        m_cleanIndex = qsizetype(m_undo.size());
    else if (qsizetype(m_undo.size()) == m_cleanIndex)
        m_cleanIndex = -1;
    m_mergeBroken = true;
}

// The needle must be folded already and not empty, as its first character is read at once.
bool TextDocument::findInLine(qsizetype index, qsizetype fromColumn, QStringView needle,
                              qsizetype &column) const
{
    const Line &line = m_lines[std::size_t(index)];
    const qsizetype length = lineLength(index);
    const qsizetype n = needle.size();
    if (length - fromColumn < n)
        return false;
    const char16_t first = needle[0].unicode();
    // Unedited lines are compared byte by byte through the folding table, without building a
    // string.
    if (line.edited < 0) {
        const auto &folded = foldedBytes();
        const auto *bytes =
            reinterpret_cast<const unsigned char *>(m_bytes.constData() + line.offset);
        for (qsizetype i = fromColumn; i + n <= length; ++i) {
            if (folded[bytes[i]] != first)
                continue;
            qsizetype k = 1;
            while (k < n && folded[bytes[i + k]] == needle[k].unicode())
                ++k;
            if (k == n) {
                column = i;
                return true;
            }
        }
        return false;
    }
    const QString &text = m_edited[std::size_t(line.edited)];
    for (qsizetype i = fromColumn; i + n <= length; ++i) {
        if (fold(text[i].unicode()) != first)
            continue;
        qsizetype k = 1;
        while (k < n && fold(text[i + k].unicode()) == needle[k].unicode())
            ++k;
        if (k == n) {
            column = i;
            return true;
        }
    }
    return false;
}

std::optional<TextRange> TextDocument::find(QStringView needle, TextPosition from) const
{
    // Matches lie within one line, so a needle with a line break has none. An empty needle would
    // match everywhere and keep replaceAll() from ending.
    if (needle.isEmpty() || needle.contains(u'\n'))
        return std::nullopt;
    QString folded(needle.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < needle.size(); ++i)
        folded[i] = QChar(fold(needle[i].unicode()));
    from = clamp(from);
    for (qsizetype line = from.line; line < lineCount(); ++line) {
        qsizetype column = 0;
        if (findInLine(line, line == from.line ? from.column : 0, folded, column))
            return TextRange{{line, column}, {line, column + needle.size()}};
    }
    return std::nullopt;
}

qsizetype TextDocument::linesContaining(QStringView needle) const
{
    qsizetype count = 0;
    TextPosition from;
    while (const auto match = find(needle, from)) {
        ++count;
        from = {match->start.line + 1, 0};
        // find() would clamp a position past the end back to the last line and match it again
        // forever.
        if (from.line >= lineCount())
            break;
    }
    return count;
}

qsizetype TextDocument::replaceAll(QStringView needle, QStringView replacement)
{
    qsizetype count = 0;
    beginGroup();
    // Closes the group even when a replacement throws.
    const auto endGroupAtExit = qScopeGuard([this] { endGroup(); });
    TextPosition from;
    while (const auto match = find(needle, from)) {
        // The search goes on after the inserted text, so replacing "a" by "aa" ends. Removing "ab"
        // from "aabb" leaves "ab", counted once.
        from = replace(match->start, match->end, replacement);
        ++count;
    }
    return count;
}

} // namespace viewer
