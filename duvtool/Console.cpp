#include "Console.h"

#include "FileMessages.h"
#include "FileSystem.h"

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

Console::Console() : m_out(stdout), m_err(stderr)
{
    m_out.setEncoding(QStringConverter::Utf8);
    m_err.setEncoding(QStringConverter::Utf8);
}

QString folderArgument(const QString &argument)
{
    if (FileSystem::holdsRawBytes(argument))
        throw UsageError{u"O nome da pasta %1 não está na codificação do sistema (UTF-8) e "
                         u"não pode ser usado; renomeie a pasta."_s.arg(
                             FileMessages::quotedAscii(FileSystem::toNativeBytes(argument)))};
    return argument;
}
