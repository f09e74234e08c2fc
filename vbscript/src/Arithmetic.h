#pragma once

// The rules of the arithmetic and comparison operators on whole numbers and
// Doubles, in one place: binary() (Operators.cpp) applies them once its
// conversions are done, fastBinary to Integer, Long and Double operands,
// which need none, and the VM's W ops to Integer and Long ones.

#include "vbscript/src/Values.h"

#include <cmath>
#include <cstdint>

namespace vbscript {

namespace arith {

// The subtype of a whole-number result whose operands were at most Integer
// (`integer`) or Long: Integer while it fits 16 bits, Long while it fits 32,
// Double past that.
[[gnu::always_inline]] inline VarType wholeType(int64_t r, bool integer)
{
    if ((uint64_t(r) - uint64_t(int64_t(INT32_MIN))) >> 32)
        return VarType::Double;
    return integer && uint64_t(r + 32768) <= 65535u ? VarType::Integer : VarType::Long;
}

[[gnu::always_inline]] inline void setWhole(Variant& out, int64_t r, bool integer)
{
    out.type = wholeType(r, integer);
    if (out.type == VarType::Double)
        out.d = double(r);
    else
        out.i = r;
}

// + - * of whole numbers within Long: exact in 64 bits.
[[gnu::always_inline]] inline int64_t whole(BinOp op, int64_t x, int64_t y)
{
    return op == BinOp::Add ? x + y : op == BinOp::Sub ? x - y : x * y;
}

// \ and Mod of whole numbers within Long (32-bit division, the faster one);
// y is not 0 (the caller raises 11).
[[gnu::always_inline]] inline int64_t wholeDivision(BinOp op, int64_t x, int64_t y)
{
    if (op == BinOp::IntDiv)
        return y == -1 ? -x : int32_t(x) / int32_t(y);
    return y == -1 ? 0 : int32_t(x) % int32_t(y);
}

// And Or Xor Eqv Imp of whole numbers, bit by bit.
[[gnu::always_inline]] inline int64_t bitwise(BinOp op, int64_t x, int64_t y)
{
    switch (op) {
    case BinOp::And:
        return x & y;
    case BinOp::Or:
        return x | y;
    case BinOp::Xor:
        return x ^ y;
    case BinOp::Eqv:
        return ~(x ^ y);
    default: // Imp
        return ~x | y;
    }
}

// + - * / of Doubles into r: false when the result is not a finite number,
// or for / by 0 (the caller raises 6 or 11).
[[gnu::always_inline]] inline bool real(BinOp op, double x, double y, double& r)
{
    switch (op) {
    case BinOp::Add:
        r = x + y;
        break;
    case BinOp::Sub:
        r = x - y;
        break;
    case BinOp::Mul:
        r = x * y;
        break;
    default:
        if (y == 0)
            return false;
        r = x / y;
        break;
    }
    return std::isfinite(r);
}

// -1, 0 or 1.
template <class T> [[gnu::always_inline]] inline int order(T x, T y)
{
    return x < y ? -1 : x > y ? 1 : 0;
}

// Whether a comparison holds for operands of order c.
[[gnu::always_inline]] inline bool holds(BinOp op, int c)
{
    switch (op) {
    case BinOp::Eq:
        return c == 0;
    case BinOp::Ne:
        return c != 0;
    case BinOp::Lt:
        return c < 0;
    case BinOp::Gt:
        return c > 0;
    case BinOp::Le:
        return c <= 0;
    default:
        return c >= 0;
    }
}

[[gnu::always_inline]] inline void setBool(Variant& out, bool b)
{
    out.type = VarType::Boolean;
    out.i = b ? -1 : 0;
}

[[gnu::always_inline]] inline bool wholeOperand(const Variant& v)
{
    return v.type == VarType::Integer || v.type == VarType::Long;
}

} // namespace arith

// binary() for Integer, Long and Double operands, inline: the result in out's
// type and number; false leaves the rest (and every error) to binary().
[[gnu::always_inline]] inline bool fastBinary(BinOp op, const Variant& a, const Variant& b, Variant& out)
{
    const bool comparison = op >= BinOp::Eq && op <= BinOp::Ge;
    if (arith::wholeOperand(a) && arith::wholeOperand(b)) {
        const int64_t x = a.i, y = b.i;
        const bool integer = a.type == VarType::Integer && b.type == VarType::Integer;
        if (comparison)
            return arith::setBool(out, arith::holds(op, arith::order(x, y))), true;
        switch (op) {
        case BinOp::Add:
        case BinOp::Sub:
        case BinOp::Mul:
            return arith::setWhole(out, arith::whole(op, x, y), integer), true;
        case BinOp::Mod:
        case BinOp::IntDiv:
            if (y == 0)
                return false;
            return arith::setWhole(out, arith::wholeDivision(op, x, y), integer), true;
        case BinOp::Div:
            break;
        default:
            return false;
        }
    }
    const bool da = a.type == VarType::Double, db = b.type == VarType::Double;
    if (!((da || arith::wholeOperand(a)) && (db || arith::wholeOperand(b))))
        return false;
    const double x = da ? a.d : double(a.i), y = db ? b.d : double(b.i);
    if (comparison)
        return arith::setBool(out, arith::holds(op, arith::order(x, y))), true;
    if (op > BinOp::Div)
        return false;
    double r;
    if (!arith::real(op, x, y, r))
        return false;
    out.type = VarType::Double;
    out.d = r;
    return true;
}

} // namespace vbscript
