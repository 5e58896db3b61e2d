#pragma once

#include <QIODevice>

#include <cstdio>

/// Standard output or standard error as a device for a QTextStream: each
/// block the stream flushes goes to the system in one write (a few at most),
/// whatever the stream is connected to. On Windows the C library writes a
/// text-mode stream that is a console or the NUL device a byte or a short
/// run at a time, and every one of those writes is a call to the system
/// (under Wine a round trip to its server): a report of thousands of lines
/// took seconds. So the bytes go to the stream's handle directly, with the
/// C library's own line ends: LF becomes CR LF when the stream is in text
/// mode, as the C library would write it, and so the bytes are the same.
class StandardStream : public QIODevice
{
public:
    /// Writes to `file` (stdout or stderr, or any stream open for writing),
    /// which stays open and owned by its caller. What the C library holds
    /// of it in its buffer is written first.
    explicit StandardStream(FILE *file);

    /// How many writes went to the system so far.
    qint64 systemWrites() const { return m_systemWrites; }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    /// Writes the whole block before it returns; -1 when the system refused
    /// it (a closed pipe, a full disk).
    qint64 writeData(const char *data, qint64 size) override;

private:
    bool writeToSystem(const char *data, qint64 size);

    FILE *m_file;
    [[maybe_unused]] bool m_textMode = false; // Windows: LF written as CR LF
    qint64 m_systemWrites = 0;
};
