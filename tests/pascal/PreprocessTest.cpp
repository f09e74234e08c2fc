// Directives of debug runs: conditional text, include files, and the positions
// of messages and runtime errors inside included files.

#include "tests/pascal/EngineHarness.h"

#include "pascal/Debugger.h"

#include <gtest/gtest.h>

#include <map>

using testing_pascal::splitLines;

namespace {

// Fixture around a DebugEngine. Include files are served from the files map, every requested path
// is logged in reads, and Writeln appends its line to out.
struct Pre {
    pascal::DebugEngine engine;
    std::string out;
    std::map<std::string, std::string> files; // include files by path
    std::vector<std::string> reads;

    Pre()
    {
        engine.Options().includeDir = "/inc";
        // Records every path asked for, including ones that are not found. Returning false for an
        // absent path leads to the "Include file not found" error. Paths arrive already joined
        // with includeDir, as in "/inc/lib/util.inc".
        engine.Options().readInclude = [this](const std::string& path, std::string& text) {
            reads.push_back(path);
            auto it = files.find(path);
            if (it == files.end())
                return false;
            text = it->second;
            return true;
        };
        // Registers Writeln on each compile, so every compile of a script can call it.
        engine.OnCompile = [this](pascal::Engine& e) {
            e.AddFunction([this](pascal::NativeCall& c) { out += c.str(0) + "\n"; }, "procedure Writeln(s: string);");
        };
    }
    bool compile(const std::string& src)
    {
        // The script is given as a list of lines, so the row of a message is its index in this
        // list plus one.
        engine.SetScript(splitLines(src));
        return engine.Compile();
    }
    // Formats the first error-kind message as file(row,col) text, skipping hints and warnings. It
    // returns an empty string when no error exists.
    std::string firstError() const
    {
        for (const auto& m : engine.CompilerMessages())
            if (m.isError())
                return m.file + "(" + std::to_string(m.row) + "," + std::to_string(m.col) + ") " + m.text;
        return "";
    }
};

TEST(Preprocessor, ConditionalText)
{
    struct Case {
        const char* body;
        const char* out;
    };
    // Each body goes between "begin" and "end.". The second case shows that symbol names match
    // without regard to case: X is defined and x is tested.
    const Case cases[] = {
        {"{$IFDEF X}Writeln('x');{$ENDIF}", ""},
        {"{$DEFINE X}{$IFDEF x}Writeln('x');{$ENDIF}", "x\n"},
        {"{$IFNDEF X}Writeln('nx');{$ELSE}Writeln('x');{$ENDIF}", "nx\n"},
        {"{$DEFINE X}{$UNDEF X}{$IFDEF X}Writeln('x');{$ELSE}Writeln('u');{$ENDIF}", "u\n"},
        // nesting: an inner branch of an inactive block stays inactive, also its ELSE and DEFINE
        {"{$IFDEF X}{$IFDEF Y}Writeln('xy');{$ELSE}Writeln('x');{$DEFINE Z}{$ENDIF}{$ELSE}Writeln('-');{$ENDIF}"
         "{$IFDEF Z}Writeln('z');{$ENDIF}",
         "-\n"},
        // directives inside strings and comments are text
        {"Writeln('{$IFDEF X}'); // {$IFDEF X}\n(* {$ENDIF} *) { a comment }", "{$IFDEF X}\n"},
        // unknown directives are comments, as in the normal engine
        {"{$R+}{$MODE DELPHI}Writeln('r');", "r\n"},
    };
    for (const auto& c : cases) {
        Pre p;
        ASSERT_TRUE(p.compile(std::string("program P;\nbegin\n") + c.body + "\nend."))
            << c.body << ": " << p.firstError();
        EXPECT_TRUE(p.engine.Execute()) << c.body;
        EXPECT_EQ(p.out, c.out) << c.body;
    }
}

TEST(Preprocessor, ErrorsNameTheFileRowAndColumn)
{
    struct Case {
        const char* main;
        std::map<std::string, std::string> files;
        const char* error;
    };
    // The main script is reported under the file name "Unnamed". In the fourth case, the second
    // {$ELSE} starts at column 18, because "{$IFDEF A}" takes 10 characters and "{$ELSE}" takes 7.
    const Case cases[] = {
        {"program P;\nbegin\n{$IFDEF X}\nend.", {}, "Unnamed(3,1) Missing {$ENDIF} for this directive"},
        {"program P;\nbegin\n  {$ENDIF}\nend.", {}, "Unnamed(3,3) {$ENDIF} without {$IFDEF}"},
        {"program P;\nbegin\n{$ELSE}\nend.", {}, "Unnamed(3,1) {$ELSE} without {$IFDEF}"},
        {"program P;\n{$IFDEF A}{$ELSE}{$ELSE}{$ENDIF}\nbegin\nend.",
         {},
         "Unnamed(2,18) Second {$ELSE} for one {$IFDEF}"},
        {"program P;\n  {$I missing.inc}\nbegin\nend.", {}, "Unnamed(2,3) Include file not found: 'missing.inc'"},
        {"program P;\n{$I a.inc}\nbegin\nend.",
         {{"/inc/a.inc", "\n {$I b.inc}"}, {"/inc/b.inc", "{$I a.inc}"}},
         "b.inc(1,1) Include cycle: 'a.inc' is already being included"},
        {"program P;\n{$I a.inc}\nbegin\nend.",
         {{"/inc/a.inc", "{$IFDEF X}"}},
         "a.inc(1,1) Missing {$ENDIF} for this directive"},
        // a compiler error inside an include file, and in the main file after it
        {"program P;\n{$I a.inc}\nbegin\nend.",
         {{"/inc/a.inc", "var X: Integer;\n\nprocedure Q;\nbegin\n  X := 'no';\nend;"}},
         "a.inc(5,8) Incompatible types: 'Integer' and 'string'"},
        {"program P;\n{$I a.inc}\nbegin\n  Y := 1;\nend.",
         {{"/inc/a.inc", "var X: Integer;\n"}},
         "Unnamed(4,3) Undeclared identifier: 'Y'"},
        {"program P;\nbegin\n{$IFDEF X}\n  garbage here\n{$ENDIF}\n  Z := 1;\nend.",
         {},
         "Unnamed(6,3) Undeclared identifier: 'Z'"},
    };
    for (const auto& c : cases) {
        Pre p;
        p.files = c.files;
        // Every case must fail to compile. Only the first error is compared, so a later message
        // cannot change the result.
        EXPECT_FALSE(p.compile(c.main)) << c.main;
        EXPECT_EQ(p.firstError(), c.error) << c.main;
    }
}

// more.inc is named from inside lib/util.inc and is read from /inc/lib. Stepping with StepInto on
// every idle pause records a position for each statement. The second call, Half(0), ends in a
// division by zero at row 4, column 3 of the included file.
TEST(Preprocessor, IncludesRunAndReportRuntimePositions)
{
    Pre p;
    p.files["/inc/lib/util.inc"] =
        "function Half(n: Integer): Integer;\nbegin\n  {$I more.inc}\n  Result := 100 div n;\nend;\n";
    p.files["/inc/lib/more.inc"] = "Writeln('half of ' + IntToStr(n));";
    int lineEvents = 0;
    std::vector<std::string> where;
    p.engine.SetStepping(true);
    p.engine.OnLineInfo = [&](pascal::DebugEngine&, const pascal::DebugPosition& pos) {
        ++lineEvents;
        where.push_back(pos.file + ":" + std::to_string(pos.row) + ":" + std::to_string(pos.col));
    };
    p.engine.OnIdle = [](pascal::DebugEngine& e) { e.StepInto(); };
    ASSERT_TRUE(
        p.compile("program P;\n{$I lib/util.inc}\nvar k: Integer;\nbegin\n  k := Half(4);\n  k := Half(0);\nend."))
        << p.firstError();
    EXPECT_EQ(p.reads, (std::vector<std::string> {"/inc/lib/util.inc", "/inc/lib/more.inc"}));
    EXPECT_FALSE(p.engine.Execute());
    EXPECT_EQ(p.out, "half of 4\nhalf of 0\n");
    const auto& e = p.engine.ExecError();
    EXPECT_EQ(e.text, "Division by zero");
    EXPECT_EQ(e.file, "lib/util.inc");
    EXPECT_EQ(e.row, 4);
    EXPECT_EQ(e.col, 3);
    ASSERT_GE(where.size(), 4u);
    EXPECT_EQ(where[0], "Unnamed:5:3");
    // The nested include is reported under the name written in its directive, "more.inc". The
    // outer include keeps "lib/util.inc".
    EXPECT_EQ(where[1], "more.inc:1:1");
    EXPECT_EQ(where[2], "lib/util.inc:4:3");
    EXPECT_EQ(where[3], "Unnamed:6:3");
}

} // namespace
