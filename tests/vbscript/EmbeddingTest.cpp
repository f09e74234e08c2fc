// The embedding interface: named objects with properties, errors with their
// positions, and stopping a script that does not end.

#include "vbscript/src/FastPaths.h"
#include "vbscript/Engine.h"

#include <gtest/gtest.h>

#include <pthread.h>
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

// Every test runs with the compiler's fast paths of statements and without them.
class VbscriptEmbedding : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { vbscript::setFastPaths(GetParam()); }
    void TearDown() override { vbscript::setFastPaths(true); }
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

// A stop that lands in Class_Terminate, whose errors the language ignores,
// still ends the run: the loop never gets to finish.
TEST_P(VbscriptEmbedding, AStopInsideClassTerminateEndsTheRun)
{
    const char* source = "Class T\n  Private Sub Class_Terminate\n    n = n + 1\n  End Sub\nEnd Class\n"
                         "For i = 1 To 100000\n  Set o = New T\nNext\n";
    // Three statements an iteration: one of these limits falls inside Class_Terminate.
    for (uint64_t limit = 1000; limit < 1003; ++limit) {
        Engine engine;
        engine.setStepLimit(limit);
        EXPECT_EQ(engine.execute(source), Outcome::Stopped) << limit;
    }
    Engine hooked;
    int calls = 0;
    hooked.setStepHook([&] { return ++calls < 400; }, 1);
    EXPECT_EQ(hooked.execute(source), Outcome::Stopped);
}

// Runs a script on a thread of its own with a stack of `stackBytes`.
Outcome runWithStack(Engine& engine, const char* source, size_t stackBytes)
{
    struct Job {
        Engine& engine;
        const char* source;
        Outcome outcome = Outcome::Finished;
    } job {engine, source};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stackBytes);
    pthread_t thread;
    const int made = pthread_create(
        &thread, &attr,
        [](void* p) -> void* {
            auto* j = static_cast<Job*>(p);
            j->outcome = j->engine.execute(j->source);
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(made, 0);
    if (made == 0)
        pthread_join(thread, nullptr);
    return job.outcome;
}

TEST_P(VbscriptEmbedding, RunawayNestingIsOutOfStackSpaceOnAnyStack)
{
    // Code that runs itself through Execute, ExecuteGlobal or Eval nests as
    // calls do; with no call depth limit to speak of, the stack guard ends it
    // on a small stack as on a large one.
    const char* sources[] = {
        "c = \"Execute c\": Execute c\n",       "c = \"ExecuteGlobal c\": ExecuteGlobal c\n",
        "c = \"x = Eval(c)\": x = Eval(c)\n",   "Function F(n)\n  F = F(n + 1) + 1\nEnd Function\nF 1\n",
        "Sub R\n  Execute \"R\"\nEnd Sub\nR\n",
    };
    for (const char* source : sources) {
        Engine bounded;
        EXPECT_EQ(bounded.execute(source), Outcome::Error) << source;
        EXPECT_EQ(bounded.error().number, 28) << source;
        for (size_t stack : {size_t(256) << 10, size_t(2) << 20, size_t(8) << 20}) {
            Engine engine;
            engine.setMaxCallDepth(100'000'000);
            EXPECT_EQ(runWithStack(engine, source, stack), Outcome::Error) << source << " stack " << stack;
            EXPECT_EQ(engine.error().number, 28) << source << " stack " << stack;
        }
    }
}

TEST_P(VbscriptEmbedding, MemoryHasALimit)
{
    const size_t limit = size_t(64) << 20;
    const struct {
        const char* source;
        int line;
    } outOfMemory[] = {
        {"s = \"ab\"\nDo\n  s = s & s\nLoop\n", 3},
        {"Dim a(200)\ns = Space(1000000)\nFor i = 0 To 200\n  a(i) = s & i\nNext\n", 4},
        {"ReDim a(0)\nFor i = 1 To 200\n  ReDim Preserve a(i)\n  a(i) = Split(Space(100000), \" \")\nNext\n", 4},
        {"Dim a(200)\nFor i = 0 To 200\n  a(i) = String(1000000, \"x\")\nNext\n", 3},
    };
    for (const auto& c : outOfMemory) {
        Engine engine;
        engine.setMemoryLimit(limit);
        EXPECT_EQ(engine.execute(c.source), Outcome::Error) << c.source;
        EXPECT_EQ(engine.error().number, 7) << c.source;
        EXPECT_EQ(engine.error().line, c.line) << c.source;
        // The memory is the run's: the next one starts afresh.
        EXPECT_EQ(engine.execute("s = Space(1000000) & Space(1000000)\n"), Outcome::Finished)
            << engine.error().message();
    }
    // The script may handle the error, and goes on with what it has.
    auto counter = std::make_shared<Counter>();
    Engine handled;
    handled.setMemoryLimit(limit);
    handled.addObject("Counter", counter);
    EXPECT_EQ(handled.execute("On Error Resume Next\nDim a(200)\nFor i = 0 To 200\n  a(i) = Space(1000000) & i\n"
                              "  If Err.Number = 7 Then Exit For\nNext\nErase a\nCounter.Add Err.Number\n"
                              "Counter.Value = Counter.Value * 100 + Len(Space(1000000) & \"x\") Mod 7\n"),
              Outcome::Finished)
        << handled.error().message();
    EXPECT_EQ(counter->value, 700 + 1000001 % 7);
}

// Memory that grows by small strings is looked at by the checkpoints; a script
// that goes on after "Out of memory" is still stopped by its step limit (the
// loop ends by itself, far past the limit, when the checkpoints stop).
TEST_P(VbscriptEmbedding, TheStepLimitHoldsAfterAnOutOfMemoryErrorAtACheckpoint)
{
    auto counter = std::make_shared<Counter>();
    Engine engine;
    engine.setMemoryLimit(size_t(2) << 20);
    engine.setStepLimit(400000);
    engine.addObject("Counter", counter);
    EXPECT_EQ(engine.execute("On Error Resume Next\nReDim a(99999)\nFor i = 1 To 1000000\n"
                             "  a(i Mod 100000) = String(40, \"x\") & i\n"
                             "  If Err.Number = 7 Then Counter.Value = 7\nNext\n"),
              Outcome::Stopped)
        << engine.error().message();
    EXPECT_EQ(counter->value, 7);
}

// A host member that asks the engine running it to stop.
class Stopper : public vbscript::Object {
public:
    explicit Stopper(Engine& e) : engine(e) { }
    std::string typeName() const override { return "Stopper"; }
    bool call(std::string_view name, Args&, Variant& result) override
    {
        if (!vbscript::sameName(name, "Stop"))
            return false;
        engine.stop();
        result = Variant::string("x");
        return true;
    }
    bool put(std::string_view, Args&, const Variant&) override { return false; }
    Engine& engine;
};

TEST_P(VbscriptEmbedding, AStopEndsTheRunInsideALongStatement)
{
    // The stop comes while one statement makes and copies large strings: the
    // run ends there, before the statement's end.
    auto counter = std::make_shared<Counter>();
    Engine engine;
    engine.addObject("Counter", counter);
    engine.addObject("Stopper", std::make_shared<Stopper>(engine));
    EXPECT_EQ(engine.execute("Counter.Add Len(Stopper.Stop() & Space(50000000) & Space(50000000))\n"),
              Outcome::Stopped);
    EXPECT_EQ(counter->value, 0);
}

// A stop the script's own host call asks for ends the run before its next
// statement, whatever checkpoints the step hook or the step limit set.
TEST_P(VbscriptEmbedding, AStopEndsTheRunBeforeTheNextStatement)
{
    const struct {
        const char* source;
        int64_t counted;
    } cases[] = {
        {"For i = 1 To 100000\n  Counter.Add 1\n  If i = 7 Then Stopper.Stop\n  Counter.Add 100\nNext\n", 607},
        // Whole-number statements around the stop, a Do loop's own step after it.
        {"n = 0\nDo\n  n = n + 1\n  Counter.Value = n\n  If n = 3000 Then Stopper.Stop\nLoop\n", 3000},
        {"Sub S(k)\n  If k = 9 Then Stopper.Stop\n  Counter.Add 1\nEnd Sub\nFor i = 1 To 50000\n  S i\nNext\n", 8},
        // In a statement's middle the statement goes on: the run ends after it.
        {"For i = 1 To 100000\n  Counter.Add Len(Stopper.Stop() & \"ab\")\n  Counter.Add 100\nNext\n", 3},
    };
    for (const auto& c : cases)
        for (int setup = 0; setup < 3; ++setup) {
            auto counter = std::make_shared<Counter>();
            Engine engine;
            engine.addObject("Counter", counter);
            engine.addObject("Stopper", std::make_shared<Stopper>(engine));
            if (setup == 1)
                engine.setStepHook([] { return true; }, 1000);
            if (setup == 2)
                engine.setStepLimit(100000000);
            EXPECT_EQ(engine.execute(c.source), Outcome::Stopped) << c.source << setup;
            EXPECT_EQ(counter->value, c.counted) << c.source << setup;
        }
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
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "fast" : "general"; });
