// Starting, finding, opening windows in and ending the stand-alone browsers.
#include "functions/StandaloneBrowsers.h"

#include "browser/DevToolsBrowser.h"
#include "browser/DevToolsDriver.h"
#include "browser/PageDriver.h"
#include "functions/ScriptSource.h"
#include "browser/Waiter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <csignal>

namespace quillo::script {

namespace {

bool processRuns(qint64 pid)
{
    // Signal 0 only probes the process. Success or EPERM (a process of another user) counts as
    // alive; any other failure counts as gone. Without a readable stat file the process is taken
    // as running.
    if (pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno != EPERM))
        return false;
    // One that ended and waits to be reaped (by whoever took it over when its
    // parent was killed) holds nothing any more.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray fields = stat.readAll();
    const qsizetype close = fields.lastIndexOf(')'); // "pid (name) state ...": the name may hold anything
    // The state follows the last ')', since the command name in parentheses may itself hold ')' or
    // blanks. State Z (a zombie) counts as gone, and a line without ')' counts as running.
    return close < 0 || fields.mid(close + 1).trimmed().left(1) != "Z";
}

} // namespace

QString RunProfilesRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/quillo/browser-runs");
}

QString RunProfilesDir()
{
    // This runs once per process. Folders whose names are not numbers are left alone, and the own
    // folder is made accessible only to its owner.
    static const QString dir = [] {
        const QDir root(RunProfilesRoot());
        const qint64 self = QCoreApplication::applicationPid();
        for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool ok = false;
            const qint64 pid = name.toLongLong(&ok);
            // A folder of this pid is from an earlier process that had it.
            if (ok && (pid == self || !processRuns(pid)))
                QDir(root.filePath(name)).removeRecursively();
        }
        const QString own = root.filePath(QString::number(self));
        QDir().mkpath(own);
        QFile::setPermissions(own, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return own;
    }();
    return dir;
}

StandaloneBrowsers::StandaloneBrowsers() = default;

StandaloneBrowsers::~StandaloneBrowsers()
{
    closeAll();
}

QList<browser::DevToolsBrowser*> StandaloneBrowsers::instances() const
{
    QList<browser::DevToolsBrowser*> out;
    // QPointer entries turn null when their browser is destroyed elsewhere. Those are skipped, so
    // the result may be shorter than m_instances.
    for (const auto& b : m_instances)
        if (b)
            out.append(b.data());
    return out;
}

void StandaloneBrowsers::add(browser::DevToolsBrowser* instance)
{
    m_instances.append(instance);
}

void StandaloneBrowsers::keep(std::unique_ptr<browser::DevToolsBrowser> instance)
{
    // The raw pointer is taken before the move. Moving the unique_ptr leaves the object where it
    // is, so the tracked pointer stays valid while m_owned holds it.
    m_instances.append(instance.get());
    m_owned.push_back(std::move(instance));
}

browser::DevToolsBrowser* StandaloneBrowsers::connectOrLaunch()
{
    // Only the last instance is reused, and only while it is connected. Otherwise a new one is
    // connected to or launched from m_config and kept.
    if (!m_instances.empty() && m_instances.back() && m_instances.back()->isConnected())
        return m_instances.back();
    QString error;
    auto b = browser::DevToolsBrowser::connectOrLaunch(m_config, &error);
    if (!b) {
        m_lastError = error;
        return nullptr;
    }
    keep(std::move(b));
    return m_instances.back();
}

void StandaloneBrowsers::closeAll()
{
    m_instances.clear();
    m_owned.clear(); // each ends its browser before its profile goes
    m_profiles.clear();
    // The guard stops a list that never started an instance from calling RunProfilesDir, whose
    // first call would sweep and create the run folder. rmdir removes the folder only when it is
    // empty.
    if (m_startedAny)
        QDir().rmdir(RunProfilesDir()); // when no other holds a profile there
}

bool StandaloneBrowsers::start()
{
    // This is set first, so closeAll tries to remove the run folder even when this start fails. If
    // launch fails, profile is destroyed on return and QTemporaryDir removes its folder.
    m_startedAny = true;
    auto profile = std::make_unique<QTemporaryDir>(RunProfilesDir() + QStringLiteral("/instance-XXXXXX"));
    if (!profile->isValid())
        return false;
    browser::ChromiumConfig config = m_config;
    config.endpoint = browser::DevToolsEndpoint::Pipe;
    config.profileDir = profile->path();
    QString error;
    auto b = browser::DevToolsBrowser::launch(config, &error);
    if (!b) {
        m_lastError = error;
        return false;
    }
    keep(std::move(b));
    m_profiles.push_back(std::move(profile));
    return true;
}

void StandaloneBrowsers::findRunning()
{
    if (!m_instances.empty())
        return;
    // Connection errors here are dropped rather than stored in m_lastError. An invalid endpoint
    // leaves the list empty.
    const QUrl endpoint = browser::ChromiumProcess::readActivePort(m_config.profileDir);
    QString error;
    if (endpoint.isValid())
        if (auto b = browser::DevToolsBrowser::connectTo(endpoint, &error))
            keep(std::move(b));
}

void StandaloneBrowsers::openWindow(const QString& address)
{
    browser::DevToolsBrowser* b = connectOrLaunch();
    if (!b)
        return;
    QString error;
    const QUrl url = ScriptAddress(address);
    // A blank window the browser made ready serves for a blank start.
    const bool blank = url == QUrl(QStringLiteral("about:blank"));
    QString id = blank ? b->takeSpareWindow() : QString();
    if (id.isEmpty()) {
        b->dropSpareWindow();
        id = b->openPage(url, &error);
    }
    // Until the new window shows the address's document (not its first blank page).
    browser::DevToolsDriver* page = id.isEmpty() ? nullptr : b->attach(id, &error);
    if (!page)
        m_lastError = error;
    if (page) {
        QElapsedTimer clock;
        clock.start();
        // Polls with pings of up to 2000 ms each, pausing 50 ms between tries. It stops once the
        // page's address is no longer about:blank, or at the first answered ping when about:blank
        // was asked for. After kDefaultWaitMs it returns without an error.
        while (clock.elapsed() < browser::kDefaultWaitMs) {
            const browser::AgentReply ping = browser::callAgentAndWait(*page, {{"op", "ping"}}, 2000);
            if (ping.ok && (url == QUrl(QStringLiteral("about:blank")) ||
                            ping.result.value("url").toString() != QLatin1String("about:blank")))
                break;
            browser::await<bool>([](auto done) { QTimer::singleShot(50, [done] { done(true); }); });
        }
    }
}

} // namespace quillo::script
