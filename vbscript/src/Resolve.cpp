// Binds the names of a parsed program: locals and fields to slots, procedures
// and built-ins to their code, the language's constants to literals. Names
// left (named objects, implicit variables) are bound at their first use.

#include "vbscript/src/Interp.h"
#include "vbscript/src/Parser.h"

#include <set>

namespace vbscript {

namespace {

// The caller sets proc and cls before walking each body, and they decide which scopes name()
// consults. When dynamic is set, an unknown name gets no frame slot.
struct Resolver {
    Program& program;
    Proc* proc = nullptr;
    ClassDef* cls = nullptr;
    bool dynamic = false; // run-time code: the frame cannot grow, unknown names become globals

    // Looks a name up in this order: local, field, member of the class, global, procedure,
    // language constant, built-in. Whatever is still unfound is deferred.
    void name(Expr& e, bool callee)
    {
        Binding& b = e.bind;
        if (proc) {
            const auto it = proc->locals.find(e.lower);
            // Inside function f, "f(x)" calls f; a bare "f" is its result.
            const bool recursive = callee && it != proc->locals.end() && it->second == 0;
            if (it != proc->locals.end() && !recursive) {
                b.kind = Binding::Local;
                b.index = it->second;
                return;
            }
        }
        if (cls) {
            const auto f = cls->fieldIndex.find(e.lower);
            if (f != cls->fieldIndex.end()) {
                b.kind = Binding::Field;
                b.index = f->second;
                return;
            }
            // A method or property of the class binds to Me without an index; it is looked up on
            // the object when the code runs.
            if (cls->methods.count(e.lower) || cls->gets.count(e.lower) || cls->lets.count(e.lower) ||
                cls->sets.count(e.lower)) {
                b.kind = Binding::MeMember;
                return;
            }
        }
        if (const auto g = program.globals.find(e.lower); g != program.globals.end()) {
            b.kind = Binding::Global;
            b.index = g->second;
            return;
        }
        if (const auto p = program.procByName.find(e.lower); p != program.procByName.end()) {
            b.kind = Binding::Proc;
            b.proc = p->second;
            return;
        }
        // A constant rewrites the node itself into a literal, so later passes never see the name.
        if (const Variant* c = findConstant(e.lower)) {
            e.kind = EK::Literal;
            e.value = *c;
            return;
        }
        if (Builtin fn = findBuiltin(e.lower)) {
            b.kind = Binding::Builtin;
            b.fn = fn;
            return;
        }
        b.kind = Binding::Deferred;
        // The key starts with a space, which no parsed name contains, so it cannot collide with a
        // declared local. Every later use of the same name reuses the slot, and frameSize grows
        // once per name.
        if (proc && !dynamic) { // the slot an implicit local takes, should no named object have this name
            auto& implicitSlot = proc->locals[" " + e.lower];
            if (!implicitSlot)
                implicitSlot = proc->frameSize++;
            b.index = implicitSlot;
        }
    }

    // Only the callee of an Apply is walked with callee set, so the recursion rule of name()
    // applies there and not to arguments.
    void expr(Expr* e, bool callee = false)
    {
        if (!e)
            return;
        switch (e->kind) {
        case EK::Name:
            name(*e, callee);
            break;
        case EK::Apply:
            expr(e->a.get(), true);
            for (auto& a : e->args)
                expr(a.get());
            break;
        // An unknown class name leaves the binding untouched; it is resolved when New runs.
        case EK::New: {
            // A class defined later by ExecuteGlobal, or a built-in one, is found when New runs.
            const auto c = program.classByName.find(e->lower);
            if (c != program.classByName.end()) {
                e->bind.kind = Binding::Class;
                e->bind.cls = c->second;
            }
            break;
        }
        default:
            expr(e->a.get());
            expr(e->b.get());
            break;
        }
    }

    void block(Block& b)
    {
        for (auto& s : b)
            stmt(*s);
    }

    void stmt(Stmt& s)
    {
        // The target is resolved first, so the CByte check below can see whether its callee bound
        // to a built-in.
        expr(s.target.get());
        // CByte called as a statement: its Byte result is one the language cannot pass on.
        if (s.kind == SK::Call && s.target && s.target->kind == EK::Apply && s.target->a->kind == EK::Name &&
            s.target->a->bind.kind == Binding::Builtin && s.target->a->lower == "cbyte")
            s.target->a->bind.fn = findBuiltin(" cbyte statement");
        expr(s.value.get());
        expr(s.to.get());
        expr(s.step.get());
        for (auto& c : s.conds)
            expr(c.get());
        for (auto& values : s.cases)
            for (auto& v : values)
                expr(v.get());
        for (auto& d : s.dims) {
            expr(d.target.get());
            for (auto& bound : d.bounds)
                expr(bound.get());
        }
        for (auto& b : s.blocks)
            block(b);
        block(s.body);
    }
};

} // namespace

// Expects a lowercased name and tests for an exact match in the set.
bool isReservedName(std::string_view lower)
{
    static const std::set<std::string_view> words = {
        "and",    "byref", "byval",  "call", "case",     "class",   "const",  "dim",   "do",       "each",   "else",
        "elseif", "empty", "end",    "eqv",  "erase",    "exit",    "false",  "for",   "function", "get",    "if",
        "imp",    "in",    "is",     "let",  "loop",     "me",      "mod",    "new",   "next",     "not",    "nothing",
        "null",   "on",    "option", "or",   "preserve", "private", "public", "redim", "rem",      "select", "set",
        "sub",    "then",  "to",     "true", "until",    "wend",    "while",  "with",  "xor",      "goto",   "resume"};
    return words.count(lower) > 0;
}

// Resolves the main block with no proc or class, then each class's field declarations with only
// cls set, then each procedure with its owning class. r.proc stays null through the class loop
// because it is set only in the procedure loop.
void resolveProgram(Program& program)
{
    Resolver r {program};
    r.block(program.main);
    for (auto& c : program.classes) {
        r.cls = c.get();
        r.block(c->fieldDims);
    }
    for (auto& p : program.procs) {
        r.proc = p.get();
        r.cls = p->owner;
        r.block(p->body);
    }
}

// The fragment's own statements and expression are resolved as dynamic in the given scope, so
// unknown names take no frame slot there. Procedures and classes the fragment added, from the
// given indexes on, are then resolved like compiled code and may grow their frames.
void resolveFragment(Program& program, Block& main, Expr* expression, Proc* scope, size_t firstProc, size_t firstClass)
{
    Resolver r {program};
    r.dynamic = true;
    r.proc = scope;
    r.cls = scope ? scope->owner : nullptr;
    r.block(main);
    r.expr(expression);
    r.dynamic = false;
    for (size_t i = firstClass; i < program.classes.size(); ++i) {
        r.proc = nullptr;
        r.cls = program.classes[i].get();
        r.block(r.cls->fieldDims);
    }
    for (size_t i = firstProc; i < program.procs.size(); ++i) {
        r.proc = program.procs[i].get();
        r.cls = r.proc->owner;
        r.block(r.proc->body);
    }
}

} // namespace vbscript
