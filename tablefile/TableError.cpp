#include "TableError.h"

#include "FileMessages.h"
#include "FileSystem.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A detail that is a sentence of its own ("... inválida (0x00490000).")
// loses its period: the message ends in one after the byte.
QString withoutFinalPeriod(QString detail)
{
    while (detail.endsWith(u'.') && !detail.endsWith(u"..."))
        detail.chop(1);
    return detail;
}

} // namespace

TableFileError::TableFileError(const QString &fileName, qint64 offset, const QString &detail)
    : FileError(u"O arquivo \"%1\" não é uma tabela válida ou está danificado: %2 (byte %3)."_s.arg(
          FileSystem::shown(fileName), withoutFinalPeriod(FileMessages::sanitized(detail)),
          QString::number(offset))),
      m_fileName(fileName), m_offset(offset), m_detail(detail)
{}
