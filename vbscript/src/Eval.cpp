// Expressions: names, calls and indexes, members; references for
// ByRef arguments; assignment to variables, elements and properties.

#include "vbscript/src/Interp.h"

namespace vbscript {

// Copy-on-write for arrays: when other Variants share this array's storage and no element pointer
// is out (locks == 0), the variable gets its own copy before a write. For example, after b = a,
// writing b(0) leaves a unchanged. A locked array stays shared, because a pointer from ref points
// into it.
void unshare(Variant& v)
{
    if (v.isArray() && v.a.use_count() > 1 && v.a->locks == 0)
        v.a = std::make_shared<Array>(*v.a);
}

// Evaluates the arguments left to right into a new vector. An empty argument slot (a null
// expression) raises 449 before any later argument runs.
Args Interp::evalArgs(std::vector<ExprPtr>& args, Frame& f)
{
    Args out;
    out.reserve(args.size());
    for (auto& a : args) {
        if (!a)
            raise(449);
        out.push_back(eval(*a, f));
    }
    return out;
}

// The arguments go into a vector left by an earlier call, so that a call
// to a built-in function allocates none.
Variant Interp::callBuiltin(Builtin fn, std::vector<ExprPtr>& args, Frame& f)
{
    // Lease borrows a vector from argPool and gives it back in its destructor, so the vector
    // returns on a throw from eval or fn too. A nested built-in call takes a different vector,
    // because this one is popped out while in use. The pool keeps at most 16, and only vectors
    // that hold capacity.
    struct Lease {
        std::vector<Args>& pool;
        Args args;
        explicit Lease(std::vector<Args>& p) : pool(p)
        {
            if (!pool.empty()) {
                args = std::move(pool.back());
                pool.pop_back();
            }
        }
        ~Lease()
        {
            args.clear();
            if (pool.size() < 16 && args.capacity() > 0)
                pool.push_back(std::move(args));
        }
    } lease(argPool);
    // A reused vector that already has the capacity makes this reserve a no-op.
    lease.args.reserve(args.size());
    for (auto& a : args) {
        if (!a)
            raise(449);
        lease.args.push_back(eval(*a, f));
    }
    return fn(*this, lease.args);
}

// fastNum tries a numeric evaluation that builds no Variant. Otherwise a Boolean is tested on i.
// Null counts as False rather than raising, and any other type goes through toBool.
bool Interp::truth(Expr& e, Frame& f)
{
    if (Num n; fastNum(e, f, n))
        return numTruth(n);
    const Variant v = eval(e, f);
    if (v.type == VarType::Boolean)
        return v.i != 0;
    if (v.isNull())
        return false;
    return v.toBool();
}

// Returns the storage of an assignable name or array element, for ByRef arguments and assignment.
// It returns nullptr for constants, procedures and anything else, and callers turn that into 501.
// A Local goes through f.slots, which for a ByRef parameter points at the caller's Variant, so a
// write reaches the caller.
Variant* Interp::ref(Expr& e, Frame& f)
{
    if (e.kind == EK::Name) {
        if (e.bind.kind == Binding::Deferred)
            bindDeferred(e, f);
        switch (e.bind.kind) {
        case Binding::Local:
            // A local constant is found by its lower-case name. The size check skips the lookup in
            // procedures that declare none.
            if (f.proc && f.proc->constants.size() && f.proc->constants.count(e.lower))
                return nullptr;
            return f.slots[size_t(e.bind.index)];
        case Binding::Global:
            if (program.globalConst[size_t(e.bind.index)])
                return nullptr;
            return &globals[size_t(e.bind.index)];
        case Binding::Field:
            return &f.me->fields[size_t(e.bind.index)];
        default:
            return nullptr;
        }
    }
    if (e.kind == EK::Apply && e.a->kind == EK::Name) {
        Variant* base = ref(*e.a, f);
        if (!base || !base->isArray())
            return nullptr;
        // The index expressions run before unshare, so the pointer is taken from the storage this
        // variable owns after they have run.
        Args index = evalArgs(e.args, f);
        unshare(*base);
        Variant& item = element(*base, index);
        // The lock makes ReDim and Erase raise 10 and stops unshare from copying this storage
        // while the pointer is in use. The pinned reference keeps the Array alive if the variable
        // is reassigned.
        ++base->a->locks;
        f.pinned.push_back(base->a);
        return &item;
    }
    return nullptr;
}

// Dispatches on the callee's shape. A bound name may be a procedure, a built-in, a method or
// Property Get of Me, or a variable that is indexed or called. A member is a public script method
// called with its expressions, otherwise a call on the object. Anything else is evaluated, then
// indexed if it is an array or else called through its default member.
Variant Interp::evalApply(Expr& e, Frame& f)
{
    Expr& callee = *e.a;
    if (callee.kind == EK::Name) {
        if (callee.bind.kind == Binding::Deferred)
            bindDeferred(callee, f);
        switch (callee.bind.kind) {
        case Binding::Proc:
            return callWithExprs(*callee.bind.proc, e.args, f, nullptr);
        case Binding::Builtin:
            return callBuiltin(callee.bind.fn, e.args, f);
        case Binding::MeMember: {
            ClassDef& cls = f.me->cls;
            Proc* p = nullptr;
            // A method of this name is looked up before a Property Get of the same name.
            if (const auto m = cls.methods.find(callee.lower); m != cls.methods.end())
                p = m->second;
            else if (const auto g = cls.gets.find(callee.lower); g != cls.gets.end())
                p = g->second;
            if (!p)
                raise(438, callee.name);
            return callWithExprs(*p, e.args, f, f.me);
        }
        case Binding::Local:
        case Binding::Global:
        case Binding::Field: {
            Variant* v = callee.bind.kind == Binding::Local    ? f.slots[size_t(callee.bind.index)]
                         : callee.bind.kind == Binding::Global ? &globals[size_t(callee.bind.index)]
                                                               : &f.me->fields[size_t(callee.bind.index)];
            // Reading with one index passes the index expression to elementValue, without building
            // an Args vector.
            if (v->isArray() && e.args.size() == 1 && e.args[0])
                return elementValue(*v, *e.args[0], f);
            Args args = evalArgs(e.args, f);
            if (v->isArray())
                return element(*v, args);
            // An object called with arguments goes to its default member, the empty name.
            if (v->isObject())
                return callObject(*v, "", args);
            // A plain value with empty parentheses is the value itself: x() where x holds 5 gives
            // 5. Arguments on it raise 13.
            if (args.empty())
                return *v;
            raise(13, callee.name);
        }
        default:
            break;
        }
    }
    if (callee.kind == EK::Member) {
        // A dotted member (.Name) outside any With raises 505.
        if (callee.dotted && f.with.empty())
            raise(505);
        Variant obj = callee.dotted ? f.with.back() : eval(*callee.a, f);
        if (obj.isObject() && obj.o) {
            // Only public methods of script instances take this path, which passes the argument
            // expressions so ByRef can bind. Private methods and properties go through callObject
            // with evaluated values.
            if (auto* inst = dynamic_cast<ClassInstance*>(obj.o.get())) {
                auto m = inst->cls.methods.find(callee.lower);
                if (m != inst->cls.methods.end() && m->second->isPublic)
                    return callWithExprs(*m->second, e.args, f, inst->shared_from_this());
            }
        }
        Args args = evalArgs(e.args, f);
        return callObject(obj, callee.name, args);
    }
    Variant target = eval(callee, f);
    Args args = evalArgs(e.args, f);
    if (target.isArray())
        return element(target, args);
    return callObject(target, "", args);
}


Variant Interp::eval(Expr& e, Frame& f)
{
    switch (e.kind) {
    case EK::Literal:
        return e.value;
    case EK::Paren:
        return eval(*e.a, f);
    case EK::Name:
        switch (e.bind.kind) {
        case Binding::Local:
            return *f.slots[size_t(e.bind.index)];
        case Binding::Global:
            return globals[size_t(e.bind.index)];
        case Binding::Field:
            return f.me->fields[size_t(e.bind.index)];
        case Binding::MeMember: {
            Args none;
            Variant result;
            // A member of Me named without arguments. No such member raises 438.
            if (!f.me->callMember(e.lower, none, result, true))
                raise(438, e.name);
            return result;
        }
        case Binding::Proc: {
            std::vector<ExprPtr> none;
            return callWithExprs(*e.bind.proc, none, f, nullptr);
        }
        case Binding::Builtin: {
            Args none;
            return e.bind.fn(*this, none);
        }
        case Binding::Named:
            return Variant::object(control.named[size_t(e.bind.index)]);
        case Binding::Class:
            // A class name used as a value raises 13.
            raise(13);
        case Binding::Deferred:
            // The binding is stored in the expression, so later evaluations skip the lookup.
            bindDeferred(e, f);
            return eval(e, f);
        }
        raise(51);
    case EK::Apply:
        return evalApply(e, f);
    case EK::Member: {
        if (e.dotted && f.with.empty())
            raise(505);
        Variant obj = e.dotted ? f.with.back() : eval(*e.a, f);
        Args none;
        return callObject(obj, e.name, none);
    }
    case EK::Unary:
    case EK::Not:
    case EK::Binary:
        return evalNum(e, f);
    case EK::New:
        // The class is looked up on first use and cached in e.bind.cls. A script class named
        // regexp wins over the built-in one, which is not cached. Any other unknown name raises
        // 506.
        if (!e.bind.cls) {
            if (const auto c = program.classByName.find(e.lower); c != program.classByName.end())
                e.bind.cls = c->second;
            else if (e.lower == "regexp")
                return Variant::object(makeRegExp());
            else
                raise(506, e.name);
        }
        return Variant::object(instantiate(*e.bind.cls));
    case EK::Me:
        return Variant::object(f.me);
    }
    raise(51);
}

void Interp::assign(Expr& target, Variant value, bool isSet, Frame& f)
{
    // Set needs an object (424). A plain assignment of an object stores its default value through
    // valueOf.
    if (isSet) {
        if (!value.isObject())
            raise(424);
    } else if (value.isObject()) {
        value = valueOf(value);
    }
    if (target.kind == EK::Name) {
        if (target.bind.kind == Binding::Deferred)
            bindDeferred(target, f);
        if (target.bind.kind == Binding::MeMember) {
            Args none;
            if (!f.me->putMember(target.lower, none, value, true))
                raise(501);
            return;
        }
        Variant* v = ref(target, f);
        if (!v)
            raise(501, target.name);
        *v = std::move(value);
        return;
    }
    if (target.kind == EK::Member) {
        if (target.dotted && f.with.empty())
            raise(505);
        Variant obj = target.dotted ? f.with.back() : eval(*target.a, f);
        Args none;
        putObject(obj, target.name, none, value);
        return;
    }
    if (target.kind == EK::Apply) {
        Expr& callee = *target.a;
        if (callee.kind == EK::Name) {
            if (callee.bind.kind == Binding::Deferred)
                bindDeferred(callee, f);
            if (callee.bind.kind == Binding::MeMember) {
                Args args = evalArgs(target.args, f);
                if (!f.me->putMember(callee.lower, args, value, true))
                    raise(501);
                return;
            }
            if (Variant* v = ref(callee, f)) {
                // With one index the element is written without an Args vector. unshare comes
                // first, so copies of the array keep the old value.
                if (v->isArray() && target.args.size() == 1 && target.args[0]) {
                    const Variant at = eval(*target.args[0], f);
                    unshare(*v);
                    element(*v, at) = std::move(value);
                    return;
                }
                Args index = evalArgs(target.args, f);
                // An object with an index goes to the default member's put, as in d(k) = v.
                if (v->isObject()) {
                    putObject(*v, "", index, value);
                    return;
                }
                unshare(*v);
                element(*v, index) = std::move(value);
                return;
            }
            raise(501, callee.name);
        }
        if (callee.kind == EK::Member) {
            if (callee.dotted && f.with.empty())
                raise(505);
            Variant obj = callee.dotted ? f.with.back() : eval(*callee.a, f);
            Args args = evalArgs(target.args, f);
            putObject(obj, callee.name, args, value);
            return;
        }
    }
    raise(501);
}

} // namespace vbscript
