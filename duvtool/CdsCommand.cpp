/*
 * Loads one table file and either prints it or saves it again under another name. cdsCommand
 * checks the arguments before it reads a file, so a wrong command line throws UsageError with
 * nothing loaded. Both dumps take the loaded Table and write fields, indexes and rows, in that
 * order, straight to the console's stream. The JSON dump builds its values here from the field's
 * kind, while the text dump leaves most of the formatting to the table's textAt. In both, an
 * invalid QVariant stands for a null cell.
 */
#include "Commands.h"
#include "Console.h"

#include "DuvError.h"
#include "FileSystem.h"
#include "Table.h"
#include "TableFile.h"
#include "ValueConversion.h"

#include <QCommandLineParser>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

QString jsonString(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += u"\\\""_s;
            break;
        case u'\\':
            out += u"\\\\"_s;
            break;
        case u'\n':
            out += u"\\n"_s;
            break;
        case u'\r':
            out += u"\\r"_s;
            break;
        case u'\t':
            out += u"\\t"_s;
            break;
        default:
            if (c.unicode() < 0x20)
                out += u"\\u%1"_s.arg(c.unicode(), 4, 16, QChar(u'0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

QString isoTime(const QTime &time)
{
    return time.toString(u"HH:mm:ss.zzz"_s);
}

// Uses the date and the clock time as the value holds them, with no conversion to UTC.
// Milliseconds are written even when zero, as in 2024-03-05T14:07:09.000; withZone only appends
// the zone to that text.
QString isoDateTime(const QDateTime &value, bool withZone)
{
    QString text = value.date().toString(u"yyyy-MM-dd"_s) + u'T' + isoTime(value.time());
    if (withZone) {
        text += ValueConversion::zoneText(value);
    }
    return text;
}

/// A value as JSON: numbers, true/false, strings, dates as ISO text, bytes
/// as {"base64": ...}, null.
QString jsonValue(const FieldDef &def, const QVariant &value)
{
    if (!value.isValid())
        return u"null"_s;
    switch (def.valueKind()) {
    case FieldValue::Text:
        return jsonString(value.toString());
    case FieldValue::Integer:
        return QString::number(value.toLongLong());
    // Kept apart from Integer because values above 9223372036854775807 do not fit toLongLong.
    case FieldValue::Unsigned64:
        return QString::number(value.toULongLong());
    case FieldValue::Boolean:
        return value.toBool() ? u"true"_s : u"false"_s;
    case FieldValue::Real: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return u"null"_s; // JSON has no infinities
        // Writes the fewest digits that read back as the same double, so 0.1 stays 0.1 instead of
        // 0.10000000000000001.
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case FieldValue::Decimal:
        // Goes out unquoted, as a JSON number, and never passes through double, which could drop
        // digits.
        return value.toString(); // the exact decimal
    case FieldValue::Date:
        return jsonString(value.toDate().toString(u"yyyy-MM-dd"_s));
    case FieldValue::Time:
        return jsonString(isoTime(value.toTime()));
    case FieldValue::DateTime:
        return jsonString(isoDateTime(value.toDateTime(), false));
    case FieldValue::DateTimeOffset:
        return jsonString(isoDateTime(value.toDateTime(), true));
    case FieldValue::Bytes:
        // Base64 text has only letters, digits, '+', '/' and '=', so it needs no escaping. The
        // object around it lets a reader tell bytes from a text field.
        return u"{\"base64\": \"%1\"}"_s.arg(QString::fromLatin1(value.toByteArray().toBase64()));
    }
    // Reached only by a kind with no case above; null keeps the document well formed.
    return u"null"_s;
}

QString jsonNames(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted << jsonString(name);
    return u'[' + quoted.join(u", "_s) + u']';
}

// Streams the document piece by piece instead of building it in memory. Each separator is
// therefore written before an element, and skipped for the first, so no list ends in a comma.
void dumpJson(Table &table, Console &console)
{
    QTextStream &out = console.out();
    const QList<FieldDef> &fields = table.fieldDefs();
    out << "{\"fields\": [";
    for (int k = 0; k < fields.size(); ++k) {
        out << (k ? ", " : "") << "{\"name\": " << jsonString(fields[k].name())
            << ", \"type\": " << jsonString(fieldTypeName(fields[k].type()))
            << ", \"width\": " << fields[k].width() << '}';
    }
    out << "],\n\"indexes\": [";
    const QList<IndexDef> indexes = table.indexes();
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        // Key options are written as lists of field names: with keys A and B and only B
        // descending, "descending" is ["B"] and "caseInsensitive" is [].
        QStringList caseInsensitive, descending;
        for (const IndexKey &key : indexes[i].keys()) {
            if (key.caseInsensitive)
                caseInsensitive << key.field;
            if (key.descending)
                descending << key.field;
        }
        out << (i ? ", " : "") << "{\"name\": " << jsonString(indexes[i].name())
            << ", \"fields\": " << jsonNames(indexes[i].fieldNames())
            << ", \"primary\": " << (indexes[i].isPrimary() ? "true" : "false")
            << ", \"unique\": " << (indexes[i].isUnique() ? "true" : "false")
            << ", \"caseInsensitive\": " << jsonNames(caseInsensitive)
            << ", \"descending\": " << jsonNames(descending) << '}';
    }
    out << "],\n\"rows\": [";
    // Each row starts on a new line of its own; with no rows the list closes at once, as "rows":
    // [].
    for (int row = 0; row < table.rowCount(); ++row) {
        out << (row ? ",\n" : "\n") << '{';
        for (int k = 0; k < fields.size(); ++k) {
            out << (k ? ", " : "") << jsonString(fields[k].name()) << ": "
                << jsonValue(fields[k], table.valueAt(row, k));
        }
        out << '}';
    }
    out << "]}\n";
}

/// Text shown on one line: line breaks and tabs made visible.
QString oneLine(QString text)
{
    // Works on its own copy, since replace changes the string in place. CR LF comes out as the
    // four visible characters \r\n. Backslashes already in the text stay as they are, so the
    // result is for reading, not for parsing back.
    return text.replace(u"\r"_s, u"\\r"_s).replace(u"\n"_s, u"\\n"_s).replace(u"\t"_s, u"\\t"_s);
}

void dumpText(Table &table, const QString &fileName, Console &console)
{
    QTextStream &out = console.out();
    const QList<FieldDef> &fields = table.fieldDefs();
    out << "Tabela: " << FileSystem::shown(fileName) << '\n';
    out << "Campos: " << fields.size() << '\n';
    // Length of the longest field name, used to align both the field list and the values of each
    // row.
    qsizetype nameWidth = 0;
    for (const FieldDef &def : fields)
        nameWidth = std::max(nameWidth, def.name().size());
    for (int k = 0; k < fields.size(); ++k) {
        const FieldDef &def = fields[k];
        out << "  " << QString::number(k + 1).rightJustified(3) << "  "
            << def.name().leftJustified(nameWidth) << "  " << fieldTypeName(def.type());
        // Width 15 with 2 decimals shows as (15,2), width 20 without decimals as (20), and a width
        // of zero shows nothing.
        if (def.width() > 0)
            out << '(' << def.width()
                << (def.decimals() > 0 ? u","_s + QString::number(def.decimals()) : QString())
                << ')';
        if (!def.subtype().isEmpty())
            out << " SUBTYPE=" << def.subtype();
        if (def.isRequired())
            out << " obrigatório";
        if (def.isReadOnly())
            out << " somente leitura";
        out << '\n';
    }
    const QList<IndexDef> indexes = table.indexes();
    out << "Índices: " << indexes.size() << '\n';
    for (const IndexDef &index : indexes) {
        QStringList keys;
        for (const IndexKey &key : index.keys()) {
            QString text = key.field;
            if (key.caseInsensitive)
                text += u" (sem distinção de maiúsculas)"_s;
            if (key.descending)
                text += u" (decrescente)"_s;
            keys << text;
        }
        // Primary is tested first, so an index that is both primary and unique is labelled only as
        // the primary key.
        out << "  " << index.name() << ": " << keys.join(u", "_s)
            << (index.isPrimary()  ? " - chave primária"
                : index.isUnique() ? " - único"
                                   : "")
            << '\n';
    }
    if (table.localeId() != 0)
        out << "LCID: " << table.localeId() << '\n';
    out << "Linhas: " << table.rowCount() << '\n';
    for (int row = 0; row < table.rowCount(); ++row) {
        out << "Linha " << row + 1 << '\n';
        for (int k = 0; k < fields.size(); ++k) {
            // The raw value is fetched first because nulls and bytes have their own form, and
            // textAt serves the rest. Bytes show their full size but at most the first 32 in hex:
            // 01 02 FF gives "(3 bytes) 01 02 ff".
            const QVariant value = table.valueAt(row, k);
            out << "  " << fields[k].name().leftJustified(nameWidth) << "  ";
            if (!value.isValid())
                out << "(nulo)";
            else if (value.metaType().id() == QMetaType::QByteArray)
                out << "(" << value.toByteArray().size() << " bytes) "
                    << value.toByteArray().left(32).toHex(' ');
            else
                out << oneLine(table.textAt(row, k));
            out << '\n';
        }
    }
}

} // namespace

// duvtool cds dump ARQUIVO [--json]: the fields, indexes and rows of a table
// file (its current view, in its order).
// duvtool cds convert ENTRADA SAIDA: reads a table file in either form and
// writes it in the form that the output's extension names (.xml: XML,
// otherwise binary).
int cdsCommand(const QCommandLineParser &args, Console &console)
{
    const QStringList positional = args.positionalArguments();
    if (positional.isEmpty())
        throw UsageError{u"Informe dump ou convert."_s};
    const QString action = positional.first();
    const QStringList rest = positional.mid(1);
    const bool json = args.isSet(u"json"_s);
    if (action == u"dump"_s) {
        if (rest.size() != 1)
            throw UsageError{u"Informe um arquivo de tabela."_s};
        Table table = TableFile::load(rest.first());
        if (json)
            dumpJson(table, console);
        else
            dumpText(table, rest.first(), console);
        return 0;
    }
    if (action == u"convert"_s) {
        // The option is declared for the whole cds command, so the parser accepts it with convert
        // too, and it has to be refused here.
        if (json)
            throw UsageError{u"A opção --json é só do dump."_s};
        if (rest.size() != 2)
            throw UsageError{u"Informe o arquivo de entrada e o de saída."_s};
        const Table table = TableFile::load(rest[0]);
        // Loading has finished by now, so an exception while reading the input leaves before the
        // output is touched.
        TableFile::save(table, rest[1], TableFile::formatForFileName(rest[1]));
        return 0;
    }
    throw UsageError{u"Ação desconhecida: %1 (use dump ou convert)."_s.arg(action)};
}
