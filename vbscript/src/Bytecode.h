#pragma once

// Instructions of the VBScript VM and compiled code. Each procedure body, the
// global code, a class's field arrays and each text given to Execute,
// ExecuteGlobal or Eval compile to one Code; one dispatch loop (VM.cpp) runs it.

#include "vbscript/src/Values.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vbscript {

struct Expr;
struct Stmt;
struct Proc;

// The instruction set, one line per instruction: X(NAME, "operands  effect").
// A, B and C are the fields a, b and c of Ins, E the expression or statement it
// points at (e or s). S is the operand stack (push, pop; its values are in order
// of evaluation), T[x] temporary x of the running code, L[x] frame slot x
// (the variable itself, the caller's when passed ByRef), G[x] global x,
// F[x] field x of Me, K[x] constant x. P is the innermost pending call:
// a callee resolved before its arguments, which it receives one by one.
// V(x) is a variable or constant read where it is held, without a copy:
// x = kind << 14 | index, kind 0 L, 1 G, 2 K, 3 F (kVarL ... in Bytecode.h);
// two of them share one operand as x | y << 16.
// W(x) is a whole-number operand: by its place (the suffix of a W op's name,
// VBS_W_AB below), register R[x] of the running code's statement, the
// variable at entry x of the code's place table (Code::places: L[k], G[k] or
// F[k], found once as a run starts), or the Integer or Long literal x
// itself. The W ops read Integer and Long values only, their results stay
// within Long and none of them raises: anything else (another subtype, a
// result past Long, a division by 0, an element not held as a whole number)
// goes on at C, the statement's general code, which nothing they did has
// changed; on success they go on at the next op (the compiler puts the
// general code after the rest of the code, with a jump back to the
// statement's end). They store only in their last op. The first W op of a
// statement takes its step (as STEP) when pd holds kWStep.
// "pc := x" jumps to instruction x. An error is the statement's whose code
// holds the instruction (Code::units): its position, and under On Error
// Resume Next where the code goes on.
// clang-format off
#define VBS_OPCODES(X) VBS_GENERAL_OPCODES(X) VBS_WHOLE_OPCODES(X)
#define VBS_GENERAL_OPCODES(X) \
    X(STEP,      "         a statement starts: the stop request, the step limit and the hook") \
    X(JMP,       "A        pc := A") \
    X(LOOP,      "A        a loop's next iteration: as STEP, then pc := A") \
    X(JF,        "A        if not truth(pop) then pc := A  (Null is false)") \
    X(JT,        "A        if truth(pop) then pc := A") \
    X(JFCMP,     "A B      b := pop; a := pop; unless a op b then pc := A  (B: BinOp | literal sides << 8, as CMPK)") \
    X(JFCMPK,    "A B C    a := pop; unless a op K[C] then pc := A  (B as JFCMP)") \
    X(JFCMPSV,   "A B C    a := pop; unless a op V(C) then pc := A  (B as JFCMP)") \
    X(JFCMPVV,   "A B C    unless V(C & 0xffff) op V(C >> 16) then pc := A  (B as JFCMP)") \
    X(POP,       "         pop") \
    X(EXIT,      "A        leave the code with Flow A (Exit Sub/Function/Property, or a loop's Exit outside it)") \
    X(RETV,      "         leave the code with pop as its value (Eval)") \
    X(RAISE,     "A        raise error A") \
    X(ONERROR,   "A        A = 1: On Error Resume Next, 0: On Error GoTo 0; both clear Err") \
    /* loads */ \
    X(PUSHK,     "A        push K[A]") \
    X(LOADL,     "A        push L[A]") \
    X(LOADG,     "A        push G[A]") \
    X(LOADF,     "A        push F[A]") \
    X(NAME,      "E        push the value of the name E bound at run time: a procedure's or Me member's result, a built-in's, a named object, an implicit variable") \
    X(ME,        "         push Me") \
    X(WITHOBJ,   "         push the object of the innermost With (505 without one)") \
    X(NEWOBJ,    "E        push New E") \
    /* operators */ \
    X(NEG,       "         push -pop") \
    X(NOT,       "         push Not pop") \
    X(BIN,       "A        b := pop; a := pop; push a op b  (A: a BinOp)") \
    X(BINK,      "A B      top := top op K[B]  (A: BinOp | literal sides << 8, as CMPK)") \
    X(BINSV,     "A B      top := top op V(B)  (A as BINK)") \
    X(BINVV,     "A B      push V(B & 0xffff) op V(B >> 16)  (A as BINK)") \
    X(CMPK,      "A B      as BIN for a comparison with a literal: a string literal (B bit 0: left, bit 1: right) against a number is a number") \
    X(CONCAT,    "         b := pop; top := top & b  (appended in place to a string)") \
    /* members, elements, calls */ \
    X(MEMBER,    "C E      push pop.E  (a property or method without arguments; C: its MemberCache)") \
    X(MEMBERV,   "A C E    push V(A).E, the object read where it is held (as MEMBER)") \
    X(INDEX,     "A E      pop A arguments; push the variable E's element, its object's default member, or its value when A = 0") \
    X(CALLB,     "A E      pop A arguments; push the built-in of the name E called with them") \
    X(CALLV,     "A        pop A arguments, then a target; push its element (array) or its default member's result") \
    X(BEGINN,    "A B E    open P for the name E called with A arguments (a procedure checks its count: 450; B = 1: a procedure whose count was checked as the code compiled)") \
    X(BEGINM,    "A C E    open P for the member E of pop called with A arguments; a script class's public method takes them ByRef where it declares so (C as MEMBER)") \
    X(ARGREF,    "A B C E  when P takes argument A ByRef (C = 1: known to) and the name E is a variable: pass the variable, pc := B") \
    X(ARGELEM,   "A B E    unless P takes argument A ByRef and the callee name of E holds an array: pc := B (its value follows)") \
    X(ELEMREF,   "A E      pop E's indexes; pass that element of the array as argument A ByRef (the array is pinned for the call)") \
    X(ARG,       "A        pass pop as argument A of P") \
    X(ARGV,      "A B      pass V(B) as argument A of P (a copy)") \
    X(CALLP,     "A        call P and close it; push its result (A = 1, a call statement: not)") \
    /* stores */ \
    X(CHKSET,    "A        A = 1 (Set): top must be an object (424); A = 0: an object on top becomes its default value") \
    X(STL,       "A        L[A] := pop") \
    X(STG,       "A        G[A] := pop  (501 for a constant)") \
    X(STF,       "A        F[A] := pop") \
    X(STNAME,    "E        the name E := pop, bound at run time (a Me property, an implicit variable; 501 when not a variable)") \
    X(STMEMBER,  "C E      o := pop; o.E := pop  (C as MEMBER)") \
    X(STMEMBERV, "A C E    V(A).E := pop, the object read where it is held (as STMEMBER)") \
    X(PREPIDX,   "E        the callee name E of an indexed store is bound and can take it (501), before the indexes") \
    X(STINDEX,   "A E      pop A indexes; E(indexes) := pop  (an element, the default member of an object, a Me property)") \
    X(STMEMIDX,  "A E      pop A arguments; o := pop; o.E(arguments) := pop") \
    X(CONST,     "E        the constant E := pop") \
    /* statements */ \
    X(APPEND,    "B E      E is t = t & x & ...: when t holds a string and each x is a literal, a variable, a one-index element of an array variable or a text function of literals, variables and numbers, none of them an object, they are appended to t in place and pc := B") \
    X(STT,       "A        T[A] := pop") \
    X(CASE,      "A B      if pop = T[A] then pc := B  (Select Case)") \
    X(CASEK,     "A B C    if K[C] = T[A] then pc := B  (a literal Case)") \
    X(SWITCH,    "A B      when T[A] is an Integer or Long: pc := the target of its value in jump table B (Code::switches), or the table's target for no case") \
    X(TONUM,     "         top := top as a number (Empty is 0, text is read as one or is 13; Null stays)") \
    X(FORINIT,   "A B E    pop E's step (if any), end, start; the counter := start, T[A..A+2] the loop; pc := B when no iteration runs") \
    X(FORNEXT,   "A B E    as STEP; the counter := counter + step; pc := B while it has not passed the end (92 when T[A+1] is Empty: FORINIT never ran)") \
    X(EACHINIT,  "A        T[A] := the items of pop (451 when not a collection), T[A+1] := 0") \
    X(EACHNEXT,  "A B E    when T[A] has an item at T[A+1]: E's variable := it, T[A+1] += 1; else (or no items: EACHINIT never ran) pc := B") \
    X(WITH,      "A        the frame's With objects gain pop (A = 1: it must be an object, 424)") \
    X(ENDWITH,   "         the frame's innermost With object goes") \
    X(DIM,       "A E      pop A bounds; E's variable := a new array (A < 0: dynamic, no bounds)") \
    X(REDIM,     "A B E    pop A bounds; E's variable := a new array of those bounds (B = 1: Preserve keeps the elements)") \
    X(ERASE,     "E        Erase E's variable")
// The W ops (W above), last: each family has an op per place of its operands (VBS_W_...).
#define VBS_WHOLE_OPCODES(X) \
    VBS_W_DAB(X, WADD,  "A B C D  W(D) := W(A) + W(B)") \
    VBS_W_DAB(X, WSUB,  "A B C D  W(D) := W(A) - W(B)") \
    VBS_W_DAB(X, WMUL,  "A B C D  W(D) := W(A) * W(B)") \
    VBS_W_DAB(X, WIDIV, "A B C D  W(D) := W(A) \\ W(B)") \
    VBS_W_DAB(X, WMOD,  "A B C D  W(D) := W(A) Mod W(B)") \
    VBS_W_DAB(X, WAND,  "A B C D  W(D) := W(A) And W(B)") \
    VBS_W_DAB(X, WOR,   "A B C D  W(D) := W(A) Or W(B)") \
    VBS_W_DAB(X, WXOR,  "A B C D  W(D) := W(A) Xor W(B)") \
    VBS_W_DA(X, WMOVE,  "A C D    W(D) := W(A)") \
    VBS_W_DA(X, WINDEX, "A B C D  W(D) := element W(A) of the array variable W(B), held as numbers") \
    VBS_W_DAB(X, WIXADD, "A B C D X  W(D) := element W(A) + W(B) of the array variable W(X), as WINDEX") \
    VBS_W_DAB(X, WIXSUB, "A B C D X  W(D) := element W(A) - W(B) of the array variable W(X), as WINDEX") \
    VBS_W_AB(X, WSTIDX, "A B C D  element W(A) of the array variable W(D) := W(B) (an array of its own or pinned)") \
    VBS_W_AB(X, WJEQ,   "A B C D  pc := D (an instruction) when (W(A) = W(B)) is pd's kWWhen") \
    VBS_W_AB(X, WJNE,   "A B C D  as WJEQ for <>") \
    VBS_W_AB(X, WJLT,   "A B C D  as WJEQ for <") \
    VBS_W_AB(X, WJGT,   "A B C D  as WJEQ for >") \
    VBS_W_AB(X, WJLE,   "A B C D  as WJEQ for <=") \
    VBS_W_AB(X, WJGE,   "A B C D  as WJEQ for >=")
// The places of W operands in a family's ops, by suffix: R a register, V a
// variable (its entry in the place table), K a literal (the operand is its
// value, pd's kWALong or kWBLong when a Long). A is never a literal where B
// can be one. D is a register or a variable.
#define VBS_W_AB(X, NAME, DOC) \
    X(NAME##_RR, DOC) X(NAME##_RV, DOC) X(NAME##_RK, DOC) X(NAME##_VR, DOC) X(NAME##_VV, DOC) X(NAME##_VK, DOC)
#define VBS_W_DAB(X, NAME, DOC) VBS_W_AB(X, NAME##_R, DOC) VBS_W_AB(X, NAME##_V, DOC)
#define VBS_W_DA(X, NAME, DOC) \
    X(NAME##_R_R, DOC) X(NAME##_R_V, DOC) X(NAME##_R_K, DOC) X(NAME##_V_R, DOC) X(NAME##_V_V, DOC) X(NAME##_V_K, DOC)
// clang-format on

// The most parts APPEND appends at once.
constexpr size_t kAppendParts = 8;

// Kinds of V(x) and the largest index it takes.
enum VarKind : int32_t {
    kVarL = 0,
    kVarG = 1,
    kVarK = 2,
    kVarF = 3
};
constexpr int32_t kVarIndexLimit = 1 << 14;

enum Opcode : uint8_t {
#define VBS_OP_ENUM(n, doc) OP_##n,
    VBS_OPCODES(VBS_OP_ENUM)
#undef VBS_OP_ENUM
    OP_COUNT
};

// Places of W operands.
enum WPlace : uint8_t {
    kWR, // a register of the statement
    kWL, // frame slot
    kWG, // global
    kWF, // field of Me
    kWK, // a constant
};
// An entry of the place table. A global W ops store in is an entry of its
// own (store): a constant's stands for a place they never store in, so
// that the statement's general code raises.
struct WPlaceRef {
    WPlace place = kWR;
    bool store = false;
    int32_t index = 0;
};
// Ins::pd of a W op: it takes the statement's step; a comparison's truth
// that jumps; a literal A or B is a Long (else an Integer).
constexpr uint8_t kWStep = 0x80, kWWhen = 1, kWALong = 2, kWBLong = 4;
// Where a family's op for given places is: OP_family_... + wOffset(...).
enum WKind : uint8_t {
    kWKindR,
    kWKindV,
    kWKindK,
};
constexpr int wOffset(WKind a, WKind b) // VBS_W_AB
{
    return (a == kWKindV ? 3 : 0) + int(b);
}
constexpr int wOffset(WKind d, WKind a, WKind b) // VBS_W_DAB
{
    return (d == kWKindV ? 6 : 0) + wOffset(a, b);
}
constexpr int wOffsetDA(WKind d, WKind a) // VBS_W_DA
{
    return (d == kWKindV ? 3 : 0) + int(a);
}
// The registers a statement's W ops use at most.
constexpr int32_t kWRegs = 16;

// One instruction: an opcode and its operands (see the table above).
struct Ins {
    Opcode op = OP_STEP;
    uint8_t pd = 0; // W ops: kWStep, kWWhen
    uint16_t x = 0; // W ops: X
    int32_t a = 0, b = 0, c = 0;
    struct WTail {
        int32_t d; // W ops: D
    };
    union {
        Expr* e = nullptr;
        Stmt* s;
        WTail w;
    };
};

// The code of one statement, or of an If's condition: an error in [start, end)
// not inside a smaller unit is its own.
struct Unit {
    int32_t start = 0, end = 0;
    int32_t resume = 0;    // where On Error Resume Next goes on
    int32_t withDepth = 0; // the With statements open there
    int line = 0, col = 0;
};

struct ClassDef;

// What a member access (MEMBER, STMEMBER, BEGINM) found in the class of the
// last instance it met there, for the next instance of that class.
struct MemberCache {
    const ClassDef* cls = nullptr;
    int32_t field = -1;   // a public field
    Proc* proc = nullptr; // a public method or Property Get
};

struct Code {
    std::vector<Ins> ins;
    std::vector<MemberCache> members; // C of MEMBER, STMEMBER and BEGINM
    std::vector<Variant> constants;
    std::vector<Unit> units;
    std::vector<int32_t> unitAt; // per instruction: its innermost unit, -1 for none
    std::vector<WPlaceRef> places; // W(x): places[x]
    // Jump tables of SWITCH: the lowest value, the number of values n, the
    // target for no case, then n targets.
    std::vector<int32_t> switches;
    int32_t framePlaces = 0;       // places[0, framePlaces) are frame slots 0, 1, ...
    int32_t temps = 0;           // T[0..temps)
    int32_t maxStack = 0;        // the deepest S
    bool result = false;         // a Function's or Property Get's body: L[0] is its result
};

// Compiler.cpp. proc: the procedure the statements belong to (null: global
// code); fast: with the fast paths of statements (FastPaths.h).
std::shared_ptr<Code> compileBlockCode(std::vector<std::unique_ptr<Stmt>>& block, const Proc* proc, bool fast);
std::shared_ptr<Code> compileExpressionCode(Expr& e, const Proc* proc);
// The instruction table's text: "OP  operands  effect", one per line.
std::string disassemble(const Code& code);

} // namespace vbscript
