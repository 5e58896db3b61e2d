#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

/// The suite's errors: each carries a message in Portuguese, ready to be
/// shown to the user as it stands. Cores throw them; windows catch them and
/// show them through Prompts, or let them reach the general error report.
class DuvError : public std::exception
{
public:
    explicit DuvError(QString message) : m_message(std::move(message)), m_what(m_message.toUtf8())
    {}

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

/// A file could not be opened, read, created or written. The message names
/// the file.
class FileError : public DuvError
{
public:
    using DuvError::DuvError;
};

/// A text holds a character that Windows-1252 cannot represent.
class EncodingError : public DuvError
{
public:
    using DuvError::DuvError;
};
