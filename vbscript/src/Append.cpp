// "s = s & x": the text is appended to the variable in place instead of copied
// into a new string each time, when evaluating x provably runs no script code
// (that could read or change s in between).

#include "vbscript/src/Interp.h"

#include <set>

namespace vbscript {

namespace {

bool variable(const Binding& b)
{
    return b.kind == Binding::Local || b.kind == Binding::Global || b.kind == Binding::Field;
}

} // namespace

// A literal, a variable or a numeric expression; false (before anything ran) for anything else.
bool Interp::quietValue(Expr& e, Frame& f, Variant& out)
{
    if (e.kind == EK::Literal) {
        out = e.value;
        return true;
    }
    if (e.kind == EK::Name && variable(e.bind)) {
        out = e.bind.kind == Binding::Local    ? *f.slots[size_t(e.bind.index)]
              : e.bind.kind == Binding::Global ? globals[size_t(e.bind.index)]
                                               : f.me->fields[size_t(e.bind.index)];
        return !out.isObject();
    }
    Num n;
    if (!fastNum(e, f, n))
        return false;
    out = toVariant(n);
    return true;
}

bool Interp::appendInPlace(Stmt& s, Frame& f)
{
    Expr& t = *s.target;
    Expr& v = *s.value;
    if (v.kind != EK::Binary || v.op != BinOp::Concat || t.kind != EK::Name || v.a->kind != EK::Name ||
        !variable(t.bind) || v.a->bind.kind != t.bind.kind || v.a->bind.index != t.bind.index)
        return false;
    Variant* target = numTarget(t, f);
    if (!target || !target->isString())
        return false;
    Expr& x = *v.b;
    Variant tail;
    if (x.kind == EK::Apply && x.a->kind == EK::Name && x.a->bind.kind == Binding::Builtin &&
        textFunction(x.a->bind.fn)) {
        Args args(x.args.size());
        for (size_t i = 0; i < args.size(); ++i)
            if (!x.args[i] || !quietValue(*x.args[i], f, args[i]))
                return false;
        tail = x.a->bind.fn(*this, args);
    } else if (!quietValue(x, f, tail))
        return false;
    if (tail.isArray() || tail.isObject())
        return false; // the general path raises
    appendText(target->s, tail);
    return true;
}

} // namespace vbscript
