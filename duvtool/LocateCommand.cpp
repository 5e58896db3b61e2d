#include "Commands.h"
#include "Console.h"

#include "DuvError.h"
#include "FieldLocator.h"
#include "FileSystem.h"
#include "TextDocument.h"

#include <QCommandLineParser>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

qint64 numberArgument(const QString &text, const QString &name)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        throw UsageError{u"%1 deve ser um número inteiro, não \"%2\"."_s.arg(name, text)};
    return value;
}

} // namespace

// Runs the field locator as the viewer does on a caret event: on line LINE
// (from 1) of FILE, with the caret after COLUMN characters and the trigger
// key KEY (a virtual-key code, 35 = End by default). Prints the four status
// texts and, when the locator selects, the selection as "start length"
// (start counted from 1); prints nothing when the locator stops silently.
int locateCommand(const QCommandLineParser &parser, Console &console)
{
    const QStringList args = parser.positionalArguments();
    if (args.size() < 3 || args.size() > 4)
        throw UsageError{u"Informe o arquivo, a linha e a coluna (e, se quiser, a tecla)."_s};
    const qint64 line = numberArgument(args[1], u"A linha"_s);
    const qint64 column = numberArgument(args[2], u"A coluna"_s);
    const qint64 key = args.size() > 3 ? numberArgument(args[3], u"A tecla"_s) : VirtualKey::End;
    if (key < 0 || key > std::numeric_limits<quint16>::max())
        throw UsageError{u"A tecla deve ser um código de 0 a 65535."_s};

    const TextDocument doc = TextDocument::load(args[0]);
    if (line < 1 || line > doc.lineCount())
        throw DuvError(u"O arquivo \"%1\" não tem a linha %2 (tem %3 linhas)."_s.arg(
            FileSystem::shown(args[0]), QString::number(line), QString::number(doc.lineCount())));
    const QString text = doc.line(line - 1);
    if (column < 0 || column > text.size())
        throw DuvError(u"A coluna %1 está fora da linha %2, que tem %3 caracteres."_s.arg(
            QString::number(column), QString::number(line), QString::number(text.size())));

    const FieldLocation found =
        FieldLocator::locateField(LayoutTable::builtIn(), text, line - 1, column, quint16(key));
    if (!found.found)
        return 0;
    console.line(found.linha);
    console.line(found.coluna);
    console.line(found.registroTipo);
    console.line(found.campo);
    if (found.selects)
        console.line(u"%1 %2"_s.arg(found.selectionStart + 1).arg(found.selectionLength));
    return 0;
}
