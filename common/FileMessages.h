#pragma once

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

#include <system_error>

/// Portuguese texts for file failures, shared by every reader and writer of
/// the suite so that the user always sees the same wording.
namespace FileMessages {

/// Why a file operation failed, in Portuguese, from the device's error code
/// (Qt's own error strings are in English).
QString reason(const QFileDevice &device);

/// The cause of a failed read of fileName, looked up in the file system as
/// it stands after the failure: the folder or the file does not exist, the
/// name is a folder or a special file, no permission; else reason(device).
QString readFailure(const QString &fileName, const QFileDevice &device);
/// The cause of a failed creation or replacement of fileName: "disco cheio",
/// the folder does not exist, the name is a folder or a special file, no
/// permission, the file in use by another program; else reason(device).
QString writeFailure(const QString &fileName, const QFileDevice &device);

/// The cause of a failure the system reported as an error code (for names
/// that only the standard library can open), for reading or for writing.
QString systemFailure(const QString &fileName, std::error_code failure, bool writing);

/// The cause named when the disk has no room left: "disco cheio".
QString diskFull();
/// The cause named for a device, pipe or other special file.
QString notRegularFile();
/// The cause named for a folder given where a file is expected.
QString isFolder();
/// The cause named for a file that is marked read-only.
QString readOnlyFile();
/// The cause named when another program holds the file open and the
/// system will not replace it until that program closes it.
QString heldOpen();

/// File content quoted for a message: in double quotes, at most 40
/// characters (longer text cut and ended by "..."), control characters and
/// bytes that are not plain ASCII written as \r, \n, \t, \x80.
QString quoted(QByteArrayView bytes);
/// The same, with every byte above 0x7F written as \xe9: for names whose
/// encoding is unknown.
QString quotedAscii(QByteArrayView bytes);
/// The same for text already decoded: control characters escaped.
QString quoted(QStringView text);

/// A message part made of file content, made safe to show on one line:
/// control characters escaped as quoted() does, and every stretch between
/// double quotes cut to 40 characters.
QString sanitized(QStringView detail);

/// "Não foi possível abrir o arquivo "<name>" para leitura: <reason>."
QString cannotOpen(const QString &fileName, const QString &reason);
/// "Não foi possível ler o arquivo "<name>": <reason>."
QString cannotRead(const QString &fileName, const QString &reason);
/// "Não foi possível criar o arquivo "<name>": <reason>."
QString cannotCreate(const QString &fileName, const QString &reason);
/// "Erro ao gravar o arquivo "<name>": <reason>."
QString cannotWrite(const QString &fileName, const QString &reason);

} // namespace FileMessages
