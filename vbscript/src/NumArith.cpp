// The operators of the numeric path. They give the subtypes the general
// operators give (Operators.cpp) and refuse whatever those would raise.

#include "vbscript/src/NumCode.h"

#include <cmath>

namespace vbscript {

namespace {

// Integer, Long and Boolean count as whole because all three keep their value in i; only Double
// uses d.
bool whole(const Num& n)
{
    return n.type != VarType::Double;
}

// Integer and Boolean: the operands whose whole results start as Integer.
bool small(const Num& n)
{
    return n.type == VarType::Integer || n.type == VarType::Boolean;
}

double real(const Num& n)
{
    return n.type == VarType::Double ? n.d : double(n.i);
}

void fit(Num& out, int64_t v, bool integer)
{
    numFit(out, v, integer);
}

bool setReal(Num& out, double v)
{
    // A false result sends the whole expression back to the general path, which evaluates it again
    // and raises the error itself.
    if (!std::isfinite(v))
        return false; // overflow: error 6
    out.type = VarType::Double;
    out.d = v;
    return true;
}

void setBool(Num& out, bool b)
{
    out.type = VarType::Boolean;
    // True is -1, with all bits set, so the logical operators below can treat Booleans as bit
    // masks.
    out.i = b ? -1 : 0;
}

// An operand rounded to Long, as \, Mod and the logical operators take it.
bool toLong(const Num& n, int64_t& out)
{
    if (whole(n)) {
        out = n.i;
        return true;
    }
    // Only doubles that round into Long are accepted: 2147483647.4 gives 2147483647, while
    // 2147483647.5 is refused and the general path takes over.
    if (!(n.d >= -2147483648.5 && n.d < 2147483647.5))
        return false;
    // nearbyint follows the current rounding mode; under the default round-half-to-even, 2.5 gives
    // 2 and 3.5 gives 4.
    out = int64_t(std::nearbyint(n.d));
    return true;
}

bool compare(BinOp op, const Num& a, const Num& b, Num& out)
{
    int c;
    // Two whole operands compare exactly in 64 bits; a Double on either side makes both sides
    // compare as doubles.
    if (whole(a) && whole(b))
        c = a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
    else {
        const double x = real(a), y = real(b);
        c = x < y ? -1 : x > y ? 1 : 0;
    }
    switch (op) {
    case BinOp::Eq:
        return setBool(out, c == 0), true;
    case BinOp::Ne:
        return setBool(out, c != 0), true;
    case BinOp::Lt:
        return setBool(out, c < 0), true;
    case BinOp::Gt:
        return setBool(out, c > 0), true;
    case BinOp::Le:
        return setBool(out, c <= 0), true;
    default:
        return setBool(out, c >= 0), true;
    }
}

bool logical(BinOp op, const Num& a, const Num& b, Num& out)
{
    int64_t x, y;
    if (!toLong(a, x) || !toLong(b, y))
        return false;
    int64_t r;
    switch (op) {
    case BinOp::And:
        r = x & y;
        break;
    case BinOp::Or:
        r = x | y;
        break;
    case BinOp::Xor:
        r = x ^ y;
        break;
    case BinOp::Eqv:
        // Eqv sets each bit where the operands agree: True Eqv True is ~0, which is -1, so True.
        r = ~(x ^ y);
        break;
    default: // Imp
        // Imp clears only the bits set in x and clear in y, so False Imp anything gives -1.
        r = ~x | y;
        break;
    }
    // Only two Booleans give a Boolean: True And 5 gives Integer 5, since -1 & 5 is 5.
    if (a.type == VarType::Boolean && b.type == VarType::Boolean)
        setBool(out, r != 0);
    else if (small(a) && small(b)) {
        out.type = VarType::Integer;
        out.i = int16_t(r);
    } else {
        out.type = VarType::Long;
        // Any Long or rounded Double operand makes the result Long.
        out.i = int32_t(r);
    }
    return true;
}

bool integerDivision(BinOp op, const Num& a, const Num& b, Num& out)
{
    int64_t x, y;
    if (!toLong(a, x) || !toLong(b, y) || y == 0)
        return false; // 11: division by zero
    // Both fit 32 bits, whose division is the faster one; -1 alone could overflow it.
    int64_t r;
    if (y == -1)
        r = op == BinOp::IntDiv ? -x : 0;
    else
        r = op == BinOp::IntDiv ? int32_t(x) / int32_t(y) : int32_t(x) % int32_t(y);
    fit(out, r, small(a) && small(b));
    return true;
}

} // namespace

bool numBinary(BinOp op, const Num& a, const Num& b, Num& out)
{
    switch (op) {
    case BinOp::Add:
    case BinOp::Sub:
    case BinOp::Mul:
        if (whole(a) && whole(b)) {
            // Whole operands fit 32 bits: their exact product fits 64.
            const int64_t r = op == BinOp::Add ? a.i + b.i : op == BinOp::Sub ? a.i - b.i : a.i * b.i;
            // Only products whose magnitude is below 9e15 go through fit; larger ones are
            // multiplied again as doubles and come back as Double.
            if (op == BinOp::Mul && !(r > -9e15 && r < 9e15))
                return setReal(out, double(a.i) * double(b.i));
            fit(out, r, small(a) && small(b));
            return true;
        }
        // Any Double operand makes the result Double, and setReal refuses a sum or product that
        // overflows to infinity.
        return setReal(out, op == BinOp::Add   ? real(a) + real(b)
                            : op == BinOp::Sub ? real(a) - real(b)
                                               : real(a) * real(b));
    case BinOp::Div: {
        const double y = real(b);
        if (y == 0)
            return false; // 11, or 6 for 0 / 0
        return setReal(out, real(a) / y);
    }
    case BinOp::IntDiv:
    case BinOp::Mod:
        return integerDivision(op, a, b, out);
    case BinOp::Pow: {
        const double x = real(a), y = real(b);
        // A negative base needs a whole exponent and a zero base needs a non-negative one; every
        // power that passes is Double, so 2 ^ 3 gives Double 8.
        if ((x < 0 && y != std::trunc(y)) || (x == 0 && y < 0))
            return false; // 5
        return setReal(out, std::pow(x, y));
    }
    case BinOp::Eq:
    case BinOp::Ne:
    case BinOp::Lt:
    case BinOp::Gt:
    case BinOp::Le:
    case BinOp::Ge:
        return compare(op, a, b, out);
    case BinOp::And:
    case BinOp::Or:
    case BinOp::Xor:
    case BinOp::Eqv:
    case BinOp::Imp:
        return logical(op, a, b, out);
    // Concat, Is and any other operator are left to the general path.
    default:
        return false;
    }
}

bool numNegate(const Num& a, Num& out)
{
    if (a.type == VarType::Double) {
        out.type = VarType::Double;
        out.d = -a.d;
    } else
        fit(out, -a.i, a.type != VarType::Long);
    return true;
}

bool numNot(const Num& a, Num& out)
{
    int64_t v;
    if (!toLong(a, v))
        return false;
    // Not True is False, Not 5 is Integer -6, and Not 2.5 rounds to 2 and gives Long -3.
    if (a.type == VarType::Boolean)
        setBool(out, v == 0);
    else if (small(a)) {
        out.type = VarType::Integer;
        out.i = int16_t(~v);
    } else {
        out.type = VarType::Long;
        out.i = int32_t(~v);
    }
    return true;
}

bool numIndex(const Num& a, int64_t& out)
{
    return toLong(a, out);
}

} // namespace vbscript
