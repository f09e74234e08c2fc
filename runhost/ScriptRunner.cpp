// The runner: engines and their library, compile and run, the page-load
// protocol and the attached stand-alone window.
#include "runhost/ScriptRunner.h"
#include "platform/NestedLoop.h"

#include "runhost/RunReport.h"
#include "functions/ScriptText.h"

#include "browser/DevToolsBrowser.h"
#include "browser/DevToolsDriver.h"
#include "functions/HostClasses.h"
#include "functions/KeyboardFunctions.h"
#include "locale/Lang.h"
#include "functions/PageDialogs.h"
#include "runhost/Registration.h"
#include "platform/ScriptLimits.h"
#include "platform/Secrets.h"
#include "core/Session.h"
#include "functions/BrowserConfig.h"
#include "core/PlugIn.h"
#include "core/Settings.h"
#include "functions/SystemFunctions.h"
#include "browser/Waiter.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace quillo::script {

namespace {

// The script window's caption, naming the script when one was chosen.
QString scriptWindowCaption(const QString& script = {})
{
    const QString caption = QStringLiteral("Quillo Script Editor");
    return script.isEmpty() ? caption : caption + QStringLiteral(" - ") + script;
}

// The address's file-name part: the text after its last "\" or ":", and for a
// local file (the function page's links) also after its last "/".
QString addressFileName(const QString& address)
{
    qsizetype cut = std::max(address.lastIndexOf(QLatin1Char('\\')), address.lastIndexOf(QLatin1Char(':')));
    if (address.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        cut = std::max(cut, address.lastIndexOf(QLatin1Char('/')));
    return address.mid(cut + 1);
}

// The engine's error for a call that Stop ended: it has no place.
bool isStop(const pascal::RuntimeErrorInfo& e)
{
    return e.procNo < 0 && e.row == 0 && e.text == "Script stopped";
}

// A document page functions can act on (not one of the browser's own pages).
bool isWebDocument(const QUrl& url)
{
    static const QStringList webSchemes = {"http", "https", "file", "about", "data"};
    return webSchemes.contains(url.scheme());
}

} // namespace

ScriptRunner::ScriptRunner(QObject* parent)
    : QObject(parent), m_memo2(&m_outputText, [this](const QString& line) { trace(line); })
{
    connect(this, &ScriptRunner::traced, this, [this](const QString& line) { m_outputText.appendLine(line); });
    connect(this, &ScriptRunner::outputCleared, this, [this] { m_outputText.setText({}); });
    // Self is the script window, seen or not: its caption names the script chosen last.
    m_window.setCaption(scriptWindowCaption());
    connect(this, &ScriptRunner::scriptSelected, this,
            [this](const QString& caption) { m_window.setCaption(scriptWindowCaption(caption)); });
    connect(this, &ScriptRunner::scriptLoaded, this,
            [this](const QStringList& lines) { m_scriptText.setText(lines.join(QLatin1Char('\n'))); });
    RoutePageDialogsToPrompts();
    RegisterHostClasses(PSScript);
    RegisterHostClasses(ScriptDebugger);
    std::string problem;
    const int64_t memoryLimit = ScriptMemoryLimit(&problem);
    if (!problem.empty())
        std::fprintf(stderr, "%s\n", problem.c_str());
    PSScript.Options().memoryLimit = memoryLimit;
    ScriptDebugger.Options().memoryLimit = memoryLimit;
    // The login password is masked wherever a run writes, as hidden parameters are.
    PSScript.OnCompile = [this](pascal::Engine& e) {
        AddSecret(CurrentPassword);
        RegisterLibrary(e, *this, EngineRole::Normal);
    };
    PSScript.OnExecute = [this](pascal::Engine& e) { bindObjects(e, false); };
    // Waiting routines run the event loop themselves: their turns put the yield off.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] { PSScript.EventsProcessed(); });
    PSScript.OnYield = [this](pascal::Engine&) {
        if (m_yielding)
            return;
        m_yielding = true;
        ProcessEventsNested(QEventLoop::AllEvents, 20);
        m_yielding = false;
    };
    ScriptDebugger.OnCompile = [this](pascal::Engine& e) {
        AddSecret(CurrentPassword);
        RegisterLibrary(e, *this, EngineRole::Debugger);
    };
    ScriptDebugger.OnExecute = [this](pascal::Engine& e) {
        bindObjects(e, true);
        trace(QStringLiteral("Start debug..."));
    };

    m_browsers.setConfig(ChromiumConfigFromSettings());
}

ScriptRunner::~ScriptRunner()
{
    for (const QMetaObject::Connection& c : std::as_const(m_eventConnections))
        disconnect(c);
    CloseExternalBrowsers();
    JoinKeyboardWorkers();
}

void ScriptRunner::lendSurfaces(WindowSurface* self, TextSurface* memo1, TextSurface* memo2)
{
    m_self.lend(self);
    m_memo1.lend(memo1);
    m_memo2.lend(memo2);
}

void ScriptRunner::bindObjects(pascal::Engine& engine, bool debugger)
{
    engine.SetVarToInstance("Self", &m_self);
    engine.SetVarToInstance("Memo1", &m_memo1);
    engine.SetVarToInstance("Memo2", &m_memo2);
    if (debugger)
        engine.SetVarToInstance("Application", &m_application);
}

QStringList ScriptRunner::LoadSelectedScript(ScriptTreeView* tree, int index)
{
    const QStringList captions = tree->selectedNodeCaptions(index);
    const bool script = captions.size() > 1;
    const QStringList lines =
        LoadScriptFile(script ? NodeToPath(captions) : GenericDir + QStringLiteral("Template.nbs"));
    if (script)
        emit scriptSelected(captions.first()); // only once it is read
    return lines;
}

QStringList ScriptRunner::LoadScriptFile(const QString& path)
{
    const QStringList lines = ReadScriptFile(path); // a file that cannot be read changes nothing
    CurrentScriptPath = path;
    ScriptFileName = path;
    emit scriptLoaded(lines);
    emit outputCleared();
    return lines;
}

void ScriptRunner::UseScriptLines(const QStringList& lines)
{
    ScriptFileName.clear();
    emit scriptLoaded(lines);
    emit outputCleared();
}

void ScriptRunner::trace(const QString& line)
{
    emit traced(MaskSecrets(line));
}

// "file(row,col): what" for a message; the script's own file when the engine
// names none of its own. Parameter values in the text are masked.
QString ScriptRunner::placeText(const std::string& file, int row, int col, const char* kind,
                                const std::string& text) const
{
    std::string name = file;
    if (name.empty() || name == "Unnamed")
        name = toScript(ScriptFileName.isEmpty() ? QStringLiteral("script") : QFileInfo(ScriptFileName).fileName());
    return MaskSecrets(fromScript(run::ErrorLine(name, row, col, kind, text)));
}

bool ScriptRunner::CompileScript(const QStringList& lines)
{
    emit outputCleared();
    m_scriptText.setText(lines.join(QLatin1Char('\n')));
    ScriptDebugger.SetScript({});
    std::vector<std::string> script;
    for (const QString& line : lines)
        script.push_back(toScript(line));
    PSScript.SetScript(std::move(script));
    trace(TranslateText(QStringLiteral("SCRIPT_MSG_COMPILING")));
    const bool ok = PSScript.Compile();
    traceCompilerMessages(PSScript);
    trace(TranslateText(ok ? QStringLiteral("SCRIPT_MSG_COMPILED_SUCCESSFULLY")
                           : QStringLiteral("SCRIPT_MSG_COMPILATION_FAILED")));
    return ok;
}

bool ScriptRunner::ExecuteScript()
{
    const bool ok = PSScript.Execute();
    if (ok) {
        trace(TranslateText(QStringLiteral("SCRIPT_MSG_SUCCESSFULLY_EXEC")));
        return true;
    }
    traceRuntimeError(PSScript.ExecError());
    return false;
}

void ScriptRunner::traceCompilerMessages(const pascal::Engine& engine)
{
    bool placed = false;
    for (const pascal::CompilerMessage& m : engine.CompilerMessages()) {
        const char* kind = m.isError()                                        ? "Error"
                           : m.kind == pascal::CompilerMessage::Kind::Warning ? "Warning"
                                                                              : "Hint";
        const QString line = placeText(m.file, m.row, m.col, kind, m.text);
        trace(line);
        if (!m.isError())
            continue;
        emit errorPlaced(line);
        if (!placed) {
            emit errorAt(m.pos);
            placed = true;
        }
    }
}

void ScriptRunner::traceRuntimeError(const pascal::RuntimeErrorInfo& e)
{
    emit errorAt(e.charPos);
    // A stopped run (and an error the engine could not place) has no place to name.
    if (e.row <= 0) {
        trace(fromScript(e.text));
        return;
    }
    const QString line = placeText(e.file, e.row, e.col, "Runtime error", e.text);
    trace(line);
    emit errorPlaced(line);
}

bool ScriptRunner::StopWaitingRun()
{
    if (!PSScript.Running())
        return false;
    PSScript.Stop();
    EndScriptWaits();
    return true;
}

void ScriptRunner::DocumentCompleted(const QString& address)
{
    bool normal = false;
    for (const std::string& line : PSScript.Script())
        if (line.find_first_not_of(" \t\r\n\f\v") != std::string::npos) {
            normal = true;
            break;
        }
    callOnDocumentComplete(normal ? PSScript : ScriptDebugger, address);
}

void ScriptRunner::PSScriptDocumentCompleted(const QString& address)
{
    callOnDocumentComplete(PSScript, address);
}

void ScriptRunner::callOnDocumentComplete(pascal::Engine& engine, const QString& address)
{
    // A stopped run that has not unwound yet gets no more page loads, nor does a
    // script that failed to compile (its errors were said once).
    if (engine.Stopping() || !engine.Compiled())
        return;
    // A program that does not listen for page loads is not told of them.
    if (!engine.HasFunction("OnDocumentComplete"))
        return;
    emit documentHandedOver(address);
    try {
        const std::vector<pascal::ScriptValue> args {pascal::ScriptValue::string(toScript(address))};
        // The debugger's own call keeps breakpoints and stepping.
        if (&engine == &ScriptDebugger)
            ScriptDebugger.ExecuteFunction(args, "OnDocumentComplete");
        else
            engine.ExecuteFunction(args, "OnDocumentComplete");
    } catch (const pascal::ScriptError& e) {
        if (engine.Stopping())
            return; // stopped while it ran: the stop is no error of the page load
        // A stop asked for while this call was the script's only one: said in
        // the output as a stopped main block is, and no error.
        if (isStop(e.info())) {
            trace(fromScript(e.info().text));
            return;
        }
        if (e.info().row > 0) {
            const QString line = placeText(e.info().file, e.info().row, e.info().col, "Runtime error", e.info().text);
            trace(line);
            emit errorPlaced(line);
        }
        // The caller shows the text in a box: masked as the output pane is.
        pascal::RuntimeErrorInfo info = e.info();
        info.text = toScript(MaskSecrets(fromScript(info.text)));
        throw pascal::ScriptError(info);
    } catch (...) {
        // The engine ends a stopped nested call with its own signal, meant for
        // the run it is nested in; that run stops when its wait returns, and
        // nothing may leave through the event loop that delivered this load.
        if (engine.Stopping())
            return;
        throw;
    }
}

bool ScriptRunner::TakeFunctionLink(const QString& address)
{
    if (FunctionAddresses.isEmpty())
        return false;
    const QString name = addressFileName(address);
    if (!FunctionAddresses.contains(name, Qt::CaseInsensitive))
        return false;
    m_state.SelectedFunction = name;
    return true;
}

bool ScriptRunner::startExternalBrowserInstance(QString* error)
{
    if (m_browsers.start())
        return true;
    if (error)
        *error = m_browsers.lastError();
    return false;
}

void ScriptRunner::EndScript()
{
    m_state.ScriptEnded = true;
    if (ScriptDebugger.Running()) {
        ScriptDebugger.Stop();
        EndScriptWaits();
    }
    emit scriptEnded();
}

namespace {

// The browser plug-in has no browser of its own: the tab its panel drives is the
// script's browser. Before a tab is attached, a function that would act on it
// ends the script with a run-time error.
browser::PageDriver* PlugInTab(browser::PageDriver* tab)
{
    if (!tab)
        throw std::runtime_error("the browser plug-in has no tab to drive: open the panel beside a web page");
    return tab;
}

} // namespace

browser::PageDriver* ScriptRunner::documentPage()
{
    if (m_state.ExecuteBrowser == ebExternal)
        return ExternalDocument() ? m_externalBrowser.data() : nullptr;
    return scriptBrowser();
}

browser::PageDriver* ScriptRunner::navigationPage()
{
    if (m_state.ExecuteBrowser == ebExternal)
        return m_externalBrowser.data();
    return scriptBrowser();
}

browser::PageDriver* ScriptRunner::scriptBrowser()
{
    if (HostMode == 1)
        return PlugInTab(m_scriptBrowser);
    if (!m_scriptBrowser && m_makeScriptBrowser)
        setScriptBrowser(m_makeScriptBrowser());
    return m_scriptBrowser;
}

pascal::Engine& ScriptRunner::engine()
{
    return m_currentEngine ? *m_currentEngine : PSScript;
}

void ScriptRunner::setScriptBrowser(browser::PageDriver* page)
{
    if (page == m_scriptBrowser)
        return;
    disconnect(m_scriptBrowserFailures);
    m_scriptBrowser = page;
    if (page)
        m_scriptBrowserFailures =
            connect(page, &browser::PageDriver::loadFailed, this,
                    [this](const QUrl& url, const QString& reason) { emit pageNotLoaded(url.toString(), reason); });
}

void ScriptRunner::CloseExternalBrowsers()
{
    m_externalBrowser = nullptr;
    m_browsers.closeAll();
}

namespace {

// Opening and attaching wait on the event loop, for the browser's answers. The
// attached window's page loads that arrive meanwhile are held until the attach
// returns: they neither run the script in the middle of the attach nor go to a
// window the scan passes by.
class AttachScope {
public:
    AttachScope(int& depth, std::function<void()> done) : m_depth(depth), m_done(std::move(done)) { ++m_depth; }
    ~AttachScope()
    {
        if (--m_depth == 0)
            m_done();
    }
    AttachScope(const AttachScope&) = delete;
    AttachScope& operator=(const AttachScope&) = delete;

private:
    int& m_depth;
    std::function<void()> m_done;
};

} // namespace

void ScriptRunner::OpenInExternalBrowser(const QString& address)
{
    AttachScope scope(m_attaching, [this] { releaseHeldLoads(); });
    m_browsers.openWindow(address);
    AttachExternalBrowser();
}

void ScriptRunner::AttachExternalBrowser()
{
    AttachScope scope(m_attaching, [this] { releaseHeldLoads(); });
    m_externalBrowser = nullptr;
    // The window whose events the script gets: the last one with a web document.
    // It is connected once the scan is done, so that a window the scan only
    // passes by never takes the connection from the one that keeps it.
    QPointer<browser::PageDriver> withEvents;
    m_browsers.findRunning();
    for (browser::DevToolsBrowser* instance : m_browsers.instances()) {
        if (!instance->isConnected())
            continue;
        for (const browser::PageTarget& target : instance->pageTargets()) {
            QString error;
            browser::DevToolsDriver* page = instance->attach(target.id, &error);
            if (!page)
                continue;
            m_externalBrowser = page;
            m_externalDocument = false;
            m_state.ExecuteBrowser = ebExternal;
            // A web document: the agent answers and the window shows a web address
            // (not one of the browser's own pages).
            const browser::AgentReply ping = browser::callAgentAndWait(*page, {{"op", "ping"}}, 5000);
            m_externalDocument = ping.ok && isWebDocument(QUrl(ping.result.value("url").toString()));
            if (!page->property("quilloDocumentWatch").toBool()) {
                // The document is gone once the window loads another one, and
                // the next one is the script's once it completes.
                page->setProperty("quilloDocumentWatch", true);
                connect(page, &browser::PageDriver::beforeNavigate, this, [this, page](const QUrl&, bool top) {
                    if (top && m_externalBrowser == page)
                        m_externalDocument = false;
                });
            }
            if (m_externalDocument)
                withEvents = page;
        }
    }
    if (withEvents)
        connectExternalEvents(withEvents);
}

void ScriptRunner::connectExternalEvents(browser::PageDriver* page)
{
    // Attaching again to the same window keeps its connections, and with them
    // the loads it has yet to report.
    if (page == m_eventsPage && !m_eventConnections.isEmpty())
        return;
    for (const QMetaObject::Connection& c : std::as_const(m_eventConnections))
        disconnect(c);
    m_eventConnections.clear();
    m_eventsPage = page;
    m_eventConnections.append(connect(
        page, &browser::PageDriver::documentComplete, this,
        [this, page](const QUrl& url, bool top) {
            if (top && m_externalBrowser == page)
                m_externalDocument = isWebDocument(url);
            onExternalDocumentComplete(url.toString(), top);
        },
        Qt::QueuedConnection));
    m_eventConnections.append(
        connect(page, &browser::PageDriver::loadFailed, this,
                [this](const QUrl& url, const QString& reason) { emit pageNotLoaded(url.toString(), reason); }));
    m_eventConnections.append(connect(page, &browser::PageDriver::quit, this, [this] {
        if (m_externalBrowser)
            m_externalBrowser->hideBar(QLatin1String(kPluginBarId));
    }));
    m_eventConnections.append(connect(page, &browser::PageDriver::newWindow, this, [this](const QUrl&) {
        if (HostMode == 1 && m_externalBrowser)
            m_externalBrowser->hideBar(QLatin1String(kPluginBarId));
    }));
}

bool ScriptRunner::deferWhileYielding(QObject* context, std::function<void()> retry) const
{
    if (!m_yielding)
        return false;
    QTimer::singleShot(20, context, std::move(retry));
    return true;
}

void ScriptRunner::onExternalDocumentComplete(const QString& address, bool top)
{
    // Behind loads that are still held, to keep their order.
    if (m_attaching > 0 || !m_heldLoads.isEmpty()) {
        m_heldLoads.append({address, top});
        return;
    }
    deliverExternalDocumentComplete(address, top);
}

void ScriptRunner::releaseHeldLoads()
{
    if (m_heldLoads.isEmpty())
        return;
    // From the event loop: not inside the attach's caller (the script function
    // that attached returns first), one load at a time, the next one queued
    // before this one runs, so that a wait in the script lets it in as it would
    // have come.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_attaching > 0 || m_heldLoads.isEmpty())
                return;
            const HeldLoad load = m_heldLoads.takeFirst();
            releaseHeldLoads();
            deliverExternalDocumentComplete(load.address, load.top);
        },
        Qt::QueuedConnection);
}

void ScriptRunner::deliverExternalDocumentComplete(const QString& address, bool top)
{
    emit externalDocumentReady(address, top);
}

bool ScriptRunner::event(QEvent* e)
{
    if (int(e->type()) == kDeferredKeysEvent && HandleKeyboardEvent(*this, e))
        return true;
    return QObject::event(e);
}

} // namespace quillo::script
