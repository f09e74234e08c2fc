#include "AtomicFile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillo {

namespace {

[[noreturn]] void fail(const QString& what, const QString& path, int err)
{
    throw FileError(QStringLiteral("%1 \"%2\": %3")
                        .arg(what, QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(err)))
                        .toStdString());
}

bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

void syncFolder(const QString& folder)
{
    const int dfd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

} // namespace

void writeFileAtomically(const QString& path, const QByteArray& data, int mode)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    QByteArray tmpl = QFile::encodeName(folder + QLatin1Char('/') + QLatin1Char('.') + info.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        fail(QStringLiteral("Cannot write"), path, errno);
    const QString tmp = QFile::decodeName(tmpl);
    const bool ok = ::fchmod(fd, mode_t(mode)) == 0 && writeAll(fd, data.constData(), data.size()) && ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(tmpl.constData());
        fail(QStringLiteral("Cannot write"), tmp, err);
    }
    if (::rename(tmpl.constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0) {
        const int renameErr = errno;
        ::unlink(tmpl.constData());
        fail(QStringLiteral("Cannot replace"), path, renameErr);
    }
    syncFolder(folder);
}

bool readWholeFile(const QString& path, QByteArray* data)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return false;
        fail(QStringLiteral("Cannot read"), path, errno);
    }
    data->clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            fail(QStringLiteral("Cannot read"), path, err);
        }
        if (n == 0)
            break;
        data->append(buf, n);
    }
    ::close(fd);
    return true;
}

FileLock::FileLock(const QString& path)
{
    const QByteArray lockPath = QFile::encodeName(path + QStringLiteral(".lock"));
    fd_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0)
        fail(QStringLiteral("Cannot lock"), path, errno);
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            const int err = errno;
            ::close(fd_);
            fail(QStringLiteral("Cannot lock"), path, err);
        }
    }
}

FileLock::~FileLock()
{
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
}

} // namespace quillo
