#pragma once

#include <QtGlobal>

/// The memory of this process, in bytes, as the operating system counts it
/// (resident set / working set); 0 where it cannot be read.
namespace PeakMemory {

/// The largest the process has been so far.
qint64 peak();
/// What it holds now.
qint64 current();

} // namespace PeakMemory
