#pragma once

#include <QFileDevice>
#include <QString>

/// Portuguese texts for file failures, shared by every reader and writer of
/// the suite so that the user always sees the same wording.
namespace FileMessages {

/// Why a file operation failed, in Portuguese, from the device's error code
/// (Qt's own error strings are in English).
QString reason(const QFileDevice &device);

/// "Não foi possível abrir o arquivo "<name>" para leitura: <reason>."
QString cannotOpen(const QString &fileName, const QString &reason);
/// "Não foi possível ler o arquivo "<name>": <reason>."
QString cannotRead(const QString &fileName, const QString &reason);
/// "Não foi possível criar o arquivo "<name>": <reason>."
QString cannotCreate(const QString &fileName, const QString &reason);
/// "Erro ao gravar o arquivo "<name>": <reason>."
QString cannotWrite(const QString &fileName, const QString &reason);

} // namespace FileMessages
