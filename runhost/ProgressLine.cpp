/*
 * Keeps one status line on a terminal and out of the way of other output. Each setter stores its
 * part and redraws at once. show rewrites the row in place with a carriage return and an
 * erase-to-end sequence, and hide blanks the row so other output starts on a clean one. While
 * active the object is the registered kept line, until stop or the destructor unregisters it, and
 * nothing is drawn after stop.
 */
#include "runhost/ProgressLine.h"

#include "platform/Secrets.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace quillo::script {

ProgressLine::ProgressLine(int fd, std::FILE* stream) : m_fd(fd), m_stream(stream)
{
    m_active = ::isatty(fd) == 1 && qEnvironmentVariable("TERM") != QLatin1String("dumb");
    if (m_active)
        SetKeptLine(this);
}

ProgressLine::~ProgressLine()
{
    stop();
}

void ProgressLine::stop()
{
    if (!m_active)
        return;
    hide();
    SetKeptLine(nullptr);
    m_active = false;
}

void ProgressLine::setPage(const QString& address)
{
    m_page = address;
    show();
}

void ProgressLine::setLastLine(const QString& line)
{
    m_line = line;
    show();
}

void ProgressLine::setSeconds(int seconds)
{
    m_seconds = seconds;
    show();
}

int ProgressLine::width() const
{
    winsize size {};
    // Falls back to 80 columns when the size can't be read or is 10 or fewer.
    if (::ioctl(m_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 10)
        return size.ws_col;
    return 80;
}

QString ProgressLine::text() const
{
    QString t = QStringLiteral("[%1 s]").arg(m_seconds);
    if (!m_page.isEmpty())
        t += QStringLiteral(" ") + m_page;
    if (!m_line.isEmpty())
        t += QStringLiteral(" | ") + m_line;
    // One line: no control character may move the cursor.
    t = MaskSecrets(EscapeControls(t));
    const int room = width() - 1;
    // Example: at 80 columns room is 79, so a 100-character text becomes its first 76 characters
    // plus "...", 79 in all.
    if (t.size() > room)
        t = t.left(room - 3) + QStringLiteral("...");
    return t;
}

void ProgressLine::hide()
{
    if (!m_active || !m_shown)
        return;
    std::fputs("\r\033[K", m_stream);
    std::fflush(m_stream);
    m_shown = false;
}

void ProgressLine::show()
{
    if (!m_active)
        return;
    std::fflush(stdout);
    const QByteArray line = text().toUtf8();
    std::fprintf(m_stream, "\r%s\033[K", line.constData());
    std::fflush(m_stream);
    m_shown = true;
}

} // namespace quillo::script
