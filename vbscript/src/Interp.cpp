// Calls: frames, ByRef arguments, member calls on objects, class instances,
// array elements, late-bound names and the step checks.

#include "vbscript/src/Interp.h"
#include "vbscript/src/Stack.h"
#include "vbscript/src/VM.h"

namespace vbscript {

namespace {

// A host's own failure becomes a runtime error of the script.
template <class F> auto guarded(F&& f)
{
    try {
        return f();
    } catch (const ScriptError&) {
        throw;
    } catch (const StopRun&) {
        throw;
    } catch (const std::bad_alloc&) {
        raise(7);
    } catch (const std::exception& e) {
        throw ScriptError(5, e.what());
    }
}

} // namespace

namespace {
std::atomic<uint64_t> interpreters {0};
}

void unshare(Variant& v)
{
    if (v.isArray() && v.arr().use_count() > 1 && v.arr()->locks == 0)
        v.ownArr() = std::make_shared<Array>(*v.arr());
}

Interp::Interp(Program& p, RunControl& c)
    : id(++interpreters), program(p), control(c), err(std::make_shared<ErrObject>())
{
    globals.resize(program.globalNames.size());
    hookDue_ = control.hookInterval;
    vm = std::make_unique<VmState>();
    const std::lock_guard lock(control.stopLock);
    control.countdown = &countdown_;
}

Interp::~Interp()
{
    {
        const std::lock_guard lock(control.stopLock);
        if (control.countdown == &countdown_)
            control.countdown = nullptr;
    }
    releaseAll();
    // Instances a host still holds outlive the interpreter: they no longer call into it.
    for (auto& w : instances)
        if (auto inst = w.lock())
            inst->interp = nullptr;
}

// The last reference to an instance went: Class_Terminate runs, then the instance
// goes. Instances its fields held are queued rather than freed recursively, so a
// long chain does not exhaust the stack.
void Interp::dispose(ClassInstance* raw)
{
    disposing_.push_back(raw);
    if (disposing_.size() > 1)
        return;
    while (!disposing_.empty()) {
        ClassInstance* inst = disposing_.front();
        bool keep = false;
        if (inst->cls.terminate && depth < control.maxDepth && !stackNearlyFull()) {
            std::shared_ptr<ClassInstance> me(inst, [](ClassInstance*) {});
            try {
                Args none;
                callWithValues(*inst->cls.terminate, none, me);
            } catch (...) {
                // Errors in Class_Terminate are not reported, as the language does.
            }
            keep = me.use_count() > 1; // the script kept Me: leak rather than free it under its feet
        }
        if (!keep)
            delete inst;
        disposing_.pop_front();
    }
}

void Interp::releaseAll()
{
    const LocaleScope formats(locale); // for the Class_Terminate that run
    // Globals first, so Class_Terminate still sees the fields of its instance.
    std::vector<Variant> dropped;
    for (size_t i = 0; i < globals.size(); ++i)
        dropped.push_back(std::move(globals[i]));
    dropped.clear();
    // Then instances that hold each other in a cycle.
    for (auto& w : instances)
        if (auto inst = w.lock()) {
            for (Variant& field : inst->fields)
                dropped.push_back(std::move(field));
            inst->fields.assign(inst->fields.size(), Variant());
        }
    dropped.clear();
}

void Interp::runMain()
{
    MemoryWatch memory(control.memoryLimit, control.stopRequested);
    const LocaleScope formats(locale);
    Frame f;
    frame = &f;
    runCode(program.main, f);
    frame = nullptr;
}

void Interp::runFragment(Block& block)
{
    Frame& f = *frame;
    // Its own error handling: On Error inside the code ends with it.
    const bool resume = f.resumeNext;
    struct Restore {
        Frame& f;
        bool resume;
        ~Restore() { f.resumeNext = resume; }
    } restore {f, resume};
    f.resumeNext = false;
    runCode(block, f);
}

void Interp::runGlobal(Block& block)
{
    Frame f;
    Frame* outer = frame;
    frame = &f;
    struct Restore {
        Frame*& frame;
        Frame* outer;
        ~Restore() { frame = outer; }
    } restore {frame, outer};
    syncGlobals();
    runCode(block, f);
}

void Interp::syncGlobals()
{
    while (globals.size() < program.globalNames.size())
        globals.emplace_back();
}

void Interp::checkpoint()
{
    // The statements since the last checkpoint, this one included (fewer when
    // a stop request cut the countdown short: the run stops then).
    steps_ += lastInterval_;
    // What the stopping thread wrote before it set the countdown.
    std::atomic_thread_fence(std::memory_order_acquire);
    // A stop holds from here on, at every statement: Class_Terminate, whose
    // errors go unreported, may have swallowed it.
    const auto stop = [this] {
        stopping_ = true;
        lastInterval_ = 1;
        countdown_.store(1, std::memory_order_relaxed);
        throw StopRun {0};
    };
    if (stopping_ || control.stopRequested.load(std::memory_order_relaxed))
        stop();
    if (control.stepLimit && steps_ > control.stepLimit)
        stop();
    if (control.hook) {
        if (hookDue_ <= lastInterval_) {
            hookDue_ = control.hookInterval;
            if (!control.hook())
                stop();
        } else
            hookDue_ -= lastInterval_;
    }
    // The next checkpoint: soon enough for a stop request, exactly at the limit and the hook.
    uint64_t next = kStopCheckInterval;
    if (control.stepLimit)
        next = std::min<uint64_t>(next, control.stepLimit - steps_ + 1);
    if (control.hook)
        next = std::min<uint64_t>(next, hookDue_ ? hookDue_ : control.hookInterval);
    lastInterval_ = uint32_t(std::max<uint64_t>(next, 1));
    countdown_.store(lastInterval_, std::memory_order_relaxed);
    // Memory that grows by many small values (strings, instances, elements),
    // last: under On Error Resume Next the run goes on with its next
    // checkpoint set.
    if (++memoryDue_ % 16 == 0)
        lookAtMemory();
}

Variant Interp::callWithValues(Proc& p, Args& args, std::shared_ptr<ClassInstance> me)
{
    if (args.size() != p.params.size())
        raise(450, p.name);
    // A frame of the VM's, whose vectors keep their room for the next call.
    std::vector<std::unique_ptr<Frame>>& pool = vm->framePool;
    std::unique_ptr<Frame> held = pool.empty() ? std::make_unique<Frame>() : std::move(pool.back());
    if (!pool.empty())
        pool.pop_back();
    struct GiveBack {
        std::vector<std::unique_ptr<Frame>>& pool;
        std::unique_ptr<Frame>& held;
        ~GiveBack()
        {
            Frame& f = *held;
            f.with.clear();
            f.me.reset();
            for (Variant& v : f.own)
                v = Variant();
            f.resumeNext = false;
            f.proc = nullptr;
            if (pool.size() < 64)
                pool.push_back(std::move(held));
        }
    } giveBack {pool, held};
    Frame& f = *held;
    f.own.resize(size_t(p.frameSize));
    f.slots.resize(size_t(p.frameSize));
    f.me = std::move(me);
    for (size_t i = 0; i < f.slots.size(); ++i)
        f.slots[i] = &f.own[i];
    for (size_t i = 0; i < args.size(); ++i) {
        if (p.params[i].byVal)
            f.own[i + 1] = args[i];
        else
            f.slots[i + 1] = &args[i];
    }
    Variant result;
    invoke(p, f, result);
    return result;
}

Variant Interp::callObject(const Variant& target, std::string_view name, Args& args, std::string_view holder)
{
    if (!target.isObject())
        raise(424, std::string(holder.empty() ? name : holder));
    if (!target.obj())
        raise(424);
    Variant result;
    const bool found = guarded([&] { return target.obj()->call(name, args, result); });
    if (!found)
        raise(438, std::string(name));
    return result;
}

void Interp::putObject(const Variant& target, std::string_view name, Args& args, const Variant& value,
                       std::string_view holder)
{
    if (!target.isObject())
        raise(424, std::string(holder.empty() ? name : holder));
    if (!target.obj())
        raise(424);
    const bool found = guarded([&] { return target.obj()->put(name, args, value); });
    if (!found)
        raise(438, std::string(name));
}

std::shared_ptr<ClassInstance> Interp::instantiate(ClassDef& cls)
{
    std::shared_ptr<ClassInstance> obj(new ClassInstance(*this, cls), [](ClassInstance* raw) {
        if (raw->interp)
            raw->interp->dispose(raw);
        else
            delete raw;
    });
    if (instances.size() > 1024 && instances.size() % 1024 == 0)
        std::erase_if(instances, [](const auto& w) { return w.expired(); });
    instances.push_back(obj);
    Frame f;
    f.me = obj;
    runCode(cls.fieldDims, f);
    if (cls.initialize) {
        Args none;
        callWithValues(*cls.initialize, none, obj);
    }
    return obj;
}

// The place of index at in the one-dimension array v; raises 13 or 9.
static size_t elementAt(const Variant& v, const Variant& at)
{
    if (!v.isArray())
        raise(13);
    const Array& a = *v.arr();
    if (a.dims() != 1)
        raise(9);
    const int64_t i = at.type == VarType::Integer || at.type == VarType::Long ? at.i : at.toLong();
    if (i < a.lower[0] || i > a.upper[0])
        raise(9);
    return size_t(i - a.lower[0]);
}

Variant& Interp::element(Variant& v, const Variant& at)
{
    const size_t k = elementAt(v, at);
    return v.arr()->items()[k];
}

Variant& Interp::element(Variant& v, Args& index)
{
    if (!v.isArray())
        raise(13);
    Array& a = *v.arr();
    if (int(index.size()) != a.dims())
        raise(9);
    size_t offset = 0, stride = 1;
    for (size_t d = 0; d < index.size(); ++d) {
        const int64_t i = index[d].toLong();
        if (i < a.lower[d] || i > a.upper[d])
            raise(9);
        offset += size_t(i - a.lower[d]) * stride;
        stride *= size_t(a.upper[d] - a.lower[d] + 1);
    }
    return a.items()[offset];
}

void Interp::bindDeferred(Expr& e, Frame& f)
{
    Binding& b = e.bind;
    if (const auto n = control.namedIndex.find(e.lower); n != control.namedIndex.end()) {
        b.kind = Binding::Named;
        b.index = n->second;
        return;
    }
    if (const auto p = program.procByName.find(e.lower); p != program.procByName.end()) {
        b.kind = Binding::Proc; // defined by ExecuteGlobal after this code was compiled
        b.proc = p->second;
        return;
    }
    if (program.optionExplicit) {
        // Declared since this code was compiled, by ExecuteGlobal.
        const auto g = program.globals.find(e.lower);
        if (g == program.globals.end())
            raise(500, e.name);
        b.kind = Binding::Global;
        b.index = g->second;
        return;
    }
    if (f.proc && b.index >= 0) {
        b.kind = Binding::Local;
        return; // index already holds the implicit slot
    }
    const auto g = program.globals.find(e.lower);
    if (g != program.globals.end()) {
        b.kind = Binding::Global;
        b.index = g->second;
        return;
    }
    b.kind = Binding::Global;
    b.index = int(program.globalNames.size());
    program.globals[e.lower] = b.index;
    program.globalNames.push_back(e.name);
    program.globalConst.push_back(false);
    globals.emplace_back();
}

} // namespace vbscript
