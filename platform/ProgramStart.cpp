#include "platform/ProgramStart.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillo {

std::vector<std::string> SplitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> out;
    std::string current;
    bool inQuotes = false, hasToken = false;
    for (size_t i = 0; i < commandLine.size(); ++i) {
        const char c = commandLine[i];
        if (c == '"') {
            if (inQuotes && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
                current += '"';
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
            hasToken = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (hasToken)
                out.push_back(current);
            current.clear();
            hasToken = false;
        } else {
            current += c;
            hasToken = true;
        }
    }
    if (hasToken)
        out.push_back(current);
    return out;
}

namespace {

// The file to execute for a program name, or the errno of the lookup.
int resolve(const std::string& program, std::string* path)
{
    if (program.empty())
        return ENOENT;
    if (program.find('/') != std::string::npos) {
        *path = program;
        return 0;
    }
    const char* env = std::getenv("PATH");
    const std::string dirs = env ? env : "/usr/local/bin:/usr/bin:/bin";
    int err = ENOENT;
    size_t start = 0;
    for (;;) {
        const size_t colon = dirs.find(':', start);
        std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        struct stat st { };
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            if (::access(candidate.c_str(), X_OK) == 0) {
                *path = candidate;
                return 0;
            }
            err = EACCES;
        }
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return err;
}

} // namespace

int StartDetached(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return ENOENT;
    std::string path;
    if (const int err = resolve(argv[0], &path))
        return err;

    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // The grandchild runs the program; an exec failure comes back through the
    // pipe, which closes without data when the exec succeeds.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return errno;
    const pid_t child = ::fork();
    if (child < 0) {
        const int err = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return err;
    }
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::execv(path.c_str(), args.data());
            const int err = errno;
            [[maybe_unused]] const auto n = ::write(fds[1], &err, sizeof err);
            ::_exit(127);
        }
        if (grandchild < 0) {
            const int err = errno;
            [[maybe_unused]] const auto n = ::write(fds[1], &err, sizeof err);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    int err = 0;
    ssize_t n;
    while ((n = ::read(fds[0], &err, sizeof err)) < 0 && errno == EINTR) { }
    ::close(fds[0]);
    return n == ssize_t(sizeof err) ? err : 0;
}

QString ProgramStartErrorText(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("The system is out of memory or resources. ");
    case 2:
        return QStringLiteral("The specified file was not found. ");
    case 3:
        return QStringLiteral("The specified path was not found. ");
    case 11:
        return QStringLiteral("The .EXE file is invalid (non-Win32 .EXE or error in .EXE image). ");
    default:
        return {};
    }
}

int ProgramStartErrorCode(int errnoValue, const QString& program)
{
    switch (errnoValue) {
    case ENOMEM:
    case EAGAIN:
        return 0;
    case ENOENT: {
        const qsizetype slash = program.lastIndexOf(QLatin1Char('/'));
        if (slash > 0 && !QFileInfo(program.left(slash)).isDir())
            return 3;
        return 2;
    }
    case ENOTDIR:
        return 3;
    case ENOEXEC:
    case ELIBBAD:
    case ELIBEXEC:
        return 11;
    case EACCES:
    case EPERM:
        return 5;
    default:
        return 31;
    }
}

} // namespace quillo
