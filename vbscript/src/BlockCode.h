#pragma once

// A loop statement compiled with the loops, Ifs and Exits inside it into one
// flat program with jumps. Each statement stays a unit: assignments try the
// numeric path, anything else runs through exec, and an error is handled as
// the statement's own, then the program goes on after that statement.

#include "vbscript/src/NumCode.h"
#include "vbscript/src/WholeCode.h"

#include <cstdint>
#include <vector>

namespace vbscript {

struct Expr;
struct Stmt;
struct Proc;

// Numeric assignments and conditions are compiled into the block program too,
// as register ops over Nums: operands are registers (temporaries and the
// program's constants) or variables read in place. A run that leaves the
// numeric path has had no effects; the statement then goes the general way.
struct RegArg {
    enum Kind : uint8_t {
        Reg,
        Local,
        Global,
        Field,
    };
    Kind kind = Reg;
    int32_t index = 0;         // Reg: the register; Local, Field: the slot
    Variant* global = nullptr; // Global: the variable (a global's being a constant never changes)
};

struct RegOp {
    enum Code : uint8_t {
        // dst = a op b by where the operands are: R a register, V a variable
        BinaryRR,
        BinaryRV,
        BinaryVR,
        BinaryVV,
        Move,       // dst = a
        Negate,     // dst = -a
        Not,        // dst = Not a
        Index,      // dst = a(b): a names an array variable
        Store,      // the variable target = b
        StoreIndex, // target(c) = b: target names an array variable
        // The Binary ops specialised by operator (fastCode()): one dispatch for
        // both where the operands are and what is done with them.
        Fast,
    };
    uint8_t code = Move; // a Code, or a fastCode()
    BinOp op = BinOp::Add;
    int32_t dst = 0;
    RegArg a, b, c;
    Expr* target = nullptr; // Store, StoreIndex: the variable's name
};

// The operators with a Binary op of their own per operand placement.
inline constexpr BinOp kFastOps[] = {BinOp::Add, BinOp::Sub, BinOp::Mul, BinOp::IntDiv, BinOp::Mod, BinOp::Eq,
                                     BinOp::Ne,  BinOp::Lt,  BinOp::Gt,  BinOp::Le,     BinOp::Ge};
inline constexpr int kFastCount = int(sizeof kFastOps / sizeof kFastOps[0]);

// The op code of a Binary placement (BinaryRR .. BinaryVV) for the operator
// kFastOps[k].
constexpr uint8_t fastCode(RegOp::Code placement, int k)
{
    return uint8_t(RegOp::Fast + (placement - RegOp::BinaryRR) * kFastCount + k);
}

struct BlockOp {
    enum Code : uint8_t {
        Assign,    // s: an assignment
        NumAssign, // s: an assignment tried as the register ops [first, last) first
        Exec,      // s: any statement, run by exec; its Exit Do/For jump to exitDo/exitFor
        IfNot,     // when cond is false, on to jump
        Jump,      // on to jump
        While,     // Do's test: on to jump when cond is false (until: when true)
        LoopStep,  // the step at the end of a Do iteration, then on to jump
        ForInit,   // s: the For header into loop state k; on to jump when no iteration runs
        ForNext,   // s: the step, the counter's next value; back to jump while in range
        ExitFlow,  // leaves the program with flow (Exit of a loop outside it, Exit Sub/Function)
    };
    Code code = Exec;
    bool step = false;    // the statement count advances first (a statement's start)
    bool until = false;   // While: the loop runs while cond is false
    bool compare = false; // cond compares two variables or numbers: tried inline first
    uint8_t flow = 0;     // ExitFlow: a Flow value
    uint8_t k = 0;        // ForInit, ForNext: the loop's state
    Stmt* s = nullptr;
    Expr* cond = nullptr;
    int32_t jump = 0;
    int32_t exitDo = -1, exitFor = -1;     // Exec: where Exit Do/For go; -1 leaves the program
    Stmt* unit = nullptr;                  // the statement an error belongs to
    int32_t resume = 0;                    // where On Error Resume Next goes on after it
    int32_t first = 0, last = 0;           // NumAssign, and a cond compiled as register ops
    int32_t result = 0;                    // a compiled cond: the register of its value
    uint8_t misses = 0;                    // runs in a row that left the numeric path
    uint8_t wholeMisses = 0;               // runs in a row that left the whole numbers
    int32_t wholeFirst = 0, wholeLast = 0; // the whole-number ops of the register ops, if any
    RegArg counter;                        // ForNext: the counter as a variable it may write; a Reg when it is not one
};

struct BlockCode {
    std::vector<BlockOp> ops;
    std::vector<RegOp> regOps;
    std::vector<Num> regs; // the constants, then the temporaries
    std::vector<WholeOp> wholeOps;
    std::vector<Whole> wholeRegs;
    std::vector<RegArg> wholeVars; // resolved into the run's table of variables as a run starts
    static constexpr int kMaxWholeVars = 32;
    // The block again as one stream of whole-number ops with its jumps and
    // steps, for the block ops that have such ops; the others leave the stream.
    std::vector<WholeOp> fastOps;
    std::vector<int32_t> fastEntry; // per block op: where the stream takes it up; -1: the block's runner does
    // The stream takes statement steps where control comes into a chain, the
    // ops it runs on to without a jump: on entry, those of the chain from there;
    // at a jump, those of the chain at its target, giving back those it skips
    // of its own. Per block op: its chain's steps from it on, and after it.
    std::vector<int32_t> chainSteps, stepsAfter;
    uint64_t owner = 0; // the interpreter whose globals the ops point at
    bool compiled = false;
    static constexpr int kMaxFor = 8; // For loops one inside another in one program; deeper ones run by exec
};

// BlockCompile.cpp: s is a For or Do statement.
void compileBlock(Stmt& s, BlockCode& code);
// BlockNum.cpp: the assignments and conditions of code's ops as register ops
// where they compile, with the globals of in; proc: the procedure the block is
// in (null in global code).
void compileRegs(BlockCode& code, class Interp& in, const Proc* proc);
// WholeCompile.cpp: the whole-number ops of a statement's register ops ops
// (temporaries from 0, constants consts from -1 down) into code and op; for a
// condition, its value is register result. False: it has none.
bool compileWhole(const std::vector<RegOp>& ops, const std::vector<Num>& consts, bool condition, int32_t result,
                  const Proc* proc, BlockCode& code, BlockOp& op);
// WholeCompile.cpp: code's stream (fastOps, fastEntry, chainSteps, stepsAfter), once its ops
// have their whole-number ops; again: once more, after an op lost them.
void compileStream(BlockCode& code, bool again = false);

} // namespace vbscript
