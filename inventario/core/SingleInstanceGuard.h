#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace inventario {

/// Keeps a program to one running copy per user: the first copy holds a
/// local socket (a named pipe on Windows) whose name is made from the user,
/// the program's title and an identifier; a later copy finds it, asks the
/// first to come to the front and ends. A socket left behind by a copy that
/// crashed answers nobody and is replaced, so it never blocks a start.
class SingleInstanceGuard : public QObject
{
    Q_OBJECT

public:
    /// The socket name for a title and identifier, the same for every copy
    /// that one user starts and different for every other user.
    static QString serverName(const QString &title, const QString &identifier);

    explicit SingleInstanceGuard(QString name, QObject *parent = nullptr);
    ~SingleInstanceGuard() override;

    /// Claims the name for this copy. True when no other copy runs: this
    /// copy now listens, and emits activationRequested() whenever another
    /// one starts. False when another copy runs: it has been asked to come
    /// to the front. When the socket cannot be made at all (no permission
    /// in the system's socket folder), the copy runs unguarded: true.
    bool claim();

    const QString &name() const { return m_name; }
    bool isListening() const;

signals:
    /// Another copy started and ended: bring the windows to the front.
    void activationRequested();

private:
    bool askRunningCopy();
    void acceptConnection();

    QString m_name;
    QLocalServer *m_server = nullptr;
};

} // namespace inventario
