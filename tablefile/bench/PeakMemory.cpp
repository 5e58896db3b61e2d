#include "PeakMemory.h"

#include <QProcess>

#include <algorithm>

#if defined(Q_OS_WIN)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#if defined(Q_OS_LINUX)
#include <QFile>
#endif
#endif

namespace PeakMemory {

#if defined(Q_OS_WIN)

qint64 peak()
{
    PROCESS_MEMORY_COUNTERS counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        return 0;
    return qint64(counters.PeakWorkingSetSize);
}

qint64 current()
{
    PROCESS_MEMORY_COUNTERS counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        return 0;
    return qint64(counters.WorkingSetSize);
}

qint64 pageFaults()
{
    PROCESS_MEMORY_COUNTERS counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        return -1;
    return qint64(counters.PageFaultCount);
}

// The peak is read again every few milliseconds while the child runs, and
// once more when asked: Windows keeps an ended process's counters while a
// handle to it is open, Wine only until the process has gone.
static qint64 peakOf(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS counters;
    if (!process || !GetProcessMemoryInfo(process, &counters, sizeof(counters)))
        return -1;
    return counters.PeakWorkingSetSize > 0 ? qint64(counters.PeakWorkingSetSize) : -1;
}

ChildWatch::ChildWatch(const QProcess &process)
    : m_handle(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE,
                           DWORD(process.processId())))
{
    if (!m_handle)
        return;
    m_sampler = std::thread([this] {
        do
            m_sampled = std::max(m_sampled.load(), peakOf(m_handle));
        while (WaitForSingleObject(m_handle, 5) == WAIT_TIMEOUT);
    });
}

ChildWatch::~ChildWatch()
{
    if (m_sampler.joinable())
        m_sampler.join();
    if (m_handle)
        CloseHandle(m_handle);
}

qint64 ChildWatch::peak()
{
    if (m_sampler.joinable())
        m_sampler.join();
    return std::max(m_sampled.load(), peakOf(m_handle));
}

#elif defined(Q_OS_LINUX)

static qint64 statusField(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(qsizetype(qstrlen(name))).trimmed().split(' ').value(0).toLongLong() *
                   1024;
    }
    return 0;
}

qint64 peak()
{
    return statusField("VmHWM:");
}

qint64 current()
{
    return statusField("VmRSS:");
}

qint64 pageFaults()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which is in parentheses.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 7 ? fields[7].toLongLong() : -1;
}

#else

qint64 peak()
{
    rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
#if defined(Q_OS_MACOS)
    return qint64(usage.ru_maxrss); // bytes
#else
    return qint64(usage.ru_maxrss) * 1024; // kilobytes
#endif
}

qint64 current()
{
    return 0;
}

qint64 pageFaults()
{
    rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
    return qint64(usage.ru_minflt);
}

#endif

#if !defined(Q_OS_WIN)

ChildWatch::ChildWatch(const QProcess &) {}

ChildWatch::~ChildWatch() = default;

qint64 ChildWatch::peak()
{
    rusage usage{};
    if (getrusage(RUSAGE_CHILDREN, &usage) != 0)
        return -1;
#if defined(Q_OS_MACOS)
    return qint64(usage.ru_maxrss); // bytes
#else
    return qint64(usage.ru_maxrss) * 1024; // kilobytes
#endif
}

#endif

} // namespace PeakMemory
