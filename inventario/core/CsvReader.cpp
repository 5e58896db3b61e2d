#include "CsvReader.h"

#include "Windows1252.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace inventario {

namespace {

/// Whether every byte is valid UTF-8, read in pieces that end after a byte
/// below 0x80 (which no sequence spans), so that no copy of the whole text
/// is made.
bool isUtf8(QByteArrayView bytes)
{
    constexpr qsizetype Piece = 1 << 20;
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = std::min(bytes.size(), start + Piece);
        while (end < bytes.size() && static_cast<unsigned char>(bytes[end - 1]) >= 0x80)
            ++end;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString piece = utf8.decode(bytes.sliced(start, end - start));
        if (utf8.hasError())
            return false;
        start = end;
    }
    return true;
}

} // namespace

namespace CsvReader {

QByteArrayView textBytes(QByteArrayView bytes, Encoding *encoding)
{
    Encoding chosen = Encoding::Windows1252;
    // Ctrl+Z, with the line ends around it, at the very end.
    qsizetype end = bytes.size();
    while (end > 0 && (bytes[end - 1] == '\r' || bytes[end - 1] == '\n'))
        --end;
    if (end > 0 && bytes[end - 1] == '\x1A') {
        while (end > 0 &&
               (bytes[end - 1] == '\x1A' || bytes[end - 1] == '\r' || bytes[end - 1] == '\n'))
            --end;
        bytes = bytes.first(end);
    }
    constexpr QByteArrayView Bom("\xEF\xBB\xBF");
    if (bytes.startsWith(Bom)) {
        bytes = bytes.sliced(3);
        // A second mark right after the first is dropped as well, as a
        // decoder does at the start of a text.
        if (bytes.startsWith(Bom))
            bytes = bytes.sliced(3);
        chosen = Encoding::Utf8;
    } else {
        const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!ascii && isUtf8(bytes))
            chosen = Encoding::Utf8;
    }
    if (encoding)
        *encoding = chosen;
    return bytes;
}

QString decode(QByteArrayView bytes, Encoding *encoding)
{
    Encoding chosen;
    bytes = textBytes(bytes, &chosen);
    if (encoding)
        *encoding = chosen;
    if (chosen == Encoding::Windows1252)
        return Windows1252::decode(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return utf8.decode(bytes);
}

constexpr int SeparatorSampleLines = 20;

QChar detectSeparator(QByteArrayView bytes, Encoding encoding)
{
    qsizetype end = 0;
    for (int lines = 0; end < bytes.size() && lines < SeparatorSampleLines; ++lines) {
        const qsizetype next = bytes.indexOf('\n', end);
        end = next < 0 ? bytes.size() : next + 1;
    }
    const QByteArrayView sample = bytes.first(end);
    if (encoding == Encoding::Windows1252)
        return detectSeparator(Windows1252::decode(sample));
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return detectSeparator(QString(utf8.decode(sample)));
}

QChar detectSeparator(QStringView text)
{
    constexpr std::array<char16_t, 3> candidates{u';', u'\t', u','};
    constexpr int sampleLines = SeparatorSampleLines;
    // The first lines, read as the parser reads them (a quote opens a field
    // only at its start, so `3/8"` is no quote).
    qsizetype end = 0;
    for (int lines = 0; end < text.size() && lines < sampleLines; ++lines) {
        const qsizetype next = text.indexOf(u'\n', end);
        end = next < 0 ? text.size() : next + 1;
    }
    const QStringView sample = text.first(end);
    QChar best = u';';
    int bestScore = 0;
    for (char16_t candidate : candidates) {
        const QList<Record> records = parse(sample, candidate);
        if (records.isEmpty() || records.first().fields.size() < 2)
            continue;
        // Lines that agree with the first one; a separator that is really a
        // decimal comma varies from line to line.
        int agreeing = 0;
        for (const Record &record : records)
            agreeing += record.fields.size() == records.first().fields.size() ? 1 : 0;
        if (agreeing > bestScore) {
            bestScore = agreeing;
            best = candidate;
        }
    }
    return best;
}

namespace {

char16_t at(QStringView text, qsizetype i)
{
    return text[i].unicode();
}

char16_t at(QByteArrayView text, qsizetype i)
{
    return static_cast<unsigned char>(text[i]);
}

/// A piece of a field added to the fields read: copied from a text decoded
/// already, or decoded from the file's bytes (a byte order mark in a field
/// is a character of it).
void appendPiece(QString &fields, QStringView piece, Encoding)
{
    fields.append(piece);
}

void appendPiece(QString &fields, QByteArrayView piece, Encoding encoding)
{
    const qsizetype start = fields.size();
    // Every byte gives one character at most, in both encodings.
    fields.resize(start + piece.size());
    char16_t *out = reinterpret_cast<char16_t *>(fields.data()) + start;
    if (encoding == Encoding::Windows1252) {
        for (const char byte : piece) {
            const auto code = static_cast<unsigned char>(byte);
            *out++ = code < 0x80 ? char16_t(code) : Windows1252::toUnicode(code);
        }
        return;
    }
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QChar *end = utf8.appendToBuffer(reinterpret_cast<QChar *>(out), piece);
    fields.resize(end - fields.constData());
}

/// The record that begins at `position` (at line `line`): its fields one
/// after the other into `fields`, where each ends into `ends`; `position`
/// and `line` are moved past it. False when the text has no more records.
template <typename Text>
bool readRecord(Text text, Encoding encoding, char16_t separator, qsizetype &position, int &line,
                QString &fields, QList<qsizetype> &ends, bool &unclosedQuote, int &lastLine)
{
    // Emptied, the room of the last records kept.
    fields.resize(0);
    ends.resize(0);
    unclosedQuote = false;
    lastLine = 0;
    qsizetype fieldStart = 0;
    bool inQuotes = false;
    bool fieldStarted = false;
    // The plain characters from i up to (not including) the first one in
    // `stops`, added to the field at once.
    const auto appendRun = [&](qsizetype &i, auto isStop) {
        qsizetype end = i;
        while (end < text.size() && !isStop(at(text, end)))
            ++end;
        appendPiece(fields, text.sliced(i, end - i), encoding);
        i = end - 1;
    };
    const auto endField = [&] {
        ends << fields.size();
        fieldStart = fields.size();
        fieldStarted = false;
    };
    for (qsizetype i = position; i < text.size(); ++i) {
        const char16_t c = at(text, i);
        if (inQuotes) {
            if (c == u'"') {
                if (i + 1 < text.size() && at(text, i + 1) == u'"') {
                    fields += u'"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else if (c == u'\n' || c == u'\r') {
                if (c == u'\n')
                    ++line;
                // A line break inside a field is kept as LF, whatever the file used.
                if (c == u'\r' && i + 1 < text.size() && at(text, i + 1) == u'\n')
                    continue;
                fields += QChar(c);
            } else {
                appendRun(i, [](char16_t next) {
                    return next == u'"' || next == u'\n' || next == u'\r';
                });
            }
        } else if (c == u'"' && !fieldStarted) {
            inQuotes = true;
            fieldStarted = true;
        } else if (c == separator) {
            endField();
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < text.size() && at(text, i + 1) == u'\n')
                ++i;
            ++line;
            endField();
            position = i + 1;
            return true;
        } else {
            // Once a field has begun, a quote in it is a character like any other.
            appendRun(i, [separator](char16_t next) {
                return next == separator || next == u'\n' || next == u'\r';
            });
            fieldStarted = true;
        }
    }
    position = text.size();
    if (inQuotes) {
        unclosedQuote = true;
        const char16_t last = text.isEmpty() ? 0 : at(text, text.size() - 1);
        lastLine = last == u'\n' || last == u'\r' ? line - 1 : line;
    }
    if (ends.isEmpty() && fields.size() == fieldStart && !fieldStarted)
        return false;
    endField();
    return true;
}

} // namespace

Reader::Reader(QStringView text, QChar separator) : m_text(text), m_separator(separator.unicode())
{}

Reader::Reader(QByteArrayView bytes, Encoding encoding, QChar separator)
    : m_bytes(bytes), m_fromBytes(true), m_encoding(encoding), m_separator(separator.unicode())
{
    Q_ASSERT(separator.unicode() < 0x80);
}

bool Reader::read()
{
    m_recordLine = m_line;
    return m_fromBytes ? readRecord(m_bytes, m_encoding, m_separator, m_position, m_line, m_fields,
                                    m_ends, m_unclosedQuote, m_lastLine)
                       : readRecord(m_text, m_encoding, m_separator, m_position, m_line, m_fields,
                                    m_ends, m_unclosedQuote, m_lastLine);
}

bool Reader::next(Record &record)
{
    record.fields.clear();
    const bool found = read();
    record.line = m_recordLine;
    record.unclosedQuote = m_unclosedQuote;
    record.lastLine = m_lastLine;
    qsizetype start = 0;
    for (const qsizetype end : std::as_const(m_ends)) {
        // An empty field is a null string, as no text at all.
        record.fields << (end == start ? QString() : m_fields.sliced(start, end - start));
        start = end;
    }
    return found;
}

bool Reader::next(RecordView &record)
{
    record.fields.clear();
    const bool found = read();
    record.line = m_recordLine;
    record.unclosedQuote = m_unclosedQuote;
    record.lastLine = m_lastLine;
    const QStringView fields = m_fields;
    qsizetype start = 0;
    for (const qsizetype end : std::as_const(m_ends)) {
        record.fields << (end == start ? QStringView() : fields.sliced(start, end - start));
        start = end;
    }
    return found;
}

QList<Record> parse(QStringView text, QChar separator)
{
    QList<Record> records;
    Reader reader(text, separator);
    Record record;
    while (reader.next(record)) {
        records << std::move(record);
        record = Record();
    }
    return records;
}

QString quoted(const QString &field, QChar separator)
{
    const bool needsQuotes =
        field.contains(separator) || field.contains(u'"') || field.contains(u'\n') ||
        field.contains(u'\r') ||
        (!field.isEmpty() && (field.front().isSpace() || field.back().isSpace()));
    if (!needsQuotes)
        return field;
    QString text = field;
    text.replace(u"\""_s, u"\"\""_s);
    return u'"' + text + u'"';
}

} // namespace CsvReader

} // namespace inventario
