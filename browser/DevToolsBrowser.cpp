/*
 * Keeps one DevTools connection to a browser along with the list of its page windows, and hands
 * out one driver per window. The factory functions launch a browser, attach to one through a
 * WebSocket or HTTP endpoint, reuse one already running on the profile's port, or wrap a single
 * relayed tab; all but the last then ask the browser to announce its targets. Browser-level target
 * events keep the list and its saved order up to date, while session events go to the driver that
 * owns the session. A browser context is made on demand or prepared ahead without blocking, and
 * ending it drops its drivers and windows.
 */
#include "browser/DevToolsBrowser.h"

#include "browser/DevToolsConnection.h"
#include "browser/DevToolsDriver.h"
#include "browser/DevToolsTransport.h"
#include "browser/Waiter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>

namespace quillo::browser {

namespace {

constexpr int kConnectTimeoutMs = 10000;
// This file in the profile folder holds one target id per line, so a later connection to the same
// browser lists the windows in the same order.
const QString kOrderFileName = QStringLiteral("quillo-page-order");

PageTarget targetFrom(const QJsonObject& info)
{
    return PageTarget {info.value("targetId").toString(), QUrl(info.value("url").toString()),
                       info.value("title").toString(), info.value("openerId").toString()};
}

} // namespace

DevToolsBrowser::DevToolsBrowser() : m_connection(new DevToolsConnection(this))
{
    connect(m_connection, &DevToolsConnection::event, this, &DevToolsBrowser::onEvent);
    // Every live driver is told its page is gone before disconnected is emitted; the QPointer
    // skips drivers that were already deleted.
    connect(m_connection, &DevToolsConnection::closed, this, [this] {
        for (const QPointer<DevToolsDriver>& driver : std::as_const(m_drivers))
            if (driver)
                driver->onGone();
        emit disconnected();
    });
}

DevToolsBrowser::~DevToolsBrowser()
{
    close();
}

// If the start or the connection fails, the method returns null, with error filled in by the step
// that failed. When the process then exits within 2 s, that error is replaced by the
// profile-in-use message.
std::unique_ptr<DevToolsBrowser> DevToolsBrowser::launch(const ChromiumConfig& config, QString* error)
{
    std::unique_ptr<DevToolsBrowser> browser(new DevToolsBrowser);
    // Only a browser on a port has later connections, which restore the order.
    if (config.endpoint == DevToolsEndpoint::Port)
        browser->m_orderFile = QDir(config.profileDir).filePath(kOrderFileName);
    // An order file left by an earlier browser is removed even with a pipe, whose connection
    // writes none.
    QFile::remove(QDir(config.profileDir).filePath(kOrderFileName));
    browser->m_process = std::make_unique<ChromiumProcess>();
    ChromiumProcess& process = *browser->m_process;
    if (!process.start(config, error))
        return nullptr;
    bool connected = false;
    // takePipe gives a transport only for a pipe endpoint; otherwise the WebSocket address found
    // during start is used.
    if (std::unique_ptr<DevToolsTransport> pipe = process.takePipe()) {
        browser->m_connection->open(std::move(pipe));
        connected = browser->discoverTargets(error);
    } else {
        connected = browser->connectEndpoint(process.webSocketUrl(), error);
    }
    if (!connected) {
        // A browser that finds its profile in use hands over to the one there and exits.
        if (process.waitForExit(2000))
            *error = QStringLiteral("%1 exited at start (is its profile folder in use by another browser?)")
                         .arg(config.binary);
        return nullptr;
    }
    return browser;
}

std::unique_ptr<DevToolsBrowser> DevToolsBrowser::connectTo(const QUrl& webSocketUrl, QString* error)
{
    std::unique_ptr<DevToolsBrowser> browser(new DevToolsBrowser);
    if (!browser->connectEndpoint(webSocketUrl, error))
        return nullptr;
    return browser;
}

// Any scheme other than http or https is taken as the WebSocket address itself. Otherwise
// /json/version is fetched and this waits for the reply's finished signal.
std::unique_ptr<DevToolsBrowser> DevToolsBrowser::connectToEndpoint(const QUrl& endpoint, QString* error)
{
    if (endpoint.scheme() != QLatin1String("http") && endpoint.scheme() != QLatin1String("https"))
        return connectTo(endpoint, error);
    QNetworkAccessManager network;
    QUrl version = endpoint;
    version.setPath(QStringLiteral("/json/version"));
    QNetworkReply* reply = network.get(QNetworkRequest(version));
    const auto finished = await<bool>([reply](std::function<void(const bool&)> done) {
        QObject::connect(reply, &QNetworkReply::finished, reply, [done] { done(true); });
    });
    // The body is read before the reply is aborted and released. A failed reply parses to an empty
    // object, whose missing key then gives an invalid URL.
    const QJsonObject info = QJsonDocument::fromJson(reply->readAll()).object();
    const bool failed = !finished || reply->error() != QNetworkReply::NoError;
    const QString why = finished ? reply->errorString() : QStringLiteral("no answer");
    reply->abort();
    reply->deleteLater();
    QUrl socket(info.value(QLatin1String("webSocketDebuggerUrl")).toString());
    if (failed || !socket.isValid()) {
        *error = QStringLiteral("no DevTools endpoint at %1: %2")
                     .arg(endpoint.toString(), failed ? why : QStringLiteral("no webSocketDebuggerUrl"));
        return nullptr;
    }
    // The browser names itself as it sees itself; reach it where it was asked for.
    socket.setHost(endpoint.host());
    socket.setPort(endpoint.port(endpoint.scheme() == QLatin1String("https") ? 443 : 80));
    if (endpoint.scheme() == QLatin1String("https"))
        socket.setScheme(QStringLiteral("wss"));
    return connectTo(socket, error);
}

std::unique_ptr<DevToolsBrowser> DevToolsBrowser::connectOrLaunch(const ChromiumConfig& config, QString* error)
{
    // A port file in the profile means a browser may already be running on it. A failed connection
    // there is silent and falls back to launch, whose start removes that stale file.
    const QUrl running = ChromiumProcess::readActivePort(config.profileDir);
    if (running.isValid()) {
        std::unique_ptr<DevToolsBrowser> browser(new DevToolsBrowser);
        browser->m_orderFile = QDir(config.profileDir).filePath(kOrderFileName);
        QString ignored;
        if (browser->connectEndpoint(running, &ignored))
            return browser;
    }
    return launch(config, error);
}

std::unique_ptr<DevToolsBrowser> DevToolsBrowser::overTab(std::unique_ptr<DevToolsTransport> transport,
                                                          const PageTarget& tab)
{
    // Only the given tab is known, and the transport is opened without discovery. attach then
    // registers the tab's driver under an empty session id, which is where onEvent routes every
    // event of a tab-only browser.
    std::unique_ptr<DevToolsBrowser> browser(new DevToolsBrowser);
    browser->m_tabOnly = true;
    browser->m_targets.append(tab);
    browser->m_connection->open(std::move(transport));
    return browser;
}

bool DevToolsBrowser::connectEndpoint(const QUrl& webSocketUrl, QString* error)
{
    return m_connection->open(webSocketUrl, kConnectTimeoutMs, error) && discoverTargets(error);
}

// error must be empty on entry, because it is read to detect a failed call. m_discovering keeps
// saveOrder from writing while targets announced during these calls are added, so the saved order
// read above survives until restoreOrder applies it and it is written once.
bool DevToolsBrowser::discoverTargets(QString* error)
{
    QStringList savedOrder;
    if (QFile file(m_orderFile); !m_orderFile.isEmpty() && file.open(QIODevice::ReadOnly))
        savedOrder = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    m_discovering = true;
    // Existing page windows are announced first, in the browser's order; later ones as
    // they are created.
    m_connection->call(QStringLiteral("Target.setDiscoverTargets"), {{"discover", true}}, {}, error);
    const QJsonObject result =
        error->isEmpty() ? m_connection->call(QStringLiteral("Target.getTargets"), {}, {}, error) : QJsonObject();
    m_discovering = false;
    if (!error->isEmpty())
        return false;
    // Only pages are added, and ids already added through targetCreated events are not added a
    // second time.
    for (const QJsonValue& v : result.value("targetInfos").toArray()) {
        const QJsonObject info = v.toObject();
        if (info.value("type").toString() != QLatin1String("page"))
            continue;
        const QString id = info.value("targetId").toString();
        if (std::none_of(m_targets.begin(), m_targets.end(), [&](const PageTarget& t) { return t.id == id; }))
            m_targets.append(targetFrom(info));
    }
    restoreOrder(savedOrder);
    saveOrder();
    return true;
}

// Ids missing from known sort as known.size(), after every saved id, and stable_sort keeps their
// current order. For example, saved b,a with current a,c,b gives b,a,c.
void DevToolsBrowser::restoreOrder(const QStringList& known)
{
    // Windows of the saved order first, in that order; windows opened since, after them.
    std::stable_sort(m_targets.begin(), m_targets.end(), [&](const PageTarget& a, const PageTarget& b) {
        const qsizetype ia = known.indexOf(a.id);
        const qsizetype ib = known.indexOf(b.id);
        return (ia < 0 ? known.size() : ia) < (ib < 0 ? known.size() : ib);
    });
}

// QSaveFile replaces the old file only on commit, so a reader never sees a partial list.
void DevToolsBrowser::saveOrder() const
{
    if (m_orderFile.isEmpty() || m_discovering)
        return;
    QSaveFile file(m_orderFile);
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (const PageTarget& t : m_targets)
        file.write(t.id.toUtf8() + '\n');
    file.commit();
}

// Ends the current context first. A prepared context is waited for if still pending, then taken
// together with its blank window as the spare. If it failed, it is disposed of without waiting and
// a blocking call creates a fresh context instead. The window list starts empty in either case.
bool DevToolsBrowser::useNewContext(QString* error)
{
    endContext();
    if (const std::shared_ptr<Prepared> prepared = std::exchange(m_prepared, nullptr)) {
        if (!prepared->done)
            await<bool>([&](std::function<void(const bool&)> done) {
                auto* watch = new QObject(this);
                connect(this, &DevToolsBrowser::contextPrepared, watch, [watch, done] {
                    watch->deleteLater();
                    done(true);
                });
            });
        if (prepared->done && prepared->error.isEmpty() && !prepared->context.isEmpty()) {
            m_context = prepared->context;
            m_spare = prepared->window;
            m_targets.clear();
            return true;
        }
        // Not ready: made here as it would have been without.
        if (!prepared->context.isEmpty() && m_connection->isOpen())
            m_connection->send(QStringLiteral("Target.disposeBrowserContext"),
                               {{"browserContextId", prepared->context}});
    }
    const QJsonObject r =
        m_connection->call(QStringLiteral("Target.createBrowserContext"), {{"disposeOnDetach", true}}, {}, error);
    if (!error->isEmpty())
        return false;
    m_context = r.value("browserContextId").toString();
    m_targets.clear();
    return true;
}

// Starts making a context with one blank window in it, without blocking. At most one preparation
// is held, and none is started on a closed connection or for a tab-only browser. The shared
// Prepared outlives this object if it has to, and contextPrepared is emitted only while this
// object still exists.
void DevToolsBrowser::prepareContext()
{
    if (m_prepared || !m_connection->isOpen() || m_tabOnly)
        return;
    auto prepared = std::make_shared<Prepared>();
    m_prepared = prepared;
    QPointer<DevToolsBrowser> self(this);
    const auto finish = [self, prepared](const QString& error) {
        prepared->error = error;
        prepared->done = true;
        if (self)
            emit self->contextPrepared();
    };
    m_connection->send(QStringLiteral("Target.createBrowserContext"), {{"disposeOnDetach", true}}, {},
                       [self, prepared, finish](const QJsonObject& r, const QString& error) {
                           if (!error.isEmpty() || !self) {
                               finish(error.isEmpty() ? QStringLiteral("gone") : error);
                               return;
                           }
                           prepared->context = r.value("browserContextId").toString();
                           self->m_connection->send(
                               QStringLiteral("Target.createTarget"),
                               {{"url", QStringLiteral("about:blank")}, {"browserContextId", prepared->context}}, {},
                               [prepared, finish](const QJsonObject& t, const QString& e) {
                                   // The window id is stored even when creation failed;
                                   // useNewContext checks the error before taking either id.
                                   prepared->window = t.value("targetId").toString();
                                   finish(e);
                               });
                       });
}

// Hands the spare window out once and adds it to the list, since its targetCreated event was
// skipped. Returns empty when there is no spare.
QString DevToolsBrowser::takeSpareWindow()
{
    const QString id = std::exchange(m_spare, QString());
    if (!id.isEmpty() &&
        std::none_of(m_targets.begin(), m_targets.end(), [&](const PageTarget& t) { return t.id == id; })) {
        m_targets.append(PageTarget {id, QUrl(QStringLiteral("about:blank")), {}, {}});
        saveOrder();
    }
    return id;
}

// Closes the spare window without waiting for the answer.
void DevToolsBrowser::dropSpareWindow()
{
    const QString id = std::exchange(m_spare, QString());
    if (!id.isEmpty() && m_connection->isOpen())
        m_connection->send(QStringLiteral("Target.closeTarget"), {{"targetId", id}});
}

// The drivers are copied and the map cleared before they are notified, so nothing can reach them
// through this browser while they handle onGone. Each one is deleted from the event loop rather
// than here. saveOrder then writes an empty list.
void DevToolsBrowser::endContext()
{
    if (m_context.isEmpty())
        return;
    // Not waited for: the browser takes the next command (a new context) after it.
    if (m_connection->isOpen())
        m_connection->send(QStringLiteral("Target.disposeBrowserContext"), {{"browserContextId", m_context}});
    m_context.clear();
    m_spare.clear(); // it went with its context
    const auto drivers = m_drivers;
    m_drivers.clear();
    m_sessions.clear();
    m_targets.clear();
    saveOrder();
    for (const QPointer<DevToolsDriver>& driver : drivers)
        if (driver) {
            driver->onGone();
            driver->deleteLater();
        }
}

QList<PageTarget> DevToolsBrowser::pageTargets() const
{
    return m_targets;
}

// The window is made in the current context when there is one. Its targetCreated event may already
// have listed it, so it is added only if absent.
QString DevToolsBrowser::openPage(const QUrl& url, QString* error)
{
    if (m_tabOnly) {
        *error = QStringLiteral("no window can be opened from the attached tab");
        return {};
    }
    QJsonObject params {{"url", url.toString()}};
    if (!m_context.isEmpty())
        params.insert(QStringLiteral("browserContextId"), m_context);
    const QJsonObject r = m_connection->call(QStringLiteral("Target.createTarget"), params, {}, error);
    if (!error->isEmpty())
        return {};
    const QString id = r.value("targetId").toString();
    if (std::none_of(m_targets.begin(), m_targets.end(), [&](const PageTarget& t) { return t.id == id; })) {
        m_targets.append(PageTarget {id, url, {}, {}});
        saveOrder();
    }
    return id;
}

// An existing driver for the target is returned as it is. A new driver's session is routed before
// initialize, so events sent during initialization reach it; a failed initialize undoes both the
// driver and the session entry and deletes the driver.
DevToolsDriver* DevToolsBrowser::attach(const QString& targetId, QString* error)
{
    if (DevToolsDriver* existing = m_drivers.value(targetId))
        return existing;
    if (m_tabOnly && (m_targets.isEmpty() || m_targets.first().id != targetId)) {
        *error = QStringLiteral("no such tab");
        return nullptr;
    }
    // The tab's own commands carry no session over a relay.
    const QJsonObject r = m_tabOnly ? QJsonObject()
                                    : m_connection->call(QStringLiteral("Target.attachToTarget"),
                                                         {{"targetId", targetId}, {"flatten", true}}, {}, error);
    if (!error->isEmpty())
        return nullptr;
    auto* driver = new DevToolsDriver(this, targetId, r.value("sessionId").toString());
    m_drivers.insert(targetId, driver);
    routeSession(driver->m_session, driver);
    for (const PageTarget& t : std::as_const(m_targets))
        if (t.id == targetId)
            driver->onTargetInfo(t);
    if (!driver->initialize(error)) {
        m_drivers.remove(targetId);
        dropSession(driver->m_session);
        delete driver;
        return nullptr;
    }
    return driver;
}

bool DevToolsBrowser::isConnected() const
{
    return m_connection->isOpen();
}

// A browser started here is asked to close, given 5 s to exit, and otherwise stopped. A browser
// not started here keeps running, and only the context is disposed of, waiting for the answer.
void DevToolsBrowser::close()
{
    if (m_process && m_process->isRunning()) {
        if (m_connection->isOpen())
            m_connection->send(QStringLiteral("Browser.close"));
        if (!m_process->waitForExit(5000))
            m_process->stop();
    } else if (!m_context.isEmpty() && m_connection->isOpen()) {
        // Its windows go with it, at once rather than when the browser sees the connection end.
        QString ignored;
        m_connection->call(QStringLiteral("Target.disposeBrowserContext"), {{"browserContextId", m_context}}, {},
                           &ignored);
    }
    m_context.clear();
    m_connection->close();
}

void DevToolsBrowser::routeSession(const QString& sessionId, DevToolsDriver* driver)
{
    m_sessions.insert(sessionId, driver);
}

void DevToolsBrowser::dropSession(const QString& sessionId)
{
    m_sessions.remove(sessionId);
}

// Events carrying a session id, and every event of a tab-only browser, go to the driver of that
// session and are dropped if none matches. Browser-level events maintain the window list; once a
// context is set, new pages from other contexts are ignored.
void DevToolsBrowser::onEvent(const QString& method, const QJsonObject& params, const QString& sessionId)
{
    if (!sessionId.isEmpty() || m_tabOnly) {
        if (DevToolsDriver* driver = m_sessions.value(sessionId))
            driver->handleEvent(method, params, sessionId);
        return;
    }
    const QJsonObject info = params.value("targetInfo").toObject();
    if (method == QLatin1String("Target.targetCreated")) {
        if (info.value("type").toString() != QLatin1String("page"))
            return;
        if (!m_context.isEmpty() && info.value("browserContextId").toString() != m_context)
            return;
        // The spare window, until it is taken; a prepared context's windows.
        if (info.value("targetId").toString() == m_spare ||
            (m_prepared && info.value("browserContextId").toString() == m_prepared->context))
            return;
        const PageTarget target = targetFrom(info);
        if (std::none_of(m_targets.begin(), m_targets.end(), [&](const PageTarget& t) { return t.id == target.id; })) {
            m_targets.append(target);
            saveOrder();
        }
        emit targetCreated(target);
    } else if (method == QLatin1String("Target.targetInfoChanged")) {
        const PageTarget target = targetFrom(info);
        for (PageTarget& t : m_targets)
            if (t.id == target.id)
                t = target;
        if (DevToolsDriver* driver = m_drivers.value(target.id))
            driver->onTargetInfo(target);
        emit targetChanged(target);
    } else if (method == QLatin1String("Target.targetDestroyed")) {
        const QString id = params.value("targetId").toString();
        m_targets.erase(
            std::remove_if(m_targets.begin(), m_targets.end(), [&](const PageTarget& t) { return t.id == id; }),
            m_targets.end());
        saveOrder();
        // The driver is told its page is gone but stays registered under the id.
        if (DevToolsDriver* driver = m_drivers.value(id))
            driver->onGone();
        emit targetDestroyed(id);
    } else if (method == QLatin1String("Target.detachedFromTarget")) {
        const QString id = params.value("targetId").toString();
        // A detach counts only for the driver's own session; a detach of any other session on the
        // same target is ignored.
        if (DevToolsDriver* driver = m_drivers.value(id);
            driver && driver->m_session == params.value("sessionId").toString())
            driver->onGone();
    }
}

} // namespace quillo::browser
