/*
 * Feeds fuzzer bytes to the Pascal engine as a script split at each newline byte, with three
 * native routines registered at compile time. A line-event counter stops the engine after 20000
 * events, so endless loops end, and it is reset before the second call. If compiling fails nothing
 * runs; otherwise the main block runs, then OnEvent is called with "x" and its script errors are
 * ignored.
 */
#include "FuzzOne.h"

#include "pascal/Engine.h"

#include <string>
#include <vector>

namespace pascal_fuzz {

namespace {
constexpr int kStepBudget = 20000;
}

void compileAndRun(const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') lines.emplace_back();
        else lines.back() += char(data[i]);
    }
    pascal::Engine e;
    e.Options().lineEvents = true;
    e.SetScript(std::move(lines));
    e.OnCompile = [](pascal::Engine& en) {
        en.AddFunction([](pascal::NativeCall&) {}, "procedure Writeln(s: string);");
        en.AddFunction([](pascal::NativeCall& c) { c.setInteger(0, c.integer(0) + 1); }, "procedure Bump(var n: Integer);");
        en.AddFunction([](pascal::NativeCall& c) { c.returnStr(c.str(0) + "!"); }, "function Shout(const s: string): string;");
    };
    int steps = 0;
    e.OnLine = [&steps](pascal::Engine& en, const pascal::LineEvent&) {
        if (++steps > kStepBudget) en.Stop();
    };
    if (!e.Compile()) return;
    e.Execute();
    // a routine of the loaded program called later, as a page load does
    steps = 0;
    try {
        e.ExecuteFunction({pascal::ScriptValue::string("x")}, "OnEvent");
    } catch (const pascal::ScriptError&) {
    }
}

} // namespace pascal_fuzz
