// Running a block program (BlockCode.h): one dispatch loop for a loop and
// the statements inside it, with the statement count, Exits and On Error
// Resume Next as the block runner has them.

#include "vbscript/src/RegRun.h"
#include "vbscript/src/WholeRun.h"

namespace vbscript {

namespace {

// Per-loop state that ForInit fills in and that ForNext (in the block runner and in runStream's
// forNext) reads. When whole is set, only type, end and inc are used. Otherwise endD and incD
// drive the end test, and by is added to the counter with binary Add.
struct ForState {
    bool whole = false;
    VarType type = VarType::Integer;
    int64_t end = 0, inc = 0;
    double endD = 0, incD = 0;
    Variant by;
};

// When the counter already has the wanted type, only its i field is overwritten. Otherwise it is
// rebuilt through makeInteger or makeLong, and its type is then forced to the requested one.
void setCounter(Variant& v, int64_t n, VarType type)
{
    if (v.type == type) {
        v.i = n;
        return;
    }
    v = type == VarType::Integer ? makeInteger(n) : makeLong(n);
    v.type = type;
}

// These are the kinds that let ForInit take the whole-number path, where it reads the bounds and
// step from their i field.
bool whole(const Variant& v)
{
    return v.type == VarType::Integer || v.type == VarType::Long || v.type == VarType::Byte ||
           v.type == VarType::Boolean;
}

// Integer and Long are read straight from i; any other type goes through toLong().
inline int64_t counterValue(const Variant& v)
{
    return v.type == VarType::Integer || v.type == VarType::Long ? v.i : v.toLong();
}

// A variable's or literal's value, read in place; null for anything else.
inline const Variant* plain(Interp& in, Expr& e, Frame& f)
{
    if (e.kind == EK::Literal)
        return &e.value;
    // Any binding kind other than Local, Global or Field gives null, which sends test() to
    // truth().
    switch (e.bind.kind) {
    case Binding::Local:
        return f.slots[size_t(e.bind.index)];
    case Binding::Global:
        return &in.globals[size_t(e.bind.index)];
    case Binding::Field:
        return &f.me->fields[size_t(e.bind.index)];
    default:
        return nullptr;
    }
}

// Runs op's whole-number ops; false when they are not there or left the whole
// numbers. After 32 such runs in a row they are dropped, and the block's
// stream is made again without them.
[[gnu::always_inline]] inline bool tryWhole(BlockOp& op, BlockCode& code, Variant* const* vars, bool& truth)
{
    if (op.wholeLast == op.wholeFirst)
        return false;
    // On success runWhole has done the op's work, and for a condition it has set truth.
    if (runWhole(code.wholeOps.data() + op.wholeFirst, code.wholeOps.data() + op.wholeLast, code.wholeRegs.data(), vars,
                 truth)) {
        op.wholeMisses = 0;
        return true;
    }
    if (++op.wholeMisses >= 32) {
        op.wholeFirst = op.wholeLast = 0;
        // The stream is rebuilt only for blocks that have stream entries.
        if (!code.fastEntry.empty())
            compileStream(code, true);
    }
    return false;
}

// Runs the block's stream (BlockCode::fastOps) from its op at until it leaves,
// and returns the block op to go on at; stepped: the stream took that op's
// statement steps. Each op jumps to the next through a table of labels, so
// that each has a dispatch of its own.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wc99-designator"
#pragma clang diagnostic ignored "-Wgnu-label-as-value"
#endif
// runStream leaves in three ways. At a checkpoint it returns the op's unit with stepped false. On
// a failing op it returns that op's unit with stepped true. At a leave op it returns the block op
// stored in a.
int32_t runStream(Interp& in, BlockCode& code, int32_t at, Variant* const* vars, ForState* state, bool& stepped)
{
#define VBS_ENTRY(code, name, call, then) [code] = &&name,
    // In the order of the codes, which the designators make the compiler check.
    static const void* const labels[kWholeCodes] = {
        VBS_WHOLE_OPS(VBS_ENTRY)[kWholeJump] = &&jump, [kWholeFor] = &&forNext, [kWholeLeave] = &&leave,
        VBS_STREAM_OPS(VBS_ENTRY) VBS_INDEX_ARITH_OPS(VBS_ENTRY)};
#undef VBS_ENTRY
    // The stream's jump targets (a and c) are indexes from base.
    const WholeOp* base = code.fastOps.data();
    const WholeOp* op = base + at;
    Whole* regs = code.wholeRegs.data();
    bool truth = false;
    // The steps of the chain it comes into; at a checkpoint among them the
    // block's runner takes the op.
    if (!in.steps(uint32_t(code.chainSteps[size_t(op->unit)]))) {
        stepped = false;
        return op->unit;
    }
// Each handler ends in this indirect jump through labels, indexed by the next op's code.
#define VBS_DISPATCH goto* labels[op->code]
// The op's statement goes to the block's runner, which steps the ops after it in its chain.
#define VBS_FAIL                                                                                                       \
    {                                                                                                                  \
        in.unstep(uint32_t(code.stepsAfter[size_t(op->unit)]));                                                        \
        stepped = true;                                                                                                \
        return op->unit;                                                                                               \
    }
// On to stream op to, settling the steps (WholeCode.h); at a checkpoint the
// block's runner takes the op there.
#define VBS_JUMP(to, pay)                                                                                              \
    {                                                                                                                  \
        const WholeOp* next = (to);                                                                                    \
        if (!in.settle(pay)) {                                                                                         \
            in.unstep(uint32_t(code.stepsAfter[size_t(op->unit)]));                                                    \
            stepped = false;                                                                                           \
            return next->unit;                                                                                         \
        }                                                                                                              \
        op = next;                                                                                                     \
        VBS_DISPATCH;                                                                                                  \
    }
// The op falls through to the stream op that follows it.
#define VBS_THEN_NEXT                                                                                                  \
    ++op;                                                                                                              \
    VBS_DISPATCH;
// The branch is taken when truth equals the op's kJumpWhen flag, and settling pays dst steps;
// otherwise control falls through.
#define VBS_THEN_BRANCH                                                                                                \
    if (truth == bool(op->flags & WholeOp::kJumpWhen))                                                                 \
        VBS_JUMP(base + op->c, op->dst);                                                                               \
    ++op;                                                                                                              \
    VBS_DISPATCH;
// Each generated handler is a label. A false result from its call hands the op to the block runner
// through VBS_FAIL.
#define VBS_HANDLER(code, name, call, then)                                                                            \
    name:                                                                                                              \
    if (!call)                                                                                                         \
        VBS_FAIL;                                                                                                      \
    VBS_THEN_##then
    // This first dispatch enters at the op given by at; no code runs past this point except
    // through the labels.
    VBS_DISPATCH;
    VBS_WHOLE_OPS(VBS_HANDLER)
    VBS_STREAM_OPS(VBS_HANDLER)
    VBS_INDEX_ARITH_OPS(VBS_HANDLER)
jump:
    // For a plain jump, a is the stream target and b is the steps to settle.
    VBS_JUMP(base + op->a, op->b);
forNext : {
    const ForState& st = state[op->c];
    Variant& var = *vars[op->b];
    const int64_t n = var.i + st.inc;
    // The unsigned subtraction accepts only VarType::Integer and the value just after it; types
    // below Integer wrap to a large number and fail as well. A sum outside 32 bits also goes back
    // to the block runner, which turns it into a Double.
    if (!st.whole || unsigned(var.type) - unsigned(VarType::Integer) > 1u || n < INT32_MIN || n > INT32_MAX)
        VBS_FAIL;
    // The stored type widens to Long once the value leaves the 16-bit range. For example, 32767 +
    // 1 = 32768 becomes Long even when st.type is Integer.
    var.type = n >= -32768 && n <= 32767 ? st.type : VarType::Long;
    var.i = n;
    // Going past the end falls through to the stream op after the loop. For instance, with inc 1
    // and end 10, a counter that reaches 11 stops.
    if (st.inc >= 0 ? n > st.end : n < st.end) [[unlikely]] {
        ++op;
        VBS_DISPATCH;
    }
    // Otherwise the loop runs again at the body's start, paying dst steps.
    VBS_JUMP(base + op->a, op->dst);
}
leave:
    // The leave op names the block op, in a, where the runner goes on.
    stepped = false;
    return op->a;
#undef VBS_HANDLER
#undef VBS_THEN_BRANCH
#undef VBS_JUMP
#undef VBS_THEN_NEXT
#undef VBS_FAIL
#undef VBS_DISPATCH
}
#pragma GCC diagnostic pop

inline bool wholeNumber(const Variant* v)
{
    // A null from plain() counts as not whole, so test() falls back to truth().
    return v && (v->type == VarType::Integer || v->type == VarType::Long);
}

} // namespace

// A condition: a comparison of Integer/Long variables and numbers inline,
// anything else as truth() has it.
inline bool Interp::test(BlockOp& op, BlockCode& code, Frame& f)
{
    // An empty register range means none were compiled or they were dropped after misses.
    if (op.last > op.first) {
        if (runRegs(*this, code.regOps.data() + op.first, code.regOps.data() + op.last, code.regs.data(), f)) {
            op.misses = 0;
            return numTruth(code.regs[size_t(op.result)]);
        }
        // After 32 misses in a row the register path is switched off for this op for good.
        if (++op.misses >= 32)
            op.first = op.last = 0;
    }
    Expr& e = *op.cond;
    // Both sides must be Integer or Long variables or literals. The comparison then uses their i
    // fields with no conversion.
    if (op.compare) {
        const Variant *a = plain(*this, *e.a, f), *b = plain(*this, *e.b, f);
        if (wholeNumber(a) && wholeNumber(b)) {
            const int64_t x = a->i, y = b->i;
            switch (e.op) {
            case BinOp::Eq:
                return x == y;
            case BinOp::Ne:
                return x != y;
            case BinOp::Lt:
                return x < y;
            case BinOp::Gt:
                return x > y;
            case BinOp::Le:
                return x <= y;
            // Every remaining comparison is taken as >=.
            default:
                return x >= y;
            }
        }
    }
    return truth(e, f);
}

// The For counter, as ref() finds it.
inline Variant* Interp::counter(Expr& e, Frame& f)
{
    if (e.kind == EK::Name) {
        switch (e.bind.kind) {
        case Binding::Local:
            // A name that is a constant of the procedure gives null, like a global constant,
            // instead of a writable slot.
            if (f.proc && !f.proc->constants.empty() && f.proc->constants.count(e.lower))
                return nullptr;
            return f.slots[size_t(e.bind.index)];
        case Binding::Global:
            return program.globalConst[size_t(e.bind.index)] ? nullptr : &globals[size_t(e.bind.index)];
        case Binding::Field:
            return &f.me->fields[size_t(e.bind.index)];
        default:
            break;
        }
    }
    // Every other form of target goes through ref().
    return ref(e, f);
}

Flow Interp::runBlock(Stmt& root, Frame& f)
{
    BlockCode& code = root.block;
    // The block is compiled once per Stmt, and the result is kept in root.block.
    if (!code.compiled)
        compileBlock(root, code);
    // The register and stream code is rebuilt when the code's owner is not this interpreter's id.
    if (code.owner != id) {
        compileRegs(code, *this, f.proc);
        compileStream(code);
    }
    // The variables the whole-number ops read and write: they stay where they
    // are while the frame lives.
    Variant* vars[BlockCode::kMaxWholeVars];
    // These pointers are taken once per run, since the whole-number ops address variables by index
    // into vars.
    for (size_t k = 0; k < code.wholeVars.size(); ++k)
        vars[k] = &regVariable(*this, code.wholeVars[k], f);
    // skipStep is set by runStream when the stream already charged the step of the op it hands
    // back.
    bool truth = false, skipStep = false;
    bool enterStream = !code.fastEntry.empty();
    ForState state[BlockCode::kMaxFor];
    BlockOp* ops = code.ops.data();
    const RegOp* regOps = code.regOps.data();
    Num* regs = code.regs.data();
    const int32_t end = int32_t(code.ops.size());
    int32_t pc = 0;
    for (;;) {
        try {
            while (pc < end) {
                // fastEntry maps a block op to a stream op, with a negative value meaning none.
                if (enterStream && code.fastEntry[size_t(pc)] >= 0) {
                    pc = runStream(*this, code, code.fastEntry[size_t(pc)], vars, state, skipStep);
                    // Clearing the flag makes the op that the stream hands back run here at least
                    // once, so the stream is not re-entered at the op it just gave up on.
                    enterStream = false;
                    continue;
                }
                // The flag is re-armed for the next op, but only in blocks that have a stream.
                enterStream = !code.fastEntry.empty();
                BlockOp& op = ops[pc];
                const bool stepNow = !skipStep; // not when the stream took this op's steps
                skipStep = false;
                if (op.step && stepNow)
                    step();
                switch (op.code) {
                case BlockOp::Assign: {
                    Stmt& s = *op.s;
                    // Three paths are tried in order: numeric assignment, then in-place append,
                    // then the general statement path.
                    if (!assignNum(s, f) && !appendInPlace(s, f))
                        execOther(s, f);
                    ++pc;
                    break;
                }
                case BlockOp::NumAssign:
                    if (tryWhole(op, code, vars, truth)) {
                        ++pc;
                        break;
                    }
                    if (runRegs(*this, regOps + op.first, regOps + op.last, regs, f)) {
                        op.misses = 0;
                    } else {
                        // Values that keep leaving the path go the general way at once.
                        if (++op.misses >= 32)
                            op.code = BlockOp::Assign;
                        if (!appendInPlace(*op.s, f))
                            execOther(*op.s, f);
                    }
                    ++pc;
                    break;
                case BlockOp::Exec:
                    switch (const Flow r = exec(*op.s, f)) {
                    case Flow::Normal:
                        ++pc;
                        break;
                    case Flow::ExitDo:
                        // A negative target means this block holds no Do to leave, so the Exit is
                        // passed to the caller.
                        if (op.exitDo < 0)
                            return r;
                        pc = op.exitDo;
                        break;
                    case Flow::ExitFor:
                        if (op.exitFor < 0)
                            return r;
                        pc = op.exitFor;
                        break;
                    default:
                        // Any other Flow (such as exits of procedures) ends the block at once.
                        return r;
                    }
                    break;
                case BlockOp::IfNot:
                    if (!tryWhole(op, code, vars, truth))
                        truth = test(op, code, f);
                    // A false condition jumps to op.jump, which is past the Then part.
                    pc = truth ? pc + 1 : op.jump;
                    break;
                case BlockOp::Jump:
                    pc = op.jump;
                    break;
                case BlockOp::While:
                    if (!tryWhole(op, code, vars, truth))
                        truth = test(op, code, f);
                    // For a While (until false), a false condition leaves the loop. For an Until,
                    // a true one does.
                    pc = truth == op.until ? op.jump : pc + 1;
                    break;
                case BlockOp::LoopStep:
                    if (stepNow)
                        step(); // an empty loop still reaches the stop checks
                    if (!op.cond)
                        pc = op.jump;
                    else {
                        if (!tryWhole(op, code, vars, truth))
                            truth = test(op, code, f);
                        // This is the loop's closing test: it jumps back while the condition has
                        // not met the exit sense, and otherwise goes on past the loop.
                        pc = truth != op.until ? op.jump : pc + 1;
                    }
                    break;
                case BlockOp::ForInit: {
                    Stmt& s = *op.s;
                    ForState& st = state[op.k];
                    const Variant from = numeric(eval(*s.value, f));
                    const Variant to = numeric(eval(*s.to, f));
                    Variant by = s.step ? numeric(eval(*s.step, f)) : makeInteger(1);
                    // A Null bound or step raises 94 before the counter is touched.
                    if (from.isNull() || to.isNull() || by.isNull())
                        raise(94);
                    Variant* var = ref(*s.target, f);
                    if (!var)
                        raise(501);
                    // The Integer/Long path is taken only when all three of from, to and step are
                    // Integer, Long, Byte or Boolean.
                    st.whole = whole(from) && whole(to) && whole(by);
                    bool done;
                    if (st.whole) {
                        st.type = from.type == VarType::Long || to.type == VarType::Long || by.type == VarType::Long
                                      ? VarType::Long
                                      : VarType::Integer;
                        st.end = to.i;
                        st.inc = by.i;
                        setCounter(*var, from.i, st.type);
                        // The value is read back from the counter as it was stored, and the end
                        // test uses that value.
                        const int64_t n = counterValue(*var);
                        // A loop that cannot run even once jumps past its body. For example, For i
                        // = 5 To 1 (inc 1) gives 5 > 1, so it is done.
                        done = st.inc >= 0 ? n > st.end : n < st.end;
                    } else {
                        st.endD = to.toDouble();
                        st.incD = by.toDouble();
                        st.by = std::move(by);
                        *var = from;
                        const double n = var->toDouble();
                        done = st.incD >= 0 ? n > st.endD : n < st.endD;
                    }
                    pc = done ? op.jump : pc + 1;
                    break;
                }
                case BlockOp::ForNext: {
                    if (stepNow)
                        step();
                    const ForState& st = state[op.k];
                    // A counter that the register code bound to a global is used directly; any
                    // other counter is looked up again by name on each iteration.
                    Variant* var = op.counter.kind == RegArg::Global ? op.counter.global : counter(*op.s->target, f);
                    bool done;
                    if (st.whole) {
                        int64_t n = counterValue(*var) + st.inc;
                        // Leaving the 32-bit range turns the counter into a Double and ends the
                        // loop.
                        if (n < INT32_MIN || n > INT32_MAX) {
                            // Past Long, as + has it: a Double, and the end is passed.
                            *var = Variant::number(double(n));
                            done = true;
                        } else {
                            const VarType type = n >= -32768 && n <= 32767 ? st.type : VarType::Long;
                            if (var->type == type)
                                var->i = n;
                            else
                                setCounter(*var, n, type);
                            n = counterValue(*var);
                            done = st.inc >= 0 ? n > st.end : n < st.end;
                        }
                    } else {
                        *var = binary(BinOp::Add, *var, st.by);
                        const double n = var->toDouble();
                        done = st.incD >= 0 ? n > st.endD : n < st.endD;
                    }
                    // When the loop is not done, control goes back to op.jump.
                    pc = done ? pc + 1 : op.jump;
                    break;
                }
                case BlockOp::ExitFlow:
                    return Flow(op.flow);
                }
            }
            return Flow::Normal;
        } catch (ScriptError& e) {
            // An error of the loop statement itself is its block's to handle.
            const BlockOp& op = ops[pc];
            // An error in the block's own loop statement is rethrown to whoever ran the block. For
            // a For header, forHeader records which statement failed.
            if (op.unit == &root) {
                if (op.code == BlockOp::ForInit)
                    forHeader = &root;
                throw;
            }
            // An error with no position takes the position of the statement that owns the op.
            if (e.line == 0) {
                e.line = op.unit->line;
                e.column = op.unit->col;
            }
            // Without On Error Resume Next the error leaves the block.
            if (!f.resumeNext)
                throw;
            err->set(e);
            // The header of a For nested in this block has failed; forHeaderFailed decides the
            // Flow, and any non-Normal result ends this block.
            if (op.code == BlockOp::ForInit && op.s == op.unit) { // a nested For's header
                const Flow r = forHeaderFailed(*op.s, f);
                if (r != Flow::Normal)
                    return r;
            }
            // Execution resumes at the op stored as this statement's resume point, inside the same
            // try loop.
            pc = op.resume;
        }
    }
}

} // namespace vbscript
