// libFuzzer target for the table readers: any bytes, binary or XML. A
// reader may refuse input only with the suite's own errors; a table it
// accepts must be readable in every field, and what the writers make of it
// must read back (the binary form to the very same bytes). Only the binary
// form of a table read from XML may be refused (text it cannot hold).

#include "DuvError.h"
#include "Table.h"
#include "TableError.h"
#include "TableFile.h"
#include "TableReader.h"
#include "TableWriter.h"
#include "XmlTableWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

[[noreturn]] void broken(const char *what, const std::exception &error)
{
    std::fprintf(stderr, "%s: %s\n", what, error.what());
    std::abort();
}

void touchEveryValue(Table &table)
{
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int k = 0; k < table.fieldCount(); ++k) {
            table.valueAt(row, k);
            table.textAt(row, k);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Table table;
    try {
        table = TableFile::fromBytes(bytes, u"fuzz.cds"_s);
    } catch (const DuvError &) {
        return 0; // refused with a message: fine
    }
    touchEveryValue(table);

    QByteArray binary;
    try {
        binary = TableWriter::toBytes(table);
    } catch (const DuvError &error) {
        // Only an XML packet can hold text that the binary form refuses.
        if (TableReader::isBinaryPacket(bytes))
            broken("binary writer", error);
    } catch (const std::exception &error) {
        broken("binary writer", error);
    }
    if (!binary.isEmpty()) { // empty: refused
        try {
            Table again = TableFile::fromBytes(binary, u"again.cds"_s);
            touchEveryValue(again);
            if (TableWriter::toBytes(again) != binary) {
                std::fprintf(stderr, "binary form not stable\n");
                std::abort();
            }
        } catch (const std::exception &error) {
            broken("binary written could not be read", error);
        }
    }

    QByteArray xml;
    try {
        xml = XmlTableWriter::toBytes(table);
    } catch (const DuvError &) {
        return 0; // kinds or characters the XML form does not hold
    }
    try {
        Table fromXml = TableFile::fromBytes(xml, u"again.xml"_s);
        touchEveryValue(fromXml);
    } catch (const std::exception &error) {
        broken("XML written could not be read", error);
    }
    return 0;
}
