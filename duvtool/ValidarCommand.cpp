#include "Commands.h"
#include "Console.h"

#include "DuvError.h"
#include "FileValidator.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;
using viewer::FileValidator;
using viewer::Finding;
using viewer::ValidationResult;

namespace {

QString summary(const ValidationResult &result)
{
    return u"%1 erro%2, %3 aviso%4 em %5 linha%6"_s.arg(result.errors)
        .arg(result.errors == 1 ? QString() : u"s"_s)
        .arg(result.warnings)
        .arg(result.warnings == 1 ? QString() : u"s"_s)
        .arg(result.lines)
        .arg(result.lines == 1 ? QString() : u"s"_s);
}

} // namespace

// Checks a whole fiscal text file against the layout, as the viewer's
// "Validar" does. Prints one finding per line, LINE:FIRST-LAST: severity:
// field: message (with --json a JSON array of objects with those keys
// instead, and the summary on standard error so that standard output stays
// JSON), then the summary "N erros, M avisos em L linhas". Exit 0 without
// erros, 1 with, 2 when the file cannot be read.
int validarCommand(const QCommandLineParser &args, Console &console)
{
    const QStringList files = args.positionalArguments();
    const bool json = args.isSet(u"json"_s);
    if (files.size() != 1)
        throw UsageError{u"Informe um arquivo."_s};

    // Read a block at a time: a file of any size is checked in flat memory.
    ValidationResult result;
    try {
        result = FileValidator().validateFile(files.first());
    } catch (const FileError &error) {
        console.err() << error.message() << Qt::endl;
        return 2;
    }

    if (json) {
        QJsonArray array;
        for (const Finding &f : result.findings) {
            QJsonObject object{
                {u"line"_s, f.line},   {u"first"_s, f.first},
                {u"last"_s, f.last},   {u"severity"_s, FileValidator::severityName(f.severity)},
                {u"field"_s, f.field}, {u"message"_s, f.message}};
            if (!f.rule.isEmpty())
                object.insert(u"rule"_s, f.rule);
            if (f.otherLine > 0)
                object.insert(u"otherLine"_s, f.otherLine);
            array.append(object);
        }
        console.out() << QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
        console.out().flush();
    } else {
        for (const Finding &f : result.findings)
            console.line(u"%1:%2-%3: %4: %5: %6"_s.arg(f.line).arg(f.first).arg(f.last).arg(
                FileValidator::severityName(f.severity), f.field, f.message));
    }
    QTextStream &out = json ? console.err() : console.out();
    if (result.truncated())
        out << u"(lista limitada: fora dela, apenas contados, %1)"_s.arg(
                   FileValidator::unlistedText(result))
            << '\n';
    out << summary(result) << Qt::endl;
    return result.errors > 0 ? 1 : 0;
}
