#include "FileMessages.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

QString shown(const QString &fileName)
{
    return QDir::toNativeSeparators(fileName);
}

} // namespace

namespace FileMessages {

QString reason(const QFileDevice &device)
{
    switch (device.error()) {
    case QFileDevice::NoError:
        return u"erro desconhecido"_s;
    case QFileDevice::ReadError:
        return u"erro de leitura"_s;
    case QFileDevice::WriteError:
        return u"erro de gravação (o disco pode estar cheio)"_s;
    case QFileDevice::FatalError:
        return u"erro grave do sistema de arquivos"_s;
    case QFileDevice::ResourceError:
        return u"faltam recursos do sistema (disco cheio ou arquivos demais abertos)"_s;
    case QFileDevice::OpenError:
        return QFileInfo::exists(device.fileName()) ? u"o arquivo não pôde ser aberto"_s
                                                    : u"o arquivo ou a pasta não existe"_s;
    case QFileDevice::AbortError:
        return u"operação interrompida"_s;
    case QFileDevice::TimeOutError:
        return u"tempo esgotado"_s;
    case QFileDevice::UnspecifiedError:
        return u"erro não especificado"_s;
    case QFileDevice::RemoveError:
        return u"o arquivo não pôde ser removido"_s;
    case QFileDevice::RenameError:
        return u"o arquivo não pôde ser substituído"_s;
    case QFileDevice::PositionError:
        return u"erro ao posicionar no arquivo"_s;
    case QFileDevice::ResizeError:
        return u"erro ao mudar o tamanho do arquivo"_s;
    case QFileDevice::PermissionsError:
        return u"permissão negada"_s;
    case QFileDevice::CopyError:
        return u"erro ao copiar o arquivo"_s;
    }
    return u"erro desconhecido"_s;
}

QString cannotOpen(const QString &fileName, const QString &reason)
{
    return u"Não foi possível abrir o arquivo \"%1\" para leitura: %2."_s.arg(shown(fileName),
                                                                              reason);
}

QString cannotRead(const QString &fileName, const QString &reason)
{
    return u"Não foi possível ler o arquivo \"%1\": %2."_s.arg(shown(fileName), reason);
}

QString cannotCreate(const QString &fileName, const QString &reason)
{
    return u"Não foi possível criar o arquivo \"%1\": %2."_s.arg(shown(fileName), reason);
}

QString cannotWrite(const QString &fileName, const QString &reason)
{
    return u"Erro ao gravar o arquivo \"%1\": %2."_s.arg(shown(fileName), reason);
}

} // namespace FileMessages
