/*
 * Turns DevTools protocol traffic on one transport into numbered commands with matched replies.
 * send gives each command the next id and keeps its callback in m_pending until onMessage sees a
 * message carrying that id; messages without an id go out as the event signal. call wraps send in
 * a nested wait. When the transport closes, onClosed fails every pending callback once and emits
 * closed, and from then on send answers at once with an error.
 */
#include "browser/DevToolsConnection.h"

#include "browser/DevToolsTransport.h"
#include "browser/Waiter.h"

#include <QJsonDocument>

namespace quillo::browser {

DevToolsConnection::DevToolsConnection(QObject* parent) : QObject(parent) { }

DevToolsConnection::~DevToolsConnection()
{
    // The transport's signals are cut from this object before the members go, so a closed signal
    // raised while the transport is destroyed cannot reach onClosed on a dying connection.
    if (m_transport)
        m_transport->disconnect(this);
}

bool DevToolsConnection::open(const QUrl& webSocketUrl, int timeoutMs, QString* error)
{
    auto socket = std::make_unique<WebSocketTransport>();
    if (!socket->open(webSocketUrl, timeoutMs, error))
        return false;
    open(std::move(socket));
    return true;
}

void DevToolsConnection::open(std::unique_ptr<DevToolsTransport> transport)
{
    // The old transport's signals are cut before the move destroys it, so its closing cannot fail
    // the new transport's pending replies or emit closed.
    if (m_transport)
        m_transport->disconnect(this);
    m_transport = std::move(transport);
    connect(m_transport.get(), &DevToolsTransport::messageReceived, this, &DevToolsConnection::onMessage);
    connect(m_transport.get(), &DevToolsTransport::closed, this, &DevToolsConnection::onClosed);
    // A transport that is already closed leaves m_open false, so every later send fails at once.
    m_open = m_transport->isOpen();
}

bool DevToolsConnection::isOpen() const
{
    return m_open;
}

void DevToolsConnection::close()
{
    if (m_transport)
        m_transport->close();
}

void DevToolsConnection::send(const QString& method, const QJsonObject& params, const QString& sessionId, Reply reply)
{
    // On a closed connection the callback runs right away, inside this call, with the error text,
    // and nothing is sent or queued.
    if (!m_open) {
        if (reply)
            reply({}, QStringLiteral("DevTools connection closed"));
        return;
    }
    const int id = m_nextId++;
    QJsonObject message {{"id", id}, {"method", method}, {"params", params}};
    if (!sessionId.isEmpty())
        message.insert("sessionId", sessionId);
    // A command without a callback is not recorded; onMessage ignores its answer because take
    // finds no entry for that id.
    if (reply)
        m_pending.insert(id, std::move(reply));
    m_transport->sendMessage(QJsonDocument(message).toJson(QJsonDocument::Compact));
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
    // An empty result means the wait ran out; a closed connection instead answers with a text,
    // which becomes "method: text". error must not be null.
    if (!r) {
        *error = QStringLiteral("%1 timed out").arg(method);
        return {};
    }
    if (!r->second.isEmpty())
        *error = QStringLiteral("%1: %2").arg(method, r->second);
    return r->first;
}

void DevToolsConnection::onMessage(const QByteArray& json)
{
    const QJsonObject message = QJsonDocument::fromJson(json).object();
    if (message.contains("id")) {
        // take removes the entry, so each id is answered at most once; an error without a message
        // is reported as "error".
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

void DevToolsConnection::onClosed()
{
    // A second close signal from the transport is ignored, so closed is emitted once.
    if (!m_open)
        return;
    m_open = false;
    // The hash is emptied before the callbacks run, so a callback that sends again (failing at
    // once, since m_open is now false) cannot alter the hash being looped over.
    const auto pending = std::exchange(m_pending, {});
    for (const Reply& reply : pending)
        reply({}, QStringLiteral("DevTools connection closed"));
    emit closed();
}

} // namespace quillo::browser
