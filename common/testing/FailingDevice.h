#pragma once

#include <QIODevice>

/// A device, open for writing, that accepts `limit` bytes and then fails
/// every write, as a full disk does, with `reason` as its error.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(qint64 limit, QString reason = QStringLiteral("disco cheio"))
        : m_limit(limit), m_reason(std::move(reason))
    {
        open(QIODevice::WriteOnly);
    }

    qint64 written() const { return m_written; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 len) override
    {
        if (m_written + len > m_limit) {
            setErrorString(m_reason);
            return -1;
        }
        m_written += len;
        return len;
    }

private:
    qint64 m_limit;
    QString m_reason;
    qint64 m_written = 0;
};
