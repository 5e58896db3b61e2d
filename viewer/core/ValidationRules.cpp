/*
 * Builds one table of validation rules, from a resource inside the program and from the rules
 * RecordLinks lists, and answers lookups by id. The table is loaded at the first lookup and does
 * not change afterwards, so the pointers and references handed out stay valid while the program
 * runs.
 */
#include "ValidationRules.h"

#include "RecordLinks.h"

#include <QFile>
#include <QHash>

#include <cstdio>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace viewer {

namespace {

struct Table
{
    // The index holds positions, not pointers, because the vector may move its rules as it grows.
    std::vector<ValidationRule> rules;
    QHash<QString, std::size_t> byId;
};

Table load()
{
    Table table;
    QFile file(u":/viewer/rules.tsv"_s);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fputs("The table of validation rules is missing from the program.\n", stderr);
        std::abort();
    }
    const QString text = QString::fromUtf8(file.readAll());
    const QStringList lines = text.split(u'\n');
    // The first line is skipped, so a rule placed there would not be loaded.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const QStringList cells = line.split(u'\t');
        // A line with fewer than six cells is dropped without a message; cells after the sixth are
        // ignored.
        if (cells.size() < 6)
            continue;
        // Only the exact text "aviso" gives a warning; anything else counts as an error.
        ValidationRule rule{cells[0], cells[1] == u"aviso" ? Severity::Aviso : Severity::Erro,
                            cells[2], cells[3],
                            cells[4], cells[5]};
        table.byId.insert(rule.id, table.rules.size());
        table.rules.push_back(std::move(rule));
    }
    // The rules between records, which RecordLinks lists with its code; its
    // findings write their own messages, naming the other record.
    for (const RecordLinks::LinkRule &link : RecordLinks::rules()) {
        ValidationRule rule{QString::fromUtf16(link.id),   link.severity,
                            u"vínculos entre registros"_s, u"(nomeia o outro registro)"_s,
                            QString::fromUtf16(link.why),  QString::fromUtf16(link.source)};
        // A rule of the same id from the resource takes precedence.
        if (table.byId.contains(rule.id))
            continue;
        table.byId.insert(rule.id, table.rules.size());
        table.rules.push_back(std::move(rule));
    }
    return table;
}

const Table &table()
{
    static const Table t = load();
    return t;
}

} // namespace

namespace ValidationRules {

const std::vector<ValidationRule> &all()
{
    return table().rules;
}

const ValidationRule *find(QStringView id)
{
    const Table &t = table();
    const auto it = t.byId.constFind(id.toString());
    return it == t.byId.constEnd() ? nullptr : &t.rules[*it];
}

// For ids that must exist: an unknown one ends the program, while find() returns null.
const ValidationRule &rule(QStringView id)
{
    if (const ValidationRule *r = find(id))
        return *r;
    std::fprintf(stderr, "No validation rule \"%s\" in the table.\n", qPrintable(id.toString()));
    std::abort();
}

} // namespace ValidationRules

} // namespace viewer
