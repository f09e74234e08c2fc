#pragma once

// A loop statement compiled with the loops, Ifs and Exits inside it into one
// flat program with jumps. Each statement stays a unit: assignments try the
// numeric path, anything else runs through exec, and an error is handled as
// the statement's own, then the program goes on after that statement.

#include <cstdint>
#include <vector>

namespace vbscript {

struct Expr;
struct Stmt;

struct BlockOp {
    enum Code : uint8_t {
        Assign,   // s: an assignment
        Exec,     // s: any statement, run by exec; its Exit Do/For jump to exitDo/exitFor
        IfNot,    // when cond is false, on to jump
        Jump,     // on to jump
        While,    // Do's test: on to jump when cond is false (until: when true)
        LoopStep, // the step at the end of a Do iteration, then on to jump
        ForInit,  // s: the For header into loop state k; on to jump when no iteration runs
        ForNext,  // s: the step, the counter's next value; back to jump while in range
        ExitFlow, // leaves the program with flow (Exit of a loop outside it, Exit Sub/Function)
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
    int32_t exitDo = -1, exitFor = -1; // Exec: where Exit Do/For go; -1 leaves the program
    Stmt* unit = nullptr;              // the statement an error belongs to
    int32_t resume = 0;                // where On Error Resume Next goes on after it
};

struct BlockCode {
    std::vector<BlockOp> ops;
    bool compiled = false;
    static constexpr int kMaxFor = 8; // For loops one inside another in one program; deeper ones run by exec
};

// BlockCompile.cpp: s is a For or Do statement.
void compileBlock(Stmt& s, BlockCode& code);

} // namespace vbscript
