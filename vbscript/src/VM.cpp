// The VM: one dispatch loop over a Code (Bytecode.h), with the statement
// steps, On Error Resume Next by units and the pending calls that take ByRef
// arguments.

#include "vbscript/src/VM.h"

#include "vbscript/src/Bytecode.h"
#include "vbscript/src/Arithmetic.h"
#include "vbscript/src/Stack.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <typeinfo>

namespace vbscript {

namespace {

// Booleans are read from their word directly. Null counts as false instead of being converted.
// Anything else goes through toBool, which may convert or raise.
bool truth(const Variant& v)
{
    if (v.type == VarType::Boolean)
        return v.i != 0;
    if (v.isNull())
        return false;
    return v.toBool();
}

// The subtypes for which forInit counts in whole numbers. Every other mix of From, To and Step
// takes its general path.
bool whole(const Variant& v)
{
    return v.type == VarType::Integer || v.type == VarType::Long || v.type == VarType::Byte ||
           v.type == VarType::Boolean;
}

// When the variable already has the wanted subtype, only its word changes. Otherwise it is
// replaced by a new Integer or Long. For example, an Empty counter set to 5 as Long becomes Long
// 5.
void setCounter(Variant& v, int64_t n, VarType type)
{
    if (v.type == type) {
        v.i = n;
        return;
    }
    v = type == VarType::Integer ? makeInteger(n) : makeLong(n);
    v.type = type;
}

int64_t counterValue(const Variant& v)
{
    // Integer and Long give their word. Any other subtype goes through toLong, which may convert
    // or raise.
    return v.type == VarType::Integer || v.type == VarType::Long ? v.i : v.toLong();
}

// The upper bounds of Dim or ReDim (9, 7 past the limits); the elements they hold.
size_t arrayBounds(const Variant* bounds, size_t n, std::vector<int>& upper)
{
    // count is the product of (upper + 1) over the dimensions. Bounds (2, 3) give 3 * 4 = 12
    // elements, and an upper bound of -1 gives a dimension with no elements and a count of 0. The
    // limit is checked after each dimension.
    size_t count = 1;
    upper.clear();
    for (size_t k = 0; k < n; ++k) {
        const int64_t u = bounds[k].toLong();
        // An upper bound below -1 raises 9; one at or past kMaxArrayItems raises 7.
        if (u < -1 || u >= int64_t(kMaxArrayItems))
            raise(u < -1 ? 9 : 7);
        upper.push_back(int(u));
        count *= size_t(u + 1);
        if (count > kMaxArrayItems)
            raise(7);
    }
    return count;
}

std::shared_ptr<Array> newArray(const Variant* bounds, size_t n)
{
    auto a = std::make_shared<Array>();
    // Every lower bound is 0, and the storage starts as number slots, one per element.
    const size_t count = arrayBounds(bounds, n, a->upper);
    a->lower.assign(n, 0);
    a->makeNumbers(count);
    return a;
}

// The element of a one-index read, as a copy: an array held as numbers stays so.
Variant elementCopy(Interp& in, Variant& v, Args& index)
{
    // The direct path is only for one index into a one-dimension array. An Integer or Long index
    // is read from its word, and any other is converted. Everything else goes to in.element.
    if (v.isArray() && index.size() == 1 && v.arr()->dims() == 1) {
        const Variant& at = index[0];
        const Array& a = *v.arr();
        const int64_t i = at.type == VarType::Integer || at.type == VarType::Long ? at.i : at.toLong();
        // The index is checked against the array's own lower bound, so an index of 0 into bounds
        // 1..5 raises 9.
        if (i < a.lower[0] || i > a.upper[0])
            raise(9);
        const auto k = size_t(i - a.lower[0]);
        // Storage held as numbers gives a fresh Variant from the slot; otherwise the item is
        // copied.
        if (const ArrayNumber* n = a.numbers())
            return n[k].value();
        return a.items()[k];
    }
    return in.element(v, index);
}

// Copies and moves between the stack and variables: a number as its two words,
// here; anything holding a string or a reference through Variant's own.
[[gnu::always_inline]] inline void copyInto(Variant& dst, const Variant& src)
{
    // When neither side holds a string or a reference, only the subtype and the word are copied,
    // which skips Variant's assignment. Otherwise the assignment does the work.
    if (!dst.holds() && !src.holds()) {
        dst.type = src.type;
        dst.i = src.i;
    } else
        dst = src;
}

[[gnu::always_inline]] inline void moveInto(Variant& dst, Variant& src)
{
    // Same test as copyInto. A number moves as two words and leaves src as it was; anything else
    // moves through Variant's move assignment.
    if (!dst.holds() && !src.holds()) {
        dst.type = src.type;
        dst.i = src.i;
    } else
        dst = std::move(src);
}

// A stack slot given up: what it holds goes now.
[[gnu::always_inline]] inline void drop(Variant& v)
{
    // A String given up goes too, also one whose text was moved out.
    if (v.type == VarType::String || v.holds())
        v = Variant();
}

// A comparison or other operator as BIN and CMPK do it.
Variant operate(BinOp op, int literal, const Variant& x, const Variant& y)
{
    // With a literal flag, copies of both operands are adjusted by literalOperands before binary,
    // so x and y themselves never change.
    if (literal) {
        Variant a = x, b = y;
        literalOperands(literal, a, b);
        return binary(op, a, b);
    }
    return binary(op, x, y);
}

// A register of the W ops: an Integer or Long.
struct WReg {
    int64_t v;
    unsigned t; // VarType::Integer or Long
};

// The kinds of W operands (the suffixes R, V, K of Bytecode.h).
enum WP {
    kPR,
    kPV,
    kPK
};

// Within Long; the subtype is Long when either operand's is (t: theirs or-ed)
// or the value leaves Integer.
[[gnu::always_inline]] inline bool wholeFit(int64_t r, unsigned& t)
{
    // Or-ing two operand types gives Long when either one is Long, because Integer | 1 is Long.
    // wholeType then picks the subtype for r; Double means r left Long, and the fit fails.
    static_assert((unsigned(VarType::Integer) | 1u) == unsigned(VarType::Long));
    const VarType type = arith::wholeType(r, t == unsigned(VarType::Integer));
    t = unsigned(type);
    return type != VarType::Double;
}

// Runs one Code's instructions for the interpreter in one dispatch loop. A procedure called from
// it may run on in the same loop: its return state is kept in its pending call, and f, the running
// code and the stack switch over to it.
struct Runner {
    Interp& in;
    VmState& vm;
    Frame* f; // the running code's frame: a call running inline changes it
    size_t inlined = 0; // calls running inline in run(), each in its pending call's frame

    // The variable a name stands for, as ByRef and stores see it; null when it is not one.
    Variant* variable(Expr& e)
    {
        // A deferred name is bound against the running frame before its kind is read.
        if (e.bind.kind == Binding::Deferred)
            in.bindDeferred(e, *f);
        switch (e.bind.kind) {
        case Binding::Local:
            // A local that is one of its procedure's constants gives null, so nothing can store
            // into it or pass it ByRef.
            if (f->proc && !f->proc->constants.empty() && f->proc->constants.count(e.lower))
                return nullptr;
            return f->slots[size_t(e.bind.index)];
        case Binding::Global:
            if (in.program.globalConst[size_t(e.bind.index)])
                return nullptr;
            return &in.globals[size_t(e.bind.index)];
        case Binding::Field:
            return &f->me->fields[size_t(e.bind.index)];
        default:
            // Names bound to procedures, builtins, classes, Me members or named objects are not
            // variables.
            return nullptr;
        }
    }

    // variable(e), a global or a local of a procedure without constants found inline.
    [[gnu::always_inline]] Variant* reference(Expr& e)
    {
        // Takes the two common cases without the Deferred and constant-name lookups that variable
        // does; anything else goes through variable.
        const auto k = size_t(e.bind.index);
        if (e.bind.kind == Binding::Global && !in.program.globalConst[k])
            return &in.globals[k];
        if (e.bind.kind == Binding::Local && (!f->proc || f->proc->constants.empty()))
            return f->slots[k];
        return variable(e);
    }

    // The variable of a name bound to one, constants included (reads).
    Variant& place(Expr& e)
    {
        // Any kind other than Local or Global is read as a field of Me, so this only serves names
        // bound to one of the three.
        switch (e.bind.kind) {
        case Binding::Local:
            return *f->slots[size_t(e.bind.index)];
        case Binding::Global:
            return in.globals[size_t(e.bind.index)];
        default:
            return f->me->fields[size_t(e.bind.index)];
        }
    }

    Variant nameValue(Expr& e)
    {
        // Deferred binds and then loops back, so the name is dispatched again on its real kind.
        for (;;) {
            switch (e.bind.kind) {
            case Binding::Local:
            case Binding::Global:
            case Binding::Field:
                return place(e);
            case Binding::MeMember: {
                // A method or Property Get of Me, public or not, through a pending call's frame.
                const ClassDef& cls = f->me->cls;
                Proc* p = nullptr;
                if (const auto m = cls.methods.find(e.lower); m != cls.methods.end())
                    p = m->second;
                else if (const auto g = cls.gets.find(e.lower); g != cls.gets.end())
                    p = g->second;
                if (p) {
                    // Zero arguments are given, so openProc raises 450 when the procedure takes
                    // parameters. finishCall runs the call and closes its pending call.
                    openProc(*p, 0, f->me);
                    Variant result;
                    finishCall(result);
                    return result;
                }
                Args none;
                Variant result;
                // Neither a method nor a Property Get is there, so the instance's own callMember
                // is tried. When it reports false, the result is 438 with the name.
                if (!f->me->callMember(e.lower, none, result, true))
                    raise(438, e.name);
                return result;
            }
            case Binding::Proc: {
                openProc(*e.bind.proc, 0, nullptr);
                Variant result;
                finishCall(result);
                return result;
            }
            case Binding::Builtin: {
                Args none;
                return e.bind.fn(in, none);
            }
            case Binding::Named:
                return Variant::object(in.control.named[size_t(e.bind.index)]);
            case Binding::Class:
                raise(13);
            case Binding::Deferred:
                in.bindDeferred(e, *f);
                continue;
            }
            // Reached only by a kind that no case returns for.
            raise(51);
        }
    }

    // A variable called with arguments: its element, its object's default member, or itself.
    Variant indexed(Expr& callee, Variant& v, Args& args)
    {
        // The arguments index into an array, or go to an object's default member (the empty name).
        // A plain value comes back only when there are no arguments; a value given arguments
        // raises 13.
        if (v.isArray())
            return elementCopy(in, v, args);
        if (v.isObject())
            return in.callObject(v, "", args);
        if (args.empty())
            return v;
        raise(13, callee.name);
    }

    // The callee's slots point at its own values until an argument goes ByRef.
    [[gnu::always_inline]] static void open(Frame& callee, Proc& p, std::shared_ptr<ClassInstance> me)
    {
        const auto n = size_t(p.frameSize);
        // The frame's vectors are resized only when the procedure's frame size differs from what
        // they hold, so repeated calls of one procedure reuse them.
        if (callee.own.size() != n) [[unlikely]] {
            callee.own.resize(n);
            callee.slots.resize(n);
            callee.rebound = true;
        }
        // Cleared so that findPlaces does not reuse a table of places built for another code in
        // this frame.
        callee.placesOf = nullptr;
        // The slots are repointed to the frame's own values only after a resize or a ByRef
        // argument, so most calls skip the loop.
        if (callee.rebound) {
            Variant* own = callee.own.data();
            Variant** slots = callee.slots.data();
            for (size_t k = 0; k < n; ++k)
                slots[k] = own + k;
            callee.rebound = false;
        }
        if (me) // a frame's Me went as its last call closed
            callee.me = std::move(me);
    }

    [[gnu::always_inline]] PendingCall& push(PendingCall::Kind kind, Proc* proc)
    {
        PendingCall& call = push(kind);
        call.proc = proc;
        return call;
    }

    [[gnu::always_inline]] PendingCall& push(PendingCall::Kind kind)
    {
        // Pending calls stay allocated and are reused. A new one is made only when the depth
        // reaches the number held. unique_ptr keeps each one at its address while the vector
        // grows, so vm.top and pointers into frames stay valid.
        if (vm.depth == vm.pending.size())
            vm.pending.push_back(std::make_unique<PendingCall>());
        PendingCall& call = *vm.pending[vm.depth++];
        vm.top = &call;
        call.kind = kind;
        return call;
    }

    [[gnu::always_inline]] void openProc(Proc& p, int32_t argc, std::shared_ptr<ClassInstance> me)
    {
        // The argument count must match the parameter count exactly; otherwise it raises 450 with
        // the procedure's name.
        if (p.params.size() != size_t(argc))
            raise(450, p.name);
        PendingCall& call = push(PendingCall::Procedure);
        call.proc = &p;
        open(call.frame, p, std::move(me));
    }

    void openName(Expr& e, int32_t argc)
    {
        // A deferred name is bound first. If it stays Deferred, it reaches the break and raises
        // 51.
        if (e.bind.kind == Binding::Deferred)
            in.bindDeferred(e, *f);
        switch (e.bind.kind) {
        case Binding::Proc:
            openProc(*e.bind.proc, argc, nullptr);
            return;
        case Binding::MeMember: {
            ClassDef& cls = f->me->cls;
            Proc* p = nullptr;
            if (const auto m = cls.methods.find(e.lower); m != cls.methods.end())
                p = m->second;
            else if (const auto g = cls.gets.find(e.lower); g != cls.gets.end())
                p = g->second;
            if (!p)
                raise(438, e.name);
            openProc(*p, argc, f->me);
            return;
        }
        // A builtin and a callable variable keep their name; their arguments are collected into
        // the pending call's args and used by finishCall.
        case Binding::Builtin:
            push(PendingCall::Builtin).name = &e;
            return;
        case Binding::Local:
        case Binding::Global:
        case Binding::Field:
            push(PendingCall::Variable).name = &e;
            return;
        case Binding::Named: {
            // A named object is called through its default member: member and holder are empty.
            PendingCall& call = push(PendingCall::Target);
            call.target = Variant::object(in.control.named[size_t(e.bind.index)]);
            call.member = {};
            call.holder = {};
            return;
        }
        case Binding::Class:
            raise(13);
        case Binding::Deferred:
            break;
        }
        raise(51);
    }

    // An instance of this interpreter's classes held by v (the member caches' classes are its own).
    ClassInstance* instanceIn(const Variant& v)
    {
        // The type must match ClassInstance exactly. An instance that belongs to another
        // interpreter is also passed over, because member caches hold this interpreter's classes.
        Object* o = v.isObject() ? v.obj().get() : nullptr;
        if (!o || typeid(*o) != typeid(ClassInstance))
            return nullptr;
        auto* inst = static_cast<ClassInstance*>(o);
        return inst->interp == &in ? inst : nullptr;
    }

    // The instance v holds, taken out of v (its reference moves, no count changes).
    static std::shared_ptr<ClassInstance> takeInstance(Variant& v, ClassInstance* inst)
    {
        return std::shared_ptr<ClassInstance>(v.takeObj(), inst);
    }

    // p of inst called now through a pending call's frame, with at most one
    // argument (a Property Let's value).
    Variant callMemberNow(Proc& p, std::shared_ptr<ClassInstance> me, const Variant* value)
    {
        // Slot 0 of a frame holds the result, so the first argument goes into own[1].
        openProc(p, value ? 1 : 0, std::move(me));
        if (value)
            copyInto(top().frame.own[1], *value);
        Variant result;
        finishCall(result);
        return result;
    }

    // What o.name reads from outside the class, as callMember looks for it:
    // a public method, a public Property Get, a public field.
    static void findRead(MemberCache& m, const ClassDef& cls, const std::string& lower)
    {
        // The cache is reset to this class. Public methods come before public Property Gets, then
        // public fields. When nothing is found, the cache names the class with no proc and no
        // field, and the ops fall back to callObject.
        m = MemberCache {&cls};
        for (auto* table : {&cls.methods, &cls.gets})
            if (const auto p = table->find(lower); p != table->end() && p->second->isPublic) {
                m.proc = p->second;
                return;
            }
        if (const auto f = cls.fieldIndex.find(lower);
            f != cls.fieldIndex.end() && cls.fields[size_t(f->second)].isPublic)
            m.field = f->second;
    }

    // What o.name := value stores in from outside the class: a public
    // Property Let of that name with no Property Set beside it (whatever the
    // value), or a public field when neither is there.
    static void findWrite(MemberCache& m, const ClassDef& cls, const std::string& lower)
    {
        // A Property Set of the name leaves the cache empty, and so does a non-public Let, which
        // also stops the search for a field of the same name.
        m = MemberCache {&cls};
        const auto let = cls.lets.find(lower);
        if (cls.sets.count(lower))
            return;
        if (let != cls.lets.end()) {
            if (let->second->isPublic)
                m.proc = let->second;
            return;
        }
        if (const auto f = cls.fieldIndex.find(lower);
            f != cls.fieldIndex.end() && cls.fields[size_t(f->second)].isPublic)
            m.field = f->second;
    }

    // The variable a member's object was read from (o in o.Name), if it was one.
    static std::string_view holderOf(const Expr& member)
    {
        // Empty when the object came from anything other than a plain name.
        return member.a && member.a->kind == EK::Name ? std::string_view(member.a->name) : std::string_view();
    }

    void openMember(Expr& member, Variant& obj, int32_t argc, MemberCache& cache)
    {
        // The cache is refilled only when the instance's class differs from the cached one. Only
        // public methods are cached here, and Property Gets are left to the target path.
        if (ClassInstance* inst = instanceIn(obj)) {
            if (cache.cls != &inst->cls) {
                cache = MemberCache {&inst->cls};
                const auto m = inst->cls.methods.find(member.lower);
                if (m != inst->cls.methods.end() && m->second->isPublic)
                    cache.proc = m->second;
            }
            if (cache.proc) {
                // The instance's reference moves from obj into the call's Me, so no count changes.
                openProc(*cache.proc, argc, takeInstance(obj, inst));
                return;
            }
        }
        // Anything else becomes a target call: obj moves in, together with the member name and the
        // name of the variable it came from.
        PendingCall& call = push(PendingCall::Target);
        call.target = std::move(obj);
        call.member = member.name;
        call.holder = holderOf(member);
    }

    PendingCall& top() { return *vm.top; }

    Variant& operand(Expr& e) { return e.kind == EK::Literal ? e.value : place(e); }

    // An argument of a text function in a part of APPEND (the compiler's
    // quietArgument) into out; false when it is an object or array, or an
    // operator's operands are not Integer, Long or Double: nothing ran then.
    bool quietValue(Expr& e, Variant& out)
    {
        // Unary is taken as 0 - x. fastBinary returns false for operands other than Integer, Long
        // or Double, so nothing that could raise or run code is tried.
        switch (e.kind) {
        case EK::Literal:
            out = e.value;
            return true;
        case EK::Name:
            out = place(e);
            return !out.isObject() && !out.isArray();
        case EK::Paren:
            return quietValue(*e.a, out);
        case EK::Unary: {
            Variant x;
            return quietValue(*e.a, x) && fastBinary(BinOp::Sub, makeInteger(0), x, out);
        }
        case EK::Binary: {
            Variant x, y;
            return quietValue(*e.a, x) && quietValue(*e.b, y) && fastBinary(e.op, x, y, out);
        }
        default:
            return false;
        }
    }

    // A part of APPEND where it is held (an element or a text function's
    // result in scratch); null when reading it could run code or raise
    // otherwise than the general way does: the general way then.
    const Variant* appendPart(Expr& e, Variant& scratch)
    {
        // Literals and names are read where they are held. Any other part is either a call of a
        // builtin or an element of an array.
        if (e.kind == EK::Literal)
            return &e.value;
        if (e.kind == EK::Name)
            return &place(e);
        // Each argument is computed quietly; if any one cannot be, the whole part is left to the
        // general way. The arguments borrow a pooled list, which is given back after the call.
        if (e.a->bind.kind == Binding::Builtin) {
            Variant args[3];
            for (size_t k = 0; k < e.args.size(); ++k)
                if (!quietValue(*e.args[k], args[k]))
                    return nullptr;
            Variant* end = args + e.args.size();
            Args list = takeArgs(end, int32_t(e.args.size()));
            scratch = e.a->bind.fn(in, list);
            giveArgs(list);
            return &scratch;
        }
        // An element: the base is the variable that e.a names, and the index is a literal, a name,
        // or a binary of two such operands.
        const Variant& base = place(*e.a);
        Expr& index = *e.args[0];
        Variant sum;
        if (index.kind == EK::Binary) {
            // Whole numbers and Doubles only: no conversion that could raise or run code.
            if (!fastBinary(index.op, operand(*index.a), operand(*index.b), sum))
                return nullptr;
        }
        const Variant& at = index.kind == EK::Binary ? sum : operand(index);
        // Anything other than a whole index into a one-dimension array, or an index out of bounds,
        // gives null, so the general code raises there.
        if (!base.isArray() || base.arr()->dims() != 1 || (at.type != VarType::Integer && at.type != VarType::Long))
            return nullptr;
        const Array& a = *base.arr();
        if (at.i < a.lower[0] || at.i > a.upper[0])
            return nullptr;
        const auto k = size_t(at.i - a.lower[0]);
        if (const ArrayNumber* n = a.numbers()) {
            scratch = n[k].value();
            return &scratch;
        }
        return &a.items()[k];
    }

    // APPEND: false when anything is not as it needs (the general code runs then).
    bool append(Stmt& s)
    {
        Expr& t = *s.target;
        // A global constant is never appended to in place.
        if (t.bind.kind == Binding::Global && in.program.globalConst[size_t(t.bind.index)])
            return false;
        Variant& target = place(t);
        // Only a target that already holds a string is appended to in place.
        if (!target.isString() || halfUnit(target))
            return false;
        // The parts from the last to the first; text functions are called
        // after the rest, from the first on, as the general way would raise.
        Expr* exprs[kAppendParts];
        const Variant* parts[kAppendParts];
        Variant scratch[kAppendParts];
        size_t n = 0, room = target.str().size();
        // The value is a left-leaning chain: for t & a & b & c the tree is ((t & a) & b) & c, so
        // walking down .a collects c, b and a in that order. The leftmost operand ends the walk
        // and is not collected.
        for (Expr* v = s.value.get(); v->kind == EK::Binary; v = v->a.get())
            exprs[n++] = v->b.get();
        // A part that is the target itself, or an object or array, stops the fast path. room adds
        // each string's size, or 32 bytes for the text of a number.
        const auto take = [&](size_t k) {
            const Variant* x = appendPart(*exprs[k], scratch[k]);
            if (!x || x == &target || x->isObject() || x->isArray() || halfUnit(*x))
                return false;
            room += x->isString() ? x->str().size() : 32;
            parts[k] = x;
            return true;
        };
        const auto called = [&](size_t k) { return exprs[k]->kind == EK::Apply && exprs[k]->a->bind.kind == Binding::Builtin; };
        // Plain parts are read first, from the last to the first. Calls of builtins are made
        // afterwards, from the first to the last.
        for (size_t k = 0; k < n; ++k)
            if (!called(k) && !take(k))
                return false;
        for (size_t k = n; k-- > 0;)
            if (called(k) && !take(k))
                return false;
        // When the estimated length passes kMaxStringBytes, the general way handles the statement
        // instead.
        if (room > kMaxStringBytes)
            return false;
        // parts[n - 1] is the first part, so the text is appended in source order.
        while (n > 0)
            appendText(target.ownStr(), *parts[--n]);
        return true;
    }

    // V(x) of the instruction table: a variable or constant where it is held.
    [[gnu::always_inline]] const Variant& var(uint32_t x, const Code& code)
    {
        // The low bits give the index. Bits 14 and 15 choose where it lives: a local slot, a
        // global, a constant of the code, or a field of Me.
        const auto k = size_t(x & (kVarIndexLimit - 1));
        switch (x >> 14 & 3) {
        case kVarL:
            return *f->slots[k];
        case kVarG:
            return in.globals[k];
        case kVarK:
            return code.constants[k];
        default:
            return f->me->fields[k];
        }
    }

    // Only a procedure's parameter that is not ByVal takes a reference. Builtins, variables and
    // object targets get values.
    bool takesByRef(int32_t k)
    {
        const PendingCall& call = top();
        return call.kind == PendingCall::Procedure && !call.proc->params[size_t(k)].byVal;
    }

    // The innermost pending call made and closed; its result into out.
    void finishCall(Variant& result)
    {
        // A procedure runs in its pending call's frame through invoke, which makes a run of its
        // own. The other kinds compute their result from the collected args. Every kind closes its
        // pending call before returning.
        PendingCall& call = top();
        switch (call.kind) {
        case PendingCall::Procedure:
            in.invoke(*call.proc, call.frame, result);
            closeProcedure(call);
            vm.popped();
            return;
        case PendingCall::Builtin:
            result = call.name->bind.fn(in, call.args);
            break;
        case PendingCall::Variable:
            result = indexed(*call.name, place(*call.name), call.args);
            break;
        case PendingCall::Target:
            result = in.callObject(call.target, call.member, call.args, call.holder);
            break;
        }
        close(vm);
    }

    // The innermost pending call goes: what its frame held goes as a frame's
    // members go at the end of a call, its vectors keep their room. It stays
    // counted while its values go, so that a Class_Terminate they run opens
    // its calls above it.
    static void close(VmState& vm)
    {
        // Calls other than procedures let go of their pinned arrays, their args (the vector keeps
        // its room) and their target.
        PendingCall& call = *vm.top;
        if (call.kind != PendingCall::Procedure) {
            unpin(call);
            call.args.clear();
            drop(call.target);
        } else
            closeProcedure(call);
        vm.popped();
    }

    static void unpin(PendingCall& call)
    {
        // Each pinned array's lock count goes down by one. While it stays above 0, redim and erase
        // raise 10 on that array.
        if (!call.pinned.empty()) {
            for (auto& a : call.pinned)
                --a->locks;
            call.pinned.clear();
        }
    }

    [[gnu::always_inline]] static void closeProcedure(PendingCall& call)
    {
        // Drops Me, the With objects and every own value, and clears proc. The slots are not
        // repointed here; open does that when rebound is set.
        unpin(call);
        Frame& fr = call.frame;
        if (!fr.with.empty())
            fr.with.clear();
        fr.me.reset();
        for (Variant& v : fr.own)
            drop(v);
        fr.resumeNext = false;
        fr.proc = nullptr;
    }

    Args takeArgs(Variant*& sp, int32_t n)
    {
        // The top n stack values move into args in order: with a and b on top and n = 2, args is
        // [a, b]. The moved-from slots stay below sp for later ops to overwrite or drop. A pooled
        // vector is reused when one is there.
        Args args;
        if (!vm.argPool.empty()) {
            args = std::move(vm.argPool.back());
            vm.argPool.pop_back();
        }
        for (Variant* p = sp - n; p < sp; ++p)
            args.push_back(std::move(*p));
        sp -= n;
        return args;
    }

    void giveArgs(Args& args)
    {
        // At most 16 vectors are kept in the pool; any more are freed.
        args.clear();
        if (vm.argPool.size() < 16)
            vm.argPool.push_back(std::move(args));
    }

    // A member of Me goes through putMember, and false raises 501. So does a name that is no
    // variable, such as a constant or a procedure.
    void storeName(Expr& e, Variant value)
    {
        if (e.bind.kind == Binding::Deferred)
            in.bindDeferred(e, *f);
        if (e.bind.kind == Binding::MeMember) {
            Args none;
            if (!f->me->putMember(e.lower, none, value, true))
                raise(501);
            return;
        }
        Variant* v = variable(e);
        if (!v)
            raise(501, e.name);
        *v = std::move(value);
    }

    void storeIndexed(Expr& callee, Args& index, Variant value)
    {
        if (callee.bind.kind == Binding::MeMember) {
            if (!f->me->putMember(callee.lower, index, value, true))
                raise(501);
            return;
        }
        Variant* v = variable(callee);
        if (!v)
            raise(501, callee.name);
        // A single index into an array writes the element in place, after unshare has been called
        // on the variable. An object gets the indexed default-member store, and any other value
        // goes through in.element with all its indices.
        if (v->isArray() && index.size() == 1) {
            unshare(*v);
            in.element(*v, index[0]) = std::move(value);
            return;
        }
        if (v->isObject()) {
            in.putObject(*v, "", index, value);
            return;
        }
        unshare(*v);
        in.element(*v, index) = std::move(value);
    }

    void forInit(Stmt& s, Variant* t, Variant* top, bool& done)
    {
        // top holds From, To and Step as pushed. Without a Step, an Integer 1 is used. t[0]
        // receives the end, t[1] the step, and t[2] the counter variable's address in its word,
        // with its type set to the counting subtype, or Empty for the general path.
        const bool hasStep = s.step != nullptr;
        const Variant& from = top[0];
        const Variant& to = top[1];
        Variant by = hasStep ? top[2] : makeInteger(1);
        if (from.isNull() || to.isNull() || by.isNull())
            raise(94);
        Variant* var = variable(*s.target);
        if (!var)
            raise(501);
        // The counter's variable, for FORNEXT: variables never move while a code runs.
        drop(t[2]);
        t[2].i = int64_t(reinterpret_cast<intptr_t>(var));
        // For i = 1 To 10: all three are Integer, so the counter is Integer 1 and done is 1 > 10,
        // which is false. A negative step compares the other way: For i = 5 To 1 Step -1 also
        // starts with done false.
        if (whole(from) && whole(to) && whole(by)) {
            const VarType type = from.type == VarType::Long || to.type == VarType::Long || by.type == VarType::Long
                                     ? VarType::Long
                                     : VarType::Integer;
            t[0] = to;
            t[1] = by;
            t[2].type = type;
            setCounter(*var, from.i, type);
            const int64_t n = counterValue(*var);
            done = by.i >= 0 ? n > to.i : n < to.i;
        } else {
            t[0] = to;
            t[1] = std::move(by);
            t[2].type = VarType::Empty;
            *var = from;
            const double n = var->toDouble();
            const double end = t[0].toDouble(), inc = t[1].toDouble();
            done = inc >= 0 ? n > end : n < end;
        }
    }

    bool forNext(Variant* t)
    {
        // An Empty step means forInit never stored its state, so it raises 92.
        if (t[1].isEmpty()) // the header failed under On Error Resume Next
            raise(92);
        Variant* var = reinterpret_cast<Variant*>(intptr_t(t[2].i));
        if (t[2].type != VarType::Empty) {
            const int64_t end = t[0].i, inc = t[1].i;
            // The sum is computed in 64 bits. When it leaves Long, the counter becomes a Double
            // and the loop ends.
            int64_t n = arith::whole(BinOp::Add, counterValue(*var), inc);
            const VarType type = arith::wholeType(n, t[2].type == VarType::Integer);
            if (type == VarType::Double) {
                // Past Long, as + has it: a Double, and the end is passed.
                *var = Variant::number(double(n));
                return true;
            }
            if (var->type == type)
                var->i = n;
            else
                setCounter(*var, n, type);
            n = counterValue(*var);
            return inc >= 0 ? n > end : n < end;
        }
        *var = binary(BinOp::Add, *var, t[1]);
        const double n = var->toDouble();
        const double end = t[0].toDouble(), inc = t[1].toDouble();
        return inc >= 0 ? n > end : n < end;
    }

    void dim(Expr& target, const Variant* bounds, int32_t n)
    {
        Variant* v = variable(target);
        if (!v)
            raise(501);
        Variant arr;
        arr.type = VarType::Array;
        // A negative n means Dim a(), which gives an empty array that ReDim may resize. Given
        // bounds, the array is fixed.
        arr.ownArr() = n < 0 ? std::make_shared<Array>() : newArray(bounds, size_t(n));
        arr.arr()->fixed = n >= 0;
        *v = std::move(arr);
    }

    void redim(Expr& target, const Variant* bounds, int32_t n, bool preserve)
    {
        Variant* v = variable(target);
        if (!v)
            raise(501);
        // A fixed array, or one that is locked by a ByRef element argument, raises 10.
        if (v->isArray() && (v->arr()->fixed || v->arr()->locks))
            raise(10);
        // An array of this variable's own grows or shrinks in its last dimension in place.
        if (preserve && v->isArray() && v->arr().use_count() == 1 && v->arr()->dims() == n && n > 0) {
            Array& a = *v->arr();
            std::vector<int> upper;
            const size_t count = arrayBounds(bounds, size_t(n), upper);
            for (int k = 0; k + 1 < n; ++k)
                if (a.upper[size_t(k)] != upper[size_t(k)] || a.lower[size_t(k)] != 0)
                    raise(9);
            if (a.lower.back() == 0) {
                a.upper = std::move(upper);
                a.resize(count);
                return;
            }
        }
        // Any other case builds a new array. For ReDim Preserve a(2, 5) over a(2, 3), the counts
        // are 12 and 18, so the first 12 elements are copied at the same offsets.
        auto fresh = newArray(bounds, size_t(n));
        if (preserve && v->isArray() && v->arr()->dims() > 0) {
            const Array& old = *v->arr();
            if (old.dims() != fresh->dims())
                raise(9);
            for (int k = 0; k + 1 < old.dims(); ++k)
                if (old.upper[size_t(k)] != fresh->upper[size_t(k)])
                    raise(9);
            // Column-major: only the last dimension changes, so items keep their offsets.
            const size_t keep = std::min(old.count(), fresh->count());
            if (const ArrayNumber* held = old.numbers())
                std::copy(held, held + keep, fresh->numbers());
            else
                for (size_t i = 0; i < keep; ++i)
                    fresh->items()[i] = old.items()[i];
        }
        Variant arr;
        arr.type = VarType::Array;
        arr.ownArr() = std::move(fresh);
        *v = std::move(arr);
    }

    void erase(Expr& target)
    {
        Variant* v = variable(target);
        if (!v || !v->isArray())
            raise(13);
        if (v->arr()->locks)
            raise(10);
        // A fixed array keeps its bounds, and its storage is made again as number slots. Any other
        // array becomes empty and unbounded.
        if (v->arr()->fixed) {
            auto a = std::make_shared<Array>(*v->arr());
            a->makeNumbers(a->count());
            v->ownArr() = std::move(a);
        } else
            v->ownArr() = std::make_shared<Array>();
    }

    void newObject(Expr& e, Variant& out)
    {
        // A class found by name is cached in the binding. RegExp is made anew each time without a
        // cache, and any other unknown name raises 506.
        if (!e.bind.cls) {
            if (const auto c = in.program.classByName.find(e.lower); c != in.program.classByName.end())
                e.bind.cls = c->second;
            else if (e.lower == "regexp") {
                out = Variant::object(makeRegExp());
                return;
            } else
                raise(506, e.name);
        }
        out = Variant::object(in.instantiate(*e.bind.cls));
    }

    // The place in a one-dimension array of index at, as elementAt has it (13, 9); -1: not such an array.
    static int64_t offset(const Variant& v, const Variant& at)
    {
        // More than one dimension, or an index out of bounds, raises 9. The result is the index's
        // distance from the lower bound.
        const Array& a = *v.arr();
        if (a.dims() != 1)
            raise(9);
        const int64_t k = at.type == VarType::Integer || at.type == VarType::Long ? at.i : at.toLong();
        if (k < a.lower[0] || k > a.upper[0])
            raise(9);
        return k - a.lower[0];
    }

    static bool bound(const Expr& e)
    {
        return e.bind.kind == Binding::Local || e.bind.kind == Binding::Global || e.bind.kind == Binding::Field;
    }

    // v(at) read into at's own slot when v is an array of one dimension held
    // as numbers and at a whole number in its bounds; false leaves it to readElement.
    [[gnu::always_inline]] static bool readFlat(const Variant& v, Variant& at)
    {
        // flatNumbers gives null for arrays not held as flat numbers. Because k is unsigned, an
        // index below the lower bound wraps: with lower 0 and n 10, an index of -1 gives k = 2^64
        // - 1, which fails k >= n.
        if (v.type != VarType::Array || (at.type != VarType::Integer && at.type != VarType::Long))
            return false;
        int64_t lower;
        size_t n;
        const ArrayNumber* items = v.arr()->flatNumbers(lower, n);
        const auto k = uint64_t(at.i - lower);
        if (!items || k >= n)
            return false;
        at.type = items[k].type;
        at.i = items[k].i; // d shares the word
        return true;
    }

    // v(at) := value for a number into such an array of v's own; false: not done, nothing changed.
    [[gnu::always_inline]] static bool writeFlat(Variant& v, const Variant& at, const Variant& value)
    {
        if (v.type != VarType::Array || (at.type != VarType::Integer && at.type != VarType::Long))
            return false;
        // Only number subtypes (Integer, Long, Double, Boolean, Empty) are written into number
        // slots.
        const VarType t = value.type;
        if (t != VarType::Integer && t != VarType::Long && t != VarType::Double && t != VarType::Boolean &&
            t != VarType::Empty)
            return false;
        int64_t lower;
        size_t n;
        ArrayNumber* items = v.arr()->flatNumbers(lower, n);
        const auto k = uint64_t(at.i - lower);
        // An array shared with another holder is written in place only while it is locked.
        if (!items || k >= n || (v.arr().use_count() > 1 && v.arr()->locks == 0))
            return false;
        items[k].type = t;
        items[k].i = value.i; // d shares the word
        return true;
    }

    // v(at) read into at's own slot; false when v is not an array (the general way then).
    static bool readElement(Variant& v, Variant& at)
    {
        if (!v.isArray())
            return false;
        const auto k = size_t(offset(v, at));
        // Storage held as numbers is copied as two words, after anything that at held has been let
        // go.
        if (const ArrayNumber* n = v.arr()->numbers()) {
            if (at.holds())
                at = Variant();
            at.type = n[k].type;
            at.i = n[k].i; // d shares the word
            return true;
        }
        // Variant's assignment copies before it lets go: at may hold the last reference to v's array.
        copyInto(at, v.arr()->items()[k]);
        return true;
    }

    // v(at) := value; a number stays in an array held as numbers.
    static void writeElement(Variant& v, const Variant& at, Variant& value)
    {
        // unshare is called before the offset is found. A value of any subtype other than the five
        // number ones is stored through items().
        unshare(v);
        const auto k = size_t(offset(v, at));
        if (ArrayNumber* n = v.arr()->numbers()) {
            switch (value.type) {
            case VarType::Empty:
            case VarType::Integer:
            case VarType::Long:
            case VarType::Boolean:
            case VarType::Double:
                n[k].type = value.type;
                n[k].i = value.i; // d shares the word
                return;
            default:
                break;
            }
        }
        v.arr()->items()[k] = std::move(value);
    }

    // W(x) of kind P: false when it is not an Integer or Long.
    template <int P>
    [[gnu::always_inline]] static bool wholeRead(int32_t x, bool isLong, const WReg* regs, Variant* const* wp,
                                                 int64_t& v, unsigned& t)
    {
        // R reads a register. K uses x itself as the constant, with its subtype taken from the
        // op's Long flag. V reads a variable and fails unless it holds an Integer or Long: Integer
        // and Long are adjacent, so type - Integer is 0 or 1 for them, and any other type wraps
        // high.
        if constexpr (P == kPR) {
            v = regs[x].v;
            t = regs[x].t;
            return true;
        } else if constexpr (P == kPK) {
            v = x;
            t = isLong ? unsigned(VarType::Long) : unsigned(VarType::Integer);
            return true;
        } else {
            const Variant& var = *wp[x];
            t = unsigned(var.type);
            v = var.i;
            return t - unsigned(VarType::Integer) <= 1u;
        }
    }

    // W(x) := a whole number; false for a variable that holds a string or a
    // reference (the general code stores then) or is a constant.
    template <int P>
    [[gnu::always_inline]] static bool wholeWrite(int32_t x, WReg* regs, Variant* const* wp, int64_t v, unsigned t)
    {
        // A register always takes the value. A variable holding a string or a reference is
        // refused, and so is a constant, whose place points at unstorable, which holds a string.
        if constexpr (P == kPR) {
            regs[x] = {v, t};
            return true;
        } else {
            Variant& var = *wp[x];
            // An Integer or Long holds no string or reference: the common case, one test.
            if (unsigned(var.type) - unsigned(VarType::Integer) > 1u && var.holds()) [[unlikely]]
                return false;
            var.type = VarType(t);
            var.i = v;
            return true;
        }
    }

    // Where the places of code are held in this run: the frame's slots when
    // they are all it names, else a table of the VM's, given back when the
    // run ends (taken: its size).
    [[gnu::always_inline]] Variant** findPlaces(const Code& code, Frame& fr, size_t& taken)
    {
        // Most runs use the frame's slots directly. That is possible when the code names only the
        // frame's places, or when placesAfterSlots has already extended the slots for this code.
        taken = 0;
        const auto framed = size_t(code.framePlaces);
        // A frame's first slots are its procedure's, which lead the places of its codes.
        if ((code.places.size() == framed && fr.slots.size() >= framed) ||
            fr.placesOf == &code) [[likely]]
            return fr.slots.data();
        return tablePlaces(code, fr, taken);
    }

    // A call's other places after its frame's slots, found as it starts.
    void placesAfterSlots(const Code& code, Frame& fr)
    {
        // The slots grow to the code's place count, and the extra entries are filled from
        // code.places. placesOf records the code so that findPlaces can use the slots for it.
        const auto framed = size_t(code.framePlaces);
        if (fr.slots.size() != code.places.size())
            fr.slots.resize(code.places.size());
        for (size_t k = framed; k < code.places.size(); ++k)
            fr.slots[k] = place(code.places[k], fr);
        fr.placesOf = &code;
    }

    Variant* place(const WPlaceRef& p, Frame& fr)
    {
        const auto x = size_t(p.index);
        switch (p.place) {
        case kWL:
            return fr.slots[x];
        case kWG:
            // A store into a global constant is pointed at unstorable, so the W ops refuse it.
            return p.store && in.program.globalConst[x] ? &unstorable() : &in.globals[x];
        case kWF:
            return &fr.me->fields[x];
        case kWR:
        case kWK:
            break;
        }
        // Registers and constants have no place in the table.
        return nullptr; // not in the table
    }

    [[gnu::noinline]] Variant** tablePlaces(const Code& code, Frame& fr, size_t& taken)
    {
        // The table is taken from the VM's pool. The frame's leading slots are copied when it has
        // enough of them; otherwise every place is looked up.
        const auto framed = size_t(code.framePlaces);
        Variant** at = vm.places.take(code.places.size());
        taken = code.places.size();
        size_t k = 0;
        if (fr.slots.size() >= framed) {
            std::copy(fr.slots.begin(), fr.slots.begin() + ptrdiff_t(framed), at);
            k = framed;
        }
        for (; k < code.places.size(); ++k)
            at[k] = place(code.places[k], fr);
        return at;
    }

    // The place of a constant W ops would store in: it holds a string, which they never replace.
    static Variant& unstorable()
    {
        // One string Variant shared by all such places. It holds a string, so wholeWrite always
        // refuses it.
        static Variant held = Variant::string({});
        return held;
    }

    // FORNEXT after its step: true while the loop goes on. A whole-number
    // counter that still holds an Integer or Long within Long moves in place.
    [[gnu::always_inline]] bool forStep(Variant* loop)
    {
        // The in-place step needs a whole-number loop whose header succeeded, a counter still
        // holding Integer or Long, and a sum within Long.
        if (loop[2].type != VarType::Empty && !loop[1].isEmpty()) [[likely]] {
            Variant& var = *reinterpret_cast<Variant*>(intptr_t(loop[2].i));
            const int64_t n = arith::whole(BinOp::Add, var.i, loop[1].i);
            const VarType type = arith::wholeType(n, loop[2].type == VarType::Integer);
            if (unsigned(var.type) - unsigned(VarType::Integer) <= 1u && type != VarType::Double) [[likely]] {
                var.type = type;
                var.i = n;
                // The loop goes on while n has not passed the end. For i = 1 To 3, the step after
                // 3 gives 4, which is above 3, so it ends. forNext reports done, so its result is
                // negated.
                return loop[1].i >= 0 ? n <= loop[0].i : n >= loop[0].i;
            }
        }
        return !forNext(loop);
    }

    // A code starts in the frame fr: its values and places are taken.
    [[gnu::always_inline]] Variant** enter(const Code& code, Frame& fr, CodeState& cs)
    {
        // The code's temporaries and operand stack come from the VM's value pool. The pending
        // depth and the With depth are recorded so that leave can close back to them.
        cs.size = size_t(code.temps + code.maxStack);
        cs.t = vm.values.take(cs.size);
        cs.pendingBase = vm.depth;
        cs.withBase = fr.with.size();
        return findPlaces(code, fr, cs.places);
    }

    // The running code ends, by its end or an error: its values, calls and Withs go.
    [[gnu::always_inline]] void leave(const CodeState& cs)
    {
        // Every value slot is dropped before the pool takes it back. Then any pending calls above
        // the base are closed, innermost first, and the Withs are cut back.
        for (size_t k = 0; k < cs.size; ++k)
            drop(cs.t[k]);
        vm.values.give(cs.size);
        if (cs.places)
            vm.places.give(cs.places);
        while (vm.depth > cs.pendingBase)
            close(vm);
        if (f->with.size() > cs.withBase)
            f->with.resize(cs.withBase);
    }

    // A call running inline returns: as leave, but its operand stack is
    // empty then and holds no reference (an op that pops lets its value go
    // or moves it out; a string's room may stay, as in any slot), so that
    // only its temporaries go.
    [[gnu::always_inline]] void leaveCall(const CodeState& cs, size_t temps)
    {
#ifndef NDEBUG
        // Debug builds check that no reference is left on the operand stack, so dropping only the
        // temporaries frees everything.
        for (size_t k = temps; k < cs.size; ++k)
            assert(!cs.t[k].obj() && !cs.t[k].arr());
#endif
        // Only the temporaries hold values worth dropping.
        for (size_t k = 0; k < temps; ++k)
            drop(cs.t[k]);
        vm.values.give(cs.size);
        if (cs.places)
            vm.places.give(cs.places);
        while (vm.depth > cs.pendingBase)
            close(vm);
        if (!f->with.empty()) // its frame held none as it started
            f->with.clear();
    }

    // A call running inline ends without returning (an error, a stop): as
    // leave, the depth and the running frame back as they were; its pending
    // call stays open for the caller to close. cs becomes the caller's.
    InlineCall unwindCall(CodeState*& cs)
    {
        // The state comes back from the pending call's back record. stackLent drops by the
        // kCallRoom that CALLP added.
        leave(*cs);
        const InlineCall c = top().back;
        --inlined;
        --in.depth;
        in.frame = c.outer;
        stackLent -= kCallRoom;
        f = c.f;
        cs = c.state;
        return c;
    }

    const Ins* runWhole(const Ins* ip, const Ins* ins, WReg* regs, Variant* const* wp, Variant* t, const Ins*& running);
    Flow run(Code& code, Variant* result);
};

// Labels as values (computed goto) are a GNU extension, which GCC and Clang have.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
Flow Runner::run(Code& entry, Variant* result)
{
    // The running code: entry, or a procedure it called, which runs on in
    // this loop (inlined: how many, each with its caller in its pending call).
    Code* code = &entry;
    // t starts with the code's temporaries; the operand stack follows them.
    CodeState base;
    CodeState* cs = &base; // the running code's
    Variant** wp = enter(*code, *f, base);
    Variant* t = base.t;
    Variant* stack = t + code->temps;
    Variant* sp = stack;
    // However the run ends, the codes running go, the innermost first.
    struct Leave {
        Runner& r;
        CodeState*& cs;
        ~Leave()
        {
            while (r.inlined)
                r.unwindCall(cs);
            r.leave(*cs);
        }
    } ending {*this, cs};
    const Ins* ins = code->ins.data();
    // Calls that may run inline here: within the call depth and the stack's room.
    const size_t callLimit = size_t(std::clamp<ptrdiff_t>(std::min<ptrdiff_t>(in.control.maxDepth - in.depth, callRoom() + 1), 0, PTRDIFF_MAX));
    WReg regs[kWRegs];
    // The instruction running, for an error's unit: the dispatch keeps its
    // own copy (ip), which it can hold in a register then.
    const Ins* running = ins;
    // 0 at first. After a resumed error it is the unit's resume point.
    int32_t start = 0; // where the code goes on after an error
    for (;;) {
        try {
            // The instruction running; a jump to instruction k sets it to
            // ins + k - 1, the one before the next.
            const Ins* ip = ins + start;
            // Computed goto: each instruction jumps to the next one's code itself.
            static const void* const labels[] = {
#define VBS_OP_LABEL(n, doc) &&L_OP_##n,
                VBS_OPCODES(VBS_OP_LABEL)
#undef VBS_OP_LABEL
            };
// running is updated at each step so that an error can be mapped to its unit.
#define VM_NEXT()                                                                                                      \
    do {                                                                                                               \
        ++ip;                                                                                                          \
        running = ip;                                                                                                  \
        goto* labels[ip->op];                                                                                          \
    } while (0)
// An op with values of its own goes on this way: a computed goto out of their
// scope would skip their destructors.
#define VM_LEAVE() goto next
            // The first dispatch of this try, at start.
            running = ip;
            goto* labels[ip->op];
        next:
            VM_NEXT();
        L_OP_STEP:
            in.step();
            VM_NEXT();
        L_OP_JMP:
            // A jump stores the target minus one, because VM_NEXT increments before it dispatches.
            ip = ins + ip->a - 1;
            VM_NEXT();
        L_OP_LOOP:
            in.step();
            ip = ins + ip->a - 1;
            VM_NEXT();
        L_OP_JF:
            // The condition is popped and tested, and its slot is then dropped, whether or not the
            // jump is taken.
            if (!truth(*--sp))
                ip = ins + ip->a - 1;
            drop(*sp);
            VM_NEXT();
        L_OP_JT:
            if (truth(*--sp))
                ip = ins + ip->a - 1;
            drop(*sp);
            VM_NEXT();
        L_OP_JFCMP : {
            // The low byte of b is the operator, and the bits above it are the literal flag for
            // operate. A fast result's word is nonzero when the comparison holds.
            const auto op = BinOp(ip->b & 0xff);
            Variant r;
            bool holds;
            if (fastBinary(op, sp[-2], sp[-1], r))
                holds = r.i != 0;
            else
                holds = truth(operate(op, ip->b >> 8, sp[-2], sp[-1]));
            drop(*--sp);
            drop(*--sp);
            if (!holds)
                ip = ins + ip->a - 1;
            VM_LEAVE();
        }
        L_OP_JFCMPK : {
            const auto op = BinOp(ip->b & 0xff);
            const Variant& k = code->constants[size_t(ip->c)];
            Variant r;
            bool holds;
            if (fastBinary(op, sp[-1], k, r))
                holds = r.i != 0;
            else
                holds = truth(operate(op, ip->b >> 8, sp[-1], k));
            drop(*--sp);
            if (!holds)
                ip = ins + ip->a - 1;
            VM_LEAVE();
        }
        L_OP_JFCMPSV : {
            const auto op = BinOp(ip->b & 0xff);
            const Variant& y = var(uint32_t(ip->c), *code);
            Variant r;
            bool holds;
            if (fastBinary(op, sp[-1], y, r))
                holds = r.i != 0;
            else
                holds = truth(operate(op, ip->b >> 8, sp[-1], y));
            drop(*--sp);
            if (!holds)
                ip = ins + ip->a - 1;
            VM_LEAVE();
        }
        L_OP_JFCMPVV : {
            const auto op = BinOp(ip->b & 0xff);
            // c packs two variable references of 16 bits each: x in the low half and y in the high
            // half.
            const Variant& x = var(uint32_t(ip->c) & 0xffff, *code);
            const Variant& y = var(uint32_t(ip->c) >> 16, *code);
            Variant r;
            bool holds;
            if (fastBinary(op, x, y, r))
                holds = r.i != 0;
            else
                holds = truth(operate(op, ip->b >> 8, x, y));
            if (!holds)
                ip = ins + ip->a - 1;
            VM_LEAVE();
        }
        L_OP_POP:
            drop(*--sp);
            VM_NEXT();
        L_OP_EXIT:
            // Only the entry code returns from run. An inline call instead hands control back to
            // its caller within the loop.
            if (inlined == 0)
                return Flow(ip->a);
            { // a call running inline returns to its caller
                leaveCall(*cs, size_t(code->temps));
                PendingCall& call = top();
                const InlineCall& c = call.back;
                // For a function whose caller wants the result, the value moves from own[0] into
                // the slot that CALLP left at c.sp, and sp then stands just above it.
                if (c.result && code->result) // into the slot CALLP let go
                    moveInto(*c.sp, f->own[0]);
                --in.depth;
                in.frame = c.outer;
                stackLent -= kCallRoom;
                f = c.f;
                cs = c.state;
                code = c.code;
                ins = code->ins.data();
                t = cs->t;
                stack = t + code->temps;
                sp = c.sp + c.result;
                wp = c.wp;
                ip = c.ret;
                --inlined;
                // The call's frame is closed after the caller's state is back, and then its
                // pending call is popped.
                closeProcedure(call);
                vm.popped();
            }
            VM_NEXT();
        L_OP_RETV:
            *result = std::move(*--sp);
            return Flow::Normal;
        L_OP_RAISE:
            raise(ip->a);
        L_OP_ONERROR:
            // Both forms of On Error clear Err. A nonzero a turns Resume Next on for the frame.
            f->resumeNext = ip->a != 0;
            in.err->clear();
            VM_NEXT();
        L_OP_PUSHK:
            copyInto(*sp++, code->constants[size_t(ip->a)]);
            VM_NEXT();
        L_OP_LOADL:
            copyInto(*sp++, *f->slots[size_t(ip->a)]);
            VM_NEXT();
        L_OP_LOADG:
            copyInto(*sp++, in.globals[size_t(ip->a)]);
            VM_NEXT();
        L_OP_LOADF:
            copyInto(*sp++, f->me->fields[size_t(ip->a)]);
            VM_NEXT();
        L_OP_NAME:
            *sp = nameValue(*ip->e);
            ++sp;
            VM_NEXT();
        L_OP_ME:
            *sp++ = Variant::object(f->me);
            VM_NEXT();
        L_OP_WITHOBJ:
            if (f->with.empty())
                raise(505);
            *sp++ = f->with.back();
            VM_NEXT();
        L_OP_NEWOBJ:
            newObject(*ip->e, *sp);
            ++sp;
            VM_NEXT();
        L_OP_NEG:
            sp[-1] = negate(sp[-1]);
            VM_NEXT();
        L_OP_NOT:
            sp[-1] = logicalNot(sp[-1]);
            VM_NEXT();
        L_OP_BIN:
            // On success, fastBinary has already written the result into sp[-2]. Otherwise binary
            // computes it. The right operand's slot is then dropped.
            if (!fastBinary(BinOp(ip->a), sp[-2], sp[-1], sp[-2]))
                sp[-2] = binary(BinOp(ip->a), sp[-2], sp[-1]);
            drop(*--sp);
            VM_NEXT();
        L_OP_BINK : {
            const auto op = BinOp(ip->a & 0xff);
            const Variant& k = code->constants[size_t(ip->b)];
            if (!fastBinary(op, sp[-1], k, sp[-1]))
                sp[-1] = operate(op, ip->a >> 8, sp[-1], k);
            VM_NEXT();
        }
        L_OP_BINSV : {
            const auto op = BinOp(ip->a & 0xff);
            const Variant& y = var(uint32_t(ip->b), *code);
            if (!fastBinary(op, sp[-1], y, sp[-1]))
                sp[-1] = operate(op, ip->a >> 8, sp[-1], y);
            VM_NEXT();
        }
        L_OP_BINVV : {
            const auto op = BinOp(ip->a & 0xff);
            const Variant& x = var(uint32_t(ip->b) & 0xffff, *code);
            const Variant& y = var(uint32_t(ip->b) >> 16, *code);
            // The slot above the stack may still hold something from earlier ops, so it is dropped
            // before it is written.
            drop(*sp);
            if (!fastBinary(op, x, y, *sp))
                *sp = operate(op, ip->a >> 8, x, y);
            ++sp;
            VM_NEXT();
        }
        L_OP_CMPK:
            if (!fastBinary(BinOp(ip->a), sp[-2], sp[-1], sp[-2]))
                sp[-2] = operate(BinOp(ip->a), ip->b, sp[-2], sp[-1]);
            drop(*--sp);
            VM_NEXT();
        L_OP_CONCAT : {
            Variant& a = sp[-2];
            const Variant& b = sp[-1];
            // The left string is extended in place when the right operand is neither an object nor
            // an array and halfUnit does not hold for it. Otherwise binary concatenates.
            if (a.isString() && !a.i && !b.isObject() && !b.isArray() && !halfUnit(b))
                appendText(a.ownStr(), b);
            else
                a = binary(BinOp::Concat, a, b);
            drop(*--sp);
            VM_NEXT();
        }
        L_OP_MEMBER : {
            Args none;
            if (ClassInstance* inst = instanceIn(sp[-1])) {
                MemberCache& m = code->members[size_t(ip->c)];
                if (m.cls != &inst->cls)
                    findRead(m, inst->cls, ip->e->lower);
                if (m.field >= 0) {
                    // The field value is copied before sp[-1] is overwritten, since the stack may
                    // hold the instance's only reference.
                    Variant v = inst->fields[size_t(m.field)]; // sp[-1] may hold the instance's last reference
                    sp[-1] = std::move(v);
                    VM_LEAVE();
                }
                if (m.proc) {
                    // The instance's reference moves from the stack into the call's Me.
                    Variant v = callMemberNow(*m.proc, takeInstance(sp[-1], inst), nullptr);
                    sp[-1] = std::move(v);
                    VM_LEAVE();
                }
            }
            sp[-1] = in.callObject(sp[-1], ip->e->name, none, holderOf(*ip->e));
            VM_LEAVE();
        }
        L_OP_MEMBERV : {
            const Variant& obj = var(uint32_t(ip->a), *code);
            if (ClassInstance* inst = instanceIn(obj)) {
                MemberCache& m = code->members[size_t(ip->c)];
                if (m.cls != &inst->cls)
                    findRead(m, inst->cls, ip->e->lower);
                if (m.field >= 0) {
                    copyInto(*sp++, inst->fields[size_t(m.field)]);
                    VM_LEAVE();
                }
                if (m.proc) {
                    // The variable keeps its object: the call's Me is a new reference that shares
                    // it.
                    Variant v = callMemberNow(*m.proc, std::shared_ptr<ClassInstance>(obj.obj(), inst), nullptr);
                    moveInto(*sp++, v);
                    VM_LEAVE();
                }
            }
            // Anything else as MEMBER, on a copy: the call may change the variable.
            copyInto(*sp++, obj);
            Args none;
            sp[-1] = in.callObject(sp[-1], ip->e->name, none, holderOf(*ip->e));
            VM_LEAVE();
        }
        L_OP_INDEX : {
            // With one index into a flat number array or an array, the value is read straight into
            // the index's slot, and the op ends there.
            if (ip->a == 1) {
                Variant& v = place(*ip->e);
                if (readFlat(v, sp[-1]) || readElement(v, sp[-1]))
                    VM_NEXT();
            }
            // Any other case takes the indices as arguments: an element, an object's default
            // member, or the variable itself.
            Args args = takeArgs(sp, ip->a);
            *sp = indexed(*ip->e, place(*ip->e), args);
            ++sp;
            giveArgs(args);
            VM_LEAVE();
        }
        L_OP_CALLB : {
            Args args = takeArgs(sp, ip->a);
            *sp = ip->e->a->bind.fn(in, args);
            ++sp;
            giveArgs(args);
            VM_LEAVE();
        }
        L_OP_CALLV : {
            Args args = takeArgs(sp, ip->a);
            Variant& target = sp[-1];
            // A callable value on the stack: an array is indexed, and anything else gets a call of
            // its default member with the args.
            if (target.isArray())
                target = Variant(in.element(target, args));
            else
                target = in.callObject(target, "", args);
            VM_LEAVE();
        }
        L_OP_BEGINN:
            if (ip->e->bind.kind == Binding::Proc) [[likely]] {
                // A procedure binding opens directly. When b is set, the argument count was
                // checked when the code compiled, so openProc's check is skipped.
                if (ip->b) { // the count was checked as the code compiled
                    open(push(PendingCall::Procedure, ip->e->bind.proc).frame, *ip->e->bind.proc, nullptr);
                } else
                    openProc(*ip->e->bind.proc, ip->a, nullptr);
            } else
                openName(*ip->e, ip->a);
            VM_NEXT();
        L_OP_BEGINM : {
            Variant obj;
            // The object moves off the stack into obj, and its slot is dropped before the call
            // opens.
            moveInto(obj, *--sp);
            drop(*sp);
            openMember(*ip->e, obj, ip->a, code->members[size_t(ip->c)]);
            VM_LEAVE();
        }
        L_OP_ARGREF:
            // A ByRef argument (or a forced one, when c is set) that names a variable makes the
            // callee's slot point at it, and the jump to b skips pushing its value. A constant or
            // any other non-variable falls through and is passed by value.
            if (ip->c || takesByRef(ip->a))
                if (Variant* r = reference(*ip->e)) {
                    Frame& callee = top().frame;
                    callee.slots[size_t(ip->a) + 1] = r;
                    callee.rebound = true;
                    ip = ins + ip->b - 1;
                }
            VM_NEXT();
        L_OP_ARGELEM : {
            bool ref = false;
            // An element is passed ByRef only when its base variable holds an array; otherwise the
            // jump to b takes the value path.
            if (takesByRef(ip->a)) {
                const Variant* base = variable(*ip->e->a);
                ref = base && base->isArray();
            }
            if (!ref)
                ip = ins + ip->b - 1;
            VM_NEXT();
        }
        L_OP_ELEMREF : {
            Args index = takeArgs(sp, int32_t(ip->e->args.size()));
            Variant* base = variable(*ip->e->a);
            if (!base)
                raise(13);
            // The array's lock count goes up, and the array is pinned in the pending call, so
            // ReDim and Erase raise 10 until the call closes. The callee's slot points at the
            // element itself.
            unshare(*base);
            Variant& item = in.element(*base, index);
            PendingCall& call = top();
            ++base->arr()->locks;
            call.pinned.push_back(base->arr());
            call.frame.slots[size_t(ip->a) + 1] = &item;
            call.frame.rebound = true;
            VM_LEAVE();
        }
        L_OP_ARG : {
            PendingCall& call = top();
            // A procedure's own slots hold nothing until their arguments come: its last call let them go.
            if (call.kind == PendingCall::Procedure)
                moveInto(call.frame.own[size_t(ip->a) + 1], *--sp);
            else
                call.args.push_back(std::move(*--sp));
            drop(*sp);
            VM_NEXT();
        }
        L_OP_ARGV : {
            PendingCall& call = top();
            const Variant& v = var(uint32_t(ip->b), *code);
            // The argument is copied from its variable without a push; the variable keeps its
            // value.
            if (call.kind == PendingCall::Procedure)
                copyInto(call.frame.own[size_t(ip->a) + 1], v);
            else
                call.args.push_back(v);
            VM_NEXT();
        }
        L_OP_CALLP:
            // a == 0 means the caller wants the result, so the slot at sp is cleared to receive
            // it.
            if (ip->a == 0) // the result goes there
                drop(*sp);
            if (top().kind == PendingCall::Procedure) [[likely]] {
                // The callee runs on in this loop, in its pending call's frame.
                PendingCall& call = top();
                Proc& p = *call.proc;
                // Raises 28 once the inline calls reach the limit worked out when the run started.
                if (inlined >= callLimit) [[unlikely]]
                    raise(28);
                if (!p.code)
                    p.code = compileBlockCode(p.body, &p, in.control.fastPaths);
                Frame& callee = call.frame;
                callee.proc = &p;
                Code& next = *p.code;
                // Places beyond the frame's slots are resolved for the callee when all of its
                // procedure's slots lead those places.
                if (next.places.size() != size_t(next.framePlaces) && next.framePlaces == p.frameSize)
                    placesAfterSlots(next, callee);
                // Its frame holds no With object: the last call in it let them go.
                CodeState& state = call.state;
                state.size = size_t(next.temps + next.maxStack);
                state.t = vm.values.take(state.size);
                state.pendingBase = vm.depth;
                state.withBase = 0;
                Variant** places = findPlaces(next, callee, state.places);
                // Everything the caller needs when EXIT or an error returns to it: its code, the
                // CALLP instruction, sp, places, CodeState, frame and outer frame, and whether it
                // wants the result.
                InlineCall& back = call.back;
                back.code = code;
                back.ret = ip;
                back.sp = sp;
                back.wp = wp;
                back.state = cs;
                back.f = f;
                back.outer = in.frame;
                back.result = ip->a == 0;
                ++inlined;
                ++in.depth;
                in.frame = &callee;
                stackLent += kCallRoom;
                f = &callee;
                cs = &state;
                code = &next;
                ins = code->ins.data();
                t = state.t;
                stack = t + code->temps;
                sp = stack;
                wp = places;
                ip = ins;
                running = ip;
                // The callee starts at its first instruction, so this dispatches directly instead
                // of going through VM_NEXT's increment.
                goto* labels[ip->op];
            }
            // Builtins, variables and object targets complete here. When the result is wanted, it
            // stays at sp; otherwise it is dropped.
            finishCall(*sp);
            if (ip->a == 0)
                ++sp;
            else
                drop(*sp);
            VM_NEXT();
        L_OP_CHKSET:
            // A Set needs an object, and anything else raises 424. A plain assignment replaces an
            // object with its value.
            if (ip->a) {
                if (!sp[-1].isObject())
                    raise(424);
            } else if (sp[-1].isObject())
                sp[-1] = valueOf(sp[-1]);
            VM_NEXT();
        L_OP_STL:
            moveInto(*f->slots[size_t(ip->a)], *--sp);
            VM_NEXT();
        L_OP_STG:
            // A global constant cannot be assigned; raises 501 with its name.
            if (in.program.globalConst[size_t(ip->a)])
                raise(501, ip->e->name);
            moveInto(in.globals[size_t(ip->a)], *--sp);
            VM_NEXT();
        L_OP_STF:
            moveInto(f->me->fields[size_t(ip->a)], *--sp);
            VM_NEXT();
        L_OP_STNAME:
            // The value's slot is reset after the move, so nothing is left in it.
            storeName(*ip->e, std::move(*--sp));
            *sp = Variant();
            VM_NEXT();
        L_OP_STMEMBER : {
            Args none;
            ClassInstance* inst = instanceIn(sp[-1]);
            if (inst) {
                MemberCache& m = code->members[size_t(ip->c)];
                if (m.cls != &inst->cls)
                    findWrite(m, inst->cls, ip->e->lower);
                // Stack: sp[-2] is the value and sp[-1] is the object. A field is assigned a copy,
                // and a Property Let gets the value as its only argument. When neither is cached,
                // putObject stores it.
                if (m.field >= 0)
                    inst->fields[size_t(m.field)] = sp[-2];
                else if (m.proc)
                    callMemberNow(*m.proc, takeInstance(sp[-1], inst), &sp[-2]);
                else
                    inst = nullptr;
            }
            if (!inst)
                in.putObject(sp[-1], ip->e->name, none, sp[-2], holderOf(*ip->e));
            // Both slots are emptied, which also lets go of the object and the value.
            sp -= 2;
            sp[0] = Variant();
            sp[1] = Variant();
            VM_LEAVE();
        }
        L_OP_STMEMBERV : {
            const Variant& obj = var(uint32_t(ip->a), *code);
            if (ClassInstance* inst = instanceIn(obj)) {
                MemberCache& m = code->members[size_t(ip->c)];
                if (m.cls != &inst->cls)
                    findWrite(m, inst->cls, ip->e->lower);
                // The field takes the value by move. The variable's object is never changed here,
                // since the stack only held the value.
                if (m.field >= 0) {
                    inst->fields[size_t(m.field)] = std::move(sp[-1]);
                    drop(*--sp);
                    VM_LEAVE();
                }
                if (m.proc) {
                    callMemberNow(*m.proc, std::shared_ptr<ClassInstance>(obj.obj(), inst), &sp[-1]);
                    drop(*--sp);
                    VM_LEAVE();
                }
            }
            // Anything else goes to putObject on a copy of the variable's value, pushed above the
            // value, so both stack slots are emptied afterwards.
            copyInto(*sp++, obj);
            Args none;
            in.putObject(sp[-1], ip->e->name, none, sp[-2], holderOf(*ip->e));
            sp -= 2;
            sp[0] = Variant();
            sp[1] = Variant();
            VM_LEAVE();
        }
        L_OP_PREPIDX : {
            Expr& callee = *ip->e;
            if (callee.bind.kind == Binding::Deferred)
                in.bindDeferred(callee, *f);
            // Checked before any index or value is computed: a name that is neither a variable nor
            // a member of Me raises 501.
            if (callee.bind.kind != Binding::MeMember && !variable(callee))
                raise(501, callee.name);
            VM_NEXT();
        }
        L_OP_STINDEX : {
            // With one index and a name bound to a variable, a number goes straight into a flat
            // number array. Here sp[-1] is the index and sp[-2] is the value.
            if (ip->a == 1 && bound(*ip->e) && writeFlat(place(*ip->e), sp[-1], sp[-2])) {
                sp -= 2;
                VM_NEXT();
            }
            // Next, one index into any array variable; a name that is not a variable raises 501.
            if (ip->a == 1 && ip->e->bind.kind != Binding::MeMember) {
                Variant* v = variable(*ip->e);
                if (!v)
                    raise(501, ip->e->name);
                if (v->isArray()) {
                    writeElement(*v, sp[-1], sp[-2]);
                    drop(*--sp);
                    drop(*--sp);
                    VM_NEXT();
                }
            }
            // The general store: indices are taken, then the value, and storeIndexed decides.
            Args index = takeArgs(sp, ip->a);
            Variant value = std::move(*--sp);
            *sp = Variant();
            storeIndexed(*ip->e, index, std::move(value));
            giveArgs(index);
            VM_LEAVE();
        }
        L_OP_STMEMIDX : {
            Args args = takeArgs(sp, ip->a);
            in.putObject(sp[-1], ip->e->name, args, sp[-2], holderOf(*ip->e));
            sp -= 2;
            sp[0] = Variant();
            sp[1] = Variant();
            giveArgs(args);
            VM_LEAVE();
        }
        L_OP_CONST : {
            Expr& target = *ip->e;
            Variant v = std::move(*--sp);
            *sp = Variant();
            // A constant's value is stored directly, passing the constant checks that stores make;
            // a kind other than Local or Global stores nothing.
            if (target.bind.kind == Binding::Local)
                *f->slots[size_t(target.bind.index)] = std::move(v);
            else if (target.bind.kind == Binding::Global)
                in.globals[size_t(target.bind.index)] = std::move(v);
            VM_LEAVE();
        }
        L_OP_APPEND:
            // When the append runs in place, the jump to b skips the general code of the
            // statement.
            if (append(*ip->s))
                ip = ins + ip->b - 1;
            VM_NEXT();
        L_OP_STT:
            // Into a temporary, such as the value of a Select Case.
            moveInto(t[ip->a], *--sp);
            drop(*sp);
            VM_NEXT();
        L_OP_CASE : {
            // r starts at 1, so a comparison that fails to give a result does not match. A match
            // jumps to b.
            int r = 1;
            Variant eq;
            const bool match =
                fastBinary(BinOp::Eq, t[ip->a], sp[-1], eq) ? eq.i != 0 : compare(t[ip->a], sp[-1], false, r) && r == 0;
            drop(*--sp);
            if (match)
                ip = ins + ip->b - 1;
            VM_LEAVE();
        }
        L_OP_CASEK : {
            const Variant& k = code->constants[size_t(ip->c)];
            int r = 1;
            Variant eq;
            if (fastBinary(BinOp::Eq, t[ip->a], k, eq) ? eq.i != 0 : compare(t[ip->a], k, false, r) && r == 0)
                ip = ins + ip->b - 1;
            VM_LEAVE();
        }
        L_OP_SWITCH : {
            const Variant& v = t[ip->a];
            // Only a whole value uses the table: table[0] is the lowest case, table[1] the count,
            // table[2] the default target and table[3 + k] the targets. With {10, 3, 50, 20, 21,
            // 22}, the value 11 goes to 21, while 9 wraps to a huge k and goes to 50. Other values
            // go on to the next instruction.
            if (v.type == VarType::Integer || v.type == VarType::Long) {
                const int32_t* table = code->switches.data() + ip->b;
                const auto k = uint64_t(v.i - table[0]);
                ip = ins + (k < uint64_t(table[1]) ? table[3 + k] : table[2]) - 1;
            }
            VM_NEXT();
        }
        L_OP_TONUM:
            sp[-1] = numeric(sp[-1]);
            VM_NEXT();
        L_OP_FORINIT : {
            // From, To and an optional Step are on the stack. When the loop runs zero times, the
            // jump goes to b.
            const int n = ip->s->step ? 3 : 2;
            bool done = false;
            forInit(*ip->s, t + ip->a, sp - n, done);
            for (int k = 0; k < n; ++k)
                drop(*--sp);
            if (done)
                ip = ins + ip->b - 1;
            VM_NEXT();
        }
        L_OP_FORNEXT:
            in.step();
            // forStep returns true while the loop goes on, and the jump to b starts its body
            // again.
            if (forStep(t + ip->a))
                ip = ins + ip->b - 1;
            VM_NEXT();
        L_OP_EACHINIT : {
            Variant coll = std::move(*--sp);
            *sp = Variant();
            std::vector<Variant> items;
            // The items are copied when the loop starts, so changes to the collection during the
            // loop are not seen. Anything that is neither an array nor an object with items raises
            // 451.
            if (coll.isArray())
                items = coll.arr()->items();
            else if (coll.isObject() && coll.obj()) {
                if (!coll.obj()->items(items))
                    raise(451);
            } else
                raise(451);
            // t[a] holds the copied items as an array, and t[a + 1] holds the next index as a
            // Long.
            t[ip->a] = Variant::array(std::move(items));
            t[ip->a + 1] = Variant::longValue(0);
            VM_LEAVE();
        }
        L_OP_EACHNEXT : {
            if (!t[ip->a].isArray()) { // the header failed under On Error Resume Next
                ip = ins + ip->b - 1;
                VM_NEXT();
            }
            std::vector<Variant>& items = t[ip->a].arr()->items();
            int64_t& k = t[ip->a + 1].i;
            // Past the last item, the loop ends by jumping to b. Otherwise the item is copied and
            // stored into the loop variable.
            if (size_t(k) >= items.size()) {
                ip = ins + ip->b - 1;
                VM_NEXT();
            }
            Variant item = items[size_t(k)];
            ++k;
            storeName(*ip->s->target, std::move(item));
            VM_LEAVE();
        }
        L_OP_WITH:
            // With a nonzero a, the With needs an object and raises 424 otherwise.
            if (ip->a && !sp[-1].isObject())
                raise(424);
            f->with.push_back(std::move(*--sp));
            *sp = Variant();
            VM_NEXT();
        L_OP_ENDWITH:
            f->with.pop_back();
            VM_NEXT();
        L_OP_DIM : {
            // A negative a means no bounds were pushed: a dynamic array.
            const int32_t n = std::max(ip->a, 0);
            dim(*ip->e, sp - n, ip->a);
            for (int32_t k = 0; k < n; ++k)
                drop(*--sp);
            VM_NEXT();
        }
        L_OP_REDIM : {
            redim(*ip->e, sp - ip->a, ip->a, ip->b != 0);
            for (int32_t k = 0; k < ip->a; ++k)
                drop(*--sp);
            VM_NEXT();
        }
        L_OP_ERASE:
            erase(*ip->e);
            VM_NEXT();
            // The W ops (and the jumps and For steps among them) run in a loop of their own.
#define VM_WHOLE_ENTRY(n, doc) L_OP_##n:
            // Every W op lands here. runWhole returns at the first op outside its set, and the
            // main loop dispatches that op.
            VBS_WHOLE_OPCODES(VM_WHOLE_ENTRY)
#undef VM_WHOLE_ENTRY
            ip = runWhole(ip, ins, regs, wp, t, running);
            running = ip;
            goto* labels[ip->op];
#undef VM_NEXT
#undef VM_LEAVE
        } catch (ScriptError& e) {
            // The error is the running code's; unless it resumes there, its
            // caller's (at the call) when it runs inline, else the run's.
            for (;;) {
                // unitAt maps the instruction to its statement unit, and -1 means there is none.
                // The error takes the unit's line and column unless it already has them.
                const int32_t u = code->unitAt[size_t(running - ins)];
                if (u >= 0) {
                    const Unit& unit = code->units[size_t(u)];
                    if (e.line == 0) {
                        e.line = unit.line;
                        e.column = unit.col;
                    }
                    // Under Resume Next, Err takes the error and the run restarts at the unit's
                    // resume point. Before that, the operand stack is emptied, pending calls above
                    // the code are closed and the With depth is set back to the unit's.
                    if (f->resumeNext) {
                        in.err->set(e);
                        start = int32_t(unit.resume);
                        while (sp > stack)
                            drop(*--sp);
                        while (vm.depth > cs->pendingBase)
                            close(vm);
                        f->with.resize(cs->withBase + size_t(unit.withDepth));
                        break;
                    }
                }
                // An error from the entry code leaves run, and the Leave destructor cleans up.
                if (inlined == 0)
                    throw;
                // An error that an inline call does not handle passes to its caller. It is looked
                // up again at the caller's CALLP, under the caller's frame and its Resume Next.
                const InlineCall c = unwindCall(cs);
                code = c.code;
                ins = code->ins.data();
                running = c.ret;
                t = cs->t;
                stack = t + code->temps;
                sp = c.sp;
                wp = c.wp;
            }
        }
    }
}


// The W ops from ip on, with the jumps and steps among them, in a small
// dispatch loop of its own, whose state stays in registers: returns at the
// first other op. running is set before anything that may raise.
[[gnu::noinline]] const Ins* Runner::runWhole(const Ins* ip, const Ins* const ins, WReg* const regs,
                                          Variant* const* const wp, Variant* const t, const Ins*& running)
{
    // Held here, not reloaded after each store through running.
    Interp& interp = in;
#define VBS_OP_LABEL(n, doc) &&L_OP_##n,
#define VBS_OP_OTHER(n, doc) &&other,
    // Every general op goes to other, and each W op goes to its own label. The table must cover
    // every opcode, as the static_assert checks.
    static const void* const labels[] = {VBS_GENERAL_OPCODES(VBS_OP_OTHER) VBS_WHOLE_OPCODES(VBS_OP_LABEL)};
#undef VBS_OP_OTHER
#undef VBS_OP_LABEL
    static_assert(sizeof labels / sizeof labels[0] == OP_COUNT);
#define VM_DISPATCH() goto* labels[ip->op]
#define VM_NEXT()                                                                                                      \
    do {                                                                                                               \
        ++ip;                                                                                                          \
        VM_DISPATCH();                                                                                                 \
    } while (0)
// An op flagged kWStep starts a statement: running is set first, so that an error raised by step
// is found at it.
#define VM_W_STEP()                                                                                                    \
    if (ip->pd & kWStep) {                                                                                             \
        running = ip;                                                                                                  \
        interp.step();                                                                                                     \
    }
    VM_DISPATCH();
other:
    // Jumps, statement steps, loop ends and For steps are done here, so loops of W ops stay in
    // this dispatch. Any other op is returned to run.
    switch (ip->op) {
    case OP_STEP:
        running = ip;
        interp.step();
        VM_NEXT();
    case OP_JMP:
        ip = ins + ip->a - 1;
        VM_NEXT();
    case OP_LOOP:
        goto loop;
    case OP_FORNEXT:
        goto forNext;
    default:
        return ip;
    }
loop:
    running = ip;
    interp.step();
    ip = ins + ip->a - 1;
    VM_NEXT();
forNext:
    running = ip;
    interp.step();
    // The same For step as the main loop uses.
    if (forStep(t + ip->a))
        ip = ins + ip->b - 1;
    VM_NEXT();
// The W ops, one per family and places of its operands (Bytecode.h).
#define VM_W_READ(P, X, LONG, V, T) wholeRead<kP##P>(X, (ip->pd & (LONG)) != 0, regs, wp, V, T)
#define VM_W_DONE(D) VM_NEXT();
// Each arithmetic W op reads both operands and checks the guard (for example, a divisor that is
// not 0). The result's subtype is the operands' or-ed, widened to Long when needed. Any failure
// (an operand that is not whole, a result past Long, a store refused) jumps to c, where the
// general code of the same statement runs.
#define VM_W_ARITH(NAME, D, A, B, GUARD, EXPR)                                                                         \
    L_OP_##NAME##_##D##_##A##B : {                                                                                     \
        int64_t x, y;                                                                                                  \
        unsigned tx, ty;                                                                                               \
        VM_W_STEP();                                                                                                   \
        if (VM_W_READ(A, ip->a, kWALong, x, tx) && VM_W_READ(B, ip->b, kWBLong, y, ty) && (GUARD)) [[likely]] {        \
            const int64_t r = (EXPR);                                                                                  \
            unsigned type = tx | ty;                                                                                   \
            if (wholeFit(r, type) && wholeWrite<kP##D>(ip->w.d, regs, wp, r, type)) [[likely]] {                       \
                VM_W_DONE(D)                                                                                           \
            }                                                                                                          \
        }                                                                                                              \
        ip = ins + ip->c - 1;                                                                                                    \
        VM_NEXT();                                                                                                     \
    }
#define VM_W_ARITH_AB(NAME, D, GUARD, EXPR)                                                                            \
    VM_W_ARITH(NAME, D, R, R, GUARD, EXPR)                                                                             \
    VM_W_ARITH(NAME, D, R, V, GUARD, EXPR)                                                                             \
    VM_W_ARITH(NAME, D, R, K, GUARD, EXPR)                                                                             \
    VM_W_ARITH(NAME, D, V, R, GUARD, EXPR)                                                                             \
    VM_W_ARITH(NAME, D, V, V, GUARD, EXPR)                                                                             \
    VM_W_ARITH(NAME, D, V, K, GUARD, EXPR)
// Each operator gets both kinds of destination, and each destination every mix of operands that is
// used. The jump, move, index and store-index families below follow the same pattern, and any
// failure also goes to c.
#define VM_W_ARITH_ALL(NAME, GUARD, EXPR)                                                                              \
    VM_W_ARITH_AB(NAME, R, GUARD, EXPR)                                                                                \
    VM_W_ARITH_AB(NAME, V, GUARD, EXPR)
            // Integer and Long operands fit 32 bits: sums and products are exact in 64.
            VM_W_ARITH_ALL(WADD, true, arith::whole(BinOp::Add, x, y))
            VM_W_ARITH_ALL(WSUB, true, arith::whole(BinOp::Sub, x, y))
            VM_W_ARITH_ALL(WMUL, true, arith::whole(BinOp::Mul, x, y))
            VM_W_ARITH_ALL(WIDIV, y != 0, arith::wholeDivision(BinOp::IntDiv, x, y))
            VM_W_ARITH_ALL(WMOD, y != 0, arith::wholeDivision(BinOp::Mod, x, y))
            VM_W_ARITH_ALL(WAND, true, arith::bitwise(BinOp::And, x, y))
            VM_W_ARITH_ALL(WOR, true, arith::bitwise(BinOp::Or, x, y))
            VM_W_ARITH_ALL(WXOR, true, arith::bitwise(BinOp::Xor, x, y))
#define VM_W_JUMP(NAME, A, B, OP)                                                                                      \
    L_OP_##NAME##_##A##B : {                                                                                           \
        int64_t x, y;                                                                                                  \
        unsigned tx, ty;                                                                                               \
        VM_W_STEP();                                                                                                   \
        if (VM_W_READ(A, ip->a, kWALong, x, tx) && VM_W_READ(B, ip->b, kWBLong, y, ty)) [[likely]] {                   \
            if ((x OP y) == ((ip->pd & kWWhen) != 0))                                                                  \
                ip = ins + ip->w.d - 1;                                                                                \
        } else                                                                                                         \
            ip = ins + ip->c - 1;                                                                                      \
        VM_NEXT();                                                                                                     \
    }
#define VM_W_JUMP_AB(NAME, OP)                                                                                         \
    VM_W_JUMP(NAME, R, R, OP)                                                                                          \
    VM_W_JUMP(NAME, R, V, OP)                                                                                          \
    VM_W_JUMP(NAME, R, K, OP)                                                                                          \
    VM_W_JUMP(NAME, V, R, OP)                                                                                          \
    VM_W_JUMP(NAME, V, V, OP)                                                                                          \
    VM_W_JUMP(NAME, V, K, OP)
            VM_W_JUMP_AB(WJEQ, ==)
            VM_W_JUMP_AB(WJNE, !=)
            VM_W_JUMP_AB(WJLT, <)
            VM_W_JUMP_AB(WJGT, >)
            VM_W_JUMP_AB(WJLE, <=)
            VM_W_JUMP_AB(WJGE, >=)
#define VM_W_MOVE(D, A)                                                                                                \
    L_OP_WMOVE_##D##_##A : {                                                                                           \
        int64_t x;                                                                                                     \
        unsigned tx;                                                                                                   \
        VM_W_STEP();                                                                                                   \
        if (VM_W_READ(A, ip->a, kWALong, x, tx) && wholeWrite<kP##D>(ip->w.d, regs, wp, x, tx)) [[likely]] {           \
            VM_W_DONE(D)                                                                                               \
        }                                                                                                              \
        ip = ins + ip->c - 1;                                                                                                    \
        VM_NEXT();                                                                                                     \
    }
            VM_W_MOVE(R, R)
            VM_W_MOVE(R, V)
            VM_W_MOVE(R, K)
            VM_W_MOVE(V, R)
            VM_W_MOVE(V, V)
            VM_W_MOVE(V, K)
#define VM_W_INDEX(D, A)                                                                                               \
    L_OP_WINDEX_##D##_##A : {                                                                                          \
        int64_t k;                                                                                                     \
        unsigned tk;                                                                                                   \
        VM_W_STEP();                                                                                                   \
        if (VM_W_READ(A, ip->a, kWALong, k, tk)) {                                                                     \
            const Variant& v = *wp[ip->b];                                                                             \
            int64_t lower = 0;                                                                                         \
            size_t n = 0;                                                                                              \
            const ArrayNumber* items = v.type == VarType::Array ? v.arr()->flatNumbers(lower, n) : nullptr;             \
            const auto at = uint64_t(k - lower);                                                                       \
            if (items && at < n) {                                                                                     \
                const auto type = unsigned(items[at].type);                                                            \
                if (type - unsigned(VarType::Integer) <= 1u &&                                                         \
                    wholeWrite<kP##D>(ip->w.d, regs, wp, items[at].i, type)) [[likely]] {                              \
                    VM_W_DONE(D)                                                                                       \
                }                                                                                                      \
            }                                                                                                          \
        }                                                                                                              \
        ip = ins + ip->c - 1;                                                                                                    \
        VM_NEXT();                                                                                                     \
    }
            VM_W_INDEX(R, R)
            VM_W_INDEX(R, V)
            VM_W_INDEX(R, K)
            VM_W_INDEX(V, R)
            VM_W_INDEX(V, V)
            VM_W_INDEX(V, K)
#define VM_W_INDEX_ARITH(NAME, D, A, B, OP)                                                                            \
    L_OP_##NAME##_##D##_##A##B : {                                                                                     \
        int64_t x, y;                                                                                                  \
        unsigned tx, ty;                                                                                               \
        VM_W_STEP();                                                                                                   \
        if (VM_W_READ(A, ip->a, kWALong, x, tx) && VM_W_READ(B, ip->b, kWBLong, y, ty)) [[likely]] {                   \
            const Variant& v = *wp[ip->x];                                                                             \
            int64_t lower = 0;                                                                                         \
            size_t n = 0;                                                                                              \
            const ArrayNumber* items = v.type == VarType::Array ? v.arr()->flatNumbers(lower, n) : nullptr;             \
            const auto at = uint64_t((x OP y) - lower);                                                                \
            if (items && at < n) [[likely]] {                                                                          \
                const auto type = unsigned(items[at].type);                                                            \
                if (type - unsigned(VarType::Integer) <= 1u &&                                                         \
                    wholeWrite<kP##D>(ip->w.d, regs, wp, items[at].i, type)) [[likely]] {                              \
                    VM_W_DONE(D)                                                                                       \
                }                                                                                                      \
            }                                                                                                          \
        }                                                                                                              \
        ip = ins + ip->c - 1;                                                                                                    \
        VM_NEXT();                                                                                                     \
    }
#define VM_W_INDEX_ARITH_ALL(NAME, OP)                                                                                 \
    VM_W_INDEX_ARITH(NAME, R, R, R, OP)                                                                                \
    VM_W_INDEX_ARITH(NAME, R, R, V, OP)                                                                                \
    VM_W_INDEX_ARITH(NAME, R, R, K, OP)                                                                                \
    VM_W_INDEX_ARITH(NAME, R, V, R, OP)                                                                                \
    VM_W_INDEX_ARITH(NAME, R, V, V, OP)                                                                                \
    VM_W_INDEX_ARITH(NAME, R, V, K, OP)                                                                                \
    VM_W_INDEX_ARITH(NAME, V, R, R, OP)                                                                                \
    VM_W_INDEX_ARITH(NAME, V, R, V, OP)                                                                                \
    VM_W_INDEX_ARITH(NAME, V, R, K, OP)                                                                                \
    VM_W_INDEX_ARITH(NAME, V, V, R, OP)                                                                                \
    VM_W_INDEX_ARITH(NAME, V, V, V, OP)                                                                                \
    VM_W_INDEX_ARITH(NAME, V, V, K, OP)
            VM_W_INDEX_ARITH_ALL(WIXADD, +)
            VM_W_INDEX_ARITH_ALL(WIXSUB, -)
#undef VM_W_INDEX_ARITH_ALL
#undef VM_W_INDEX_ARITH
#define VM_W_STORE_INDEX(A, B)                                                                                         \
    L_OP_WSTIDX_##A##B : {                                                                                             \
        int64_t k, x;                                                                                                  \
        unsigned tk, tx;                                                                                               \
        VM_W_STEP();                                                                                                   \
        if (VM_W_READ(A, ip->a, kWALong, k, tk) && VM_W_READ(B, ip->b, kWBLong, x, tx)) {                              \
            Variant& v = *wp[ip->w.d];                                                                                 \
            int64_t lower = 0;                                                                                         \
            size_t n = 0;                                                                                              \
            ArrayNumber* items = v.type == VarType::Array ? v.arr()->flatNumbers(lower, n) : nullptr;                   \
            const auto at = uint64_t(k - lower);                                                                       \
            if (items && at < n && (v.arr().use_count() == 1 || v.arr()->locks > 0)) [[likely]] {                       \
                items[at].type = VarType(tx);                                                                          \
                items[at].i = x;                                                                       \
                VM_NEXT();                                                                                             \
            }                                                                                                          \
        }                                                                                                              \
        ip = ins + ip->c - 1;                                                                                                    \
        VM_NEXT();                                                                                                     \
    }
            VM_W_STORE_INDEX(R, R)
            VM_W_STORE_INDEX(R, V)
            VM_W_STORE_INDEX(R, K)
            VM_W_STORE_INDEX(V, R)
            VM_W_STORE_INDEX(V, V)
            VM_W_STORE_INDEX(V, K)
#undef VM_W_STORE_INDEX
#undef VM_W_INDEX
#undef VM_W_MOVE
#undef VM_W_JUMP_AB
#undef VM_W_JUMP
#undef VM_W_ARITH_ALL
#undef VM_W_ARITH_AB
#undef VM_W_ARITH
#undef VM_W_DONE
#undef VM_W_READ
#undef VM_W_STEP
#undef VM_NEXT
#undef VM_DISPATCH
}

#pragma GCC diagnostic pop

} // namespace

Flow Interp::runCode(Block& block, Frame& f)
{
    // The code is compiled once per block and cached in the program.
    std::shared_ptr<Code>& code = program.codes[&block];
    if (!code)
        code = compileBlockCode(block, f.proc, control.fastPaths);
    const std::shared_ptr<Code> keep = code; // Execute may add codes while this one runs
    Runner r {*this, *vm, &f};
    // A fresh Runner per run. It shares the VM's pools and pending calls, so nested runs stack on
    // the same state.
    return r.run(*keep, nullptr);
}

Variant Interp::evalCode(Expr& e, Frame& f)
{
    std::shared_ptr<Code>& code = program.codes[&e];
    if (!code)
        code = compileExpressionCode(e, f.proc);
    const std::shared_ptr<Code> keep = code;
    Runner r {*this, *vm, &f};
    Variant result;
    // An expression code ends with RETV, which moves its value into result.
    r.run(*keep, &result);
    return result;
}

void Interp::invoke(Proc& p, Frame& f, Variant& out)
{
    // The stack is looked at every fourth call deep: the room kept free holds far more than four frames.
    if (depth >= control.maxDepth || ((depth & 3) == 0 && stackNearlyFull()))
        raise(28);
    // The procedure's code is compiled on its first call, as CALLP also does.
    if (!p.code)
        p.code = compileBlockCode(p.body, &p, control.fastPaths);
    f.proc = &p;
    // The depth and the running frame come back however the call ends.
    struct Restore {
        Interp& in;
        Frame* outer;
        ~Restore()
        {
            --in.depth;
            in.frame = outer;
        }
    } restore {*this, frame};
    // Depth and the running frame are set only after the checks, so the Restore destructor undoes
    // exactly this, whether the run ends normally or by an error.
    ++depth;
    frame = &f;
    Runner r {*this, *vm, &f};
    r.run(*p.code, nullptr);
    // Only Functions and Property Gets give a result, which waits in own[0].
    if (p.kind != Proc::Function && p.kind != Proc::Get)
        return;
    // The result moves out.
    moveInto(out, f.own[0]);
}

} // namespace vbscript
