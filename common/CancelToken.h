#pragma once

#include <atomic>

/// A request to stop long work, made on one thread and read on another.
/// The work polls it where it can stop cleanly (between blocks, between
/// rows) and ends as it would have ended had it been told no: a core's
/// events interface passes it on as its "go on?" event.
class CancelToken
{
public:
    void cancel() noexcept { m_cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const noexcept { return m_cancelled.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_cancelled{false};
};
