// The numeric path: expressions of numbers, variables, one-index array reads
// and operators are compiled on first use into a flat program (NumCode.h) and
// run over Nums. Whatever leaves the path (another subtype, an error, an
// index out of range) makes it give up; such expressions have no effects, so
// the general path then evaluates them again and raises what it raises.

#include "Interp.h"

namespace vbscript {

namespace {

bool variable(const Binding& b)
{
    return b.kind == Binding::Local || b.kind == Binding::Global || b.kind == Binding::Field;
}

NumArg::Kind argKind(const Binding& b)
{
    return b.kind == Binding::Local ? NumArg::Local : b.kind == Binding::Global ? NumArg::Global : NumArg::Field;
}

bool numericType(VarType t)
{
    return t == VarType::Integer || t == VarType::Long || t == VarType::Double || t == VarType::Boolean;
}

struct Compiler {
    NumCode& code;
    int depth = 0, maxDepth = 0;
    bool retry = false; // a name not bound yet: compile again after its first use

    void emit(NumOp op)
    {
        depth -= (op.a.kind == NumArg::Stack) + (op.b.kind == NumArg::Stack);
        maxDepth = std::max(maxDepth, ++depth);
        code.ops.push_back(op);
    }

    bool name(const Expr& e, NumArg& out)
    {
        if (e.bind.kind == Binding::Deferred)
            retry = true;
        if (!variable(e.bind))
            return false;
        out.kind = argKind(e.bind);
        out.index = e.bind.index;
        return true;
    }

    // Compiles e; out is where its value is: a constant, a variable or the stack.
    bool arg(Expr& e, NumArg& out)
    {
        NumOp op;
        switch (e.kind) {
        case EK::Literal:
            if (!numericType(e.value.type))
                return false;
            out.kind = NumArg::Const;
            out.k.type = e.value.type;
            if (e.value.type == VarType::Double)
                out.k.d = e.value.d;
            else
                out.k.i = e.value.i;
            return true;
        case EK::Paren:
            return arg(*e.a, out);
        case EK::Name:
            return name(e, out);
        case EK::Apply:
            if (e.a->kind != EK::Name || e.args.size() != 1 || !e.args[0] || !name(*e.a, op.a) ||
                !arg(*e.args[0], op.b))
                return false;
            op.code = NumOp::Index;
            break;
        case EK::Unary:
        case EK::Not:
            if (!arg(*e.a, op.a))
                return false;
            op.code = e.kind == EK::Unary ? NumOp::Negate : NumOp::Not;
            break;
        case EK::Binary:
            if (e.op == BinOp::Concat || e.op == BinOp::Is || !arg(*e.a, op.a) || !arg(*e.b, op.b))
                return false;
            op.code = NumOp::Binary;
            op.op = e.op;
            break;
        default:
            return false;
        }
        emit(op);
        out = NumArg();
        return true;
    }
};

bool compile(Expr& e)
{
    NumCode& code = e.num;
    Compiler c {code};
    NumArg root;
    bool ok = c.arg(e, root);
    if (ok && root.kind != NumArg::Stack) {
        NumOp load;
        load.a = root;
        c.emit(load);
    }
    ok = ok && c.maxDepth <= NumCode::kMaxStack;
    if (!ok) {
        code.ops.clear();
        code.state = c.retry ? -1 : 0;
        return false;
    }
    code.ops.shrink_to_fit();
    code.state = 1;
    return true;
}

bool read(const Variant& v, Num& out)
{
    constexpr uint32_t numeric = 1u << int(VarType::Integer) | 1u << int(VarType::Long) |
                                 1u << int(VarType::Double) | 1u << int(VarType::Boolean);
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

Variant toVariant(const Num& n)
{
    Variant v;
    v.type = n.type;
    if (n.type == VarType::Double)
        v.d = n.d;
    else
        v.i = n.i;
    return v;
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
            return read(*numVariable(a, f), temp) ? &temp : nullptr;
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
            if (i < arr.lower[0] || i > arr.upper[0] || !read(arr.items[size_t(i - arr.lower[0])], stack[sp]))
                return false;
            break;
        }
        }
        ++sp;
    }
    out.copy(stack[0]);
    return true;
}

bool Interp::slowNum(Expr& e, Frame& f, Num& out)
{
    NumCode& code = e.num;
    if (code.state < 0 && compile(e) && runNum(code, f, out))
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

void Interp::storeNum(Variant& v, const Num& n)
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

// A variable an assignment may write; null for a constant (the general path raises).
Variant* Interp::numTarget(Expr& name, Frame& f)
{
    const int i = name.bind.index;
    switch (name.bind.kind) {
    case Binding::Local:
        if (f.proc && !f.proc->constants.empty() && f.proc->constants.count(name.lower))
            return nullptr;
        return f.slots[size_t(i)];
    case Binding::Global:
        return program.globalConst[size_t(i)] ? nullptr : &globals[size_t(i)];
    default:
        return &f.me->fields[size_t(i)];
    }
}

bool Interp::assignNum(Stmt& s, Frame& f)
{
    Expr& t = *s.target;
    Num n;
    if (t.kind == EK::Name) {
        if (!variable(t.bind) || !fastNum(*s.value, f, n))
            return false;
        Variant* v = numTarget(t, f);
        if (!v)
            return false;
        storeNum(*v, n);
        return true;
    }
    if (t.kind != EK::Apply || t.a->kind != EK::Name || !variable(t.a->bind) || t.args.size() != 1 || !t.args[0])
        return false;
    Num at;
    int64_t i;
    if (!fastNum(*s.value, f, n) || !fastNum(*t.args[0], f, at) || !numIndex(at, i))
        return false;
    Variant* v = numTarget(*t.a, f);
    if (!v || !v->isArray() || v->a->dims() != 1 || i < v->a->lower[0] || i > v->a->upper[0])
        return false;
    unshare(*v);
    storeNum(v->a->items[size_t(i - v->a->lower[0])], n);
    return true;
}

} // namespace vbscript
