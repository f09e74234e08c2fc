// Language behaviour that the differential corpus cannot show against Free Pascal:
// our dialect's rules (full boolean evaluation, errors) and flow through finally.

#include "tests/pascal/EngineHarness.h"

#include <gtest/gtest.h>

using testing_pascal::Harness;

namespace {
// One table entry: the program is "program P;" followed by body, and its Writeln output must equal
// expected exactly.
struct Case {
    const char* name;
    const char* body;     // declarations and main block after "program P;"
    const char* expected; // Writeln output
};

// Some expected outputs in this table are worked values. Full evaluation calls all four T's, so n
// is 4. Integer stores wrap: MaxInt+1 is -2147483648, Byte 250+10 is 4, Cardinal 0-1 is
// 4294967295, Int64 MaxInt*4 is 8589934588. -7 div 2 truncates to -3 and -7 mod 2 is -1. In the
// loop case, n runs 1, 3, 7 … 127, and the downto loop leaves i at 1. In the open-array case,
// Total plus 1+2+3 gives 106.
const Case kCases[] = {
    {"full boolean evaluation calls both operands",
     "var n: Integer;\nfunction T(s: string; v: Boolean): Boolean;\nbegin Writeln(s); Inc(n); Result := v; end;\n"
     "begin\n if T('a', False) and T('b', True) then Writeln('yes');\n if T('c', True) or T('d', False) then "
     "Writeln('or');\n"
     " Writeln(IntToStr(n));\nend.",
     "a\nb\nc\nd\nor\n4\n"},
    {"exit and break run finally blocks in order",
     "procedure P;\nvar i: Integer;\nbegin\n for i := 1 to 3 do\n  try\n   try\n    if i = 2 then Break;\n    "
     "Writeln('body ' + IntToStr(i));\n"
     "   finally Writeln('inner ' + IntToStr(i)); end;\n  finally Writeln('outer ' + IntToStr(i)); end;\n try Exit; "
     "finally Writeln('exit'); end;\n Writeln('unreached');\nend;\n"
     "begin P; end.",
     "body 1\ninner 1\nouter 1\ninner 2\nouter 2\nexit\n"},
    {"exit, break and continue leave try except blocks",
     "function F(n: Integer): string;\nvar i: Integer;\nbegin\n Result := '';\n for i := 1 to 5 do\n  try\n   if i = 2 "
     "then Continue;\n   if i = 4 then Break;\n"
     "   Result := Result + IntToStr(i);\n  except Result := Result + 'x'; end;\n try if n = 1 then Exit; Result := "
     "Result + 'end'; except end;\nend;\n"
     "begin Writeln(F(0) + ' ' + F(1)); end.",
     "13end 13\n"},
    {"continue inside try finally",
     "var i: Integer;\nbegin\n for i := 1 to 3 do try if Odd(i) then Continue; Writeln(IntToStr(i)); finally "
     "Writeln('f'); end;\nend.",
     "f\n2\nf\nf\n"},
    {"exception classes, re-raise and messages",
     "var zero: Integer;\nprocedure Conv;\nbegin\n try StrToInt('12x');\n except on E: EConvertError do begin "
     "Writeln('conv ' + E.ClassName); raise; end; end;\nend;\n"
     "begin\n try Conv; except on E: Exception do Writeln(E.Message); end;\n"
     " try raise Exception.Create('mine'); except Writeln(GetExceptionMessage); end;\n"
     " try Writeln(IntToStr(1 div zero)); except on E: EDivByZero do Writeln('div ' + E.Message); end;\nend.",
     "conv EConvertError\n\"12x\" is an invalid integer\nmine\ndiv Division by zero\n"},
    {"records copy on assignment and parameters",
     "type TP = record X, Y: Integer; Name: string; end;\nvar a, b: TP; arr: array[1..2] of TP;\n"
     "procedure Bump(p: TP); begin p.X := 99; end;\nprocedure BumpVar(var p: TP); begin p.X := 77; end;\n"
     "begin\n a.X := 1; a.Name := 'a'; b := a; b.X := 2; b.Name := 'b';\n Bump(a); arr[1] := a; arr[1].Y := 5; "
     "BumpVar(arr[2]);\n"
     " Writeln(IntToStr(a.X) + a.Name + IntToStr(b.X) + b.Name + IntToStr(arr[1].Y) + IntToStr(a.Y) + "
     "IntToStr(arr[2].X));\nend.",
     "1a2b5077\n"},
    {"strings copy on write and char indexing",
     "var s, t: string; i: Integer;\nbegin\n s := 'hello'; t := s; t[1] := 'j';\n for i := 1 to Length(s) do if s[i] = "
     "'l' then s[i] := 'L';\n"
     " Writeln(s + ' ' + t + ' ' + Copy(s, 2, 100) + IntToStr(Pos('L', s)));\nend.",
     "heLLo jello eLLo3\n"},
    {"with, case on strings and sets",
     "type TR = record A: Integer; B: string; end;\nvar r: TR; c: Char; s: set of Char;\nbegin\n"
     " with r do begin A := 3; B := 'x'; end;\n case r.B + 'y' of 'xy': Writeln('xy'); 'z': Writeln('z'); else "
     "Writeln('else'); end;\n"
     " s := ['a'..'c', 'x']; Include(s, 'q'); Exclude(s, 'b');\n for c := 'a' to 'z' do if c in s then "
     "Writeln(c);\nend.",
     "xy\na\nc\nq\nx\n"},
    {"string list with default property and values",
     "var L: TStringList; i: Integer;\nbegin\n L := TStringList.Create;\n try\n  L.Add('b=2'); L.Add('a=1'); "
     "L.Values['c'] := '3';\n"
     "  L[0] := L[0] + '0'; L.Sorted := True;\n  for i := 0 to L.Count - 1 do Writeln(L.Names[i] + ':' + "
     "L.Strings[i]);\n"
     "  Writeln(L.Values['b'] + ' ' + IntToStr(L.IndexOf('A=1')) + ' ' + L.CommaText);\n finally L.Free; end;\nend.",
     "a:a=1\nb:b=20\nc:c=3\n20 0 a=1,b=20,c=3\n"},
    {"integer arithmetic stores wrap to the variable's size",
     "var i: Integer; b: Byte; c: Cardinal; w: Int64;\nbegin\n i := MaxInt; i := i + 1; b := 250; b := b + 10; c := 0; "
     "c := c - 1;\n"
     " w := MaxInt; w := w * 4;\n Writeln(IntToStr(i) + ' ' + IntToStr(b) + ' ' + IntToStr(c) + ' ' + IntToStr(w) + ' "
     "' + IntToStr(-7 div 2) + ' ' + IntToStr(-7 mod 2));\nend.",
     "-2147483648 4 4294967295 8589934588 -3 -1\n"},
    {"forward declarations, function name as result, exit with value",
     "function Even(n: Integer): Boolean; forward;\nfunction Odd2(n: Integer): Boolean;\nbegin if n = 0 then "
     "Exit(False); Odd2 := Even(n - 1); end;\n"
     "function Even(n: Integer): Boolean;\nbegin if n = 0 then Result := True else Result := Odd2(n - 1); end;\n"
     "begin\n if Even(10) and Odd2(7) and not Even(3) then Writeln('ok');\nend.",
     "ok\n"},
    {"typed constants, initialised globals and open arrays",
     "const Names: array[0..2] of string = ('a', 'b', 'c'); Limit = 2 * 3;\nvar Total: Integer = 100;\n"
     "function Sum(const v: array of Integer): Integer;\nvar i: Integer;\nbegin Result := 0; for i := Low(v) to "
     "High(v) do Result := Result + v[i]; end;\n"
     "begin\n Writeln(Names[1] + IntToStr(Limit) + IntToStr(Total + Sum([1, 2, 3])) + Format(' %d-%s-%.2f', [7, 'x', "
     "1.5]));\nend.",
     "b6106 7-x-1.50\n"},
    {"var arguments and with keep their arrays alive when the callee resizes them",
     "type TR = record S: string; N: Integer; end;\nvar A: array of Integer; R: TR; Q: array of TR; i: Integer;\n"
     "procedure P(var x: Integer); begin SetLength(A, 1000); for i := 0 to 999 do A[i] := i; x := 5; end;\n"
     "procedure P2(var s: string); begin R.S := 'other'; s := 'late'; end;\n"
     "function F: Integer; begin SetLength(A, 0); Result := 1; end;\n"
     "procedure P3(var x: Integer; y: Integer); begin x := y; end;\n"
     "procedure Swap(var a, b: Integer); var t: Integer; begin t := a; a := b; b := t; end;\n"
     "begin\n SetLength(A, 1); P(A[0]); Writeln(IntToStr(A[0]) + ' ' + IntToStr(Length(A)));\n"
     " R.S := 'first'; P2(R.S); Writeln(R.S);\n SetLength(A, 1); P3(A[0], F); Writeln(IntToStr(Length(A)));\n"
     " SetLength(Q, 2);\n with Q[1] do begin SetLength(Q, 0); S := 'gone'; N := 1; end;\n"
     " SetLength(A, 2); A[0] := 1; A[1] := 2; Swap(A[0], A[1]); Writeln(IntToStr(Length(Q)) + IntToStr(A[0]) + "
     "IntToStr(A[1]));\nend.",
     "0 1000\nlate\n0\n021\n"},
    {"local variables start at zero on every call",
     "function F(n: Integer): Integer;\nvar x: Integer; b: Boolean; s: string;\n"
     "begin if n > 0 then begin x := 99; b := True; s := 'set'; end; Result := x; if b then Result := Result + 1; if s "
     "<> '' then Result := Result + 1; end;\n"
     "begin\n Writeln(IntToStr(F(1)) + ' ' + IntToStr(F(0)));\nend.",
     "101 0\n"},
    {"repeat, while, downto",
     "var i, n: Integer; s: string;\nbegin\n i := 0; repeat Inc(i, 2) until i >= 7;\n n := 0; while n < 100 do n := n "
     "* 2 + 1;\n"
     " s := ''; for i := 3 downto 1 do s := s + IntToStr(i);\n Writeln(IntToStr(i) + ' ' + IntToStr(n) + ' ' + "
     "s);\nend.",
     "1 127 321\n"},
};
} // namespace

// Parameterised fixture: each entry of kCases becomes one instance of ProducesTheExpectedOutput.
class Language : public ::testing::TestWithParam<Case> { };

TEST_P(Language, ProducesTheExpectedOutput)
{
    const Case& c = GetParam();
    Harness h;
    // run clears out and executes only if compiling succeeds, so a compile error leaves ok false
    // with no output.
    bool ok = h.run(std::string("program P;\n") + c.body);
    // The failure text shows the first compiler message, the runtime error text and its row,
    // whichever applies.
    EXPECT_TRUE(ok) << c.name << ": " << h.firstMessage() << h.engine.ExecError().text << " at "
                    << h.engine.ExecError().row;
    EXPECT_EQ(h.out, c.expected) << c.name;
}

// ValuesIn makes one test per entry of kCases, in table order.
INSTANTIATE_TEST_SUITE_P(Cases, Language, ::testing::ValuesIn(kCases));

TEST(LanguageErrors, RuntimeErrorsHaveShortTexts)
{
    struct E {
        const char* stmt;
        const char* text;
    };
    // The index cases show that strings are indexed from 1 and dynamic arrays from 0: s[4] on
    // 'abc' and a[3] on a length-3 array are both out of range, while L[2] on an empty list gets
    // the list's own message.
    const E cases[] = {
        {"i := 0; i := 5 div i;", "Division by zero"},
        {"s := 'abc'; c := s[4];", "Index out of range: 4"},
        {"SetLength(a, 3); a[3] := 1;", "Index out of range: 3"},
        {"i := StrToInt('1a');", "\"1a\" is an invalid integer"},
        {"L := nil; L.Add('x');", "Access violation: nil object"},
        {"L := TStringList.Create; L.Free; L.Add('x');", "Object used after Free"},
        {"L := TStringList.Create; s := L[2];", "List index (2) out of bounds"},
    };
    for (const E& e : cases) {
        // A fresh Harness per case keeps each run's state and output apart.
        Harness h;
        // Each statement is the only line of the main block, after the program, var and begin
        // lines, which puts it on row 4.
        EXPECT_FALSE(h.run(
            std::string(
                "program P;\nvar i: Integer; s: string; c: Char; a: array of Integer; L: TStringList;\nbegin\n  ") +
            e.stmt + "\nend."))
            << e.stmt;
        EXPECT_EQ(h.engine.ExecError().text, e.text) << e.stmt;
        // Every runtime error is expected on row 4, the statement's line.
        EXPECT_EQ(h.engine.ExecError().row, 4) << e.stmt;
    }
}

// The argument checks of the routines the compiler expands inline.
TEST(LanguageErrors, IntrinsicArgumentsAreChecked)
{
    struct E {
        const char* stmt;
        // col is the column the compiler reports; the statement itself starts at column 3 after
        // two spaces.
        int col;
        const char* text;
    };
    // Columns point at the token in error, e.g. "i := Exit" gives 8, where Exit starts, and
    // "Inc(i, 'x')" gives 10, the quote of the bad argument; for the unclosed Length(s the column
    // is 16, the ';' found where ')' was expected.
    const E cases[] = {
        {"i := Exit", 8, "Expression expected, but 'Exit' is a procedure"},
        {"i := Inc(i)", 8, "Expression expected, but 'Inc' is a procedure"},
        {"Exit(3)", 3, "Exit with a value is allowed only in a function"},
        {"i := Copy(s)", 13, "Not enough actual parameters"},
        {"i := Copy(d, 1, 2)", 13, "Incompatible types in Copy"},
        {"i := Length(d)", 15, "Incompatible types in Length"},
        {"SetLength(d, 1)", 13, "String or dynamic array variable required"},
        {"SetLength(s, 1, 2)", 13, "Too many actual parameters"},
        {"SetLength(a, 1, 2)", 13, "Too many dimensions for SetLength"},
        {"Inc(d)", 7, "Ordinal variable required"},
        {"Inc(i, 'x')", 10, "Integer expression expected"},
        {"i := Chr('a')", 12, "Integer expression expected"},
        {"i := Ord(d)", 12, "Ordinal type required"},
        {"i := High(d)", 13, "Ordinal or array type required"},
        {"i := Assigned(i)", 17, "Object or array expected"},
        {"Include(i, 1)", 11, "Set variable required"},
        {"i := Length(s", 16, "')' expected but ';' found"},
    };
    for (const E& e : cases) {
        Harness h;
        EXPECT_FALSE(h.compile(std::string("program P;\nvar i: Integer; s: string; d: Double; a: array of Integer;\n"
                                           "begin\n  ") +
                               e.stmt + ";\nend."))
            << e.stmt;
        // Each bad statement must yield exactly one message, with no follow-on errors.
        ASSERT_EQ(h.engine.CompilerMessageCount(), 1) << e.stmt;
        const pascal::CompilerMessage& m = h.engine.CompilerMessages()[0];
        EXPECT_EQ(m.text, e.text) << e.stmt;
        // Row 4 is the statement's line, the first line of the main block.
        EXPECT_EQ(m.row, 4) << e.stmt;
        EXPECT_EQ(m.col, e.col) << e.stmt;
    }
}
