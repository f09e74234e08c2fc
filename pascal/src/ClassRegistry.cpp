// Host classes: Engine::RegisterClass and the ClassBuilder that adds
// constructors, methods and properties from their declaration texts.

#include "pascal/src/EngineImpl.h"

#include <stdexcept>

namespace pascal {

// Resolves the parent by lowercased name, first among host classes and then among system symbols,
// and throws std::invalid_argument if neither scope holds a class type of that name. It then
// creates the ClassInfo and its class Type, copies the parent's constructors, and binds the name
// in the given scope.
ClassInfo& Engine::Impl::newClass(Scope& scope, std::string_view name, std::string_view parent)
{
    const ClassInfo* par = nullptr;
    if (!parent.empty()) {
        // A scope entry counts only if it is a type symbol whose type is a class. A variable or a
        // non-class type with the parent's name yields nullptr, which ends in the "Unknown parent
        // class" error.
        auto find = [&](const Scope& s) -> const ClassInfo* {
            auto it = s.find(lower(parent));
            return it != s.end() && it->second.kind == Symbol::Kind::Type && it->second.type->kind == TypeKind::Class
                       ? it->second.type->cls
                       : nullptr;
        };
        // Host classes are searched before system ones, so a host class can shadow a system class
        // of the same name when used as a parent.
        par = find(classScope);
        if (!par)
            par = find(system);
        if (!par)
            throw std::invalid_argument("Unknown parent class '" + std::string(parent) + "'");
    }
    auto ci = std::make_unique<ClassInfo>();
    ci->name = std::string(name);
    ci->parent = par;
    Type* t = sysTypes.make(TypeKind::Class, ci->name);
    // The Type and the ClassInfo point at each other, so code holding either one can reach the
    // other.
    t->cls = ci.get();
    ci->type = t;
    if (par) {
        // constructors create instances of the class they are called on
        for (auto& [n, e] : par->ctors) {
            auto copy = std::make_unique<NativeEntry>(*e);
            // The copy's result is retyped to the child. For example, a parent constructor Create
            // called as Child.Create is typed as returning Child, not Parent.
            copy->sig.result = t;
            ci->ctors[n] = std::move(copy);
        }
    }
    Symbol s {Symbol::Kind::Type};
    s.type = t;
    // The name is bound in lowercase and overwrites any symbol already bound under that name in
    // the scope.
    scope[lower(name)] = s;
    if (&scope == &classScope)
        host[lower(name)] = s; // later declarations may name it at once
    // The ClassInfo lives in its own heap block owned by classes, so the returned reference stays
    // valid as the vector grows.
    classes.push_back(std::move(ci));
    return *classes.back();
}

ClassBuilder Engine::RegisterClass(std::string_view name, std::string_view parent)
{
    Impl& d = *impl_;
    // While the standard library is being registered, classes go into the system scope. Otherwise
    // they go into the host class scope.
    ClassInfo& ci = d.newClass(d.registeringStd ? d.system : d.classScope, name, parent);
    return ClassBuilder(*this, ci);
}

ClassBuilder& ClassBuilder::constructor(std::string_view decl, NativeFunction fn)
{
    auto e = std::make_unique<NativeEntry>();
    e->sig = Compiler::parseDeclaration(decl, engine_.impl().outer);
    // The declared result is ignored, because a constructor always yields an instance of this
    // class.
    e->sig.result = cls_.type;
    e->host = std::move(fn);
    e->isConstructor = true;
    std::string n = lower(e->sig.name);
    // Constructors are keyed by lowercased name, so a second constructor with the same name
    // replaces the first. Constructors have no overloads.
    cls_.ctors[n] = std::move(e);
    return *this;
}

ClassBuilder& ClassBuilder::method(std::string_view decl, NativeFunction fn)
{
    auto e = std::make_unique<NativeEntry>();
    e->sig = Compiler::parseDeclaration(decl, engine_.impl().outer);
    e->host = std::move(fn);
    e->isMethod = true;
    std::string n = lower(e->sig.name);
    // Methods are appended to a per-name list, so several declarations with the same name form an
    // overload set for callNative to choose from.
    cls_.methods[n].push_back(std::move(e));
    return *this;
}

ClassBuilder& ClassBuilder::property(std::string_view decl, NativeFunction getter, NativeFunction setter)
{
    bool isProp = false, isDefault = false;
    std::vector<Param> index;
    // parseDeclaration reports through its out-parameters whether the text was a property, its
    // index parameters and the default flag.
    Signature sig = Compiler::parseDeclaration(decl, engine_.impl().outer, &isProp, &index, &isDefault);
    if (!isProp)
        throw std::invalid_argument("Property declaration expected");
    auto pi = std::make_unique<PropInfo>();
    pi->name = sig.name;
    pi->type = sig.result;
    pi->index = index;
    pi->isDefault = isDefault;
    // The accessor entries are owned by cls_.accessors, and the PropInfo keeps only the raw
    // pointers returned here.
    auto keep = [&](std::unique_ptr<NativeEntry> e) {
        const NativeEntry* p = e.get();
        cls_.accessors.push_back(std::move(e));
        return p;
    };
    if (getter) {
        auto g = std::make_unique<NativeEntry>();
        g->sig.name = sig.name;
        // The index parameters lead both accessors. For example, with Items[I: Integer]: string
        // the getter takes (I) and returns string, and the setter takes (I, Value: string).
        g->sig.params = index;
        g->sig.result = sig.result;
        g->host = std::move(getter);
        g->isMethod = true;
        pi->getter = keep(std::move(g));
    }
    if (setter) {
        auto s = std::make_unique<NativeEntry>();
        s->sig.name = sig.name;
        s->sig.params = index;
        // The setter gets the new value as its last parameter and has no result.
        s->sig.params.push_back({"Value", sig.result, ParamMode::Value});
        s->host = std::move(setter);
        s->isMethod = true;
        pi->setter = keep(std::move(s));
    }
    // If several properties are marked default, the last one registered wins.
    if (isDefault)
        cls_.defaultProp = pi.get();
    // Registering a second property with the same lowercased name replaces its PropInfo. The
    // accessor entries of the first one stay in accessors.
    cls_.props[lower(sig.name)] = std::move(pi);
    return *this;
}

} // namespace pascal
