/*
 * Wraps a pascal::Engine for tests: its compile event registers Writeln, which appends each line
 * plus a newline to out, then calls registerMore for extra natives. compile splits the source into
 * lines and compiles; run clears out, compiles, and executes only if compiling succeeded.
 */
#include "tests/pascal/EngineHarness.h"

#include <sstream>

namespace testing_pascal {

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l))
        lines.push_back(l);
    return lines;
}

Harness::Harness()
{
    engine.OnCompile = [this](pascal::Engine& e) {
        e.AddFunction([this](pascal::NativeCall& c) { out += c.str(0) + "\n"; }, "procedure Writeln(s: string);");
        if (registerMore)
            registerMore(e);
    };
}

bool Harness::compile(const std::string& source)
{
    engine.SetScript(splitLines(source));
    return engine.Compile();
}

bool Harness::run(const std::string& source)
{
    out.clear();
    return compile(source) && engine.Execute();
}

std::string Harness::firstMessage() const
{
    const auto& m = engine.CompilerMessages();
    return m.empty() ? std::string() : m.front().text;
}

} // namespace testing_pascal
