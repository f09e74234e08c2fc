/*
 * Builds a random VBScript program from a seed: a fixed prologue of globals, a class Item,
 * procedures F0 and S0 with random bodies and the helpers Cap and Rec, then random global code
 * that ends in one Echo of the globals. Every choice is drawn from one std::mt19937, so a seed
 * always gives the same text. Expressions come from expr (any subtype) and wholeExpr (whole-number
 * arithmetic). Statements nest through block, which caps depth with nesting_, and enterLoop, which
 * keeps loopKinds_ so each Exit matches its loop. Text accumulates in out_, indented by indent_.
 */
#include "tests/vbscript/fuzz/Generate.h"

#include <random>
#include <vector>

namespace vbscript_fuzz {

namespace {

// One Generator writes one program: program() appends to out_, so a second call on the same
// instance would append a second program; generateProgram makes a fresh one per seed.
class Generator {
public:
    explicit Generator(uint32_t seed) : rng_(seed) { }

    std::string program()
    {
        // Declares the globals the random code uses: g0 to g3, s, the loop counters k0 to k2, a
        // with bounds 0 to 6, and the dynamic d, which gets its value below.
        line("Dim g0, g1, g2, g3, s, o, k0, k1, k2, a(6), d()");
        line("Const c0 = 12");
        line("Class Item");
        line("  Public v, w");
        line("  Private p_");
        line("  Private Sub Class_Initialize : v = 1 : p_ = \"p\" : End Sub");
        line("  Private Sub Class_Terminate : WScript.Echo \"bye\", v, p_ : End Sub");
        line("  Public Property Get P : P = p_ : End Property");
        line("  Public Property Let P(x) : p_ = x : End Property");
        line("  Public Function M(ByRef y) : y = y + 1 : M = v & p_ : End Function");
        line("  Public Default Function Value : Value = v : End Function");
        line("End Class");
        // This is the first draw from the stream, so it does not depend on what the bodies draw;
        // when true, global code starts under On Error Resume Next.
        const bool resume = chance(75);
        line("Function F0(ByVal x, ByRef y)");
        // While set, variable() may give the parameters x and y, and the call cases of expr and
        // statement give expressions of x and y instead, so no body calls F0 or S0.
        inProc_ = true;
        block(1, 3);
        line("  F0 = x");
        line("End Function");
        line("Sub S0(x, ByVal y)");
        block(1, 3);
        line("End Sub");
        // Text stays short: no value doubles itself in a loop.
        line("Function Cap(v)");
        line("  If VarType(v) = 8 Then Cap = Left(v, 40) Else Cap = v");
        line("End Function");
        line("Function Rec(n)");
        // Worked example: Rec(3) = 3 + Rec(2) = 3 + 2 + 1 + Rec(0) = 7.
        line("  If n <= 0 Then Rec = 1 Else Rec = n + Rec(n - 1)");
        line("End Function");
        inProc_ = false;
        if (resume)
            line("On Error Resume Next");
        line("Set o = New Item");
        line("s = \"\"");
        line("d = Array(1, \"two\", 3.5)");
        // Global code has 6 to 14 statements, indented one level because block indents even at the
        // top.
        block(6, 14);
        line("WScript.Echo g0, g1, g2, g3, s, TypeName(o), k0, a(1), a(2)");
        return out_;
    }

private:
    // n must be above 0; the modulo gives 0 to n-1, slightly favouring small values when n does
    // not divide 2^32.
    int pick(int n) { return int(rng_() % uint32_t(n)); }
    bool chance(int percent) { return pick(100) < percent; }

    // Each indent_ level adds two spaces; the newline is added here.
    void line(const std::string& text) { out_ += std::string(size_t(indent_ * 2), ' ') + text + "\n"; }

    std::string variable()
    {
        static const char* const globals[] = {"g0", "g1", "g2", "g3", "s"};
        // Inside a procedure, 40% of picks are x or y, half each; otherwise one of the five
        // globals, so s can receive numbers too.
        if (inProc_ && chance(40))
            return chance(50) ? "x" : "y";
        return globals[pick(5)];
    }

    std::string literal()
    {
        // Covers Integer and Long edges such as 32767, 32768 and 2147483647, Doubles, numeric and
        // non-numeric strings, Booleans, Empty, Null and a hex literal.
        static const char* const values[] = {"0",     "1",       "2",      "3",          "7",       "-4",    "10",
                                             "255",   "32767",   "32768",  "2147483647", "1.5",     "-0.25", "1E+20",
                                             "\"\"",  "\"abc\"", "\"10\"", "\"3.5\"",    "\"x y\"", "True",  "False",
                                             "Empty", "Null",    "&HFF",   "\"010\""};
        return values[pick(int(sizeof values / sizeof values[0]))];
    }

    // 80% of the time, a constant 0 to 6 within a's bounds; otherwise any expression, which can
    // fall outside them.
    std::string index() { return chance(80) ? std::to_string(pick(7)) : expr(1); }

    // Arithmetic on whole numbers as loops and counters have it, mostly: the
    // operands stay Integer or Long until a result leaves them or a value of
    // another subtype comes in.
    std::string wholeExpr(int depth)
    {
        // A leaf once depth is spent, and 30% of the time before that.
        if (depth <= 0 || chance(30)) {
            static const char* const small[] = {"0", "1", "2", "3", "-1", "7", "32767", "-32768", "65536",
                                                "2147483647", "&H7FFF", "&HFFFF&"};
            switch (pick(5)) {
            case 0:
                return small[pick(int(sizeof small / sizeof small[0]))];
            case 1:
                return chance(90) ? variable() : literal();
            case 2:
                // A computed index is taken Mod 7, which keeps most of them within 0 to 6.
                return "a(" + (chance(70) ? std::to_string(pick(7)) : "(" + wholeExpr(depth - 1) + ") Mod 7") + ")";
            case 3:
                return "c0";
            default:
                return variable();
            }
        }
        // + and - each appear twice, so each is drawn 2 times in 10.
        static const char* const ops[] = {"+", "-", "*", "\\", "Mod", "And", "Or", "Xor", "+", "-"};
        if (chance(10))
            return "-" + wholeExpr(depth - 1);
        const std::string op = ops[pick(10)];
        // + joins two strings: a number on its right keeps text from doubling in a loop.
        const std::string right = op == "+" ? std::to_string(pick(40000)) : wholeExpr(depth - 1);
        // Worked example: at depth 2, a draw may give ((g0 * 3) - c0); every recursion lowers
        // depth by one, so nesting is bounded.
        return "(" + wholeExpr(depth - 1) + " " + op + " " + right + ")";
    }

    std::string wholeCondition()
    {
        static const char* const ops[] = {"=", "<>", "<", ">", "<=", ">="};
        // Each side is drawn at depth 1: a leaf or a single operator over two leaves.
        return wholeExpr(1) + " " + ops[pick(6)] + " " + wholeExpr(1);
    }

    std::string expr(int depth)
    {
        // Leaf mix: literal or variable 2 in 6 each, an element of a 1 in 6, and o.v or o.P 1 in
        // 6.
        if (depth <= 0 || chance(25)) {
            switch (pick(6)) {
            case 0:
            case 1:
                return literal();
            case 2:
            case 3:
                return variable();
            case 4:
                return "a(" + index() + ")";
            default:
                return chance(50) ? "o.v" : "o.P";
            }
        }
        static const char* const ops[] = {"+", "-", "*",  "/",  "\\",  "Mod", "^",   "&", "=", "<>",
                                          "<", ">", "<=", ">=", "And", "Or",  "Xor", "&", "+", "-"};
        // Of eight forms, a binary operator takes 3 in 8; unary, one-argument functions, string
        // functions, calls and elements of d take 1 in 8 each.
        switch (pick(8)) {
        case 0:
        case 1:
        case 2:
            // Both operands are drawn at depth-1, as in every form here, so expr(2) has at most
            // two levels of operators or calls around its leaves.
            return "(" + expr(depth - 1) + " " + ops[pick(20)] + " " + expr(depth - 1) + ")";
        case 3:
            return chance(50) ? "Not " + expr(depth - 1) : "-" + expr(depth - 1);
        case 4: {
            static const char* const one[] = {"CStr",  "CInt", "CLng",    "CDbl",      "Abs",      "Len",     "UCase",
                                              "Int",   "Fix",  "Sgn",     "IsNumeric", "TypeName", "VarType", "Hex",
                                              "LCase", "Trim", "IsEmpty", "IsNull",    "CBool"};
            return std::string(one[pick(19)]) + "(" + expr(depth - 1) + ")";
        }
        case 5:
            switch (pick(6)) {
            case 0:
                // Start is 1 to 3 and length 0 to 3.
                return "Mid(" + expr(depth - 1) + ", " + std::to_string(1 + pick(3)) + ", " + std::to_string(pick(4)) +
                       ")";
            case 1:
                return "InStr(" + expr(depth - 1) + ", " + literal() + ")";
            case 2:
                return "Replace(" + expr(depth - 1) + ", \"a\", " + literal() + ")";
            case 3:
                return "Join(Split(" + expr(depth - 1) + ", \"b\"), \"-\")";
            case 4:
                // a's upper bound is always 6; d's changes with ReDim Preserve.
                return "UBound(" + std::string(chance(50) ? "a" : "d") + ")";
            default:
                return "Left(" + expr(depth - 1) + ", 2)";
            }
        case 6:
            if (inProc_)
                return "(x & y)";
            switch (pick(4)) {
            case 0:
                return "F0(" + expr(depth - 1) + ", " + variable() + ")";
            case 1:
                return "Rec(" + std::to_string(pick(6)) + ")";
            case 2:
                return "o.M(" + variable() + ")";
            default:
                return "Eval(\"" + std::string(chance(50) ? "g1 + 1" : "Len(s)") + "\")";
            }
        default:
            // Index 0 to 3: d starts with three elements, and ReDim Preserve gives it 1 to 5, so
            // some of these reads fall outside its bounds.
            return "d(" + std::to_string(pick(4)) + ")";
        }
    }

    void block(int least, int most)
    {
        ++indent_;
        // Worked example: block(1, 3) draws n = 1 + pick(3), which gives 1 to 3 statements.
        const int n = least + pick(most - least + 1);
        for (int i = 0; i < n; ++i)
            statement(nesting_ < 3 ? 2 : 0);
        --indent_;
    }

    std::string condition()
    {
        if (chance(30))
            return wholeCondition();
        // Otherwise, 70% of the time two expr(1) are compared with < or =; the rest use an expr(2)
        // directly as the truth value.
        return chance(70) ? "(" + expr(1) + " " + std::string(chance(50) ? "<" : "=") + " " + expr(1) + ")" : expr(2);
    }

    void statement(int depth)
    {
        // Depth above 0 draws from all 24 kinds, depth 0 only from the simple kinds 0 to 11.
        const int kind = depth > 0 ? pick(24) : pick(12);
        switch (kind) {
        case 0:
        case 1:
        case 2:
            // 35% of the time, whole-number arithmetic is stored as it is, 3 times in 100 into the
            // constant c0; otherwise the value goes through Cap, so a string stays within 40
            // characters.
            if (chance(35))
                line((chance(3) ? std::string("c0") : variable()) + " = " + wholeExpr(2));
            else
                line(variable() + " = Cap(" + expr(2) + ")");
            return;
        case 3:
            line("a(" + index() + ") = " + (chance(35) ? wholeExpr(2) : "Cap(" + expr(2) + ")"));
            return;
        case 4:
            // s grows by at most four characters each time this runs, which exercises the in-place
            // append path.
            line("s = s & Left(" + expr(1) + ", 4)");
            return;
        case 5:
        case 6:
            line("WScript.Echo " + expr(2) + ", TypeName(" + expr(1) + ")");
            return;
        case 7:
            if (inProc_) {
                // Inside procedures, this replaces the calls below; y is ByRef in F0 and ByVal in
                // S0.
                line("y = Cap(y & \"+\")");
                return;
            }
            switch (pick(4)) {
            case 0:
                line("S0 " + variable() + ", " + expr(1));
                return;
            case 1:
                line("Call S0(a(" + std::to_string(pick(7)) + "), " + expr(1) + ")");
                return;
            case 2:
                line(variable() + " = F0(" + expr(1) + ", a(" + std::to_string(pick(7)) + "))");
                return;
            default:
                line("Execute \"g2 = g2 & 1\"");
                return;
            }
        case 8:
            line(chance(50) ? "On Error Resume Next" : "On Error GoTo 0");
            return;
        case 9:
            line("WScript.Echo \"err\", Err.Number, Err.Description : Err.Clear");
            return;
        case 10:
            line(chance(50) ? "o.P = Cap(" + expr(1) + ")" : "o.v = Cap(" + expr(1) + ")");
            return;
        case 11:
            // An Exit is written only inside an open loop, and matches the kind of the innermost
            // one. Otherwise, and half the time inside a loop, d is resized to 1 to 5 elements.
            if (loops_ > 0 && chance(50)) {
                line(loopKinds_.back() ? "If " + condition() + " Then Exit Do"
                                       : "If " + condition() + " Then Exit For");
                return;
            }
            line("ReDim Preserve d(" + std::to_string(pick(5)) + ")");
            return;
        case 12:
        case 13:
        case 14:
            // nesting_ counts the compound statements open around the block, for block's depth
            // cap.
            ++nesting_;
            line("If " + condition() + " Then");
            block(1, 3);
            if (chance(40)) {
                line("ElseIf " + condition() + " Then");
                block(1, 2);
            }
            if (chance(50)) {
                line("Else");
                block(1, 2);
            }
            line("End If");
            --nesting_;
            return;
        case 15:
        case 16: {
            ++nesting_;
            // loops_ is 0, 1 or 2 at the points where a loop can open here, so nested loops within
            // one body get distinct counters k0, k1 and k2.
            const std::string k = "k" + std::to_string(loops_ % 3);
            std::string head = "For " + k + " = " + std::to_string(pick(3)) + " To " +
                               (chance(80) ? std::to_string(pick(6)) : expr(1));
            if (chance(30))
                head += " Step " + std::string(chance(50) ? "2" : chance(50) ? "-1" : "0.5");
            line(head);
            enterLoop(false);
            line("Next");
            --nesting_;
            return;
        }
        case 17: {
            ++nesting_;
            const std::string k = "k" + std::to_string(loops_ % 3);
            // The counter is reset and then incremented first in the body. Worked example: with
            // limit 3, Do While k0 < 3 runs with k0 = 1, 2, 3 and stops, so each form makes at
            // most limit passes unless an Exit Do leaves earlier.
            line(k + " = 0");
            const int form = pick(3);
            const std::string limit = std::to_string(1 + pick(5));
            line(form == 0 ? "Do While " + k + " < " + limit : form == 1 ? "Do Until " + k + " >= " + limit : "Do");
            ++indent_;
            line(k + " = " + k + " + 1");
            --indent_;
            enterLoop(true);
            // The third form tests at the bottom with Loop While, so its body runs at least once.
            line(form == 2 ? "Loop While " + k + " < " + limit : "Loop");
            --nesting_;
            return;
        }
        case 18:
            ++nesting_;
            // Iterates a's seven elements or d's current ones, into g3 or k2.
            line("For Each " + std::string(chance(50) ? "g3" : "k2") + " In " + (chance(70) ? "a" : "d"));
            enterLoop(false);
            line("Next");
            --nesting_;
            return;
        case 19: {
            ++nesting_;
            line("Select Case " + expr(1));
            // Small whole numbers, repeated at times, as a Select that dispatches on codes has them.
            const bool codes = chance(40);
            // Each call draws a fresh value, so the same Case value can appear more than once.
            const auto value = [&] { return codes ? std::to_string(pick(6)) : literal(); };
            // 1 to 5 Case lines for codes, 1 to 3 for literals.
            for (int c = 0, n = 1 + pick(codes ? 5 : 3); c < n; ++c) {
                line("Case " + value() + (chance(30) ? ", " + value() : ""));
                block(1, 2);
            }
            if (chance(50)) {
                line("Case Else");
                block(1, 2);
            }
            line("End Select");
            --nesting_;
            return;
        }
        case 20:
            ++nesting_;
            line("With o");
            ++indent_;
            // .v is set before the random block, and .P and .v are echoed after it, all through
            // the With.
            line(".v = Cap(" + expr(1) + ")");
            --indent_;
            block(1, 2);
            ++indent_;
            line("WScript.Echo .P, .v");
            --indent_;
            line("End With");
            --nesting_;
            return;
        case 21:
            line("g1 = Cap(Join(Array(" + expr(1) + ", " + expr(1) + "), \",\") & Rec(" + std::to_string(pick(5)) +
                 "))");
            return;
        case 22:
            line("Set o = New Item : o.w = " + expr(1));
            return;
        default:
            // o.M adds 1 to its ByRef argument; the bare o is echoed through Item's default member
            // Value.
            line("WScript.Echo o.M(" + variable() + "), o.P, o");
            return;
        }
    }

    // Pushes the loop's kind for the length of its body, so a nested Exit reads the innermost kind
    // from loopKinds_.back().
    void enterLoop(bool isDo)
    {
        ++loops_;
        loopKinds_.push_back(isDo);
        block(1, 3);
        loopKinds_.pop_back();
        --loops_;
    }

    // Seeded once in the constructor; every pick and chance advances it.
    std::mt19937 rng_;
    std::string out_;
    // indent_ sets spaces per line, nesting_ caps statement depth, and loops_ counts open loops
    // for counter names and Exit.
    int indent_ = 0, nesting_ = 0, loops_ = 0;
    // true for a Do loop and false for a For or For Each loop, innermost last.
    std::vector<bool> loopKinds_;
    // Set only while the F0 and S0 bodies are generated.
    bool inProc_ = false;
};

} // namespace

std::string generateProgram(uint32_t seed)
{
    // A fresh Generator per seed, so each call builds one whole program from the start of its
    // stream.
    return Generator(seed).program();
}

} // namespace vbscript_fuzz
