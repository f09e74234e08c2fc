// The host-facing interface: natives, ExecuteFunction, re-entrancy, Stop, events.

#include "tests/pascal/EngineHarness.h"

#include "pascal/Strings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using testing_pascal::Harness;

// Natives are registered with a Pascal declaration, and the lambda reads its arguments by
// zero-based position in that declaration, so index 0 is s, 1 is n and 2 is loud.
TEST(Embedding, NativesReceiveValuesAndWriteVarParametersBack)
{
    Harness h;
    h.registerMore = [](pascal::Engine& e) {
        e.AddFunction(
            [](pascal::NativeCall& c) {
                std::string s;
                // A count of zero or less leaves s empty, so the result would be only "!" or "".
                for (int i = 0; i < c.integer(1); ++i)
                    s += c.str(0);
                // With ('ab', 3, True) the loop builds "ababab" and the native returns "ababab!",
                // the first expected output line.
                c.returnStr(c.boolean(2) ? s + "!" : s);
            },
            "function Rep(s: string; n: integer; loud: Boolean): string;");
        e.AddFunction(
            [](pascal::NativeCall& c) {
                // The set calls write back to var parameters, and the script's t, n and f see the
                // new values after the call: 'page' gets the first argument prepended, 4 becomes
                // 40 and False becomes True, so 'flag set' is written.
                c.setStr(1, c.str(0) + c.str(1));
                c.setInteger(2, c.integer(2) * 10);
                c.setBoolean(3, !c.boolean(3));
            },
            "procedure Mutate(sDomain: string; var sText: string; var n: integer; var flag: boolean);");
    };
    // If the run fails, the streamed text shows the first compiler message and the runtime error
    // text, so the failed assertion explains itself.
    ASSERT_TRUE(h.run(R"(program P;
var t: string; n: Integer; f: Boolean;
begin
  Writeln(Rep('ab', 3, True));
  t := 'page'; n := 4; f := False;
  Mutate('http://x/', t, n, f);
  Writeln(t + ' ' + IntToStr(n));
  if f then Writeln('flag set');
end.)")) << h.firstMessage()
         << h.engine.ExecError().text;
    EXPECT_EQ(h.out, "ababab!\nhttp://x/page 40\nflag set\n");
}

TEST(Embedding, NativeExceptionBecomesRuntimeErrorWithPosition)
{
    Harness h;
    h.registerMore = [](pascal::Engine& e) {
        // A std::runtime_error thrown by a native becomes a script runtime error whose text is the
        // exception's what().
        e.AddFunction([](pascal::NativeCall&) { throw std::runtime_error("disk full"); }, "procedure Save(s: string);");
    };
    // The call to Save is on row 4 after four spaces, so the error is expected at row 4, column 5,
    // where the statement starts, and 'after' is never written.
    EXPECT_FALSE(h.run("program P;\nbegin\n  Writeln('before');\n    Save('x');\n  Writeln('after');\nend."));
    EXPECT_EQ(h.out, "before\n");
    EXPECT_EQ(h.engine.ExecError().text, "disk full");
    EXPECT_EQ(h.engine.ExecError().row, 4);
    EXPECT_EQ(h.engine.ExecError().col, 5);
    // and the script can catch it like any exception
    ASSERT_TRUE(h.run(
        "program P;\nbegin\n  try Save('x') except on E: Exception do Writeln('caught ' + E.Message) end;\nend."));
    // run clears out first, so only the handler's line appears; E.Message carries the native's
    // exception text.
    EXPECT_EQ(h.out, "caught disk full\n");
}

TEST(Embedding, ExecuteFunctionAfterMainSharesGlobals)
{
    Harness h;
    // The main block only sets Count to 10; the two routines are called afterwards by the host and
    // see the globals the main block left behind.
    ASSERT_TRUE(h.run(R"(program P;
var Count: Integer; Log: string;
function OnDocumentComplete(URL: string): string;
begin
  Inc(Count);
  Log := Log + URL + ';';
  Result := IntToStr(Count) + ':' + Log;
end;
procedure Twice(n: Integer; s: string; b: Boolean);
begin
  if b then Writeln(s + IntToStr(n * 2));
end;
begin
  Count := 10;
end.)"));
    // Count starts at 10, so the first call increments it to 11 and returns "11:a;".
    EXPECT_EQ(h.engine.ExecuteFunction({pascal::ScriptValue::string("a")}, "OnDocumentComplete").asString(), "11:a;");
    // The name is matched without regard to case, and the call sees Count and Log as the previous
    // call left them, giving "12:a;b;".
    EXPECT_EQ(h.engine.ExecuteFunction({pascal::ScriptValue::string("b")}, "ondocumentcomplete").asString(), "12:a;b;");
    // Arguments are passed by position as ScriptValues whose kinds match the parameter list; 21
    // doubled after the prefix gives "n=42", and the upper-case name also resolves.
    h.engine.ExecuteFunction(
        {pascal::ScriptValue::integer(21), pascal::ScriptValue::string("n="), pascal::ScriptValue::boolean(true)},
        "TWICE");
    EXPECT_EQ(h.out, "n=42\n");
}

TEST(Embedding, ExecuteFunctionReportsTheFixedErrors)
{
    Harness h;
    ASSERT_TRUE(h.run("program P;\nprocedure Two(a, b: string);\nbegin\nend;\nbegin\nend."));
    struct Case {
        std::string name;
        size_t args;
        const char* text;
    };
    // Each case calls a routine by name with a number of string arguments; Two takes exactly two,
    // so three is too many and one is not enough, and a name that no routine has gives the
    // unknown-procedure text.
    for (const Case& c : {Case {"Missing", 0, "Unknown Procedure"}, Case {"Two", 3, "Too many parameters"},
                          Case {"Two", 1, "Not enough parameters"}}) {
        std::vector<pascal::ScriptValue> args(c.args, pascal::ScriptValue::string("x"));
        try {
            h.engine.ExecuteFunction(args, c.name);
            // Reached only if ExecuteFunction returned instead of throwing.
            ADD_FAILURE() << c.name << " did not fail";
        } catch (const pascal::ScriptError& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
    // With exactly two arguments and a lower-case name the same routine runs without error.
    EXPECT_NO_THROW(
        h.engine.ExecuteFunction({pascal::ScriptValue::string("a"), pascal::ScriptValue::string("b")}, "two"));
}

TEST(Embedding, ExecuteFunctionRaisesTheRuntimeErrorOfTheCall)
{
    Harness h;
    ASSERT_TRUE(
        h.run("program P;\nfunction Bad(n: Integer): Integer;\nbegin\n  Result := 10 div n;\nend;\nbegin\nend."));
    // 10 div 5 is 2, returned as the function's result.
    EXPECT_EQ(h.engine.ExecuteFunction({pascal::ScriptValue::integer(5)}, "Bad").asInteger(), 2);
    try {
        // Dividing by zero inside the called routine is thrown to the host as a ScriptError, not
        // reported only through ExecError.
        h.engine.ExecuteFunction({pascal::ScriptValue::integer(0)}, "Bad");
        ADD_FAILURE() << "no error";
    } catch (const pascal::ScriptError& e) {
        EXPECT_STREQ(e.what(), "Division by zero");
        // Row 4, column 3 is where the Result assignment starts, not the div operator; procNo is
        // expected to be 1 for Bad, and bytecodePos only to be non-negative.
        EXPECT_EQ(e.info().row, 4);
        EXPECT_EQ(e.info().col, 3);
        EXPECT_EQ(e.info().procNo, 1);
        EXPECT_GE(e.info().bytecodePos, 0);
    }
    // the program stays usable
    EXPECT_EQ(h.engine.ExecuteFunction({pascal::ScriptValue::integer(1)}, "Bad").asInteger(), 10);
}

TEST(Embedding, ExecuteFunctionWhileMainIsSuspendedInANative)
{
    Harness h;
    int nested = 0;
    h.registerMore = [&](pascal::Engine& e) {
        // The native runs while the main block is suspended inside Wait, and calls back into the
        // script through c.engine() three times, as if page loads arrived during the sleep.
        e.AddFunction(
            [&](pascal::NativeCall& c) {
                // a page load arrives while the script sleeps
                for (int i = 0; i < 3; ++i) {
                    // Each nested call appends 'pageN|' to Pages and returns True because Wait set
                    // Depth to 1 before calling Sleep, so nested reaches 3.
                    pascal::ScriptValue r = c.engine().ExecuteFunction(
                        {pascal::ScriptValue::string("page" + std::to_string(i))}, "OnDocumentComplete");
                    if (r.asBoolean())
                        ++nested;
                }
            },
            "procedure Sleep(nMiliSeconds: integer);");
    };
    ASSERT_TRUE(h.run(R"(program P;
var Pages: string; Depth: Integer;
function OnDocumentComplete(URL: string): Boolean;
var local: string;
begin
  local := URL + '|';
  Pages := Pages + local;
  Result := Depth = 1;
end;
procedure Wait;
var keep: string;
begin
  keep := 'kept';
  Depth := 1;
  Sleep(100);
  Depth := 0;
  Writeln(keep);
end;
begin
  Pages := '';
  Wait;
  Writeln(Pages);
end.)")) << h.firstMessage()
         << h.engine.ExecError().text;
    // 'kept' shows that Wait's local survived the nested calls, which used locals of their own;
    // Pages holds all three URLs when the main block prints it after Wait returns.
    EXPECT_EQ(h.out, "kept\npage0|page1|page2|\n");
    EXPECT_EQ(nested, 3);
}

TEST(Embedding, ANestedCallsErrorIsNotTheWaitingRunsError)
{
    // A page load fails while the main block waits; the main block then ends well,
    // or fails on its own at the very same place.
    for (const bool mainFails : {false, true}) {
        Harness h;
        h.registerMore = [](pascal::Engine& e) {
            // The native catches the nested call's ScriptError itself; the test checks that this
            // error does not become the error of the run waiting in Sleep.
            e.AddFunction(
                [](pascal::NativeCall& c) {
                    try {
                        c.engine().ExecuteFunction({pascal::ScriptValue::string("page")}, "OnDocumentComplete");
                        ADD_FAILURE() << "the page load should fail";
                    } catch (const pascal::ScriptError& err) {
                        EXPECT_STREQ(err.what(), "Division by zero");
                    }
                },
                "procedure Sleep(nMiliSeconds: integer);");
        };
        // When mainFails is set, a call to Divide is added to the main block after 'woke', so the
        // main run fails with the same text in the same routine as the nested call did.
        const std::string program = std::string(R"(program P;
var Zero: Integer;
procedure Divide;
begin
  Zero := 10 div Zero;
end;
procedure OnDocumentComplete(URL: string);
begin
  Divide;
end;
begin
  Zero := 0;
  Sleep(100);
  Writeln('woke');
)") + (mainFails ? "  Divide;\n" : "") +
                                    "end.";
        // run returns true only when the main block has no error of its own; 'woke' is written in
        // both cases because the nested failure does not end the waiting run.
        EXPECT_EQ(h.run(program), !mainFails) << mainFails;
        EXPECT_EQ(h.out, "woke\n");
        // HasRuntimeError reflects only the main run's own error, never the nested call's.
        EXPECT_EQ(h.engine.HasRuntimeError(), mainFails);
        if (mainFails) {
            EXPECT_EQ(h.engine.ExecError().text, "Division by zero");
        }
    }
}

TEST(Embedding, StopFromAnotherThreadEndsAnEndlessLoop)
{
    Harness h;
    // Only compiling here lets Execute be timed without the compile.
    ASSERT_TRUE(h.compile("program P;\nvar i: Integer;\nbegin\n  while True do Inc(i);\nend."));
    // Stop is called from a second thread while Execute spins in the endless loop on this one.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        h.engine.Stop();
    });
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(h.engine.Execute());
    stopper.join();
    // The 20-second bound only checks that the loop ended, not how quickly.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    // A stop is reported as a runtime error with the text "Script stopped".
    EXPECT_EQ(h.engine.ExecError().text, "Script stopped");
    // a later run starts afresh
    ASSERT_TRUE(h.run("program P;\nbegin\n  Writeln('again');\nend."));
    EXPECT_EQ(h.out, "again\n");
}

TEST(Embedding, AHaltBetweenCallsRefusesTheNextUntilResumed)
{
    // A stop that comes between the main block and a page-load routine is lost;
    // a halt stays, so a routine with an endless loop never starts.
    Harness h;
    ASSERT_TRUE(h.run("program P;\nvar i: Integer;\nprocedure OnDocumentComplete(URL: string);\n"
                      "begin\n  while True do Inc(i);\nend;\nbegin\n  i := 1;\nend."));
    // Halt is called after the main block has finished, with no run active; unlike a stop at that
    // point, it is kept.
    h.engine.Halt();
    // The halted engine refuses to start the routine and throws instead of entering its endless
    // loop.
    EXPECT_THROW(h.engine.ExecuteFunction({pascal::ScriptValue::string("a")}, "OnDocumentComplete"),
                 pascal::ScriptError);
    EXPECT_EQ(h.engine.ExecError().text, "Script stopped");
    // Execute is refused the same way while the halt holds.
    EXPECT_FALSE(h.engine.Execute());
    EXPECT_EQ(h.engine.ExecError().text, "Script stopped");
    // A compile is no new run: the halt holds until Resume.
    EXPECT_FALSE(h.run("program P;\nbegin\n  Writeln('halted');\nend."));
    EXPECT_EQ(h.out, "");
    // Resume clears the halt, so the next compile and run succeed.
    h.engine.Resume();
    ASSERT_TRUE(h.run("program P;\nbegin\n  Writeln('again');\nend."));
    EXPECT_EQ(h.out, "again\n");
}

TEST(Embedding, StopFromANativeInsideRecursionAndFinally)
{
    Harness h;
    h.registerMore = [](pascal::Engine& e) {
        // Stop is called from inside a native, here fifty recursion levels deep.
        e.AddFunction([](pascal::NativeCall& c) { c.engine().Stop(); }, "procedure QuilloScriptEnd;");
    };
    // Loop(50) stops the run before entering its own try; the finally blocks of the fifty
    // enclosing calls write nothing, as out stays empty.
    EXPECT_FALSE(h.run(R"(program P;
procedure Loop(n: Integer);
var s: string;
begin
  s := 'x' + IntToStr(n);
  if n = 50 then QuilloScriptEnd;
  try
    Loop(n + 1);
  finally
    Writeln('finally ' + s);
  end;
end;
begin
  Loop(0);
end.)"));
    EXPECT_EQ(h.engine.ExecError().text, "Script stopped");
    EXPECT_EQ(h.out, "");
}

TEST(Embedding, StopInsideANestedCallEndsTheOuterRunToo)
{
    Harness h;
    h.registerMore = [](pascal::Engine& e) {
        e.AddFunction(
            [](pascal::NativeCall& c) {
                try {
                    // Endless counts to 1000 and then calls QuilloScriptEnd, so the stop is issued
                    // inside this nested call.
                    c.engine().ExecuteFunction({}, "Endless");
                } catch (const pascal::ScriptError&) {
                    ADD_FAILURE() << "a stop inside a nested call is not an ordinary error";
                }
            },
            "procedure Sleep(nMiliSeconds: integer);");
        e.AddFunction([](pascal::NativeCall& c) { c.engine().Stop(); }, "procedure QuilloScriptEnd;");
        // Odd throws an int rather than a std::exception, so the engine has no message text to
        // take from it.
        e.AddFunction([](pascal::NativeCall&) { throw 42; }, "procedure Odd;");
    };
    // The stop ends the outer run too: Sleep returns without an error reaching the native, and
    // 'not reached' is never written.
    EXPECT_FALSE(h.run("program P;\nprocedure Endless;\nvar i: Integer;\nbegin\n  while True do begin Inc(i); if i = "
                       "1000 then QuilloScriptEnd; end;\nend;\n"
                       "begin\n  Sleep(1);\n  Writeln('not reached');\nend."));
    EXPECT_EQ(h.engine.ExecError().text, "Script stopped");
    EXPECT_EQ(h.out, "");
    EXPECT_FALSE(h.run("program P;\nbegin\n  Odd;\nend."));
    // A throw of any other type becomes a runtime error whose text names the native routine.
    EXPECT_EQ(h.engine.ExecError().text, "Unknown exception in native routine Odd");
}

TEST(Embedding, EventsRunInOrderAndBindVariables)
{
    // The script's Counter variable is bound to an instance of this struct, so the script's
    // changes show up in value.
    struct Counter : pascal::Object {
        int64_t value = 0;
        std::vector<std::string> items {"zero", "one", "two"};
    };
    Harness h;
    Counter counter;
    std::vector<std::string> events;
    // TCounter gets a Value property with getter and setter, an Add method and an indexed Items
    // property marked default with a getter only.
    h.engine.RegisterClass("TCounter")
        .property(
            "property Value: Integer;", [](pascal::NativeCall& c) { c.returnInteger(c.selfAs<Counter>()->value); },
            [](pascal::NativeCall& c) { c.selfAs<Counter>()->value = c.integer(0); })
        .method("procedure Add(n: Integer);", [](pascal::NativeCall& c) { c.selfAs<Counter>()->value += c.integer(0); })
        .property("property Items[Index: Integer]: string; default;",
                  [](pascal::NativeCall& c) { c.returnStr(c.selfAs<Counter>()->items.at(size_t(c.integer(0)))); });
    // registerMore runs inside the compile event, the only time registrations are accepted.
    h.registerMore = [&](pascal::Engine& e) {
        events.push_back("compile");
        e.AddRegisteredVariable("Counter", "TCounter");
    };
    // OnExecute runs before the main block; "counter" binds the variable declared as Counter, so
    // the name is matched without regard to case.
    h.engine.OnExecute = [&](pascal::Engine& e) {
        events.push_back("execute");
        EXPECT_TRUE(e.SetVarToInstance("counter", &counter));
    };
    h.engine.OnAfterExecute = [&](pascal::Engine&) { events.push_back("after"); };
    // Value goes to 5, Add(2) makes it 7, and with Counter do Add(Value) doubles it to 14;
    // Counter[2] uses the default property and Counter.Items[1] names it.
    ASSERT_TRUE(h.run(R"(program P;
begin
  Counter.Value := 5;
  Counter.Add(2);
  with Counter do Add(Value);
  Writeln(IntToStr(Counter.Value) + ' ' + Counter[2] + ' ' + Counter.Items[1]);
end.)")) << h.firstMessage()
         << h.engine.ExecError().text;
    EXPECT_EQ(h.out, "14 two one\n");
    EXPECT_EQ(counter.value, 14);
    // The handlers fire once each, in the order compile event, OnExecute, OnAfterExecute.
    EXPECT_EQ(events, (std::vector<std::string> {"compile", "execute", "after"}));
    // read-only property and unbound variable
    EXPECT_FALSE(h.compile("program P;\nbegin\n  Counter[1] := 'x';\nend."));
    // Items has no setter, so assigning through the default index is a compile error.
    EXPECT_EQ(h.firstMessage(), "Property 'Items' is read-only");
}

TEST(Embedding, HostClassesReferToEachOtherAndReturnObjects)
{
    struct Memo : pascal::Object {
        // Lines carries out the abstract Strings operations on v, so the script's edits through a
        // TStrings property land in the host's vector.
        struct Lines : pascal::Strings {
            std::vector<std::string> v;
            int Count() const override { return int(v.size()); }
            std::string Get(int i) const override { return v.at(size_t(i)); }
            void Put(int i, const std::string& s) override { v.at(size_t(i)) = s; }
            void Insert(int i, const std::string& s) override { v.insert(v.begin() + i, s); }
            void Delete(int i) override { v.erase(v.begin() + i); }
            void Clear() override { v.clear(); }
        } lines;
    };
    struct Form : pascal::Object {
        Memo memo;
    };
    Harness h;
    Form form;
    // The getters return the addresses of members of the bound instance, so Self.Memo.Lines
    // reaches form.memo.lines through two registered classes.
    h.engine.RegisterClass("TMemo").property(
        "property Lines: TStrings;", [](pascal::NativeCall& c) { c.returnObject(&c.selfAs<Memo>()->lines, false); });
    h.engine.RegisterClass("TForm").property(
        "property Memo: TMemo;", [](pascal::NativeCall& c) { c.returnObject(&c.selfAs<Form>()->memo, false); });
    h.registerMore = [](pascal::Engine& e) { e.AddRegisteredVariable("Self", "TForm"); };
    h.engine.OnExecute = [&](pascal::Engine& e) { e.SetVarToInstance("Self", &form); };
    ASSERT_TRUE(h.run("program P;\nvar m: TMemo;\nbegin\n  Self.Memo.Lines.Add('a');\n  m := Self.Memo;\n  "
                      "m.Lines.Text := 'x'#10'y';\n  m.Lines[1] := m.Lines[1] + '!';\n  m.Lines.Free;\n  "
                      "Writeln(IntToStr(m.Lines.Count) + m.Lines.CommaText);\nend."))
        << h.firstMessage() << h.engine.ExecError().text;
    EXPECT_EQ(h.out, "2x,y!\n");
    // The host's vector holds exactly the script's final lines.
    EXPECT_EQ(form.memo.lines.v, (std::vector<std::string> {"x", "y!"}));
}

TEST(Embedding, RegistrationOutsideTheCompileEventIsRefused)
{
    pascal::Engine e;
    // Outside the compile event both registration calls throw std::logic_error.
    EXPECT_THROW(e.AddFunction([](pascal::NativeCall&) {}, "procedure X;"), std::logic_error);
    EXPECT_THROW(e.AddRegisteredVariable("Self", "TObject"), std::logic_error);
    e.OnCompile = [](pascal::Engine& en) {
        // Inside the event, a declaration naming an unknown type throws std::invalid_argument
        // instead.
        EXPECT_THROW(en.AddFunction([](pascal::NativeCall&) {}, "procedure X(a: NoSuchType);"), std::invalid_argument);
        EXPECT_THROW(en.AddRegisteredVariable("V", "NoSuchType"), std::invalid_argument);
    };
    // SetScript takes the source as a vector of lines; the compile succeeds despite the two
    // refused registrations.
    e.SetScript({"program P;", "begin", "end."});
    EXPECT_TRUE(e.Compile());
}

TEST(Embedding, OnYieldLetsTheHostRunRoutinesAndStopALoopThatNeverWaits)
{
    Harness h;
    int yields = 0;
    // With a 5 ms interval, OnYield is called repeatedly while the script spins in a loop that
    // never calls a native.
    h.engine.YieldIntervalMs = 5;
    h.engine.OnYield = [&](pascal::Engine& e) {
        // the host's events may call a routine of the script, as a page load does
        if (++yields == 2)
            e.ExecuteFunction({pascal::ScriptValue::string("from the host")}, "Note");
        // The third yield stops the run, so no fourth yield happens and yields ends at 3.
        if (yields == 3)
            e.Stop();
    };
    EXPECT_FALSE(h.run("program P;\nvar i: Integer;\nprocedure Note(s: string);\nbegin\n  Writeln(s);\nend;\n"
                       "begin\n  i := 0;\n  while True do i := i + 1;\nend."));
    EXPECT_EQ(h.engine.ExecError().text, "Script stopped");
    EXPECT_EQ(yields, 3);
    EXPECT_EQ(h.out, "from the host\n");
}

TEST(Embedding, NoYieldWhileTheHostsEventsRunInAWaitingRoutine)
{
    // A routine that waits runs the host's event loop, which says so: the run
    // then owes no yield, however long it goes on.
    Harness h;
    int yields = 0;
    h.engine.YieldIntervalMs = 5;
    h.engine.OnYield = [&](pascal::Engine&) { ++yields; };
    h.registerMore = [](pascal::Engine& e) {
        e.AddFunction(
            [&e](pascal::NativeCall&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                e.EventsProcessed();
            },
            "procedure Wait;");
    };
    // Forty calls take at least 80 ms, far past the 5 ms interval, yet no yield is expected
    // because each call reports events processed.
    EXPECT_TRUE(h.run("program P;\nvar i: Integer;\nbegin\n  for i := 1 to 40 do Wait;\nend."));
    EXPECT_EQ(yields, 0);
}
