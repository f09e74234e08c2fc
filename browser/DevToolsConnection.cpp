#include "DevToolsConnection.h"

#include "Waiter.h"

#include <QHostAddress>
#include <QJsonDocument>

namespace quillo::browser {

DevToolsConnection::DevToolsConnection(QObject* parent) : QObject(parent)
{
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &DevToolsConnection::onMessage);
    connect(&m_socket, &QWebSocket::disconnected, this, &DevToolsConnection::onDisconnected);
}

DevToolsConnection::~DevToolsConnection()
{
    m_socket.disconnect(this);
    m_socket.abort();
}

bool DevToolsConnection::open(const QUrl& webSocketUrl, int timeoutMs, QString* error)
{
    if (webSocketUrl.scheme() != QLatin1String("ws") || QHostAddress(webSocketUrl.host()) != QHostAddress::LocalHost) {
        *error = QStringLiteral("DevTools address must be ws://127.0.0.1: %1").arg(webSocketUrl.toString());
        return false;
    }
    auto ok = await<bool>(
        [&](std::function<void(const bool&)> done) {
            auto c1 = std::make_shared<QMetaObject::Connection>();
            auto c2 = std::make_shared<QMetaObject::Connection>();
            *c1 = connect(&m_socket, &QWebSocket::connected, this, [=] {
                disconnect(*c1);
                disconnect(*c2);
                done(true);
            });
            *c2 = connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                          [=](QAbstractSocket::SocketError) {
                              disconnect(*c1);
                              disconnect(*c2);
                              done(false);
                          });
            m_socket.open(webSocketUrl);
        },
        timeoutMs);
    if (!ok || !*ok) {
        *error = QStringLiteral("cannot connect to %1: %2").arg(webSocketUrl.toString(), m_socket.errorString());
        m_socket.abort();
        return false;
    }
    m_open = true;
    return true;
}

bool DevToolsConnection::isOpen() const
{
    return m_open;
}

void DevToolsConnection::close()
{
    m_socket.close();
}

void DevToolsConnection::send(const QString& method, const QJsonObject& params, const QString& sessionId, Reply reply)
{
    if (!m_open) {
        if (reply)
            reply({}, QStringLiteral("DevTools connection closed"));
        return;
    }
    const int id = m_nextId++;
    QJsonObject message {{"id", id}, {"method", method}, {"params", params}};
    if (!sessionId.isEmpty())
        message.insert("sessionId", sessionId);
    if (reply)
        m_pending.insert(id, std::move(reply));
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

QJsonObject DevToolsConnection::call(const QString& method, const QJsonObject& params, const QString& sessionId,
                                     QString* error, int timeoutMs)
{
    using Result = std::pair<QJsonObject, QString>;
    auto r = await<Result>(
        [&](std::function<void(const Result&)> done) {
            send(method, params, sessionId, [done](const QJsonObject& result, const QString& err) {
                done({result, err});
            });
        },
        timeoutMs);
    if (!r) {
        *error = QStringLiteral("%1 timed out").arg(method);
        return {};
    }
    if (!r->second.isEmpty())
        *error = QStringLiteral("%1: %2").arg(method, r->second);
    return r->first;
}

void DevToolsConnection::onMessage(const QString& text)
{
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    if (message.contains("id")) {
        const Reply reply = m_pending.take(message.value("id").toInt());
        if (!reply)
            return;
        if (message.contains("error"))
            reply({}, message.value("error").toObject().value("message").toString(QStringLiteral("error")));
        else
            reply(message.value("result").toObject(), {});
        return;
    }
    emit event(message.value("method").toString(), message.value("params").toObject(),
               message.value("sessionId").toString());
}

void DevToolsConnection::onDisconnected()
{
    if (!m_open)
        return;
    m_open = false;
    const auto pending = std::exchange(m_pending, {});
    for (const Reply& reply : pending)
        reply({}, QStringLiteral("DevTools connection closed"));
    emit closed();
}

} // namespace quillo::browser
