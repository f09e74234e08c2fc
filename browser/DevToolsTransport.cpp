#include "browser/DevToolsTransport.h"

#include "browser/Waiter.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QWebSocket>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace quillo::browser {

WebSocketTransport::WebSocketTransport(QObject* parent)
    : DevToolsTransport(parent), m_socket(std::make_unique<QWebSocket>())
{
    connect(m_socket.get(), &QWebSocket::textMessageReceived, this,
            [this](const QString& text) { emit messageReceived(text.toUtf8()); });
    connect(m_socket.get(), &QWebSocket::disconnected, this, &WebSocketTransport::onDisconnected);
}

WebSocketTransport::~WebSocketTransport()
{
    m_socket->disconnect(this);
    m_socket->abort();
}

bool WebSocketTransport::open(const QUrl& webSocketUrl, int timeoutMs, QString* error)
{
    // Any host: a browser on another machine or in a browser grid is named on purpose.
    if (webSocketUrl.scheme() != QLatin1String("ws") && webSocketUrl.scheme() != QLatin1String("wss")) {
        *error = QStringLiteral("DevTools address must be a ws:// address: %1").arg(webSocketUrl.toString());
        return false;
    }
    QWebSocket* socket = m_socket.get();
    auto ok = await<bool>(
        [&](std::function<void(const bool&)> done) {
            auto c1 = std::make_shared<QMetaObject::Connection>();
            auto c2 = std::make_shared<QMetaObject::Connection>();
            *c1 = connect(socket, &QWebSocket::connected, this, [=] {
                disconnect(*c1);
                disconnect(*c2);
                done(true);
            });
            *c2 = connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                          [=](QAbstractSocket::SocketError) {
                              disconnect(*c1);
                              disconnect(*c2);
                              done(false);
                          });
            socket->open(webSocketUrl);
        },
        timeoutMs);
    if (!ok || !*ok) {
        *error = QStringLiteral("cannot connect to %1: %2").arg(webSocketUrl.toString(), socket->errorString());
        socket->abort();
        return false;
    }
    m_open = true;
    return true;
}

void WebSocketTransport::sendMessage(const QByteArray& json)
{
    m_socket->sendTextMessage(QString::fromUtf8(json));
}

void WebSocketTransport::close()
{
    m_socket->close();
}

void WebSocketTransport::onDisconnected()
{
    if (!std::exchange(m_open, false))
        return;
    emit closed();
}

PipeTransport::PipeTransport(int writeFd, int readFd, QObject* parent)
    : DevToolsTransport(parent), m_writeFd(writeFd), m_readFd(readFd)
{
    for (int fd : {m_writeFd, m_readFd})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // A browser that went makes a write fail with EPIPE instead of ending this program.
    struct sigaction current = {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        ::signal(SIGPIPE, SIG_IGN);
    m_readNotifier = new QSocketNotifier(qintptr(m_readFd), QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PipeTransport::onReadable);
    m_writeNotifier = new QSocketNotifier(qintptr(m_writeFd), QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PipeTransport::flush);
}

PipeTransport::~PipeTransport()
{
    disconnect(this, &DevToolsTransport::closed, nullptr, nullptr);
    close();
}

void PipeTransport::sendMessage(const QByteArray& json)
{
    if (!isOpen())
        return;
    m_out += json;
    m_out += '\0';
    flush();
}

void PipeTransport::flush()
{
    while (!m_out.isEmpty() && isOpen()) {
        const ssize_t n = ::write(m_writeFd, m_out.constData(), size_t(m_out.size()));
        if (n > 0) {
            m_out.remove(0, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break; // the rest when the browser has read some
        } else {
            // The browser went; said from the event loop, not from within a send.
            m_out.clear();
            QMetaObject::invokeMethod(this, &PipeTransport::close, Qt::QueuedConnection);
            break;
        }
    }
    if (isOpen())
        m_writeNotifier->setEnabled(!m_out.isEmpty());
}

void PipeTransport::onReadable()
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(m_readFd, buffer, sizeof buffer);
        if (n > 0) {
            m_in.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        const bool ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        // Whole messages first; a handler may close the transport.
        QPointer<PipeTransport> self(this);
        for (qsizetype end = m_in.indexOf('\0'); end >= 0 && self; end = m_in.indexOf('\0')) {
            const QByteArray message = m_in.left(end);
            m_in.remove(0, end + 1);
            emit messageReceived(message);
        }
        if (self && ended)
            close();
        return;
    }
}

void PipeTransport::close()
{
    if (m_writeFd < 0)
        return;
    // Possibly from within a notifier's own signal.
    for (QSocketNotifier* n : {m_readNotifier, m_writeNotifier}) {
        n->setEnabled(false);
        n->deleteLater();
    }
    ::close(m_writeFd);
    ::close(m_readFd);
    m_writeFd = m_readFd = -1;
    m_out.clear();
    emit closed();
}

RelayTransport::RelayTransport(Sink sink, QObject* parent) : DevToolsTransport(parent), m_sink(std::move(sink)) { }

void RelayTransport::sendMessage(const QByteArray& json)
{
    if (m_open)
        m_sink(json);
}

void RelayTransport::close()
{
    if (!m_open)
        return;
    m_open = false;
    emit closed();
}

void RelayTransport::deliver(const QByteArray& json)
{
    if (m_open)
        emit messageReceived(json);
}

} // namespace quillo::browser
