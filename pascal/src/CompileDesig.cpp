// Variable paths (fields, elements, string characters, properties, with
// bases), reading, storing and addressing them, calls of script and native
// routines, and argument passing.

#include "pascal/src/Compiler.h"

namespace pascal {

// A linear search keeps each BlockType pointer at a single index in prog_.blockTypes, appending it
// only when first seen.
int Compiler::blockTypeIndex(const BlockType* bt)
{
    for (size_t i = 0; i < prog_.blockTypes.size(); ++i)
        if (prog_.blockTypes[i] == bt)
            return int(i);
    prog_.blockTypes.push_back(bt);
    return int(prog_.blockTypes.size()) - 1;
}

Desig Compiler::designator()
{
    int pos = cur().pos;
    std::string name;
    // The `string` keyword token is looked up as the identifier "string", so it can start a
    // designator like any name.
    if (accept(Tok::String))
        name = "string";
    else
        name = ident();
    Desig d = identDesig(name, pos);
    selectors(d);
    return d;
}

// Names are resolved first against the active with-bases, innermost first, and only then through
// ordinary scope lookup.
Desig Compiler::identDesig(const std::string& name, int pos)
{
    std::string l = lower(name);
    // The loop counts down from withs_.size(), so the most recently opened with statement is tried
    // first.
    for (size_t w = withs_.size(); w-- > 0;) {
        const Desig& base = withs_[w].base;
        Type* bt = base.type;
        if (bt->kind == TypeKind::Record) {
            if (const Field* f = bt->field(l)) {
                Desig d = base;
                d.path.push_back({Selector::K::Field, f->slot, -1, bt});
                d.type = f->type;
                d.pos = pos;
                return d;
            }
        } else if (bt->kind == TypeKind::Class) {
            // For class bases only properties and methods match. member() then reads the base
            // object and turns the designator into a property or method access.
            if (bt->cls->findProp(l) || bt->cls->findMethod(l)) {
                Desig d = base;
                d.pos = pos;
                member(d, name, pos);
                return d;
            }
        }
    }
    const Symbol* s = lookup(l);
    if (!s)
        errorAt("Undeclared identifier: '" + name + "'", pos);
    s->used = true;
    Desig d;
    d.pos = pos;
    d.sym = s;
    d.type = s->type;
    switch (s->kind) {
    case Symbol::Kind::Const:
        d.base = Desig::Base::Const;
        d.cv = s->cv;
        d.readOnly = true;
        break;
    case Symbol::Kind::Type:
        d.base = Desig::Base::TypeRef;
        if (s->type->kind == TypeKind::Class)
            d.cls = s->type->cls;
        break;
    case Symbol::Kind::Var:
        d.readOnly = s->isConstVar;
        if (s->storage == Symbol::Storage::Global) {
            // Inside the main body (function 0, outside any routine), globals live in that
            // function's registers, so they are addressed as locals, with the slot used as the
            // register number.
            if (fn_ && fn_->index == 0 && !inRoutine_) {
                d.base = Desig::Base::Local;
                d.reg = s->slot;
            } else {
                d.base = Desig::Base::Global;
                d.g = s->slot;
            }
        } else if (s->storage == Symbol::Storage::Ref) {
            d.base = Desig::Base::Ref;
            d.reg = s->slot;
        } else {
            d.base = Desig::Base::Local;
            d.reg = s->slot;
        }
        break;
    case Symbol::Kind::Func:
        d.base = Desig::Base::Func;
        break;
    case Symbol::Kind::Natives:
        d.base = Desig::Base::Natives;
        break;
    case Symbol::Kind::Intrinsic:
        d.base = Desig::Base::Intrinsic;
        break;
    }
    d.memberName = name;
    // baseType keeps the type of the variable before any selector, and readDesig uses it as the
    // first container type.
    d.baseType = d.type;
    return d;
}

void Compiler::selectors(Desig& d)
{
    while (true) {
        bool callable = d.base == Desig::Base::Func || d.base == Desig::Base::Natives || d.base == Desig::Base::Method;
        if (callable) {
            // Any of '.', '[' or '(' after a routine calls it immediately. The loop then continues
            // on the call's result.
            if (is(Tok::Dot) || is(Tok::LBrack) || is(Tok::LParen)) {
                // call now; what follows applies to the result
                bool hadParen = is(Tok::LParen);
                // A value is required unless the call is a bare parenthesised call. So `f(x)` may
                // be a procedure, but `f.x` and `f[i]` need a function.
                Operand v = callDesig(d, is(Tok::Dot) || is(Tok::LBrack) || !hadParen);
                // A procedure call ends the designator. wasCall lets the caller accept it as a
                // call statement.
                if (v.k == Operand::K::Void) {
                    d.base = Desig::Base::Value;
                    d.type = nullptr;
                    d.reg = -1;
                    d.wasCall = true;
                    d.path.clear();
                    return;
                }
                int pos = d.pos;
                // The designator is rebuilt as a read-only register value holding the result, so
                // later selectors apply to that result.
                d = Desig {};
                d.pos = pos;
                d.base = Desig::Base::Value;
                d.type = v.type;
                d.reg = toReg(v);
                d.valueTemp = true;
                d.readOnly = true;
                d.wasCall = true;
                continue;
            }
            return;
        }
        if (d.base == Desig::Base::Intrinsic || d.base == Desig::Base::TypeRef || d.base == Desig::Base::Const) {
            // `ClassName.Ctor` becomes a Method designator with reg -1. callDesig uses that -1 to
            // call a constructor instead of a method.
            if (d.base == Desig::Base::TypeRef && d.cls && is(Tok::Dot)) {
                ++p_;
                int pos = cur().pos;
                std::string name = ident();
                const NativeEntry* ctor = d.cls->findCtor(lower(name));
                if (!ctor)
                    errorAt("Unknown constructor '" + name + "' of " + d.cls->name, pos);
                d.base = Desig::Base::Method;
                d.memberName = name;
                d.reg = -1;
                d.type = d.cls->type;
                continue;
            }
            return;
        }
        // A property followed by '.' or '[' is read through its getter first. Indexed properties
        // have already consumed their own brackets in member().
        if (d.base == Desig::Base::Prop && (is(Tok::Dot) || is(Tok::LBrack))) {
            Operand v = readDesig(d);
            int pos = d.pos;
            d = Desig {};
            d.pos = pos;
            d.base = Desig::Base::Value;
            d.type = v.type;
            d.reg = toReg(v);
            d.valueTemp = true;
            d.readOnly = true;
            continue;
        }
        if (is(Tok::LBrack)) {
            int pos = cur().pos;
            if (!d.type)
                errorAt("Array type required", pos);
            // Indexing an object goes through the class's default property. For example, obj[i]
            // becomes the default indexed property with argument i.
            if (d.type->kind == TypeKind::Class) {
                const PropInfo* pi = d.type->cls->findDefault();
                if (!pi)
                    errorAt("Class has no default property", pos);
                Operand obj = readDesig(d);
                int oreg = toReg(obj);
                Desig p;
                p.pos = pos;
                p.base = Desig::Base::Prop;
                p.reg = oreg;
                p.prop = pi;
                p.type = pi->type;
                ++p_;
                // Exactly as many index expressions as the property declares are parsed, each
                // converted to its declared index type.
                for (size_t k = 0; k < pi->index.size(); ++k) {
                    if (k)
                        expect(Tok::Comma);
                    int apos = cur().pos;
                    Operand a = expr();
                    a = convert(a, pi->index[k].type, apos);
                    p.propArgs.push_back(toReg(a));
                }
                expect(Tok::RBrack);
                d = p;
                continue;
            }
            ++p_;
            // A comma inside the brackets starts another level of indexing, so a[i, j] compiles
            // the same as a[i][j].
            do {
                int ipos = cur().pos;
                // Strings take only integer indexes and yield a char. Arrays accept any ordinal
                // index.
                if (d.type->isString()) {
                    Operand ix = expr();
                    if (!ix.type || !ix.type->isInteger())
                        errorAt("Integer expression expected", ipos);
                    int r = toReg(ix);
                    d.path.push_back({Selector::K::StrChar, 0, r, d.type});
                    d.type = T_.chr;
                } else if (d.type->kind == TypeKind::StaticArray || d.type->kind == TypeKind::DynArray ||
                           d.type->kind == TypeKind::OpenArray) {
                    Operand ix = expr();
                    if (!ix.type || !ix.type->isOrdinal())
                        errorAt("Ordinal expression expected", ipos);
                    // A comparison operand is turned into a value before it is placed in a
                    // register as the index.
                    if (ix.k == Operand::K::Cmp)
                        ix = materialize(ix);
                    int r = toReg(ix);
                    d.path.push_back({Selector::K::Elem, 0, r, d.type});
                    d.type = d.type->elem;
                } else {
                    errorAt("Array type required", ipos);
                }
            } while (accept(Tok::Comma));
            expect(Tok::RBrack);
            continue;
        }
        if (is(Tok::Dot)) {
            ++p_;
            int pos = cur().pos;
            std::string name = ident();
            member(d, name, pos);
            continue;
        }
        return;
    }
}

void Compiler::member(Desig& d, const std::string& name, int pos)
{
    if (!d.type)
        errorAt("Record or object expected", pos);
    std::string l = lower(name);
    if (d.type->kind == TypeKind::Record) {
        const Field* f = d.type->field(l);
        if (!f)
            errorAt("Unknown record field '" + name + "'", pos);
        d.path.push_back({Selector::K::Field, f->slot, -1, d.type});
        d.type = f->type;
        return;
    }
    if (d.type->kind != TypeKind::Class)
        errorAt("Record or object expected", pos);
    const ClassInfo* cls = d.type->cls;
    // The object is read into a register before the member lookup, and that register becomes the
    // Self of the property or method. A property wins over a method with the same name.
    Operand obj = readDesig(d);
    int oreg = toReg(obj);
    if (const PropInfo* pi = cls->findProp(l)) {
        Desig p;
        p.pos = pos;
        p.base = Desig::Base::Prop;
        p.reg = oreg;
        p.prop = pi;
        p.type = pi->type;
        // A property without index parameters takes no brackets here.
        if (!pi->index.empty()) {
            expect(Tok::LBrack);
            for (size_t k = 0; k < pi->index.size(); ++k) {
                if (k)
                    expect(Tok::Comma);
                int apos = cur().pos;
                Operand a = expr();
                a = convert(a, pi->index[k].type, apos);
                p.propArgs.push_back(toReg(a));
            }
            expect(Tok::RBrack);
        }
        d = p;
        return;
    }
    if (cls->findMethod(l)) {
        Desig m;
        m.pos = pos;
        m.base = Desig::Base::Method;
        m.reg = oreg;
        m.cls = cls;
        m.memberName = name;
        d = m;
        return;
    }
    errorAt("Unknown member '" + name + "' of " + cls->name, pos);
}

// When dst is at least 0, the final value is written into that register. Otherwise it lands in a
// temporary.
Operand Compiler::readDesig(Desig& d, int dst)
{
    switch (d.base) {
    case Desig::Base::Const:
        return constOp(d.type, d.cv);
    case Desig::Base::Func:
    case Desig::Base::Natives:
    case Desig::Base::Method: {
        Operand v = callDesig(d, true);
        return v;
    }
    case Desig::Base::Intrinsic:
        return intrinsic(d.sym->intrinsic, d.memberName, d.pos, true);
    case Desig::Base::TypeRef: {
        Operand o;
        o.k = Operand::K::TypeRef;
        o.type = d.type;
        return o;
    }
    case Desig::Base::Prop: {
        const PropInfo* pi = d.prop;
        if (!pi->getter)
            errorAt("Property '" + pi->name + "' is write-only", d.pos);
        // The getter's call area holds the result at base, Self at base+1 and the index arguments
        // from base+2. Self is always a managed slot.
        std::vector<bool> kinds {pi->type->managed(), true};
        for (auto& ix : pi->index)
            kinds.push_back(ix.type->managed());
        int base = allocArea(kinds);
        emit(OP_MOVM, base + 1, d.reg);
        for (size_t k = 0; k < d.propArgs.size(); ++k) {
            bool m = pi->index[k].type->managed();
            emit(m ? OP_MOVM : OP_MOV, base + 2 + int(k), d.propArgs[k]);
        }
        emit(OP_CALLN, base, nativeIndex(pi->getter));
        // Only the result slot stays allocated, because the Self and index slots are released
        // after the call.
        tempTop_ = base + 1;
        return Operand::inReg(base, pi->type, true);
    }
    default:
        break;
    }
    if (!d.type)
        errorAt("Expression has no value", d.pos);
    Operand cur;
    if (d.path.empty()) {
        // A local or value with no selectors is simply its register, and no code is emitted.
        if (d.base == Desig::Base::Local || d.base == Desig::Base::Value)
            return Operand::inReg(d.reg, d.type, d.base == Desig::Base::Value && d.valueTemp);
        cur.type = d.type;
        if (d.base == Desig::Base::Global) {
            cur.k = Operand::K::Global;
            cur.reg = d.g;
        } else {
            cur.k = Operand::K::Ref;
            cur.reg = d.reg;
        }
        return cur;
    }
    // The containers on the path are only read by the next instruction of the
    // chain (every index is already computed), so they are borrowed: raw copies
    // without reference counting.
    int r;
    // Each step needs the type of the container it reads from. This starts with the variable's own
    // type or, failing that, the first selector's container.
    Type* t = d.baseType ? d.baseType : d.path.front().container;
    if (d.base == Desig::Base::Local || d.base == Desig::Base::Value) {
        r = d.reg;
    } else if (d.base == Desig::Base::Global) {
        // A global or a by-reference variable is first loaded into a non-managed temporary,
        // consistent with the borrowing described above.
        r = allocTemp(false);
        emit(OP_GETG, r, d.g);
    } else {
        r = allocTemp(false);
        emit(OP_LOADREF, r, d.reg);
    }
    for (size_t k = 0; k < d.path.size(); ++k) {
        const Selector& s = d.path[k];
        bool last = k + 1 == d.path.size();
        Type* et;
        if (s.k == Selector::K::Field)
            et = s.container->fields[size_t(s.idx)].type;
        else if (s.k == Selector::K::Elem)
            et = s.container->elem;
        else
            et = T_.chr;
        // Only the final read may produce a managed slot, since intermediate containers are
        // borrowed.
        bool m = last && et->managed();
        // Example: for local record a and a.b[i], the first step reads field b with GETF into a
        // temporary, and the second reads element i into dst or a new temporary.
        int out = last && dst >= 0 ? dst : allocTemp(m);
        if (s.k == Selector::K::Field)
            emit(m ? OP_GETFM : OP_GETF, out, r, s.idx);
        else if (s.k == Selector::K::Elem) {
            bool open = s.container->kind == TypeKind::OpenArray;
            // Open arrays use the *0 variants of the element opcodes.
            emit(m ? (open ? OP_GETEM0 : OP_GETEM) : (open ? OP_GETE0 : OP_GETE), out, r, s.reg);
        } else
            emit(OP_STRIDX, out, r, s.reg);
        r = out;
        t = et;
    }
    return Operand::inReg(r, t, dst < 0);
}

// Pointer to the slot of the designator with its first n selectors applied.
int Compiler::addrOf(Desig& d, int pos, int pin)
{
    // The designator is recorded as stored to before the pointer is formed.
    noteStore(d);
    size_t n = d.path.size();
    int p;
    switch (d.base) {
    case Desig::Base::Local:
        if (n == 0) {
            p = allocTemp(false);
            emit(OP_PTRL, p, d.reg);
            return p;
        }
        p = allocTemp(false);
        emit(OP_PTRL, p, d.reg);
        break;
    case Desig::Base::Global:
        p = allocTemp(false);
        emit(OP_PTRG, p, d.g);
        if (n == 0)
            return p;
        break;
    case Desig::Base::Ref:
        // A Ref variable already holds a pointer, so its register is reused without a new
        // temporary.
        p = d.reg;
        if (n == 0)
            return p;
        break;
    default:
        errorAt("Variable required", pos);
    }
    for (size_t k = 0; k < n; ++k) {
        const Selector& s = d.path[k];
        // A character of a string has no addressable slot, so it cannot be passed or addressed as
        // a variable.
        if (s.k == Selector::K::StrChar)
            errorAt("Variable required", pos);
        int q = allocTemp(false);
        int op = s.k == Selector::K::Field ? OP_PTRF : (s.container->kind == TypeKind::OpenArray ? OP_PTRE0 : OP_PTRE);
        emit(op, q, p, s.k == Selector::K::Field ? s.idx : s.reg);
        // pin the (now writable) block the new pointer points into
        if (pin) {
            emit(OP_PIN, 0, p);
            ++pinCount_;
        }
        p = q;
    }
    return p;
}

void Compiler::storeDesig(Desig& d, Operand v, int pos)
{
    noteStore(d);
    // A read-only designator can be assigned only if it is a property, and then only when the
    // property has a setter.
    if (d.readOnly && d.base != Desig::Base::Prop && !(d.base == Desig::Base::Value && !d.path.empty() && false))
        errorAt("Left side cannot be assigned to", pos);
    // The setter's call area holds an unused result slot at base, Self at base+1, the index
    // arguments next and the new value last. tempTop_ is reset to base, because nothing survives
    // the call.
    if (d.base == Desig::Base::Prop) {
        const PropInfo* pi = d.prop;
        if (!pi->setter)
            errorAt("Property '" + pi->name + "' is read-only", pos);
        Operand c = convert(v, pi->type, pos);
        std::vector<bool> kinds {false, true};
        for (auto& ix : pi->index)
            kinds.push_back(ix.type->managed());
        kinds.push_back(pi->type->managed());
        int base = allocArea(kinds);
        emit(OP_MOVM, base + 1, d.reg);
        for (size_t k = 0; k < d.propArgs.size(); ++k)
            emit(pi->index[k].type->managed() ? OP_MOVM : OP_MOV, base + 2 + int(k), d.propArgs[k]);
        toReg(c, base + 2 + int(d.propArgs.size()));
        emit(OP_CALLN, base, nativeIndex(pi->setter));
        tempTop_ = base;
        return;
    }
    if (d.base != Desig::Base::Local && d.base != Desig::Base::Global && d.base != Desig::Base::Ref)
        errorAt("Left side cannot be assigned to", pos);
    Operand c = convert(v, d.type, pos);
    bool m = d.type->managed();
    // With no selectors, a local is written by targeting its register, a global with SETG(M), and
    // a Ref through its pointer with STOREREF(M).
    if (d.path.empty()) {
        if (d.base == Desig::Base::Local) {
            toReg(c, d.reg);
        } else if (d.base == Desig::Base::Global) {
            int r = toReg(c);
            emit(m ? OP_SETGM : OP_SETG, d.g, r);
        } else {
            int r = toReg(c);
            emit(m ? OP_STOREREFM : OP_STOREREF, d.reg, r);
        }
        return;
    }
    const Selector last = d.path.back();
    // A single selector on a local register is stored directly with a SET opcode, without building
    // a pointer.
    if (d.base == Desig::Base::Local && d.path.size() == 1) {
        int r = toReg(c);
        if (last.k == Selector::K::Field)
            emit(m ? OP_SETFM : OP_SETF, d.reg, last.idx, r);
        else if (last.k == Selector::K::Elem) {
            bool open = last.container->kind == TypeKind::OpenArray;
            emit(m ? (open ? OP_SETEM0 : OP_SETEM) : (open ? OP_SETE0 : OP_SETE), d.reg, last.reg, r);
        } else
            emit(OP_STRSET, d.reg, last.reg, r);
        return;
    }
    int r = toReg(c);
    // The last selector is removed so that addrOf yields a pointer to the container. It is then
    // pushed back, leaving d as it was for the caller.
    d.path.pop_back();
    int p = addrOf(d, pos);
    d.path.push_back(last);
    if (last.k == Selector::K::StrChar) {
        emit(OP_STRSETP, p, last.reg, r);
        return;
    }
    int q = allocTemp(false);
    int lop =
        last.k == Selector::K::Field ? OP_PTRF : (last.container->kind == TypeKind::OpenArray ? OP_PTRE0 : OP_PTRE);
    // Example: for global g and g.a[i] := v, the code emits PTRG, then PTRF to a, then a PTRE to
    // element i, and finally STOREREF(M) of v through that pointer.
    emit(lop, q, p, last.k == Selector::K::Field ? last.idx : last.reg);
    emit(m ? OP_STOREREFM : OP_STOREREF, q, r);
}

// ---------------------------------------------------------------- calls

bool Compiler::varCompatible(Type* f, Type* a) const
{
    // Var-parameter compatibility is looser than identity. All integer types match one another,
    // and so do all string types and all real types.
    if (f == a)
        return true;
    if (!a)
        return false;
    if (f->isInteger() && a->isInteger())
        return true;
    if (f->isString() && a->isString())
        return true;
    if (f->isReal() && a->isReal())
        return true;
    // A class argument fits when its class inherits from the formal class.
    if (f->kind == TypeKind::Class && a->kind == TypeKind::Class)
        return a->cls->inherits(f->cls);
    // Two enums or other ordinal types must share their ordinal kind and have equal enum name
    // lists.
    if (f->kind == TypeKind::Ordinal && a->kind == TypeKind::Ordinal)
        return f->ord == a->ord && f->enumNames == a->enumNames;
    // Arrays match when their element types match by these same rules and the element kinds are
    // equal. Open formals also accept static and open arrays.
    if ((f->kind == TypeKind::DynArray || f->kind == TypeKind::OpenArray) && a->kind == TypeKind::DynArray)
        return varCompatible(f->elem, a->elem) && f->elem->kind == a->elem->kind;
    if (f->kind == TypeKind::OpenArray && (a->kind == TypeKind::StaticArray || a->kind == TypeKind::OpenArray))
        return varCompatible(f->elem, a->elem) && f->elem->kind == a->elem->kind;
    return false;
}

// Compiles a bracketed literal passed to an open-array parameter. Each item is converted to the
// element type, a block of that many elements is created in slot, and the items are stored by
// index.
void Compiler::arrayLiteral(Type* openType, int slot)
{
    int pos = cur().pos;
    expect(Tok::LBrack);
    std::vector<Operand> items;
    if (!is(Tok::RBrack)) {
        do {
            int ipos = cur().pos;
            Operand o = expr();
            o = convert(o, openType->elem, ipos);
            items.push_back(o);
        } while (accept(Tok::Comma));
    }
    expect(Tok::RBrack);
    (void)pos;
    emit(OP_NEWBLK, slot, blockTypeIndex(openType->bt), int(items.size()));
    bool m = openType->elem->managed();
    for (size_t k = 0; k < items.size(); ++k) {
        int r = toReg(items[k]);
        // Each element index is loaded into its own temporary before the element is set.
        int ix = allocTemp(false);
        emit(OP_LOADI, ix, int(k));
        emit(m ? OP_SETEM : OP_SETE, slot, ix, r);
    }
}

// "array of const": pairs of (kind, value) slots.
void Compiler::arrayOfConst(int slot)
{
    expect(Tok::LBrack);
    std::vector<Operand> items;
    std::vector<int> poss;
    if (!is(Tok::RBrack)) {
        do {
            poss.push_back(cur().pos);
            Operand o = expr();
            if (o.k == Operand::K::Cmp)
                o = materialize(o);
            items.push_back(o);
        } while (accept(Tok::Comma));
    }
    expect(Tok::RBrack);
    // Each call site gets its own non-copy-on-write block type, with two slots per item.
    auto bt = std::make_unique<BlockType>();
    bt->cow = false;
    bt->count = int64_t(items.size()) * 2;
    bt->slotManaged.assign(size_t(bt->count), 0);
    bt->slotInit.assign(size_t(bt->count), nullptr);
    std::vector<int> tags;
    for (size_t k = 0; k < items.size(); ++k) {
        Type* t = items[k].type;
        int tag;
        if (!t)
            errorAt("Expression has no value", poss[k]);
        // Integers get tag 1 if their ordinal kind is S64 or U32 and tag 0 otherwise. Enums also
        // get tag 0. Example: a string variable followed by 2.0 gives slots [3, s, 2, 2.0].
        if (t->isInteger())
            tag = t->ord == OrdKind::S64 || t->ord == OrdKind::U32 ? 1 : 0;
        else if (t->isReal())
            tag = 2;
        else if (t->isString())
            tag = 3;
        else if (t->isChar())
            tag = 4;
        else if (t->isBool())
            tag = 5;
        else if (t->kind == TypeKind::Class || t->kind == TypeKind::Nil)
            tag = 6;
        else if (t->isEnum())
            tag = 0;
        else
            errorAt("Type not allowed in an array of const", poss[k]);
        tags.push_back(tag);
        // Only string and class values occupy managed slots.
        if (tag == 3 || tag == 6)
            bt->slotManaged[k * 2 + 1] = 1;
    }
    const BlockType* btp = prog_.types.addBlockType(std::move(bt));
    emit(OP_NEWBLK, slot, blockTypeIndex(btp), int(items.size()) * 2);
    for (size_t k = 0; k < items.size(); ++k) {
        int tr = allocTemp(false);
        emit(OP_LOADI, tr, tags[k]);
        emit(OP_SETF, slot, int(k) * 2, tr);
        int r = toReg(items[k]);
        emit(tags[k] == 3 || tags[k] == 6 ? OP_SETFM : OP_SETF, slot, int(k) * 2 + 1, r);
    }
}

void Compiler::compileArg(const Param& prm, int slot)
{
    int apos = cur().pos;
    // A var argument must be a writable variable path, not a property, value, constant, read-only
    // name or string character, and its type must be var-compatible.
    if (prm.byRef()) {
        if (!is(Tok::Ident))
            errorAt("Variable required", apos);
        Desig d = designator();
        if (d.base == Desig::Base::Prop || d.base == Desig::Base::Value || d.base == Desig::Base::Const || d.readOnly ||
            (!d.path.empty() && d.path.back().k == Selector::K::StrChar))
            errorAt("Variable required", apos);
        if (d.base != Desig::Base::Local && d.base != Desig::Base::Global && d.base != Desig::Base::Ref)
            errorAt("Variable required", apos);
        if (!varCompatible(prm.type, d.type))
            errorAt("Types of actual and formal var parameters must be identical", apos);
        // The address is computed with pinning, and the pins are counted for compileArgs.
        int r = addrOf(d, apos, 1);
        if (r != slot)
            emit(OP_MOV, slot, r);
        return;
    }
    // An array-of-const parameter accepts only a bracketed list.
    if (prm.type->kind == TypeKind::ArrayOfConst) {
        if (!is(Tok::LBrack))
            errorAt("'[' expected", apos);
        arrayOfConst(slot);
        return;
    }
    // Brackets passed to an open-array parameter form an array literal. Any other argument is
    // compiled as an expression typed by the parameter.
    if (prm.type->kind == TypeKind::OpenArray && is(Tok::LBrack)) {
        arrayLiteral(prm.type, slot);
        return;
    }
    Operand o = expr(slot, prm.type);
    o = convert(o, prm.type, apos);
    toReg(o, slot);
}

void Compiler::compileArgs(const Signature& sig, int base, int off, int pos)
{
    size_t n = 0;
    int pinsBefore = pinCount_;
    // The parentheses are optional, which allows a call with no arguments to omit them.
    if (accept(Tok::LParen)) {
        if (!is(Tok::RParen)) {
            do {
                if (n >= sig.params.size())
                    errorAt("Too many actual parameters", cur().pos);
                compileArg(sig.params[n], base + off + int(n));
                ++n;
            } while (accept(Tok::Comma));
        }
        expect(Tok::RParen);
    }
    if (n < sig.params.size())
        errorAt("Not enough actual parameters", pos);
    // argPins_ hands this call's pin count to the caller, and pinCount_ is restored so that
    // enclosing argument lists keep their own count.
    argPins_ = pinCount_ - pinsBefore;
    pinCount_ = pinsBefore;
}

Operand Compiler::callScript(int funcIdx, int pos)
{
    const Function* f = prog_.funcs[size_t(funcIdx)].get();
    // Var-parameter slots hold pointers, so they are never managed. The result slot is managed
    // only if the function's result type is managed.
    std::vector<bool> kinds {f->sig.result && f->sig.result->managed()};
    for (auto& prm : f->sig.params)
        kinds.push_back(!prm.byRef() && prm.type->managed());
    int base = allocArea(kinds);
    compileArgs(f->sig, base, 1, pos);
    int pins = argPins_;
    emit(OP_CALL, base, funcIdx);
    // Pins taken for var arguments are released right after the call returns.
    if (pins)
        emit(OP_UNPIN, pins);
    // Only the result slot stays allocated after the call.
    tempTop_ = base + 1;
    if (!f->sig.result) {
        Operand o;
        o.k = Operand::K::Void;
        return o;
    }
    return Operand::inReg(base, f->sig.result, true);
}

int Compiler::nativeIndex(const NativeEntry* e)
{
    // Each NativeEntry gets a single index in prog_.natives, added the first time it is called.
    auto it = nativeIdx_.find(e);
    if (it != nativeIdx_.end())
        return it->second;
    int i = int(prog_.natives.size());
    prog_.natives.push_back(e);
    nativeIdx_[e] = i;
    return i;
}

Operand Compiler::callNative(const std::vector<const NativeEntry*>& overloads, int selfReg, int pos,
                             const std::string& name)
{
    // With a single candidate, the arguments are compiled straight into the call slots below,
    // without overload resolution.
    const NativeEntry* e = overloads.front();
    if (overloads.size() > 1) {
        // pick by the argument types: parse the arguments first
        std::vector<Operand> args;
        std::vector<int> poss;
        if (accept(Tok::LParen)) {
            if (!is(Tok::RParen)) {
                do {
                    poss.push_back(cur().pos);
                    Operand o = expr();
                    if (o.k == Operand::K::Cmp)
                        o = materialize(o);
                    if (o.k == Operand::K::Global || o.k == Operand::K::Ref)
                        toReg(o);
                    args.push_back(o);
                } while (accept(Tok::Comma));
            }
            expect(Tok::RParen);
        }
        e = nullptr;
        // first an overload the arguments fit without narrowing, then any that accepts them
        for (int pass = 0; pass < 2 && !e; ++pass) {
            for (const NativeEntry* cand : overloads) {
                if (cand->sig.params.size() != args.size())
                    continue;
                bool ok = true;
                for (size_t k = 0; k < args.size() && ok; ++k) {
                    Type* pt = cand->sig.params[k].type;
                    ok = !cand->sig.params[k].byRef() && assignable(pt, args[k]);
                    if (ok && pass == 0 && pt->isInteger() && args[k].type->isInteger() &&
                        args[k].k != Operand::K::Const)
                        ok = intFits(args[k].type, pt);
                    if (ok && pass == 0 && args[k].k == Operand::K::Const && pt->isInteger() &&
                        args[k].type->isInteger())
                        ok = args[k].cv.i >= pt->lo && args[k].cv.i <= pt->hi;
                }
                if (ok) {
                    e = cand;
                    break;
                }
            }
        }
        if (!e)
            errorAt("There is no overloaded version of '" + name + "' that can be called with these arguments", pos);
        std::vector<bool> kinds {e->sig.result && e->sig.result->managed()};
        if (e->isMethod)
            kinds.push_back(true);
        for (auto& prm : e->sig.params)
            kinds.push_back(prm.type->managed());
        int base = allocArea(kinds);
        // For methods, Self goes at base+1 and the arguments start at base+2. For plain routines,
        // the arguments start at base+1.
        int off = e->isMethod ? 2 : 1;
        if (e->isMethod)
            emit(OP_MOVM, base + 1, selfReg);
        // The arguments were parsed before the overload was chosen, so each one is converted and
        // moved into its slot only now.
        for (size_t k = 0; k < args.size(); ++k) {
            Operand c = convert(args[k], e->sig.params[k].type, poss[k]);
            toReg(c, base + off + int(k));
        }
        emit(OP_CALLN, base, nativeIndex(e));
        tempTop_ = base + 1;
        if (!e->sig.result)
            return Operand {};
        return Operand::inReg(base, e->sig.result, true);
    }
    std::vector<bool> kinds {e->sig.result && e->sig.result->managed()};
    if (e->isMethod)
        kinds.push_back(true);
    for (auto& prm : e->sig.params)
        kinds.push_back(!prm.byRef() && prm.type->managed());
    int base = allocArea(kinds);
    int off = 1;
    if (e->isMethod) {
        emit(OP_MOVM, base + 1, selfReg);
        off = 2;
    }
    compileArgs(e->sig, base, off, pos);
    int pins = argPins_;
    emit(OP_CALLN, base, nativeIndex(e));
    if (pins)
        emit(OP_UNPIN, pins);
    tempTop_ = base + 1;
    if (!e->sig.result)
        return Operand {};
    return Operand::inReg(base, e->sig.result, true);
}

Operand Compiler::callDesig(Desig& d, bool wantValue)
{
    Operand r;
    switch (d.base) {
    case Desig::Base::Func:
        r = callScript(d.sym->func, d.pos);
        break;
    case Desig::Base::Natives:
        r = callNative(d.sym->natives, -1, d.pos, d.memberName);
        break;
    case Desig::Base::Method: {
        std::string l = lower(d.memberName);
        // A Method designator with reg -1 is a `ClassName.Ctor` reference, so it calls a
        // constructor. Otherwise it calls an overload set of methods on the object in reg.
        if (d.reg < 0) {
            const NativeEntry* ctor = d.cls->findCtor(l);
            r = callNative({ctor}, -1, d.pos, d.memberName);
        } else {
            auto* list = d.cls->findMethod(l);
            std::vector<const NativeEntry*> ov;
            for (auto& m : *list)
                ov.push_back(m.get());
            r = callNative(ov, d.reg, d.pos, d.memberName);
        }
        break;
    }
    case Desig::Base::Intrinsic:
        r = intrinsic(d.sym->intrinsic, d.memberName, d.pos, wantValue);
        break;
    default:
        errorAt("Routine expected", d.pos);
    }
    // A procedure where a value is needed is rejected here, even for intrinsics that were asked
    // for a value.
    if (wantValue && r.k == Operand::K::Void)
        errorAt("Expression expected, but '" + d.memberName + "' is a procedure", d.pos);
    return r;
}

// Builds the base that a with statement resolves names against, so the expression is evaluated
// only once.
Desig Compiler::hiddenWithBase(Desig d, int pos)
{
    if (!d.type)
        errorAt("Record or object expected", pos);
    if (d.type->kind == TypeKind::Class) {
        // For a class, the object is copied into a hidden read-only local, and members are then
        // reached through that copy.
        Operand o = readDesig(d);
        int slot = newLocal(d.type, "", false);
        Operand src = o;
        toReg(src, slot);
        Desig w;
        w.base = Desig::Base::Value;
        w.type = d.type;
        w.reg = slot;
        w.readOnly = true;
        return w;
    }
    if (d.type->kind != TypeKind::Record)
        errorAt("Record or object expected", pos);
    // A record held in a local register with no selectors is already addressable, so it is used as
    // is.
    if ((d.base == Desig::Base::Local) && d.path.empty())
        return d;
    // A read-only record or record value is copied into a hidden local, so its fields can be read
    // but not assigned.
    if (d.base == Desig::Base::Value || d.readOnly) {
        Operand o = readDesig(d);
        int slot = newLocal(d.type, "", false);
        toReg(o, slot);
        Desig w;
        w.base = Desig::Base::Value;
        w.type = d.type;
        w.reg = slot;
        w.baseType = d.type;
        w.readOnly = true;
        return w;
    }
    // Otherwise a pinned pointer to the record is kept in a hidden integer local and used as a Ref
    // base, so stores through the with statement reach the original record.
    int p = addrOf(d, pos, 1);
    int slot = newLocal(T_.integer, "", true);
    emit(OP_MOV, slot, p);
    Desig w;
    w.base = Desig::Base::Ref;
    w.type = d.type;
    w.baseType = d.type;
    w.reg = slot;
    return w;
}

} // namespace pascal
