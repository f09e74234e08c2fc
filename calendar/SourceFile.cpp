/*
 * Reads file bytes under a size cap and refuses anything that is not a regular file.
 * ReadBoundedFile reads a whole file by path in 64 KiB chunks. ReadMessageHeader opens a name
 * relative to a folder descriptor and reads 16 KiB at a time, only until the first blank line.
 * Both open through openRegular and append through readSome. On any failure or oversize they
 * return empty text with the reason in error.
 */
#include "calendar/SourceFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillo::calendar {

namespace {

QString reason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// A descriptor of a regular file, or -1 with the reason. O_NONBLOCK: opening a
// FIFO would otherwise wait for a writer.
int openRegular(int folder, const char* name, QString* error)
{
    // O_CLOEXEC keeps the descriptor from passing to programs started later; O_NOCTTY keeps a
    // terminal device from becoming the controlling terminal.
    const int fd = ::openat(folder, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = reason(errno);
        return -1;
    }
    struct stat st { };
    // The type is checked on the opened descriptor, not on the name, so the file checked is the
    // file that is read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = QStringLiteral("not a regular file");
        ::close(fd);
        return -1;
    }
    return fd;
}

// Appends up to `most` bytes; false with the reason on a read error.
bool readSome(int fd, QByteArray& into, qint64 most, bool* atEnd, QString* error)
{
    const qsizetype at = into.size();
    // The buffer is grown first so that read writes straight into it, then shrunk to the bytes
    // that actually arrived.
    into.resize(at + qsizetype(most));
    for (;;) {
        const ssize_t n = ::read(fd, into.data() + at, size_t(most));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = reason(errno);
            into.resize(at);
            return false;
        }
        into.resize(at + n);
        *atEnd = n == 0;
        return true;
    }
}

} // namespace

SourceText ReadBoundedFile(const QString& path, qint64 limit)
{
    SourceText out;
    const int fd = openRegular(AT_FDCWD, QFile::encodeName(path).constData(), &out.error);
    if (fd < 0)
        return out;
    bool atEnd = false;
    while (!atEnd) {
        if (!readSome(fd, out.text, 1 << 16, &atEnd, &out.error)) {
            out.text.clear();
            break;
        }
        // The limit is checked after each chunk, so up to limit plus 64 KiB may be read before the
        // file is refused; a file of exactly limit bytes passes.
        if (out.text.size() > limit) {
            out.error = QStringLiteral("larger than %1 bytes").arg(limit);
            out.text.clear();
            break;
        }
    }
    ::close(fd);
    return out;
}

SourceText ReadMessageHeader(int folder, const QByteArray& name, qint64 limit)
{
    SourceText out;
    const int fd = openRegular(folder, name.constData(), &out.error);
    if (fd < 0)
        return out;
    bool atEnd = false;
    while (!atEnd) {
        // The search restarts up to three bytes back, so a blank line split across chunks, such as
        // "\r\n" then "\r\n", is still found.
        const qsizetype searchFrom = std::max<qsizetype>(0, out.text.size() - 3);
        if (!readSome(fd, out.text, 1 << 14, &atEnd, &out.error)) {
            out.text.clear();
            break;
        }
        // The header ends at the first empty line (LF or CRLF line ends).
        qsizetype end = out.text.startsWith('\n') ? 1 : out.text.startsWith("\r\n") ? 2 : -1;
        for (qsizetype i = end < 0 ? out.text.indexOf('\n', searchFrom) : -1; i >= 0;
             i = out.text.indexOf('\n', i + 1)) {
            // For example, in "A: b\n\nbody" the newline at index 4 is followed by another, so end
            // is 6 and the header kept is "A: b\n\n".
            if (i + 1 < out.text.size() && out.text[i + 1] == '\n') {
                end = i + 2;
                break;
            }
            if (i + 2 < out.text.size() && out.text[i + 1] == '\r' && out.text[i + 2] == '\n') {
                end = i + 3;
                break;
            }
        }
        if (end >= 0) {
            // The body bytes after the blank line are dropped, so the limit applies to the header
            // alone.
            out.text.truncate(end);
            atEnd = true;
        }
        if (out.text.size() > limit) {
            out.error = QStringLiteral("a header larger than %1 bytes").arg(limit);
            out.text.clear();
            break;
        }
    }
    ::close(fd);
    return out;
}

} // namespace quillo::calendar
