// The script window: the editor text and the output pane over a ScriptRunner,
// which compiles and runs the editor's lines, keeps the page-load protocol and
// binds the functions to the browsers. The main window, the unattended runs
// and the tests reach the runner through the window's members of the same names.
#pragma once

#include "script/RunHost.h"
#include "script/ScriptRunner.h"

#include <QPlainTextEdit>
#include <QStringList>

class QsciScintilla;
#include <QWidget>

#include <memory>

namespace quillo::script {

class TScriptForm : public QWidget {
    Q_OBJECT

    ScriptRunner m_runner; // first: the members below refer to it
    RunHost m_runHost {m_runner};

public:
    explicit TScriptForm(QWidget* parent = nullptr);
    ~TScriptForm() override;

    ScriptRunner& runner() { return m_runner; }
    // Where runs start and page loads are handed over.
    RunHost& runHost() { return m_runHost; }

    pascal::Engine& PSScript;
    pascal::Engine& ScriptDebugger;
    QPlainTextEdit* Memo2;    // output pane, read-only
    QsciScintilla* SynEditor; // the script text (the editor window adds colouring and the gutter)

    ScriptTreeView*& ScriptTree;
    QString& ScriptFileName;
    bool Modified = false;
    QStringList& FunctionAddresses; // case-insensitive

    // Loads a script file into the editor (CurrentScriptPath, ScriptFileName, the
    // text, an empty output pane). A file that cannot be read throws and leaves
    // the editor text as it was.
    void LoadScriptFile(const QString& path) { m_runner.LoadScriptFile(path); }
    void LoadSelectedScript(ScriptTreeView* tree, int index) { m_runner.LoadSelectedScript(tree, index); }
    // Compiles the editor's lines.
    bool CompileScript() { return m_runner.CompileScript(editorLines()); }
    bool ExecuteScript() { return m_runner.ExecuteScript(); }
    bool StopWaitingRun() { return m_runner.StopWaitingRun(); }
    // Puts the lines into the editor, then compiles and runs them.
    bool CompileAndRunLines(const QStringList& lines);
    void DocumentCompleted(const QString& address) { m_runner.DocumentCompleted(address); }
    void PSScriptDocumentCompleted(const QString& address) { m_runner.PSScriptDocumentCompleted(address); }

    void OpenInExternalBrowser(const QString& address) { m_runner.OpenInExternalBrowser(address); }
    void AttachExternalBrowser() { m_runner.AttachExternalBrowser(); }
    QString lastBrowserError() const { return m_runner.lastBrowserError(); }
    void CloseExternalBrowsers() { m_runner.CloseExternalBrowsers(); }
    browser::PageDriver* ScriptBrowser() const { return m_runner.ScriptBrowser(); }
    void setScriptBrowser(browser::PageDriver* page) { m_runner.setScriptBrowser(page); }
    browser::PageDriver* ExternalBrowser() const { return m_runner.ExternalBrowser(); }
    bool ExternalDocument() const { return m_runner.ExternalDocument(); }
    void setExternalBrowserConfig(const browser::ChromiumConfig& config) { m_runner.setExternalBrowserConfig(config); }
    QList<browser::DevToolsBrowser*> externalBrowserInstances() const { return m_runner.externalBrowserInstances(); }
    void addExternalBrowserInstance(browser::DevToolsBrowser* instance)
    {
        m_runner.addExternalBrowserInstance(instance);
    }

    browser::PageDriver* documentPage() { return m_runner.documentPage(); }
    browser::PageDriver* navigationPage() { return m_runner.navigationPage(); }
    HostState& state() { return m_runner.state(); }
    QObject* hostObject() { return m_runner.hostObject(); }

    // Puts the caret at a byte offset of the editor's lines joined by "\n".
    void placeCaret(int charPos);

    // Lines of the output pane.
    QStringList outputLines() const;
    // The editor text as lines.
    QStringList editorLines() const;
    void setEditorLines(const QStringList& lines);

signals:
    // The runner's signals of the same names.
    void traced(const QString& line);
    void scriptEnded();
    void errorPlaced(const QString& text);
    void pageNotLoaded(const QString& address, const QString& reason);

private:
    struct Objects;
    std::unique_ptr<Objects> m_objects; // what Self, Memo1 and Memo2 are bound to
};

// The script window of the process, created hidden on first use.
TScriptForm& ScriptForm();
// The script window when one exists, else null.
TScriptForm* ScriptFormIfCreated();

} // namespace quillo::script
