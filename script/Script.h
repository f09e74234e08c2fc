// The script host: the editor text, the output pane, the two engines, loading,
// compiling and running scripts, the page-load protocol and the binding of the
// script functions to the embedded browser or an attached stand-alone window.
#pragma once

#include "ScriptLibrary.h"
#include "ChromiumProcess.h"
#include "PageDriver.h"
#include "PlugIn.h"

#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QTemporaryDir;

namespace quillo::browser {
class DevToolsBrowser;
}

namespace quillo::script {

// The tree whose selected nodes name scripts; the main window's tree implements it.
class ScriptTreeView {
public:
    virtual ~ScriptTreeView() = default;
    virtual int selectedCount() const = 0;
    // Captions of the index-th selected node and its ancestors: the node first,
    // the root ("Generic" or the user's node) last.
    virtual QStringList selectedNodeCaptions(int index) const = 0;
};

// The file path of a node given by its captions, node first: the captions below
// the root "Generic" or the user's node, joined by "/", after GenericDir or UserDir.
QString NodeToPath(const QStringList& captionsUp);

// The address of the script's last Navigate('...') line, or "".
QString FindStartAddress(const QStringList& lines);

// The address a script names: as written when it has a scheme (an invalid one
// stays invalid, so that loading it fails); a local file when it is a path
// ("/", "./", "../", "~/"); otherwise a web address as a user would type it
// ("www.example.com", "localhost:8080/x", "127.0.0.1:8080").
QUrl ScriptAddress(const QString& text);

// The lines of the script a new editor shows.
QStringList TemplateLines();

class TScriptForm : public QWidget, public HostContext {
    Q_OBJECT
public:
    explicit TScriptForm(QWidget* parent = nullptr);
    ~TScriptForm() override;

    pascal::Engine PSScript;
    pascal::Engine ScriptDebugger;
    QPlainTextEdit* Memo2;     // output pane, read-only
    QPlainTextEdit* SynEditor; // the script text

    ScriptTreeView* ScriptTree = nullptr;
    QString ScriptFileName;
    bool Modified = false;
    QStringList FunctionAddresses; // case-insensitive
    int DebugLine = 0;
    bool ResumeRequested = false;

    void LoadSelectedScript(ScriptTreeView* tree, int index);
    // Loads a script file into the editor (CurrentScriptPath, ScriptFileName, the
    // text, an empty output pane). A file that cannot be read throws and leaves
    // the editor text as it was.
    void LoadScriptFile(const QString& path);
    bool CompileScript();
    bool ExecuteScript();
    void RunSelectedScript(bool resetBrowser);
    // A run that is waiting (Sleep, a message box) while another is asked for
    // is stopped: its program cannot be replaced under it. True when one was;
    // the new run then starts once the stopped one has unwound.
    bool StopWaitingRun();
    // Ends the stand-alone browsers this program started and lets go of the others.
    void CloseExternalBrowsers();
    bool CompileAndRunLines(const QStringList& lines);
    // The embedded browser's page-load protocol: calls OnDocumentComplete(address)
    // through whichever engine holds a script. Errors of the call are thrown
    // (pascal::ScriptError) to the caller, whose error box shows them. Callers
    // deliver the browser's completion events through the event loop (a queued
    // connection): page functions then may wait on the page.
    void DocumentCompleted(const QString& address);
    // The function-link check after a page load: restarts the selected script
    // when the address names one of FunctionAddresses.
    bool CheckFunctionLink(const QString& address, bool resetBrowser);

    void OpenInExternalBrowser(const QString& address);
    void AttachExternalBrowser();
    // Starts another stand-alone browser instance with a profile of its own.
    bool StartExternalBrowserInstance();
    // Why the last start of a stand-alone browser failed.
    QString lastBrowserError() const { return m_lastBrowserError; }

    browser::PageDriver* ScriptBrowser() const { return m_scriptBrowser; }
    void setScriptBrowser(browser::PageDriver* page);
    browser::PageDriver* ExternalBrowser() const { return m_externalBrowser; }
    bool ExternalDocument() const { return m_externalBrowser && m_externalDocument; }
    // How stand-alone browser instances are started.
    void setExternalBrowserConfig(const browser::ChromiumConfig& config) { m_chromiumConfig = config; }
    // The stand-alone browser instances in the order they were started or connected.
    QList<browser::DevToolsBrowser*> externalBrowserInstances() const;
    // Uses a stand-alone browser that someone else owns (it must outlive the host).
    void addExternalBrowserInstance(browser::DevToolsBrowser* instance);

    // Lines of the output pane.
    QStringList outputLines() const;
    // The editor text as lines.
    QStringList editorLines() const;
    void setEditorLines(const QStringList& lines);

    // HostContext
    void trace(const QString& line) override;
    browser::PageDriver* documentPage() override;
    browser::PageDriver* navigationPage() override;
    browser::PageDriver* scriptBrowser() override { return m_scriptBrowser; }
    HostState& state() override { return m_state; }
    QObject* hostObject() override { return this; }
    pascal::Engine& engine() override;
    void setCurrentEngine(pascal::Engine* engine) { m_currentEngine = engine; }
    pascal::Engine* currentEngine() const { return m_currentEngine; }

    // Marks the script run as ended (QuilloScriptEnd).
    void EndScript();

signals:
    // One line appended to the output pane.
    void traced(const QString& line);
    // QuilloScriptEnd was called.
    void scriptEnded();
    // A page-load event of the attached window raised this error.
    void pageLoadFailed(const QString& text);
    // A compile or runtime error with its place, "file(row,col) Error: text",
    // for outputs that have no editor to put the caret in.
    void errorPlaced(const QString& text);
    // The script's browser or the attached window could not load a page.
    void pageNotLoaded(const QString& address, const QString& reason);
    // A document of the attached window completed and was handed to the script.
    void externalDocumentCompleted(const QString& address, bool top);

protected:
    bool event(QEvent* e) override;

private:
    void clearOutput();
    void placeCaret(int charPos);
    // "file(row,col) kind: text" (RunReport.h), the script file's name for an unnamed place.
    QString placeText(const std::string& file, int row, int col, const char* kind, const std::string& text) const;
    void connectExternalEvents(browser::PageDriver* page);
    void onExternalDocumentComplete(const QString& address, bool top);
    void callOnDocumentComplete(pascal::Engine& engine, const QString& address);
    browser::DevToolsBrowser* connectExternalBrowser();

    struct Objects;
    std::unique_ptr<Objects> m_objects; // what Self, Memo1, Memo2 and Application are bound to
    HostState m_state;
    QPointer<browser::PageDriver> m_scriptBrowser;
    QMetaObject::Connection m_scriptBrowserFailures;
    QPointer<browser::PageDriver> m_externalBrowser;
    bool m_externalDocument = false;
    QPointer<browser::PageDriver> m_eventsSource; // IEEvents1's connection
    QList<QMetaObject::Connection> m_eventConnections;
    pascal::Engine* m_currentEngine = nullptr;

    browser::ChromiumConfig m_chromiumConfig;
    QString m_lastBrowserError;
    QList<QPointer<browser::DevToolsBrowser>> m_instances;
    std::vector<std::unique_ptr<browser::DevToolsBrowser>> m_ownedInstances;
    std::vector<std::unique_ptr<QTemporaryDir>> m_instanceProfiles;
};

// The host of the process, created hidden on first use.
TScriptForm& ScriptForm();
// The host when one exists, else null.
TScriptForm* ScriptFormIfCreated();

} // namespace quillo::script
