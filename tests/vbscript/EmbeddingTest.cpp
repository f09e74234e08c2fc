// The embedding interface: named objects with properties, errors with their
// positions, and stopping a script that does not end.

#include "EngineChoice.h"
#include "vbscript/Engine.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using vbscript::Args;
using vbscript::Engine;
using vbscript::Outcome;
using vbscript::Variant;

// A host object with one property and one method, names case-insensitive.
class Counter : public vbscript::Object {
public:
    std::string typeName() const override { return "Counter"; }
    bool call(std::string_view name, Args& args, Variant& result) override
    {
        if (vbscript::sameName(name, "Value")) {
            result = Variant::integer(value);
            return true;
        }
        if (vbscript::sameName(name, "Add")) {
            if (args.size() != 1)
                throw vbscript::ScriptError(450, vbscript::errorDescription(450));
            value += args[0].toLong();
            return true;
        }
        return false;
    }
    bool put(std::string_view name, Args&, const Variant& v) override
    {
        if (!vbscript::sameName(name, "value"))
            return false;
        value = v.toLong();
        return true;
    }
    int64_t value = 0;
};

// Every test runs under the tree walker and the compiled engine.
class VbscriptEmbedding : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { vbscript::setCompiledEngine(GetParam()); }
    void TearDown() override { vbscript::setCompiledEngine(false); }
};

TEST_P(VbscriptEmbedding, NamedObjectsAreReachedCaseInsensitively)
{
    auto counter = std::make_shared<Counter>();
    Engine engine;
    engine.addObject("Counter", counter);
    ASSERT_EQ(engine.execute("COUNTER.value = 5\ncounter.ADD 3\nCounter.Add Counter.Value * 2\n"), Outcome::Finished)
        << engine.error().message();
    EXPECT_EQ(counter->value, 24);
}

TEST_P(VbscriptEmbedding, ErrorsCarryNumberPositionAndDescription)
{
    struct Case {
        const char* source;
        int number, line, column;
        bool compilation;
    };
    const Case cases[] = {
        {"Dim x\nx = 1\n    x = x / 0\n", 11, 3, 5, false},
        {"x = 1\nIf x Then\n", 1014, 3, 1, true},
        {"x = \"abc\n", 1033, 1, 5, true},
        {"Counter.Nope\n", 438, 1, 1, false},
        {"Dim a(2)\nSub S\n  a(3) = 1\nEnd Sub\nS\n", 9, 3, 3, false},
        {"x = 1 +\n", 1023, 1, 8, true},
        {"For i = 1 To 2\n", 1020, 2, 1, true},
    };
    for (const Case& c : cases) {
        Engine engine;
        engine.addObject("Counter", std::make_shared<Counter>());
        EXPECT_EQ(engine.execute(c.source), Outcome::Error) << c.source;
        const vbscript::ScriptError& e = engine.error();
        EXPECT_EQ(e.number, c.number) << c.source;
        EXPECT_EQ(e.line, c.line) << c.source;
        EXPECT_EQ(e.column, c.column) << c.source;
        EXPECT_EQ(e.compilation, c.compilation) << c.source;
        EXPECT_EQ(e.description, vbscript::errorDescription(c.number)) << c.source;
    }
}

TEST_P(VbscriptEmbedding, AnEndlessLoopStopsFromAnotherThread)
{
    // An empty loop, one whose statements run on the numeric path, and nested
    // loops that never leave their inner For.
    for (const char* source : {"Do\nLoop\n", "Dim x, a(1)\nDo While x >= 0\n  x = x + 1\n  a(x Mod 2) = x * 2\nLoop\n",
                               "Do\n  For i = 1 To 3\n    If i > 5 Then Exit Do\n    i = 1\n  Next\nLoop\n"}) {
        Engine engine;
        ASSERT_TRUE(engine.compile(source));
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            engine.stop();
        });
        EXPECT_EQ(engine.run(), Outcome::Stopped) << source;
        stopper.join();
    }
}

TEST_P(VbscriptEmbedding, StepHookAndLimitStopRunawayScripts)
{
    Engine limited;
    limited.setStepLimit(1000);
    EXPECT_EQ(limited.execute("While True\nx = x + 1\nWend\n"), Outcome::Stopped);

    Engine hooked;
    int calls = 0;
    hooked.setStepHook([&] { return ++calls < 3; }, 100);
    EXPECT_EQ(hooked.execute("Sub R\n  R\nEnd Sub\nDo : x = 1 : Loop\n"), Outcome::Stopped);
    EXPECT_EQ(calls, 3);

    // The limit counts every statement run, and one more for each loop iteration.
    const struct {
        const char* source;
        uint64_t statements;
    } counted[] = {
        {"n = 0\nFor i = 1 To 3\n  n = n + 1\n  If n > 1 Then n = n + 10\nNext\n", 13},
        {"k = 0\nDo\n  k = k + 1\n  If k = 3 Then Exit Do\nLoop\n", 11},
        {"j = 0\nDo While j < 2\n  j = j + 1\nLoop\n", 6},
        // Long enough for checkpoints to fall inside the loops' runs of statements.
        {"n = 0\nFor i = 1 To 1000\n  n = n + 1\n  m = n * 2\nNext\n", 3002},
        {"j = 0\nDo While j < 700\n  j = j + 1\n  If j Mod 3 = 0 Then k = k + 1\nLoop\n", 2335},
        // A statement in the middle of a run that is not whole numbers, then no longer tried as such.
        {"y = 0.5\nFor i = 1 To 400\n  n = n + 1\n  y = y + 1\n  m = n\nNext\n", 1602},
        // An insertion sort: branches that skip statements, an Exit Do, element reads at differences.
        {"Dim a(40)\nFor i = 0 To 40\n  a(i) = (i * 17) Mod 41\nNext\nFor i = 1 To 40\n  v = a(i)\n  j = i\n"
         "  Do While j >= 1\n    If a(j - 1) <= v Then Exit Do\n    a(j) = a(j - 1)\n    j = j - 1\n  Loop\n"
         "  a(j) = v\nNext\n",
         1961},
    };
    for (const auto& c : counted) {
        Engine exact, short_;
        exact.setStepLimit(c.statements);
        short_.setStepLimit(c.statements - 1);
        EXPECT_EQ(exact.execute(c.source), Outcome::Finished) << c.source;
        EXPECT_EQ(short_.execute(c.source), Outcome::Stopped) << c.source;
    }

    Engine deep; // unbounded recursion is the language's own error, not a crash
    EXPECT_EQ(deep.execute("Sub R\n  R\nEnd Sub\nR\n"), Outcome::Error);
    EXPECT_EQ(deep.error().number, 28);
}

} // namespace

// A compiled program run again starts from fresh variables each time: loops
// compiled in the first run must not keep the first run's variables.
TEST_P(VbscriptEmbedding, AProgramRunTwiceUsesEachRunsVariables)
{
    auto counter = std::make_shared<Counter>();
    Engine engine;
    engine.addObject("Counter", counter);
    ASSERT_TRUE(engine.compile("Dim s, i, a(3)\nFor i = 1 To 10\n  s = s + i\n  a(i Mod 4) = s\nNext\n"
                               "Counter.Add s + a(2)\n"))
        << engine.error().message();
    for (int64_t expected : {110, 220}) {
        ASSERT_EQ(engine.run(), Outcome::Finished) << engine.error().message();
        EXPECT_EQ(counter->value, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, VbscriptEmbedding, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "compiled" : "tree"; });
