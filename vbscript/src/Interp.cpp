// Calls: frames, ByRef arguments, member calls on objects, class instances,
// array elements, late-bound names and the step checks.

#include "Interp.h"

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

Interp::Interp(Program& p, RunControl& c) : program(p), control(c), err(std::make_shared<ErrObject>())
{
    globals.resize(program.globalNames.size());
}

Interp::~Interp()
{
    releaseAll();
}

void Interp::releaseAll()
{
    std::vector<Variant> dropped(globals.begin(), globals.end());
    globals.assign(globals.size(), Variant());
    for (auto& w : instances)
        if (auto inst = w.lock()) {
            for (Variant& field : inst->fields)
                dropped.push_back(std::move(field));
            inst->fields.assign(inst->fields.size(), Variant());
        }
    instances.clear();
    dropped.clear();
}

void Interp::runMain()
{
    Frame f;
    execBlock(program.main, f);
}

void Interp::step()
{
    ++steps_;
    if (control.stopRequested.load(std::memory_order_relaxed))
        throw StopRun {0};
    if (control.stepLimit && steps_ > control.stepLimit)
        throw StopRun {0};
    if (control.hook && ++countdown_ >= control.hookInterval) {
        countdown_ = 0;
        if (!control.hook())
            throw StopRun {0};
    }
}

Variant Interp::invoke(Proc& p, Frame& f)
{
    if (depth >= control.maxDepth)
        raise(28);
    ++depth;
    struct Leave {
        int& d;
        ~Leave() { --d; }
    } leave {depth};
    f.proc = &p;
    for (size_t i = 0; i < f.slots.size(); ++i)
        if (!f.slots[i])
            f.slots[i] = &f.own[i];
    execBlock(p.body, f);
    if (p.kind == Proc::Function || p.kind == Proc::Get)
        return std::move(*f.slots[0]);
    return {};
}

Variant Interp::callWithExprs(Proc& p, std::vector<ExprPtr>& args, Frame& caller, std::shared_ptr<ClassInstance> me)
{
    if (args.size() != p.params.size())
        raise(450, p.name);
    Frame f;
    f.own.resize(size_t(p.frameSize));
    f.slots.assign(size_t(p.frameSize), nullptr);
    f.me = std::move(me);
    for (size_t i = 0; i < args.size(); ++i) {
        Expr* a = args[i].get();
        if (!a)
            raise(449);
        if (!p.params[i].byVal) {
            if (Variant* r = ref(*a, caller)) {
                f.slots[i + 1] = r;
                continue;
            }
        }
        f.own[i + 1] = eval(*a, caller);
    }
    // Arrays whose elements went ByRef stay alive and unresized for the call.
    std::vector<std::shared_ptr<Array>> pinned;
    pinned.swap(caller.pinned);
    struct Unpin {
        std::vector<std::shared_ptr<Array>>& list;
        ~Unpin()
        {
            for (auto& a : list)
                --a->locks;
        }
    } unpin {pinned};
    return invoke(p, f);
}

Variant Interp::callWithValues(Proc& p, Args& args, std::shared_ptr<ClassInstance> me)
{
    if (args.size() != p.params.size())
        raise(450, p.name);
    Frame f;
    f.own.resize(size_t(p.frameSize));
    f.slots.assign(size_t(p.frameSize), nullptr);
    f.me = std::move(me);
    for (size_t i = 0; i < args.size(); ++i) {
        if (p.params[i].byVal)
            f.own[i + 1] = args[i];
        else
            f.slots[i + 1] = &args[i];
    }
    return invoke(p, f);
}

Variant Interp::callObject(const Variant& target, std::string_view name, Args& args)
{
    if (!target.isObject())
        raise(424, std::string(name));
    if (!target.o)
        raise(91);
    Variant result;
    const bool found = guarded([&] { return target.o->call(name, args, result); });
    if (!found)
        raise(438, std::string(name));
    return result;
}

void Interp::putObject(const Variant& target, std::string_view name, Args& args, const Variant& value)
{
    if (!target.isObject())
        raise(424, std::string(name));
    if (!target.o)
        raise(91);
    const bool found = guarded([&] { return target.o->put(name, args, value); });
    if (!found)
        raise(438, std::string(name));
}

std::shared_ptr<ClassInstance> Interp::instantiate(ClassDef& cls)
{
    auto obj = std::make_shared<ClassInstance>(*this, cls);
    if (instances.size() > 1024 && instances.size() % 1024 == 0)
        std::erase_if(instances, [](const auto& w) { return w.expired(); });
    instances.push_back(obj);
    Frame f;
    f.me = obj;
    execBlock(cls.fieldDims, f);
    if (cls.initialize) {
        Args none;
        callWithValues(*cls.initialize, none, obj);
    }
    return obj;
}

Variant& Interp::element(Variant& v, Args& index)
{
    if (!v.isArray())
        raise(13);
    Array& a = *v.a;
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
    return a.items[offset];
}

void Interp::bindDeferred(Expr& e, Frame& f)
{
    Binding& b = e.bind;
    if (const auto n = control.namedIndex.find(e.lower); n != control.namedIndex.end()) {
        b.kind = Binding::Named;
        b.index = n->second;
        return;
    }
    if (program.optionExplicit)
        raise(500, e.name);
    if (f.proc) {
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
