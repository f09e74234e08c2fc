// The compiler: a bound statement tree (Ast.h) into the VM's code (Bytecode.h).
// Names bound before the run become slot loads and stores; names bound at run
// time keep their expression, which the VM binds on first use. Loops, Ifs,
// Select and the Exits become jumps; every statement is a unit that owns the
// errors of its instructions.

#include "vbscript/src/Bytecode.h"
#include "vbscript/src/Interp.h"

#include <algorithm>
#include <map>
#include <set>

namespace vbscript {

// Text functions that only read their arguments: given no object they call nothing.
bool textFunction(Builtin fn)
{
    static const std::set<Builtin> functions = [] {
        std::set<Builtin> s;
        for (const char* name : {"chr", "chrw", "left", "right", "mid", "lcase", "ucase", "trim", "ltrim", "rtrim",
                                 "space", "cstr", "hex", "oct"})
            if (Builtin fn = findBuiltin(name))
                s.insert(fn);
        return s;
    }();
    return functions.count(fn) > 0;
}

namespace {

bool isComparison(BinOp op)
{
    return op >= BinOp::Eq && op <= BinOp::Ge;
}

// A W operand: a register, a variable's slot or a literal's value.
struct WOperand {
    WPlace place = kWR;
    int32_t x = 0;
    bool isLong = false; // a Long literal
};
constexpr WOperand fresh {kWR, -1, false}; // a new register

struct Compiler {
    Compiler(Code& c, const Proc* p) : code(c), proc(p) { }
    Code& code;
    const Proc* proc;
    bool fast = true; // the fast paths of statements: W ops, APPEND
    int depth = 0;     // values on S
    int withDepth = 0; // With statements open
    int temps = 0;     // temporaries in use

    struct Loop {
        bool isDo;
        int withDepth;
        std::vector<int32_t> exits; // JMPs to the loop's end
        int32_t items = -1;         // For Each: the temporary holding its items
    };
    std::vector<Loop> loops;

    int32_t here() const { return int32_t(code.ins.size()); }

    int32_t emit(Opcode op, int32_t a = 0, int32_t b = 0, Expr* e = nullptr, int stack = 0)
    {
        Ins i;
        i.op = op;
        i.a = a;
        i.b = b;
        i.e = e;
        code.ins.push_back(i);
        depth += stack;
        code.maxStack = std::max(code.maxStack, depth);
        return here() - 1;
    }

    int32_t emitS(Opcode op, int32_t a, int32_t b, Stmt* s, int stack = 0)
    {
        const int32_t at = emit(op, a, b, nullptr, stack);
        code.ins[size_t(at)].s = s;
        return at;
    }

    void patch(int32_t at, int32_t target) { code.ins[size_t(at)].b = target; }
    // A jump's target: in D for the W comparisons, in A for the rest.
    void patchA(int32_t at, int32_t target)
    {
        Ins& i = code.ins[size_t(at)];
        if (i.op >= OP_WJEQ_RR && i.op <= OP_WJGE_VK)
            i.w.d = target;
        else
            i.a = target;
    }

    int32_t temp(int n)
    {
        const int32_t t = temps;
        temps += n;
        code.temps = std::max(code.temps, temps);
        return t;
    }

    int32_t memberCache()
    {
        code.members.emplace_back();
        return int32_t(code.members.size() - 1);
    }

    int32_t constant(const Variant& v)
    {
        code.constants.push_back(v);
        return int32_t(code.constants.size() - 1);
    }

    void unit(int32_t start, int32_t resume, int line, int col)
    {
        Unit u;
        u.start = start;
        u.end = here();
        u.resume = resume;
        u.withDepth = withDepth;
        u.line = line;
        u.col = col;
        code.units.push_back(u);
    }

    // A Local binding that stores can take: not one of the procedure's constants.
    bool storableLocal(const Expr& e) const
    {
        return e.bind.kind == Binding::Local && !(proc && proc->constants.count(e.lower));
    }

    // Whole-number fast paths (the W ops of Bytecode.h): a statement's ops
    // before its general code, which they go on at when a value is not an
    // Integer or Long.

    std::vector<int32_t> wops; // the W ops of the statement being compiled
    int32_t wregs = 0;         // its registers in use
    bool wfull = false;        // it needed more registers than there are
    size_t wplacesAtStart = 0; // the place table as the statement's W ops started
    std::map<std::pair<int, int32_t>, int32_t> wplaceIndex;

    // A statement started and its step is still to come: the first W op takes
    // it (kWStep), else a STEP before the general code.
    bool stepPending = false, stepPendingAtStart = false;
    int32_t stepAt = -1; // the W op that took the last step

    void settleStep()
    {
        if (stepPending) {
            emit(OP_STEP);
            stepPending = false;
        }
    }

    // The entry of a variable in the place table; store: W ops store in it.
    int32_t wplace(WOperand o, bool store)
    {
        store = store && o.place == kWG;
        if (o.place == kWL && o.x < code.framePlaces)
            return o.x;
        const auto key = std::make_pair(int(o.place) | (store ? 0x100 : 0), o.x);
        if (const auto at = wplaceIndex.find(key); at != wplaceIndex.end())
            return at->second;
        code.places.push_back({o.place, store, o.x});
        const auto at = int32_t(code.places.size() - 1);
        wplaceIndex.emplace(key, at);
        return at;
    }

    static WKind wkind(const WOperand& o) { return o.place == kWR ? kWKindR : o.place == kWK ? kWKindK : kWKindV; }

    // The family (the op of its places R/R/R) of an operator.
    static Opcode wholeFamily(BinOp op)
    {
        switch (op) {
        case BinOp::Add:
            return OP_WADD_R_RR;
        case BinOp::Sub:
            return OP_WSUB_R_RR;
        case BinOp::Mul:
            return OP_WMUL_R_RR;
        case BinOp::IntDiv:
            return OP_WIDIV_R_RR;
        case BinOp::Mod:
            return OP_WMOD_R_RR;
        case BinOp::And:
            return OP_WAND_R_RR;
        case BinOp::Or:
            return OP_WOR_R_RR;
        case BinOp::Xor:
            return OP_WXOR_R_RR;
        case BinOp::Eq:
            return OP_WJEQ_RR;
        case BinOp::Ne:
            return OP_WJNE_RR;
        case BinOp::Lt:
            return OP_WJLT_RR;
        case BinOp::Gt:
            return OP_WJGT_RR;
        case BinOp::Le:
            return OP_WJLE_RR;
        case BinOp::Ge:
            return OP_WJGE_RR;
        default:
            return OP_COUNT;
        }
    }

    static bool wholeArith(BinOp op)
    {
        const Opcode f = wholeFamily(op);
        return f != OP_COUNT && f < OP_WJEQ_RR;
    }

    // The comparison that holds when op holds with its sides swapped.
    static BinOp swapped(BinOp op)
    {
        switch (op) {
        case BinOp::Lt:
            return BinOp::Gt;
        case BinOp::Gt:
            return BinOp::Lt;
        case BinOp::Le:
            return BinOp::Ge;
        case BinOp::Ge:
            return BinOp::Le;
        default:
            return op;
        }
    }

    // A variable W ops read and write in place.
    bool wholeVariable(const Expr& e, WOperand& out) const
    {
        if (e.kind != EK::Name || e.bind.index < 0)
            return false;
        if (e.bind.kind == Binding::Local)
            out.place = kWL;
        else if (e.bind.kind == Binding::Global)
            out.place = kWG;
        else if (e.bind.kind == Binding::Field)
            out.place = kWF;
        else
            return false;
        out.x = e.bind.index;
        return true;
    }

    // A literal or variable: read where it is.
    bool wholeLeaf(const Expr& e, WOperand& out) const
    {
        if (e.kind == EK::Paren)
            return wholeLeaf(*e.a, out);
        if (e.kind == EK::Literal) {
            if (e.value.type != VarType::Integer && e.value.type != VarType::Long)
                return false;
            out = {kWK, int32_t(e.value.i), e.value.type == VarType::Long};
            return true;
        }
        return wholeVariable(e, out);
    }

    // An element a(i) of an array variable: the variable.
    bool wholeElement(const Expr& e, WOperand& array) const
    {
        return e.kind == EK::Apply && e.args.size() == 1 && e.args[0] && wholeVariable(*e.a, array);
    }

    // A register for a literal A that its op cannot take there.
    void wholeRegister(WOperand& a)
    {
        if (wkind(a) != kWKindK)
            return;
        if (wregs == kWRegs) {
            wfull = true;
            return;
        }
        const WOperand r {kWR, wregs++};
        emitW(OP_WMOVE_R_R, a, {}, r);
        a = r;
    }

    // The op of family for the places of a, b and d (see Bytecode.h), with
    // D: a comparison's target, else d's place. A literal A is moved to a
    // register first, or swapped with B where the operator allows it.
    int32_t emitW(Opcode family, WOperand a, WOperand b, WOperand d, int32_t target = 0)
    {
        Opcode op;
        if (family == OP_WMOVE_R_R || family == OP_WINDEX_R_R)
            op = Opcode(family + wOffsetDA(wkind(d), wkind(a)));
        else {
            if (wkind(a) == kWKindK && wkind(b) != kWKindK &&
                (family == OP_WADD_R_RR || family == OP_WIXADD_R_RR || family == OP_WMUL_R_RR || family == OP_WAND_R_RR ||
                 family == OP_WOR_R_RR || family == OP_WXOR_R_RR || family == OP_WJEQ_RR || family == OP_WJNE_RR))
                std::swap(a, b);
            else if (wkind(a) == kWKindK && wkind(b) != kWKindK && family >= OP_WJLT_RR && family <= OP_WJGE_RR) {
                std::swap(a, b);
                family = family == OP_WJLT_RR   ? OP_WJGT_RR
                         : family == OP_WJGT_RR ? OP_WJLT_RR
                         : family == OP_WJLE_RR ? OP_WJGE_RR
                                                : OP_WJLE_RR;
            }
            wholeRegister(a);
            if (family < OP_WSTIDX_RR)
                op = Opcode(family + wOffset(wkind(d), wkind(a), wkind(b)));
            else
                op = Opcode(family + wOffset(wkind(a), wkind(b)));
        }
        const auto operand = [this](const WOperand& o) { return o.place == kWR || o.place == kWK ? o.x : wplace(o, false); };
        const int32_t at = emit(op, operand(a), operand(b));
        Ins& i = code.ins[size_t(at)];
        i.pd = uint8_t((a.place == kWK && a.isLong ? kWALong : 0) | (b.place == kWK && b.isLong ? kWBLong : 0));
        if (family >= OP_WJEQ_RR) {
            i.pd |= uint8_t(d.x ? kWWhen : 0); // d.x: the truth it jumps at
            i.w.d = target;
        } else if (family == OP_WSTIDX_RR || d.place != kWR)
            i.w.d = wplace(d, family != OP_WSTIDX_RR);
        else
            i.w.d = d.x;
        if (stepPending) {
            i.pd |= kWStep;
            stepPending = false;
            stepAt = at;
        }
        wops.push_back(at);
        return at;
    }

    // The ops that compute e into dst (a register when dst.x < 0); false when
    // e is not made of whole-number operators, literals, variables and elements.
    bool wholeInto(Expr& e, WOperand dst, WOperand& out)
    {
        if (e.kind == EK::Paren)
            return wholeInto(*e.a, dst, out);
        if (wholeLeaf(e, out))
            return true;
        if (dst.place == kWR && dst.x < 0) {
            if (wregs == kWRegs)
                return false;
            dst.x = wregs++;
        }
        WOperand a, b;
        if (e.kind == EK::Binary && wholeArith(e.op)) {
            if (!wholeInto(*e.a, fresh, a) || !wholeInto(*e.b, fresh, b))
                return false;
            emitW(wholeFamily(e.op), a, b, dst);
        } else if (e.kind == EK::Unary) {
            if (!wholeInto(*e.a, fresh, b))
                return false;
            emitW(OP_WSUB_R_RR, {kWK, 0}, b, dst);
        } else if (wholeElement(e, b)) {
            Expr& index = *e.args[0];
            WOperand y;
            const int32_t array = wplace(b, false);
            if (index.kind == EK::Binary && (index.op == BinOp::Add || index.op == BinOp::Sub) &&
                array <= UINT16_MAX) {
                // An element at a sum or difference: one op.
                if (!wholeInto(*index.a, fresh, a) || !wholeInto(*index.b, fresh, y))
                    return false;
                const int32_t at = emitW(index.op == BinOp::Add ? OP_WIXADD_R_RR : OP_WIXSUB_R_RR, a, y, dst);
                code.ins[size_t(at)].x = uint16_t(array);
            } else {
                if (!wholeInto(index, fresh, a))
                    return false;
                const int32_t at = emitW(OP_WINDEX_R_R, a, {}, dst);
                code.ins[size_t(at)].b = array;
            }
        } else
            return false;
        out = dst;
        return !wfull;
    }

    // Starts a statement's W ops; a try that fails takes back what it emitted.
    int32_t wholeStart()
    {
        wops.clear();
        wregs = 0;
        wfull = false;
        stepPendingAtStart = stepPending;
        wplacesAtStart = code.places.size();
        return here();
    }

    void wholeDrop(int32_t start)
    {
        code.ins.resize(size_t(start));
        wops.clear();
        code.places.resize(wplacesAtStart);
        std::erase_if(wplaceIndex, [this](const auto& p) { return size_t(p.second) >= wplacesAtStart; });
        stepPending = stepPendingAtStart;
    }

    // The general code of statements with W ops, [start, end): it goes
    // after the rest of the code (finish()).
    std::vector<std::pair<int32_t, int32_t>> general;

    // The general code starts here: every W op goes on here when it cannot.
    void wholeGeneral()
    {
        settleStep();
        for (int32_t at : wops)
            code.ins[size_t(at)].c = here();
        general.emplace_back(here(), -1);
    }

    // "x = e" and "a(i) = e" for whole numbers: the last op stores, then on at
    // the statement's end (returned, to patch). -1: none emitted.
    int32_t wholeAssign(Stmt& s)
    {
        if (s.kind != SK::Assign || !fast)
            return -1;
        const int32_t start = wholeStart();
        Expr& t = *s.target;
        WOperand target, value, index;
        if (t.kind == EK::Name) {
            if (!wholeVariable(t, target) || (t.bind.kind == Binding::Local && !storableLocal(t)) ||
                !wholeInto(*s.value, target, value)) {
                wholeDrop(start);
                return -1;
            }
            // A variable or literal as it is.
            if (wops.empty())
                emitW(OP_WMOVE_R_R, value, {}, target);
        } else if (wholeElement(t, target)) {
            if (!wholeInto(*t.args[0], fresh, index) || !wholeInto(*s.value, fresh, value)) {
                wholeDrop(start);
                return -1;
            }
            emitW(OP_WSTIDX_RR, index, value, target);
        } else {
            wholeDrop(start);
            return -1;
        }
        if (wfull) {
            wholeDrop(start);
            return -1;
        }
        return wops.back();
    }

    // A comparison of whole numbers that jumps when its truth is `when`: the
    // op, whose target is patched as a jump's, and whose N is set once the
    // general test after it is emitted. -1: none emitted.
    int32_t wholeTest(Expr& e, bool when)
    {
        if (e.kind == EK::Paren)
            return wholeTest(*e.a, when);
        if (e.kind != EK::Binary || !isComparison(e.op) || !fast)
            return -1;
        const int32_t start = wholeStart();
        WOperand a, b;
        if (!wholeInto(*e.a, fresh, a) || !wholeInto(*e.b, fresh, b)) {
            wholeDrop(start);
            return -1;
        }
        const int32_t at = emitW(wholeFamily(e.op), a, b, {kWR, when ? 1 : 0});
        if (wfull) {
            wholeDrop(start);
            return -1;
        }
        wholeGeneral();
        return at;
    }

    void wholeEnd(int32_t at)
    {
        if (at >= 0)
            general.back().second = here();
    }

    // Expressions: each pushes one value.

    void expr(Expr& e)
    {
        switch (e.kind) {
        case EK::Literal:
            emit(OP_PUSHK, constant(e.value), 0, nullptr, 1);
            return;
        case EK::Paren:
            expr(*e.a);
            return;
        case EK::Name:
            name(e);
            return;
        case EK::Apply:
            apply(e);
            return;
        case EK::Member: {
            int32_t v;
            if (fast && !e.dotted && e.a->kind == EK::Name && source(*e.a, v)) {
                code.ins[size_t(emit(OP_MEMBERV, v, 0, &e, 1))].c = memberCache();
                return;
            }
            object(e);
            code.ins[size_t(emit(OP_MEMBER, 0, 0, &e))].c = memberCache();
            return;
        }
        case EK::Unary:
            expr(*e.a);
            emit(OP_NEG);
            return;
        case EK::Not:
            expr(*e.a);
            emit(OP_NOT);
            return;
        case EK::Binary: {
            const int sides = (e.a->kind == EK::Literal ? 1 : 0) | (e.b->kind == EK::Literal ? 2 : 0);
            const int literal = isComparison(e.op) ? sides : 0;
            int32_t x, y;
            if (e.op != BinOp::Concat && source(*e.a, x) && source(*e.b, y)) {
                emit(OP_BINVV, int32_t(e.op) | literal << 8, x | y << 16, nullptr, 1);
                return;
            }
            expr(*e.a);
            if (e.op != BinOp::Concat && e.b->kind == EK::Literal) {
                emit(OP_BINK, int32_t(e.op) | literal << 8, constant(e.b->value));
                return;
            }
            if (e.op != BinOp::Concat && source(*e.b, y)) {
                emit(OP_BINSV, int32_t(e.op) | literal << 8, y);
                return;
            }
            expr(*e.b);
            if (e.op == BinOp::Concat) {
                emit(OP_CONCAT, 0, 0, nullptr, -1);
                return;
            }
            if (literal)
                emit(OP_CMPK, int32_t(e.op), literal, nullptr, -1);
            else
                emit(OP_BIN, int32_t(e.op), 0, nullptr, -1);
            return;
        }
        case EK::New:
            emit(OP_NEWOBJ, 0, 0, &e, 1);
            return;
        case EK::Me:
            emit(OP_ME, 0, 0, nullptr, 1);
            return;
        }
    }

    // A variable or literal an operator reads where it is held (V(x) of
    // Bytecode.h); false for anything else.
    bool source(Expr& e, int32_t& out)
    {
        int32_t kind, index;
        switch (e.kind) {
        case EK::Paren:
            return source(*e.a, out);
        case EK::Literal:
            kind = kVarK;
            if (code.constants.size() >= size_t(kVarIndexLimit))
                return false;
            index = constant(e.value);
            break;
        case EK::Name:
            if (e.bind.kind == Binding::Local)
                kind = kVarL;
            else if (e.bind.kind == Binding::Global)
                kind = kVarG;
            else if (e.bind.kind == Binding::Field)
                kind = kVarF;
            else
                return false;
            index = e.bind.index;
            break;
        default:
            return false;
        }
        if (index < 0 || index >= kVarIndexLimit)
            return false;
        out = kind << 14 | index;
        return true;
    }

    // The object of a member access: the With object for ".name".
    void object(Expr& member)
    {
        if (member.dotted)
            emit(OP_WITHOBJ, 0, 0, nullptr, 1);
        else
            expr(*member.a);
    }

    void name(Expr& e)
    {
        switch (e.bind.kind) {
        case Binding::Local:
            emit(OP_LOADL, e.bind.index, 0, &e, 1);
            return;
        case Binding::Global:
            emit(OP_LOADG, e.bind.index, 0, &e, 1);
            return;
        case Binding::Field:
            emit(OP_LOADF, e.bind.index, 0, &e, 1);
            return;
        default:
            emit(OP_NAME, 0, 0, &e, 1);
            return;
        }
    }

    // Arguments passed as values onto S; an omitted one is error 449 when its turn comes.
    void values(std::vector<ExprPtr>& args)
    {
        for (auto& a : args) {
            if (a)
                expr(*a);
            else
                emit(OP_RAISE, 449, 0, nullptr, 1); // stands for the value, which never comes
        }
    }

    // Arguments of a pending call: variables and array elements go ByRef where the callee takes them so.
    // callee: the procedure called, when known here: its ByVal arguments go as values at once.
    // Argument k as a value: a variable or literal straight from where it is held.
    void value(Expr& a, int32_t k)
    {
        if (int32_t x; source(a, x)) {
            emit(OP_ARGV, k, x);
            return;
        }
        expr(a);
        emit(OP_ARG, k, 0, nullptr, -1);
    }

    void passed(std::vector<ExprPtr>& args, const Proc* callee = nullptr)
    {
        if (callee && callee->params.size() != args.size())
            callee = nullptr; // 450 before any argument
        for (size_t i = 0; i < args.size(); ++i) {
            Expr* a = args[i].get();
            const auto k = int32_t(i);
            if (!a) {
                emit(OP_RAISE, 449);
                continue;
            }
            if (callee && callee->params[i].byVal) {
                value(*a, k);
                continue;
            }
            if (a->kind == EK::Name) {
                const int32_t test = emit(OP_ARGREF, k, 0, a);
                code.ins[size_t(test)].c = callee ? 1 : 0; // known to take it ByRef
                value(*a, k);
                patch(test, here());
                continue;
            }
            if (a->kind == EK::Apply && a->a->kind == EK::Name) {
                const int32_t test = emit(OP_ARGELEM, k, 0, a);
                values(a->args);
                emit(OP_ELEMREF, k, 0, a, -int(a->args.size()));
                const int32_t skip = emit(OP_JMP);
                patch(test, here());
                value(*a, k);
                patchA(skip, here());
                continue;
            }
            value(*a, k);
        }
    }

    void apply(Expr& e)
    {
        Expr& callee = *e.a;
        const auto n = int32_t(e.args.size());
        if (callee.kind == EK::Name) {
            switch (callee.bind.kind) {
            case Binding::Builtin:
                values(e.args);
                emit(OP_CALLB, n, 0, &e, 1 - n);
                return;
            case Binding::Local:
            case Binding::Global:
            case Binding::Field:
                values(e.args);
                emit(OP_INDEX, n, 0, &callee, 1 - n);
                return;
            default:
            {
                const Proc* proc = callee.bind.kind == Binding::Proc ? callee.bind.proc : nullptr;
                emit(OP_BEGINN, n, proc && proc->params.size() == e.args.size() ? 1 : 0, &callee);
                passed(e.args, proc);
            }
                emit(OP_CALLP, 0, 0, nullptr, 1);
                return;
            }
        }
        if (callee.kind == EK::Member) {
            object(callee);
            code.ins[size_t(emit(OP_BEGINM, n, 0, &callee, -1))].c = memberCache();
            passed(e.args);
            emit(OP_CALLP, 0, 0, nullptr, 1);
            return;
        }
        expr(callee);
        values(e.args);
        emit(OP_CALLV, n, 0, nullptr, -n);
    }

    // Stores: the value is on S.

    // The value is on S; valueOnly: it cannot be an object (an operator's result or a literal).
    void store(Expr& target, bool isSet, bool valueOnly = false)
    {
        if (isSet || !valueOnly)
            emit(OP_CHKSET, isSet ? 1 : 0);
        if (target.kind == EK::Name) {
            if (storableLocal(target))
                emit(OP_STL, target.bind.index, 0, &target, -1);
            else if (target.bind.kind == Binding::Global)
                emit(OP_STG, target.bind.index, 0, &target, -1);
            else if (target.bind.kind == Binding::Field)
                emit(OP_STF, target.bind.index, 0, &target, -1);
            else
                emit(OP_STNAME, 0, 0, &target, -1);
            return;
        }
        if (target.kind == EK::Member) {
            int32_t v;
            if (fast && !target.dotted && target.a->kind == EK::Name && source(*target.a, v)) {
                // The general way pushes the object above the value for a moment.
                code.ins[size_t(emit(OP_STMEMBERV, v, 0, &target, 1))].c = memberCache();
                depth -= 2;
                return;
            }
            object(target);
            code.ins[size_t(emit(OP_STMEMBER, 0, 0, &target, -2))].c = memberCache();
            return;
        }
        if (target.kind == EK::Apply) {
            Expr& callee = *target.a;
            const auto n = int32_t(target.args.size());
            if (callee.kind == EK::Name) {
                // A local or field is always a place to store in; anything else is checked first.
                if (!storableLocal(callee) && callee.bind.kind != Binding::Field)
                    emit(OP_PREPIDX, 0, 0, &callee);
                values(target.args);
                emit(OP_STINDEX, n, 0, &callee, -n - 1);
                return;
            }
            if (callee.kind == EK::Member) {
                object(callee);
                values(target.args);
                emit(OP_STMEMIDX, n, 0, &callee, -n - 2);
                return;
            }
        }
        emit(OP_RAISE, 501, 0, nullptr, -1);
    }

    // Statements.

    static bool variableName(const Expr& e)
    {
        return e.kind == EK::Name && e.bind.index >= 0 &&
               (e.bind.kind == Binding::Local || e.bind.kind == Binding::Global || e.bind.kind == Binding::Field);
    }

    static bool plainOperand(const Expr& e) { return e.kind == EK::Literal || variableName(e); }

    // An argument of a text function in a part of APPEND: a literal, a
    // variable, or operators on such (read as numbers, without conversions).
    static bool quietArgument(const Expr& e, int depth = 0)
    {
        if (plainOperand(e))
            return true;
        if (depth > 4)
            return false;
        if (e.kind == EK::Paren || e.kind == EK::Unary)
            return quietArgument(*e.a, depth + 1);
        return e.kind == EK::Binary && e.op != BinOp::Concat && e.op != BinOp::Is && quietArgument(*e.a, depth + 1) &&
               quietArgument(*e.b, depth + 1);
    }

    // What APPEND reads without running any code: a literal, a variable, an
    // element of a variable indexed by one of those or an operator on two of
    // them, or a text function of quiet arguments.
    static bool appendPart(const Expr& e)
    {
        if (plainOperand(e))
            return true;
        if (e.kind == EK::Apply && e.a->kind == EK::Name && e.a->bind.kind == Binding::Builtin &&
            textFunction(e.a->bind.fn) && !e.args.empty() && e.args.size() <= 3)
            return std::all_of(e.args.begin(), e.args.end(), [](const ExprPtr& a) { return a && quietArgument(*a); });
        if (e.kind != EK::Apply || !variableName(*e.a) || e.args.size() != 1 || !e.args[0])
            return false;
        const Expr& index = *e.args[0];
        return plainOperand(index) || (index.kind == EK::Binary && index.op != BinOp::Concat &&
                                       plainOperand(*index.a) && plainOperand(*index.b));
    }

    // "t = t & x & ...", with at most kAppendParts parts after t, each an appendPart.
    bool appendable(const Stmt& s) const
    {
        const Expr& t = *s.target;
        if (!fast || s.kind != SK::Assign || t.kind != EK::Name || !variableName(t) ||
            (t.bind.kind == Binding::Local && !storableLocal(t)))
            return false;
        size_t parts = 0;
        const Expr* v = s.value.get();
        for (; v->kind == EK::Binary && v->op == BinOp::Concat; v = v->a.get()) {
            if (!appendPart(*v->b) || ++parts > kAppendParts)
                return false;
        }
        return parts > 0 && v->kind == EK::Name && v->bind.kind == t.bind.kind && v->bind.index == t.bind.index;
    }

    void block(Block& b)
    {
        for (auto& s : b)
            stmt(*s);
    }

    void stmt(Stmt& s)
    {
        const int32_t start = here();
        stepPending = true;
        if (s.kind != SK::Assign && s.kind != SK::If)
            settleStep();
        switch (s.kind) {
        case SK::Assign:
        case SK::Set: {
            const int32_t whole = wholeAssign(s);
            if (whole >= 0)
                wholeGeneral();
            settleStep();
            const int32_t append = appendable(s) ? emitS(OP_APPEND, 0, 0, &s) : -1;
            expr(*s.value);
            store(*s.target, s.kind == SK::Set,
                  s.value->kind == EK::Literal || s.value->kind == EK::Binary || s.value->kind == EK::Unary ||
                      s.value->kind == EK::Not);
            if (append >= 0)
                patch(append, here());
            wholeEnd(whole);
            break;
        }
        case SK::Call:
            expr(*s.target);
            if (code.ins.back().op == OP_CALLP) { // the statement's call: its result is not kept
                code.ins.back().a = 1;
                --depth;
            } else
                emit(OP_POP, 0, 0, nullptr, -1);
            break;
        case SK::If:
            ifStmt(s);
            break;
        case SK::Select:
            selectStmt(s);
            break;
        case SK::For:
            forStmt(s);
            break;
        case SK::ForEach:
            forEachStmt(s);
            break;
        case SK::Do:
            doStmt(s);
            break;
        case SK::Exit:
            exitStmt(s);
            break;
        case SK::Dim:
            for (DimItem& d : s.dims) {
                if (d.bounds.empty() && !d.dynamic)
                    continue;
                if (d.dynamic) {
                    emit(OP_DIM, -1, 0, d.target.get());
                    continue;
                }
                bounds(d);
                emit(OP_DIM, int32_t(d.bounds.size()), 0, d.target.get(), -int(d.bounds.size()));
            }
            break;
        case SK::ReDim:
            for (DimItem& d : s.dims) {
                bounds(d);
                emit(OP_REDIM, int32_t(d.bounds.size()), s.preserve ? 1 : 0, d.target.get(), -int(d.bounds.size()));
            }
            break;
        case SK::Erase:
            for (DimItem& d : s.dims)
                emit(OP_ERASE, 0, 0, d.target.get());
            break;
        case SK::OnErrorResume:
            emit(OP_ONERROR, 1);
            break;
        case SK::OnErrorGoto0:
            emit(OP_ONERROR, 0);
            break;
        case SK::With: {
            // A failing header resumes in the body, with Nothing.
            const int32_t header = here();
            expr(*s.value);
            emit(OP_WITH, 1, 0, nullptr, -1);
            const int32_t body = emit(OP_JMP);
            unit(header, here(), s.line, s.col);
            emit(OP_PUSHK, constant(Variant::nothing()), 0, nullptr, 1);
            emit(OP_WITH, 0, 0, nullptr, -1);
            patchA(body, here());
            ++withDepth;
            block(s.body);
            --withDepth;
            emit(OP_ENDWITH);
            break;
        }
        case SK::Const:
            for (size_t i = 0; i < s.dims.size(); ++i) {
                expr(*s.conds[i]);
                emit(OP_CONST, 0, 0, s.dims[i].target.get(), -1);
            }
            break;
        }
        unit(start, here(), s.line, s.col);
    }

    // Each bound, checked as it comes (a missing one is 9).
    void bounds(DimItem& d)
    {
        for (auto& b : d.bounds) {
            if (b)
                expr(*b);
            else
                emit(OP_RAISE, 9, 0, nullptr, 1);
        }
    }

    // A conditional jump: the general one, and the W comparison before it if any.
    struct Jump {
        int32_t general = -1, whole = -1;
    };

    void patchJump(Jump j, int32_t target)
    {
        patchA(j.general, target);
        if (j.whole >= 0)
            patchA(j.whole, target);
    }

    // Jumps to target (or one set later, when -1) when e's truth is `when` (JT) or not (JF).
    Jump jumpWhen(Expr& e, bool when, int32_t target = -1)
    {
        Jump j;
        j.whole = wholeTest(e, when);
        settleStep();
        if (when) {
            expr(e);
            j.general = emit(OP_JT, 0, 0, nullptr, -1);
        } else
            j.general = jumpUnlessGeneral(e);
        wholeEnd(j.whole);
        if (target >= 0)
            patchJump(j, target);
        return j;
    }

    // Jumps to a target set later when e is false: a comparison tests and jumps in one.
    int32_t jumpUnlessGeneral(Expr& e)
    {
        if (e.kind == EK::Binary && isComparison(e.op)) {
            const int literal = (e.a->kind == EK::Literal ? 1 : 0) | (e.b->kind == EK::Literal ? 2 : 0);
            int32_t x, y;
            if (source(*e.a, x) && source(*e.b, y)) {
                const int32_t at = emit(OP_JFCMPVV, 0, int32_t(e.op) | literal << 8);
                code.ins[size_t(at)].c = x | y << 16;
                return at;
            }
            expr(*e.a);
            if (e.b->kind != EK::Literal && source(*e.b, y)) {
                const int32_t at = emit(OP_JFCMPSV, 0, int32_t(e.op) | literal << 8, nullptr, -1);
                code.ins[size_t(at)].c = y;
                return at;
            }
            if (e.b->kind == EK::Literal) {
                const int32_t at = emit(OP_JFCMPK, 0, int32_t(e.op) | literal << 8, nullptr, -1);
                code.ins[size_t(at)].c = constant(e.b->value);
                return at;
            }
            expr(*e.b);
            return emit(OP_JFCMP, 0, int32_t(e.op) | literal << 8, nullptr, -2);
        }
        expr(e);
        return emit(OP_JF, 0, 0, nullptr, -1);
    }

    void ifStmt(Stmt& s)
    {
        std::vector<int32_t> ends;
        for (size_t i = 0; i < s.conds.size(); ++i) {
            int32_t condStart = here();
            const Jump test = jumpWhen(*s.conds[i], false);
            // The op that takes the statement's step is the statement's own.
            if (i == 0 && condStart < here() &&
                (code.ins[size_t(condStart)].op == OP_STEP || stepAt == condStart))
                ++condStart;
            // A failing condition resumes at the statement after it: its branch's first.
            unit(condStart, here(), s.line, s.col);
            block(s.blocks[i]);
            if (i + 1 < s.conds.size() || s.hasElse)
                ends.push_back(emit(OP_JMP));
            patchJump(test, here());
        }
        if (s.hasElse)
            block(s.blocks.back());
        for (int32_t e : ends)
            patchA(e, here());
    }

    // A jump table for a Select whose Cases are all Integer or Long
    // literals, close together: SWITCH before the Case tests (which still
    // run for a subject of any other subtype). Its index, -1 for none.
    int32_t switchTable(Stmt& s, int32_t t)
    {
        if (!fast)
            return -1;
        int64_t low = INT64_MAX, high = INT64_MIN;
        size_t count = 0;
        for (auto& list : s.cases)
            for (auto& c : list) {
                if (c->kind != EK::Literal ||
                    (c->value.type != VarType::Integer && c->value.type != VarType::Long))
                    return -1;
                low = std::min(low, c->value.i);
                high = std::max(high, c->value.i);
                ++count;
            }
        if (count < 3 || high - low >= std::max<int64_t>(16, 3 * int64_t(count)))
            return -1;
        const auto table = int32_t(code.switches.size());
        code.switches.push_back(int32_t(low));
        code.switches.push_back(int32_t(high - low + 1));
        code.switches.push_back(-1);
        code.switches.resize(code.switches.size() + size_t(high - low + 1), -1);
        emit(OP_SWITCH, t, table);
        return table;
    }

    void selectStmt(Stmt& s)
    {
        const int32_t t = temp(1);
        expr(*s.value);
        emit(OP_STT, t, 0, nullptr, -1);
        const int32_t table = switchTable(s, t);
        std::vector<std::vector<int32_t>> tests(s.cases.size());
        for (size_t i = 0; i < s.cases.size(); ++i)
            for (auto& c : s.cases[i]) {
                if (c->kind == EK::Literal) {
                    const int32_t at = emit(OP_CASEK, t);
                    code.ins[size_t(at)].c = constant(c->value);
                    tests[i].push_back(at);
                    continue;
                }
                expr(*c);
                tests[i].push_back(emit(OP_CASE, t, 0, nullptr, -1));
            }
        const int32_t noCase = emit(OP_JMP);
        std::vector<int32_t> ends;
        for (size_t i = 0; i < s.cases.size(); ++i) {
            for (int32_t at : tests[i])
                patch(at, here());
            if (table >= 0)
                for (auto& c : s.cases[i]) {
                    int32_t& target = code.switches[size_t(table + 3 + c->value.i - code.switches[size_t(table)])];
                    if (target < 0) // the first Case of a value is the one that runs
                        target = here();
                }
            block(s.blocks[i]);
            ends.push_back(emit(OP_JMP));
        }
        patchA(noCase, here());
        if (table >= 0) {
            code.switches[size_t(table + 2)] = here();
            for (int32_t k = 0; k < code.switches[size_t(table + 1)]; ++k)
                if (code.switches[size_t(table + 3 + k)] < 0)
                    code.switches[size_t(table + 3 + k)] = here();
        }
        if (s.hasElse)
            block(s.blocks.back());
        for (int32_t e : ends)
            patchA(e, here());
        --temps;
    }

    void closeLoop()
    {
        for (int32_t at : loops.back().exits)
            patchA(at, here());
        loops.pop_back();
    }

    // A failing header resumes at the body; the body runs once and FORNEXT,
    // finding no step, raises 92.
    void forStmt(Stmt& s)
    {
        const int32_t t = temp(3);
        emit(OP_PUSHK, constant(Variant()), 0, nullptr, 1);
        emit(OP_STT, t + 1, 0, nullptr, -1);
        const int32_t header = here();
        expr(*s.value);
        emit(OP_TONUM);
        expr(*s.to);
        emit(OP_TONUM);
        if (s.step) {
            expr(*s.step);
            emit(OP_TONUM);
        }
        const int32_t init = emitS(OP_FORINIT, t, 0, &s, s.step ? -3 : -2);
        const int32_t top = here();
        unit(header, top, s.line, s.col);
        loops.push_back({false, withDepth, {}});
        block(s.body);
        emitS(OP_FORNEXT, t, top, &s);
        patch(init, here());
        closeLoop();
        temps -= 3;
    }

    // A failing header resumes at the body, which runs once: EACHNEXT finds no items.
    void forEachStmt(Stmt& s)
    {
        const int32_t t = temp(2);
        emit(OP_PUSHK, constant(Variant()), 0, nullptr, 1);
        emit(OP_STT, t, 0, nullptr, -1);
        const int32_t header = here();
        expr(*s.value);
        emit(OP_EACHINIT, t, 0, nullptr, -1);
        const int32_t top = here();
        const int32_t next = emitS(OP_EACHNEXT, t, 0, &s);
        unit(header, top, s.line, s.col);
        code.units.back().resume = here();
        loops.push_back({false, withDepth, {}, t});
        block(s.body);
        emit(OP_JMP, top);
        patch(next, here());
        closeLoop();
        letItemsGo(t);
        temps -= 2;
    }

    // Do loops: the statement's step, then one more at the end of each iteration.
    void doStmt(Stmt& s)
    {
        const bool first = s.loop == 1 || s.loop == 2, last = s.loop == 3 || s.loop == 4;
        const Opcode leaveWhen = (s.loop == 1 || s.loop == 3) ? OP_JF : OP_JT;
        const Opcode stayWhen = (s.loop == 1 || s.loop == 3) ? OP_JT : OP_JF;
        loops.push_back({true, withDepth, {}});
        Jump exitTest;
        if (first)
            exitTest = jumpWhen(*s.value, leaveWhen == OP_JT);
        const int32_t top = here();
        block(s.body);
        if (last) {
            const Jump leave = jumpWhen(*s.value, leaveWhen == OP_JT);
            loops.back().exits.push_back(leave.general);
            if (leave.whole >= 0)
                loops.back().exits.push_back(leave.whole);
            emit(OP_LOOP, top);
        } else if (first) {
            stepPending = true;
            jumpWhen(*s.value, stayWhen == OP_JT, top);
        } else
            emit(OP_LOOP, top);
        if (exitTest.general >= 0)
            patchJump(exitTest, here());
        closeLoop();
    }

    // A For Each's items go with the loop (their objects' Class_Terminate runs as they are let go).
    void letItemsGo(int32_t t)
    {
        emit(OP_PUSHK, constant(Variant()), 0, nullptr, 1);
        emit(OP_STT, t, 0, nullptr, -1);
    }

    void exitStmt(Stmt& s)
    {
        if (s.exit == ExitKind::Do || s.exit == ExitKind::For) {
            const bool isDo = s.exit == ExitKind::Do;
            for (auto it = loops.rbegin(); it != loops.rend(); ++it) {
                if (it->isDo != isDo) {
                    if (it->items >= 0)
                        letItemsGo(it->items);
                    continue;
                }
                for (int k = withDepth; k > it->withDepth; --k)
                    emit(OP_ENDWITH);
                it->exits.push_back(emit(OP_JMP));
                return;
            }
            emit(OP_EXIT, int32_t(isDo ? Flow::ExitDo : Flow::ExitFor));
            return;
        }
        if (s.exit == ExitKind::Proc)
            emit(OP_EXIT, int32_t(Flow::ExitProc));
    }

    // Each instruction's innermost unit: inner units are recorded before the ones around them.
    void finish()
    {
        code.unitAt.assign(code.ins.size(), -1);
        for (size_t k = code.units.size(); k-- > 0;) {
            const Unit& u = code.units[k];
            for (int32_t pc = u.start; pc < u.end; ++pc)
                code.unitAt[size_t(pc)] = int32_t(k);
        }
        layOut();
    }

    // The general code of statements with W ops goes after the rest, each
    // piece with a jump back to its statement's end: a statement's W ops go
    // on to the next statement without a jump.
    void layOut()
    {
        if (general.empty())
            return;
        const size_t size = code.ins.size();
        std::vector<char> moved(size, 0);
        for (const auto& [start, end] : general)
            std::fill(moved.begin() + start, moved.begin() + end, 1);
        std::vector<int32_t> where(size + 1);
        std::vector<Ins> ins;
        std::vector<int32_t> unitAt;
        ins.reserve(size + general.size());
        unitAt.reserve(size + general.size());
        const auto take = [&](size_t k) {
            where[k] = int32_t(ins.size());
            ins.push_back(code.ins[k]);
            unitAt.push_back(code.unitAt[k]);
        };
        for (size_t k = 0; k < size; ++k)
            if (!moved[k])
                take(k);
        where[size] = int32_t(ins.size());
        for (const auto& [start, end] : general) {
            for (auto k = size_t(start); k < size_t(end); ++k)
                take(k);
            Ins back;
            back.op = OP_JMP;
            back.a = end;
            ins.push_back(back);
            unitAt.push_back(-1);
        }
        const auto to = [&](int32_t& target) { target = where[size_t(target)]; };
        for (Ins& i : ins)
            switch (i.op) {
            case OP_JMP:
            case OP_LOOP:
            case OP_JF:
            case OP_JT:
            case OP_JFCMP:
            case OP_JFCMPK:
            case OP_JFCMPSV:
            case OP_JFCMPVV:
                to(i.a);
                break;
            case OP_ARGREF:
            case OP_ARGELEM:
            case OP_APPEND:
            case OP_CASE:
            case OP_CASEK:
            case OP_FORINIT:
            case OP_FORNEXT:
            case OP_EACHNEXT:
                to(i.b);
                break;
            default:
                if (i.op >= OP_WADD_R_RR) {
                    to(i.c);
                    if (i.op >= OP_WJEQ_RR)
                        to(i.w.d);
                }
                break;
            }
        for (Unit& u : code.units)
            to(u.resume);
        for (size_t k = 0; k < code.switches.size(); k += 3 + size_t(code.switches[k + 1]))
            for (size_t j = k + 2; j < k + 3 + size_t(code.switches[k + 1]); ++j)
                to(code.switches[j]);
        code.ins = std::move(ins);
        code.unitAt = std::move(unitAt);
    }
};

} // namespace

std::shared_ptr<Code> compileBlockCode(Block& block, const Proc* proc, bool fast)
{
    auto code = std::make_shared<Code>();
    code->result = proc && (proc->kind == Proc::Function || proc->kind == Proc::Get);
    if (proc && fast) {
        // The procedure's slots lead the place table, in their order.
        code->framePlaces = proc->frameSize;
        for (int32_t k = 0; k < proc->frameSize; ++k)
            code->places.push_back({kWL, false, k});
    }
    Compiler c {*code, proc};
    c.fast = fast;
    c.block(block);
    c.emit(OP_EXIT, int32_t(Flow::Normal));
    c.finish();
    return code;
}

std::shared_ptr<Code> compileExpressionCode(Expr& e, const Proc* proc)
{
    auto code = std::make_shared<Code>();
    Compiler c {*code, proc};
    c.expr(e);
    c.emit(OP_RETV, 0, 0, nullptr, -1);
    c.finish();
    return code;
}

std::string disassemble(const Code& code)
{
    static const char* const names[] = {
#define VBS_OP_NAME(n, doc) #n,
        VBS_OPCODES(VBS_OP_NAME)
#undef VBS_OP_NAME
    };
    std::string out;
    for (size_t pc = 0; pc < code.ins.size(); ++pc) {
        const Ins& i = code.ins[pc];
        out += std::to_string(pc) + "\t" + names[i.op] + "\t" + std::to_string(i.a) + "\t" + std::to_string(i.b) + "\t" +
               std::to_string(i.c);
        if (i.op >= OP_WADD_R_RR) // flags, X and D
            out += "\t" + std::to_string(i.pd) + "\t" + std::to_string(i.x) + "\t" + std::to_string(i.w.d);
        out += "\n";
    }
    return out;
}

} // namespace vbscript
