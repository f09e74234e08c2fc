// Code at run time: Execute, ExecuteGlobal and Eval compile their text into the
// running program (once per text and scope); GetRef makes a procedure callable
// through a variable.

#include "vbscript/src/Builtins.h"
#include "vbscript/src/Parser.h"
#include "vbscript/src/Stack.h"

namespace vbscript {

namespace {

// An error inside the text is reported at the statement that ran it; one
// that keeps the text from compiling is a syntax error there.
template <class F> auto atCaller(F&& f)
{
    try {
        return f();
    } catch (ScriptError& e) {
        e.line = e.column = 0;
        if (e.compilation) {
            e.number = 1002;
            e.description = errorDescription(1002);
            e.name.clear();
        }
        throw;
    }
}

// Code run by Execute, ExecuteGlobal or Eval nests as a call does: it counts
// towards the call depth ("Out of stack space", 28).
struct Nesting {
    Interp& in;
    explicit Nesting(Interp& i) : in(i)
    {
        if (in.depth >= in.control.maxDepth || stackNearlyFull())
            raise(28);
        ++in.depth;
    }
    ~Nesting() { --in.depth; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
};

// The text of code to run: a string, nothing else.
std::string codeArg(Args& a)
{
    arity(a, 1, 1);
    if (!a[0].isString())
        raise(13);
    return a[0].str();
}

Block& fragment(Interp& in, const std::string& code, Proc* scope)
{
    Block*& cached = in.program.fragmentCache[{scope, code}];
    if (!cached) {
        try {
            cached = compileFragment(in.program, code, scope);
        } catch (...) {
            in.program.fragmentCache.erase({scope, code});
            throw;
        }
    }
    in.syncGlobals();
    return *cached;
}

Variant execute(Interp& in, Args& a)
{
    const std::string code = codeArg(a);
    return atCaller([&] {
        Nesting nest(in);
        in.runFragment(fragment(in, code, in.frame ? in.frame->proc : nullptr));
        return Variant();
    });
}

Variant executeGlobal(Interp& in, Args& a)
{
    const std::string code = codeArg(a);
    return atCaller([&] {
        Nesting nest(in);
        in.runGlobal(fragment(in, code, nullptr));
        return Variant();
    });
}

Variant evaluate(Interp& in, Args& a)
{
    const std::string code = codeArg(a);
    Proc* scope = in.frame ? in.frame->proc : nullptr;
    return atCaller([&] {
        Expr*& cached = in.program.expressionCache[{scope, code}];
        if (!cached) {
            try {
                cached = compileExpression(in.program, code, scope);
            } catch (...) {
                in.program.expressionCache.erase({scope, code});
                throw;
            }
        }
        Nesting nest(in);
        return in.evalCode(*cached, *in.frame);
    });
}

// What GetRef returns: calling it (its default member) calls the procedure.
class ProcRef : public Object {
public:
    ProcRef(Interp& in, Proc& p) : interp(in), proc(p) { }
    std::string typeName() const override { return "Object"; }
    bool call(std::string_view name, Args& args, Variant& result) override
    {
        if (!name.empty())
            return false;
        result = interp.callWithValues(proc, args, nullptr);
        return true;
    }
    Interp& interp;
    Proc& proc;
};

Variant getRef(Interp& in, Args& a)
{
    arity(a, 1, 1);
    const std::string name = a[0].toString();
    const auto p = in.program.procByName.find(lowerCase(name));
    if (p == in.program.procByName.end())
        raise(5, name);
    return Variant::object(std::make_shared<ProcRef>(in, *p->second));
}

} // namespace

void addDynamicBuiltins(BuiltinTable& t)
{
    t["execute"] = execute;
    t["executeglobal"] = executeGlobal;
    t["eval"] = evaluate;
    t["getref"] = getRef;
}

} // namespace vbscript
