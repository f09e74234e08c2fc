#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

namespace quillo::browser {

class DevToolsTransport;

// One connection to a browser's DevTools, over a WebSocket or a pipe. Commands carry
// an optional session (flat mode); replies come back through callbacks, events as a
// signal.
class DevToolsConnection : public QObject {
    Q_OBJECT
public:
    using Reply = std::function<void(const QJsonObject& result, const QString& error)>;

    explicit DevToolsConnection(QObject* parent = nullptr);
    ~DevToolsConnection() override;

    // Connects to a ws:// address on 127.0.0.1 only; waits on a nested loop.
    bool open(const QUrl& webSocketUrl, int timeoutMs, QString* error);
    // Speaks over a transport that is already open (the pipe of a started browser).
    void open(std::unique_ptr<DevToolsTransport> transport);
    bool isOpen() const;
    void close();

    void send(const QString& method, const QJsonObject& params = {}, const QString& sessionId = {}, Reply reply = {});
    // Sends and waits on a nested loop; a timeout or a closed connection is an error.
    QJsonObject call(const QString& method, const QJsonObject& params, const QString& sessionId, QString* error,
                     int timeoutMs = 15000);

signals:
    void event(const QString& method, const QJsonObject& params, const QString& sessionId);
    void closed();

private:
    void onMessage(const QByteArray& json);
    void onClosed();

    std::unique_ptr<DevToolsTransport> m_transport;
    int m_nextId = 1;
    QHash<int, Reply> m_pending;
    bool m_open = false;
};

} // namespace quillo::browser
