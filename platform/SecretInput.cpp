#include "platform/SecretInput.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillo {

namespace {

// A password line longer than this is no password.
constexpr qsizetype kLongestLine = 4096;

// The bytes up to the first line break; "\r\n" counts as one.
QString firstLine(QByteArray bytes)
{
    const qsizetype end = bytes.indexOf('\n');
    if (end >= 0)
        bytes.truncate(end);
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

SecretRead failed(const QString& error)
{
    return {std::nullopt, error};
}

} // namespace

SecretRead ReadSecretFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // Checked on the open file, so that it cannot be swapped between check and read.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return failed(QStringLiteral("cannot open the password file %1: %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st { };
    QString refused;
    if (::fstat(fd, &st) != 0)
        refused = QStringLiteral("cannot read the password file %1: %2")
                      .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    else if (!S_ISREG(st.st_mode))
        refused = QStringLiteral("the password file %1 is not a regular file").arg(path);
    else if (st.st_uid != ::geteuid())
        refused = QStringLiteral("the password file %1 belongs to another user").arg(path);
    else if ((st.st_mode & 077) != 0)
        refused = QStringLiteral("the password file %1 can be read or changed by others (mode %2); "
                                 "make it mode 0600 or 0400")
                      .arg(path)
                      .arg(unsigned(st.st_mode & 07777), 4, 8, QLatin1Char('0'));
    if (!refused.isEmpty()) {
        ::close(fd);
        return failed(refused);
    }
    QByteArray bytes;
    char buffer[512];
    while (bytes.size() < kLongestLine && !bytes.contains('\n')) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    const QString line = firstLine(bytes);
    std::memset(bytes.data(), 0, size_t(bytes.size()));
    if (line.isEmpty())
        return failed(QStringLiteral("the password file %1 holds no password on its first line").arg(path));
    return {line, {}};
}

SecretRead ReadSecretLine(std::FILE* in)
{
    QByteArray bytes;
    int c;
    while (bytes.size() < kLongestLine && (c = std::fgetc(in)) != EOF && c != '\n')
        bytes.append(char(c));
    const QString line = firstLine(bytes);
    std::memset(bytes.data(), 0, size_t(bytes.size()));
    if (line.isEmpty())
        return failed(QStringLiteral("no password on the first line of standard input"));
    return {line, {}};
}

} // namespace quillo
