// Stands where Chromium expects the plug-in host and passes the channel on: its
// standard input to the Unix socket named by QUILLO_BAND_RELAY, the socket's
// bytes to its standard output. The test serves the host on that socket, in its
// own process, where it can drive the login window.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool copy(int from, int to)
{
    char buffer[65536];
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n <= 0)
        return n < 0 && errno == EINTR;
    for (ssize_t done = 0; done < n;) {
        const ssize_t w = ::write(to, buffer + done, size_t(n - done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        done += w;
    }
    return true;
}

} // namespace

int main()
{
    const char* path = std::getenv("QUILLO_BAND_RELAY");
    if (!path || std::strlen(path) >= sizeof(sockaddr_un::sun_path))
        return 2;
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path);
    if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return 3;
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {sock, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return 4;
        }
        if (fds[0].revents && !copy(STDIN_FILENO, sock))
            return 0;
        if (fds[1].revents && !copy(sock, STDOUT_FILENO))
            return 0;
    }
}
