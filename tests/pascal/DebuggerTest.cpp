// The debugging engine: stepping, breakpoints, variable text, nested calls while paused.

#include "tests/pascal/EngineHarness.h"

#include "pascal/Debugger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <deque>
#include <map>
#include <functional>

using pascal::DebugEngine;
using testing_pascal::splitLines;

namespace {

// A debug engine driven by a queue of actions, one per pause; records every pause as "file:row".
struct Driver {
    // out collects what the script's Writeln prints, pauses gets "file:row" for each pause, and
    // actions holds what to do at each coming pause.
    DebugEngine engine;
    std::string out;
    std::vector<std::string> pauses;
    std::deque<std::function<void(DebugEngine&)>> actions;

    Driver()
    {
        // Writeln is given to each compiled script as a native routine that appends a line to out.
        engine.OnCompile = [this](pascal::Engine& e) {
            e.AddFunction([this](pascal::NativeCall& c) { out += c.str(0) + "\n"; }, "procedure Writeln(s: string);");
        };
        engine.OnLineInfo = [this](DebugEngine&, const pascal::DebugPosition& p) {
            pauses.push_back(p.file + ":" + std::to_string(p.row));
        };
        // Called while the engine is paused: each call takes the next queued action, and with none
        // left the run resumes. So a test queues only the pauses it cares about.
        engine.OnIdle = [this](DebugEngine& e) {
            if (actions.empty()) {
                e.Resume();
                return;
            }
            auto a = std::move(actions.front());
            actions.pop_front();
            a(e);
        };
    }
    bool run(const std::string& src)
    {
        engine.SetScript(splitLines(src));
        if (!engine.Compile())
            return false;
        // Returns false if the script fails to compile or Execute reports failure.
        return engine.Execute();
    }
    // Queues n copies of one command; copies the run does not consume just stay queued.
    void repeat(int n, void (DebugEngine::*cmd)())
    {
        for (int i = 0; i < n; ++i)
            actions.push_back([cmd](DebugEngine& e) { (e.*cmd)(); });
    }
};

// G goes 1, then 1 + 3 = 4, then 4 * 2 = 8, so a full run prints "8".
const char* kProgram = "program P;\n"                   // 1
                       "var G: Integer;\n"              // 2
                       "procedure Inner(n: Integer);\n" // 3
                       "begin\n"                        // 4
                       "  G := G + n;\n"                // 5
                       "  G := G * 2;\n"                // 6
                       "end;\n"                         // 7
                       "begin\n"                        // 8
                       "  G := 1;\n"                    // 9
                       "  Inner(3);\n"                  // 10
                       "  Writeln(IntToStr(G));\n"      // 11
                       "end.\n";                        // 12

TEST(Debugger, StepIntoAndOverVisitTheExpectedRows)
{
    struct Case {
        const char* name;
        void (DebugEngine::*cmd)();
        std::vector<std::string> pauses;
    };
    // Step into also visits Inner's rows 5 and 6, while step over runs the call on row 10 without
    // pausing inside. "Unnamed" is the file name of a script given by SetScript.
    const Case cases[] = {
        {"into", &DebugEngine::StepInto, {"Unnamed:9", "Unnamed:10", "Unnamed:5", "Unnamed:6", "Unnamed:11"}},
        {"over", &DebugEngine::StepOver, {"Unnamed:9", "Unnamed:10", "Unnamed:11"}},
    };
    for (const auto& c : cases) {
        Driver d;
        d.engine.SetStepping(true);
        d.repeat(10, c.cmd);
        EXPECT_TRUE(d.run(kProgram)) << c.name;
        EXPECT_EQ(d.pauses, c.pauses) << c.name;
        EXPECT_EQ(d.out, "8\n") << c.name;
        EXPECT_EQ(d.engine.State(), DebugEngine::RunState::Idle);
    }
}

TEST(Debugger, StepOverInsideARoutineReturnsToTheCaller)
{
    Driver d;
    // Paused at row 6 inside Inner, step over finishes the routine and next pauses at the caller's
    // row 11.
    d.engine.SetBreakpoint("Unnamed", 6);
    d.repeat(5, &DebugEngine::StepOver);
    EXPECT_TRUE(d.run(kProgram));
    EXPECT_EQ(d.pauses, (std::vector<std::string> {"Unnamed:6", "Unnamed:11"}));
}

TEST(Debugger, BreakpointsPauseAFreeRunAndCanBeCleared)
{
    Driver d;
    int hits = 0;
    d.engine.OnBreakpointHit = [&](DebugEngine&, const pascal::DebugPosition& p) {
        ++hits;
        // Column 5 is where the loop body G := G + i starts, after four blanks.
        EXPECT_EQ(p.col, 5);
    };
    d.engine.SetBreakpoint("unnamed", 5); // file names compare without case
    EXPECT_TRUE(d.engine.HasBreakpoint("Unnamed", 5));
    EXPECT_FALSE(d.engine.HasBreakpoint("Unnamed", 6));
    const char* loop =
        "program P;\nvar i, G: Integer;\nbegin\n  for i := 1 to 3 do\n    G := G + i;\n  Writeln(IntToStr(G));\nend.";
    EXPECT_TRUE(d.run(loop));
    // The body runs for i = 1, 2, 3: three hits, and G = 6.
    EXPECT_EQ(hits, 3);
    EXPECT_EQ(d.out, "6\n");
    d.engine.ClearBreakpoint("Unnamed", 5);
    EXPECT_FALSE(d.engine.HasBreakpoint("Unnamed", 5));
    d.pauses.clear();
    // Execute runs again without a new Compile; with the breakpoint cleared and stepping off,
    // nothing pauses.
    EXPECT_TRUE(d.engine.Execute());
    EXPECT_TRUE(d.pauses.empty());
    EXPECT_EQ(hits, 3);
}

TEST(Debugger, ValuesAndNamesWhilePaused)
{
    Driver d;
    std::map<std::string, std::string> seen;
    std::vector<std::string> locals, globals;
    // The pause comes before row 14 runs, so row 13's values are set but Rec, Arr, Col and Cs
    // still hold their defaults.
    d.engine.SetBreakpoint("Unnamed", 14);
    d.actions.push_back([&](DebugEngine& e) {
        for (const char* n :
             {"S", "Empty", "Q", "N", "R", "B", "Rec", "Arr", "Col", "Cs", "v", "Result", "Missing", "L"}) {
            std::string t;
            // A name not in scope, such as F's parameter v in the main block, makes ValueText
            // return false.
            seen[n] = e.ValueText(n, t) ? t : "<none>";
        }
        locals = e.LocalNames();
        globals = e.GlobalNames();
        e.Resume();
    });
    const char* src = "program P;\n"
                      "type TColor = (Red, Green, Blue);\n"
                      "  TRec = record Name: string; Age: Integer; end;\n"
                      "var S, Empty, Q: string; N: Integer; R: Double; B: Boolean; Rec: TRec;\n"
                      "  Arr: array[0..2] of Integer; Col: TColor; Cs: set of TColor;\n"
                      "function F(var v: Integer; const L: string): Integer;\n"
                      "var Loc: Integer;\n"
                      "begin\n"
                      "  Loc := 0;\n"
                      "  Result := v + Length(L) + Loc;\n"
                      "end;\n"
                      "begin\n"
                      "  S := 'abc'; Q := 'it''s'#13#10; N := -42; R := 2.5; B := True;\n"
                      "  Rec.Name := 'Ann'; Rec.Age := 7; Arr[1] := 5; Col := Green; Cs := [Red, Blue];\n"
                      "  N := F(N, S);\n"
                      "  Writeln(S + Empty + Q + FloatToStr(R) + IntToStr(N) + IntToStr(Rec.Age) + IntToStr(Arr[0]));\n"
                      "  if B and (Col = Green) and (Red in Cs) then Writeln('ok');\n"
                      "end.";
    // pause once in the main block (row 14) and once inside F (row 10)
    d.engine.SetBreakpoint("Unnamed", 10);
    // The second queued action serves the pause at row 10, which comes later, during the call F(N,
    // S) on row 15.
    std::map<std::string, std::string> inF;
    std::vector<std::string> fLocals;
    d.actions.push_back([&](DebugEngine& e) {
        for (const char* n : {"v", "L", "Loc", "Result", "S"}) {
            std::string t;
            inF[n] = e.ValueText(n, t) ? t : "<none>";
        }
        fLocals = e.LocalNames();
        EXPECT_EQ(e.Position().row, 10);
        e.Resume();
    });
    ASSERT_TRUE(d.run(src)) << d.engine.ExecError().text;
    EXPECT_EQ(seen["S"], "'abc'");
    EXPECT_EQ(seen["Empty"], "''");
    // Strings are shown in Pascal source form, with quotes doubled and control characters as
    // #13#10.
    EXPECT_EQ(seen["Q"], "'it''s'#13#10");
    EXPECT_EQ(seen["N"], "-42");
    EXPECT_EQ(seen["R"], "2.5");
    EXPECT_EQ(seen["B"], "True");
    EXPECT_EQ(seen["Rec"], "(Name: ''; Age: 0)"); // row 14 has not run yet
    EXPECT_EQ(seen["Arr"], "(0, 0, 0)");
    EXPECT_EQ(seen["Col"], "Red");
    EXPECT_EQ(seen["Cs"], "[]");
    EXPECT_EQ(seen["v"], "<none>");
    EXPECT_EQ(seen["Missing"], "<none>");
    // Globals come in declaration order, and the main block has no locals.
    EXPECT_EQ(globals, (std::vector<std::string> {"S", "Empty", "Q", "N", "R", "B", "Rec", "Arr", "Col", "Cs"}));
    EXPECT_TRUE(locals.empty());
    // Inside F, v is N = -42 and L is S = 'abc', and the global S is still visible.
    EXPECT_EQ(inF["v"], "-42");
    EXPECT_EQ(inF["L"], "'abc'");
    EXPECT_EQ(inF["Loc"], "0");
    EXPECT_EQ(inF["S"], "'abc'");
    for (const char* n : {"v", "L", "Loc"})
        EXPECT_NE(std::find(fLocals.begin(), fLocals.end(), n), fLocals.end()) << n;
    // F returns -42 + 3 + 0 = -39, so the line joins abc, '', it's CR LF, 2.5, -39, 7 and Arr[0] =
    // 0.
    EXPECT_EQ(d.out, "abcit's\r\n2.5-3970\nok\n");
}

TEST(Debugger, RecordsAndArraysAfterAssignment)
{
    Driver d;
    std::string rec, arr, dyn;
    d.engine.SetBreakpoint("Unnamed", 8);
    d.actions.push_back([&](DebugEngine& e) {
        e.ValueText("Rec", rec);
        e.ValueText("Arr", arr);
        e.ValueText("Dyn", dyn);
        e.Resume();
    });
    ASSERT_TRUE(
        d.run("program P;\ntype TRec = record Name: string; Tags: array[1..2] of string; end;\n"
              "var Rec: TRec; Arr: array[1..3] of Boolean; Dyn: array of Double;\nbegin\n"
              "  Rec.Name := 'x'; Rec.Tags[2] := 'y';\n  Arr[3] := True;\n  SetLength(Dyn, 2); Dyn[0] := 0.25;\n"
              "  Writeln(Rec.Name);\nend."));
    // A record field that is an array is shown nested, with its unset element as ''.
    EXPECT_EQ(rec, "(Name: 'x'; Tags: ('', 'y'))");
    EXPECT_EQ(arr, "(False, False, True)");
    // A dynamic array shows its current two elements, the unset one as 0.
    EXPECT_EQ(dyn, "(0.25, 0)");
}

TEST(Debugger, NestedCallWhilePausedCanBeSteppedAndSharesGlobals)
{
    Driver d;
    d.engine.SetStepping(true);
    const char* src = "program P;\n"
                      "var Loads: Integer;\n"
                      "procedure OnDocumentComplete(const Url: string);\n"
                      "begin\n"
                      "  Loads := Loads + 1;\n"
                      "  Writeln('loaded ' + Url);\n"
                      "end;\n"
                      "begin\n"
                      "  Loads := 10;\n"
                      "  Writeln(IntToStr(Loads));\n"
                      "end.";
    std::string afterNested;
    // paused at row 9: run it, then at row 10 a page load arrives
    d.actions.push_back([](DebugEngine& e) { e.StepOver(); });
    // While the main run is paused at row 10, a routine is called. Its rows 5 and 6 pause too, and
    // those pauses are served by the next two queued actions while this action is still running.
    d.actions.push_back([&](DebugEngine& e) {
        EXPECT_EQ(e.State(), DebugEngine::RunState::Paused);
        e.ExecuteFunction({pascal::ScriptValue::string("http://127.0.0.1/")}, "OnDocumentComplete");
        // still paused at the outer place
        EXPECT_EQ(e.Position().row, 10);
        // The nested call ran Loads := Loads + 1 on the same globals, so Loads is 11 before the
        // outer run goes on.
        e.ValueText("Loads", afterNested);
    });
    d.actions.push_back([](DebugEngine& e) { e.StepOver(); }); // nested, row 5
    d.actions.push_back([](DebugEngine& e) { e.StepOver(); }); // nested, row 6
    d.actions.push_back([](DebugEngine& e) { e.Resume(); });   // outer, row 10
    EXPECT_TRUE(d.run(src));
    // This action returned without resuming, so the last queued Resume serves the same row 10
    // pause, which is recorded only once.
    EXPECT_EQ(d.pauses, (std::vector<std::string> {"Unnamed:9", "Unnamed:10", "Unnamed:5", "Unnamed:6"}));
    EXPECT_EQ(afterNested, "11");
    EXPECT_EQ(d.out, "loaded http://127.0.0.1/\n11\n");
}

TEST(Debugger, StopWhilePausedEndsTheRun)
{
    Driver d;
    d.engine.SetStepping(true);
    d.actions.push_back([](DebugEngine& e) { e.StepOver(); });
    // The stop comes at the second pause, row 10, before anything is printed.
    d.actions.push_back([](DebugEngine& e) { e.Stop(); });
    EXPECT_FALSE(d.run(kProgram));
    EXPECT_EQ(d.engine.ExecError().text, "Script stopped");
    EXPECT_EQ(d.pauses.size(), 2u);
    EXPECT_EQ(d.out, "");
    EXPECT_EQ(d.engine.State(), DebugEngine::RunState::Idle);
    // the next run starts afresh
    d.actions.clear();
    d.engine.SetStepping(false);
    d.pauses.clear();
    // With stepping off and the queue empty, the rerun goes through without pauses and prints 8.
    EXPECT_TRUE(d.engine.Execute());
    EXPECT_EQ(d.out, "8\n");
}

TEST(Debugger, StopFromAnotherThreadEndsAPauseWithoutIdleHandler)
{
    DebugEngine e;
    // The flag is atomic because it is set on the running thread and read on the stopper thread.
    std::atomic<bool> paused {false};
    e.SetStepping(true);
    // No OnIdle is set, so the pause ends only through the stopper thread's Stop, and Execute then
    // reports failure.
    e.OnLineInfo = [&](DebugEngine&, const pascal::DebugPosition&) { paused = true; };
    e.SetScript(splitLines("program P;\nvar i: Integer;\nbegin\n  i := 1;\nend."));
    ASSERT_TRUE(e.Compile());
    std::thread stopper([&] {
        while (!paused)
            std::this_thread::yield();
        EXPECT_EQ(e.State(), DebugEngine::RunState::Paused);
        e.Stop();
    });
    EXPECT_FALSE(e.Execute());
    stopper.join();
    EXPECT_EQ(e.ExecError().text, "Script stopped");
}

TEST(Debugger, DirectivesWorkOnlyInTheDebugEngine)
{
    const char* src =
        "program P;\n{$DEFINE A}\nbegin\n{$IFDEF A}\n  Writeln('a');\n{$ELSE}\n  Writeln('not a');\n{$ENDIF}\nend.";
    Driver d;
    EXPECT_TRUE(d.run(src));
    EXPECT_EQ(d.out, "a\n");
    testing_pascal::Harness h;
    EXPECT_TRUE(h.run(src));
    // The debug engine evaluates $DEFINE and $IFDEF, so only one branch runs. The normal engine
    // skips them like comments and runs both Writelns.
    EXPECT_EQ(h.out, "a\nnot a\n"); // the normal engine reads directives as comments
}

} // namespace
