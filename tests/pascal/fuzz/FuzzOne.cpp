/*
 * Feeds one fuzz input, split into lines, to the script engine twice: first the plain engine, then
 * the debugging engine with stepping on. Both runs register the same three native routines when
 * compiling and cap their work by counting events in a captured local, calling Stop once the count
 * passes the budget. After the main program, each run also calls a script routine named OnEvent by
 * name. The plain run does this after Execute returns; the debug run does it from inside a pause.
 * A ScriptError from either call is caught and ignored, so it does not end the input.
 */
#include "tests/pascal/fuzz/FuzzOne.h"

#include "pascal/Debugger.h"

#include <string>
#include <vector>

namespace pascal_fuzz {

namespace {
// The plain run stops after 20000 line events. The debug run stops after 2000 pauses (kStepBudget
// / 10), because each pause also formats every visible variable.
constexpr int kStepBudget = 20000;

void registerNatives(pascal::Engine& en)
{
    // Writeln discards its text, Bump increments its var argument in place, and Shout returns its
    // argument with "!" appended. Together they cover a var parameter and a string result on the
    // native call path.
    en.AddFunction([](pascal::NativeCall&) {}, "procedure Writeln(s: string);");
    en.AddFunction([](pascal::NativeCall& c) { c.setInteger(0, c.integer(0) + 1); }, "procedure Bump(var n: Integer);");
    en.AddFunction([](pascal::NativeCall& c) { c.returnStr(c.str(0) + "!"); },
                   "function Shout(const s: string): string;");
}

std::vector<std::string> toLines(const uint8_t* data, size_t size)
{
    // Starts with one empty line, so empty input yields a single empty line and text after the
    // last '\n' forms the final line. Bytes are copied unchanged, so a '\r' before '\n' stays at
    // the end of its line.
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back() += char(data[i]);
    }
    return lines;
}

// The normal engine, stopped after a number of statements.
void plainRun(const uint8_t* data, size_t size)
{
    pascal::Engine e;
    // OnLine only fires with line events enabled; without this the step budget would never apply
    // and a looping script would hang the run.
    e.Options().lineEvents = true;
    e.SetScript(toLines(data, size));
    e.OnCompile = registerNatives;
    int steps = 0;
    e.OnLine = [&steps](pascal::Engine& en, const pascal::LineEvent&) {
        if (++steps > kStepBudget)
            en.Stop();
    };
    if (!e.Compile())
        return;
    e.Execute();
    // a routine of the loaded program called later, as a page load does
    steps = 0;
    try {
        e.ExecuteFunction({pascal::ScriptValue::string("x")}, "OnEvent");
    } catch (const pascal::ScriptError&) {
    }
}

// The debugging engine with directives: every statement pauses, shows all
// variables, and steps on; one pause calls into the program (nested).
void debugRun(const uint8_t* data, size_t size)
{
    pascal::DebugEngine e;
    // Only "a.inc" resolves. Its text defines OnEvent only under {$IFDEF Y}, so the debug run can
    // reach that routine only through include and conditional directives in the input.
    e.Options().readInclude = [](const std::string& path, std::string& text) {
        if (path != "a.inc")
            return false;
        text = "{$IFDEF Y}procedure OnEvent(const s: string); begin Writeln(s); end;{$ENDIF}\n";
        return true;
    };
    e.SetScript(toLines(data, size));
    e.OnCompile = registerNatives;
    int steps = 0;
    bool nested = false;
    e.SetStepping(true);
    // Every pause reads the value text of all locals and globals, exercising value formatting at
    // every reachable program state.
    e.OnIdle = [&](pascal::DebugEngine& d) {
        std::string text;
        for (const auto& n : d.LocalNames())
            d.ValueText(n, text);
        for (const auto& n : d.GlobalNames())
            d.ValueText(n, text);
        if (++steps > kStepBudget / 10) {
            d.Stop();
            // Returning right after Stop keeps a step command from being issued on a stopped
            // engine.
            return;
        }
        // Only once, at the third pause, the program is re-entered while paused, which tests a
        // nested call inside a debug session.
        if (steps == 3 && !nested) {
            nested = true;
            try {
                d.ExecuteFunction({pascal::ScriptValue::string("x")}, "OnEvent");
            } catch (const pascal::ScriptError&) {
            }
        }
        // Odd pauses step into calls and even ones step over them, so both stepping paths are
        // exercised.
        if (steps % 2)
            d.StepInto();
        else
            d.StepOver();
    };
    if (!e.Compile())
        return;
    e.Execute();
}

} // namespace

void compileAndRun(const uint8_t* data, size_t size)
{
    // The same bytes go to both engines in turn; each run builds its own engine, so no state
    // carries from one to the other.
    plainRun(data, size);
    debugRun(data, size);
}

} // namespace pascal_fuzz
