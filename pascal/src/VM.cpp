// The interpreter: loading a program, frames, the dispatch loop over the
// instruction table (Bytecode.h), raising and unwinding, stops.

#include "pascal/src/VM.h"

#include "pascal/Engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

// Computed-goto dispatch is a GNU extension.
#pragma GCC diagnostic ignored "-Wpedantic"

namespace pascal {

// Every frame lives in this one array: the globals at the bottom, the main routine's frame over
// them, callee frames above; calls test against stackEnd_ instead of growing it.
static constexpr size_t kStackSlots = size_t(1) << 22; // 32 MB of slots, touched on use
static constexpr size_t kMaxFrames = 200000;
// What the frames of one run may hold, slots and local records and arrays
// together: a runaway recursion ends with "Stack overflow" at this size.
static constexpr int64_t kStackBytes = int64_t(64) << 20;

VM::VM(Engine& e, const StdClasses& c) : engine(e), classes(c), maxFrames_(kMaxFrames)
{
    stack_.reset(new Value[kStackSlots]);
    stackEnd_ = stack_.get() + kStackSlots;
    // Reserving kMaxFrames + 1 frames means push_back never reallocates during a run, which keeps
    // CallFrame pointers such as fr in executeLoop valid across calls.
    frames_.reserve(kMaxFrames + 1);
}

VM::~VM()
{
    unload();
}

// A negative position, or a program without source files, maps to file 0 with row and column 0;
// filePos keeps the raw position.
void VM::place(int pos, int& file, int& filePos, int& row, int& col) const
{
    if (pos < 0 || sourceMap.files.empty()) {
        file = 0;
        filePos = pos;
        row = col = 0;
        return;
    }
    sourceMap.locate(pos, file, filePos);
    sourceMap.rowCol(file, filePos, row, col);
}

// Writes a compile-time constant into a slot by its type. Strings and sets release the old value
// first; records and static arrays fill the existing block in place, recursing into nested fields
// and stopping at the shorter of the constant's element list and the block's count. Other kinds
// leave the slot unchanged.
static void storeConst(Value& slot, Type* t, const ConstVal& cv)
{
    switch (t->kind) {
    case TypeKind::String:
        releaseSlot(slot);
        slot.p = makeStr(cv.s);
        return;
    case TypeKind::Real:
        slot.d = cv.d;
        return;
    case TypeKind::Set: {
        releaseSlot(slot);
        Block* b = newBlock(&kSetType);
        // A set block holds four 64-bit words, one bit for each element 0..255.
        for (int k = 0; k < 4; ++k)
            b->v()[k].i = int64_t(cv.set[size_t(k)]);
        slot.p = b;
        return;
    }
    case TypeKind::StaticArray:
    case TypeKind::Record: {
        Block* b = writableBlock(&slot);
        for (size_t k = 0; k < cv.elems.size() && int64_t(k) < b->count; ++k) {
            Type* et = t->kind == TypeKind::Record ? t->fields[k].type : t->elem;
            storeConst(b->v()[k], et, cv.elems[k]);
        }
        return;
    }
    case TypeKind::Ordinal:
        slot.i = cv.i;
        return;
    default:
        return;
    }
}

// The new global slots are zeroed before resetGlobals, because resetGlobals releases the managed
// globals and must not find values left from an earlier program there.
void VM::load(Program* prog)
{
    unload();
    prog_ = prog;
    std::memset(stack_.get(), 0, size_t(prog_->nglobals) * sizeof(Value));
    resetGlobals();
}

// Order matters: release the managed globals, zero all of them, create the prebuilt blocks of
// record and static array globals, then store typed constants, since storeConst fills a record's
// block in place and needs the block from the step before. A negative gc.slot means the constant
// has no global slot.
void VM::resetGlobals()
{
    Value* g = stack_.get();
    for (int s : prog_->globalManaged)
        releaseSlot(g[s]);
    std::memset(g, 0, size_t(prog_->nglobals) * sizeof(Value));
    for (auto& [slot, bt] : prog_->globalInit)
        g[slot].p = newBlock(bt);
    for (auto& gc : prog_->globalConsts)
        if (gc.slot >= 0)
            storeConst(g[gc.slot], gc.type, gc.value);
}

// Only the globals are released here; frames are left to the runs that unwind them, and prog_
// itself is not deleted.
void VM::unload()
{
    if (!prog_)
        return;
    Value* g = stack_.get();
    for (int s : prog_->globalManaged)
        releaseSlot(g[s]);
    prog_ = nullptr;
}

// Bytes of stack in use if f were called now: the top frame's running total plus f's slots and its
// block bytes. With 1000 below, frameSize 10 and blockBytes 200, that is 1000 + 10 * sizeof(Value)
// + 200.
int64_t VM::heldWith(const Function* f) const
{
    const int64_t below = frames_.empty() ? 0 : frames_.back().held;
    return below + int64_t(f->frameSize) * int64_t(sizeof(Value)) + f->blockBytes;
}

// Where a host call's frame goes: just past the main routine's frame when nothing runs, otherwise
// just past the top frame's slots.
Value* VM::topOfStack() const
{
    if (frames_.empty())
        return stack_.get() + prog_->funcs[0]->frameSize;
    const CallFrame& f = frames_.back();
    return f.base + f.fn->frameSize;
}

// pins_ is a stack: objects are unpinned in reverse order of pinning until height entries remain.
void VM::unpinTo(size_t height)
{
    while (pins_.size() > height) {
        RcObj* p = pins_.back();
        pins_.pop_back();
        unpin(p);
    }
}

// Drops the frame's pins and the references in its managed slots; with keepResult, slot 0 keeps
// its reference so the return value passes to the caller or to callFunction.
void VM::releaseFrame(const CallFrame& f, bool keepResult)
{
    unpinTo(f.pinBase);
    const Function* fn = f.fn;
    Value* b = f.base;
    for (int s : fn->managedSlots)
        if (!(keepResult && s == 0))
            decRef(b[s].p);
}

// Pops frames down to entry, releasing each one and then scrubbing the caller's slots that
// overlapped it, so no reference is dropped twice.
void VM::unwindTo(size_t entry)
{
    while (frames_.size() > entry) {
        CallFrame f = frames_.back();
        releaseFrame(f, false);
        frames_.pop_back();
        if (!frames_.empty())
            scrubCaller(frames_.back(), f.base, false);
    }
}

// The callee's frame starts inside the caller's slots at offset a. The caller's managed slots from
// a upward were callee slots, already released with its frame, so they are nulled, not released
// again. With keepResult slot a, the result, is kept: a callee at caller slot 5 leaves slot 5 and
// nulls 6 and up. managedSlots must be sorted for lower_bound.
void VM::scrubCaller(const CallFrame& caller, const Value* calleeBase, bool keepResult)
{
    int a = int(calleeBase - caller.base);
    const auto& ms = caller.fn->managedSlots;
    for (auto it = std::lower_bound(ms.begin(), ms.end(), keepResult ? a + 1 : a); it != ms.end(); ++it)
        caller.base[*it].p = nullptr;
}

ObjBox* VM::makeException(const ClassInfo* cls, const std::string& msg)
{
    // forced: the exception that reports the memory limit has to exist
    return newObjBox(new ExceptionObject(msg), cls ? cls : classes.exception, true, true);
}

// Maps an ErrClass to its standard class; any other value gives the base Exception class.
const ClassInfo* VM::errClass(ErrClass c) const
{
    switch (c) {
    case ErrClass::Convert:
        return classes.convertError;
    case ErrClass::Range:
        return classes.rangeError;
    case ErrClass::DivByZero:
        return classes.divByZero;
    case ErrClass::List:
        return classes.listError;
    default:
        return classes.exception;
    }
}

// The message of an exception object; for other objects the class name, and "Exception" for a null
// box or a box without class.
std::string VM::exceptionText(ObjBox* box) const
{
    if (!box)
        return "Exception";
    if (auto* e = dynamic_cast<ExceptionObject*>(box->inst))
        return e->message;
    return box->cls ? box->cls->name : std::string("Exception");
}

// Records the place where an exception was first raised, once only, so raising it again while
// unwinding keeps the first place. The position is that of the last line entry whose pc is at or
// below the exception's pc: with entries at pc 0, 4 and 9, pc 6 takes the entry at 4. Before the
// first entry the routine's declaration position is used.
void VM::locate(ObjBox* box, const CallFrame& f) const
{
    auto* e = box ? dynamic_cast<ExceptionObject*>(box->inst) : nullptr;
    if (!e || e->located)
        return;
    e->located = true;
    e->procNo = f.fn->index;
    e->pc = int(f.ip - f.fn->code.data());
    const auto& lines = f.fn->lines;
    auto it = std::upper_bound(lines.begin(), lines.end(), e->pc, [](int pc, const LineEntry& l) { return pc < l.pc; });
    e->pos = it == lines.begin() ? f.fn->declPos : std::prev(it)->pos;
}

// Objects that are not exception objects give text only; the file name is set only when the
// position is valid and the file index lies in range.
RuntimeErrorInfo VM::errorInfo(ObjBox* box) const
{
    RuntimeErrorInfo info;
    info.text = exceptionText(box);
    if (auto* e = box ? dynamic_cast<ExceptionObject*>(box->inst) : nullptr) {
        info.procNo = e->procNo;
        info.bytecodePos = e->pc;
        int file = 0;
        place(e->pos, file, info.charPos, info.row, info.col);
        if (e->pos >= 0 && size_t(file) < sourceMap.files.size())
            info.file = sourceMap.files[size_t(file)].name;
    }
    return info;
}

namespace {
// Raises the VM's yield flag at the engine's interval while the outermost run
// goes on, from a thread of its own (the run keeps its thread busy).
class YieldTicker {
public:
    // The thread waits on the condition variable with a timeout; each timeout passing without
    // done_ raises the flag, so the run sees it at its next poll.
    YieldTicker(std::atomic<bool>& flag, int intervalMs)
    {
        thread_ = std::thread([this, &flag, intervalMs] {
            std::unique_lock lock(mutex_);
            while (!wake_.wait_for(lock, std::chrono::milliseconds(intervalMs), [this] { return done_; }))
                flag.store(true, std::memory_order_relaxed);
        });
    }
    // done_ is set under the lock, then the thread is woken and joined, so no store to the flag
    // happens after the ticker is gone.
    ~YieldTicker()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

// Only the outermost run gets a ticker, and only when OnYield is set and the interval is positive;
// nested runs are covered by the outer one. The flag is cleared first so a raise left over from an
// earlier run does not yield at once.
std::unique_ptr<YieldTicker> tickerFor(const Engine& engine, int runDepth, std::atomic<bool>& flag)
{
    if (runDepth > 0 || !engine.OnYield || engine.YieldIntervalMs <= 0)
        return nullptr;
    flag.store(false, std::memory_order_relaxed);
    return std::make_unique<YieldTicker>(flag, engine.YieldIntervalMs);
}

// Keeps runDepth_ counted correctly when a run leaves by an exception.
struct RunGuard {
    explicit RunGuard(int& d) : d_(d) { ++d_; }
    ~RunGuard() { --d_; }
    int& d_;
};
} // namespace

// Nested host runs deeper than 200 end in "Stack overflow", and the main block is refused while
// any frame exists, so it cannot run inside itself.
void VM::runMain()
{
    if (runDepth_ > 200)
        throw Uncaught {makeException(classes.exception, "Stack overflow")};
    const auto ticker = tickerFor(engine, runDepth_, yieldFlag);
    RunGuard guard(runDepth_);
    const Function* m = prog_->funcs[0].get();
    Value* base = stack_.get();
    size_t entry = frames_.size();
    if (!frames_.empty())
        throw Uncaught {makeException(classes.exception, "The main block is already running")};
    // The globals are the first nglobals slots of the main frame and keep their values; only the
    // rest of the frame is zeroed.
    std::memset(base + prog_->nglobals, 0, size_t(m->frameSize - prog_->nglobals) * sizeof(Value));
    try {
        for (auto& [slot, bt] : m->initBlocks)
            base[slot].p = newBlock(bt);
    } catch (const std::bad_alloc& e) {
        // Slots the loop did not reach still hold the zero written above, so releasing every init
        // slot drops only blocks actually created.
        for (auto& [slot, bt] : m->initBlocks)
            releaseSlot(base[slot]);
        throw Uncaught {makeException(classes.exception, outOfMemoryText(e))};
    }
    // held starts at 0, so the globals and the main frame are not counted against kStackBytes.
    frames_.push_back({m, m->code.data(), base, pins_.size(), 0}); // globals are no stack
    execute(entry);
}

// Runs a script routine for the host on top of any running frames. Arguments go to slots 1 and up,
// slot 0 holds the result; owned marks arguments whose reference passes to the call, and those are
// released if the call cannot start.
Value VM::callFunction(const Function* f, const std::vector<Value>& args, const std::vector<uint8_t>& owned)
{
    if (runDepth_ > 200)
        throw Uncaught {makeException(classes.exception, "Stack overflow")};
    const auto ticker = tickerFor(engine, runDepth_, yieldFlag);
    RunGuard guard(runDepth_);
    Value* base = topOfStack();
    const int64_t held = heldWith(f);
    // Refuses the call when its slots would pass the end of the stack, the frame count is at its
    // limit or the byte total exceeds kStackBytes.
    if (base + f->frameSize + 1 > stackEnd_ || frames_.size() >= maxFrames_ || held > kStackBytes) {
        for (size_t k = 0; k < args.size(); ++k)
            if (owned[k])
                decRef(args[k].p);
        throw Uncaught {makeException(classes.exception, "Stack overflow")};
    }
    // The frame is zeroed before the arguments are copied in, so slots other than the arguments
    // start empty.
    std::memset(base, 0, size_t(f->frameSize) * sizeof(Value));
    for (size_t k = 0; k < args.size(); ++k)
        base[k + 1] = args[k];
    try {
        for (auto& [slot, bt] : f->initBlocks)
            base[slot].p = newBlock(bt);
    } catch (const std::bad_alloc& e) {
        for (auto& [slot, bt] : f->initBlocks)
            releaseSlot(base[slot]);
        for (size_t k = 0; k < args.size(); ++k)
            if (owned[k])
                releaseSlot(base[k + 1]);
        throw Uncaught {makeException(classes.exception, outOfMemoryText(e))};
    }
    size_t entry = frames_.size();
    // a pseudo-instruction the callee returns to: RET of the callee stops at entry
    frames_.push_back({f, f->code.data(), base, pins_.size(), held});
    execute(entry);
    // RET kept slot 0 (keepResult), so the result's reference passes to the host; zeroing the slot
    // leaves the stack holding no claim on it.
    Value r = base[0];
    base[0].i = 0;
    return r;
}

// Every runtime error goes to raise with pending holding the one reference of a new exception.
#define PASCAL_ERR(cls, msg)                                                                                           \
    do {                                                                                                               \
        pending = makeException((cls), (msg));                                                                         \
        goto raise;                                                                                                    \
    } while (0)
// An instruction that allocates raises "Out of memory" at its own place.
#define PASCAL_ALLOC(...)                                                                                              \
    try {                                                                                                              \
        __VA_ARGS__;                                                                                                   \
    } catch (const std::bad_alloc& oom) {                                                                              \
        PASCAL_ERR(classes.exception, outOfMemoryText(oom));                                                           \
    }

// Running out of memory ends the run as a runtime error of the script (the
// instructions that allocate raise it where they are; this catches the rest).
void VM::execute(size_t entry)
{
    // A bad_alloc escaping an instruction lands here: the exception is placed at the top frame's
    // current instruction and frames down to entry are unwound before it reaches the host.
    try {
        executeLoop(entry);
    } catch (const std::bad_alloc& e) {
        ObjBox* box = makeException(classes.exception, outOfMemoryText(e));
        if (frames_.size() > entry)
            locate(box, frames_.back());
        unwindTo(entry);
        throw Uncaught {box};
    }
}

// The top frame's function, code, ip and base live in locals; fr->ip is written back only before
// something that reads it, such as calls, events, raise or stop. The label table is indexed by
// opcode in the order PASCAL_OPCODES lists them.
void VM::executeLoop(size_t entry)
{
    static const void* const labels[] = {
#define PASCAL_OP_LABEL(n, doc) &&L_##n,
        PASCAL_OPCODES(PASCAL_OP_LABEL)
#undef PASCAL_OP_LABEL
    };
    CallFrame* fr = &frames_.back();
    const Function* fn = fr->fn;
    const Ins* code = fn->code.data();
    const Ins* ip = fr->ip;
    Value* R = fr->base;
    Value* G = stack_.get();
    // K is read once, so the constant table must not change during a run.
    const Value* K = prog_->consts.data();
    ObjBox* pending = nullptr;
    std::atomic<bool>& stop = stopFlag;
    std::atomic<bool>& yield = yieldFlag;

#define DISPATCH() goto* labels[ip->op]
#define NEXT()                                                                                                         \
    do {                                                                                                               \
        ++ip;                                                                                                          \
        DISPATCH();                                                                                                    \
    } while (0)
// Stop and yield are polled only at jumps, calls, native calls and line events; every loop passes
// a jump, so a running script is always interruptible while straight-line code runs without
// polling.
#define JUMP(t)                                                                                                        \
    do {                                                                                                               \
        ip = code + (t);                                                                                               \
        if (__builtin_expect(stop.load(std::memory_order_relaxed), 0))                                                 \
            goto stopped;                                                                                              \
        if (__builtin_expect(yield.load(std::memory_order_relaxed), 0))                                                \
            goto yielding;                                                                                             \
        DISPATCH();                                                                                                    \
    } while (0)
#define A (ip->a)
#define B (ip->b)
#define C (ip->c)

    DISPATCH();

// fr->ip is saved so the host can inspect the position. An Aborted from the handler stops the run;
// any other exception becomes a script exception raised at this line.
L_LINE : {
    if (engine.OnLine) {
        fr->ip = ip;
        const LineEntry& le = fn->lines[size_t(A)];
        LineEvent ev {fn->index, int(ip - code), 0, 0, le.pos, {}};
        int file = 0;
        place(le.pos, file, ev.charPos, ev.row, ev.col);
        if (size_t(file) < sourceMap.files.size())
            ev.file = sourceMap.files[size_t(file)].name;
        try {
            engine.OnLine(engine, ev);
        } catch (const Aborted&) {
            goto stopped;
        } catch (const std::exception& ex) {
            PASCAL_ERR(classes.exception, ex.what());
        } catch (...) {
            PASCAL_ERR(classes.exception, "Unknown exception in the line event");
        }
        if (stop.load(std::memory_order_relaxed))
            goto stopped;
    }
    NEXT();
}
L_LOADI:
    R[A].i = B;
    NEXT();
L_LOADK:
    R[A] = K[B];
    NEXT();
// The M variants of loads and stores go through assignManaged for managed values so reference
// counts stay right; the plain ones copy bits only.
L_LOADKM:
    assignManaged(R[A], K[B].p);
    NEXT();
L_MOV:
    R[A] = R[B];
    NEXT();
L_MOVM:
    assignManaged(R[A], R[B].p);
    NEXT();
// Moves the reference from B to A without changing counts; B is left null and A's old value is
// released last.
L_MOVT : {
    RcObj* old = R[A].p;
    R[A].p = R[B].p;
    R[B].p = nullptr;
    decRef(old);
    NEXT();
}
L_CLR:
    releaseSlot(R[A]);
    NEXT();
L_GETG:
    R[A] = G[B];
    NEXT();
L_GETGM:
    assignManaged(R[A], G[B].p);
    NEXT();
L_SETG:
    G[A] = R[B];
    NEXT();
L_SETGM:
    assignManaged(G[A], R[B].p);
    NEXT();
// R[B] holds the address of a slot, as made by PTRL, PTRG, PTRF or PTRE.
L_LOADREF:
    R[A] = *R[B].ref;
    NEXT();
L_LOADREFM:
    assignManaged(R[A], R[B].ref->p);
    NEXT();
L_STOREREF:
    *R[A].ref = R[B];
    NEXT();
L_STOREREFM:
    assignManaged(*R[A].ref, R[B].p);
    NEXT();
L_PTRL:
    R[A].ref = &R[B];
    NEXT();
L_PTRG:
    R[A].ref = &G[B];
    NEXT();
// Pins the object behind a reference and records it in pins_, so UNPIN, RET and raise can undo it;
// UNPIN A drops the last A pins.
L_PIN : {
    RcObj* p = R[B].ref->p;
    pin(p);
    pins_.push_back(p);
    NEXT();
}
L_UNPIN:
    unpinTo(pins_.size() - size_t(A));
    NEXT();
// writableBlock makes the block unshared before its address is taken, so writes through the
// pointer do not reach other holders of the block.
L_PTRF : {
    Block* b = nullptr;
    PASCAL_ALLOC(b = writableBlock(R[B].ref));
    R[A].ref = &b->v()[C];
    NEXT();
}
// The index is checked after subtracting the block's lo, and the unsigned cast also catches
// indexes below lo: for array[5..9], index 4 gives i = -1, which is far above count 5 as unsigned,
// so it raises; index 9 gives 4 and passes. A null block, an empty dynamic array, always raises.
L_PTRE : {
    Block* b = nullptr;
    PASCAL_ALLOC(b = writableBlock(R[B].ref));
    int64_t i = R[C].i - (b ? b->lo : 0);
    if (!b || uint64_t(i) >= uint64_t(b->count))
        PASCAL_ERR(classes.rangeError, "Index out of range: " + std::to_string(R[C].i));
    R[A].ref = &b->v()[i];
    NEXT();
}
// GETF and SETF do not check for a null block; record and static array slots are expected to hold
// one.
L_GETF:
    R[A] = static_cast<Block*>(R[B].p)->v()[C];
    NEXT();
L_GETFM:
    assignManaged(R[A], static_cast<Block*>(R[B].p)->v()[C].p);
    NEXT();
L_SETF:
    PASCAL_ALLOC(writableBlock(&R[A])->v()[B] = R[C]);
    NEXT();
L_SETFM:
    PASCAL_ALLOC(assignManaged(writableBlock(&R[A])->v()[B], R[C].p));
    NEXT();
L_GETE : {
    auto* b = static_cast<Block*>(R[B].p);
    int64_t i = R[C].i - (b ? b->lo : 0);
    if (!b || uint64_t(i) >= uint64_t(b->count))
        PASCAL_ERR(classes.rangeError, "Index out of range: " + std::to_string(R[C].i));
    R[A] = b->v()[i];
    NEXT();
}
L_GETEM : {
    auto* b = static_cast<Block*>(R[B].p);
    int64_t i = R[C].i - (b ? b->lo : 0);
    if (!b || uint64_t(i) >= uint64_t(b->count))
        PASCAL_ERR(classes.rangeError, "Index out of range: " + std::to_string(R[C].i));
    assignManaged(R[A], b->v()[i].p);
    NEXT();
}
L_SETE : {
    Block* b = nullptr;
    PASCAL_ALLOC(b = writableBlock(&R[A]));
    int64_t i = R[B].i - (b ? b->lo : 0);
    if (!b || uint64_t(i) >= uint64_t(b->count))
        PASCAL_ERR(classes.rangeError, "Index out of range: " + std::to_string(R[B].i));
    b->v()[i] = R[C];
    NEXT();
}
L_SETEM : {
    Block* b = nullptr;
    PASCAL_ALLOC(b = writableBlock(&R[A]));
    int64_t i = R[B].i - (b ? b->lo : 0);
    if (!b || uint64_t(i) >= uint64_t(b->count))
        PASCAL_ERR(classes.rangeError, "Index out of range: " + std::to_string(R[B].i));
    assignManaged(b->v()[i], R[C].p);
    NEXT();
}
// The 0 variants serve zero-based arrays and skip the subtraction of lo.
L_GETE0 : {
    auto* b = static_cast<Block*>(R[B].p);
    int64_t i = R[C].i;
    if (!b || uint64_t(i) >= uint64_t(b->count))
        PASCAL_ERR(classes.rangeError, "Index out of range: " + std::to_string(i));
    R[A] = b->v()[i];
    NEXT();
}
L_GETEM0 : {
    auto* b = static_cast<Block*>(R[B].p);
    int64_t i = R[C].i;
    if (!b || uint64_t(i) >= uint64_t(b->count))
        PASCAL_ERR(classes.rangeError, "Index out of range: " + std::to_string(i));
    assignManaged(R[A], b->v()[i].p);
    NEXT();
}
L_SETE0 : {
    Block* b = nullptr;
    PASCAL_ALLOC(b = writableBlock(&R[A]));
    int64_t i = R[B].i;
    if (!b || uint64_t(i) >= uint64_t(b->count))
        PASCAL_ERR(classes.rangeError, "Index out of range: " + std::to_string(i));
    b->v()[i] = R[C];
    NEXT();
}
L_SETEM0 : {
    Block* b = nullptr;
    PASCAL_ALLOC(b = writableBlock(&R[A]));
    int64_t i = R[B].i;
    if (!b || uint64_t(i) >= uint64_t(b->count))
        PASCAL_ERR(classes.rangeError, "Index out of range: " + std::to_string(i));
    assignManaged(b->v()[i], R[C].p);
    NEXT();
}
L_PTRE0 : {
    Block* b = nullptr;
    PASCAL_ALLOC(b = writableBlock(R[B].ref));
    int64_t i = R[C].i;
    if (!b || uint64_t(i) >= uint64_t(b->count))
        PASCAL_ERR(classes.rangeError, "Index out of range: " + std::to_string(i));
    R[A].ref = &b->v()[i];
    NEXT();
}
// Arithmetic goes through uint64_t so overflow wraps instead of being undefined: the largest Int64
// plus 1 gives the smallest.
L_ADD:
    R[A].i = int64_t(uint64_t(R[B].i) + uint64_t(R[C].i));
    NEXT();
L_SUB:
    R[A].i = int64_t(uint64_t(R[B].i) - uint64_t(R[C].i));
    NEXT();
L_MUL:
    R[A].i = int64_t(uint64_t(R[B].i) * uint64_t(R[C].i));
    NEXT();
// The 32 variants wrap to 32 bits and sign-extend: 2147483647 + 1 gives -2147483648.
L_ADD32:
    R[A].i = int32_t(uint32_t(uint64_t(R[B].i) + uint64_t(R[C].i)));
    NEXT();
L_SUB32:
    R[A].i = int32_t(uint32_t(uint64_t(R[B].i) - uint64_t(R[C].i)));
    NEXT();
L_MUL32:
    R[A].i = int32_t(uint32_t(uint64_t(R[B].i) * uint64_t(R[C].i)));
    NEXT();
L_ADDI:
    R[A].i = int64_t(uint64_t(R[B].i) + uint64_t(int64_t(C)));
    NEXT();
L_ADDI32:
    R[A].i = int32_t(uint32_t(uint64_t(R[B].i) + uint64_t(int64_t(C))));
    NEXT();
// Dividing the smallest Int64 by -1 overflows in C++, so -1 is done as an unsigned negation, which
// wraps that case back to the smallest Int64.
L_IDIV : {
    int64_t d = R[C].i;
    if (d == 0)
        PASCAL_ERR(classes.divByZero, "Division by zero");
    R[A].i = d == -1 ? int64_t(0ULL - uint64_t(R[B].i)) : R[B].i / d;
    NEXT();
}
// Any value mod -1 is 0, which also avoids the same overflow.
L_IMOD : {
    int64_t d = R[C].i;
    if (d == 0)
        PASCAL_ERR(classes.divByZero, "Division by zero");
    R[A].i = d == -1 ? 0 : R[B].i % d;
    NEXT();
}
L_NEG:
    R[A].i = int64_t(0ULL - uint64_t(R[B].i));
    NEXT();
L_AND:
    R[A].i = R[B].i & R[C].i;
    NEXT();
L_OR:
    R[A].i = R[B].i | R[C].i;
    NEXT();
L_XOR:
    R[A].i = R[B].i ^ R[C].i;
    NEXT();
L_NOT:
    R[A].i = ~R[B].i;
    NEXT();
// Booleans are stored as 0 or 1, so flipping bit 0 negates them.
L_NOTB:
    R[A].i = R[B].i ^ 1;
    NEXT();
// The shift count is masked to its low bits, so shl by 65 shifts by 1: 1 shl 65 gives 2.
L_SHL:
    R[A].i = int64_t(uint64_t(R[B].i) << (R[C].i & 63));
    NEXT();
L_SHR:
    R[A].i = int64_t(uint64_t(R[B].i) >> (R[C].i & 63));
    NEXT();
L_SHL32:
    R[A].i = int32_t(uint32_t(R[B].i) << (R[C].i & 31));
    NEXT();
// A logical shift of the low 32 bits with the result zero-extended, unlike SHL32 which
// sign-extends.
L_SHR32:
    R[A].i = int64_t(uint32_t(R[B].i) >> (R[C].i & 31));
    NEXT();
// C picks the target width: 0 signed 8, 1 unsigned 8, 2 signed 16, 3 unsigned 16, 4 signed 32, 5
// unsigned 32, anything else keeps all 64 bits. 300 with C = 1 gives 44.
L_CVT : {
    int64_t v = R[B].i;
    switch (C) {
    case 0:
        v = int8_t(v);
        break;
    case 1:
        v = uint8_t(v);
        break;
    case 2:
        v = int16_t(v);
        break;
    case 3:
        v = uint16_t(v);
        break;
    case 4:
        v = int32_t(v);
        break;
    case 5:
        v = uint32_t(v);
        break;
    default:
        break;
    }
    R[A].i = v;
    NEXT();
}
L_EQ:
    R[A].i = R[B].i == R[C].i;
    NEXT();
L_NE:
    R[A].i = R[B].i != R[C].i;
    NEXT();
L_LT:
    R[A].i = R[B].i < R[C].i;
    NEXT();
L_LE:
    R[A].i = R[B].i <= R[C].i;
    NEXT();
L_EQI:
    R[A].i = R[B].i == C;
    NEXT();
L_LTI:
    R[A].i = R[B].i < C;
    NEXT();
L_GTI:
    R[A].i = R[B].i > C;
    NEXT();
L_ADDR:
    R[A].d = R[B].d + R[C].d;
    NEXT();
L_SUBR:
    R[A].d = R[B].d - R[C].d;
    NEXT();
L_MULR:
    R[A].d = R[B].d * R[C].d;
    NEXT();
// 0/0 and NaN/0 raise an invalid operation; any other division by zero, such as 1/0, raises
// division by zero.
L_DIVR : {
    double d = R[C].d;
    if (d == 0.0) {
        if (R[B].d == 0.0 || std::isnan(R[B].d))
            PASCAL_ERR(classes.exception, "Invalid floating point operation");
        PASCAL_ERR(classes.divByZero, "Floating point division by zero");
    }
    R[A].d = R[B].d / d;
    NEXT();
}
L_NEGR:
    R[A].d = -R[B].d;
    NEXT();
L_ITOR:
    R[A].d = double(R[B].i);
    NEXT();
L_EQR:
    R[A].i = R[B].d == R[C].d;
    NEXT();
L_NER:
    R[A].i = R[B].d != R[C].d;
    NEXT();
L_LTR:
    R[A].i = R[B].d < R[C].d;
    NEXT();
L_LER:
    R[A].i = R[B].d <= R[C].d;
    NEXT();
L_JMP:
    JUMP(A);
L_JT:
    if (R[A].i)
        JUMP(B);
    NEXT();
L_JF:
    if (!R[A].i)
        JUMP(B);
    NEXT();
L_JLT:
    if (R[A].i < R[B].i)
        JUMP(C);
    NEXT();
L_JLE:
    if (R[A].i <= R[B].i)
        JUMP(C);
    NEXT();
L_JEQ:
    if (R[A].i == R[B].i)
        JUMP(C);
    NEXT();
L_JNE:
    if (R[A].i != R[B].i)
        JUMP(C);
    NEXT();
L_JLTI:
    if (R[A].i < B)
        JUMP(C);
    NEXT();
L_JLEI:
    if (R[A].i <= B)
        JUMP(C);
    NEXT();
L_JGTI:
    if (R[A].i > B)
        JUMP(C);
    NEXT();
L_JGEI:
    if (R[A].i >= B)
        JUMP(C);
    NEXT();
L_JEQI:
    if (R[A].i == B)
        JUMP(C);
    NEXT();
L_JNEI:
    if (R[A].i != B)
        JUMP(C);
    NEXT();
// The counter is increased only while below the limit, then the jump goes back to the body; at the
// limit it falls through, so it never goes past it, even at the top of the Int64 range.
L_FORI:
    if (R[A].i < R[B].i) {
        ++R[A].i;
        JUMP(C);
    }
    NEXT();
L_FORD:
    if (R[A].i > R[B].i) {
        --R[A].i;
        JUMP(C);
    }
    NEXT();
L_CONCAT:
    PASCAL_ALLOC(concatStr(&R[A], R[B].p, R[C].p));
    NEXT();
// Builds a fresh one-character string; A's old value is released after the store.
L_CHSTR : {
    StrRep* s = nullptr;
    PASCAL_ALLOC(s = newStr(1));
    s->data()[0] = char(R[B].i);
    RcObj* old = R[A].p;
    R[A].p = s;
    decRef(old);
    NEXT();
}
// String indexes are 1-based: index 3 of 'abc' reads data()[2], and 0 or anything past the length
// raises.
L_STRIDX : {
    int64_t i = R[C].i;
    int64_t n = strLen(R[B].p);
    if (i < 1 || i > n)
        PASCAL_ERR(classes.rangeError, "Index out of range: " + std::to_string(i));
    R[A].i = uint8_t(static_cast<StrRep*>(R[B].p)->data()[i - 1]);
    NEXT();
}
// The index is checked before uniqueStr, which makes the string unshared so other holders keep the
// old text.
L_STRSET : {
    int64_t i = R[B].i;
    int64_t n = strLen(R[A].p);
    if (i < 1 || i > n)
        PASCAL_ERR(classes.rangeError, "Index out of range: " + std::to_string(i));
    PASCAL_ALLOC(uniqueStr(&R[A], n)->data()[i - 1] = char(R[C].i));
    NEXT();
}
// The same as STRSET through a slot address, for strings reached by reference.
L_STRSETP : {
    Value* slot = R[A].ref;
    int64_t i = R[B].i;
    int64_t n = strLen(slot->p);
    if (i < 1 || i > n)
        PASCAL_ERR(classes.rangeError, "Index out of range: " + std::to_string(i));
    PASCAL_ALLOC(uniqueStr(slot, n)->data()[i - 1] = char(R[C].i));
    NEXT();
}
L_LENS:
    R[A].i = strLen(R[B].p);
    NEXT();
// A null block, an empty dynamic array, has length 0.
L_LENA:
    R[A].i = R[B].p ? static_cast<Block*>(R[B].p)->count : 0;
    NEXT();
L_EQS:
    R[A].i = equalStr(R[B].p, R[C].p);
    NEXT();
L_NES:
    R[A].i = !equalStr(R[B].p, R[C].p);
    NEXT();
L_LTS:
    R[A].i = compareStr(R[B].p, R[C].p) < 0;
    NEXT();
L_LES:
    R[A].i = compareStr(R[B].p, R[C].p) <= 0;
    NEXT();
// Element e lives in word e >> 6 at bit e & 63: element 70 sets bit 6 of word 1. A null set first
// gets a new block, then writableBlock unshares it.
L_SETINCL : {
    int64_t e = R[B].i;
    if (e < 0 || e > 255)
        PASCAL_ERR(classes.rangeError, "Set element out of range: " + std::to_string(e));
    if (!R[A].p)
        R[A].p = newBlock(&kSetType);
    Block* b = writableBlock(&R[A]);
    b->v()[e >> 6].i |= int64_t(uint64_t(1) << (e & 63));
    NEXT();
}
// An empty range, lo above hi, adds nothing and is not range-checked.
L_SETRANGE : {
    int64_t lo = R[B].i, hi = R[C].i;
    if (lo <= hi) {
        if (lo < 0 || hi > 255)
            PASCAL_ERR(classes.rangeError, "Set element out of range");
        if (!R[A].p)
            R[A].p = newBlock(&kSetType);
        Block* b = writableBlock(&R[A]);
        for (int64_t e = lo; e <= hi; ++e)
            b->v()[e >> 6].i |= int64_t(uint64_t(1) << (e & 63));
    }
    NEXT();
}
// Three opcodes share one body chosen by ip->op; a null operand counts as the empty set, and the
// result is always a new block, so neither operand is changed.
L_SETUNION:
L_SETDIFF:
L_SETINTER : {
    uint64_t x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0};
    if (R[B].p)
        for (int k = 0; k < 4; ++k)
            x[k] = uint64_t(static_cast<Block*>(R[B].p)->v()[k].i);
    if (R[C].p)
        for (int k = 0; k < 4; ++k)
            y[k] = uint64_t(static_cast<Block*>(R[C].p)->v()[k].i);
    Block* n = newBlock(&kSetType);
    for (int k = 0; k < 4; ++k)
        n->v()[k].i = int64_t(ip->op == OP_SETUNION  ? (x[k] | y[k])
                              : ip->op == OP_SETDIFF ? (x[k] & ~y[k])
                                                     : (x[k] & y[k]));
    RcObj* old = R[A].p;
    R[A].p = n;
    decRef(old);
    NEXT();
}
L_SETIN:
    R[A].i = setHas(R[C].p, R[B].i);
    NEXT();
// SETLE tests inclusion: no bit of B lies outside C.
L_SETEQ:
L_SETLE : {
    uint64_t x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0};
    if (R[B].p)
        for (int k = 0; k < 4; ++k)
            x[k] = uint64_t(static_cast<Block*>(R[B].p)->v()[k].i);
    if (R[C].p)
        for (int k = 0; k < 4; ++k)
            y[k] = uint64_t(static_cast<Block*>(R[C].p)->v()[k].i);
    bool r = true;
    for (int k = 0; k < 4; ++k)
        r = r && (ip->op == OP_SETEQ ? x[k] == y[k] : (x[k] & ~y[k]) == 0);
    R[A].i = r;
    NEXT();
}
// B selects the block type from the program's table and C is passed to newBlock with it.
L_NEWBLK : {
    Block* b = nullptr;
    PASCAL_ALLOC(b = newBlock(prog_->blockTypes[size_t(B)], C));
    RcObj* old = R[A].p;
    R[A].p = b;
    decRef(old);
    NEXT();
}
// Lengths above 2^30 are refused before anything is allocated. C below zero means a string: a
// length of 0 or less empties it, new bytes are zeroed and a terminating zero follows len.
// Otherwise C selects the dynamic array's block type.
L_SETLEN : {
    Value* slot = R[A].ref;
    int64_t n = R[B].i;
    if (n > (int64_t(1) << 30))
        PASCAL_ERR(classes.exception, "Out of memory");
    try {
        if (C < 0) {
            if (n <= 0) {
                releaseSlot(*slot);
            } else {
                int64_t old = strLen(slot->p);
                StrRep* s = uniqueStr(slot, n);
                if (n > old)
                    std::memset(s->data() + old, 0, size_t(n - old));
                s->len = n;
                s->data()[n] = 0;
            }
        } else {
            setBlockLength(slot, prog_->blockTypes[size_t(C)], n);
        }
    } catch (const std::bad_alloc& oom) {
        PASCAL_ERR(classes.exception, outOfMemoryText(oom));
    }
    NEXT();
}
// Open array parameters are indexed from 0, so a block with another lo, such as array[1..3], is
// shared as is only when lo is already 0 and is otherwise cloned with lo 0, giving indexes 0..2;
// the source keeps its bounds.
L_OPENARR : {
    auto* src = static_cast<Block*>(R[B].p);
    if (!src || src->lo == 0) {
        assignManaged(R[A], src);
    } else {
        Block* c = nullptr;
        PASCAL_ALLOC(c = cloneBlock(src));
        c->lo = 0;
        RcObj* old = R[A].p;
        R[A].p = c;
        decRef(old);
    }
    NEXT();
}
// The callee's frame starts at caller slot A: slot A is the result, A+1..A+nparams the arguments.
// The overflow test comes before anything is changed.
L_CALL : {
    const Function* f = prog_->funcs[size_t(B)].get();
    Value* nb = R + A;
    const int64_t held = heldWith(f);
    if (nb + f->frameSize > stackEnd_ || frames_.size() >= maxFrames_ || held > kStackBytes)
        PASCAL_ERR(classes.exception, "Stack overflow");
    // dead temps of the caller above the call area are reused by the callee
    {
        // The caller's managed slots from A upward are released, except the argument slots
        // A+1..A+nparams, which become the callee's parameters; slot A itself is released since it
        // will receive the result.
        const auto& ms = fn->managedSlots;
        int lo = A, hiArgs = A + f->nparams;
        for (auto it = std::lower_bound(ms.begin(), ms.end(), lo); it != ms.end(); ++it) {
            int s = *it;
            if (s > lo && s <= hiArgs)
                continue;
            releaseSlot(R[s]);
        }
    }
    // The result, the entryZero slots and the block slots are cleared before allocating, so the
    // cleanup after a failed allocation only releases blocks made here.
    nb[0].i = 0;
    for (int s : f->entryZero)
        nb[s].p = nullptr;
    for (auto& [slot, bt] : f->initBlocks)
        nb[slot].p = nullptr;
    try {
        for (auto& [slot, bt] : f->initBlocks)
            nb[slot].p = newBlock(bt);
    } catch (const std::bad_alloc& oom) {
        for (auto& [slot, bt] : f->initBlocks)
            releaseSlot(nb[slot]);
        PASCAL_ERR(classes.exception, outOfMemoryText(oom));
    }
    // The caller's ip stays at the CALL; RET resumes at the instruction after it.
    fr->ip = ip;
    frames_.push_back({f, f->code.data(), nb, pins_.size(), held});
    fr = &frames_.back();
    fn = f;
    code = f->code.data();
    ip = code;
    R = nb;
    if (__builtin_expect(stop.load(std::memory_order_relaxed), 0))
        goto stopped;
    DISPATCH();
}
// Natives get the slots from A, result first, then arguments. A host method needs a live Self: a
// null box raises an access violation and a box whose instance is gone raises "Object used after
// Free". Exceptions from the native become script exceptions, except Aborted, and errors that
// occur while the stop flag is set, which stop the run.
L_CALLN : {
    const NativeEntry* e = prog_->natives[size_t(B)];
    fr->ip = ip;
    try {
        if (e->fast) {
            e->fast(*this, R + A);
        } else {
            NativeCall call(*this, R + A, *e);
            if (e->isMethod && !(R[A + 1].p && static_cast<ObjBox*>(R[A + 1].p)->inst))
                PASCAL_ERR(classes.exception, R[A + 1].p ? "Object used after Free" : "Access violation: nil object");
            e->host(call);
        }
    } catch (const ScriptRaise& ex) {
        PASCAL_ERR(errClass(ex.cls), ex.what());
    } catch (const Uncaught& u) {
        pending = u.box;
        goto raise;
    } catch (const Aborted&) {
        goto stopped;
    } catch (const ScriptError& ex) {
        // Also a nested call that the stop ended: the run stops, nothing raises.
        if (stop.load(std::memory_order_relaxed))
            goto stopped;
        PASCAL_ERR(classes.exception, ex.what());
    } catch (const std::bad_alloc& ex) {
        PASCAL_ERR(classes.exception, outOfMemoryText(ex));
    } catch (const std::exception& ex) {
        if (stop.load(std::memory_order_relaxed))
            goto stopped;
        PASCAL_ERR(classes.exception, ex.what());
    } catch (...) {
        PASCAL_ERR(classes.exception, "Unknown exception in native routine " + e->sig.name);
    }
    if (__builtin_expect(stop.load(std::memory_order_relaxed), 0))
        goto stopped;
    NEXT();
}
// Slot 0 keeps its reference for the caller. Popping down to entry returns from the loop to
// runMain or callFunction; otherwise the caller resumes after its CALL, with its slots overlapping
// the callee scrubbed.
L_RET : {
    releaseFrame(*fr, true);
    Value* calleeBase = R;
    frames_.pop_back();
    if (frames_.size() <= entry)
        return;
    fr = &frames_.back();
    scrubCaller(*fr, calleeBase, true);
    fn = fr->fn;
    code = fn->code.data();
    ip = fr->ip + 1;
    R = fr->base;
    DISPATCH();
}
// pending takes a reference of its own; the slot keeps its own.
L_RAISE : {
    auto* box = static_cast<ObjBox*>(R[A].p);
    if (!box)
        PASCAL_ERR(classes.exception, "Access violation: nil object");
    incRef(box);
    pending = box;
    goto raise;
}
L_RERAISE : {
    auto* box = static_cast<ObjBox*>(R[A].p);
    if (!box)
        PASCAL_ERR(classes.exception, "Exception");
    incRef(box);
    pending = box;
    goto raise;
}
// The mode slot says how a finally block was entered: 1 raises again the exception held in slot C,
// 2 jumps to the address stored in slot B, any other value falls through. The mode is reset to 0
// before leaving.
L_ENDFIN : {
    int64_t mode = R[A].i;
    if (mode == 1) {
        auto* box = static_cast<ObjBox*>(R[C].p);
        incRef(box);
        pending = box;
        R[A].i = 0;
        goto raise;
    }
    if (mode == 2) {
        R[A].i = 0;
        JUMP(int(R[B].i));
    }
    NEXT();
}
// False for a null box or a box whose instance is gone.
L_EXCIS : {
    auto* box = static_cast<ObjBox*>(R[B].p);
    R[A].i = box && box->inst && box->cls->inherits(prog_->classes[size_t(C)]);
    NEXT();
}
L_EXCMSG : {
    auto* box = static_cast<ObjBox*>(R[B].p);
    RcObj* old = R[A].p;
    PASCAL_ALLOC(R[A].p = makeStr(box ? exceptionText(box) : std::string()));
    decRef(old);
    NEXT();
}
// A nil object passes the cast check.
L_CASTCHK : {
    auto* box = static_cast<ObjBox*>(R[A].p);
    if (box && !box->cls->inherits(prog_->classes[size_t(B)]))
        PASCAL_ERR(classes.exception, "Invalid class typecast");
    NEXT();
}

// The first handler range [start, end) that holds the frame's pc wins. The handler receives the
// exception in excSlot, its mode slot is set to 1 so ENDFIN raises it again, and pins go back to
// their depth at the try. With no handler the frame is released, the caller scrubbed, and the
// search goes on at the caller's saved CALL; reaching entry throws Uncaught with the reference to
// the host.
raise : {
    // pending holds one reference; find a handler, unwinding frames
    fr->ip = ip;
    locate(pending, *fr);
    while (true) {
        int pc = int(fr->ip - code);
        const Handler* h = nullptr;
        for (const Handler& hd : fn->handlers)
            if (pc >= hd.start && pc < hd.end) {
                h = &hd;
                break;
            }
        if (h) {
            RcObj* old = R[h->excSlot].p;
            R[h->excSlot].p = pending;
            decRef(old);
            pending = nullptr;
            if (h->modeSlot >= 0)
                R[h->modeSlot].i = 1;
            unpinTo(fr->pinBase + size_t(h->pinDepth));
            ip = code + h->handler;
            DISPATCH();
        }
        releaseFrame(*fr, false);
        Value* calleeBase = R;
        frames_.pop_back();
        if (frames_.size() <= entry) {
            ObjBox* box = pending;
            throw Uncaught {box};
        }
        fr = &frames_.back();
        scrubCaller(*fr, calleeBase, false);
        fn = fr->fn;
        code = fn->code.data();
        R = fr->base;
    }
}

// The flag is cleared before OnYield so the ticker's next tick raises it again, and fr is read
// again afterwards; exceptions from the host are swallowed and only a stop ends the run.
yielding : {
    // As during a native routine that waits: the host's events may run other
    // routines of the script, which leave the frames as they found them.
    yield.store(false, std::memory_order_relaxed);
    fr->ip = ip;
    try {
        engine.OnYield(engine);
    } catch (...) {
        // the host's own trouble; the run goes on
    }
    if (stop.load(std::memory_order_relaxed))
        goto stopped;
    fr = &frames_.back();
    DISPATCH();
}

// Unwinds the frames of this run and throws Aborted to the host; frames below entry belong to an
// outer run and are left alone.
stopped : {
    fr->ip = ip;
    unwindTo(entry);
    throw Aborted {};
}
#undef DISPATCH
#undef NEXT
#undef JUMP
#undef A
#undef B
#undef C
}

} // namespace pascal
