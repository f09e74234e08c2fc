// The debugger's commands and state (DebugSession.h).
#include "authoring/DebugSession.h"
#include "platform/NestedLoop.h"

#include "authoring/EditorRules.h"
#include "runhost/ScriptRunner.h"
#include "functions/ScriptText.h"

#include "platform/Prompts.h"

#include <QCoreApplication>

namespace quillo::authoring {

namespace {

// Breakpoints and positions of the editor's text carry the engine's main file name.
const std::string kMainFile = "Unnamed";

} // namespace

DebugSession::DebugSession(script::ScriptRunner& runner, QObject* parent) : QObject(parent), m_runner(runner)
{
    pascal::DebugEngine& d = m_runner.ScriptDebugger;
    // Line information moves the execution line only for the editor's main file; stops in other
    // files are ignored.
    const auto stopped = [this](pascal::DebugEngine&, const pascal::DebugPosition& p) {
        if (p.file != kMainFile)
            return;
        setDebugLine(p.row);
        emit stoppedAt(p.row);
    };
    d.OnLineInfo = stopped;
    d.OnIdle = [this](pascal::DebugEngine&) { onIdle(); };
    // The run is aborted only while debug controls are on, so a script ended outside a debug run
    // is left alone.
    connect(&m_runner, &script::ScriptRunner::scriptEnded, this, [this] {
        if (m_debugRun)
            Abort();
    });
}

// The callbacks capture this; they are cleared so the runner's engine cannot call into a destroyed
// session.
DebugSession::~DebugSession()
{
    pascal::DebugEngine& d = m_runner.ScriptDebugger;
    d.OnLineInfo = nullptr;
    d.OnIdle = nullptr;
}

bool DebugSession::running() const
{
    return m_runner.ScriptDebugger.Running();
}

bool DebugSession::paused() const
{
    return m_runner.ScriptDebugger.State() == pascal::DebugEngine::RunState::Paused;
}

void DebugSession::setDebugLine(int line)
{
    // An unchanged line sends no signal, so nothing is repainted.
    if (line == DebugLine)
        return;
    const int old = DebugLine;
    DebugLine = line;
    emit debugLineChanged(old, line);
}

void DebugSession::onIdle()
{
    // One turn of the event loop: windows, page loads and the commands go on.
    ProcessEventsNested(QEventLoop::WaitForMoreEvents);
    pascal::DebugEngine& d = m_runner.ScriptDebugger;
    // Run given while paused only set this flag; the resume happens here, with stepping turned off
    // and the execution line cleared.
    if (ResumeRequested) {
        ResumeRequested = false;
        d.SetStepping(false);
        d.Resume();
        setDebugLine(0);
    } else if (paused() && d.Position().file == kMainFile && DebugLine != d.Position().row) {
        // A nested pause (a page load) has ended: the outer one shows its line again.
        setDebugLine(d.Position().row);
    }
}

void DebugSession::Run(const QStringList& lines)
{
    if (refused(lines))
        return;
    if (running())
        ResumeRequested = true;
    else
        start(Start::Run, lines);
}

void DebugSession::StepInto(const QStringList& lines)
{
    if (refused(lines))
        return;
    if (!running()) {
        start(Start::StepInto, lines);
        return;
    }
    // Stepping is switched on before each step so that the engine stops again at the next line.
    m_runner.ScriptDebugger.SetStepping(true);
    m_runner.ScriptDebugger.StepInto();
}

void DebugSession::StepOver(const QStringList& lines)
{
    if (refused(lines))
        return;
    if (!running()) {
        start(Start::StepOver, lines);
        return;
    }
    m_runner.ScriptDebugger.SetStepping(true);
    m_runner.ScriptDebugger.StepOver();
}

bool DebugSession::refused(const QStringList& lines) const
{
    if (!LacksScriptEnd(lines))
        return false;
    prompts().showMessage(ScriptEndRequiredText(), MessageKind::Information);
    return true;
}

void DebugSession::start(Start how, const QStringList& lines)
{
    // A failed compile leaves the debug controls off and nothing runs.
    if (!m_runner.DebugCompile(lines))
        return;
    m_debugRun = true;
    emit controlsChanged(true);
    // Step Over as the first command stops before the first line, as Step Into does.
    m_runner.ScriptDebugger.SetStepping(how != Start::Run);
    m_runner.DebugExecute();
    setDebugLine(0);
}

void DebugSession::Abort()
{
    try {
        // The flags are cleared before DebugStop, so a scriptEnded emitted during the stop finds
        // m_debugRun false and does not call Abort again.
        m_debugRun = false;
        ResumeRequested = false;
        emit controlsChanged(false);
        setDebugLine(0);
        m_runner.DebugStop();
    } catch (...) {
    }
}

bool DebugSession::HasBreakpoint(int line) const
{
    return m_runner.ScriptDebugger.HasBreakpoint(kMainFile, line);
}

void DebugSession::ToggleBreakpoint(int line)
{
    pascal::DebugEngine& d = m_runner.ScriptDebugger;
    if (d.HasBreakpoint(kMainFile, line))
        d.ClearBreakpoint(kMainFile, line);
    else
        d.SetBreakpoint(kMainFile, line);
    emit breakpointChanged(line);
}

void DebugSession::ClearBreakpoints(int lineCount)
{
    // Only lines that have a breakpoint are cleared and signalled; breakpoints past lineCount
    // remain.
    for (int line = 1; line <= lineCount; ++line)
        if (HasBreakpoint(line)) {
            m_runner.ScriptDebugger.ClearBreakpoint(kMainFile, line);
            emit breakpointChanged(line);
        }
}

QString DebugSession::ValueText(const QString& word) const
{
    // The result is "(empty)" when the engine knows no value, and also when the trimmed text is
    // just two single quotes.
    QString value = QStringLiteral("(empty)");
    std::string text;
    if (m_runner.ScriptDebugger.ValueText(script::toScript(word.trimmed()), text)) {
        const QString shown = script::fromScript(text).trimmed();
        if (shown != QLatin1String("''"))
            value = shown;
    }
    return value;
}

DebugSession::LineColour DebugSession::ColourOf(int line) const
{
    const bool breakpoint = HasBreakpoint(line);
    // DebugLine 0 means no execution point, so no line gets the execution colour then.
    const bool execution = line == DebugLine && DebugLine > 0;
    // A line with a breakpoint at the execution point gets its own colour, ahead of either alone.
    if (breakpoint && execution)
        return LineColour::BreakpointAtExecution;
    if (breakpoint)
        return LineColour::Breakpoint;
    if (execution)
        return LineColour::Execution;
    return LineColour::Normal;
}

} // namespace quillo::authoring
