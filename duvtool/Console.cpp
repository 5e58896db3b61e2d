#include "Console.h"

#include "FileMessages.h"
#include "FileSystem.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

using namespace Qt::Literals::StringLiterals;

Console::Console()
    : m_outDevice(stdout), m_errDevice(stderr), m_out(&m_outDevice), m_err(&m_errDevice)
{
    m_out.setEncoding(QStringConverter::Utf8);
    m_err.setEncoding(QStringConverter::Utf8);
#ifdef Q_OS_WIN
    m_consoleCodePage = GetConsoleOutputCP();
    if (m_consoleCodePage != 0)
        SetConsoleOutputCP(CP_UTF8);
#endif
}

Console::~Console()
{
    m_out.flush();
    m_err.flush();
#ifdef Q_OS_WIN
    if (m_consoleCodePage != 0)
        SetConsoleOutputCP(m_consoleCodePage);
#endif
}

QString folderArgument(const QString &argument)
{
    if (FileSystem::holdsRawBytes(argument))
        throw UsageError{u"O nome da pasta %1 não está na codificação do sistema (UTF-8) e "
                         u"não pode ser usado; renomeie a pasta."_s.arg(
                             FileMessages::quotedAscii(FileSystem::toNativeBytes(argument)))};
    return argument;
}
