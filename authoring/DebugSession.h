// The script debugger without widgets: the debug commands over the runner's
// debugging engine, the execution line, breakpoints by editor line, the idle
// loop that keeps the application going while the script is paused, variable
// values for the editor, and the line colours. ScriptDebugView shows it in the
// editor; tests drive it directly or through the window.
#pragma once

#include <QObject>
#include <QStringList>

namespace quillo::script {
class ScriptRunner;
}

namespace quillo::authoring {

class DebugSession : public QObject {
    Q_OBJECT
public:
    explicit DebugSession(script::ScriptRunner& runner, QObject* parent = nullptr);
    ~DebugSession() override;

    int DebugLine = 0;            // editor line of the execution point, 0 for none
    bool ResumeRequested = false; // Run was given while paused

    // The debug controls are on: from a start command that compiled until
    // Abort or QuilloScriptEnd, through every later page load.
    bool debugRun() const { return m_debugRun; }
    // The debugger's program is executing, paused or not.
    bool running() const;
    bool paused() const;

    // The commands, given the editor's lines. Each start checks that a script
    // with OnDocumentComplete calls QuilloScriptEnd (an information box when not).
    void Run(const QStringList& lines);
    void StepInto(const QStringList& lines);
    void StepOver(const QStringList& lines);
    // Also when the editor closes and on QuilloScriptEnd; errors are ignored.
    void Abort();

    bool HasBreakpoint(int line) const;
    void ToggleBreakpoint(int line);
    // Clears lines 1 to lineCount.
    void ClearBreakpoints(int lineCount);

    // The value the popup and the tooltip show for a word while paused: the
    // debugger's text of the routine's variable or parameter, else of the
    // global; "(empty)" for an empty string or an unknown name.
    QString ValueText(const QString& word) const;

    enum class LineColour {
        Normal,
        BreakpointAtExecution, // red text on white
        Breakpoint,            // white text on red
        Execution              // white text on blue
    };
    LineColour ColourOf(int line) const;

signals:
    // The debug controls are entered (true) or restored (false).
    void controlsChanged(bool debugRun);
    // DebugLine changed from one line to another (0 for none): repaint both.
    void debugLineChanged(int oldLine, int newLine);
    // The execution stopped at a line: make it visible and put the caret there.
    void stoppedAt(int line);
    // A breakpoint was set or cleared on a line.
    void breakpointChanged(int line);

private:
    enum class Start {
        Run,
        StepInto,
        StepOver
    };
    bool refused(const QStringList& lines) const;
    void start(Start how, const QStringList& lines);
    void setDebugLine(int line);
    void onIdle();

    script::ScriptRunner& m_runner;
    bool m_debugRun = false;
};

} // namespace quillo::authoring
