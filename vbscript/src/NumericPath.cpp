// The numeric path: expressions of numbers, variables, one-index array reads
// and operators are compiled on first use into a flat program (NumCode.h) and
// run over Nums. Whatever leaves the path (another subtype, an error, an
// index out of range) makes it give up; such expressions have no effects, so
// the general path then evaluates them again and raises what it raises.

#include "vbscript/src/Interp.h"

namespace vbscript {

namespace {

// A variable an assignment may write; null for a constant (the general path raises).
inline Variant* target(Interp& in, Expr& name, Frame& f)
{
    const int i = name.bind.index;
    switch (name.bind.kind) {
    case Binding::Local:
        if (f.proc && !f.proc->constants.empty() && f.proc->constants.count(name.lower))
            return nullptr;
        return f.slots[size_t(i)];
    case Binding::Global:
        return in.program.globalConst[size_t(i)] ? nullptr : &in.globals[size_t(i)];
    default:
        return &f.me->fields[size_t(i)];
    }
}

} // namespace

inline Variant* Interp::numVariable(const NumArg& a, Frame& f)
{
    switch (a.kind) {
    case NumArg::Local:
        return f.slots[size_t(a.index)];
    case NumArg::Global:
        return &globals[size_t(a.index)];
    default:
        return &f.me->fields[size_t(a.index)];
    }
}

bool Interp::runNum(const NumCode& code, Frame& f, Num& out)
{
    Num stack[NumCode::kMaxStack];
    Num ta, tb; // variables' values
    int sp = 0;
    // Operands are read in place; a result goes where its first operand was.
    auto get = [&](const NumArg& a, Num& temp) -> const Num* {
        switch (a.kind) {
        case NumArg::Stack:
            return &stack[--sp];
        case NumArg::Const:
            return &a.k;
        default:
            return readNum(*numVariable(a, f), temp) ? &temp : nullptr;
        }
    };
    for (const NumOp& op : code.ops) {
        const Num *a, *b;
        switch (op.code) {
        case NumOp::Load:
            if (!(a = get(op.a, ta)))
                return false;
            stack[sp].copy(*a);
            break;
        case NumOp::Binary:
            if (!(b = get(op.b, tb)) || !(a = get(op.a, ta)) || !numQuick(op.op, *a, *b, stack[sp]))
                return false;
            break;
        // The same with the operands' places known: the stack's top is b, under it a.
        case NumOp::BinarySS:
            sp -= 2;
            if (!numQuick(op.op, stack[sp], stack[sp + 1], stack[sp]))
                return false;
            break;
        case NumOp::BinarySK:
            --sp;
            if (!numQuick(op.op, stack[sp], op.b.k, stack[sp]))
                return false;
            break;
        case NumOp::BinarySV:
            --sp;
            if (!readNum(*numVariable(op.b, f), tb) || !numQuick(op.op, stack[sp], tb, stack[sp]))
                return false;
            break;
        case NumOp::BinaryVS:
            --sp;
            if (!readNum(*numVariable(op.a, f), ta) || !numQuick(op.op, ta, stack[sp], stack[sp]))
                return false;
            break;
        case NumOp::BinaryVK:
            if (!readNum(*numVariable(op.a, f), ta) || !numQuick(op.op, ta, op.b.k, stack[sp]))
                return false;
            break;
        case NumOp::BinaryVV:
            if (!readNum(*numVariable(op.b, f), tb) || !readNum(*numVariable(op.a, f), ta) ||
                !numQuick(op.op, ta, tb, stack[sp]))
                return false;
            break;
        case NumOp::Negate:
            if (!(a = get(op.a, ta)) || !numNegate(*a, stack[sp]))
                return false;
            break;
        case NumOp::Not:
            if (!(a = get(op.a, ta)) || !numNot(*a, stack[sp]))
                return false;
            break;
        case NumOp::Index: {
            int64_t i;
            if (!(b = get(op.b, tb)) || !numIndex(*b, i))
                return false;
            const Variant& v = *numVariable(op.a, f);
            if (!v.isArray() || v.a->upper.size() != 1)
                return false;
            const Array& arr = *v.a;
            if (i < arr.lower[0] || i > arr.upper[0] || !readElement(arr, size_t(i - arr.lower[0]), stack[sp]))
                return false;
            break;
        }
        case NumOp::Store: {
            Variant* v = target(*this, *op.target, f);
            if (!v)
                return false;
            storeNum(*v, stack[--sp]);
            continue;
        }
        case NumOp::StoreIndex: {
            int64_t i;
            Variant* v = target(*this, *op.target, f);
            if (!v || !numIndex(stack[sp - 1], i) || !v->isArray() || v->a->upper.size() != 1 || i < v->a->lower[0] ||
                i > v->a->upper[0])
                return false;
            unshare(*v);
            storeElement(*v->a, size_t(i - v->a->lower[0]), stack[sp - 2]);
            sp -= 2;
            continue;
        }
        }
        ++sp;
    }
    if (sp)
        out.copy(stack[sp - 1]);
    return true;
}

bool Interp::slowNum(Expr& e, Frame& f, Num& out)
{
    NumCode& code = e.num;
    if (code.state < 0 && compileNum(e) && runNum(code, f, out))
        return true;
    // Values that keep leaving the path (strings, Empty, Byte) go the general way at once.
    if (code.state > 0 && ++code.misses >= 32) {
        code.state = 0;
        code.ops.clear();
    }
    return false;
}

Variant Interp::evalNum(Expr& e, Frame& f)
{
    Num n;
    if (fastNum(e, f, n))
        return toVariant(n);
    switch (e.kind) {
    case EK::Unary:
        return negate(eval(*e.a, f));
    case EK::Not:
        return logicalNot(eval(*e.a, f));
    default:
        return evalBinary(e, f);
    }
}


Variant* Interp::numTarget(Expr& name, Frame& f)
{
    return target(*this, name, f);
}

bool Interp::assignNum(Stmt& s, Frame& f)
{
    NumCode& code = s.num;
    if (code.state < 0)
        compileAssignment(s);
    if (code.state <= 0)
        return false;
    Num none;
    if (runNum(code, f, none)) {
        code.misses = 0;
        return true;
    }
    if (++code.misses >= 32) {
        code.state = 0;
        code.ops.clear();
    }
    return false;
}

} // namespace vbscript
