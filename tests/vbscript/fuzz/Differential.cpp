#include "tests/vbscript/fuzz/Differential.h"

#include "vbscript/src/FastPaths.h"
#include "vbscript/Engine.h"

#include <cstdio>

namespace vbscript_fuzz {

namespace {

constexpr uint64_t kStepBudget = 20000;
// A few doublings of a string reach it: a run stays short under the sanitizers.
constexpr size_t kMemoryBudget = size_t(64) << 20;
constexpr int kCallDepth = 200;

// WScript.Echo as wscript formats its arguments.
class Echo : public vbscript::Object {
public:
    std::string typeName() const override { return "Object"; }
    bool call(std::string_view name, vbscript::Args& args, vbscript::Variant&) override
    {
        if (!vbscript::sameName(name, "Echo"))
            return false;
        for (size_t i = 0; i < args.size(); ++i)
            out += (i ? " " : "") + (args[i].isNull() ? std::string("Null") : args[i].toString());
        out += "\n";
        return true;
    }
    std::string out;
};

// One run: its outcome, output and error; with counted, the statements it ran
// (the hook called at each one).
std::string runOnce(std::string_view source, bool fast, bool counted)
{
    vbscript::setFastPaths(fast);
    auto echo = std::make_shared<Echo>();
    std::string text;
    {
        vbscript::Engine engine;
        vbscript::setFastPaths(true);
        engine.addObject("WScript", echo);
        engine.setStepLimit(kStepBudget);
        engine.setMemoryLimit(kMemoryBudget);
        // Deep enough for any script, shallow enough that the limit, not the
        // thread's stack (whose use differs by engine and build), ends a recursion.
        engine.setMaxCallDepth(kCallDepth);
        uint64_t steps = 0;
        if (counted)
            engine.setStepHook(
                [&] {
                    ++steps;
                    return true;
                },
                1);
        const vbscript::Outcome outcome = engine.execute(source);
        text = "outcome " + std::to_string(int(outcome));
        if (counted)
            text += ", " + std::to_string(steps) + " statements";
        text += "\n";
        if (outcome == vbscript::Outcome::Error) {
            const vbscript::ScriptError& e = engine.error();
            text += "error (" + std::to_string(e.line) + ", " + std::to_string(e.column) + ") " + e.message() + "\n";
        }
    }
    // After the engine: Class_Terminate of objects it still held may echo.
    return text + echo->out;
}

} // namespace

std::string differences(std::string_view source, int* outcome)
{
    std::string report;
    for (const bool counted : {false, true}) {
        const std::string general = runOnce(source, false, counted);
        if (outcome)
            *outcome = general[8] - '0';
        const std::string fast = runOnce(source, true, counted);
        if (general != fast)
            report += "--- general code\n" + general + "--- fast paths\n" + fast;
    }
    return report;
}

int runForTiming(const std::string& source, bool fast)
{
    class Print : public vbscript::Object {
    public:
        std::string typeName() const override { return "Object"; }
        bool call(std::string_view name, vbscript::Args& args, vbscript::Variant&) override
        {
            if (!vbscript::sameName(name, "Echo"))
                return false;
            std::string line;
            for (size_t i = 0; i < args.size(); ++i)
                line += (i ? " " : "") + (args[i].isNull() ? std::string("Null") : args[i].toString());
            std::printf("%s\n", line.c_str());
            return true;
        }
    };
    vbscript::setFastPaths(fast);
    vbscript::Engine engine;
    vbscript::setFastPaths(true);
    engine.addObject("WScript", std::make_shared<Print>());
    if (engine.execute(source) == vbscript::Outcome::Error) {
        std::fprintf(stderr, "%s\n", engine.error().message().c_str());
        return 1;
    }
    return 0;
}

} // namespace vbscript_fuzz
