#pragma once

// The numeric path's data: an expression made only of numbers, variables,
// one-index array reads and operators, compiled once into a flat program over
// 16-byte values that runs without making Variants.

#include "vbscript/src/Values.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace vbscript {

struct Expr;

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

inline Variant toVariant(const Num& n)
{
    Variant v;
    v.type = n.type;
    if (n.type == VarType::Double)
        v.d = n.d;
    else
        v.i = n.i;
    return v;
}

// A variable's value as a Num; false for the other subtypes.
inline bool readNum(const Variant& v, Num& out)
{
    constexpr uint32_t numeric = 1u << int(VarType::Integer) | 1u << int(VarType::Long) | 1u << int(VarType::Double) |
                                 1u << int(VarType::Boolean);
    const auto t = unsigned(v.type);
    if (t >= 32 || !((numeric >> t) & 1))
        return false;
    out.type = v.type;
    if (v.type == VarType::Double)
        out.d = v.d;
    else
        out.i = v.i;
    return true;
}

// A number into a variable: in place unless a string or reference has to go.
[[gnu::always_inline]] inline void storeNum(Variant& v, const Num& n)
{
    if (v.type == VarType::String || v.o || v.a) {
        v = toVariant(n);
        return;
    }
    v.type = n.type;
    if (n.type == VarType::Double) {
        v.d = n.d;
        v.i = 0;
    } else {
        v.i = n.i;
        v.d = 0;
    }
}

// Element k of arr as a Num; false for the other subtypes.
inline bool readElement(const Array& arr, size_t k, Num& out)
{
    if (const ArrayNumber* n = arr.numbers()) {
        if (n[k].type == VarType::Empty)
            return false;
        out.type = n[k].type;
        out.i = n[k].i;
        return true;
    }
    return readNum(arr.items()[k], out);
}

// A number into element k of arr, an array of its own (not shared).
inline void storeElement(Array& arr, size_t k, const Num& n)
{
    if (ArrayNumber* held = arr.numbers()) {
        held[k].type = n.type;
        held[k].i = n.i;
        return;
    }
    storeNum(arr.items()[k], n);
}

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
        // a op b by where the operands are: S the stack, K a constant, V a variable
        BinarySS,
        BinarySK,
        BinarySV,
        BinaryVS,
        BinaryVK,
        BinaryVV,
        Negate,     // -a
        Not,        // Not a
        Index,      // a(b): a names an array variable
        Store,      // the value into the variable a
        StoreIndex, // the value into a(index): a names an array variable
    };
    Code code = Load;
    BinOp op = BinOp::Add;
    NumArg a, b;
    Expr* target = nullptr; // Store, StoreIndex: the variable's name
};

struct NumCode {
    std::vector<NumOp> ops;
    int8_t state = -1;  // -1 not compiled yet, 0 not numeric, 1 compiled
    uint8_t misses = 0; // runs in a row that left the numeric path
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
inline bool numTruth(const Num& a)
{
    return a.type == VarType::Double ? a.d != 0 : a.i != 0;
}

// Integer, promoted to Long, then to Double; or Long, promoted to Double.
inline void numFit(Num& out, int64_t v, bool integer)
{
    if (integer && v >= -32768 && v <= 32767) {
        out.type = VarType::Integer;
        out.i = v;
    } else if (v >= INT32_MIN && v <= INT32_MAX) {
        out.type = VarType::Long;
        out.i = v;
    } else {
        out.type = VarType::Double;
        out.d = double(v);
    }
}

// The common case inline: Integer and Long operands of + - * \ Mod and the
// comparisons; numBinary does the rest.
[[gnu::always_inline]] inline bool numQuick(BinOp op, const Num& a, const Num& b, Num& out)
{
    const bool whole = (a.type == VarType::Integer || a.type == VarType::Long) &&
                       (b.type == VarType::Integer || b.type == VarType::Long);
    if (!whole)
        return numBinary(op, a, b, out);
    const int64_t x = a.i, y = b.i;
    const bool integer = a.type == VarType::Integer && b.type == VarType::Integer;
    auto truth = [&out](bool r) {
        out.type = VarType::Boolean;
        out.i = r ? -1 : 0;
        return true;
    };
    switch (op) {
    case BinOp::Add:
        return numFit(out, x + y, integer), true;
    case BinOp::Sub:
        return numFit(out, x - y, integer), true;
    case BinOp::Mul:
        // Operands of 32 bits: the product is exact; past 9E15 it is a Double.
        if (const int64_t r = x * y; r > -9000000000000000 && r < 9000000000000000)
            return numFit(out, r, integer), true;
        break;
    case BinOp::Mod:
    case BinOp::IntDiv:
        if (y == 0 || y == -1)
            break;
        // Both fit 32 bits, whose division is the faster one.
        return numFit(out, op == BinOp::Mod ? int32_t(x) % int32_t(y) : int32_t(x) / int32_t(y), integer), true;
    case BinOp::Eq:
        return truth(x == y);
    case BinOp::Ne:
        return truth(x != y);
    case BinOp::Lt:
        return truth(x < y);
    case BinOp::Gt:
        return truth(x > y);
    case BinOp::Le:
        return truth(x <= y);
    case BinOp::Ge:
        return truth(x >= y);
    default:
        break;
    }
    return numBinary(op, a, b, out);
}

} // namespace vbscript
