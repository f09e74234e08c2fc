#pragma once

// The numeric path's data: an expression made only of numbers, variables,
// one-index array reads and operators, compiled once into a flat program over
// 16-byte values that runs without making Variants.

#include "Values.h"

#include <cstdint>
#include <vector>

namespace vbscript {

// A value on the numeric path: Integer, Long, Boolean (in i) or Double (in d).
// Copied field by field (copy()): a 16-byte copy of fields just written one by
// one would stall on the store buffer.
struct Num {
    VarType type;
    union {
        int64_t i;
        double d;
    };
    void copy(const Num& n)
    {
        type = n.type;
        i = n.i;
    }
};

// Where an operand comes from.
struct NumArg {
    enum Kind : uint8_t {
        Stack, // the result of an earlier operation
        Const,
        Local,
        Global,
        Field,
    };
    Kind kind = Stack;
    int32_t index = 0; // slot of Local, Global, Field
    Num k {};          // Const
};

struct NumOp {
    enum Code : uint8_t {
        Load,   // a
        Binary, // a op b
        Negate, // -a
        Not,    // Not a
        Index,  // a(b): a names an array variable
    };
    Code code = Load;
    BinOp op = BinOp::Add;
    NumArg a, b;
};

struct NumCode {
    std::vector<NumOp> ops;
    int8_t state = -1;   // -1 not compiled yet, 0 not numeric, 1 compiled
    uint8_t misses = 0;  // runs in a row that left the numeric path
    static constexpr int kMaxStack = 16;
};

// NumArith.cpp: the operators with the language's result subtypes. False when
// the operation raises an error or leaves these subtypes; the general path
// then evaluates the expression again. out may be one of the operands.
bool numBinary(BinOp op, const Num& a, const Num& b, Num& out);
bool numNegate(const Num& a, Num& out);
bool numNot(const Num& a, Num& out);
// The index of an array element as the language rounds it; false past Long.
bool numIndex(const Num& a, int64_t& out);
bool numTruth(const Num& a);

} // namespace vbscript
