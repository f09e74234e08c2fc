// Translating a statement's register ops into its whole-number ops
// (WholeCode.h), where every operation has a whole-number form.

#include "vbscript/src/Interp.h"
#include "vbscript/src/WholeCode.h"

namespace vbscript {

// The whole-number operators are kFastOps' own, in its order: the arithmetic
// ones, then the comparisons.
constexpr int kComparesAt = kWholeArith;
static_assert(kFastOps[WAdd] == BinOp::Add && kFastOps[WSub] == BinOp::Sub && kFastOps[WMul] == BinOp::Mul &&
              kFastOps[WIntDiv] == BinOp::IntDiv && kFastOps[WMod] == BinOp::Mod &&
              kFastOps[kComparesAt + WEq] == BinOp::Eq && kFastOps[kComparesAt + WNe] == BinOp::Ne &&
              kFastOps[kComparesAt + WLt] == BinOp::Lt && kFastOps[kComparesAt + WGt] == BinOp::Gt &&
              kFastOps[kComparesAt + WLe] == BinOp::Le && kFastOps[kComparesAt + WGe] == BinOp::Ge &&
              kFastCount == kComparesAt + kWholeCompare);

namespace {

struct Translator {
    const std::vector<Num>& consts;
    BlockCode& code;
    size_t maxVars = size_t(BlockCode::kMaxWholeVars);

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
        if (code.wholeVars.size() >= maxVars)
            return false;
        k = int32_t(code.wholeVars.size());
        code.wholeVars.push_back(a);
        return true;
    }

    // The operator's place in kFastOps; -1 for the others.
    static int fastIndex(BinOp o)
    {
        for (int k = 0; k < kFastCount; ++k)
            if (kFastOps[k] == o)
                return k;
        return -1;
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
            const int k = fastIndex(r.op);
            if (k < 0)
                return false;
            if (k < kComparesAt) {
                w.code = wholeArith(k, pa, pb);
                break;
            }
            if (!closing) // a comparison's Boolean as a value: not a whole number
                return false;
            w.code = wholeCompare(k - kComparesAt, pa, pb);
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
    // An element read at a sum or difference is one op. A temporary is read
    // once, by the op its value is for.
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        WholeOp& w = out[i];
        const WholeOp& x = out[i + 1];
        if (w.code < wholeArith(WMul, 0, 0) && x.code == wholeIndex(WR) && x.b == w.dst) {
            w.code = wholeIndexArith(w.code);
            w.c = x.a;
            w.dst = x.dst;
            out.erase(out.begin() + std::ptrdiff_t(i) + 1);
        }
    }
    op.wholeFirst = int32_t(code.wholeOps.size());
    code.wholeOps.insert(code.wholeOps.end(), out.begin(), out.end());
    op.wholeLast = int32_t(code.wholeOps.size());
    if (code.wholeRegs.size() < size_t(temps))
        code.wholeRegs.resize(size_t(temps));
    return true;
}

namespace {

WholeOp control(uint8_t code, int32_t unit, int32_t a = 0, int32_t b = 0, int32_t c = 0)
{
    WholeOp w;
    w.code = code;
    w.unit = unit;
    w.a = a;
    w.b = b;
    w.c = c;
    return w;
}

// How a block op goes into the stream.
struct StreamUse {
    bool in = false;    // it has stream ops
    bool jumps = false; // it always jumps: its chain ends with it
    int32_t steps = 0;  // its statement steps
};

StreamUse streamUse(const BlockOp& op, bool counter)
{
    const bool whole = op.wholeLast > op.wholeFirst;
    switch (op.code) {
    case BlockOp::NumAssign:
    case BlockOp::IfNot:
    case BlockOp::While:
        return {whole, false, op.step};
    case BlockOp::LoopStep: // an empty loop still reaches the stop checks
        return {!op.cond || whole, !op.cond, op.step + 1};
    case BlockOp::Jump:
        return {true, true, op.step};
    case BlockOp::ForNext:
        return {counter, false, op.step + 1};
    default:
        return {};
    }
}

} // namespace

void compileStream(BlockCode& code, bool again)
{
    const int32_t n = int32_t(code.ops.size());
    code.fastOps.clear();
    code.fastEntry.assign(size_t(n), -1);
    std::vector<WholeOp> out;
    std::vector<int32_t> start(size_t(n) + 1);
    // Stream ops whose a (or c) is a block op, to become the stream op where it starts.
    std::vector<std::pair<size_t, int32_t WholeOp::*>> targets;
    const std::vector<Num> none;
    Translator t {none, code};
    if (again) // runs under way have their tables of variables already
        t.maxVars = code.wholeVars.size();

    std::vector<StreamUse> use(static_cast<size_t>(n));
    std::vector<int32_t> counters(size_t(n), -1);
    for (int32_t pc = 0; pc < n; ++pc) {
        const BlockOp& op = code.ops[size_t(pc)];
        int32_t counter = -1;
        const bool hasCounter =
            op.code == BlockOp::ForNext && op.counter.kind != RegArg::Reg && t.variable(op.counter, counter);
        counters[size_t(pc)] = counter;
        use[size_t(pc)] = streamUse(op, hasCounter);
    }
    // A chain goes on from op to op until one that always jumps, or one the
    // stream does not take.
    code.chainSteps.assign(size_t(n) + 1, 0);
    code.stepsAfter.assign(size_t(n) + 1, 0);
    for (int32_t pc = n - 1; pc >= 0; --pc) {
        const StreamUse& u = use[size_t(pc)];
        if (!u.in)
            continue;
        code.stepsAfter[size_t(pc)] = u.jumps ? 0 : code.chainSteps[size_t(pc) + 1];
        code.chainSteps[size_t(pc)] = u.steps + code.stepsAfter[size_t(pc)];
    }
    // What a jump from block op pc to block op to settles (WholeCode.h).
    const auto pay = [&code](int32_t pc, int32_t to) {
        return code.chainSteps[size_t(to)] - code.stepsAfter[size_t(pc)];
    };

    const auto jump = [&](int32_t pc, int32_t to) {
        targets.emplace_back(out.size(), &WholeOp::a);
        out.push_back(control(kWholeJump, pc, to, pay(pc, to)));
    };
    // A statement's ops; an arithmetic op and the store of its result become one.
    const auto statement = [&out, &code](const BlockOp& op, int32_t pc) {
        const WholeOp* first = code.wholeOps.data() + op.wholeFirst;
        const WholeOp* last = code.wholeOps.data() + op.wholeLast;
        for (const WholeOp* w = first; w != last; ++w) {
            out.push_back(*w);
            out.back().unit = pc;
            if (w + 2 == last && w->code < wholeCompare(0, 0, 0) && w[1].code == wholeStore(WR) && w[1].b == w->dst) {
                out.back().code = wholeArithStore(w->code);
                out.back().c = w[1].a;
                break;
            }
        }
    };
    // A condition's ops, its closing comparison going on to block op to when its truth is when.
    const auto branch = [&](const BlockOp& op, int32_t pc, int32_t to, bool when) {
        statement(op, pc);
        WholeOp& w = out.back();
        w.code = wholeCompareBranch(w.code);
        w.c = to;
        w.dst = pay(pc, to);
        if (when)
            w.flags |= WholeOp::kJumpWhen;
        targets.emplace_back(out.size() - 1, &WholeOp::c);
    };

    bool any = false;
    for (int32_t pc = 0; pc < n; ++pc) {
        const BlockOp& op = code.ops[size_t(pc)];
        start[size_t(pc)] = int32_t(out.size());
        if (!use[size_t(pc)].in) {
            out.push_back(control(kWholeLeave, pc, pc));
            continue;
        }
        code.fastEntry[size_t(pc)] = start[size_t(pc)];
        switch (op.code) {
        case BlockOp::NumAssign:
            statement(op, pc);
            any = true;
            break;
        case BlockOp::IfNot:
        case BlockOp::While:
            // IfNot goes to jump when false; While when the truth is until.
            branch(op, pc, op.jump, op.code == BlockOp::While && op.until);
            any = true;
            break;
        case BlockOp::LoopStep:
            if (op.cond) {
                branch(op, pc, op.jump, !op.until);
                any = true;
            } else {
                jump(pc, op.jump);
            }
            break;
        case BlockOp::Jump:
            jump(pc, op.jump);
            break;
        default: { // ForNext
            targets.emplace_back(out.size(), &WholeOp::a);
            WholeOp w = control(kWholeFor, pc, op.jump, counters[size_t(pc)], op.k);
            w.dst = pay(pc, op.jump);
            out.push_back(w);
            any = true;
            break;
        }
        }
    }
    start.back() = int32_t(out.size());
    out.push_back(control(kWholeLeave, n, n));
    for (const auto& [i, field] : targets)
        out[i].*field = start[size_t(out[i].*field)];
    // A stream that only jumps and leaves is not worth entering.
    if (any) {
        code.fastOps = std::move(out);
    } else {
        code.fastEntry.clear();
        code.chainSteps.clear();
        code.stepsAfter.clear();
    }
}

} // namespace vbscript
