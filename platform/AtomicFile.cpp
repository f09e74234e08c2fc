#include "platform/AtomicFile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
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

QString folderOf(const QString& path) // path is absolute
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// ".<name>.XXXXXX" beside the file: mkstemp's template and what it makes.
QString temporaryPrefix(const QString& target)
{
    return folderOf(target) + QStringLiteral("/.") + nameOf(target) + QLatin1Char('.');
}

bool isTemporaryName(const QString& name, const QString& prefix)
{
    if (name.size() != prefix.size() + 6 || !name.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < name.size(); ++i)
        if (!name[i].isLetterOrNumber() || name[i].unicode() > 0x7f)
            return false;
    return true;
}

// A folder whose files its group shares (set-group-ID): new files give the
// group what the owner gets.
mode_t modeForNewFile(const QString& folder, int mode)
{
    struct stat st { };
    if (::stat(QFile::encodeName(folder).constData(), &st) == 0 && (st.st_mode & S_ISGID))
        return mode_t(mode | ((mode & 0700) >> 3));
    return mode_t(mode);
}

void writeFile(const QString& path, const QByteArray& data, int mode, bool keepSharing, bool throughLinks = true)
{
    const QString target = throughLinks ? finalTarget(path) : QFileInfo(path).absoluteFilePath();
    const QString folder = folderOf(target);
    QByteArray tmpl = QFile::encodeName(temporaryPrefix(target) + QStringLiteral("XXXXXX"));
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        fail(QStringLiteral("Cannot write"), path, errno);
    const QString tmp = QFile::decodeName(tmpl);
    // A file replaced keeps its mode and, where this user may, its group, so
    // that those who shared it still can.
    struct stat old { };
    mode_t fileMode = keepSharing ? modeForNewFile(folder, mode) : mode_t(mode);
    if (keepSharing && ::stat(QFile::encodeName(target).constData(), &old) == 0) {
        fileMode = old.st_mode & 07777;
        if (::fchown(fd, uid_t(-1), old.st_gid) != 0) {
            // not a member of that group: the file keeps this user's group
        }
    }
    const bool ok = ::fchmod(fd, fileMode) == 0 && writeAll(fd, data.constData(), data.size()) && ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(tmpl.constData());
        fail(QStringLiteral("Cannot write"), tmp, err);
    }
    if (::rename(tmpl.constData(), QFile::encodeName(target).constData()) != 0) {
        const int renameErr = errno;
        ::unlink(tmpl.constData());
        fail(QStringLiteral("Cannot replace"), path, renameErr);
    }
    syncFolder(folder);
}

} // namespace

void writeFileAtomically(const QString& path, const QByteArray& data, int mode)
{
    writeFile(path, data, mode, false);
}

void writeSharedFileAtomically(const QString& path, const QByteArray& data, int mode)
{
    writeFile(path, data, mode, true);
}

void replaceFileAtomically(const QString& path, const QByteArray& data, int mode)
{
    writeFile(path, data, mode & ~currentUmask() & 07777, false, false);
}

int currentUmask()
{
    // Read without changing it (umask() would, for a moment, in every thread).
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const int mask = line.mid(6).trimmed().toInt(&ok, 8);
                if (ok)
                    return mask;
            }
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return int(mask);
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

QString finalTarget(const QString& path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        const QByteArray name = QFile::encodeName(current);
        struct stat st { };
        if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(name.constData(), buf, sizeof buf);
        if (n < 0 || n == ssize_t(sizeof buf))
            fail(QStringLiteral("Cannot follow the link"), current, n < 0 ? errno : ENAMETOOLONG);
        const QString to = QFile::decodeName(QByteArray(buf, n));
        // Not cleaned: ".." after a linked folder is the kernel's to resolve.
        current = to.startsWith(QLatin1Char('/')) ? to : folderOf(current) + QLatin1Char('/') + to;
    }
    fail(QStringLiteral("Cannot follow the link"), path, ELOOP);
}

void removeStaleTemporaryFiles(const QString& path)
{
    const QString target = finalTarget(path);
    // No lock file: no writer ever locked, so none left a file.
    const int fd =
        ::open(QFile::encodeName(target + QStringLiteral(".lock")).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        const QString prefix = temporaryPrefix(target);
        const QString namePrefix = nameOf(prefix);
        if (DIR* dir = ::opendir(QFile::encodeName(folderOf(target)).constData())) {
            while (const dirent* e = ::readdir(dir)) {
                const QString name = QFile::decodeName(e->d_name);
                struct stat st { };
                const QByteArray full = QFile::encodeName(folderOf(prefix) + QLatin1Char('/') + name);
                if (isTemporaryName(name, namePrefix) && ::lstat(full.constData(), &st) == 0 && S_ISREG(st.st_mode))
                    ::unlink(full.constData());
            }
            ::closedir(dir);
        }
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
}

FileLock::FileLock(const QString& path)
{
    const QString target = finalTarget(path);
    const QByteArray lockPath = QFile::encodeName(target + QStringLiteral(".lock"));
    const mode_t mode = modeForNewFile(folderOf(target), 0600);
    // Never through a link planted in its place.
    fd_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd_ < 0 && errno == EACCES)
        fd_ = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW); // another user's lock file: flock needs no write
    if (fd_ < 0 && errno == ELOOP)
        throw FileError(QStringLiteral("Cannot lock \"%1\": its lock file \"%2\" is a symbolic link")
                            .arg(QDir::toNativeSeparators(path), QFile::decodeName(lockPath))
                            .toStdString());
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
