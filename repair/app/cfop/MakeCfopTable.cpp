// Writes the repair tool's own CFOP table, the one it puts in place of DUV's
// when the clean copies are of a data version below 15: the fiscal operation
// codes (CFOP) in force since 2003, each with its description and whether it
// is an entry ("E", codes 1 to 3) or an exit ("S", codes 5 to 7).
//
//   make_cfop_table FILE

#include "DuvTables.h"
#include "FiscalCodes.h"
#include "Table.h"

#include <QCoreApplication>
#include <QTextStream>

#include <exception>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (app.arguments().size() != 2) {
        err << "Uso: make_cfop_table ARQUIVO\n";
        return 2;
    }
    try {
        // DUV's own layout of the table, with its primary key on CFOP.
        Table table = DuvTables::newTable(DuvTables::CfopLayout);
        table.addIndex(DuvTables::indexDef(DuvTables::CfopLayout));
        for (const FiscalCodes::Code &cfop : FiscalCodes::codes(FiscalCodes::CodeTable::Cfop))
            DuvTables::appendCfop(table, cfop.code, cfop.meaning);
        table.saveToFile(app.arguments().at(1));
    } catch (const std::exception &error) {
        err << QString::fromUtf8(error.what()) << '\n';
        return 1;
    }
    return 0;
}
