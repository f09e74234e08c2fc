// Cost of one page-agent call and one page load on each driver, against references
// measured in the same run: a bare script evaluation over the same channel, and a plain
// HTTP fetch of the same page.
#include "browser/DevToolsBrowser.h"
#include "browser/DevToolsConnection.h"
#include "browser/DevToolsDriver.h"
#include "browser/PageAgent.h"
#include "demo-site/DemoSite.h"
#include "browser/Waiter.h"
#include "browser/WebEngineDriver.h"
#include "widgets/BrowserView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <functional>

using namespace quillo::browser;

namespace {

// Each count is split into kBatches equal batches: 500 agent calls make 5 batches of 100, 50 loads
// make 5 batches of 10.
constexpr int kAgentCalls = 500;
constexpr int kLoads = 50;

constexpr int kBatches = 5;

// Milliseconds per run of the step: the median of the batch means, after a warm-up run.
double perRun(int runs, const std::function<bool()>& step)
{
    // The first run is a warm-up outside the timing; any failing step aborts the benchmark.
    if (!step())
        qFatal("benchmark step failed");
    std::vector<double> means;
    for (int b = 0; b < kBatches; ++b) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < runs / kBatches; ++i)
            if (!step())
                qFatal("benchmark step failed");
        // A batch's mean in ms is its nanoseconds over runs / kBatches steps; with 5 batches the
        // median is means[2] after sorting.
        means.push_back(double(timer.nsecsElapsed()) / 1e6 / (runs / kBatches));
    }
    std::sort(means.begin(), means.end());
    return means[means.size() / 2];
}

bool loadPage(PageDriver& driver, const QUrl& url)
{
    // Blocks in await until the top frame reports its document complete; subframe completions are
    // ignored. The guard owns the connection and deletes itself after the first top completion,
    // ending it.
    auto done = await<bool>([&](std::function<void(const bool&)> finish) {
        auto* guard = new QObject(&driver);
        QObject::connect(&driver, &PageDriver::documentComplete, guard, [guard, finish](const QUrl&, bool top) {
            if (top) {
                guard->deleteLater();
                finish(true);
            }
        });
        driver.navigate(url);
    });
    return done.has_value();
}

bool agentCall(PageDriver& driver)
{
    // Finds INPUT elements named "user" and reads their value through the page agent; measure
    // loads the form page first so they exist.
    ElementQuery q;
    q.tags = {"INPUT"};
    q.where = {{"name", Condition::Op::Equals, "user", {}, false, false}};
    q.read = {"value"};
    return callAgentAndWait(driver, PageAgent::toJson(q)).ok;
}

bool fetchPlain(QNetworkAccessManager& network, const QUrl& url)
{
    QNetworkReply* reply = network.get(QNetworkRequest(url));
    auto done = await<bool>([&](std::function<void(const bool&)> finish) {
        QObject::connect(reply, &QNetworkReply::finished, [finish] { finish(true); });
    });
    // The reply is deleted directly after the wait, with its connection.
    const bool ok = done && reply->error() == QNetworkReply::NoError;
    delete reply;
    return ok;
}

struct Figures {
    double agent = 0;
    double bareEval = 0;
    double load = 0;
};

Figures measure(PageDriver& driver, const quillo::demosite::DemoSite& site, const std::function<bool()>& bareEval)
{
    Figures f;
    // Agent calls and bare evaluations run on the form page; loads then alternate between tables
    // and form, so each navigation goes to a URL other than the current one.
    const QUrl form = site.url("/pages/form.html");
    if (!loadPage(driver, form))
        qFatal("cannot load the form page");
    f.agent = perRun(kAgentCalls, [&] { return agentCall(driver); });
    f.bareEval = perRun(kAgentCalls, bareEval);
    const QUrl pages[] = {site.url("/pages/tables.html"), form};
    int next = 0;
    f.load = perRun(kLoads, [&] { return loadPage(driver, pages[next++ % 2]); });
    return f;
}

} // namespace

int main(int argc, char* argv[])
{
    // Set before the QApplication is made, as Qt WebEngine requires.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    quillo::demosite::DemoSite site;
    if (!site.start())
        qFatal("cannot start the test site");

    QNetworkAccessManager network;
    const QUrl form = site.url("/pages/form.html");
    // One plain fetch of the form page is the load reference for both drivers.
    const double fetch = perRun(kLoads, [&] { return fetchPlain(network, form); });

    WebEngineDriver embedded;
    // The embedded driver is measured in a visible 1024x768 view.
    quillo::BrowserView view(embedded);
    view.resize(1024, 768);
    view.show();
    const Figures e = measure(embedded, site, [&] {
        return await<bool>([&](std::function<void(const bool&)> done) {
                   // The embedded reference: evaluating "1" in the application world, timed to its
                   // callback.
                   embedded.page()->runJavaScript(QStringLiteral("1"), QWebEngineScript::ApplicationWorld,
                                                  [done](const QVariant&) { done(true); });
               })
            .has_value();
    });

    QTemporaryDir profile;
    ChromiumConfig config;
    config.port = 0;
    config.profileDir = profile.path();
    config.headless = true;
    QString error;
    auto browser = DevToolsBrowser::launch(config, &error);
    if (!browser)
        qFatal("cannot start the stand-alone browser: %s", qPrintable(error));
    // Attaches to the first page target the launched browser lists; value(0) gives a
    // default-constructed target when none is listed.
    DevToolsDriver* devtools = browser->attach(browser->pageTargets().value(0).id, &error);
    if (!devtools)
        qFatal("cannot attach: %s", qPrintable(error));
    const Figures d = measure(*devtools, site, [&] {
        // The DevTools reference: Runtime.evaluate of "1" in the driver's session over the same
        // connection; an empty error counts as success.
        QString err;
        browser->connection()->call(QStringLiteral("Runtime.evaluate"), {{"expression", "1"}}, devtools->sessionId(),
                                    &err);
        return err.isEmpty();
    });
    browser->close();

    std::printf("browser benchmark: %d agent calls, %d page loads per driver; medians of %d batches\n\n", kAgentCalls,
                kLoads, kBatches);
    std::printf("%-34s %12s %12s\n", "", "embedded", "devtools");
    std::printf("%-34s %9.3f ms %9.3f ms\n", "agent call (find by name, read)", e.agent, d.agent);
    std::printf("%-34s %9.3f ms %9.3f ms\n", "reference: bare evaluation", e.bareEval, d.bareEval);
    // A ratio of e.g. 3.00x means the agent call costs three bare evaluations.
    std::printf("%-34s %11.2fx %11.2fx\n", "agent call / bare evaluation", e.agent / e.bareEval, d.agent / d.bareEval);
    std::printf("%-34s %9.3f ms %9.3f ms\n", "page load to top completion", e.load, d.load);
    std::printf("%-34s %9.3f ms %9.3f ms\n", "reference: plain HTTP fetch", fetch, fetch);
    std::printf("%-34s %11.1fx %11.1fx\n", "page load / plain fetch", e.load / fetch, d.load / fetch);
    std::printf("\n%-34s %11.2fx\n", "devtools / embedded, agent call", d.agent / e.agent);
    std::printf("%-34s %11.2fx\n", "devtools / embedded, page load", d.load / e.load);
    return 0;
}
