#include "SingleInstanceGuard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

using namespace Qt::Literals::StringLiterals;

namespace inventario {

namespace {

constexpr QByteArrayView ActivateMessage = "activate\n";
constexpr int ConnectTimeoutMs = 1000;

} // namespace

QString SingleInstanceGuard::serverName(const QString &title, const QString &identifier)
{
    // The user's name and home folder tell users apart on every system; a
    // hash keeps the name short and free of characters a pipe name refuses.
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    const QString home = QDir::homePath();
    const QByteArray key = (user + u'\n' + home + u'\n' + title + u'\n' + identifier).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
    return identifier + u'-' + QString::fromLatin1(hash.left(24));
}

SingleInstanceGuard::SingleInstanceGuard(QString name, QObject *parent)
    : QObject(parent), m_name(std::move(name))
{}

SingleInstanceGuard::~SingleInstanceGuard() = default;

bool SingleInstanceGuard::isListening() const
{
    return m_server && m_server->isListening();
}

bool SingleInstanceGuard::askRunningCopy()
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    socket.write(ActivateMessage.data(), ActivateMessage.size());
    socket.waitForBytesWritten(ConnectTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(ConnectTimeoutMs);
    return true;
}

bool SingleInstanceGuard::claim()
{
    if (askRunningCopy())
        return false;

    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceGuard::acceptConnection);
    if (m_server->listen(m_name))
        return true;
    if (m_server->serverError() == QAbstractSocket::AddressInUseError) {
        // Another copy may have started between the question and now; if
        // it answers it is the running one, otherwise the name is a socket
        // left by a copy that crashed.
        if (askRunningCopy())
            return false;
        QLocalServer::removeServer(m_name);
        if (m_server->listen(m_name))
            return true;
    }
    qWarning("SingleInstanceGuard: %s", qUtf8Printable(m_server->errorString()));
    return true;
}

void SingleInstanceGuard::acceptConnection()
{
    // Only another copy connects to this name, and it may write and go
    // before this copy's event loop runs (on Windows the pipe then loses
    // what it wrote): the connection itself is the request.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->state() == QLocalSocket::UnconnectedState)
            socket->deleteLater();
        emit activationRequested();
    }
}

} // namespace inventario
