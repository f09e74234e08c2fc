// How DevTools messages travel: a WebSocket to an endpoint of a browser that
// already runs, the pipe of a browser this program started, or a relay that
// carries them inside another channel (the browser extension's debugger access).
// DevToolsConnection speaks the protocol over any of them.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

class QSocketNotifier;
class QWebSocket;

namespace quillo::browser {

class DevToolsTransport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isOpen() const = 0;
    // One JSON message.
    virtual void sendMessage(const QByteArray& json) = 0;
    virtual void close() = 0;

signals:
    void messageReceived(const QByteArray& json);
    // The other end went or close() was called; emitted once.
    void closed();
};

// A ws:// address on 127.0.0.1 only.
class WebSocketTransport : public DevToolsTransport {
    Q_OBJECT
public:
    explicit WebSocketTransport(QObject* parent = nullptr);
    ~WebSocketTransport() override;

    // Waits on a nested loop.
    bool open(const QUrl& webSocketUrl, int timeoutMs, QString* error);
    bool isOpen() const override { return m_open; }
    void sendMessage(const QByteArray& json) override;
    void close() override;

private:
    void onDisconnected();

    std::unique_ptr<QWebSocket> m_socket;
    bool m_open = false;
};

// --remote-debugging-pipe: commands written to the browser's fd 3, replies and
// events read from its fd 4, each message ended by a NUL byte.
class PipeTransport : public DevToolsTransport {
    Q_OBJECT
public:
    // Takes both descriptors (made non-blocking here).
    PipeTransport(int writeFd, int readFd, QObject* parent = nullptr);
    ~PipeTransport() override;

    bool isOpen() const override { return m_writeFd >= 0; }
    void sendMessage(const QByteArray& json) override;
    void close() override;

private:
    void onReadable();
    void flush();

    int m_writeFd;
    int m_readFd;
    QSocketNotifier* m_readNotifier;
    QSocketNotifier* m_writeNotifier;
    QByteArray m_in;
    QByteArray m_out;
};

// Messages handed to a sink as they are sent, and fed in by whoever carries the
// replies and events back. The carrier closes it when its channel ends.
class RelayTransport : public DevToolsTransport {
    Q_OBJECT
public:
    using Sink = std::function<void(const QByteArray& json)>;
    explicit RelayTransport(Sink sink, QObject* parent = nullptr);

    bool isOpen() const override { return m_open; }
    void sendMessage(const QByteArray& json) override;
    void close() override;
    // A reply or an event from the other end.
    void deliver(const QByteArray& json);

private:
    Sink m_sink;
    bool m_open = true;
};

} // namespace quillo::browser
