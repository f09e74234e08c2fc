#include "chromium-panel/StdioChannel.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quillo::band {

StdioChannel::StdioChannel(QObject* parent) : QObject(parent)
{
    m_out = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    m_in = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_in, &QSocketNotifier::activated, this, &StdioChannel::onReadable);
}

StdioChannel::~StdioChannel()
{
    if (m_out >= 0)
        ::close(m_out);
}

void StdioChannel::onReadable()
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) {
            emit received(QByteArray(buffer, n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        m_in->setEnabled(false);
        emit ended();
        return;
    }
}

void StdioChannel::write(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (m_out >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(m_out, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // the browser went; the input ends too
        done += n;
    }
}

} // namespace quillo::band
