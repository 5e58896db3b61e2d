#include "Commands.h"
#include "Console.h"

#include "DuvError.h"
#include "FieldLocator.h"
#include "FileMessages.h"
#include "FileReading.h"
#include "FileSystem.h"
#include "FileValidator.h"
#include "Windows1252.h"

#include <QCommandLineParser>
#include <QFile>

#include <limits>

using namespace Qt::Literals::StringLiterals;
using viewer::FieldLocation;
using viewer::FileValidator;
namespace FieldLocator = viewer::FieldLocator;
namespace VirtualKey = viewer::VirtualKey;

namespace {

qint64 numberArgument(const QString &text, const QString &name)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        throw UsageError{u"%1 deve ser um número inteiro, não \"%2\"."_s.arg(name, text)};
    return value;
}

/// One line of a file, found by reading it a piece at a time up to that line.
struct FoundLine
{
    /// Whether the file has the line.
    bool found = false;
    QByteArray bytes;
    /// How many lines the file has, when it does not have the one asked for.
    qint64 lines = 0;
};

/// Line `wanted` (from 1) of a file, its lines counted as the check
/// (validar) counts them: CR LF, a lone CR or a lone LF ends a line; a line
/// end closing the file starts no line of its own; a byte 26 closing it (the
/// old end-of-file mark) is no part of a line.
FoundLine readLine(const QString &fileName, qint64 wanted)
{
    FileReading::checkRegularFile(fileName);
    QFile file;
    FileReading::open(file, fileName);
    QByteArray block(FileValidator::BlockSize, Qt::Uninitialized);
    FoundLine result;
    qint64 line = 0;      // the line being read (from 1); 0 before the first byte
    bool inLine = false;  // a line has begun and not ended
    bool afterCr = false; // the previous byte was a CR ending a line
    bool held26 = false;  // a byte 26 was read last: it counts only if more follows
    auto take = [&](char c) -> bool {
        if (afterCr) {
            afterCr = false;
            if (c == '\n')
                return true;
        }
        if (!inLine) {
            ++line;
            inLine = true;
        }
        if (c == '\r' || c == '\n') {
            inLine = false;
            afterCr = c == '\r';
            // The line asked for is whole.
            return line != wanted;
        }
        if (line == wanted)
            result.bytes.append(c);
        return true;
    };
    for (;;) {
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0)
            throw FileError(FileMessages::cannotRead(fileName, FileMessages::reason(file)));
        if (read == 0)
            break;
        for (qint64 i = 0; i < read; ++i) {
            if (held26) {
                held26 = false;
                if (!take(char(26))) {
                    result.found = true;
                    return result;
                }
            }
            const char c = block[i];
            if (c == char(26)) {
                held26 = true;
                continue;
            }
            if (!take(c)) {
                result.found = true;
                return result;
            }
        }
    }
    result.found = line == wanted && wanted > 0;
    result.lines = line;
    return result;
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

    // Read up to the line only, a piece at a time: a file of any size is
    // looked at in flat memory.
    const FoundLine found = readLine(args[0], line);
    if (!found.found)
        throw DuvError(u"O arquivo \"%1\" não tem a linha %2 (tem %3 linhas)."_s.arg(
            FileSystem::shown(args[0]), QString::number(line), QString::number(found.lines)));
    const QString text = Windows1252::decode(found.bytes);
    if (column < 0 || column > text.size())
        throw DuvError(u"A coluna %1 está fora da linha %2, que tem %3 caracteres."_s.arg(
            QString::number(column), QString::number(line), QString::number(text.size())));

    const FieldLocation field =
        FieldLocator::locateField(LayoutTable::builtIn(), text, line - 1, column, quint16(key));
    if (!field.found)
        return 0;
    console.line(field.linha);
    console.line(field.coluna);
    console.line(field.registroTipo);
    console.line(field.campo);
    if (field.selects)
        console.line(u"%1 %2"_s.arg(field.selectionStart + 1).arg(field.selectionLength));
    return 0;
}
