// The compiler's program level: the program and its declarations, types,
// routine headers and bodies, symbols, frame slots, and the declaration
// texts of native routines.

#include "pascal/src/Compiler.h"

#include <algorithm>
#include <functional>

namespace pascal {

// The whole source is tokenized up front; parsing then moves p_ through toks_.
Compiler::Compiler(std::string_view source, const OuterScopes& outer, Program& prog, bool lineEvents)
    : outer_(outer), prog_(prog), T_(*outer.types), lineEvents_(lineEvents)
{
    toks_ = tokenize(source);
}

void Compiler::expect(Tok t)
{
    if (!accept(t))
        error(std::string(tokName(t)) + " expected but " + tokName(cur().kind) + " found");
}

std::string Compiler::ident()
{
    if (!is(Tok::Ident))
        error(std::string("Identifier expected but ") + tokName(cur().kind) + " found");
    // Returns the identifier text as written and consumes it; callers lowercase it for lookup.
    return toks_[p_++].text;
}

void Compiler::error(const std::string& text) const
{
    throw CompileError {text, cur().pos};
}
void Compiler::errorAt(const std::string& text, int pos) const
{
    throw CompileError {text, pos};
}

// Search order is routine locals (only inside a routine), program globals, host variables, the
// outer host scope and the system scope, so inner names shadow outer ones. lname must already be
// lowercased.
const Symbol* Compiler::lookup(const std::string& lname) const
{
    if (inRoutine_) {
        auto it = locals_.find(lname);
        if (it != locals_.end())
            return &it->second;
    }
    auto it = globals_.find(lname);
    if (it != globals_.end())
        return &it->second;
    it = hostVars_.find(lname);
    if (it != hostVars_.end())
        return &it->second;
    it = outer_.host->find(lname);
    if (it != outer_.host->end())
        return &it->second;
    it = outer_.system->find(lname);
    if (it != outer_.system->end())
        return &it->second;
    return nullptr;
}

// Keys are lowercased, so duplicates are found regardless of case. The reference points into the
// map entry that was just inserted.
Symbol& Compiler::declare(const std::string& name, Symbol s, int pos)
{
    Scope& sc = inRoutine_ ? locals_ : globals_;
    std::string l = lower(name);
    if (sc.count(l))
        errorAt("Duplicate identifier '" + name + "'", pos);
    return sc.emplace(l, std::move(s)).first->second;
}

// slotKind_ holds 0 for a free slot, 1 for a plain slot and 2 for a managed one; the vector grows
// on demand.
void Compiler::markSlot(int slot, bool managed)
{
    if (slot >= int(slotKind_.size()))
        slotKind_.resize(size_t(slot) + 1, 0);
    slotKind_[size_t(slot)] = managed ? 2 : 1;
}

// Reuses the first slot at or above tempTop_ that is free or already of the wanted kind, so plain
// and managed values never share a slot. E.g. kinds [1,1,2], tempTop_ 1, managed wanted: slot 1 is
// skipped, slot 2 is returned and tempTop_ becomes 3.
int Compiler::allocTemp(bool managed)
{
    int8_t want = managed ? 2 : 1;
    int s = tempTop_;
    while (s < int(slotKind_.size()) && slotKind_[size_t(s)] != 0 && slotKind_[size_t(s)] != want)
        ++s;
    markSlot(s, managed);
    tempTop_ = s + 1;
    return s;
}

// Finds the lowest base at or above tempTop_ where every slot of the run is free or already of the
// kind given for that position, then claims the whole run.
int Compiler::allocArea(const std::vector<bool>& kinds)
{
    int b = tempTop_;
    for (;; ++b) {
        bool ok = true;
        for (size_t i = 0; i < kinds.size() && ok; ++i) {
            size_t s = size_t(b) + i;
            if (s < slotKind_.size() && slotKind_[s] != 0 && slotKind_[s] != (kinds[i] ? 2 : 1))
                ok = false;
        }
        if (ok)
            break;
    }
    for (size_t i = 0; i < kinds.size(); ++i)
        markSlot(b + int(i), kinds[i]);
    tempTop_ = b + int(kinds.size());
    return b;
}

// Starts at fixedTop_ and skips any slot already in use, then raises tempTop_ so later temps sit
// above this local.
int Compiler::newLocal(Type* t, const std::string& name, bool byRef)
{
    int slot = fixedTop_;
    // locals never share a slot with temps: temps start above them
    while (slot < int(slotKind_.size()) && slotKind_[size_t(slot)] != 0)
        ++slot;
    // By-reference slots hold a reference, not the value, so they are never managed.
    bool managed = !byRef && isManaged(t);
    markSlot(slot, managed);
    fixedTop_ = slot + 1;
    tempTop_ = std::max(tempTop_, fixedTop_);
    // Records and static arrays get a block allocated at function entry; dynamic arrays and sets
    // are excluded even when they have a block type.
    if (!byRef && t->bt && t->kind != TypeKind::DynArray && t->kind != TypeKind::Set) {
        fn_->initBlocks.emplace_back(slot, t->bt);
        fn_->blockBytes += blockBytes(t->bt);
    }
    fn_->vars.push_back({name, t, slot, byRef});
    return slot;
}

// Global numbers are handed out in order; compileProgram later maps each one onto the same slot in
// main's frame.
int Compiler::newGlobal(Type* t, const std::string& name)
{
    int g = prog_.nglobals++;
    if (isManaged(t))
        prog_.globalManaged.push_back(g);
    if (t->bt && t->kind != TypeKind::DynArray && t->kind != TypeKind::Set)
        prog_.globalInit.emplace_back(g, t->bt);
    prog_.globals.push_back({name, t, g, false});
    return g;
}

// Must run before a body is compiled: it clears the slot map and all loop, exception, exit and
// with bookkeeping left by the previous function.
void Compiler::beginFunction(Function* f)
{
    fn_ = f;
    slotKind_.clear();
    fixedTop_ = tempTop_ = 0;
    loops_.clear();
    finallies_.clear();
    excepts_.clear();
    exitJumps_.clear();
    withs_.clear();
}

void Compiler::endFunction()
{
    // Every exit jump lands on the final RET.
    patchJumps(exitJumps_, here());
    emit(OP_RET);
    Function* f = fn_;
    // A jump whose target is a RET is replaced by the RET itself.
    for (Ins& i : f->code)
        if (i.op == OP_JMP && i.a >= 0 && i.a < int(f->code.size()) && f->code[size_t(i.a)].op == OP_RET)
            i = Ins {OP_RET, 0, 0, 0};
    // In main the first nglobals slots are the globals, which are not listed as main's own managed
    // slots.
    int firstOwned = f->index == 0 ? prog_.nglobals : 0;
    // The frame covers every marked slot and is never smaller than one slot.
    f->frameSize = std::max<int>({int(slotKind_.size()), fixedTop_, 1});
    f->managedSlots.clear();
    for (int s = firstOwned; s < int(slotKind_.size()); ++s)
        if (slotKind_[size_t(s)] == 2)
            f->managedSlots.push_back(s);
    // managed slots must start empty; declared variables start at zero as in the
    // original engine (temps need not)
    f->entryZero.clear();
    // Slots below zeroFrom (Result and parameters, or globals in main) are filled before the body
    // runs and are left out; the sort and unique drop duplicates between the two lists.
    for (int s : f->managedSlots)
        if (s >= f->zeroFrom)
            f->entryZero.push_back(s);
    for (const VarInfo& v : f->vars)
        if (v.slot >= f->zeroFrom && slotKind_[size_t(v.slot)] == 1)
            f->entryZero.push_back(v.slot);
    std::sort(f->entryZero.begin(), f->entryZero.end());
    f->entryZero.erase(std::unique(f->entryZero.begin(), f->entryZero.end()), f->entryZero.end());
    f->defined = true;
}

void Compiler::compileProgram()
{
    // Main is pushed first so it always has index 0 and routines get 1 upward.
    auto mainFn = std::make_unique<Function>();
    mainFn->name = "main";
    mainFn->index = 0;
    prog_.funcs.push_back(std::move(mainFn));
    // Declarations may emit code (constant expressions, typed initializers); the scratch function
    // absorbs it before main's body starts.
    Function scratch;
    fn_ = &scratch;

    // The program name and any parameter list are parsed and discarded.
    if (accept(Tok::Program)) {
        ident();
        if (accept(Tok::LParen)) {
            do
                ident();
            while (accept(Tok::Comma));
            expect(Tok::RParen);
        }
        expect(Tok::Semi);
    }
    // Unit names may be dotted and may carry an 'in' file string; all of it is ignored.
    if (accept(Tok::Uses)) {
        do {
            ident();
            while (accept(Tok::Dot))
                ident();
            if (accept(Tok::In))
                expect(Tok::StrLit);
        } while (accept(Tok::Comma));
        expect(Tok::Semi);
    }
    declarations(true);
    checkForwards();

    Function* mainF = prog_.funcs[0].get();
    int mainPos = cur().pos;
    if (!is(Tok::Begin))
        error(std::string("'begin' expected but ") + tokName(cur().kind) + " found");
    beginFunction(mainF);
    mainF->declPos = mainPos;
    // Globals occupy main's lowest slots, marked plain or managed to match their types, so temps
    // and locals start above them.
    for (int g = 0; g < prog_.nglobals; ++g)
        markSlot(g, false);
    for (int g : prog_.globalManaged)
        markSlot(g, true);
    fixedTop_ = tempTop_ = prog_.nglobals;
    mainF->zeroFrom = prog_.nglobals;
    expect(Tok::Begin);
    // Semicolons separate statements; a missing one ends the list and the expect below reports
    // what was found.
    while (!is(Tok::End_)) {
        statement();
        if (!accept(Tok::Semi))
            break;
    }
    expect(Tok::End_);
    // The final dot is checked but not consumed.
    if (!is(Tok::Dot))
        error(std::string("'.' expected but ") + tokName(cur().kind) + " found");
    endFunction();
    // Unused globals are reported only after main's body, so uses inside main count.
    hintUnused(globals_, "");
    // Globals join main's variable list after endFunction, so they stay out of entryZero.
    for (auto& v : prog_.globals)
        mainF->vars.push_back(v);
}

void Compiler::addHostVariables(const std::vector<std::pair<std::string, Type*>>& vars)
{
    // Host variables become globals but live in hostVars_, so a program global of the same name
    // shadows them in lookup.
    for (const auto& [name, t] : vars) {
        Symbol s {Symbol::Kind::Var};
        s.type = t;
        s.storage = Symbol::Storage::Global;
        s.slot = newGlobal(t, name);
        hostVars_[lower(name)] = s;
    }
}

void Compiler::checkForwards()
{
    // Index 0 is main, which is defined after this check runs.
    for (auto& f : prog_.funcs)
        if (f->index != 0 && !f->defined)
            errorAt("Unsatisfied forward or external declaration: '" + f->name + "'", f->declPos);
}

void Compiler::declarations(bool global)
{
    // Sections may repeat in any order. Routines are parsed only at global level; inside a routine
    // a routine keyword ends the loop and the caller then expects 'begin'.
    while (true) {
        if (is(Tok::Const))
            constSection(global);
        else if (is(Tok::Type))
            typeSection(global);
        else if (is(Tok::Var))
            varSection(global);
        else if (global && is(Tok::Procedure)) {
            ++p_;
            routine(false);
        } else if (global && is(Tok::Function)) {
            ++p_;
            routine(true);
        } else
            break;
    }
}

void Compiler::constSection(bool global)
{
    expect(Tok::Const);
    // A name with a type becomes an initialized global; one without becomes a compile-time
    // constant. The loop continues while the next token is an identifier.
    do {
        int pos = cur().pos;
        std::string name = ident();
        if (accept(Tok::Colon)) {
            Type* t = parseType();
            expect(Tok::Eq);
            typedConstInit(t);
            Symbol s {Symbol::Kind::Var};
            s.type = t;
            s.storage = Symbol::Storage::Global;
            s.slot = newGlobal(t, name);
            // back() is the entry typedConstInit just pushed, which still has slot -1.
            prog_.globalConsts.back().slot = s.slot;
            declare(name, std::move(s), pos);
        } else {
            expect(Tok::Eq);
            Type* t = nullptr;
            ConstVal v = constExpr(t);
            Symbol s {Symbol::Kind::Const};
            s.type = t;
            s.cv = std::move(v);
            declare(name, std::move(s), pos);
        }
        expect(Tok::Semi);
    } while (is(Tok::Ident));
    (void)global;
}

// The value goes to globalConsts with slot -1; the caller sets the slot.
void Compiler::typedConstInit(Type* t)
{
    // Recursive through std::function so nested arrays and records reuse it; depth_ shares the 400
    // limit with parseType.
    std::function<ConstVal(Type*)> value = [&](Type* ty) -> ConstVal {
        if (++depth_ > 400)
            error("Expression or statement nested too deeply");
        struct Leave {
            int& d;
            ~Leave() { --d; }
        } leave {depth_};
        if (ty->kind == TypeKind::StaticArray) {
            ConstVal cv;
            expect(Tok::LParen);
            // A static array needs exactly hi - lo + 1 values, e.g. three for array[1..3].
            for (int64_t i = ty->lo; i <= ty->hi; ++i) {
                cv.elems.push_back(value(ty->elem));
                if (i < ty->hi)
                    expect(Tok::Comma);
            }
            expect(Tok::RParen);
            return cv;
        }
        if (ty->kind == TypeKind::Record) {
            ConstVal cv;
            cv.elems.resize(ty->fields.size());
            expect(Tok::LParen);
            // Fields are named, may come in any order and may be omitted, leaving a default
            // ConstVal at that field's slot; a trailing semicolon is accepted.
            while (!is(Tok::RParen)) {
                int pos = cur().pos;
                const Field* f = ty->field(lower(ident()));
                if (!f)
                    errorAt("Unknown record field", pos);
                expect(Tok::Colon);
                cv.elems[size_t(f->slot)] = value(f->type);
                if (!accept(Tok::Semi))
                    break;
            }
            expect(Tok::RParen);
            return cv;
        }
        int pos = cur().pos;
        Type* vt = nullptr;
        ConstVal v = constExpr(vt);
        Operand o = constOp(vt, v);
        // Scalars go through the normal conversion, which must still yield a constant, e.g. an
        // integer into a real field.
        Operand c = convert(o, ty, pos);
        if (c.k != Operand::K::Const)
            errorAt("Constant expression expected", pos);
        return c.cv;
    };
    prog_.globalConsts.push_back({-1, t, value(t)});
}

void Compiler::hintUnused(const Scope& scope, const std::string& where)
{
    std::vector<std::pair<int, std::string>> found;
    // Only variables that recorded a declaration position and were never marked used are reported,
    // sorted by position so hints follow source order.
    for (const auto& [name, sym] : scope)
        if (sym.kind == Symbol::Kind::Var && sym.declPos >= 0 && !sym.used)
            found.emplace_back(sym.declPos, name);
    std::sort(found.begin(), found.end());
    for (const auto& [pos, name] : found) {
        // report the name as written
        std::string shown = name;
        // Scope keys are lowercased, so the spelling is recovered from the token at that position;
        // toks_ is in source order, which the binary search relies on.
        auto t = std::lower_bound(toks_.begin(), toks_.end(), pos, [](const Token& k, int p) { return k.pos < p; });
        if (t != toks_.end() && t->pos == pos)
            shown = t->text;
        CompilerMessage m;
        m.kind = CompilerMessage::Kind::Hint;
        m.text = "Variable '" + shown + "' is declared but never used" +
                 (where.empty() ? std::string() : " in '" + where + "'");
        m.pos = pos;
        hints.push_back(std::move(m));
    }
}

ConstVal Compiler::constExpr(Type*& type)
{
    // Any code and temps emitted while parsing go to a scratch function, and the slot state is
    // restored afterwards, so evaluating a constant leaves the current frame untouched.
    int pos = cur().pos;
    Function scratch;
    Function* saved = fn_;
    auto savedKinds = slotKind_;
    int st = tempTop_, sf = fixedTop_;
    fn_ = &scratch;
    Operand o = expr();
    fn_ = saved;
    slotKind_ = savedKinds;
    tempTop_ = st;
    fixedTop_ = sf;
    if (o.k != Operand::K::Const)
        errorAt("Constant expression expected", pos);
    type = o.type;
    return o.cv;
}

void Compiler::typeSection(bool)
{
    expect(Tok::Type);
    do {
        int pos = cur().pos;
        std::string name = ident();
        expect(Tok::Eq);
        // Passing the name lets the new type carry the declared name instead of a generated one.
        Type* t = parseType(name);
        Symbol s {Symbol::Kind::Type};
        s.type = t;
        declare(name, std::move(s), pos);
        expect(Tok::Semi);
    } while (is(Tok::Ident));
}

void Compiler::varSection(bool global)
{
    expect(Tok::Var);
    do {
        std::vector<std::pair<std::string, int>> names;
        do {
            int pos = cur().pos;
            names.emplace_back(ident(), pos);
        } while (accept(Tok::Comma));
        expect(Tok::Colon);
        Type* t = parseType();
        bool hasInit = false;
        if (accept(Tok::Eq)) {
            // Initializers are allowed only for a single global name, e.g. var x: Integer = 5.
            if (!global || names.size() != 1)
                error("Only one global variable can be initialised");
            typedConstInit(t);
            hasInit = true;
        }
        for (auto& [n, pos] : names) {
            Symbol s {Symbol::Kind::Var};
            s.type = t;
            // Outside any routine every var section declares globals.
            if (global || !inRoutine_) {
                s.storage = Symbol::Storage::Global;
                s.slot = newGlobal(t, n);
                if (hasInit)
                    prog_.globalConsts.back().slot = s.slot;
            } else {
                s.storage = Symbol::Storage::Local;
                s.slot = newLocal(t, n);
            }
            s.declPos = pos;
            declare(n, std::move(s), pos);
        }
        expect(Tok::Semi);
    } while (is(Tok::Ident));
}

void Compiler::paramList(Signature& sig)
{
    // Both no parentheses and an empty pair mean no parameters.
    if (!accept(Tok::LParen))
        return;
    if (accept(Tok::RParen))
        return;
    do {
        ParamMode mode = ParamMode::Value;
        if (accept(Tok::Var))
            mode = ParamMode::Var;
        else if (accept(Tok::Const))
            mode = ParamMode::Const;
        else if (accept(Tok::Out))
            mode = ParamMode::Out;
        std::vector<std::string> names;
        do
            names.push_back(ident());
        while (accept(Tok::Comma));
        Type* t = nullptr;
        if (accept(Tok::Colon)) {
            // 'array of const' uses the shared type from T_; 'array of T' builds a new open-array
            // type per declaration with a non-copy-on-write block.
            if (accept(Tok::Array)) {
                expect(Tok::Of);
                if (accept(Tok::Const)) {
                    t = T_.arrayOfConst;
                } else {
                    Type* el = parseType();
                    t = prog_.types.make(TypeKind::OpenArray, "array of " + typeName(el));
                    t->elem = el;
                    auto ob = std::make_unique<BlockType>();
                    ob->cow = false;
                    ob->isArray = true;
                    ob->elemManaged = el->managed();
                    ob->elemInit =
                        (el->kind == TypeKind::Record || el->kind == TypeKind::StaticArray) ? el->bt : nullptr;
                    t->bt = prog_.types.addBlockType(std::move(ob));
                }
            } else {
                t = parseType();
            }
        } else if (mode == ParamMode::Value) {
            error("':' expected but " + std::string(tokName(cur().kind)) + " found");
        } else {
            error("Untyped parameters are not supported");
        }
        // Each group shares its type and mode, e.g. 'var a, b: Integer' adds two Var parameters.
        if (accept(Tok::Eq))
            error("Default parameter values are not supported");
        for (auto& n : names)
            sig.params.push_back({n, t, mode});
    } while (accept(Tok::Semi));
    expect(Tok::RParen);
}

// Compares parameter count, result type and each parameter's type and by-reference flag; types are
// compared by identity, and names are ignored.
static bool sameSignature(const Signature& a, const Signature& b)
{
    if (a.params.size() != b.params.size() || a.result != b.result)
        return false;
    for (size_t i = 0; i < a.params.size(); ++i)
        if (a.params[i].type != b.params[i].type || a.params[i].byRef() != b.params[i].byRef())
            return false;
    return true;
}

void Compiler::routine(bool isFunction)
{
    int pos = cur().pos;
    std::string name = ident();
    Signature sig;
    sig.name = name;
    paramList(sig);
    if (isFunction) {
        // A function may leave out ':' only when its name is already declared, as with the body of
        // a forward function.
        if (accept(Tok::Colon))
            sig.result = parseType();
        else if (!globals_.count(lower(name)))
            error("':' expected but " + std::string(tokName(cur().kind)) + " found");
    }
    expect(Tok::Semi);
    bool isForward = false;
    if (accept(Tok::Forward)) {
        isForward = true;
        expect(Tok::Semi);
    }
    Function* f = nullptr;
    auto it = globals_.find(lower(name));
    // An earlier undefined Func with this name plus a non-forward header means this is that
    // routine's body.
    if (it != globals_.end() && it->second.kind == Symbol::Kind::Func &&
        !prog_.funcs[size_t(it->second.func)]->defined && !isForward) {
        f = prog_.funcs[size_t(it->second.func)].get();
        // the body may repeat the parameter list or leave it out
        if (!sig.params.empty() || sig.result) {
            if (!sameSignature(sig, f->sig))
                errorAt("Declaration of '" + name + "' differs from previous declaration", pos);
        }
        // The stored signature wins, so a body that leaves out its parameters still gets them.
        sig = f->sig;
    } else {
        auto nf = std::make_unique<Function>();
        nf->name = name;
        nf->index = int(prog_.funcs.size());
        nf->sig = sig;
        nf->nparams = int(sig.params.size());
        nf->declPos = pos;
        f = nf.get();
        prog_.funcs.push_back(std::move(nf));
        Symbol s {Symbol::Kind::Func};
        s.func = f->index;
        s.type = sig.result;
        declare(name, std::move(s), pos);
    }
    // A forward declaration only registers the routine; checkForwards later reports it if no body
    // follows.
    if (isForward)
        return;

    beginFunction(f);
    inRoutine_ = true;
    locals_.clear();
    // Slot 0 is Result and slots 1..nparams are parameters filled by the caller, so entry zeroing
    // starts above them.
    f->zeroFrom = f->nparams + 1;
    // slot 0: Result
    markSlot(0, sig.result && sig.result->managed());
    fixedTop_ = tempTop_ = 1;
    if (sig.result) {
        Symbol r {Symbol::Kind::Var};
        r.type = sig.result;
        r.slot = 0;
        // Stored under the lowercased name so lookup finds it like any other local.
        locals_.emplace("result", r);
        f->vars.push_back({"Result", sig.result, 0, false});
    }
    for (auto& prm : sig.params) {
        Symbol s {Symbol::Kind::Var};
        s.type = prm.type;
        bool ref = prm.byRef();
        s.storage = ref ? Symbol::Storage::Ref : Symbol::Storage::Local;
        s.isConstVar = prm.mode == ParamMode::Const;
        // Parameters take consecutive slots after Result, in declaration order.
        int slot = fixedTop_++;
        markSlot(slot, !ref && prm.type->managed());
        tempTop_ = fixedTop_;
        f->vars.push_back({prm.name, prm.type, slot, ref});
        s.slot = slot;
        declare(prm.name, std::move(s), pos);
    }
    // A record or static-array result needs its block allocated at entry, like a local of that
    // type.
    if (sig.result && (sig.result->kind == TypeKind::Record || sig.result->kind == TypeKind::StaticArray)) {
        f->initBlocks.emplace_back(0, sig.result->bt);
        f->blockBytes += blockBytes(sig.result->bt);
    }
    declarations(false);
    if (!is(Tok::Begin))
        error(std::string("'begin' expected but ") + tokName(cur().kind) + " found");
    resultSet_ = false;
    block();
    // If resultSet_ is still false after the body, a warning is raised at the routine's
    // declaration position.
    if (sig.result && !resultSet_) {
        CompilerMessage m;
        m.kind = CompilerMessage::Kind::Warning;
        m.text = "Return value of function '" + f->name + "' might be undefined";
        m.pos = f->declPos;
        hints.push_back(std::move(m));
    }
    expect(Tok::Semi);
    endFunction();
    // Locals are checked before the scope is cleared below.
    hintUnused(locals_, f->name);
    inRoutine_ = false;
    locals_.clear();
    fn_ = nullptr;
}

// ---------------------------------------------------------------- types

Type* Compiler::typeByName(const std::string& name)
{
    // Returns null for an unknown name and for a name that is not a type.
    const Symbol* s = lookup(lower(name));
    if (!s || s->kind != Symbol::Kind::Type)
        return nullptr;
    return s->type;
}

Type* Compiler::parseType(const std::string& name)
{
    int pos = cur().pos;
    if (++depth_ > 400)
        error("Expression or statement nested too deeply");
    struct Leave {
        int& d;
        ~Leave() { --d; }
    } leave {depth_};
    // A length in brackets is parsed as a constant and discarded; every string is the one string
    // type.
    if (accept(Tok::String)) {
        if (accept(Tok::LBrack)) {
            Type* it = nullptr;
            constExpr(it);
            expect(Tok::RBrack);
        }
        return T_.string;
    }
    if (is(Tok::Array))
        return arrayType(name);
    if (is(Tok::Record))
        return recordType(name);
    if (accept(Tok::Set)) {
        expect(Tok::Of);
        Type* el = parseType();
        // Set elements must be ordinals in 0..255.
        if (!el->isOrdinal() || el->lo < 0 || el->hi > 255)
            errorAt("Set base type out of range", pos);
        Type* t = prog_.types.make(TypeKind::Set, name.empty() ? "set of " + typeName(el) : name);
        t->elem = el;
        prog_.types.layout(t);
        return t;
    }
    if (accept(Tok::LParen)) {
        Type* t = prog_.types.make(TypeKind::Ordinal, name.empty() ? std::string("enumeration") : name);
        t->ord = OrdKind::Enum;
        // Values count up from the last one assigned; e.g. (a, b = 5, c) gives a 0, b 5, c 6, with
        // lo 0 and hi 6.
        int64_t n = 0;
        do {
            int ipos = cur().pos;
            std::string en = ident();
            if (accept(Tok::Eq)) {
                Type* ct = nullptr;
                ConstVal v = constExpr(ct);
                n = v.i;
            }
            t->enumNames.push_back(en);
            Symbol s {Symbol::Kind::Const};
            s.type = t;
            s.cv.i = n++;
            declare(en, std::move(s), ipos);
        } while (accept(Tok::Comma));
        expect(Tok::RParen);
        t->lo = 0;
        t->hi = n - 1;
        return t;
    }
    // An identifier not followed by '..' must be a type; a constant falls through to the subrange
    // parser, which then expects '..'.
    if (is(Tok::Ident) && peek().kind != Tok::DotDot) {
        const Symbol* s = lookup(lower(cur().text));
        if (s && s->kind == Symbol::Kind::Type) {
            ++p_;
            return s->type;
        }
        if (!s || s->kind != Symbol::Kind::Const)
            errorAt("Undeclared identifier: '" + cur().text + "'", pos);
    }
    // subrange
    Type* lt = nullptr;
    ConstVal lo = constExpr(lt);
    expect(Tok::DotDot);
    Type* ht = nullptr;
    ConstVal hi = constExpr(ht);
    if (!lt->isOrdinal() || !ht->isOrdinal())
        errorAt("Ordinal type required", pos);
    if (lo.i > hi.i)
        errorAt("Low bound exceeds high bound", pos);
    Type* t =
        prog_.types.make(TypeKind::Ordinal, name.empty() ? std::to_string(lo.i) + ".." + std::to_string(hi.i) : name);
    t->ord = lt->ord;
    // Integer subranges take the narrowest fitting kind, tested in order: 1..1000 becomes U16,
    // -5..300 becomes S16, -1..100 becomes S8.
    if (lt->isInteger()) {
        if (lo.i >= 0 && hi.i <= 255)
            t->ord = OrdKind::U8;
        else if (lo.i >= -128 && hi.i <= 127)
            t->ord = OrdKind::S8;
        else if (lo.i >= 0 && hi.i <= 65535)
            t->ord = OrdKind::U16;
        else if (lo.i >= -32768 && hi.i <= 32767)
            t->ord = OrdKind::S16;
        else if (lo.i >= INT32_MIN && hi.i <= INT32_MAX)
            t->ord = OrdKind::S32;
        else if (lo.i >= 0 && hi.i <= int64_t(UINT32_MAX))
            t->ord = OrdKind::U32;
        else
            t->ord = OrdKind::S64;
    }
    // Enum subranges keep their base enum in elem and its names, so they stay compatible with it.
    t->elem = lt->isEnum() ? lt : nullptr;
    t->enumNames = lt->enumNames;
    t->lo = lo.i;
    t->hi = hi.i;
    return t;
}

Type* Compiler::arrayType(const std::string& name)
{
    int pos = cur().pos;
    expect(Tok::Array);
    if (accept(Tok::Of)) {
        Type* el = parseType();
        Type* t = prog_.types.make(TypeKind::DynArray, name.empty() ? "array of " + typeName(el) : name);
        t->elem = el;
        prog_.types.layout(t);
        return t;
    }
    expect(Tok::LBrack);
    std::vector<Type*> idx;
    do
        idx.push_back(parseType());
    while (accept(Tok::Comma));
    expect(Tok::RBrack);
    expect(Tok::Of);
    Type* el = parseType();
    // Multi-dimensional arrays are built from the last index outwards: array[1..2, 0..3] of X
    // becomes array[1..2] of array[0..3] of X, and only the outermost level gets the declared
    // name.
    for (size_t k = idx.size(); k-- > 0;) {
        Type* it = idx[k];
        if (!it->isOrdinal())
            errorAt("Ordinal type required", pos);
        int64_t lo = it->lo, hi = it->hi;
        // Integer, Int64 and Cardinal as index types are rejected by name.
        if (it->ord == OrdKind::S32 || it->ord == OrdKind::S64 || it->ord == OrdKind::U32) {
            if (it->name == "Integer" || it->name == "Int64" || it->name == "Cardinal")
                errorAt("Array too large", pos);
        }
        // A single dimension may hold at most 2^26 elements, and its bounds must be ordered.
        if (hi - lo + 1 > (int64_t(1) << 26) || hi < lo)
            errorAt("Array too large", pos);
        // every slot of a static array is allocated up front: bound the total
        auto slots = [](Type* ty) -> int64_t {
            int64_t n = 1;
            for (Type* t2 = ty; t2 && t2->kind == TypeKind::StaticArray; t2 = t2->elem)
                n *= (t2->hi - t2->lo + 1);
            return n;
        };
        // The total slot count (length times the element's nested array slots times its record
        // field count) is also held to 2^26.
        if ((hi - lo + 1) * std::max<int64_t>(
                                1, slots(el) * std::max<int64_t>(
                                                   1, int64_t(el->kind == TypeKind::Record ? el->fields.size() : 1))) >
            (int64_t(1) << 26))
            errorAt("Array too large", pos);
        Type* t = prog_.types.make(TypeKind::StaticArray, k == 0 && !name.empty()
                                                              ? name
                                                              : "array[" + std::to_string(lo) + ".." +
                                                                    std::to_string(hi) + "] of " + typeName(el));
        t->index = it;
        t->lo = lo;
        t->hi = hi;
        t->elem = el;
        prog_.types.layout(t);
        el = t;
    }
    return el;
}

Type* Compiler::recordType(const std::string& name)
{
    expect(Tok::Record);
    // Fields get slots in declaration order; names are checked case-insensitively, and a semicolon
    // before 'end' is optional.
    Type* t = prog_.types.make(TypeKind::Record, name.empty() ? std::string("record") : name);
    while (!is(Tok::End_)) {
        std::vector<std::pair<std::string, int>> names;
        do {
            int pos = cur().pos;
            names.emplace_back(ident(), pos);
        } while (accept(Tok::Comma));
        expect(Tok::Colon);
        Type* ft = parseType();
        for (auto& [n, pos] : names) {
            if (t->field(lower(n)))
                errorAt("Duplicate identifier '" + n + "'", pos);
            t->fields.push_back({n, ft, int(t->fields.size())});
        }
        if (!accept(Tok::Semi))
            break;
    }
    expect(Tok::End_);
    prog_.types.layout(t);
    return t;
}

// ---------------------------------------------------------------- declaration texts

Signature Compiler::parseDeclaration(std::string_view text, const OuterScopes& outer, bool* isProperty,
                                     std::vector<Param>* propIndex, bool* isDefault)
{
    // A separate compiler with its own scratch program parses one routine or property declaration,
    // resolving types through the outer scopes.
    Program scratchProg;
    Scope empty;
    Compiler c(text, outer, scratchProg, false);
    c.inRoutine_ = false;
    Function scratch;
    c.fn_ = &scratch;
    Signature sig;
    if (isProperty)
        *isProperty = false;
    if (isDefault)
        *isDefault = false;
    if (c.accept(Tok::Property)) {
        // Properties are accepted only when the caller passes isProperty.
        if (!isProperty)
            c.error("Routine declaration expected");
        *isProperty = true;
        sig.name = c.ident();
        if (c.accept(Tok::LBrack)) {
            do {
                bool isConst = c.accept(Tok::Const);
                std::vector<std::string> names;
                do
                    names.push_back(c.ident());
                while (c.accept(Tok::Comma));
                c.expect(Tok::Colon);
                Type* t = c.parseType();
                for (auto& n : names)
                    propIndex->push_back({n, t, isConst ? ParamMode::Const : ParamMode::Value});
            } while (c.accept(Tok::Semi));
            c.expect(Tok::RBrack);
        }
        c.expect(Tok::Colon);
        sig.result = c.parseType();
        c.accept(Tok::Semi);
        // 'default' is matched as an identifier, case-insensitively, after the optional semicolon.
        if (c.is(Tok::Ident) && lower(c.cur().text) == "default") {
            ++c.p_;
            *isDefault = true;
            c.accept(Tok::Semi);
        }
    } else {
        bool isFunction = false;
        if (c.accept(Tok::Function))
            isFunction = true;
        else if (!c.accept(Tok::Procedure) && !c.accept(Tok::Constructor))
            c.error("'procedure' or 'function' expected");
        sig.name = c.ident();
        c.paramList(sig);
        if (isFunction) {
            c.expect(Tok::Colon);
            sig.result = c.parseType();
        }
        c.accept(Tok::Semi);
    }
    // Nothing but the end-of-text token may follow the declaration.
    if (!c.is(Tok::End))
        c.error(std::string("Unexpected ") + tokName(c.cur().kind) + " after the declaration");
    for (auto& prm : sig.params)
        if (prm.type->kind == TypeKind::OpenArray)
            c.error("Open array parameters are not supported in native declarations");
    return sig;
}

} // namespace pascal
