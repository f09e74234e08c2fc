// The widget-free script runner: the normal and debugger engines, compiling and
// running script lines, the page-load protocol (OnDocumentComplete and the
// function links), the host context the function library calls, and the binding
// to the embedded browser or an attached stand-alone window. Output lines,
// errors and loaded scripts leave by signals; the editor's view shows them,
// unattended runs print them.
#pragma once

#include "browser/PageDriver.h"
#include "functions/HostClasses.h"
#include "functions/ScriptLibrary.h"
#include "functions/ScriptSource.h"
#include "functions/StandaloneBrowsers.h"

#include "pascal/Debugger.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

namespace quillo::script {

class ScriptRunner : public QObject, public HostContext {
    Q_OBJECT
public:
    explicit ScriptRunner(QObject* parent = nullptr);
    ~ScriptRunner() override;

    pascal::Engine PSScript;
    pascal::DebugEngine ScriptDebugger;

    ScriptTreeView* ScriptTree = nullptr;
    QString ScriptFileName;        // names the places of errors
    QStringList FunctionAddresses; // case-insensitive

    // A window that shows runs lends the scripts its caption (Self), its editor
    // (Memo1) and its output pane (Memo2); null gives back the runner's own,
    // which nobody sees: a caption, the script's text as read or compiled, and
    // the output.
    void lendSurfaces(WindowSurface* self, TextSurface* memo1, TextSurface* memo2);
    // The script's text as last read or compiled, and the run's output so far
    // (what a view that opens now shows).
    QString scriptText() const { return m_scriptText.text(); }
    QString outputText() const { return m_outputText.text(); }
    // The caption of the script window, shown or not.
    QString windowCaption() const { return m_window.caption(); }

    // The script of the index-th selected node of the tree (the template for a
    // root), read as LoadScriptFile reads it.
    QStringList LoadSelectedScript(ScriptTreeView* tree, int index);
    // Reads a script file: CurrentScriptPath and ScriptFileName name it, then
    // scriptLoaded and outputCleared. A file that cannot be read throws, changing nothing.
    QStringList LoadScriptFile(const QString& path);
    // Lines that come from no file: ScriptFileName is cleared, then
    // scriptLoaded and outputCleared.
    void UseScriptLines(const QStringList& lines);
    bool CompileScript(const QStringList& lines);
    bool ExecuteScript();
    // A run that is waiting (Sleep, a message box) while another is asked for
    // is stopped: its program cannot be replaced under it. True when one was;
    // the new run then starts once the stopped one has unwound.
    bool StopWaitingRun();
    // The embedded browser's page-load protocol: calls OnDocumentComplete(address)
    // through whichever engine holds a script, when its program declares one
    // (RunHost::pageLoaded is the caller). Errors of the call are thrown
    // (pascal::ScriptError) to the caller, whose error box shows them. Callers
    // deliver the browser's completion events through the event loop (a queued
    // connection): page functions then may wait on the page.
    void DocumentCompleted(const QString& address);
    // The recorder's page-load call: OnDocumentComplete(address) of the program
    // compiled last, always through PSScript. A program that declares no
    // OnDocumentComplete gets no call; a failing call throws as above.
    void PSScriptDocumentCompleted(const QString& address);
    // The function-link check after a page load: true, with SelectedFunction
    // set, when the address names one of FunctionAddresses (the run host then
    // runs the selected script again).
    bool TakeFunctionLink(const QString& address);
    // Marks the script run as ended (QuilloScriptEnd).
    void EndScript();

    // Debug runs (ScriptRunnerDebug.cpp). DebugCompile hands page loads to the
    // debugger and lists the compiler's messages; DebugExecute runs the main
    // block under it; DebugStop ends a debugger call that runs or is paused.
    bool DebugCompile(const QStringList& lines);
    bool DebugExecute();
    void DebugStop();

    void OpenInExternalBrowser(const QString& address);
    void AttachExternalBrowser();
    // Starts another stand-alone browser instance with a profile of its own.
    bool StartExternalBrowserInstance() { return m_browsers.start(); }
    // Why the last start of a stand-alone browser failed.
    QString lastBrowserError() const { return m_browsers.lastError(); }
    // Ends the stand-alone browsers this runner started and lets go of the others.
    void CloseExternalBrowsers();

    browser::PageDriver* ScriptBrowser() const { return m_scriptBrowser; }
    void setScriptBrowser(browser::PageDriver* page);
    // With no embedded page set, make() gives one the first time a script
    // function needs it (a stand-alone run may never); empty: none is made.
    void setScriptBrowserMaker(std::function<browser::PageDriver*()> make) { m_makeScriptBrowser = std::move(make); }
    browser::PageDriver* ExternalBrowser() const { return m_externalBrowser; }
    bool ExternalDocument() const { return m_externalBrowser && m_externalDocument; }
    // How stand-alone browser instances are started.
    void setExternalBrowserConfig(const browser::ChromiumConfig& config) { m_browsers.setConfig(config); }
    // The stand-alone browser instances in the order they were started or connected.
    QList<browser::DevToolsBrowser*> externalBrowserInstances() const { return m_browsers.instances(); }
    // Uses a stand-alone browser that someone else owns (it must outlive the runner).
    void addExternalBrowserInstance(browser::DevToolsBrowser* instance) { m_browsers.add(instance); }

    // HostContext
    // Parameter values in the line are masked (Secrets.h).
    void trace(const QString& line) override;
    browser::PageDriver* documentPage() override;
    browser::PageDriver* navigationPage() override;
    // In the browser plug-in (HostMode 1) the script browser is the panel's tab;
    // these throw when none is attached.
    browser::PageDriver* scriptBrowser() override;
    HostState& state() override { return m_state; }
    void endScript() override { EndScript(); }
    void openInExternalBrowser(const QString& address) override { OpenInExternalBrowser(address); }
    void attachExternalBrowser() override { AttachExternalBrowser(); }
    bool startExternalBrowserInstance(QString* error) override;

    // A script that runs without waiting hands its thread to the event loop now
    // and then, so that windows repaint and Stop works. Page loads that arrive
    // then wait for the run to end or wait: their handlers ask deferWhileYielding.
    bool yielding() const { return m_yielding; }
    // While yielding, calls retry again a little later (as long as context lives)
    // and returns true; otherwise false, and the caller handles the load now.
    bool deferWhileYielding(QObject* context, std::function<void()> retry) const;
    QObject* hostObject() override { return this; }
    pascal::Engine& engine() override;
    void setCurrentEngine(pascal::Engine* engine) { m_currentEngine = engine; }
    pascal::Engine* currentEngine() const { return m_currentEngine; }

signals:
    // One output line (trace, Writeln, Memo2.Lines.Add).
    void traced(const QString& line);
    // The output so far is void: a compilation or a script load starts.
    void outputCleared();
    // A script was chosen in the tree (its node's caption), before its file is read.
    void scriptSelected(const QString& caption);
    // A script file was read (LoadScriptFile).
    void scriptLoaded(const QStringList& lines);
    // A compile or runtime error with its place, "file(row,col) Error: text",
    // after the same line went out as traced.
    void errorPlaced(const QString& text);
    // The byte offset in the script's lines (joined by "\n") of the first
    // compile error or of a runtime error; -1 when the error has no place.
    void errorAt(int charPos);
    // QuilloScriptEnd was called.
    void scriptEnded();
    // The script's browser or the attached window could not load a page.
    void pageNotLoaded(const QString& address, const QString& reason);
    // A document of the attached window completed and is attached: the run
    // host hands it to the script.
    void externalDocumentReady(const QString& address, bool top);
    // OnDocumentComplete is about to be called with this address (either browser).
    void documentHandedOver(const QString& address);

protected:
    bool event(QEvent* e) override;

private:
    // "file(row,col) kind: text" (RunReport.h), the script file's name for an unnamed place.
    QString placeText(const std::string& file, int row, int col, const char* kind, const std::string& text) const;
    // The compiler's messages in the output, placed; errors also as errorPlaced,
    // the caret on the first.
    void traceCompilerMessages(const pascal::Engine& engine);
    // A runtime error of a main block in the output, placed when it has a place.
    void traceRuntimeError(const pascal::RuntimeErrorInfo& e);
    void bindObjects(pascal::Engine& engine, bool debugger);
    void connectExternalEvents(browser::PageDriver* page);
    // Page loads of the attached window that arrive while windows are opened or
    // attached are held, and handed to the script in order once that is done.
    void onExternalDocumentComplete(const QString& address, bool top);
    void releaseHeldLoads();
    void deliverExternalDocumentComplete(const QString& address, bool top);
    void callOnDocumentComplete(pascal::Engine& engine, const QString& address);

    PlainWindowSurface m_window;
    PlainTextSurface m_scriptText;
    PlainTextSurface m_outputText;
    FormObject m_self {&m_window};
    MemoObject m_memo1 {&m_scriptText};
    MemoObject m_memo2;
    ApplicationObject m_application;
    HostState m_state;
    bool m_yielding = false;
    pascal::Engine* m_currentEngine = nullptr;
    QPointer<browser::PageDriver> m_scriptBrowser;
    QMetaObject::Connection m_scriptBrowserFailures;
    std::function<browser::PageDriver*()> m_makeScriptBrowser;
    QPointer<browser::PageDriver> m_externalBrowser;
    bool m_externalDocument = false;
    QList<QMetaObject::Connection> m_eventConnections;
    QPointer<browser::PageDriver> m_eventsPage; // the window m_eventConnections listen to
    int m_attaching = 0;
    struct HeldLoad {
        QString address;
        bool top = false;
    };
    QList<HeldLoad> m_heldLoads;
    StandaloneBrowsers m_browsers;
};

} // namespace quillo::script
