#pragma once

#include <QString>
#include <QStringList>

/// DUV's file and folder names are Windows names: they match without regard
/// to case. On a case-sensitive file system the entry on disk may be spelled
/// otherwise than the tool spells it ("Identificacao.cds" for
/// "identificacao.cds"); these functions find it.
namespace CaseInsensitiveName {

/// The name of the entry (file or folder) in `folder` that matches `name`
/// without regard to case, spelled as it is on disk. The exact spelling wins
/// when it exists; among several entries that differ only in case, the one
/// that sorts first by its UTF-16 code units. When nothing matches (or the
/// folder does not exist), `name` as given, so that a new file gets the
/// caller's spelling. Never fails.
QString find(const QString &folder, const QString &name);

/// `folder` joined with find(folder, name).
QString path(const QString &folder, const QString &name);

/// `folder` joined with each of `names` in turn, each found as find() does
/// in the folder reached so far; once a name is missing, the rest are joined
/// as given. The names are the program's own (never outside input: see
/// DuvFolder::movementStem).
QString resolve(const QString &folder, const QStringList &names);

} // namespace CaseInsensitiveName
