/*
 * Starts and stops a Chromium browser with its own profile, reaching DevTools either over two
 * inherited pipes or over a local port whose address the browser writes into the profile. start
 * builds the command line, prepares the pipe descriptors and a child-side hook that ties the
 * browser's life to this process. With a port, it then polls the profile until the endpoint
 * appears. The pipe ends kept here are handed out once by takePipe, and the socket address is kept
 * in m_webSocketUrl. stop and the destructor end the process; the destructor also closes any pipe
 * end that was never taken.
 */
#include "browser/ChromiumProcess.h"

#include "browser/DevToolsTransport.h"
#include "browser/Waiter.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace quillo::browser {

QString ChromiumConfig::defaultProfileDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/quillo/chromium-profile");
}

ChromiumProcess::ChromiumProcess(QObject* parent) : QObject(parent)
{
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    connect(&m_process, &QProcess::finished, this, &ChromiumProcess::exited);
}

ChromiumProcess::~ChromiumProcess()
{
    if (isRunning())
        stop();
    for (int fd : {m_commandFd, m_replyFd})
        if (fd >= 0)
            ::close(fd);
}

// The order is: endpoint flags, fixed flags, --no-sandbox for root, headless, the caller's extras,
// and finally the start address. Feature lists are then merged; for example, --enable-features=A,B
// and --enable-features=B,C in the extras leave one --enable-features=A,B,C at the first one's
// position.
QStringList ChromiumProcess::arguments(const ChromiumConfig& config)
{
    QStringList args;
    if (config.endpoint == DevToolsEndpoint::Pipe)
        args << QStringLiteral("--remote-debugging-pipe");
    else
        args << QStringLiteral("--remote-debugging-port=%1").arg(config.port)
             << QStringLiteral("--remote-debugging-address=127.0.0.1");
    args << QStringList {
        QStringLiteral("--user-data-dir=%1").arg(config.profileDir),
        QStringLiteral("--no-first-run"),
        QStringLiteral("--no-default-browser-check"),
        QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"),
        QStringLiteral("--disable-sync"),
        QStringLiteral("--disable-quic"),
        QStringLiteral("--disable-breakpad"),
        QStringLiteral("--disable-crash-reporter"),
    };
    // Chromium does not start as root without --no-sandbox.
    if (::geteuid() == 0)
        args << QStringLiteral("--no-sandbox");
    if (config.headless)
        args << QStringLiteral("--headless=new");
    args << config.extraArguments;
    // Chromium reads only the last of these: those given more than once are joined.
    for (const QLatin1String prefix : {QLatin1String("--enable-features="), QLatin1String("--disable-features=")}) {
        QStringList features;
        qsizetype first = -1;
        // i advances only past kept entries; removing an entry shifts the next one into position
        // i.
        for (qsizetype i = 0; i < args.size();) {
            if (!args[i].startsWith(prefix)) {
                ++i;
                continue;
            }
            for (const QString& f : args[i].mid(prefix.size()).split(QLatin1Char(','), Qt::SkipEmptyParts))
                if (!features.contains(f))
                    features << f;
            if (first < 0)
                first = i++;
            else
                args.removeAt(i);
        }
        if (first >= 0)
            args[first] = QString(prefix) + features.join(QLatin1Char(','));
    }
    // Appended after the merge so that the start address stays the last argument.
    args << config.startAddress;
    return args;
}

QUrl ChromiumProcess::readActivePort(const QString& profileDir)
{
    QFile file(QDir(profileDir).filePath(QStringLiteral("DevToolsActivePort")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.readAll().split('\n');
    bool ok = false;
    const uint port = lines.value(0).trimmed().toUInt(&ok);
    const QByteArray path = lines.value(1).trimmed();
    if (!ok || port == 0 || port > 65535 || !path.startsWith("/devtools/browser/"))
        return {};
    return QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(port).arg(QString::fromLatin1(path)));
}

bool ChromiumProcess::start(const ChromiumConfig& config, QString* error, int timeoutMs)
{
    if (!QDir().mkpath(config.profileDir)) {
        *error = QStringLiteral("cannot create the browser profile folder %1").arg(config.profileDir);
        return false;
    }
    // A file left by an earlier run would name a dead endpoint.
    QFile::remove(QDir(config.profileDir).filePath(QStringLiteral("DevToolsActivePort")));
    const bool pipe = config.endpoint == DevToolsEndpoint::Pipe;
    // Our ends stay ours (close-on-exec); the child's ends are moved above the
    // standard descriptors first, so that placing them on 3 and 4 never overlaps.
    int commands[2] = {-1, -1};
    int replies[2] = {-1, -1};
    int childIn = -1;
    int childOut = -1;
    if (pipe) {
        // If the first pipe2 fails, the second is not tried; every descriptor that was made is
        // closed before returning.
        if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(replies, O_CLOEXEC) != 0) {
            *error =
                QStringLiteral("cannot make the DevTools pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            for (int fd : {commands[0], commands[1], replies[0], replies[1]})
                if (fd >= 0)
                    ::close(fd);
            return false;
        }
        // The copies are close-on-exec as well. The child's dup2 onto 3 and 4 produces descriptors
        // without that flag, so only those two reach the browser.
        childIn = ::fcntl(commands[0], F_DUPFD_CLOEXEC, 10);
        childOut = ::fcntl(replies[1], F_DUPFD_CLOEXEC, 10);
        ::close(commands[0]);
        ::close(replies[1]);
        // This side keeps the write end of the command pipe and the read end of the reply pipe.
        m_commandFd = commands[1];
        m_replyFd = replies[0];
    }
    // The browser ends with this program, also when it is killed or crashes:
    // nothing of it stays running, holding the profile.
    const pid_t parent = ::getpid();
    // Runs in the child between fork and exec. The getppid check catches a parent that died before
    // PR_SET_PDEATHSIG was set, which the signal alone would miss.
    m_process.setChildProcessModifier([parent, childIn, childOut] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(1); // the program already went
        // A terminal's Ctrl-C is for this program, which ends the browser itself.
        ::setpgid(0, 0);
        if (childIn >= 0 && (::dup2(childIn, 3) != 3 || ::dup2(childOut, 4) != 4))
            ::_exit(1);
    });
    m_process.start(config.binary, arguments(config));
    // The parent's copies of the browser's ends are closed, so that only the browser holds them
    // and the reply pipe reaches end of file when the browser goes.
    if (pipe) {
        ::close(childIn);
        ::close(childOut);
    }
    if (!m_process.waitForStarted(timeoutMs)) {
        *error = QStringLiteral("cannot start %1: %2").arg(config.binary, m_process.errorString());
        return false;
    }
    // With a pipe the browser can be used at once; with a port it must first write its endpoint
    // file.
    return pipe || waitForActivePort(config, error, timeoutMs);
}

// Polls the profile every 25 ms until the file gives a valid address or the process has exited;
// the timer is then stopped and deleted once. A timeout gives no value and an exit gives an
// invalid URL. In both cases the browser is stopped, and the error says which case happened.
bool ChromiumProcess::waitForActivePort(const ChromiumConfig& config, QString* error, int timeoutMs)
{
    auto url = await<QUrl>(
        [&](std::function<void(const QUrl&)> done) {
            auto* poll = new QTimer(this);
            poll->setInterval(25);
            connect(poll, &QTimer::timeout, this, [this, poll, done, dir = config.profileDir] {
                const QUrl found = readActivePort(dir);
                if (found.isValid() || m_process.state() == QProcess::NotRunning) {
                    poll->deleteLater();
                    poll->stop();
                    done(found);
                }
            });
            poll->start();
        },
        timeoutMs);
    if (!url || !url->isValid()) {
        *error = m_process.state() == QProcess::NotRunning
                     ? QStringLiteral("%1 exited at start (is its profile folder in use by another browser?)")
                           .arg(config.binary)
                     : QStringLiteral("%1 did not open its DevTools port").arg(config.binary);
        stop();
        return false;
    }
    m_webSocketUrl = *url;
    return true;
}

// Both descriptors are moved out and replaced by -1, so a second call returns null and the
// destructor no longer closes them.
std::unique_ptr<DevToolsTransport> ChromiumProcess::takePipe()
{
    if (m_commandFd < 0)
        return nullptr;
    auto pipe = std::make_unique<PipeTransport>(std::exchange(m_commandFd, -1), std::exchange(m_replyFd, -1));
    return pipe;
}

bool ChromiumProcess::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

qint64 ChromiumProcess::processId() const
{
    return m_process.processId();
}

// The connection is tied to the local guard, so it is dropped when the method returns and a later
// exit cannot reach done. The result is whether finished came within the timeout.
bool ChromiumProcess::waitForExit(int timeoutMs)
{
    if (!isRunning())
        return true;
    QObject guard;
    auto r = await<bool>(
        [&](std::function<void(const bool&)> done) {
            connect(&m_process, &QProcess::finished, &guard, [done] { done(true); });
        },
        timeoutMs);
    return r.has_value();
}

// terminate sends SIGTERM and kill sends SIGKILL, each followed by a wait of up to timeoutMs, so
// the call can block for twice the timeout.
void ChromiumProcess::stop(int timeoutMs)
{
    if (!isRunning())
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(timeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(timeoutMs);
    }
}

} // namespace quillo::browser
