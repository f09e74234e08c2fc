// The script window: a view of the process's run host. It shows the script's
// text in the editor and the run's output in its pane, hands the editor's text
// to the host to compile and run, and lends the scripts its caption (Self), its
// editor (Memo1) and its pane (Memo2). The editor window and the tests reach
// the runner through the members of the same names.
#pragma once

#include "runhost/RunHost.h"
#include "runhost/ScriptRunner.h"

#include <QPlainTextEdit>
#include <QStringList>
#include <QWidget>

#include <memory>

class QsciScintilla;

namespace quillo::authoring {

class TScriptForm : public QWidget {
    Q_OBJECT

public:
    explicit TScriptForm(script::RunHost& host = script::ProcessRunHost(), QWidget* parent = nullptr);
    ~TScriptForm() override;

    script::ScriptRunner& runner() { return m_runner; }
    // Where runs start and page loads are handed over.
    script::RunHost& runHost() { return m_runHost; }

    pascal::Engine& PSScript;
    pascal::Engine& ScriptDebugger;
    QPlainTextEdit* Memo2;    // output pane, read-only
    QsciScintilla* SynEditor; // the script text (the editor window adds colouring and the gutter)

    script::ScriptTreeView*& ScriptTree;
    QString& ScriptFileName;
    bool Modified = false;
    QStringList& FunctionAddresses; // case-insensitive

    // Loads a script file into the editor (CurrentScriptPath, ScriptFileName, the
    // text, an empty output pane). A file that cannot be read throws and leaves
    // the editor text as it was.
    void LoadScriptFile(const QString& path) { m_runner.LoadScriptFile(path); }
    void LoadSelectedScript(script::ScriptTreeView* tree, int index) { m_runner.LoadSelectedScript(tree, index); }
    // Compiles the editor's lines.
    bool CompileScript() { return m_runner.CompileScript(editorLines()); }
    bool ExecuteScript() { return m_runner.ExecuteScript(); }
    bool StopWaitingRun() { return m_runner.StopWaitingRun(); }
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
    script::HostState& state() { return m_runner.state(); }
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
    script::RunHost& m_runHost;
    script::ScriptRunner& m_runner;
    struct Surfaces;
    std::unique_ptr<Surfaces> m_surfaces; // what Self, Memo1 and Memo2 act on
};

// The script window of the process, over the process's run host, created
// hidden on first use.
TScriptForm& ScriptForm();
// The script window when one exists, else null.
TScriptForm* ScriptFormIfCreated();

} // namespace quillo::authoring
