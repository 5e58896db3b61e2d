#include "TableError.h"

#include "FileMessages.h"
#include "FileSystem.h"

using namespace Qt::Literals::StringLiterals;

TableFileError::TableFileError(const QString &fileName, qint64 offset, const QString &detail)
    : FileError(u"O arquivo \"%1\" não é uma tabela válida ou está danificado: %2 (byte %3)."_s.arg(
          FileSystem::shown(fileName), FileMessages::sanitized(detail), QString::number(offset))),
      m_fileName(fileName), m_offset(offset), m_detail(detail)
{}
