// Compiling the numeric path: an expression of numbers, variables, one-index
// array reads and operators into a flat program (NumCode.h); an assignment of
// one to a variable or element into a program that ends with the store.

#include "vbscript/src/Interp.h"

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

// The Binary op for its operands' places; the general one for a constant first.
NumOp::Code binaryCode(NumArg::Kind a, NumArg::Kind b)
{
    auto place = [](NumArg::Kind k) { return k == NumArg::Stack ? 0 : k == NumArg::Const ? 1 : 2; };
    static constexpr NumOp::Code codes[3][3] = {
        {NumOp::BinarySS, NumOp::BinarySK, NumOp::BinarySV},
        {NumOp::Binary, NumOp::Binary, NumOp::Binary},
        {NumOp::BinaryVS, NumOp::BinaryVK, NumOp::BinaryVV},
    };
    return codes[place(a)][place(b)];
}

struct Compiler {
    NumCode& code;
    int depth = 0, maxDepth = 0;
    bool retry = false; // a name not bound yet: compile again after its first use

    void emit(const NumOp& op)
    {
        depth -= (op.a.kind == NumArg::Stack) + (op.b.kind == NumArg::Stack);
        if (op.code == NumOp::StoreIndex)
            depth -= 2; // the value and the index
        else if (op.code == NumOp::Store)
            depth -= 1; // the value
        else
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
            op.code = binaryCode(op.a.kind, op.b.kind);
            op.op = e.op;
            break;
        default:
            return false;
        }
        emit(op);
        out = NumArg();
        return true;
    }

    // Compiles e with its value left on the stack.
    bool pushed(Expr& e)
    {
        NumArg root;
        if (!arg(e, root))
            return false;
        if (root.kind != NumArg::Stack) {
            NumOp load;
            load.a = root;
            emit(load);
        }
        return true;
    }

    bool finish(bool ok)
    {
        ok = ok && maxDepth <= NumCode::kMaxStack;
        if (!ok) {
            code.ops.clear();
            code.state = retry ? -1 : 0;
            return false;
        }
        code.ops.shrink_to_fit();
        code.state = 1;
        return true;
    }
};

} // namespace

bool compileNum(Expr& e)
{
    Compiler c {e.num};
    return c.finish(c.pushed(e));
}

bool compileAssignment(Stmt& s)
{
    Compiler c {s.num};
    Expr& t = *s.target;
    NumOp store;
    store.target = &t;
    bool ok = false;
    if (t.kind == EK::Name) {
        ok = c.name(t, store.a) && c.pushed(*s.value);
        store.code = NumOp::Store;
    } else if (t.kind == EK::Apply && t.a->kind == EK::Name && t.args.size() == 1 && t.args[0]) {
        // The value first, then the index, as the general path evaluates them.
        ok = c.name(*t.a, store.a) && c.pushed(*s.value) && c.pushed(*t.args[0]);
        store.code = NumOp::StoreIndex;
        store.target = t.a.get();
    }
    if (ok)
        c.emit(store);
    return c.finish(ok);
}

} // namespace vbscript
