#include "Console.h"

#include "FileMessages.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

Console::Console() : m_out(stdout), m_err(stderr)
{
    m_out.setEncoding(QStringConverter::Utf8);
    m_err.setEncoding(QStringConverter::Utf8);
}

QStringList commandLineArguments(int argc, char **argv)
{
#ifdef Q_OS_WIN
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return QCoreApplication::arguments().mid(1);
#else
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        const QString text = QFile::decodeName(bytes);
        if (QFile::encodeName(text) != bytes)
            throw UsageError{u"O argumento %1 não está na codificação do sistema (UTF-8) e não "
                             u"pode ser usado como nome de arquivo sem mudar de nome; renomeie "
                             u"o arquivo."_s.arg(FileMessages::quotedAscii(QByteArrayView(bytes)))};
        arguments << text;
    }
    return arguments;
#endif
}
