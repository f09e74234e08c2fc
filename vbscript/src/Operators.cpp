// The operators on Variants: arithmetic with the language's result subtypes
// (Integer overflowing into Long, Long into Double), concatenation,
// comparison across subtypes, and the logical/bitwise operators.

#include "vbscript/src/Arithmetic.h"
#include "vbscript/src/DateTime.h"
#include "vbscript/src/Text.h"
#include "vbscript/src/Values.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace vbscript {

namespace {

// Order of the numeric result subtypes.
int rank(VarType t)
{
    // The higher rank wins when a result subtype is picked; Empty ranks with Integer and Boolean,
    // and any type not listed ranks as Double.
    switch (t) {
    case VarType::Byte:
        return 0;
    case VarType::Empty:
    case VarType::Integer:
    case VarType::Boolean:
        return 1;
    case VarType::Long:
        return 2;
    case VarType::Single:
        return 3;
    case VarType::Double:
        return 4;
    case VarType::Currency:
        return 5;
    case VarType::Date:
        return 6;
    default:
        return 4;
    }
}

bool integral(VarType t)
{
    // Byte, Empty, Integer, Boolean and Long are the ranks whose values are held whole in i.
    return rank(t) <= 2;
}

Variant fitInteger(int64_t v, int r)
{
    Variant out;
    // Rank 0 means both operands were Byte, so only a Byte-with-Byte result within 0 to 255 stays
    // Byte; Byte 200 + Byte 100 gives 300, which goes to setWhole with Integer allowed.
    if (r == 0 && v >= 0 && v <= 255) {
        out.type = VarType::Byte;
        out.i = v;
    } else
        arith::setWhole(out, v, r <= 1);
    return out;
}

Variant fitReal(double v, VarType a, VarType b)
{
    const int ra = rank(a), rb = rank(b);
    // Currency wins when the other side is whole or is also Currency; Currency with Double ranks 5
    // and 4 and falls through to Double.
    if ((a == VarType::Currency || b == VarType::Currency) && (ra <= 2 || rb <= 2 || (ra == 5 && rb == 5)))
        return currency(v);
    // Single is kept only when the other operand ranks Integer or below, so Single with Long gives
    // Double; the kept value is rounded through float.
    if ((a == VarType::Single || b == VarType::Single) && std::max(ra, rb) == 3 && std::min(ra, rb) <= 1) {
        Variant s;
        s.type = VarType::Single;
        s.d = double(float(v));
        return s;
    }
    // A result past Double's range raises overflow (6) instead of returning infinity.
    if (!std::isfinite(v))
        raise(6);
    return Variant::number(v);
}

Variant arithmetic(BinOp op, const Variant& x, const Variant& y)
{
    const Variant a = numeric(x), b = numeric(y);
    // Null on either side makes the result Null before any whole or real arithmetic is done.
    if (a.isNull() || b.isNull())
        return Variant::null();
    // The result takes the wider operand's rank, so Integer + Long reaches setWhole with Integer
    // not allowed.
    if (integral(a.type) && integral(b.type)) {
        // Whole numbers within Long: exact in 64 bits.
        return fitInteger(arith::whole(op, a.i, b.i), std::max(rank(a.type), rank(b.type)));
    }
    const double da = a.toDouble(), db = b.toDouble();
    const bool dateA = a.type == VarType::Date, dateB = b.type == VarType::Date;
    double r = 0;
    arith::real(op, da, db, r); // its subtype's rules say whether a result past Double raises
    switch (op) {
    case BinOp::Add:
        // A Date plus any number stays a Date.
        if (dateA || dateB)
            return Variant::date(r);
        return fitReal(r, a.type, b.type);
    case BinOp::Sub:
        // Date minus Date is a plain number, the difference; Date minus a number stays a Date.
        if (dateA && dateB)
            return Variant::number(r);
        if (dateA || dateB)
            return Variant::date(r);
        return fitReal(r, a.type, b.type);
    default:
        // For the other operators a Date operand counts as Double, so Date * 2 gives a Double.
        return fitReal(r, dateA ? VarType::Double : a.type, dateB ? VarType::Double : b.type);
    }
}

// An operand of \ and Mod: rounded to a whole number in the range of Long.
int64_t whole(const Variant& v, bool& small)
{
    // small stays true only while every operand seen so far ranks Integer or below; the caller
    // starts it true and passes it through both calls.
    small = small && rank(v.type) <= 1;
    return v.toLong();
}

Variant integerDivision(BinOp op, const Variant& x, const Variant& y)
{
    const Variant a = numeric(x), b = numeric(y);
    if (a.isNull() || b.isNull())
        return Variant::null();
    bool small = true;
    const int64_t ia = whole(a, small), ib = whole(b, small);
    // The check follows toLong, so any divisor whose whole value is zero raises 11.
    if (ib == 0)
        raise(11);
    Variant out;
    arith::setWhole(out, arith::wholeDivision(op, ia, ib), small);
    return out;
}

Variant divide(const Variant& x, const Variant& y)
{
    const Variant a = numeric(x), b = numeric(y);
    if (a.isNull() || b.isNull())
        return Variant::null();
    const double da = a.toDouble(), db = b.toDouble();
    double q;
    if (!arith::real(BinOp::Div, da, db, q))
        raise(db == 0 && da != 0 ? 11 : 6);
    return Variant::number(q);
}

Variant power(const Variant& x, const Variant& y)
{
    const Variant a = numeric(x), b = numeric(y);
    if (a.isNull() || b.isNull())
        return Variant::null();
    const double da = a.toDouble(), db = b.toDouble();
    // (-8) ^ (1/3) raises 5 because the exponent is fractional, while (-8) ^ 3 gives -512.
    if (da < 0 && db != std::trunc(db))
        raise(5);
    if (da == 0 && db < 0)
        raise(5);
    const double p = std::pow(da, db);
    if (!std::isfinite(p))
        raise(6);
    return Variant::number(p);
}

Variant concat(const Variant& a, const Variant& b)
{
    if (a.isNull() && b.isNull())
        return Variant::null();
    // If either side holds bytes, both are joined as bytes, and a Null side adds nothing.
    if (halfUnit(a) || halfUnit(b) || byteArray(a) || byteArray(b)) { // bytes follow bytes
        const std::string left = a.isNull() ? std::string() : bytesOf(a);
        const std::string right = b.isNull() ? std::string() : bytesOf(b);
        checkStringLength(left.size() + right.size());
        return fromBytes(left + right);
    }
    Variant out;
    out.type = VarType::String;
    // Room for both at once: a number's text is short.
    const size_t room = (a.isString() ? a.str().size() : 24) + (b.isString() ? b.str().size() : 24);
    checkStringLength(room - 24 * size_t(!a.isString() + !b.isString()));
    std::string& text = out.ownStr();
    text.reserve(room);
    appendText(text, a);
    appendText(text, b);
    return out;
}

// v itself, or the value of its default member (held in `held`) when it is an object.
const Variant& plainValue(const Variant& v, Variant& held)
{
    if (!v.isObject())
        return v;
    // held owns the default value, so the returned reference stays valid only as long as held
    // lives.
    held = valueOf(v);
    return held;
}

Variant plus(const Variant& x, const Variant& y)
{
    Variant heldA, heldB;
    const Variant& a = plainValue(x, heldA);
    const Variant& b = plainValue(y, heldB);
    // + joins two strings, or a string with Empty on the right; Empty + "a" returns the string
    // unchanged, and a string with a number goes to arithmetic.
    if (a.isString() && (b.isString() || b.isEmpty())) {
        if (halfUnit(a) || halfUnit(b))
            return concat(a, b);
        checkStringLength(a.str().size() + b.str().size());
        noteAllocation(a.str().size() + b.str().size());
        return Variant::string(a.str() + b.str());
    }
    if (a.isEmpty() && b.isString())
        return b;
    return arithmetic(BinOp::Add, a, b);
}

// An operand of the logical operators: Boolean, whole number or Null.
struct Logic {
    bool null = false;
    bool isBool = false;
    // Set for a Byte operand; a Byte result needs both operands set.
    bool isByte = false;
    // Set for rank Integer or below; an Integer result needs both operands set.
    bool small = true;
    int64_t v = 0;
};

// A whole-number result: Byte when both operands are, Integer when both fit 16 bits, else Long.
Variant logicResult(int64_t r, bool bytes, bool small)
{
    if (bytes) {
        Variant b;
        b.type = VarType::Byte;
        // A Byte result keeps only the low 8 bits of r.
        b.i = r & 0xFF;
        return b;
    }
    return small ? makeInteger(int16_t(r)) : makeLong(int32_t(r));
}

Logic logic(const Variant& x)
{
    const Variant a = valueOf(x);
    Logic l;
    if (a.isNull()) {
        l.null = true;
        return l;
    }
    if (a.type == VarType::Boolean) {
        l.isBool = true;
        l.v = a.i;
        return l;
    }
    // The strings "true" and "false" are taken as Booleans instead of being parsed as numbers.
    if (a.isString() && (sameName(a.str(), "true") || sameName(a.str(), "false"))) {
        l.isBool = true;
        l.v = sameName(a.str(), "true") ? -1 : 0;
        return l;
    }
    const Variant n = numeric(a);
    l.small = rank(n.type) <= 1;
    l.isByte = n.type == VarType::Byte;
    // Any other value is converted to a number and made whole by toLong.
    l.v = n.toLong();
    return l;
}

Variant logical(BinOp op, const Variant& x, const Variant& y)
{
    const Logic a = logic(x), b = logic(y);
    if (a.null || b.null) {
        // Null And False is False, Null Or True is True; otherwise Null.
        // False Imp Null is True, Null Imp True is True.
        const Logic& other = a.null ? b : a;
        if (!other.null) {
            if (op == BinOp::And && other.v == 0)
                return other.isBool ? Variant::boolean(false) : logicResult(0, other.isByte, true);
            if (op == BinOp::Or && other.v == -1)
                return other.isBool ? Variant::boolean(true) : logicResult(-1, false, other.small);
            if (op == BinOp::Imp && a.null && other.v == -1)
                return other.isBool ? Variant::boolean(true) : logicResult(-1, false, other.small);
            if (op == BinOp::Imp && b.null && other.v == 0)
                return other.isBool ? Variant::boolean(true) : logicResult(-1, false, other.small);
        }
        return Variant::null();
    }
    const int64_t r = arith::bitwise(op, a.v, b.v);
    // Two Booleans give a Boolean; a Boolean with a number gives a number.
    if (a.isBool && b.isBool)
        return Variant::boolean(r != 0);
    return logicResult(r, a.isByte && b.isByte, a.small && b.small);
}

} // namespace

bool compare(const Variant& x, const Variant& y, bool text, int& result)
{
    Variant heldA, heldB;
    const Variant& a = plainValue(x, heldA);
    const Variant& b = plainValue(y, heldB);
    // Returning false marks the comparison as unknown, which binary turns into Null.
    if (a.isNull() || b.isNull())
        return false;
    if (a.isArray() || b.isArray())
        raise(13);
    const bool sa = a.isString(), sb = b.isString();
    if (sa || sb) {
        // A number compares below a string without the string being converted; Empty against a
        // string compares as the empty string.
        if (sa != sb && !a.isEmpty() && !b.isEmpty()) {
            result = sa ? 1 : -1; // a number is less than a string
            return true;
        }
        static const std::string none;
        const std::string& l = sa ? a.str() : none;
        const std::string& r = sb ? b.str() : none;
        // text lowers both sides before comparing; otherwise the byte order decides, so "B" sorts
        // before "a".
        int c = text ? text::lower(l).compare(text::lower(r)) : l.compare(r);
        if (c == 0) // the same whole units: a last half unit decides
            c = int((sa ? a.i : 0) - (sb ? b.i : 0));
        result = c < 0 ? -1 : c > 0 ? 1 : 0;
        return true;
    }
    if (integral(a.type) && integral(b.type)) {
        result = arith::order(a.i, b.i);
        return true;
    }
    result = arith::order(a.toDouble(), b.toDouble());
    return true;
}

namespace {

// v compared with a literal of the literal's type.
void asLiteralType(Variant& v, const Variant& literal)
{
    if (v.isObject())
        v = valueOf(v);
    // Only string operands are converted: against a numeric literal, "10" becomes 10, so "10" > 9
    // holds numerically; a string that does not parse raises 13.
    if (v.isString()) {
        double d;
        switch (literal.type) {
        case VarType::Integer:
        case VarType::Long:
        case VarType::Single:
        case VarType::Double:
        case VarType::Currency:
        case VarType::Byte:
            if (!parseNumber(v.str(), d))
                raise(13);
            v = Variant::number(d);
            break;
        case VarType::Boolean:
            v = Variant::boolean(v.toBool());
            break;
        case VarType::Date:
            if (!dates::parse(v.str(), d))
                raise(13);
            v = Variant::date(d);
            break;
        default:
            break;
        }
    } else if (literal.isString() && v.isNumeric())
        v = Variant::string(v.toString());
}

} // namespace

void literalOperands(int sides, Variant& a, Variant& b)
{
    double d;
    // sides has bit 1 for a literal a and bit 2 for a literal b; when both are literals, at most
    // one string is parsed into a number, with a tried first.
    if (sides == 3) {
        if (a.isString() && b.isNumeric() && parseNumber(a.str(), d))
            a = Variant::number(d);
        else if (b.isString() && a.isNumeric() && parseNumber(b.str(), d))
            b = Variant::number(d);
    } else if (sides == 1)
        asLiteralType(b, a);
    else if (sides == 2)
        asLiteralType(a, b);
}

Variant binary(BinOp op, const Variant& a, const Variant& b)
{
    switch (op) {
    case BinOp::Add:
        return plus(a, b);
    case BinOp::Sub:
    case BinOp::Mul:
        return arithmetic(op, a, b);
    case BinOp::Div:
        return divide(a, b);
    case BinOp::IntDiv:
    case BinOp::Mod:
        return integerDivision(op, a, b);
    case BinOp::Pow:
        return power(a, b);
    case BinOp::Concat:
        // With no object on either side the operands go straight to concatenation.
        if (!a.isObject() && !b.isObject())
            return concat(a, b);
        {
            // Default values are read left to right.
            const Variant left = a.isObject() ? valueOf(a) : a;
            const Variant right = b.isObject() ? valueOf(b) : b;
            return concat(left, right);
        }
    case BinOp::Eq:
    case BinOp::Ne:
    case BinOp::Lt:
    case BinOp::Gt:
    case BinOp::Le:
    case BinOp::Ge: {
        int c = 0;
        if (!compare(a, b, false, c))
            return Variant::null();
        return Variant::boolean(arith::holds(op, c));
    }
    case BinOp::Is:
        // Is needs objects on both sides and raises 424 otherwise; it compares identity through
        // obj().
        if (!a.isObject() || !b.isObject())
            raise(424);
        return Variant::boolean(a.obj() == b.obj());
    default:
        return logical(op, a, b);
    }
}

Variant negate(const Variant& x)
{
    const Variant a = numeric(x);
    switch (a.type) {
    case VarType::Null:
        return a;
    case VarType::Byte:
    case VarType::Boolean:
    case VarType::Integer:
        // Byte and Boolean negate into Integer, so -True gives Integer 1.
        return makeInteger(-a.i);
    case VarType::Long:
        return makeLong(-a.i);
    case VarType::Currency: {
        Variant c = a;
        // Currency holds its value whole in i, so it is negated there.
        c.i = -c.i;
        return c;
    }
    default: {
        // The remaining subtypes negate d and keep their subtype, so a Date stays a Date.
        Variant r = a;
        r.d = -r.d;
        return r;
    }
    }
}

Variant logicalNot(const Variant& x)
{
    const Logic a = logic(x);
    if (a.null)
        return Variant::null();
    if (a.isBool)
        return Variant::boolean(a.v == 0);
    // Not Byte 0 gives Byte 255 through the 8-bit mask, and Not Integer 5 gives Integer -6.
    return logicResult(~a.v, a.isByte, a.small);
}

} // namespace vbscript
