#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <system_error>

/// File names exactly as the system gives them.
///
/// On Unix a file name is a string of bytes, and old names copied from
/// Windows often hold Latin-1 bytes that are not UTF-8 ("caf\xe9.txt").
/// Qt decodes names as UTF-8 and cannot give such a name back, so the suite
/// holds every name in a QString where each byte that is not part of valid
/// UTF-8 is kept as one code unit U+DC80..U+DCFF (a lone surrogate, which
/// decoded text never holds). Such a name reaches the file system through
/// the standard library, byte for byte; every other name goes through Qt as
/// before. On Windows names are UTF-16 and Qt passes them as they are.
namespace FileSystem {

/// A name given by the system (a command-line argument, a directory entry)
/// as the suite holds it. Valid UTF-8 decodes as usual.
QString fromNativeBytes(QByteArrayView bytes);
/// The bytes of a name held by fromNativeBytes(): the same bytes it was
/// made from.
QByteArray toNativeBytes(QStringView name);
/// True when the name holds bytes that are not UTF-8: Qt cannot open it,
/// and the functions below must be used. Always false on Windows.
bool holdsRawBytes(QStringView name);
/// The name as the standard library's path. On Windows a name too long for
/// the system's plain form (about 260 characters) is made absolute and given
/// in the extended form "\\?\C:\...", which the system takes at any length.
std::filesystem::path path(const QString &name);
/// The standard library's path as the suite holds names (the inverse of
/// path(): without the extended form's prefix).
QString fromPath(const std::filesystem::path &path);
/// The name as messages show it: native separators, and every byte that is
/// not UTF-8 written as \xe9.
QString shown(const QString &name);

/// The name made absolute, cleaned. Qt's own answer for names Qt can open;
/// worked out on the text for the others, which Qt would change on the way.
QString absolutePath(const QString &name);
/// The absolute path of the folder that holds the name, in the same way.
QString absoluteFolder(const QString &name);

/// The program's arguments (without the program's name), each as
/// fromNativeBytes() holds it.
QStringList arguments(int argc, char **argv);

/// The names of a folder's entries as the system gives them (bytes), sorted;
/// empty when the folder cannot be read.
QList<QByteArray> entryBytes(const QString &folder);

enum class Kind
{
    Missing,
    RegularFile,
    Folder,
    Other
};
/// What the name is, symbolic links followed (a link to nothing is Missing).
Kind kind(const QString &name);
/// True when the name itself is a symbolic link, whatever it points to.
bool isSymLink(const QString &name);

/// Opens the file for reading (a name with raw bytes through the standard
/// library, the file handle then owned by file). On failure returns false
/// with the cause in failure (from the system) or, for a name Qt opened, in
/// file.error().
bool openForReading(QFile &file, const QString &name, std::error_code &failure);

/// Asks the system to put what was written to the open file on the disk
/// itself. A failure is ignored: not every file system can.
void flushToDisk(QFileDevice &file);

} // namespace FileSystem
