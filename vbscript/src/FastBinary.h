/*
 * Computes arithmetic and comparisons on Integer, Long and Double operands without the general
 * binary code. fastBinary returns true with the result in out, or false to leave the case to the
 * general code. It returns false for other types or operators, for division or Mod by zero, and
 * for a non-finite Double result. Two whole operands are computed in 64 bits, and setWhole narrows
 * the result. A Double pair, or a Double with a whole operand, is computed in double.
 */
#pragma once

// The Integer/Long/Double path of binary(), inline where operators run in
// loops (the VM).

#include "vbscript/src/Values.h"

#include <cmath>
#include <cstdint>

namespace vbscript {

namespace fast {

[[gnu::always_inline]] inline bool wholeOperand(const Variant& v)
{
    return v.type == VarType::Integer || v.type == VarType::Long;
}

// Integer is kept only when both operands were Integer and the result fits 16 bits. Otherwise the
// result is Long if it fits 32 bits, else Double. For example, Integer 30000 + 30000 gives Long
// 60000, and Long 2147483647 + 1 gives Double 2147483648. A product of two 32-bit values always
// fits int64.
[[gnu::always_inline]] inline void setWhole(Variant& out, int64_t r, bool integer)
{
    if (integer && r >= -32768 && r <= 32767) {
        out.type = VarType::Integer;
        out.i = r;
    } else if (r >= INT32_MIN && r <= INT32_MAX) {
        out.type = VarType::Long;
        out.i = r;
    } else {
        out.type = VarType::Double;
        out.d = double(r);
    }
}

[[gnu::always_inline]] inline void setBool(Variant& out, bool b)
{
    out.type = VarType::Boolean;
    // True is stored as -1, False as 0.
    out.i = b ? -1 : 0;
}

} // namespace fast

[[gnu::always_inline]] inline bool fastBinary(BinOp op, const Variant& a, const Variant& b, Variant& out)
{
    if (fast::wholeOperand(a) && fast::wholeOperand(b)) {
        const int64_t x = a.i, y = b.i;
        const bool integer = a.type == VarType::Integer && b.type == VarType::Integer;
        switch (op) {
        case BinOp::Add:
            return fast::setWhole(out, x + y, integer), true;
        case BinOp::Sub:
            return fast::setWhole(out, x - y, integer), true;
        case BinOp::Mul:
            return fast::setWhole(out, x * y, integer), true;
        // Integer and Long operands fit 32 bits, whose division is the faster one.
        case BinOp::Mod:
            if (y == 0)
                return false;
            return fast::setWhole(out, y == -1 ? 0 : int32_t(x) % int32_t(y), integer), true;
        case BinOp::IntDiv:
            if (y == 0)
                return false;
            return fast::setWhole(out, y == -1 ? -x : int32_t(x) / int32_t(y), integer), true;
        case BinOp::Div:
            if (y == 0)
                return false;
            out.type = VarType::Double;
            // The / operator always gives a Double, so 6 / 3 is 2.0.
            out.d = double(x) / double(y);
            return true;
        case BinOp::Eq:
            return fast::setBool(out, x == y), true;
        case BinOp::Ne:
            return fast::setBool(out, x != y), true;
        case BinOp::Lt:
            return fast::setBool(out, x < y), true;
        case BinOp::Gt:
            return fast::setBool(out, x > y), true;
        case BinOp::Le:
            return fast::setBool(out, x <= y), true;
        case BinOp::Ge:
            return fast::setBool(out, x >= y), true;
        default:
            return false;
        }
    }
    // Here at least one operand is a Double, and whole operands are converted. Mod and IntDiv fall
    // to default and return false.
    const bool da = a.type == VarType::Double, db = b.type == VarType::Double;
    if (!((da || fast::wholeOperand(a)) && (db || fast::wholeOperand(b))))
        return false;
    const double x = da ? a.d : double(a.i), y = db ? b.d : double(b.i);
    double r;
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
    case BinOp::Div:
        if (y == 0)
            return false;
        r = x / y;
        break;
    case BinOp::Eq:
        return fast::setBool(out, x == y), true;
    case BinOp::Ne:
        return fast::setBool(out, x != y), true;
    case BinOp::Lt:
        return fast::setBool(out, x < y), true;
    case BinOp::Gt:
        return fast::setBool(out, x > y), true;
    case BinOp::Le:
        return fast::setBool(out, x <= y), true;
    case BinOp::Ge:
        return fast::setBool(out, x >= y), true;
    default:
        return false;
    }
    // An infinite or NaN result, such as a product that overflows a double, returns false and goes
    // to the general code.
    if (!std::isfinite(r))
        return false;
    out.type = VarType::Double;
    out.d = r;
    return true;
}

} // namespace vbscript
