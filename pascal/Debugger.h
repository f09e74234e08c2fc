#pragma once

// The debugging engine: an Engine compiled with line events and the
// preprocessor, that pauses at breakpoints and steps, and shows variables.
// While paused it calls OnIdle again and again; the handler dispatches the
// host's events and may call ExecuteFunction (a nested call, which can be
// stepped like the outer one) or one of the commands below. Implemented in
// src/DebugEngine.cpp.

#include "pascal/Engine.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace pascal {

struct DebugPosition {
    std::string file;
    int pos = 0; // character offset in that file
    int row = 0;
    int col = 0;
};

class DebugEngine : public Engine {
public:
    enum class RunState {
        Idle,
        Running,
        Paused
    };

    DebugEngine();

    RunState State() const;
    // Start the main block / a routine; they hide Engine's to set up stepping.
    bool Execute();
    ScriptValue ExecuteFunction(const std::vector<ScriptValue>& args, std::string_view name);

    // Pause at the first statement (true) or run until a breakpoint (false)
    // when Execute or ExecuteFunction starts from idle.
    void SetStepping(bool on) { stepping_ = on; }
    bool Stepping() const { return stepping_; }

    // Commands for the paused script, called from the idle handler; they
    // return at once and the script continues when the handler returns.
    void StepInto();
    void StepOver();
    void Resume();
    // Engine::Stop ends the script, paused or running, from any thread.

    // Breakpoints by file name (as in DebugPosition::file) and 1-based row.
    bool HasBreakpoint(const std::string& file, int row) const;
    void SetBreakpoint(const std::string& file, int row);
    void ClearBreakpoint(const std::string& file, int row);
    void ClearBreakpoints();

    // While paused: the text form of a variable of the current routine, or
    // of a global; false if no such name is visible.
    bool ValueText(const std::string& name, std::string& text) const;
    std::vector<std::string> LocalNames() const; // parameters and variables of the current routine
    std::vector<std::string> GlobalNames() const;
    // The position the script is paused at.
    const DebugPosition& Position() const { return where_; }

    std::function<void(DebugEngine&)> OnIdle;
    std::function<void(DebugEngine&, const DebugPosition&)> OnLineInfo;      // each pause
    std::function<void(DebugEngine&, const DebugPosition&)> OnBreakpointHit; // a pause at a breakpoint

private:
    enum class Mode {
        Free,
        Into,
        Over
    };
    void lineEvent(const LineEvent& ev);
    void pause(const LineEvent& ev, bool atBreakpoint);

    int pauses_ = 0; // nested pauses in progress
    bool stepping_ = false;
    Mode mode_ = Mode::Free;
    size_t overDepth_ = 0;
    bool* resumed_ = nullptr; // of the innermost pause
    std::set<std::pair<std::string, int>> breakpoints_;
    DebugPosition where_;
    struct LastLine {
        int row = 0;
        size_t depth = 0;
        int procNo = -1;
        int pc = -1;
        std::string file;
    } last_; // of the previous line event
};

} // namespace pascal
