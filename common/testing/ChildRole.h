#pragma once

#include <QString>
#include <QStringList>

class QProcess;

/// A test that needs a second process (one that holds a lock, one killed
/// while it writes) runs its own program again in a role, named by an
/// option its main() recognises.
namespace ChildRole {

/// Starts this test program again with `option` and `arguments`; returns the
/// first line the child prints (the state it reached), or "<no answer>"
/// when it says nothing within 30 seconds.
QString start(QProcess &child, const QString &option, const QStringList &arguments);

/// The child's side: prints `state` on a line of its own and waits to be
/// killed (two minutes at most). Returns the child's exit code.
int reportAndWait(const char *state);

} // namespace ChildRole
