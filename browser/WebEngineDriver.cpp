#include "browser/WebEngineDriver.h"

#include "browser/AgentSource.h"
#include "browser/FileFetch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QTimer>
#include <QUuid>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>


namespace quillo::browser {

namespace {

// How long a finished top-level load may wait for the agent's own report (pages the
// agent cannot run in, such as error pages, never send one).
constexpr int kTopFallbackMs = 3000;
const QString kAgentName = QStringLiteral("quillo-agent");

// How long a picture waits for the page to draw a frame.
constexpr int kCaptureWaitMs = 1000;

// Time the profile's cache clearing is given before the next request.
constexpr int kCacheSettleMs = 1000;

// The browser's own error page stands in for a document that could not be loaded.
bool isErrorPage(const QUrl& url)
{
    return url.scheme() == QLatin1String("chrome-error");
}

} // namespace

namespace {

QWebEngineProfile* g_profileForNewPages = nullptr;

} // namespace

class WebEngineDriver::Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, WebEngineDriver* driver)
        : QWebEnginePage(profile                ? profile
                         : g_profileForNewPages ? g_profileForNewPages
                                                : QWebEngineProfile::defaultProfile(),
                         driver),
          m_driver(driver)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        // The error page of a failed load is no navigation of the user's.
        if (isErrorPage(url))
            return true;
        if (isMainFrame) {
            m_driver->m_requestedUrl = url;
            m_driver->m_expectedTop = url;
            m_driver->onLoadStarted();
        }
        emit m_driver->beforeNavigate(url, isMainFrame);
        return true;
    }

    // The agent reports through console messages of its isolated world, marked with a
    // key that only that world knows; page messages pass on as usual.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override
    {
        if (message.startsWith(m_driver->m_consoleKey)) {
            m_driver->onAgentMessage(message.mid(m_driver->m_consoleKey.size()));
            return;
        }
        QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
    }

    void javaScriptAlert(const QUrl&, const QString& msg) override
    {
        answerDialog({PageDialog::Kind::Alert, msg, {}, url()});
    }

    bool javaScriptConfirm(const QUrl&, const QString& msg) override
    {
        return answerDialog({PageDialog::Kind::Confirm, msg, {}, url()}).accepted;
    }

    bool javaScriptPrompt(const QUrl&, const QString& msg, const QString& defaultValue, QString* result) override
    {
        const DialogAnswer answer = answerDialog({PageDialog::Kind::Prompt, msg, defaultValue, url()});
        if (answer.accepted && result)
            *result = answer.text;
        return answer.accepted;
    }

private:
    WebEngineDriver* m_driver;
};

WebEngineDriver::WebEngineDriver(QWebEngineProfile* profile, QObject* parent)
    : PageDriver(parent),
      m_page(new Page(profile, this)),
      m_topFallback(new QTimer(this)),
      m_network(new QNetworkAccessManager(this)),
      m_cookies(new QNetworkCookieJar(this)),
      m_pageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15)),
      m_consoleKey(QStringLiteral("quillo-%1:").arg(QUuid::createUuid().toString(QUuid::Id128)))
{
    installAgent();

    m_topFallback->setSingleShot(true);
    m_topFallback->setInterval(kTopFallbackMs);
    connect(m_topFallback, &QTimer::timeout, this, [this] { emitTopComplete(m_page->url()); });

    connect(m_page, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) { m_expectedTop = url; });
    connect(m_page, &QWebEnginePage::loadStarted, this, &WebEngineDriver::onLoadStarted);
    connect(m_page, &QWebEnginePage::loadFinished, this, &WebEngineDriver::onLoadFinished);
    connect(m_page, &QWebEnginePage::loadingChanged, this, &WebEngineDriver::onLoadingChanged);
    connect(m_page, &QWebEnginePage::titleChanged, this, &PageDriver::titleChanged);
    connect(m_page, &QWebEnginePage::windowCloseRequested, this, &PageDriver::quit);
    connect(m_page, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) { emit newWindow(request.requestedUrl()); });
    // Script downloads go through the network manager with the page's cookies,
    // mirrored here; downloads a page starts itself are not accepted.
    QWebEngineCookieStore* store = m_page->profile()->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this,
            [this](const QNetworkCookie& c) { m_cookies->insertCookie(c); });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this,
            [this](const QNetworkCookie& c) { m_cookies->deleteCookie(c); });
    store->loadAllCookies();
}

WebEngineDriver::~WebEngineDriver() = default;

QWebEnginePage* WebEngineDriver::page() const
{
    return m_page;
}

void WebEngineDriver::startNavigation(const QUrl& url, DoneCallback accepted)
{
    m_expectedTop = url;
    m_page->load(url);
    accepted(Outcome::success());
}

QUrl WebEngineDriver::url() const
{
    return reported(m_page->url());
}

QUrl WebEngineDriver::reported(const QUrl& url) const
{
    return isErrorPage(url) && !m_requestedUrl.isEmpty() ? m_requestedUrl : url;
}

QString WebEngineDriver::title() const
{
    return m_page->title();
}

bool WebEngineDriver::isBusy() const
{
    return m_page->isLoading();
}

void WebEngineDriver::stop()
{
    m_page->triggerAction(QWebEnginePage::Stop);
}

void WebEngineDriver::refresh()
{
    m_page->triggerAction(QWebEnginePage::Reload);
}

void WebEngineDriver::back()
{
    m_page->triggerAction(QWebEnginePage::Back);
}

void WebEngineDriver::forward()
{
    m_page->triggerAction(QWebEnginePage::Forward);
}

// A new load may start before the last one stopped; the page then reports no second
// start, so navigation requests count as starts too, and begin/complete stay paired.
void WebEngineDriver::onLoadStarted()
{
    m_topReported = false;
    m_topFallback->stop();
    if (!m_loading) {
        m_loading = true;
        emit downloadBegin();
    }
}

void WebEngineDriver::onLoadFinished(bool)
{
    if (m_loading) {
        m_loading = false;
        emit downloadComplete();
    }
}

// A load that showed a document (a page or the browser's error page) completes even
// when the agent did not run in it; a stopped load (stop, or a link that turned into a
// file download) shows no new document and does not.
void WebEngineDriver::onLoadingChanged(const QWebEngineLoadingInfo& info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        onLoadStarted();
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        emit loadFailed(info.url(), info.errorString());
        [[fallthrough]];
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        // Done already, or the end of a load the page has since moved on from.
        if (m_topReported || (!m_expectedTop.isEmpty() && info.url() != m_expectedTop && info.url() != m_requestedUrl))
            break;
        // The agent does not run in a blank document: nothing to wait for.
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus &&
            info.url().scheme() == QLatin1String("about"))
            emitTopComplete(info.url());
        else
            m_topFallback->start();
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        m_topFallback->stop();
        break;
    }
}

void WebEngineDriver::emitTopComplete(const QUrl& url)
{
    m_topFallback->stop();
    m_topReported = true;
    emit documentComplete(reported(url), true);
}

void WebEngineDriver::installAgent()
{
    QWebEngineScriptCollection& scripts = m_page->scripts();
    for (const QWebEngineScript& old : scripts.find(kAgentName))
        scripts.remove(old);
    QWebEngineScript agent;
    agent.setName(kAgentName);
    agent.setSourceCode(agentPrelude() + agentSource());
    agent.setInjectionPoint(QWebEngineScript::DocumentCreation);
    agent.setWorldId(QWebEngineScript::ApplicationWorld);
    agent.setRunsOnSubFrames(true);
    scripts.insert(agent);
}

void WebEngineDriver::applyClickReports(bool)
{
    installAgent();
}

QString WebEngineDriver::agentPrelude() const
{
    return QStringLiteral("globalThis.__quilloConsoleKey = '%1';\nglobalThis.__quilloClicks = %2;\n")
        .arg(m_consoleKey, reportsClicks() ? QStringLiteral("true") : QStringLiteral("false"));
}

void WebEngineDriver::onAgentMessage(const QString& json)
{
    const QJsonObject msg = QJsonDocument::fromJson(json.toUtf8()).object();
    const QString event = msg.value("event").toString();
    if (event == QLatin1String("load")) {
        const QUrl url(msg.value("url").toString());
        if (msg.value("top").toBool()) {
            // A document that finishes after a navigation away from it has begun is
            // no longer the page (unknown before the first navigation seen here).
            if (!m_expectedTop.isEmpty() && url != m_expectedTop)
                return;
            emitTopComplete(url);
        } else if (!isErrorPage(url)) // the error page's own frames are not the page's
            emit documentComplete(url, false);
    } else if (event == QLatin1String("click")) {
        emit pageClicked(msg);
    } else if (event == QLatin1String("frame")) {
        // The page has drawn; the view shows the frame when it next paints.
        const int id = msg.value("id").toInt();
        if (!m_captures.contains(id))
            return;
        QPointer<WebEngineDriver> self(this);
        auto take = [self, id] {
            if (self)
                self->finishCapture(id);
        };
        if (m_view)
            m_view->afterFrameShown(take);
        else
            take();
    }
}

void WebEngineDriver::callAgent(const QJsonObject& request, AgentCallback done)
{
    const QByteArray json = QJsonDocument(request).toJson(QJsonDocument::Compact);
    const QString expression = agentCallExpression(json);
    QPointer<WebEngineDriver> self(this);
    auto finish = [done](const QVariant& v) {
        const QJsonObject reply = QJsonDocument::fromJson(v.toString().toUtf8()).object();
        if (reply.value("ok").toBool())
            done(AgentReply {true, reply.value("result").toObject(), {}});
        else
            done(AgentReply {false, {}, reply.value("error").toString(QStringLiteral("page agent unavailable"))});
    };
    m_page->runJavaScript(
        expression, QWebEngineScript::ApplicationWorld, [self, expression, finish](const QVariant& v) {
            if (v.typeId() == QMetaType::QString || !self) {
                finish(v);
                return;
            }
            // A document the agent was not injected into (a page shown before the driver
            // existed, or one built by the page itself): install it and ask again.
            self->m_page->runJavaScript(self->agentPrelude() + agentSource() + QLatin1Char('\n') + expression,
                                        QWebEngineScript::ApplicationWorld, finish);
        });
}

namespace {

// A completion value as the page's String() writes it; empty for undefined and null.
QString completionText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant& item : v.toList())
            parts << completionText(item);
        return parts.join(QLatin1Char(','));
    }
    case QMetaType::QVariantMap:
        return QStringLiteral("[object Object]");
    default:
        return v.toString();
    }
}

} // namespace

// The code runs as the page's own script text, not through eval, which a page's
// security policy may forbid. A mark under a name only this call knows is set
// first, then the code runs and notes on the mark whether it threw; a mark left
// untouched means the code never ran (a syntax error), a mark gone means the
// code ran and replaced the document.
void WebEngineDriver::runPageScript(const QString& code, ScriptCallback done)
{
    const QString key = QStringLiteral("__quillo_%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    const QString mark = QStringLiteral("window['%1'] = { set: true };").arg(key);
    const QString source =
        QStringLiteral("try {\n%1\n} catch (e) { if (window['%2']) window['%2'].error = String(e); }"
                       " finally { if (window['%2'] && window['%2'].error === undefined) window['%2'].ran = true; }")
            .arg(code, key);
    const QString take =
        QStringLiteral("(function () { var r = window['%1']; delete window['%1']; return r; })()").arg(key);
    QPointer<QWebEnginePage> page(m_page);
    m_page->runJavaScript(mark, QWebEngineScript::MainWorld);
    m_page->runJavaScript(source, QWebEngineScript::MainWorld, [page, take, done](const QVariant& value) {
        if (!page) {
            done(Outcome::failure(QStringLiteral("the page went away")), {});
            return;
        }
        const QString text = completionText(value);
        page->runJavaScript(take, QWebEngineScript::MainWorld, [text, done](const QVariant& outcome) {
            const QVariantMap o = outcome.toMap();
            if (o.contains(QStringLiteral("error")))
                done(Outcome::failure(o.value(QStringLiteral("error")).toString()), {});
            else if (o.value(QStringLiteral("ran")).toBool() || !o.value(QStringLiteral("set")).toBool())
                done(Outcome::success(), text);
            else
                done(Outcome::failure(QStringLiteral("the script did not run (a syntax error?)")), {});
        });
    });
}

void WebEngineDriver::capture(CaptureCallback done)
{
    if (!m_view || !m_view->isShown()) {
        done(QImage(), QStringLiteral("the browser view is not shown"));
        return;
    }
    // The view shows what the page drew last: the picture waits until the page
    // has drawn a frame after its latest change (or a while, when it does not draw).
    const int id = ++m_lastCapture;
    m_captures.insert(id, std::move(done));
    m_page->runJavaScript(QStringLiteral("requestAnimationFrame(() => requestAnimationFrame(() => "
                                         "console.log('%1' + JSON.stringify({event: 'frame', id: %2}))));")
                              .arg(m_consoleKey)
                              .arg(id),
                          QWebEngineScript::ApplicationWorld);
    QTimer::singleShot(kCaptureWaitMs, this, [this, id] { finishCapture(id); });
}

void WebEngineDriver::finishCapture(int id)
{
    const CaptureCallback done = m_captures.take(id);
    if (!done)
        return;
    const QImage picture = m_view ? m_view->picture() : QImage();
    if (picture.isNull())
        done(QImage(), QStringLiteral("the browser view gave no picture"));
    else
        done(picture, {});
}

void WebEngineDriver::clearCache(DoneCallback done)
{
    // Qt 6.4 reports no completion, and a request started while the clearing runs can
    // be lost; so the call returns after a settling time.
    m_page->profile()->clearHttpCache();
    QTimer::singleShot(kCacheSettleMs, this, [done] { done(Outcome::success()); });
}

void WebEngineDriver::download(const QUrl& url, const QString& filePath, DoneCallback done)
{
    const CookieLookup cookies = [jar = m_cookies](const QUrl& at,
                                                   std::function<void(const QString&, const QString&)> reply) {
        QStringList pairs;
        for (const QNetworkCookie& c : jar->cookiesForUrl(at))
            pairs << QString::fromUtf8(c.name() + '=' + c.value());
        reply(pairs.join(QStringLiteral("; ")), {});
    };
    FetchToFile(m_network, this, cookies, url, filePath, std::move(done));
}

void WebEngineDriver::print(PrintCommand command, PromptOption prompt, DoneCallback done)
{
    if (!interactive() && command != PrintCommand::Print) {
        done(Outcome::success());
        return;
    }
    const bool ask = prompt != PromptOption::DontPromptUser && interactive();
    if (command == PrintCommand::Print && !ask && !printOutputFile().isEmpty()) {
        printToPdf(printOutputFile(), std::move(done));
        return;
    }
    if (!m_view) {
        done(Outcome::failure(QStringLiteral("the page is not shown, so it prints only to a file")));
        return;
    }
    switch (command) {
    case PrintCommand::Print:
        m_view->printToPrinter(m_pageLayout, ask, std::move(done));
        return;
    case PrintCommand::PrintPreview:
        m_view->printPreview(m_pageLayout, std::move(done));
        return;
    case PrintCommand::PageSetup:
        if (const std::optional<QPageLayout> chosen = m_view->pageSetup(m_pageLayout))
            m_pageLayout = *chosen;
        done(Outcome::success());
        return;
    }
}

void WebEngineDriver::printToPdf(const QString& path, DoneCallback done)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(m_page, &QWebEnginePage::pdfPrintingFinished, this,
                          [connection, path, done](const QString& file, bool ok) {
                              if (file != path)
                                  return;
                              disconnect(*connection);
                              done(ok ? Outcome::success()
                                      : Outcome::failure(QStringLiteral("cannot print to %1").arg(path)));
                          });
    m_page->printToPdf(path, m_pageLayout);
}

SeparateProfile::SeparateProfile() : m_profile(new QWebEngineProfile), m_before(g_profileForNewPages)
{
    g_profileForNewPages = m_profile;
}

SeparateProfile::~SeparateProfile()
{
    g_profileForNewPages = m_before;
    // Pages let go with deleteLater go before their profile.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete m_profile;
}

} // namespace quillo::browser
