#include "TableOutput.h"

#include "DuvError.h"
#include "FileMessages.h"
#include "Table.h"
#include "TableError.h"

#include <QFileDevice>

using namespace Qt::Literals::StringLiterals;

namespace TableOutput {

void write(QIODevice &device, QByteArrayView bytes, const QString &fileName)
{
    if (device.write(bytes.data(), bytes.size()) != bytes.size()) {
        const auto *file = qobject_cast<const QFileDevice *>(&device);
        throw FileError(FileMessages::cannotWrite(fileName, file ? FileMessages::reason(*file)
                                                                 : device.errorString()));
    }
}

void checkHasFields(const Table &table)
{
    if (table.fieldDefs().isEmpty())
        throw TableError(u"Uma tabela sem campos não pode ser gravada."_s);
}

} // namespace TableOutput
