#include "CsvReader.h"

#include "Windows1252.h"

#include <QStringDecoder>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace CsvReader {

QString decode(QByteArrayView bytes, Encoding *encoding)
{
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
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    if (bom)
        bytes = bytes.sliced(3);
    if (!bom) {
        bool ascii = true;
        for (char c : bytes) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                ascii = false;
                break;
            }
        }
        if (ascii) {
            if (encoding)
                *encoding = Encoding::Windows1252;
            return Windows1252::decode(bytes);
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (bom || !utf8.hasError()) {
        if (encoding)
            *encoding = Encoding::Utf8;
        return text;
    }
    if (encoding)
        *encoding = Encoding::Windows1252;
    return Windows1252::decode(bytes);
}

QChar detectSeparator(QStringView text)
{
    constexpr std::array<char16_t, 3> candidates{u';', u'\t', u','};
    constexpr int sampleLines = 20;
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

QList<Record> parse(QStringView text, QChar separator)
{
    QList<Record> records;
    Record record{1, {}};
    QString field;
    bool inQuotes = false;
    bool fieldStarted = false;
    int line = 1;
    qsizetype fieldsPerRecord = 0;
    // The plain characters from i up to (not including) the first one in
    // `stops`, added to the field at once: a field read whole gets exactly
    // its size, not the spare room of a string grown character by character.
    const auto appendRun = [&](qsizetype &i, auto isStop) {
        qsizetype end = i;
        while (end < text.size() && !isStop(text[end]))
            ++end;
        const QStringView run = text.sliced(i, end - i);
        if (field.isEmpty())
            field = run.toString();
        else
            field += run;
        i = end - 1;
    };
    const auto endField = [&] {
        record.fields << std::move(field);
        field = QString();
        fieldStarted = false;
    };
    const auto endRecord = [&](int nextLine) {
        endField();
        fieldsPerRecord = record.fields.size();
        records << std::move(record);
        record = Record{nextLine, {}};
        record.fields.reserve(fieldsPerRecord);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else if (c == u'\n' || c == u'\r') {
                if (c == u'\n')
                    ++line;
                // A line break inside a field is kept as LF, whatever the file used.
                if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                    continue;
                field += c;
            } else {
                appendRun(
                    i, [](QChar next) { return next == u'"' || next == u'\n' || next == u'\r'; });
            }
        } else if (c == u'"' && !fieldStarted) {
            inQuotes = true;
            fieldStarted = true;
        } else if (c == separator) {
            endField();
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            ++line;
            endRecord(line);
        } else {
            // Once a field has begun, a quote in it is a character like any other.
            appendRun(i, [separator](QChar next) {
                return next == separator || next == u'\n' || next == u'\r';
            });
            fieldStarted = true;
        }
    }
    if (inQuotes) {
        record.unclosedQuote = true;
        record.lastLine = text.endsWith(u'\n') || text.endsWith(u'\r') ? line - 1 : line;
    }
    if (!record.fields.isEmpty() || !field.isEmpty() || fieldStarted)
        endRecord(line);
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
