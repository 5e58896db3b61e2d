/*
 * Rebuilds the closing totals of a fiscal text in two steps. plan() takes the column positions
 * from the layout table, counts the document's lines by type in one pass and composes the new
 * lines without touching the text; apply() then edits the document. The plan refers to old lines
 * by number, so it must be applied to the same document before any other edit. A failure travels
 * as text in the plan's problem, which apply() and changesNothing() check first.
 */
#include "Record90Totals.h"

#include "LayoutTable.h"

#include <algorithm>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace viewer {

namespace Record90Totals {

namespace {

constexpr int RecordType = 90;
constexpr int GrandTotalType = 99;
/// The header, the address and record 90 itself are not totalled.
constexpr int UntotalledTypes[] = {10, 11, RecordType};

struct Record90Layout
{
    int leadingFirst = 0; // columns from 0: CNPJ and registration
    int leadingWidth = 0;
    int pairFirst = 0; // the first pair's type
    int typeWidth = 0;
    int countWidth = 0;
    int count90First = 0; // "Número de Registros Tipo 90"
    int count90Width = 0;
    int lastColumn = 0; // the layout's last column (from 1)
    std::array<bool, 100> totalled{};
    // Stays false when the table has no record 90, or one whose fields do not fit the arithmetic
    // in plan(), which then gives up.
    bool complete = false;
};

Record90Layout layoutOf(const LayoutTable &table)
{
    Record90Layout layout;
    for (int r = 0; r < table.rowCount(); ++r) {
        const LayoutRow &row = table.row(r);
        // A row starting at column 1 is the first field of a record, and its content is the record
        // type.
        if (row.ini != 1)
            continue;
        const std::optional<int> type = table.conteudoNumber(r);
        if (!type || *type < 0 || *type >= 100)
            continue;
        if (std::find(std::begin(UntotalledTypes), std::end(UntotalledTypes), *type) ==
            std::end(UntotalledTypes))
            layout.totalled[std::size_t(*type)] = true;
        if (*type != RecordType)
            continue;
        const int last = table.groupLastRow(r);
        // Tipo, CNPJ/MF, Inscrição Estadual, Tipo a Ser Totalizado, Total de
        // Registros, Número de Registros Tipo 90.
        if (last - r + 1 < 6)
            return layout;
        const LayoutRow &cnpj = table.row(r + 1);
        const LayoutRow &ie = table.row(r + 2);
        const LayoutRow &type90 = table.row(r + 3);
        const LayoutRow &count = table.row(r + 4);
        // Taken from the group's last row rather than a fixed offset, so further rows may stand
        // between the first pair and this field.
        const LayoutRow &count90 = table.row(last);
        layout.leadingFirst = cnpj.ini - 1;
        // Both fields are treated as one span, from the start of the first to the end of the
        // second.
        layout.leadingWidth = ie.fim - cnpj.ini + 1;
        layout.pairFirst = type90.ini - 1;
        layout.typeWidth = type90.tamanho;
        layout.countWidth = count.tamanho;
        layout.count90First = count90.ini - 1;
        layout.count90Width = count90.tamanho;
        layout.lastColumn = count90.fim;
        // Pairs are written back to back, so the count must begin right after its type, and the
        // closing field must lie beyond the first pair.
        layout.complete = count.ini == type90.fim + 1 && count90.ini > count.fim;
    }
    return layout;
}

// Gives -1 for a line that does not begin with two ASCII digits; plan() still counts such a line
// in the grand total.
int typeOf(const TextDocument &doc, qsizetype line)
{
    const QString head = doc.lineSlice(line, 0, 2);
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (head.size() < 2 || !digit(head[0]) || !digit(head[1]))
        return -1;
    return (head[0].unicode() - '0') * 10 + (head[1].unicode() - '0');
}

// Pads with zeros but does not cut: 7 in width 3 gives "007", while 1234 stays four digits and
// would shift the columns after it. Hence the limit checks in plan() before any line is composed.
QString digits(qint64 value, int width)
{
    return QString::number(value).rightJustified(width, u'0');
}

} // namespace

Plan plan(const TextDocument &doc, const LayoutTable &table)
{
    Plan result;
    const Record90Layout layout = layoutOf(table);
    if (!layout.complete) {
        result.problem = u"O leiaute não descreve o registro 90."_s;
        return result;
    }
    std::array<qint64, 100> counts{};
    qint64 records = 0; // lines that are not empty, record 90 left out
    qsizetype header = -1;
    for (qsizetype line = 0; line < doc.lineCount(); ++line) {
        if (doc.lineLength(line) == 0)
            continue;
        const int type = typeOf(doc, line);
        if (type == RecordType) {
            result.oldLines.push_back(line);
            continue;
        }
        // Types 10 and 11 and unreadable types count here too, although they get no pair of their
        // own.
        ++records;
        if (type >= 0)
            ++counts[std::size_t(type)];
        if (type == 10 && header < 0)
            header = line;
    }
    if (header < 0) {
        result.problem = u"O arquivo não tem registro 10: o CNPJ e a inscrição estadual do "
                         u"registro 90 são os do registro 10."_s;
        return result;
    }

    std::vector<std::pair<int, qint64>> pairs;
    for (int type = 0; type < 100; ++type) {
        if (layout.totalled[std::size_t(type)] && counts[std::size_t(type)] > 0)
            pairs.emplace_back(type, counts[std::size_t(type)]);
    }
    const int pairWidth = layout.typeWidth + layout.countWidth;
    const int perLine = (layout.count90First - layout.pairFirst) / pairWidth;
    const qsizetype pairCount = qsizetype(pairs.size()) + 1; // and the grand total
    // Rounds up. With 9 pairs to a line, 9 types plus the grand total make 10 pairs, and (10 + 8)
    // / 9 gives 2 lines. The number must be known before the grand total is added, because that
    // total includes these lines.
    const qsizetype lineCount = (pairCount + perLine - 1) / perLine;
    pairs.emplace_back(GrandTotalType, records + lineCount);

    // The largest number the field holds: a width of 3 gives 999. The grand total is already in
    // the list, so it is checked as well.
    const qint64 countLimit = QString(layout.countWidth, u'9').toLongLong();
    for (const auto &[type, count] : pairs) {
        if (count > countLimit) {
            result.problem = u"O arquivo tem %1 registros do tipo %2: mais do que cabe nos %3 "
                             u"algarismos do total do registro 90."_s.arg(count)
                                 .arg(digits(type, 2))
                                 .arg(layout.countWidth);
            return result;
        }
    }
    if (QString::number(lineCount).size() > layout.count90Width) {
        result.problem = u"Os totais não cabem em %1 registros 90."_s.arg(lineCount);
        return result;
    }

    // Cut from the first record 10 at record 90's own columns, which relies on both records
    // holding these fields in the same place. A short header line is padded so that the pairs
    // still start at their column.
    QString leading = doc.lineSlice(header, layout.leadingFirst, layout.leadingWidth);
    leading = leading.leftJustified(layout.leadingWidth, u' ');
    for (qsizetype l = 0; l < lineCount; ++l) {
        QString text = digits(RecordType, 2);
        text.resize(layout.leadingFirst, u' ');
        text += leading;
        text.resize(layout.pairFirst, u' ');
        // The last line may be partly filled: with 10 pairs and 9 to a line, the second line takes
        // only pair 9, counted from 0.
        const qsizetype end = qMin<qsizetype>(qsizetype(pairs.size()), (l + 1) * perLine);
        for (qsizetype p = l * perLine; p < end; ++p)
            text += digits(pairs[std::size_t(p)].first, layout.typeWidth) +
                    digits(pairs[std::size_t(p)].second, layout.countWidth);
        // Blanks fill the unused pair places, keeping the number of 90 lines at its fixed column.
        text = text.leftJustified(layout.count90First, u' ');
        text += digits(lineCount, layout.count90Width);
        text = text.leftJustified(layout.lastColumn, u' ');
        result.lines.append(text);
    }
    return result;
}

namespace {

/// After the last line that is not empty.
qsizetype closingLine(const TextDocument &doc)
{
    qsizetype line = doc.lineCount();
    while (line > 0 && doc.lineLength(line - 1) == 0)
        --line;
    return line;
}

} // namespace

bool Plan::changesNothing(const TextDocument &doc) const
{
    if (!problem.isEmpty())
        return true;
    const qsizetype end = closingLine(doc);
    const qsizetype first = end - qsizetype(lines.size());
    if (qsizetype(oldLines.size()) != qsizetype(lines.size()) || first < 0)
        return false;
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        if (oldLines[std::size_t(i)] != first + i || doc.line(first + i) != lines[i])
            return false;
    }
    return true;
}

TextPosition apply(TextDocument &doc, const Plan &plan)
{
    if (!plan.problem.isEmpty())
        return {};
    // From the bottom up, so that the lines above keep their numbers.
    for (auto it = plan.oldLines.rbegin(); it != plan.oldLines.rend(); ++it) {
        const qsizetype line = *it;
        // Removing a line takes its following line break along. The document's last line has none,
        // so the break before it goes instead; a sole line is just emptied.
        if (line + 1 < doc.lineCount())
            doc.replace({line, 0}, {line + 1, 0}, {});
        else if (line > 0)
            doc.replace({line - 1, doc.lineLength(line - 1)}, {line, doc.lineLength(line)}, {});
        else
            doc.replace({0, 0}, {0, doc.lineLength(0)}, {});
    }
    const QString block = plan.lines.join(u'\n');
    // Looked up only after the removals, which have moved the end of the text.
    const qsizetype at = closingLine(doc);
    if (at == 0) {
        // Nothing but empty lines is left (a record 10 is there, so this
        // does not happen; kept for safety).
        doc.replace({0, 0}, {0, 0}, block + u'\n');
        return {0, 0};
    }
    // Trailing empty lines exist, so the block goes in front of them with a break of its own.
    // Otherwise the last line holds text, and the break has to come before the block.
    if (at < doc.lineCount()) {
        doc.replace({at, 0}, {at, 0}, block + u'\n');
        return {at, 0};
    }
    doc.replace(doc.end(), doc.end(), u'\n' + block);
    return {at, 0};
}

} // namespace Record90Totals

} // namespace viewer
