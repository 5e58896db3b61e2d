#pragma once

#include <QtGlobal>

#include <atomic>
#include <thread>

class QProcess;

/// The memory of this process, in bytes, as the operating system counts it
/// (resident set / working set); 0 where it cannot be read. Shared by the
/// benchmarks of every program (the library bench_support).
namespace PeakMemory {

/// The largest the process has been so far.
qint64 peak();
/// What it holds now.
qint64 current();
/// The page faults the process has taken so far (Linux: the minor ones,
/// Windows: all); -1 where it cannot be read.
qint64 pageFaults();

/// The peak memory of one child process, watched from just after its
/// start: on Windows through a handle to the child, read while it runs and
/// once it has ended; elsewhere the largest peak of the
/// children that have ended so far (a benchmark measures one command per
/// measuring process for that reason).
class ChildWatch
{
public:
    /// `process` has started.
    explicit ChildWatch(const QProcess &process);
    ~ChildWatch();
    ChildWatch(const ChildWatch &) = delete;
    ChildWatch &operator=(const ChildWatch &) = delete;

    /// In bytes, once the child has ended; -1 where it cannot be read.
    qint64 peak();

private:
    void *m_handle = nullptr;
    std::thread m_sampler;
    std::atomic<qint64> m_sampled{-1};
};

} // namespace PeakMemory
