// Translating a statement's register ops into its whole-number ops
// (WholeCode.h), where every operation has a whole-number form.

#include "Interp.h"
#include "WholeCode.h"

namespace vbscript {

namespace {

struct Translator {
    const std::vector<Num>& consts;
    BlockCode& code;

    // The operand's place and what the op holds for it.
    bool place(const RegArg& a, int& where, int32_t& value, bool& integer)
    {
        integer = false;
        if (a.kind == RegArg::Reg) {
            if (a.index >= 0) {
                where = WR;
                value = a.index;
                return true;
            }
            const Num& k = consts[size_t(-a.index - 1)];
            if (k.type != VarType::Integer && k.type != VarType::Long)
                return false;
            where = WK;
            value = int32_t(k.i);
            integer = k.type == VarType::Integer;
            return true;
        }
        where = WV;
        return variable(a, value);
    }

    // The variable's place in the run's table of variables.
    bool variable(const RegArg& a, int32_t& k)
    {
        for (size_t i = 0; i < code.wholeVars.size(); ++i) {
            const RegArg& v = code.wholeVars[i];
            if (v.kind == a.kind && (a.kind == RegArg::Global ? v.global == a.global : v.index == a.index)) {
                k = int32_t(i);
                return true;
            }
        }
        if (code.wholeVars.size() >= size_t(BlockCode::kMaxWholeVars))
            return false;
        k = int32_t(code.wholeVars.size());
        code.wholeVars.push_back(a);
        return true;
    }

    static int arith(BinOp o)
    {
        switch (o) {
        case BinOp::Add:
            return WAdd;
        case BinOp::Sub:
            return WSub;
        case BinOp::Mul:
            return WMul;
        case BinOp::IntDiv:
            return WIntDiv;
        case BinOp::Mod:
            return WMod;
        default:
            return -1;
        }
    }

    static int compare(BinOp o)
    {
        switch (o) {
        case BinOp::Eq:
            return WEq;
        case BinOp::Ne:
            return WNe;
        case BinOp::Lt:
            return WLt;
        case BinOp::Gt:
            return WGt;
        case BinOp::Le:
            return WLe;
        case BinOp::Ge:
            return WGe;
        default:
            return -1;
        }
    }

    bool translate(const RegOp& r, bool closing, const Proc* proc, WholeOp& w)
    {
        int pa = 0, pb = 0, pc = 0;
        bool ia = false, ib = false, ic = false;
        w.dst = r.dst;
        switch (r.code) {
        case RegOp::Move:
            return false; // a condition that is a value alone: Boolean, as a rule
        case RegOp::Negate:
        case RegOp::Not:
            if (!place(r.a, pa, w.a, ia))
                return false;
            w.code = r.code == RegOp::Negate ? wholeNegate(pa) : wholeNot(pa);
            break;
        case RegOp::Index:
            if (r.a.kind == RegArg::Reg || !variable(r.a, w.a) || !place(r.b, pb, w.b, ib))
                return false;
            w.code = wholeIndex(pb);
            break;
        case RegOp::Store:
        case RegOp::StoreIndex:
            // A local constant is the general path's to refuse.
            if (r.a.kind == RegArg::Local && proc && proc->constants.count(r.target->lower))
                return false;
            if (!variable(r.a, w.a) || !place(r.b, pb, w.b, ib))
                return false;
            if (r.code == RegOp::Store) {
                w.code = wholeStore(pb);
                break;
            }
            if (!place(r.c, pc, w.c, ic))
                return false;
            w.code = wholeStoreIndex(pb, pc);
            break;
        default: { // a binary operator
            if (!place(r.a, pa, w.a, ia) || !place(r.b, pb, w.b, ib))
                return false;
            const int c = compare(r.op);
            if (c >= 0) {
                if (!closing) // a comparison's Boolean as a value: not a whole number
                    return false;
                w.code = wholeCompare(c, pa, pb);
                break;
            }
            const int a = arith(r.op);
            if (a < 0)
                return false;
            w.code = wholeArith(a, pa, pb);
            break;
        }
        }
        w.flags = uint8_t((ia ? WholeOp::kA : 0) | (ib ? WholeOp::kB : 0) | (ic ? WholeOp::kC : 0));
        return true;
    }
};

} // namespace

bool compileWhole(const std::vector<RegOp>& ops, const std::vector<Num>& consts, bool condition, int32_t result,
                  const Proc* proc, BlockCode& code, BlockOp& op)
{
    op.wholeFirst = op.wholeLast = 0;
    if (ops.empty())
        return false;
    const size_t vars = code.wholeVars.size();
    Translator t {consts, code};
    std::vector<WholeOp> out;
    int32_t temps = 0;
    for (size_t i = 0; i < ops.size(); ++i) {
        const bool closing = condition && i + 1 == ops.size();
        WholeOp w;
        if (!t.translate(ops[i], closing, proc, w) ||
            (closing && (w.code < wholeCompare(0, 0, 0) || w.code >= kWholeUnary || ops[i].dst != result))) {
            code.wholeVars.resize(vars);
            return false;
        }
        temps = std::max(temps, w.dst + 1);
        out.push_back(w);
    }
    op.wholeFirst = int32_t(code.wholeOps.size());
    code.wholeOps.insert(code.wholeOps.end(), out.begin(), out.end());
    op.wholeLast = int32_t(code.wholeOps.size());
    if (code.wholeRegs.size() < size_t(temps))
        code.wholeRegs.resize(size_t(temps));
    return true;
}

} // namespace vbscript
