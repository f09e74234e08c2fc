// Compiling a block program's assignments and conditions into register ops
// (BlockCode.h). What does not compile keeps its general op.

#include "vbscript/src/Interp.h"

namespace vbscript {

namespace {

bool numericType(VarType t)
{
    return t == VarType::Integer || t == VarType::Long || t == VarType::Double || t == VarType::Boolean;
}

struct Compiler {
    BlockCode& code;
    Interp& in;
    std::vector<RegOp> ops; // of the statement being compiled
    std::vector<Num> consts;
    int32_t top = 0, maxTop = 0; // temporaries in use, most at once

    int32_t temp()
    {
        maxTop = std::max(maxTop, top + 1);
        return top++;
    }

    bool variable(const Expr& e, RegArg& out)
    {
        const int32_t i = e.bind.index;
        switch (e.bind.kind) {
        case Binding::Local:
            out.kind = RegArg::Local;
            break;
        case Binding::Field:
            out.kind = RegArg::Field;
            break;
        case Binding::Global:
            if (i < 0 || size_t(i) >= in.globals.size())
                return false;
            out.kind = RegArg::Global;
            out.global = &in.globals[size_t(i)];
            break;
        default: // not bound yet, or not a variable
            return false;
        }
        out.index = i;
        return true;
    }

    // A constant's register, numbered -1, -2, ... until the temporaries are counted.
    int32_t constant(const Variant& v)
    {
        Num k {};
        k.type = v.type;
        if (v.type == VarType::Double)
            k.d = v.d;
        else
            k.i = v.i;
        consts.push_back(k);
        return -int32_t(consts.size());
    }

    // Compiles e; out is where its value is: a register or a variable.
    bool arg(Expr& e, RegArg& out)
    {
        RegOp op;
        const int32_t mark = top;
        switch (e.kind) {
        case EK::Literal:
            if (!numericType(e.value.type))
                return false;
            out = RegArg();
            out.index = constant(e.value);
            return true;
        case EK::Paren:
            return arg(*e.a, out);
        case EK::Name:
            return variable(e, out);
        case EK::Apply:
            if (e.a->kind != EK::Name || e.args.size() != 1 || !e.args[0] || !variable(*e.a, op.a) ||
                !arg(*e.args[0], op.b))
                return false;
            op.code = RegOp::Index;
            break;
        case EK::Unary:
        case EK::Not:
            if (!arg(*e.a, op.a))
                return false;
            op.code = e.kind == EK::Unary ? RegOp::Negate : RegOp::Not;
            break;
        case EK::Binary: {
            if (e.op == BinOp::Concat || e.op == BinOp::Is || !arg(*e.a, op.a) || !arg(*e.b, op.b))
                return false;
            const bool ra = op.a.kind == RegArg::Reg, rb = op.b.kind == RegArg::Reg;
            const RegOp::Code at =
                ra ? (rb ? RegOp::BinaryRR : RegOp::BinaryRV) : (rb ? RegOp::BinaryVR : RegOp::BinaryVV);
            op.code = at;
            op.op = e.op;
            for (int k = 0; k < kFastCount; ++k)
                if (kFastOps[k] == e.op)
                    op.code = fastCode(at, k);
            break;
        }
        default:
            return false;
        }
        top = mark; // the operands' temporaries are free again; the result may reuse one
        op.dst = temp();
        ops.push_back(op);
        out = RegArg();
        out.index = op.dst;
        return true;
    }

    void finish(BlockOp& op)
    {
        op.first = int32_t(code.regOps.size());
        code.regOps.insert(code.regOps.end(), ops.begin(), ops.end());
        op.last = int32_t(code.regOps.size());
    }

    // A variable an assignment may write: a constant is left to the general path, which raises.
    bool writable(const Expr& e, RegArg& out)
    {
        return variable(e, out) && (out.kind != RegArg::Global || !in.program.globalConst[size_t(out.index)]);
    }

    bool assignment(Stmt& s)
    {
        Expr& t = *s.target;
        RegOp store;
        if (t.kind == EK::Name) {
            if (!writable(t, store.a) || !arg(*s.value, store.b))
                return false;
            store.code = RegOp::Store;
            store.target = &t;
        } else if (t.kind == EK::Apply && t.a->kind == EK::Name && t.args.size() == 1 && t.args[0]) {
            // The value first, then the index, as the general path evaluates them.
            if (!writable(*t.a, store.a) || !arg(*s.value, store.b))
                return false;
            const int32_t held = top; // the value's temporary stays in use
            if (store.b.kind == RegArg::Reg && store.b.index >= 0)
                top = std::max(top, store.b.index + 1);
            if (!arg(*t.args[0], store.c))
                return false;
            top = held;
            store.code = RegOp::StoreIndex;
            store.target = t.a.get();
        } else {
            return false;
        }
        ops.push_back(store);
        return true;
    }

    bool condition(Expr& e, int32_t& result)
    {
        RegArg out;
        if (!arg(e, out))
            return false;
        if (out.kind != RegArg::Reg || out.index < 0) { // a variable or constant alone
            RegOp move;
            move.code = RegOp::Move;
            move.a = out;
            move.dst = temp();
            ops.push_back(move);
            out.index = move.dst;
        }
        result = out.index;
        return true;
    }
};

} // namespace

void compileRegs(BlockCode& code, Interp& in, const Proc* proc)
{
    code.regOps.clear();
    code.wholeOps.clear();
    code.wholeRegs.assign(1, Whole {});
    code.wholeVars.clear();
    Compiler c {code, in, {}, {}};
    for (BlockOp& op : code.ops) {
        c.ops.clear();
        c.top = 0;
        bool ok = false;
        if (op.code == BlockOp::Assign || op.code == BlockOp::NumAssign) {
            op.code = BlockOp::Assign;
            ok = c.assignment(*op.s);
            if (ok)
                op.code = BlockOp::NumAssign;
        } else if (op.cond &&
                   (op.code == BlockOp::IfNot || op.code == BlockOp::While || op.code == BlockOp::LoopStep)) {
            ok = c.condition(*op.cond, op.result);
        }
        op.counter = RegArg();
        if (op.code == BlockOp::ForNext && op.s->target->kind == EK::Name) {
            const Expr& t = *op.s->target;
            RegArg var;
            if (c.writable(t, var) && !(var.kind == RegArg::Local && proc && proc->constants.count(t.lower)))
                op.counter = var;
        }
        op.wholeFirst = op.wholeLast = 0;
        op.wholeMisses = 0;
        if (ok) {
            compileWhole(c.ops, c.consts, op.code != BlockOp::NumAssign, op.result, proc, code, op);
            c.finish(op);
        } else {
            op.first = op.last = 0;
        }
    }
    // The temporaries are the first registers, the constants after them; a
    // store names register 0 as its result even when no temporary is used.
    const int32_t temps = std::max(c.maxTop, 1);
    for (RegOp& r : code.regOps)
        for (RegArg* a : {&r.a, &r.b, &r.c})
            if (a->kind == RegArg::Reg && a->index < 0)
                a->index = temps - a->index - 1;
    code.regs.assign(size_t(temps), Num {});
    code.regs.insert(code.regs.end(), c.consts.begin(), c.consts.end());
    code.regOps.shrink_to_fit();
    code.owner = in.id;
}

} // namespace vbscript
