#pragma once

#include <QtGlobal>

/// Whether another program still runs: the one place where the suite asks the
/// system about a process by its id.
namespace Processes {

/// True when a process with this id runs on this computer. A process the
/// system will not tell about (another user's, where that is hidden) counts
/// as running, so that nothing of it is taken for abandoned.
bool isRunning(qint64 pid);

} // namespace Processes
