#include "CsvReader.h"

#include "Windows1252.h"

#include <QStringDecoder>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace CsvReader {

QString decode(QByteArrayView bytes, Encoding *encoding)
{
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

namespace {

// How many times the character appears outside quotes on each of the first
// lines (at most `lines` of them).
QList<int> countsPerLine(QStringView text, QChar separator, int lines)
{
    QList<int> counts{0};
    bool inQuotes = false;
    for (qsizetype i = 0; i < text.size() && counts.size() <= lines; ++i) {
        const QChar c = text[i];
        if (c == u'"')
            inQuotes = !inQuotes;
        else if (!inQuotes && c == separator)
            ++counts.last();
        else if (!inQuotes && c == u'\n')
            counts << 0;
    }
    // A last line left empty by the final line break says nothing.
    if (counts.size() > 1 && counts.last() == 0)
        counts.removeLast();
    if (counts.size() > lines)
        counts.resize(lines);
    return counts;
}

} // namespace

QChar detectSeparator(QStringView text)
{
    constexpr std::array<char16_t, 3> candidates{u';', u'\t', u','};
    constexpr int sampleLines = 20;
    QChar best = u';';
    int bestScore = 0;
    for (char16_t candidate : candidates) {
        const QList<int> counts = countsPerLine(text, candidate, sampleLines);
        if (counts.isEmpty() || counts.first() == 0)
            continue;
        // Lines that agree with the first one; a separator that is really a
        // decimal comma varies from line to line.
        int agreeing = 0;
        for (int count : counts)
            agreeing += count == counts.first() ? 1 : 0;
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
    auto endRecord = [&](int nextLine) {
        record.fields << field;
        records << record;
        record = Record{nextLine, {}};
        field.clear();
        fieldStarted = false;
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
            } else {
                if (c == u'\n')
                    ++line;
                // A line break inside a field is kept as LF, whatever the file used.
                if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                    continue;
                field += c;
            }
        } else if (c == u'"' && !fieldStarted) {
            inQuotes = true;
            fieldStarted = true;
        } else if (c == separator) {
            record.fields << field;
            field.clear();
            fieldStarted = false;
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            ++line;
            endRecord(line);
        } else {
            field += c;
            fieldStarted = true;
        }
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
