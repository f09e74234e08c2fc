/*
 * Shared test fixtures: a demo site, one embedded page with a visible view, and one headless
 * stand-alone browser in a temporary profile. Each is made on first request and kept in a
 * function-local static until shutdown releases it. driver() hands out these long-lived pages,
 * extraDriver() makes pages the caller owns, and load() and waitUntilLoaded() bring a page to an
 * address. EventLog records a driver's signals as Events and emits recorded, which waitFor uses to
 * re-check its predicate inside an await until it holds or time runs out.
 */
#include "tests/browser/BrowserHarness.h"

#include "tests/browser/ListeningSockets.h"

#include "browser/DevToolsBrowser.h"
#include "browser/DevToolsDriver.h"
#include "browser/Waiter.h"
#include "browser/WebEngineDriver.h"
#include "widgets/BrowserView.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <unistd.h>

namespace quillo::browser::test {

namespace {

// devtoolsPage is not owned here; it points at a driver owned by the DevToolsBrowser in devtools.
struct Shared {
    std::unique_ptr<quillo::demosite::DemoSite> site;
    std::unique_ptr<WebEngineDriver> embedded;
    std::unique_ptr<BrowserView> embeddedView;
    std::unique_ptr<QTemporaryDir> profile;
    std::unique_ptr<DevToolsBrowser> devtools;
    DevToolsDriver* devtoolsPage = nullptr;
};

Shared& shared()
{
    // The static lives until program exit, and shutdown releases its members earlier, in a chosen
    // order.
    static Shared s;
    return s;
}

DevToolsBrowser& devtoolsBrowser()
{
    Shared& s = shared();
    if (!s.devtools) {
        s.profile = std::make_unique<QTemporaryDir>();
        ChromiumConfig config;
        config.port = 0;
        config.profileDir = s.profile->path();
        config.headless = true;
        QString error;
        s.devtools = DevToolsBrowser::launch(config, &error);
        // A failed launch ends the whole run with qFatal, since every DevTools test needs this
        // browser.
        if (!s.devtools)
            qFatal("cannot start the stand-alone browser: %s", qPrintable(error));
    }
    return *s.devtools;
}

} // namespace

quillo::demosite::DemoSite& Harness::site()
{
    Shared& s = shared();
    if (!s.site) {
        s.site = std::make_unique<quillo::demosite::DemoSite>();
        if (!s.site->start())
            qFatal("cannot start the test site");
    }
    return *s.site;
}

PageDriver& Harness::driver(DriverKind kind)
{
    Shared& s = shared();
    if (kind == DriverKind::Embedded) {
        if (!s.embedded) {
            s.embedded = std::make_unique<WebEngineDriver>();
            s.embeddedView = std::make_unique<BrowserView>(*s.embedded);
            s.embeddedView->resize(1024, 768);
            s.embeddedView->show();
        }
        return *s.embedded;
    }
    if (!s.devtoolsPage) {
        DevToolsBrowser& browser = devtoolsBrowser();
        QString error;
        // Attaches to the new browser's first page target. If there is none, value(0) gives a
        // default target, and a failed attach ends the run.
        s.devtoolsPage = browser.attach(browser.pageTargets().value(0).id, &error);
        if (!s.devtoolsPage)
            qFatal("cannot attach to the stand-alone browser: %s", qPrintable(error));
    }
    return *s.devtoolsPage;
}

std::unique_ptr<PageDriver> Harness::extraDriver(DriverKind kind, const QUrl& url)
{
    if (kind == DriverKind::Embedded) {
        auto driver = std::make_unique<WebEngineDriver>();
        // The view goes with the page it shows, before it.
        auto* view = new BrowserView(*driver);
        // The view is deleted when the driver emits destroyed, so it never outlives the page it
        // shows.
        QObject::connect(driver.get(), &QObject::destroyed, view, [view] { delete view; });
        view->resize(800, 600);
        view->show();
        // On a failed load, the returned null lets the unique_ptr delete the driver, and with it
        // the view.
        return load(*driver, url) ? std::move(driver) : nullptr;
    }
    DevToolsBrowser& browser = devtoolsBrowser();
    QString error;
    const QString id = browser.openPage(url, &error);
    DevToolsDriver* driver = id.isEmpty() ? nullptr : browser.attach(id, &error);
    if (!driver)
        qFatal("cannot open a page in the stand-alone browser: %s", qPrintable(error));
    // The browser object owns its drivers; the test owns this one.
    driver->setParent(nullptr);
    std::unique_ptr<PageDriver> owned(driver);
    if (!waitUntilLoaded(*owned, url))
        return nullptr;
    return owned;
}

bool waitUntilLoaded(PageDriver& driver, const QUrl& url)
{
    // Bounded by time, not by a number of pings: on a busy machine the page may
    // take seconds while each ping answers at once.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kDefaultWaitMs) {
        const AgentReply ping = callAgentAndWait(driver, {{"op", "ping"}});
        if (ping.ok && ping.result.value("readyState") == "complete" &&
            QUrl(ping.result.value("url").toString()) == url)
            return true;
        // Pauses 20 ms between pings through await, keeping the event loop running so the page and
        // the agent's replies can progress.
        await<bool>([](auto done) { QTimer::singleShot(20, [done] { done(true); }); });
    }
    return false;
}

void Harness::shutdown()
{
    Shared& s = shared();
    // The view goes before its driver, the browser before its temporary profile directory, and the
    // site last.
    s.embeddedView.reset();
    s.embedded.reset();
    s.devtools.reset();
    s.profile.reset();
    s.site.reset();
}

EventLog::EventLog(PageDriver& driver)
{
    // Each connection uses the log as context, so it ends when the log is destroyed.
    connect(&driver, &PageDriver::beforeNavigate, this, [this](const QUrl& u, bool top) {
        add({"before", u, top, {}});
    });
    connect(&driver, &PageDriver::documentComplete, this, [this](const QUrl& u, bool top) {
        add({"complete", u, top, {}});
    });
    connect(&driver, &PageDriver::downloadBegin, this, [this] { add({"begin", {}, true, {}}); });
    connect(&driver, &PageDriver::downloadComplete, this, [this] { add({"end", {}, true, {}}); });
    connect(&driver, &PageDriver::newWindow, this, [this](const QUrl& u) { add({"newWindow", u, true, {}}); });
    connect(&driver, &PageDriver::quit, this, [this] { add({"quit", {}, true, {}}); });
    connect(&driver, &PageDriver::pageClicked, this, [this](const QJsonObject& r) {
        // Click events keep only the active object of the reply.
        add({"click", {}, true, r.value("active").toObject()});
    });
}

void EventLog::add(Event e)
{
    events.append(std::move(e));
    emit recorded();
}

QList<Event> EventLog::of(const QString& kind) const
{
    QList<Event> out;
    for (const Event& e : events)
        if (e.kind == kind)
            out.append(e);
    return out;
}

bool EventLog::waitFor(const std::function<bool(const Event&)>& match, int timeoutMs)
{
    // any_of runs over every event recorded so far, so one recorded before waitFor was called also
    // counts.
    auto found = [&] { return std::any_of(events.begin(), events.end(), match); };
    if (found())
        return true;
    auto r = await<bool>(
        [&](std::function<void(const bool&)> done) {
            // The lambda captures locals by reference; this holds because await blocks until done
            // is called or the timeout passes.
            connect(this, &EventLog::recorded, this, [&, done] {
                if (found())
                    done(true);
            });
        },
        timeoutMs);
    // Drops the recorded connection, so later waitFor calls never run a lambda holding references
    // to dead locals.
    disconnect(this, &EventLog::recorded, this, nullptr);
    return r.has_value();
}

bool EventLog::waitForTopComplete(int timeoutMs)
{
    return waitFor([](const Event& e) { return e.kind == "complete" && e.top; }, timeoutMs);
}

bool load(PageDriver& driver, const QUrl& url, QList<Event>* events)
{
    EventLog log(driver);
    driver.navigate(url);
    // On failure, lists every event seen during the load, to help explain why no top completion
    // came.
    const bool ok = log.waitForTopComplete();
    if (!ok) {
        QStringList seen;
        for (const Event& e : log.events)
            seen << e.kind + (e.top ? "(top) " : " ") + e.url.toString();
        qWarning("no completion of %s; events: %s", qPrintable(url.toString()), qPrintable(seen.join(", ")));
    }
    if (events)
        *events = log.events;
    return ok;
}

QStringList listeningAddressesOfProcessTree()
{
    return listeningAddressesOf(::getpid());
}

} // namespace quillo::browser::test
