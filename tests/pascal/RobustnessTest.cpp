// Hostile input: deep recursion, garbage, huge scripts, deep nesting.

#include "tests/pascal/EngineHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>

using testing_pascal::Harness;

// Runaway recursion must end as a script error rather than crash the host, and the same harness
// must still run a later script.
TEST(Robustness, DeepRecursionIsARuntimeError)
{
    Harness h;
    // Row 6 is the line holding the recursive call "Result := Down(n + 1) + Length(s)", counting
    // "program P;" as row 1. The error is expected there and not at the call in the main block.
    EXPECT_FALSE(h.run("program P;\nfunction Down(n: Integer): Integer;\nvar s: string;\nbegin\n  s := IntToStr(n);\n  "
                       "Result := Down(n + 1) + Length(s);\nend;\nbegin\n  Down(0);\nend."));
    EXPECT_EQ(h.engine.ExecError().text, "Stack overflow");
    EXPECT_EQ(h.engine.ExecError().row, 6);
    // a recursion that fits still works afterwards
    EXPECT_TRUE(h.run("program P;\nfunction D(n: Integer): Integer;\nbegin\n  if n = 0 then Result := 0 else Result := "
                      "D(n - 1) + 1;\nend;\nbegin\n  Writeln(IntToStr(D(50000)));\nend."));
    // 50000 levels of a small frame must fit under the limit that stopped Down, and the printed
    // count shows every level returned.
    EXPECT_EQ(h.out, "50000\n");
}

TEST(Robustness, LocalArraysCountTowardsTheStack)
{
    // Each call holds an 8 KB local array: the recursion ends long before the
    // frame count would, having held tens of megabytes, not gigabytes.
    Harness h;
    EXPECT_FALSE(h.run("program P;\nvar Depth: Integer;\nprocedure Down;\nvar Pad: array[1..1000] of Integer;\n"
                       "begin\n  Depth := Depth + 1;\n  Pad[1] := Depth;\n  Down;\nend;\n"
                       "begin\n  try\n    Down;\n  finally\n    Writeln(IntToStr(Depth));\n  end;\nend."));
    EXPECT_EQ(h.engine.ExecError().text, "Stack overflow");
    // The depth comes from the finally block's Writeln, so that block must run while unwinding
    // from the overflow; std::stoi stops at the trailing newline.
    const int depth = std::stoi(h.out);
    EXPECT_GT(depth, 1000);
    // At 8 KB per frame, 20000 frames would already be 160 MB, so this bound shows that array size
    // is charged against the stack limit.
    EXPECT_LT(depth, 20000);
}

TEST(Robustness, BinaryGarbageGivesACompilerError)
{
    // The fixed seed feeds the same five 1 MiB blocks on every run, so a failure can be
    // reproduced.
    std::mt19937 rng(1234);
    for (int round = 0; round < 5; ++round) {
        std::string junk(1 << 20, '\0');
        for (char& c : junk)
            c = char(rng());
        Harness h;
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_FALSE(h.compile(junk));
        // At least one message must be reported, but no more than 100; a message per bad byte
        // would produce about a million.
        EXPECT_GE(h.engine.CompilerMessageCount(), 1);
        EXPECT_LE(h.engine.CompilerMessageCount(), 100);
        // Ten seconds for 1 MiB of junk rules out runaway slowdowns on large invalid input.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
    }
}

TEST(Robustness, AMegabyteScriptCompilesAndRuns)
{
    std::string src = "program Big;\nvar x: Integer;\n";
    int n = 0;
    // Appends identical procedures until the source reaches 1 MiB; n ends as the number of
    // procedures written.
    while (src.size() < (1u << 20)) {
        src += "procedure P" + std::to_string(n) +
               "(a: Integer);\nbegin\n  x := x + a * 2 - 1;\n  if x > 100 then x := x mod 7;\nend;\n";
        ++n;
    }
    // Only the first and last procedures are called. Trace from x = 0: P0(1) gives 0 + 2 - 1 = 1,
    // and P(n-1)(2) gives 1 + 4 - 1 = 4, hence "4".
    src += "begin\n  x := 0;\n  P0(1);\n  P" + std::to_string(n - 1) + "(2);\n  Writeln(IntToStr(x));\nend.\n";
    Harness h;
    EXPECT_TRUE(h.run(src)) << h.firstMessage();
    EXPECT_EQ(h.out, "4\n");
}

TEST(Robustness, DeepNestingIsRejectedNotACrash)
{
    for (const char* open : {"(", "begin ", "if True then "}) {
        std::string src = "program P;\nvar x: Integer;\nbegin\n x := ";
        // Only "(" needs the "x := " prefix because it opens an expression; "begin " and "if True
        // then " open statements directly.
        if (std::string(open) != "(")
            src = "program P;\nvar x: Integer;\nbegin\n ";
        // Nothing is ever closed, yet the expected message is the depth limit; that limit must be
        // hit before the parser reaches the end of the text.
        for (int i = 0; i < 200000; ++i)
            src += open;
        Harness h;
        EXPECT_FALSE(h.compile(src)) << open;
        EXPECT_EQ(h.firstMessage(), "Expression or statement nested too deeply") << open;
    }
}

TEST(Robustness, TruncatedScriptsFailCleanly)
{
    const std::string full =
        "program P;\nvar s: string; i: Integer;\nbegin\n  for i := 1 to 3 do\n  begin\n    s := s + 'x' + "
        "IntToStr(i);\n    case i of 1: s := s + '#'; end;\n  end;\n  try Writeln(s) finally Writeln('f') end;\nend.";
    // Every proper prefix, from empty up to everything but the final '.', must fail to compile
    // without crashing.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        Harness h;
        EXPECT_FALSE(h.compile(full.substr(0, cut))) << cut;
    }
    Harness ok;
    // The uncut script runs, so each failure above comes from the cut and not from the script.
    EXPECT_TRUE(ok.run(full));
}

TEST(Robustness, ByteOrderMarkAndCarriageReturnsAreBlank)
{
    Harness h;
    // A UTF-8 byte order mark and CRLF line ends must not disturb compiling or output.
    EXPECT_TRUE(h.run("\xEF\xBB\xBFprogram P;\r\nbegin\r\n  Writeln('ok');\r\nend.\r\n")) << h.firstMessage();
    EXPECT_EQ(h.out, "ok\n");
}
