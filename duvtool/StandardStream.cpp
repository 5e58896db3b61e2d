#include "StandardStream.h"

#include <QByteArray>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <qt_windows.h>
#else
#include <cerrno>
#include <unistd.h>
#endif

#include <algorithm>

namespace {

#ifdef Q_OS_WIN
// A console takes at most this much in one write on older Windows.
constexpr qint64 MaxSystemWrite = 32 * 1024;
#endif

} // namespace

StandardStream::StandardStream(FILE *file) : m_file(file)
{
#ifdef Q_OS_WIN
    std::fflush(m_file);
    // The mode the C library writes the stream in, kept as it was.
    const int fd = _fileno(m_file);
    const int mode = fd >= 0 ? _setmode(fd, _O_BINARY) : -1;
    if (mode != -1) {
        _setmode(fd, mode);
        m_textMode = (mode & _O_TEXT) != 0;
    }
#endif
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 StandardStream::writeData(const char *data, qint64 size)
{
    if (size <= 0)
        return 0;
    // Anything the C library still holds was written before this block.
    std::fflush(m_file);
#ifdef Q_OS_WIN
    if (m_textMode) {
        QByteArray text;
        text.reserve(size + size / 32 + 16);
        for (qint64 i = 0; i < size; ++i) {
            if (data[i] == '\n')
                text += '\r';
            text += data[i];
        }
        return writeToSystem(text.constData(), text.size()) ? size : -1;
    }
#endif
    return writeToSystem(data, size) ? size : -1;
}

bool StandardStream::writeToSystem(const char *data, qint64 size)
{
#ifdef Q_OS_WIN
    const intptr_t osHandle = _get_osfhandle(_fileno(m_file));
    const HANDLE handle = reinterpret_cast<HANDLE>(osHandle);
    if (osHandle == -1 || osHandle == -2 || handle == nullptr)
        return false; // no such stream (a program started without one)
    while (size > 0) {
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min(size, MaxSystemWrite));
        ++m_systemWrites;
        if (!WriteFile(handle, data, chunk, &written, nullptr) || written == 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
#else
    const int fd = fileno(m_file);
    while (size > 0) {
        ++m_systemWrites;
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
#endif
}
