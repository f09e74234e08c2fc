// Binary operators on operands read where they are held: variables, literals
// and array elements are not copied when what follows cannot change them.

#include "Interp.h"

#include <climits>
#include <cmath>

namespace vbscript {

namespace {

// A string literal compared with a number is read as a number, as the language does.
void literalAsNumber(const Expr& side, Variant& value, const Variant& other)
{
    double d;
    if (side.kind == EK::Literal && value.isString() && other.isNumeric() && parseNumber(value.s, d))
        value = Variant::number(d);
}

bool whole(const Variant& v)
{
    return v.type == VarType::Integer || v.type == VarType::Long;
}

// A variable or literal: reading it has no effects, so an operand before it may be read in place.
bool plain(const Expr& e)
{
    return e.kind == EK::Literal ||
           (e.kind == EK::Name &&
            (e.bind.kind == Binding::Local || e.bind.kind == Binding::Global || e.bind.kind == Binding::Field));
}

void setWhole(Variant& out, int64_t r, bool integer)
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

void setBool(Variant& out, bool b)
{
    out.type = VarType::Boolean;
    out.i = b ? -1 : 0;
}

// Integer, Long and Double operands, the common case, without the general
// conversions; false leaves the rest (and every error) to binary().
bool fastBinary(BinOp op, const Variant& a, const Variant& b, Variant& out)
{
    if (whole(a) && whole(b)) {
        const int64_t x = a.i, y = b.i;
        const bool integer = a.type == VarType::Integer && b.type == VarType::Integer;
        switch (op) {
        case BinOp::Add:
            return setWhole(out, x + y, integer), true;
        case BinOp::Sub:
            return setWhole(out, x - y, integer), true;
        case BinOp::Mul:
            return setWhole(out, x * y, integer), true;
        // Integer and Long operands fit 32 bits, whose division is the faster one.
        case BinOp::Mod:
            if (y == 0)
                return false;
            return setWhole(out, y == -1 ? 0 : int32_t(x) % int32_t(y), integer), true;
        case BinOp::IntDiv:
            if (y == 0)
                return false;
            return setWhole(out, y == -1 ? -x : int32_t(x) / int32_t(y), integer), true;
        case BinOp::Div:
            if (y == 0)
                return false;
            out.type = VarType::Double;
            out.d = double(x) / double(y);
            return true;
        case BinOp::Eq:
            return setBool(out, x == y), true;
        case BinOp::Ne:
            return setBool(out, x != y), true;
        case BinOp::Lt:
            return setBool(out, x < y), true;
        case BinOp::Gt:
            return setBool(out, x > y), true;
        case BinOp::Le:
            return setBool(out, x <= y), true;
        case BinOp::Ge:
            return setBool(out, x >= y), true;
        default:
            return false;
        }
    }
    const bool da = a.type == VarType::Double, db = b.type == VarType::Double;
    if (!((da || whole(a)) && (db || whole(b))))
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
        return setBool(out, x == y), true;
    case BinOp::Ne:
        return setBool(out, x != y), true;
    case BinOp::Lt:
        return setBool(out, x < y), true;
    case BinOp::Gt:
        return setBool(out, x > y), true;
    case BinOp::Le:
        return setBool(out, x <= y), true;
    case BinOp::Ge:
        return setBool(out, x >= y), true;
    default:
        return false;
    }
    if (!std::isfinite(r))
        return false;
    out.type = VarType::Double;
    out.d = r;
    return true;
}

} // namespace

bool Interp::pure(Expr& e)
{
    if (e.pure >= 0)
        return e.pure;
    bool result = false, known = true;
    switch (e.kind) {
    case EK::Literal:
        result = true;
        break;
    case EK::Name:
        known = e.bind.kind != Binding::Deferred;
        result = plain(e);
        break;
    case EK::Paren:
    case EK::Unary:
    case EK::Not:
        result = pure(*e.a);
        known = e.a->pure >= 0;
        break;
    case EK::Binary:
        result = pure(*e.a) && pure(*e.b);
        known = e.a->pure >= 0 && e.b->pure >= 0;
        break;
    case EK::Apply: // may call a default member that changes anything
    default:
        break;
    }
    if (known)
        e.pure = result ? 1 : 0;
    return result;
}

const Variant* Interp::place(Expr& e, Frame& f)
{
    switch (e.kind) {
    case EK::Literal:
        return &e.value;
    case EK::Name:
        switch (e.bind.kind) {
        case Binding::Local:
            return f.slots[size_t(e.bind.index)];
        case Binding::Global:
            return &globals[size_t(e.bind.index)];
        case Binding::Field:
            return &f.me->fields[size_t(e.bind.index)];
        default:
            return nullptr;
        }
    case EK::Apply: {
        Expr& callee = *e.a;
        if (callee.kind != EK::Name || e.args.size() != 1 || !e.args[0])
            return nullptr;
        Variant* v = nullptr;
        if (callee.bind.kind == Binding::Local)
            v = f.slots[size_t(callee.bind.index)];
        else if (callee.bind.kind == Binding::Global)
            v = &globals[size_t(callee.bind.index)];
        else if (callee.bind.kind == Binding::Field)
            v = &f.me->fields[size_t(callee.bind.index)];
        // Elements held as numbers are read as copies, which keeps them so.
        if (!v || !v->isArray() || v->a->numbers())
            return nullptr;
        return &element(*v, *e.args[0], f);
    }
    default:
        return nullptr;
    }
}

Variant Interp::evalBinary(Expr& e, Frame& f)
{
    // Operands held in variables are read where they are, not copied, when what
    // follows cannot change them; only the temporaries a path needs are made.
    if (pure(*e.b)) {
        if (const Variant* pa = place(*e.a, f)) {
            if (const Variant* pb = place(*e.b, f))
                return combine(e, *pa, *pb);
            const Variant tb = eval(*e.b, f);
            return combine(e, *pa, tb);
        }
    }
    Variant ta = eval(*e.a, f);
    const Variant* pb = place(*e.b, f);
    Variant tb;
    if (!pb) {
        tb = eval(*e.b, f);
        pb = &tb;
    }
    // A chain of & grows the left operand's temporary string instead of copying it.
    if (e.op == BinOp::Concat && ta.isString() && !pb->isObject() && !pb->isArray()) {
        appendText(ta.s, *pb);
        return ta;
    }
    return combine(e, ta, *pb);
}

Variant Interp::combine(Expr& e, const Variant& x, const Variant& y)
{
    Variant out;
    if (fastBinary(e.op, x, y, out))
        return out;
    if (e.op >= BinOp::Eq && e.op <= BinOp::Ge && (e.a->kind == EK::Literal || e.b->kind == EK::Literal)) {
        Variant a = x, b = y;
        literalAsNumber(*e.a, a, b);
        literalAsNumber(*e.b, b, a);
        return binary(e.op, a, b);
    }
    return binary(e.op, x, y);
}

} // namespace vbscript
