// The embedding interface (pascal/Engine.h): script text, compilation with
// the compile event, Execute and ExecuteFunction, natives and registered
// variables, errors and Stop.

#include "pascal/src/EngineImpl.h"

#include "pascal/rtl/StrRoutines.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace pascal {

// The standard types are registered before the outer scopes are wired, because registerStdRoutines
// gets outer and resolves its types through it.
Engine::Impl::Impl()
{
    registerStdTypes(system, sysTypes, std);
    outer.host = &host;
    outer.system = &system;
    outer.types = &std;
    registerStdRoutines(system, outer, stdNatives);
}

// The VM is loaded with a pointer to the program, so it is released first, and both are freed
// under the engine's heap account.
Engine::Impl::~Impl()
{
    HeapScope scope(account);
    vm.reset();
    prog.reset();
}

// The registeringStd flag is set only while the standard classes register. TObject's type is
// copied into the standard types once the classes exist, and the VM is created last because it
// takes the class table.
Engine::Engine() : impl_(std::make_unique<Impl>())
{
    impl_->registeringStd = true;
    registerStdClasses(*this, impl_->outer, impl_->stdClasses);
    impl_->registeringStd = false;
    impl_->std.tobject = impl_->stdClasses.tobject->type;
    impl_->vm = std::make_unique<VM>(*this, impl_->stdClasses);
}

Engine::~Engine() = default;

void Engine::SetScript(std::vector<std::string> lines)
{
    impl_->lines = std::move(lines);
}
const std::vector<std::string>& Engine::Script() const
{
    return impl_->lines;
}
EngineOptions& Engine::Options()
{
    return impl_->options;
}
const std::vector<CompilerMessage>& Engine::CompilerMessages() const
{
    return impl_->messages;
}
bool Engine::HasRuntimeError() const
{
    return impl_->hasError;
}
const RuntimeErrorInfo& Engine::ExecError() const
{
    return impl_->error;
}
static RuntimeErrorInfo stoppedInfo()
{
    RuntimeErrorInfo info;
    info.text = "Script stopped";
    return info;
}

void Engine::Stop()
{
    impl_->vm->stopFlag.store(true, std::memory_order_relaxed);
}
// halted stays set after the run ends, so beginRun refuses every later run until Resume clears it;
// Stop affects only the current run.
void Engine::Halt()
{
    impl_->vm->halted.store(true);
    impl_->vm->stopFlag.store(true);
}
void Engine::Resume()
{
    impl_->vm->halted.store(false);
}
bool Engine::Impl::beginRun()
{
    // Clears an earlier run's stop. The halt is read after the clear, so a
    // Halt from another thread either sees the clear or is seen here.
    vm->stopFlag.store(false);
    if (!vm->halted.load())
        return true;
    // A halted engine keeps the stop raised and reports "Script stopped" instead of starting.
    vm->stopFlag.store(true);
    error = stoppedInfo();
    hasError = true;
    return false;
}
void Engine::EventsProcessed()
{
    impl_->vm->yieldFlag.store(false, std::memory_order_relaxed);
}
bool Engine::Compiled() const
{
    return impl_->prog != nullptr;
}
bool Engine::Running() const
{
    return impl_->vm->activeRuns() > 0;
}
bool Engine::Stopping() const
{
    return Running() && impl_->vm->stopFlag.load(std::memory_order_relaxed);
}

// Compile rebuilds the host scope from classScope before raising the compile event, so natives
// exist only for the compile that added them. Parse errors become invalid_argument naming the
// declaration; the symbol holds a raw pointer to the entry, which hostNatives owns.
void Engine::AddFunction(NativeFunction fn, std::string_view declaration)
{
    Impl& d = *impl_;
    if (!d.inCompileEvent)
        throw std::logic_error("AddFunction is allowed only from the compile event");
    auto e = std::make_unique<NativeEntry>();
    try {
        e->sig = Compiler::parseDeclaration(declaration, d.outer);
    } catch (const CompileError& err) {
        throw std::invalid_argument("Invalid declaration '" + std::string(declaration) + "': " + err.text);
    } catch (const LexError& err) {
        throw std::invalid_argument("Invalid declaration '" + std::string(declaration) + "': " + err.text);
    }
    e->host = std::move(fn);
    Symbol& s = d.host[lower(e->sig.name)];
    s.kind = Symbol::Kind::Natives;
    s.natives.clear(); // the latest declaration of a name wins
    s.natives.push_back(e.get());
    s.type = e->sig.result;
    d.hostNatives.push_back(std::move(e));
}

void Engine::AddRegisteredVariable(std::string_view name, std::string_view typeName)
{
    Impl& d = *impl_;
    if (!d.inCompileEvent)
        throw std::logic_error("AddRegisteredVariable is allowed only from the compile event");
    // The class scope is searched before the system scope, and only type symbols count; the pair
    // is handed to the compiler as a host variable on the next Compile.
    std::string tl = lower(typeName);
    Type* t = nullptr;
    for (const Scope* s : {&d.classScope, &d.system}) {
        auto it = s->find(tl);
        if (it != s->end() && it->second.kind == Symbol::Kind::Type) {
            t = it->second.type;
            break;
        }
    }
    if (!t)
        throw std::invalid_argument("Unknown type '" + std::string(typeName) + "'");
    d.regVars.emplace_back(std::string(name), t);
}

// Binds the first global of that name that has a class type, returning false when nothing is
// compiled or no such global exists. The new box is stored before the old one is released; a null
// obj leaves the variable nil.
bool Engine::SetVarToInstance(std::string_view name, Object* obj)
{
    Impl& d = *impl_;
    HeapScope scope(d.account);
    if (!d.prog)
        return false;
    std::string l = lower(name);
    for (const VarInfo& v : d.prog->globals) {
        if (lower(v.name) != l || v.type->kind != TypeKind::Class)
            continue;
        Value& slot = d.vm->globals()[v.slot];
        RcObj* old = slot.p;
        slot.p = nullptr;
        if (obj)
            slot.p = newObjBox(obj, v.type->cls, false, true);
        decRef(old);
        return true;
    }
    return false;
}

// Reads in binary mode; false on a failed open or a read error.
static bool readFileText(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Offsets of each line in the text joined with '\n', one byte added per line. For lines "ab" and
// "c" this gives 0 and 3; an empty script gives a single 0.
static std::vector<int> computeLineStarts(const std::vector<std::string>& lines)
{
    std::vector<int> starts;
    int pos = 0;
    for (const auto& l : lines) {
        starts.push_back(pos);
        pos += int(l.size()) + 1;
    }
    if (starts.empty())
        starts.push_back(0);
    return starts;
}

bool Engine::Compile()
{
    Impl& d = *impl_;
    if (Running())
        throw std::logic_error("Compile while the script is running");
    HeapScope scope(d.account);
    d.account.limit = d.options.memoryLimit;
    d.messages.clear();
    d.hasError = false;
    d.error = {};
    d.vm->unload();
    d.prog.reset();
    // Drops the natives and variables added by the previous compile event; hostNatives is cleared
    // with them because the host symbols point into it.
    d.host = d.classScope;
    d.hostNatives.clear();
    d.regVars.clear();
    // The flag is cleared on every exit from the handler, so AddFunction and AddRegisteredVariable
    // throw outside it.
    if (OnCompile) {
        d.inCompileEvent = true;
        try {
            OnCompile(*this);
        } catch (...) {
            d.inCompileEvent = false;
            throw;
        }
        d.inCompileEvent = false;
    }
    std::string src;
    size_t total = 0;
    for (const auto& l : d.lines)
        total += l.size() + 1;
    src.reserve(total);
    for (size_t i = 0; i < d.lines.size(); ++i) {
        if (i)
            src += '\n';
        src += d.lines[i];
    }
    // a UTF-8 byte order mark is blank space for the compiler
    if (src.compare(0, 3, "\xEF\xBB\xBF") == 0)
        src.replace(0, 3, "   ");
    SourceMap& map = d.vm->sourceMap;
    // Starts the source map with only the main file; the preprocessor adds included files and
    // segments, and place later maps positions through it.
    map.files.assign(1, SourceFile {d.options.mainFileName, std::string(), computeLineStarts(d.lines)});
    map.segments.clear();
    auto prog = std::make_unique<Program>();
    // Records an error message and returns false, so each failure path can return it directly.
    auto fail = [&](const std::string& text, int pos) {
        CompilerMessage m;
        m.kind = CompilerMessage::Kind::Error;
        m.text = text;
        d.place(pos, m);
        d.messages.push_back(std::move(m));
        return false;
    };
    if (d.options.preprocess) {
        try {
            src = preprocess(src, d.options.mainFileName, d.options.includeDir,
                             d.options.readInclude ? d.options.readInclude : IncludeReader(readFileText), map);
        } catch (const PreprocessError& e) {
            CompilerMessage m;
            m.text = e.text;
            m.pos = e.pos;
            m.file = map.files[size_t(e.file)].name;
            map.rowCol(e.file, e.pos, m.row, m.col);
            d.messages.push_back(std::move(m));
            return false;
        }
    }
    try {
        Compiler c(src, d.outer, *prog, d.options.lineEvents);
        // Host variables are added before compileProgram so that the script can refer to them.
        c.addHostVariables(d.regVars);
        c.compileProgram();
        // Hints are kept only when compilation succeeds, since an exception skips this loop.
        for (auto& h : c.hints) {
            CompilerMessage m = h;
            d.place(m.pos, m);
            d.messages.push_back(std::move(m));
        }
    } catch (const CompileError& e) {
        return fail(e.text, e.pos);
    } catch (const LexError& e) {
        return fail(e.text, e.pos);
    } catch (const std::bad_alloc& e) {
        return fail(outOfMemoryText(e), 0);
    }
    // If loading the globals runs out of memory, the VM and program are both dropped, so
    // Compiled() reports false.
    d.prog = std::move(prog);
    try {
        // the globals: records and static arrays are made here
        d.vm->load(d.prog.get());
    } catch (const std::bad_alloc& e) {
        d.vm->unload();
        d.prog.reset();
        return fail(outOfMemoryText(e), 0);
    }
    return true;
}

// Turns a position in the preprocessed text into a file, position, row and column through the VM's
// source map.
void Engine::Impl::place(int pos, CompilerMessage& m) const
{
    int file = 0;
    vm->place(pos, file, m.pos, m.row, m.col);
    m.file = vm->sourceMap.files[size_t(file)].name;
}

bool Engine::Execute()
{
    Impl& d = *impl_;
    if (!d.prog)
        return false;
    if (d.vm->activeRuns() > 0) {
        // the globals belong to the run in progress
        d.error = {};
        d.error.text = "The script is already running";
        d.hasError = true;
        return false;
    }
    HeapScope scope(d.account);
    d.account.limit = d.options.memoryLimit;
    d.hasError = false;
    d.error = {};
    if (!d.beginRun())
        return false;
    try {
        // Each run starts from freshly made globals, after the earlier run's stop is cleared.
        d.vm->resetGlobals();
    } catch (const std::bad_alloc& e) {
        d.error = {};
        d.error.text = outOfMemoryText(e);
        d.hasError = true;
        return false;
    }
    if (OnExecute)
        OnExecute(*this);
    try {
        d.vm->runMain();
        // A nested call that failed while the main block waited was that call's
        // error, reported to its caller; the run itself ended well.
        d.hasError = false;
        d.error = {};
    } catch (const Uncaught& u) {
        d.error = d.vm->errorInfo(u.box);
        decRef(u.box);
        d.hasError = true;
    } catch (const Aborted&) {
        d.error = stoppedInfo();
        d.hasError = true;
        // When a run is still active, OnAfterExecute is called and the abort is rethrown to that
        // run; otherwise it is reported as "Script stopped" and false is returned.
        if (d.vm->activeRuns() > 0) {
            if (OnAfterExecute)
                OnAfterExecute(*this);
            throw;
        }
    }
    if (OnAfterExecute)
        OnAfterExecute(*this);
    return !d.hasError;
}

// Matches without regard to case, and routine 0 is never found by name.
bool Engine::HasFunction(std::string_view name) const
{
    const Impl& d = *impl_;
    if (!d.prog)
        return false;
    const std::string l = lower(name);
    for (const auto& fp : d.prog->funcs)
        if (fp->index != 0 && lower(fp->name) == l)
            return true;
    return false;
}

ScriptValue Engine::ExecuteFunction(const std::vector<ScriptValue>& args, std::string_view name)
{
    Impl& d = *impl_;
    // Records the error and throws ScriptError; the ScriptValue return type only lets callers
    // write return fail(...).
    auto fail = [&](const std::string& text) -> ScriptValue {
        RuntimeErrorInfo info;
        info.text = text;
        d.error = info;
        d.hasError = true;
        throw ScriptError(info);
    };
    if (!d.prog)
        return fail("Unknown Procedure");
    std::string l = lower(name);
    const Function* f = nullptr;
    for (auto& fp : d.prog->funcs)
        if (fp->index != 0 && lower(fp->name) == l) {
            f = fp.get();
            break;
        }
    if (!f)
        return fail("Unknown Procedure");
    // The argument count must equal the parameter count exactly.
    if (args.size() > f->sig.params.size())
        return fail("Too many parameters");
    if (args.size() < f->sig.params.size())
        return fail("Not enough parameters");
    // Only an outermost call clears the stop and sets the memory limit; a call made while a run is
    // active leaves that run's state alone.
    if (d.vm->activeRuns() == 0) {
        d.hasError = false;
        if (!d.beginRun())
            throw ScriptError(d.error);
    }
    HeapScope scope(d.account);
    if (d.vm->activeRuns() == 0)
        d.account.limit = d.options.memoryLimit;
    std::vector<Value> vals(args.size());
    std::vector<uint8_t> owned(args.size(), 0);
    std::vector<Value> scratch(args.size());
    for (size_t k = 0; k < args.size(); ++k) {
        const Param& p = f->sig.params[k];
        const ScriptValue& a = args[k];
        Value v;
        v.i = 0;
        Type* t = p.type;
        // A string parameter takes a String as is, an Integer as decimal text, a Boolean as True
        // or False, and any other kind through asString.
        if (t->isString()) {
            std::string s = a.kind() == ScriptValue::Kind::String    ? a.asString()
                            : a.kind() == ScriptValue::Kind::Integer ? std::to_string(a.asInteger())
                            : a.kind() == ScriptValue::Kind::Boolean ? (a.asBoolean() ? "True" : "False")
                                                                     : a.asString();
            try {
                v.p = makeStr(s);
            } catch (const std::bad_alloc& e) {
                // Releases the strings already made for earlier arguments: owned by-value ones,
                // and managed by-reference ones held in scratch.
                for (size_t j = 0; j < k; ++j) {
                    if (owned[j])
                        decRef(vals[j].p);
                    else if (f->sig.params[j].byRef() && f->sig.params[j].type->managed())
                        decRef(scratch[j].p);
                }
                return fail(outOfMemoryText(e));
            }
        } else if (t->isReal()) {
            v.d = a.asReal();
        } else if (t->isOrdinal()) {
            v.i = t->isBool() ? a.asBoolean() : a.asInteger();
        } else if (!t->managed()) {
            // Other unmanaged types are passed as zero, and managed non-string types stay nil.
            v.i = 0;
        }
        // A by-reference argument lives in scratch and the call gets a pointer to it; only managed
        // by-value arguments are marked owned, for callFunction to take over.
        if (p.byRef()) {
            scratch[k] = v;
            vals[k].ref = &scratch[k];
            owned[k] = 0;
        } else {
            vals[k] = v;
            owned[k] = t->managed();
        }
    }

    ScriptValue result;
    // Releases managed by-reference scratch values after the call on every path, including the
    // rethrowing ones.
    auto releaseScratch = [&] {
        for (size_t k = 0; k < args.size(); ++k)
            if (f->sig.params[k].byRef() && f->sig.params[k].type->managed())
                decRef(scratch[k].p);
    };
    try {
        Value r = d.vm->callFunction(f, vals, owned);
        Type* rt = f->sig.result;
        // A result of another type leaves a default ScriptValue, and a managed result is released
        // once converted.
        if (rt) {
            if (rt->isString())
                result = ScriptValue::string(toStd(r.p));
            else if (rt->isReal())
                result = ScriptValue::real(r.d);
            else if (rt->isBool())
                result = ScriptValue::boolean(r.i != 0);
            else if (rt->isOrdinal())
                result = ScriptValue::integer(r.i);
            if (rt->managed())
                decRef(r.p);
        }
    } catch (const Uncaught& u) {
        releaseScratch();
        d.error = d.vm->errorInfo(u.box);
        decRef(u.box);
        d.hasError = true;
        throw ScriptError(d.error);
    } catch (const Aborted&) {
        releaseScratch();
        d.error = stoppedInfo();
        d.hasError = true;
        if (d.vm->activeRuns() > 0)
            throw;
        throw ScriptError(d.error);
    }
    releaseScratch();
    return result;
}

} // namespace pascal
