// The debugging engine (pascal/Debugger.h): pauses at line events for
// stepping and breakpoints, and the variables of the paused frame.

#include "pascal/Debugger.h"

#include "pascal/src/EngineImpl.h"
#include "pascal/src/ValueText.h"

#include <chrono>
#include <thread>

namespace pascal {

namespace {

// Restores the enclosing pause (or none) when a pause ends, also by a stop.
struct PauseScope {
    // Points the engine's resumed_ slot at this pause's own flag and counts the pause, so
    // StepInto, StepOver and Resume end only the innermost pause; a pause nested inside a function
    // run from OnIdle gets its own flag. The destructor puts back the enclosing pause's flag and
    // count, also when the wait is left by an exception.
    PauseScope(bool*& slot, bool* mine, int& count) : slot_(slot), saved_(slot), count_(count)
    {
        slot_ = mine;
        ++count_;
    }
    ~PauseScope()
    {
        slot_ = saved_;
        --count_;
    }
    bool*& slot_;
    bool* saved_;
    int& count_;
};

// Linear search by name without regard to case; lname must already be lowercased, and the first
// match wins.
const VarInfo* findVar(const std::vector<VarInfo>& vars, const std::string& lname)
{
    for (const auto& v : vars)
        if (lower(v.name) == lname)
            return &v;
    return nullptr;
}

} // namespace

// Line events are switched on so that compiled code reports each statement, and every line event
// goes to lineEvent; these are defaults that the host can still change through Options().
DebugEngine::DebugEngine()
{
    Options().lineEvents = true;
    Options().preprocess = true;
    Options().mainFileName = "Unnamed";
    OnLine = [this](Engine&, const LineEvent& ev) { lineEvent(ev); };
}

// Paused takes precedence over Running, because a pause holds the run inside a line event while
// the run is still active.
DebugEngine::RunState DebugEngine::State() const
{
    if (pauses_ > 0)
        return RunState::Paused;
    return Running() ? RunState::Running : RunState::Idle;
}

// Clears the remembered row so the first statement of a new run is never taken for a repeat of the
// last row of the previous run; with stepping_ set, the run pauses on its first line.
bool DebugEngine::Execute()
{
    last_ = {};
    mode_ = stepping_ ? Mode::Into : Mode::Free;
    return Engine::Execute();
}

// The Restore destructor puts the mode and StepOver depth back even if the call throws.
ScriptValue DebugEngine::ExecuteFunction(const std::vector<ScriptValue>& args, std::string_view name)
{
    // a call from the idle handler runs on its own terms, then the pause goes on
    Mode savedMode = mode_;
    size_t savedDepth = overDepth_;
    mode_ = stepping_ ? Mode::Into : Mode::Free;
    struct Restore {
        DebugEngine& d;
        Mode m;
        size_t depth;
        ~Restore()
        {
            d.mode_ = m;
            d.overDepth_ = depth;
        }
    } restore {*this, savedMode, savedDepth};
    return Engine::ExecuteFunction(args, name);
}

// While paused, setting the flag ends the wait loop in pause; when not paused, resumed_ is null
// and only the mode changes.
void DebugEngine::StepInto()
{
    mode_ = Mode::Into;
    if (resumed_)
        *resumed_ = true;
}

// Remembers the current frame depth; lineEvent then stops only at depth <= overDepth_. For
// example, paused at depth 2, lines of a routine called at depth 3 run through, but the next line
// back at depth 2, or at depth 1 after a return, stops.
void DebugEngine::StepOver()
{
    mode_ = Mode::Over;
    overDepth_ = impl().vm->frames().size();
    if (resumed_)
        *resumed_ = true;
}

void DebugEngine::Resume()
{
    mode_ = Mode::Free;
    if (resumed_)
        *resumed_ = true;
}

// Breakpoints are keyed by lowercased file name and row, so file names match without regard to
// case.
bool DebugEngine::HasBreakpoint(const std::string& file, int row) const
{
    return breakpoints_.count({lower(file), row}) > 0;
}
void DebugEngine::SetBreakpoint(const std::string& file, int row)
{
    breakpoints_.insert({lower(file), row});
}
void DebugEngine::ClearBreakpoint(const std::string& file, int row)
{
    breakpoints_.erase({lower(file), row});
}
void DebugEngine::ClearBreakpoints()
{
    breakpoints_.clear();
}

void DebugEngine::lineEvent(const LineEvent& ev)
{
    // statements following one another on one row pause once, on the first;
    // a loop coming back to the row pauses again
    size_t depth = impl().vm->frames().size();
    // A later statement on the same row has a higher pc; a loop jumping back has a lower or equal
    // pc, so it is not treated as the same row and pauses again.
    bool sameRow = ev.row == last_.row && depth == last_.depth && ev.procNo == last_.procNo &&
                   ev.bytecodePos > last_.pc && ev.file == last_.file;
    last_.row = ev.row;
    last_.depth = depth;
    last_.procNo = ev.procNo;
    last_.pc = ev.bytecodePos;
    if (!sameRow)
        last_.file = ev.file;
    if (sameRow)
        return;
    // Checking for an empty set first avoids lowercasing the file name on every event when no
    // breakpoints exist.
    bool atBreakpoint = !breakpoints_.empty() && breakpoints_.count({lower(ev.file), ev.row}) > 0;
    bool stop = atBreakpoint;
    // Into stops on every new row, Over stops at or above the remembered depth, and Free stops
    // only at breakpoints.
    if (mode_ == Mode::Into)
        stop = true;
    else if (mode_ == Mode::Over && depth <= overDepth_)
        stop = true;
    if (stop)
        pause(ev, atBreakpoint);
    last_ = {ev.row, depth, ev.procNo, ev.bytecodePos, std::string(ev.file)}; // a nested call may have run meanwhile
}

// Blocks the running script inside its own line event until a step or resume call sets the flag or
// stopFlag is raised, calling OnIdle in a loop or sleeping 5 ms per turn when no handler is set.
void DebugEngine::pause(const LineEvent& ev, bool atBreakpoint)
{
    auto& vm = *impl().vm;
    bool resumed = false;
    PauseScope scope(resumed_, &resumed, pauses_);
    // the enclosing pause's place is shown again when this one ends
    struct Place {
        DebugPosition& where;
        DebugPosition saved;
        ~Place() { where = std::move(saved); }
    } place {where_, where_};
    where_ = {std::string(ev.file), ev.charPos, ev.row, ev.col};
    DebugPosition here = where_;
    if (OnLineInfo)
        OnLineInfo(*this, here);
    if (atBreakpoint && OnBreakpointHit)
        OnBreakpointHit(*this, here);
    while (!resumed && !vm.stopFlag.load(std::memory_order_relaxed)) {
        if (OnIdle)
            OnIdle(*this);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Looks only at the innermost frame while paused. Locals are searched before globals, so they hide
// them; "Result" and the routine's own name both read slot 0, and a by-reference slot is followed
// to the variable it points to. Frames of routine 0 are searched only among the globals.
bool DebugEngine::ValueText(const std::string& name, std::string& text) const
{
    const auto& d = impl();
    if (pauses_ == 0 || !d.prog)
        return false;
    const auto& frames = d.vm->frames();
    if (frames.empty())
        return false;
    const CallFrame& fr = frames.back();
    std::string l = lower(name);
    if (fr.fn->index != 0) {
        if (fr.fn->sig.result && (l == "result" || l == lower(fr.fn->name))) {
            text = valueText(fr.fn->sig.result, fr.base[0]);
            return true;
        }
        if (const VarInfo* v = findVar(fr.fn->vars, l)) {
            const Value& slot = fr.base[v->slot];
            text = valueText(v->type, v->byRef ? *slot.ref : slot);
            return true;
        }
    }
    if (const VarInfo* v = findVar(d.prog->globals, l)) {
        text = valueText(v->type, d.vm->globals()[v->slot]);
        return true;
    }
    return false;
}

// Empty when not paused or when the innermost frame is routine 0.
std::vector<std::string> DebugEngine::LocalNames() const
{
    const auto& d = impl();
    std::vector<std::string> names;
    if (pauses_ == 0 || d.vm->frames().empty())
        return names;
    const Function* fn = d.vm->frames().back().fn;
    if (fn->index == 0)
        return names;
    for (const auto& v : fn->vars)
        names.push_back(v.name);
    return names;
}

// Unlike LocalNames, this works whenever a program is compiled, paused or not.
std::vector<std::string> DebugEngine::GlobalNames() const
{
    const auto& d = impl();
    std::vector<std::string> names;
    if (!d.prog)
        return names;
    for (const auto& v : d.prog->globals)
        names.push_back(v.name);
    return names;
}

} // namespace pascal
