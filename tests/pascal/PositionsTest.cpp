// Positions of compiler messages and runtime errors.

#include "tests/pascal/EngineHarness.h"

#include <gtest/gtest.h>

using testing_pascal::Harness;

// Each source has exactly one error. The test checks its text, its row and column, and that pos is
// the 0-based offset of the same place.
TEST(Positions, CompilerMessagesCarryRowColumnAndOffset)
{
    struct Case {
        const char* source;
        int row, col;
        const char* text;
    };
    const Case cases[] = {
        {"program P;\nbegin\n  x := 1;\nend.", 3, 3, "Undeclared identifier: 'x'"},
        {"program P;\nvar s: string;\nbegin\n  s := 'a' +  5;\nend.", 4, 12,
         "Operator not applicable to this operand type"},
        {"program P;\nbegin\n  Writeln('open);\nend.", 3, 11, "Unterminated string"},
        {"program P;\nvar i: Integer;\nbegin\n  i := 'x';\nend.", 4, 8, "Incompatible types: 'Integer' and 'Char'"},
        {"program P;\nbegin\n  if True then\nend", 4, 4, "'.' expected but end of file found"},
        {"program P;\nprocedure A; forward;\nbegin\nend.", 2, 11, "Unsatisfied forward or external declaration: 'A'"},
    };
    for (const Case& c : cases) {
        Harness h;
        EXPECT_FALSE(h.compile(c.source)) << c.source;
        // ASSERT stops the case here when the count is not 1, so the index 0 below is always
        // valid.
        ASSERT_EQ(h.engine.CompilerMessageCount(), 1) << c.source;
        const pascal::CompilerMessage& m = h.engine.CompilerMessages()[0];
        EXPECT_TRUE(m.isError());
        EXPECT_EQ(m.text, c.text) << c.source;
        EXPECT_EQ(m.row, c.row) << c.source;
        EXPECT_EQ(m.col, c.col) << c.source;
        // the offset names the same place in the joined text
        auto lines = testing_pascal::splitLines(c.source);
        // Adds each earlier line's length plus one for its line break, then col - 1. For the first
        // case, row 3 column 3 gives (10+1) + (5+1) + 2 = 19.
        int offset = 0;
        for (int r = 1; r < m.row; ++r)
            offset += int(lines[size_t(r - 1)].size()) + 1;
        EXPECT_EQ(m.pos, offset + m.col - 1) << c.source;
    }
}

// Index 5 into a two-element open array fails in Inner at row 8, column 7, where the statement
// starts after six spaces. procNo is expected to be 2, with First declared before Inner.
TEST(Positions, RuntimeErrorsNameTheStatementAndRoutine)
{
    Harness h;
    EXPECT_FALSE(h.run(R"(program P;
procedure First;
begin
end;
function Inner(a: array of Integer; i: Integer): Integer;
begin
  Result := 0;
      Result := a[i];
end;
begin
  First;
  Writeln(IntToStr(Inner([1, 2], 5)));
end.)"));
    const pascal::RuntimeErrorInfo& e = h.engine.ExecError();
    EXPECT_EQ(e.text, "Index out of range: 5");
    EXPECT_EQ(e.row, 8);
    EXPECT_EQ(e.col, 7);
    EXPECT_EQ(e.procNo, 2);
    EXPECT_GT(e.bytecodePos, 0);
    EXPECT_GT(e.charPos, 0);
}

// Rows 5 and 6 repeat because the while condition raises an event on each test. It is tested three
// times, for i = 0, 1 and 2, and the last test fails, so row 7 follows.
TEST(Positions, LineEventsReportEveryStatementWhenEnabled)
{
    Harness h;
    std::vector<int> rows;
    h.engine.Options().lineEvents = true;
    h.engine.OnLine = [&](pascal::Engine&, const pascal::LineEvent& ev) { rows.push_back(ev.row); };
    ASSERT_TRUE(h.run(
        "program P;\nvar i: Integer;\nbegin\n  i := 0;\n  while i < 2 do\n    Inc(i);\n  Writeln('done');\nend."));
    EXPECT_EQ(rows, (std::vector<int> {4, 5, 6, 5, 6, 5, 7}));
    // without the option no events are compiled in
    rows.clear();
    h.engine.Options().lineEvents = false;
    ASSERT_TRUE(h.run("program P;\nbegin\n  Writeln('x');\nend."));
    EXPECT_TRUE(rows.empty());
}

// At row 9, at depth 0 only, the handler runs OnDocumentComplete from inside the event. The nested
// call's own row-5 event is recorded at depth 1, and the depth check keeps the handler from
// calling it again from there.
TEST(Positions, ALineEventMayRunANestedCall)
{
    // what a paused debugger does when a page load arrives
    Harness h;
    h.engine.Options().lineEvents = true;
    std::vector<std::pair<int, int>> events; // (row, depth)
    int depth = 0;
    h.engine.OnLine = [&](pascal::Engine& e, const pascal::LineEvent& ev) {
        events.emplace_back(ev.row, depth);
        if (ev.row == 9 && depth == 0) {
            ++depth;
            e.ExecuteFunction({pascal::ScriptValue::string("page")}, "OnDocumentComplete");
            --depth;
        }
    };
    ASSERT_TRUE(h.run(R"(program P;
var Seen: string;
procedure OnDocumentComplete(URL: string);
begin
  Seen := Seen + URL;
end;
begin
  Seen := 'main:';
  Writeln(Seen);
  Writeln(Seen);
end.)"));
    // the event comes before the statement runs
    EXPECT_EQ(h.out, "main:page\nmain:page\n");
    EXPECT_EQ(events, (std::vector<std::pair<int, int>> {{8, 0}, {9, 0}, {5, 1}, {10, 0}}));
}
