// libFuzzer target: any bytes as a fiscal text file, every line through the
// field locator with carets along it, and the same bytes through the layout
// table's reader. Aborts when a result breaks what the window relies on.
//
//   viewer_locator_fuzz [CORPUS_FOLDER] [-max_total_time=SECONDS]

#include "DuvError.h"
#include "FieldLocator.h"
#include "LayoutTable.h"
#include "TextDocument.h"

#include <cstdint>
#include <cstdlib>

using viewer::FieldLocation;
using viewer::TextDocument;
namespace FieldLocator = viewer::FieldLocator;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const auto key = quint16(data[0] % 48);
    const unsigned xSeed = data[1];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    const LayoutTable &table = LayoutTable::builtIn();
    const TextDocument doc = TextDocument::fromBytes(bytes);
    for (qsizetype i = 0; i < doc.lineCount() && i < 64; ++i) {
        const QString line = doc.line(i);
        for (qsizetype x : {qsizetype(0), qsizetype(xSeed) % (line.size() + 1), line.size()}) {
            const FieldLocation found = FieldLocator::locateField(table, line, i, x, key);
            check(found.currentRow >= 0 && found.currentRow < table.rowCount());
            if (!found.found) {
                check(found.linha.isEmpty() && found.campo.isEmpty());
                continue;
            }
            check(found.linha.startsWith(QLatin1StringView("Linha: ")));
            check(found.coluna.startsWith(QLatin1StringView("Coluna: ")));
            check(found.registroTipo.startsWith(QLatin1StringView("Registro Tipo: ")));
            check(found.campo.startsWith(QLatin1StringView("Campo: ")));
            if (found.selects) {
                check(found.selectionStart >= 0 && found.selectionLength >= 0);
                check(found.selectionStart + found.selectionLength <= line.size());
            }
        }
    }
    try {
        const LayoutTable read = LayoutTable::fromTsv(bytes, QStringLiteral("fuzz"));
        check(LayoutTable::fromTsv(read.toTsv(), QStringLiteral("again")).toTsv() == read.toTsv());
    } catch (const DuvError &) {
    }
    return 0;
}
