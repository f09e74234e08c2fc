#include "tests/support/ScriptHarness.h"

#include "browser/DevToolsBrowser.h"
#include "browser/DevToolsConnection.h"
#include "browser/DevToolsDriver.h"
#include "functions/ScriptLibrary.h"
#include "tests/support/LoopWait.h"
#include "browser/Waiter.h"
#include "browser/WebEngineDriver.h"
#include "widgets/BrowserView.h"

#include <QEvent>
#include <QTemporaryDir>
#include <QWebEngineView>

namespace quillo::script::test {

namespace {

struct Shared {
    std::unique_ptr<demosite::DemoSite> site;
    std::unique_ptr<QTemporaryDir> profile;
    std::unique_ptr<browser::DevToolsBrowser> standalone;
};

Shared& shared()
{
    static Shared s;
    return s;
}

browser::DevToolsBrowser& standaloneBrowser()
{
    Shared& s = shared();
    if (!s.standalone) {
        s.profile = std::make_unique<QTemporaryDir>();
        browser::ChromiumConfig config;
        config.port = 0;
        config.profileDir = s.profile->path();
        config.headless = true;
        QString error;
        s.standalone = browser::DevToolsBrowser::launch(config, &error);
        if (!s.standalone)
            qFatal("cannot start the stand-alone browser: %s", qPrintable(error));
    }
    return *s.standalone;
}

// Counts the deferred typing requests that reach the run host and lets them through.
class KeyRequestWatch : public QObject {
public:
    explicit KeyRequestWatch(int& count) : m_count(count) { }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (int(e->type()) == kDeferredKeysEvent)
            ++m_count;
        return false;
    }

private:
    int& m_count;
};

QStringList targetIds(browser::DevToolsBrowser& b)
{
    QStringList ids;
    for (const browser::PageTarget& t : b.pageTargets())
        ids.append(t.id);
    return ids;
}

} // namespace

demosite::DemoSite& ScriptHarness::site()
{
    Shared& s = shared();
    if (!s.site) {
        s.site = std::make_unique<demosite::DemoSite>();
        if (!s.site->start())
            qFatal("cannot start the test site");
    }
    return *s.site;
}

void ScriptHarness::shutdown()
{
    Shared& s = shared();
    s.standalone.reset();
    s.profile.reset();
    s.site.reset();
}

void ScriptHarness::watchRunner()
{
    m_host = std::make_unique<authoring::TScriptForm>(m_runHost);
    m_connections.append(QObject::connect(&m_host->runHost(), &RunHost::delivered, m_host.get(),
                                          [this](const QString& address, bool top) { m_loads.append({address, top}); }));
    m_connections.append(QObject::connect(&m_host->runHost(), &RunHost::failed, m_host.get(),
                                          [this](int, const QString& text) {
                                              if (!text.isEmpty())
                                                  m_errors.append(text);
                                          }));
    m_connections.append(QObject::connect(&m_runner, &ScriptRunner::traced, m_host.get(), [this](const QString& line) {
        if (!m_compiling)
            m_written.append(line);
    }));
    m_keyWatch = std::make_unique<KeyRequestWatch>(m_deferredKeys);
    m_runner.installEventFilter(m_keyWatch.get());
}

void ScriptHarness::deliverLoadsOf(browser::PageDriver& page)
{
    m_host->setScriptBrowser(&page);
    // As the main window delivers them: through the event loop.
    RunHost* runHost = &m_host->runHost();
    m_connections.append(QObject::connect(
        &page, &browser::PageDriver::documentComplete, runHost,
        [runHost](const QUrl& url, bool top) { runHost->pageLoaded(url.toString(), top); }, Qt::QueuedConnection));
}

ScriptHarness::ScriptHarness(browser::PageDriver& page) : m_kind(BrowserKind::Embedded), m_given(&page)
{
    m_promptsScope = std::make_unique<PromptsScope>(m_prompts);
    watchRunner();
    deliverLoadsOf(page);
}

ScriptHarness::ScriptHarness(BrowserKind kind) : m_kind(kind)
{
    m_promptsScope = std::make_unique<PromptsScope>(m_prompts);
    watchRunner();
    if (kind == BrowserKind::None)
        return;
    site();
    // A page of this harness's own: a navigation an earlier test started (a click
    // on a link just before it ended) cannot reach it or replace its first load.
    m_embedded = std::make_unique<browser::WebEngineDriver>();
    m_embeddedView = std::make_unique<BrowserView>(*m_embedded);
    m_embeddedView->resize(1024, 768);
    m_embeddedView->show();
    if (kind == BrowserKind::Embedded) {
        browser::WebEngineDriver& page = *m_embedded;
        // The blank page first, so that the view has a document and a focus proxy.
        const QUrl blank(QStringLiteral("about:blank"));
        bool blankShown = false;
        const QMetaObject::Connection c =
            QObject::connect(&page, &browser::PageDriver::documentComplete,
                             [&](const QUrl& url, bool top) { blankShown = blankShown || (top && url == blank); });
        browser::navigateAndWait(page, blank);
        if (!waitUntil([&] { return blankShown && !page.isBusy(); }))
            qFatal("the embedded browser did not show the blank page");
        QObject::disconnect(c);
        deliverLoadsOf(page);
    } else {
        browser::DevToolsBrowser& b = standaloneBrowser();
        m_initialTargets = targetIds(b);
        m_host->setScriptBrowser(m_embedded.get());
        browser::ChromiumConfig config;
        config.port = 0;
        config.headless = true;
        config.profileDir = shared().profile->path();
        m_host->setExternalBrowserConfig(config);
        m_host->addExternalBrowserInstance(&b);
        // A window of this harness's own, the last one, which attaching picks.
        m_host->OpenInExternalBrowser(QStringLiteral("about:blank"));
        if (!m_host->ExternalBrowser())
            qFatal("cannot attach to the stand-alone browser");
    }
}

ScriptHarness::~ScriptHarness()
{
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        QObject::disconnect(c);
    m_runner.removeEventFilter(m_keyWatch.get());
    m_host.reset();
    m_embeddedView.reset();
    m_embedded.reset();
    if (m_kind == BrowserKind::External && shared().standalone) {
        browser::DevToolsBrowser& b = *shared().standalone;
        for (const QString& id : targetIds(b))
            if (!m_initialTargets.contains(id)) {
                QString error;
                b.connection()->call(QStringLiteral("Target.closeTarget"), {{"targetId", id}}, {}, &error);
            }
    }
}

browser::PageDriver& ScriptHarness::browser()
{
    if (m_given)
        return *m_given;
    if (m_kind == BrowserKind::None)
        qFatal("a harness without a page has no browser");
    if (m_kind == BrowserKind::Embedded)
        return *m_embedded;
    return *m_host->ExternalBrowser();
}

bool ScriptHarness::compile(const QString& scriptText)
{
    return compile(scriptText.split(QLatin1Char('\n')));
}

bool ScriptHarness::compile(const QStringList& lines)
{
    m_host->setEditorLines(lines);
    m_error.clear();
    QStringList placed;
    const QMetaObject::Connection c =
        QObject::connect(&m_runner, &ScriptRunner::errorPlaced, [&placed](const QString& text) { placed << text; });
    m_compiling = true;
    const bool ok = m_host->CompileScript();
    m_compiling = false;
    QObject::disconnect(c);
    if (!ok)
        m_error = placed.join(QLatin1Char('\n'));
    return ok;
}

bool ScriptHarness::run(const QString& scriptText)
{
    return run(scriptText.split(QLatin1Char('\n')));
}

bool ScriptHarness::run(const QStringList& lines)
{
    if (!compile(lines))
        return false;
    const qsizetype from = m_written.size();
    const bool ok = m_host->ExecuteScript();
    // The main block's closing line (done, or its error) is the host's, not the script's.
    if (m_written.size() > from)
        m_written.removeLast();
    if (!ok)
        m_error = QString::fromStdString(m_runner.PSScript.ExecError().text);
    return ok;
}

bool ScriptHarness::waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    return quillo::test::WaitInLoop(done, timeoutMs);
}

bool ScriptHarness::waitForEnd(int timeoutMs)
{
    return waitUntil([this] { return m_host->state().ScriptEnded; }, timeoutMs);
}

bool ScriptHarness::waitForTopComplete(int timeoutMs)
{
    const qsizetype from = m_loads.size();
    return waitUntil(
        [this, from] {
            for (qsizetype i = from; i < m_loads.size(); ++i)
                if (m_loads.at(i).top)
                    return true;
            return false;
        },
        timeoutMs);
}

bool ScriptHarness::load(const QString& pageName)
{
    return loadUrl(page(pageName));
}

bool ScriptHarness::loadUrl(const QUrl& url)
{
    const qsizetype from = m_loads.size();
    browser().navigate(url);
    const bool ok = waitUntil([this, from] {
        for (qsizetype i = from; i < m_loads.size(); ++i)
            if (m_loads.at(i).top)
                return true;
        return false;
    });
    if (ok && m_kind == BrowserKind::External)
        m_host->AttachExternalBrowser();
    return ok;
}

} // namespace quillo::script::test
