/*
 * Drives one page window of the browser over the shared DevTools connection, sending its commands
 * in the window's own flat session. initialize must run first: it installs the page agent into an
 * isolated world, turns on page and runtime events and auto-attach, and reads the current address.
 * Events given to handleEvent keep the address, load state and agent execution context up to date,
 * set up child frame sessions, and turn the agent's binding calls into documentComplete and click
 * signals. Commands for navigation, agent calls, scripts, capture and print answer through
 * callbacks that check a QPointer, since the driver may be destroyed before the reply.
 */
#include "browser/DevToolsDriver.h"

#include "browser/AgentSource.h"
#include "browser/DevToolsBrowser.h"
#include "browser/DevToolsConnection.h"
#include "browser/FileFetch.h"
#include "browser/Waiter.h"

#include <QJsonArray>
#include <QImage>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSaveFile>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace quillo::browser {

namespace {

const QString kWorld = QStringLiteral("quillo");
const QString kBinding = QStringLiteral("__quilloNotify");
// Wait after the top frame stops loading with a committed document but no load report from the
// agent; when it runs out, completion is reported anyway.
constexpr int kTopFallbackMs = 3000;
// What a window's set-up may take when attaching (as a single command may).
constexpr int kSetUpTimeoutMs = 15000;

// The browser's own error page stands in for a document that could not be loaded.
bool isErrorPage(const QUrl& url)
{
    // Compares the scheme only, so any address of the browser's error page counts.
    return url.scheme() == QLatin1String("chrome-error");
}

} // namespace

DevToolsDriver::DevToolsDriver(DevToolsBrowser* browser, const QString& targetId, const QString& sessionId)
    : PageDriver(browser),
      m_browser(browser),
      m_targetId(targetId),
      m_session(sessionId),
      m_topFallback(new QTimer(this)),
      m_network(new QNetworkAccessManager(this))
{
    m_topFallback->setSingleShot(true);
    m_topFallback->setInterval(kTopFallbackMs);
    // The timer reports m_url as it stands when it fires; reported() then turns an error page
    // address into the address that was asked for.
    connect(m_topFallback, &QTimer::timeout, this, [this] { emitTopComplete(m_url); });
}

DevToolsDriver::~DevToolsDriver() = default;

void DevToolsDriver::send(const QString& method, const QJsonObject& params,
                          std::function<void(const QJsonObject&, const QString&)> reply)
{
    // Commands of the driver itself always go to the window's session; child frame sessions are
    // addressed through the connection directly.
    m_browser->connection()->send(method, params, m_session, std::move(reply));
}

bool DevToolsDriver::initialize(QString* error)
{
    DevToolsConnection* c = m_browser->connection();
    // The binding is added before the agent script, so the binding exists in the quillo world by
    // the time the script runs there; auto-attach with waitForDebuggerOnStart pauses new child
    // targets until handleEvent releases them.
    const std::pair<QString, QJsonObject> steps[] = {
        {QStringLiteral("Runtime.addBinding"), {{"name", kBinding}, {"executionContextName", kWorld}}},
        {QStringLiteral("Page.enable"), {}},
        {QStringLiteral("Runtime.enable"), {}},
        {QStringLiteral("Page.addScriptToEvaluateOnNewDocument"),
         {{"source", agentSource()}, {"worldName", kWorld}, {"runImmediately", true}}},
        {QStringLiteral("Target.setAutoAttach"),
         {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}}},
    };
    // Sent all at once (the browser takes a session's commands in order), then
    // every answer waited for: one wait rather than one for each.
    struct Answers {
        // Answers still due; shared with the callbacks so that a reply coming after the wait ends
        // still has somewhere to count.
        int left = 0;
        QString failure;
    };
    // Held in a shared pointer because the callbacks may outlive this call when the wait times
    // out.
    auto answers = std::make_shared<Answers>();
    const auto all = await<bool>(
        [&](std::function<void(const bool&)> done) {
            const auto take = [answers, done](const QString& method, const QString& e) {
                // Only the first failing command is named; later failures are dropped.
                if (!e.isEmpty() && answers->failure.isEmpty())
                    answers->failure = QStringLiteral("%1: %2").arg(method, e);
                if (--answers->left == 0)
                    done(true);
            };
            // One answer per step plus one for Page.getFrameTree: with five steps, done fires on
            // the sixth answer, whichever comes last.
            answers->left = int(std::size(steps)) + 1;
            for (const auto& [method, params] : steps)
                c->send(method, params, m_session,
                        [take, method](const QJsonObject&, const QString& e) { take(method, e); });
            // The tree's address is taken as it arrives: a navigation reported after
            // it (maybe in the same read, before this wait returns) is newer.
            c->send(QStringLiteral("Page.getFrameTree"), {}, m_session,
                    [self = QPointer<DevToolsDriver>(this), take](const QJsonObject& r, const QString& e) {
                        const QJsonObject frame = r.value("frameTree").toObject().value("frame").toObject();
                        if (self && e.isEmpty()) {
                            self->m_url = QUrl(frame.value("url").toString());
                            // unreachableUrl is absent for a page that loaded, so m_requestedUrl
                            // ends up empty then, and reported() leaves addresses unchanged.
                            self->m_requestedUrl = QUrl(frame.value("unreachableUrl").toString());
                        }
                        take(QStringLiteral("Page.getFrameTree"), e);
                    });
        },
        kSetUpTimeoutMs);
    // With the 15000 ms limit the message reads 15 s; a timeout wins over any command failure.
    if (!all)
        *error = QStringLiteral("the browser window did not answer its set-up within %1 s").arg(kSetUpTimeoutMs / 1000);
    else if (!answers->failure.isEmpty())
        *error = answers->failure;
    // Success means no error text was written, so error must point to an empty string on entry.
    return error->isEmpty();
}

// Clicks are reported from the top document only: its session is the one that
// needs the setting.
void DevToolsDriver::applyClickReports(bool on)
{
    // Turning off removes only a script whose id is already known; an add still in flight is dealt
    // with by its own callback, which then sees reports turned off.
    if (!on) {
        if (!m_clickScript.isEmpty())
            send(QStringLiteral("Page.removeScriptToEvaluateOnNewDocument"), {{"identifier", m_clickScript}});
        m_clickScript.clear();
        return;
    }
    // The setting may have been turned off again, or on twice, before the answer.
    send(QStringLiteral("Page.addScriptToEvaluateOnNewDocument"),
         {{"source", "globalThis.__quilloClicks = true;"}, {"worldName", kWorld}},
         [self = QPointer<DevToolsDriver>(this)](const QJsonObject& r, const QString& e) {
             const QString id = r.value("identifier").toString();
             if (!self || !e.isEmpty() || id.isEmpty())
                 return;
             // Example: turned on twice quickly, two adds go out; the first answer stores its id,
             // and the second finds one already kept and removes its own script, so only one stays
             // registered.
             if (self->reportsClicks() && self->m_clickScript.isEmpty())
                 self->m_clickScript = id;
             else
                 self->send(QStringLiteral("Page.removeScriptToEvaluateOnNewDocument"), {{"identifier", id}});
         });
}

// Frames of another site live in their own sessions: they get the agent too and report
// their loads through the same binding.
void DevToolsDriver::setUpChildSession(const QString& sessionId)
{
    // Routing comes first so the child session's events reach this driver, including those caused
    // by the commands that follow.
    m_browser->routeSession(sessionId, this);
    DevToolsConnection* c = m_browser->connection();
    c->send(QStringLiteral("Runtime.addBinding"), {{"name", kBinding}, {"executionContextName", kWorld}}, sessionId);
    c->send(QStringLiteral("Page.enable"), {}, sessionId);
    c->send(QStringLiteral("Runtime.enable"), {}, sessionId);
    c->send(QStringLiteral("Page.addScriptToEvaluateOnNewDocument"),
            {{"source", agentSource()}, {"worldName", kWorld}, {"runImmediately", true}}, sessionId);
    c->send(QStringLiteral("Target.setAutoAttach"),
            {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}}, sessionId);
    // Sent last so the set-up commands queued ahead of it are in place before the frame, paused by
    // auto-attach, is let run.
    c->send(QStringLiteral("Runtime.runIfWaitingForDebugger"), {}, sessionId);
}

// The page waits until the dialog is answered; the answer is given from the event
// loop, outside the delivery of this event, since a handler may ask the user.
void DevToolsDriver::onDialog(const QJsonObject& params, const QString& sessionId)
{
    const QString type = params.value("type").toString();
    PageDialog dialog;
    // Any type not named here is treated as an alert.
    dialog.kind = type == QLatin1String("confirm")        ? PageDialog::Kind::Confirm
                  : type == QLatin1String("prompt")       ? PageDialog::Kind::Prompt
                  : type == QLatin1String("beforeunload") ? PageDialog::Kind::BeforeUnload
                                                          : PageDialog::Kind::Alert;
    dialog.message = params.value("message").toString();
    dialog.defaultText = params.value("defaultPrompt").toString();
    dialog.page = QUrl(params.value("url").toString());
    // The timer has this driver as context, so the answer is dropped if the driver is destroyed
    // first; it goes back on the session where the dialog opened, which may be a child frame's.
    QTimer::singleShot(0, this, [this, dialog, sessionId] {
        const DialogAnswer answer = answerDialog(dialog);
        QJsonObject reply {{"accept", answer.accepted}};
        // Prompt text is sent only for prompts; other kinds take just accept or dismiss.
        if (dialog.kind == PageDialog::Kind::Prompt)
            reply.insert("promptText", answer.text);
        m_browser->connection()->send(QStringLiteral("Page.handleJavaScriptDialog"), reply, sessionId);
    });
}

void DevToolsDriver::handleEvent(const QString& method, const QJsonObject& params, const QString& sessionId)
{
    // The agent context and the window's end are decided from the window's own session only;
    // events from child sessions still pass through the other branches.
    const bool mainSession = sessionId == m_session;
    if (method == QLatin1String("Runtime.bindingCalled")) {
        if (params.value("name").toString() == kBinding)
            onAgentMessage(params.value("payload").toString());
    } else if (method == QLatin1String("Page.frameStartedNavigating")) {
        const QString type = params.value("navigationType").toString();
        // Fragment and history-state changes keep the document, so they leave the load state as it
        // is.
        if (type != QLatin1String("sameDocument") && type != QLatin1String("historySameDocument")) {
            // The top frame is the one whose frame id equals the target id.
            const bool top = params.value("frameId").toString() == m_targetId;
            const QUrl url(params.value("url").toString());
            if (top) {
                // A navigation to the error page keeps m_requestedUrl on the address that failed,
                // which reported() shows instead.
                if (!isErrorPage(url)) {
                    m_requestedUrl = url;
                    m_expectedTop = url;
                }
                // A new top navigation clears the committed and reported flags and stops a pending
                // fallback, so a late timeout cannot report the old document.
                m_committed = false;
                m_topReported = false;
                m_topFallback->stop();
            }
            emit beforeNavigate(url, top);
        }
    } else if (method == QLatin1String("Page.frameStartedLoading")) {
        if (params.value("frameId").toString() == m_targetId) {
            m_busy = true;
            m_topReported = false;
            m_topFallback->stop();
            emit downloadBegin();
        }
    } else if (method == QLatin1String("Page.frameStoppedLoading")) {
        if (params.value("frameId").toString() == m_targetId) {
            m_busy = false;
            // A load that showed a document completes even when the agent did not run
            // in it (the browser's error page); a stopped load or a link that turned
            // into a file download showed none and does not.
            if (!m_topReported && m_committed)
                m_topFallback->start();
            emit downloadComplete();
        }
    } else if (method == QLatin1String("Page.frameNavigated")) {
        const QJsonObject frame = params.value("frame").toObject();
        if (frame.value("id").toString() == m_targetId) {
            // The fragment comes in its own field and is joined back to give the full address.
            m_url = QUrl(frame.value("url").toString() + frame.value("urlFragment").toString());
            m_expectedTop = m_url;
            m_committed = true;
            // The browser's error page stands in for an address it could not reach.
            // (Said once: a navigation this driver asked for reported it already.)
            const QUrl unreachable(frame.value("unreachableUrl").toString());
            // m_failedNavigation is set by startNavigation when Page.navigate itself named an
            // error; that failure was reported then, so it is not reported again here.
            if (frame.contains("unreachableUrl")) {
                m_requestedUrl = unreachable;
                if (unreachable != m_failedNavigation)
                    emit loadFailed(unreachable, QStringLiteral("the address could not be reached"));
            }
            // Cleared after every top commit, so a later failure at the same address is reported
            // again.
            m_failedNavigation.clear();
        }
    } else if (method == QLatin1String("Page.navigatedWithinDocument")) {
        if (params.value("frameId").toString() == m_targetId)
            m_expectedTop = QUrl(params.value("url").toString());
    } else if (method == QLatin1String("Page.javascriptDialogOpening")) {
        onDialog(params, sessionId);
    } else if (method == QLatin1String("Page.windowOpen")) {
        emit newWindow(QUrl(params.value("url").toString()));
    } else if (method == QLatin1String("Runtime.executionContextCreated")) {
        const QJsonObject context = params.value("context").toObject();
        // Only the quillo world of the top frame is kept; contexts of child frames and of the
        // page's own world are passed over.
        if (mainSession && context.value("name").toString() == kWorld &&
            context.value("auxData").toObject().value("frameId").toString() == m_targetId)
            m_agentContext = context.value("id").toInt();
    } else if (method == QLatin1String("Runtime.executionContextDestroyed")) {
        if (mainSession && params.value("executionContextId").toInt() == m_agentContext)
            m_agentContext = 0;
    } else if (method == QLatin1String("Runtime.executionContextsCleared")) {
        if (mainSession)
            m_agentContext = 0;
    } else if (method == QLatin1String("Target.attachedToTarget")) {
        const QJsonObject info = params.value("targetInfo").toObject();
        const QString child = params.value("sessionId").toString();
        // An iframe gets the full set-up; any other attached type is only released from the pause
        // that auto-attach put it in.
        if (info.value("type").toString() == QLatin1String("iframe"))
            setUpChildSession(child);
        else
            m_browser->connection()->send(QStringLiteral("Runtime.runIfWaitingForDebugger"), {}, child);
    } else if (method == QLatin1String("Target.detachedFromTarget")) {
        m_browser->dropSession(params.value("sessionId").toString());
    } else if (method == QLatin1String("Inspector.detached")) {
        // The window's own session ending means the window is gone; a child session ending is only
        // unrouted.
        if (mainSession)
            onGone();
    }
}

void DevToolsDriver::onTargetInfo(const PageTarget& target)
{
    // An empty or invalid address in the target info leaves the known one in place, while a title
    // change is always passed on.
    if (target.url.isValid() && !target.url.isEmpty())
        m_url = target.url;
    if (target.title != m_title) {
        m_title = target.title;
        emit titleChanged(m_title);
    }
}

void DevToolsDriver::onGone()
{
    // Runs once: later calls neither reset state nor emit quit again.
    if (m_gone)
        return;
    m_gone = true;
    m_busy = false;
    m_topFallback->stop();
    emit quit();
}

void DevToolsDriver::onAgentMessage(const QString& json)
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
            m_url = url;
            const QString title = msg.value("title").toString();
            if (title != m_title) {
                m_title = title;
                emit titleChanged(m_title);
            }
            emitTopComplete(url);
        } else if (!isErrorPage(url)) { // the error page's own frames are not the page's
            emit documentComplete(url, false);
        }
    } else if (event == QLatin1String("click")) {
        emit pageClicked(msg);
    }
}

void DevToolsDriver::emitTopComplete(const QUrl& url)
{
    m_topFallback->stop();
    m_topReported = true;
    // Marking the top as reported keeps the fallback from reporting the same load a second time.
    emit documentComplete(reported(url), true);
}

QUrl DevToolsDriver::reported(const QUrl& url) const
{
    // Example: a failed load of an address shows a chrome-error address with m_requestedUrl
    // holding the address asked for, so that address is what url() and documentComplete report.
    return isErrorPage(url) && !m_requestedUrl.isEmpty() ? m_requestedUrl : url;
}

void DevToolsDriver::startNavigation(const QUrl& url, DoneCallback accepted)
{
    if (m_gone) {
        // A closed window answers at once through the callback, without sending anything.
        accepted(Outcome::failure(QStringLiteral("the browser window is closed")));
        return;
    }
    QPointer<DevToolsDriver> self(this);
    send(QStringLiteral("Page.navigate"), {{"url", url.toString(QUrl::FullyEncoded)}},
         [self, url, accepted](const QJsonObject& r, const QString& error) {
             // A network error still shows a page (the browser's error page) and completes.
             if (self && error.isEmpty() && r.contains("errorText")) {
                 self->m_failedNavigation = url;
                 emit self->loadFailed(url, r.value("errorText").toString());
             }
             // accepted runs once the browser answers the command, not when loading ends; a
             // network error still counts as accepted, since the error page loads and completes.
             accepted(error.isEmpty() ? Outcome::success() : Outcome::failure(error));
         });
}

QUrl DevToolsDriver::url() const
{
    return reported(m_url);
}

QString DevToolsDriver::title() const
{
    return m_title;
}

bool DevToolsDriver::isBusy() const
{
    return m_busy;
}

void DevToolsDriver::stop()
{
    send(QStringLiteral("Page.stopLoading"), {});
}

void DevToolsDriver::refresh()
{
    send(QStringLiteral("Page.reload"), {});
}

void DevToolsDriver::back()
{
    goHistory(-1);
}

void DevToolsDriver::forward()
{
    goHistory(1);
}

void DevToolsDriver::goHistory(int delta)
{
    QPointer<DevToolsDriver> self(this);
    // Reads the history, then moves by delta from the current entry. Example: currentIndex 0 and
    // delta -1 give -1, so going back from the first entry does nothing and calls no callback.
    send(QStringLiteral("Page.getNavigationHistory"), {}, [self, delta](const QJsonObject& r, const QString& error) {
        if (!self || !error.isEmpty())
            return;
        const QJsonArray entries = r.value("entries").toArray();
        const int index = r.value("currentIndex").toInt() + delta;
        if (index < 0 || index >= entries.size())
            return;
        self->send(QStringLiteral("Page.navigateToHistoryEntry"), {{"entryId", entries[index].toObject().value("id")}});
    });
}

void DevToolsDriver::callAgent(const QJsonObject& request, AgentCallback done)
{
    if (m_gone) {
        done(AgentReply {false, {}, QStringLiteral("the browser window is closed")});
        return;
    }
    const QString expression = agentCallExpression(QJsonDocument(request).toJson(QJsonDocument::Compact));
    // The first attempt may retry once if its document goes away under it.
    callAgentIn(expression, true, std::move(done));
}

void DevToolsDriver::callAgentIn(const QString& expression, bool mayRetry, AgentCallback done)
{
    // A known agent context is used directly; otherwise the quillo world is created in the top
    // frame and its context id is used for this call only, leaving m_agentContext to the context
    // events.
    if (m_agentContext) {
        evaluateAgent(m_agentContext, expression, mayRetry, std::move(done));
        return;
    }
    QPointer<DevToolsDriver> self(this);
    send(QStringLiteral("Page.createIsolatedWorld"), {{"frameId", m_targetId}, {"worldName", kWorld}},
         [self, expression, mayRetry, done](const QJsonObject& r, const QString& error) {
             if (!self)
                 return;
             if (!error.isEmpty()) {
                 done(AgentReply {false, {}, error});
                 return;
             }
             self->evaluateAgent(r.value("executionContextId").toInt(), expression, mayRetry, done);
         });
}

void DevToolsDriver::evaluateAgent(int contextId, const QString& expression, bool mayRetry, AgentCallback done,
                                   bool install)
{
    QPointer<DevToolsDriver> self(this);
    // With install set, the agent's source runs first in the same evaluation, so the call finds it
    // defined.
    const QString code = install ? agentSource() + QLatin1Char('\n') + expression : expression;
    send(QStringLiteral("Runtime.evaluate"), {{"expression", code}, {"contextId", contextId}, {"returnByValue", true}},
         [self, contextId, expression, mayRetry, install, done](const QJsonObject& r, const QString& error) {
             if (!self)
                 return;
             if (!error.isEmpty()) {
                 // The document went away under the call: ask its successor once.
                 if (mayRetry) {
                     // The stale context is forgotten only if it is still the one in use, so a
                     // newer context set by an event meanwhile is kept; the retry passes mayRetry
                     // false.
                     if (contextId == self->m_agentContext)
                         self->m_agentContext = 0;
                     self->callAgentIn(expression, false, done);
                     return;
                 }
                 done(AgentReply {false, {}, error});
                 return;
             }
             if (r.contains("exceptionDetails")) {
                 done(AgentReply {false, {}, r.value("exceptionDetails").toObject().value("text").toString()});
                 return;
             }
             const QJsonValue value = r.value("result").toObject().value("value");
             if (!value.isString()) {
                 // A non-string value means the agent is missing from that document: one more
                 // evaluation installs it; if that still gives no string, the call fails as
                 // unavailable.
                 if (!install) {
                     // A document the agent is not in yet: install it there and ask again.
                     self->evaluateAgent(contextId, expression, mayRetry, done, true);
                     return;
                 }
                 done(AgentReply {false, {}, QStringLiteral("page agent unavailable")});
                 return;
             }
             // The agent answers with a JSON string holding ok and either result or error.
             const QJsonObject reply = QJsonDocument::fromJson(value.toString().toUtf8()).object();
             if (reply.value("ok").toBool())
                 done(AgentReply {true, reply.value("result").toObject(), {}});
             else
                 done(AgentReply {false, {}, reply.value("error").toString()});
         });
}

// The code is evaluated as a script of the page, not through eval (which the
// page's security policy may forbid); its value is written as String() would.
void DevToolsDriver::runPageScript(const QString& code, ScriptCallback done)
{
    QPointer<DevToolsDriver> self(this);
    // No context id is given, so the code runs in the page's own default context, not the agent's
    // world.
    send(QStringLiteral("Runtime.evaluate"), {{"expression", code}},
         [self, done](const QJsonObject& r, const QString& error) {
             if (!error.isEmpty()) {
                 done(Outcome::failure(error), {});
                 return;
             }
             if (r.contains("exceptionDetails")) {
                 const QJsonObject details = r.value("exceptionDetails").toObject();
                 const QString description = details.value("exception").toObject().value("description").toString();
                 // Only the first line of an exception's description is kept (the message without
                 // its stack); without a description the short text is used.
                 done(Outcome::failure(description.isEmpty() ? details.value("text").toString()
                                                             : description.section(QLatin1Char('\n'), 0, 0)),
                      {});
                 return;
             }
             const QJsonObject result = r.value("result").toObject();
             const QString type = result.value("type").toString();
             // undefined and null both give success with an empty text.
             if (type == QLatin1String("undefined") || result.value("subtype").toString() == QLatin1String("null")) {
                 done(Outcome::success(), {});
             } else if (type == QLatin1String("string")) {
                 done(Outcome::success(), result.value("value").toString());
             } else if (type == QLatin1String("boolean")) {
                 done(Outcome::success(),
                      result.value("value").toBool() ? QStringLiteral("true") : QStringLiteral("false"));
             } else if (!result.contains("objectId")) {
                 // Numbers use the browser's description as is; a bigint has its trailing n cut,
                 // so 12n gives 12.
                 QString text = result.value("description").toString(); // numbers, bigints
                 if (type == QLatin1String("bigint") && text.endsWith(QLatin1Char('n')))
                     text.chop(1);
                 done(Outcome::success(), text);
             } else if (self) {
                 const QString id = result.value("objectId").toString();
                 // Objects are turned into text inside the page by calling String on them, and the
                 // remote object is released once the text comes back.
                 self->send(QStringLiteral("Runtime.callFunctionOn"),
                            {{"objectId", id},
                             {"functionDeclaration", QStringLiteral("function () { return String(this); }")},
                             {"returnByValue", true}},
                            [self, id, done](const QJsonObject& s, const QString& error) {
                                if (self)
                                    self->send(QStringLiteral("Runtime.releaseObject"), {{"objectId", id}});
                                if (!error.isEmpty())
                                    done(Outcome::failure(error), {});
                                else
                                    done(Outcome::success(), s.value("result").toObject().value("value").toString());
                            });
             }
         });
}

void DevToolsDriver::clearCache(DoneCallback done)
{
    send(QStringLiteral("Network.clearBrowserCache"), {}, [done](const QJsonObject&, const QString& error) {
        done(error.isEmpty() ? Outcome::success() : Outcome::failure(error));
    });
}

void DevToolsDriver::capture(CaptureCallback done)
{
    if (m_gone) {
        done(QImage(), QStringLiteral("the browser window is closed"));
        return;
    }
    send(QStringLiteral("Page.captureScreenshot"), {{"format", "png"}},
         [done](const QJsonObject& r, const QString& error) {
             if (!error.isEmpty()) {
                 done(QImage(), error);
                 return;
             }
             QImage picture;
             // The screenshot arrives as base64 PNG data; anything that does not decode as a PNG
             // is an error.
             if (!picture.loadFromData(QByteArray::fromBase64(r.value("data").toString().toLatin1()), "PNG"))
                 done(QImage(), QStringLiteral("the browser sent no readable picture"));
             else
                 done(picture, {});
         });
}

void DevToolsDriver::download(const QUrl& url, const QString& filePath, DoneCallback done)
{
    QPointer<DevToolsDriver> self(this);
    // Gives the fetch the browser's cookies for each address it asks about, joined as a Cookie
    // header would carry them. Example: cookies a=1 and b=2 give "a=1; b=2".
    const CookieLookup cookies = [self](const QUrl& at, std::function<void(const QString&, const QString&)> reply) {
        if (!self)
            return;
        self->send(QStringLiteral("Network.getCookies"), {{"urls", QJsonArray {at.toString(QUrl::FullyEncoded)}}},
                   [reply](const QJsonObject& r, const QString& error) {
                       QStringList pairs;
                       for (const QJsonValue& c : r.value("cookies").toArray())
                           pairs << c["name"].toString() + QLatin1Char('=') + c["value"].toString();
                       reply(pairs.join(QStringLiteral("; ")), error);
                   });
    };
    // The file is fetched with the driver's own network manager rather than by the browser, using
    // the cookies of this window's session.
    FetchToFile(m_network, this, cookies, url, filePath, std::move(done));
}

void DevToolsDriver::print(PrintCommand command, PromptOption prompt, DoneCallback done)
{
    // Without interaction, every command other than Print succeeds without doing anything.
    if (!interactive() && command != PrintCommand::Print) {
        done(Outcome::success());
        return;
    }
    // Printing without a prompt, or with no one to ask, writes a PDF of the page to the configured
    // output file instead of using a printer.
    if (command == PrintCommand::Print && (prompt == PromptOption::DontPromptUser || !interactive())) {
        const QString path = printOutputFile();
        if (path.isEmpty()) {
            done(Outcome::failure(QStringLiteral("no printer available: set a PDF output file")));
            return;
        }
        send(QStringLiteral("Page.printToPDF"), {}, [path, done](const QJsonObject& r, const QString& error) {
            if (!error.isEmpty()) {
                done(Outcome::failure(error));
                return;
            }
            // QSaveFile writes to a temporary file and replaces the target only on commit, so a
            // failed write leaves any earlier file as it was.
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly)) {
                done(Outcome::failure(file.errorString()));
                return;
            }
            file.write(QByteArray::fromBase64(r.value("data").toString().toLatin1()));
            done(file.commit() ? Outcome::success() : Outcome::failure(file.errorString()));
        });
        return;
    }
    // The browser's own print dialog holds its preview and page settings; the page
    // waits while it is open, so the call is not waited for.
    send(QStringLiteral("Runtime.evaluate"), {{"expression", QStringLiteral("window.print()")}});
    // Success is reported at once, without waiting for the dialog to close.
    done(Outcome::success());
}

} // namespace quillo::browser
