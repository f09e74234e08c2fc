#include "ChromiumProcess.h"

#include "Waiter.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

#include <csignal>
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
}

QStringList ChromiumProcess::arguments(const ChromiumConfig& config)
{
    QStringList args {
        QStringLiteral("--remote-debugging-port=%1").arg(config.port),
        QStringLiteral("--remote-debugging-address=127.0.0.1"),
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
    if (::geteuid() == 0)
        args << QStringLiteral("--no-sandbox");
    if (config.headless)
        args << QStringLiteral("--headless=new");
    args << config.extraArguments << config.startAddress;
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
    // The browser ends with this program, also when it is killed or crashes:
    // nothing of it stays running, holding the profile.
    const pid_t parent = ::getpid();
    m_process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(1); // the program already went
    });
    m_process.start(config.binary, arguments(config));
    if (!m_process.waitForStarted(timeoutMs)) {
        *error = QStringLiteral("cannot start %1: %2").arg(config.binary, m_process.errorString());
        return false;
    }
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

bool ChromiumProcess::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

qint64 ChromiumProcess::processId() const
{
    return m_process.processId();
}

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
