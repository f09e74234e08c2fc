// Binary operators on operands read where they are held: variables, literals
// and array elements are not copied when what follows cannot change them.

#include "vbscript/src/FastBinary.h"
#include "vbscript/src/Interp.h"

#include <climits>
#include <cmath>

namespace vbscript {

namespace {

// A variable or literal: reading it has no effects, so an operand before it may be read in place.
bool plain(const Expr& e)
{
    return e.kind == EK::Literal ||
           (e.kind == EK::Name &&
            (e.bind.kind == Binding::Local || e.bind.kind == Binding::Global || e.bind.kind == Binding::Field));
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
        literalOperands((e.a->kind == EK::Literal ? 1 : 0) | (e.b->kind == EK::Literal ? 2 : 0), a, b);
        return binary(e.op, a, b);
    }
    return binary(e.op, x, y);
}

} // namespace vbscript
