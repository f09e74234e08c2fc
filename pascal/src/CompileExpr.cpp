// Expressions: precedence levels, operators with constant folding.

#include "pascal/src/CompileUtil.h"

#include <cmath>

namespace pascal {

using namespace compile_util;

// ---------------------------------------------------------------- expressions

Operand Compiler::expr(int dst, Type* dstType)
{
    // The guard is scoped to this call; factor() also builds one, so each nested parenthesised
    // expression passes through it again with the current token position.
    Depth guard(depth_, this, cur().pos);
    // The left side is parsed without a destination hint because at most one relational operator
    // follows, and the hint belongs to the value of the whole expression.
    Operand a = simpleExpr(-1, nullptr);
    Tok t = cur().kind;
    // Only one relational operator is consumed, so relations do not chain: in a < b < c the second
    // '<' is left for the caller to report.
    if (t == Tok::Eq || t == Tok::Ne || t == Tok::Lt || t == Tok::Le || t == Tok::Gt || t == Tok::Ge || t == Tok::In ||
        t == Tok::Is) {
        int pos = cur().pos;
        ++p_;
        // The right side of 'is' is a class name, not an expression, and the left side must
        // already have a class type.
        if (t == Tok::Is) {
            int cpos = cur().pos;
            Type* ct = typeByName(ident());
            if (!ct || ct->kind != TypeKind::Class)
                errorAt("Class type expected", cpos);
            if (!a.type || a.type->kind != TypeKind::Class)
                errorAt("Object expected", pos);
            int r = toReg(a);
            // The boolean result goes straight into dst when the caller's target is boolean;
            // otherwise a fresh temp is used, and o.temp records which case happened.
            int res = dst >= 0 && dstType && dstType->isBool() ? dst : allocTemp(false);
            // The class is identified at run time by its index in prog_.classes. A new entry is
            // appended on every 'is' and 'as', so the same class can appear there more than once.
            int ci = int(prog_.classes.size());
            prog_.classes.push_back(ct->cls);
            emit(OP_EXCIS, res, r, ci);
            Operand o;
            o.k = Operand::K::Reg;
            o.reg = res;
            o.temp = res != dst;
            o.type = T_.boolean;
            return o;
        }
        // The right side is parsed at the additive level. This keeps a + b = c as (a + b) = c.
        Operand b = simpleExpr(-1, nullptr);
        // 'in' produces a finished boolean through binary(); the other relations go to compare(),
        // which may return a pending Cmp operand for the caller to branch on.
        if (t == Tok::In)
            return binary(Tok::In, a, b, dst, dstType, pos);
        return compare(t, a, b, pos);
    }
    (void)dst;
    return a;
}

// This is the additive level, left-associative. Each loop turns a op b into the new left operand,
// so a - b - c means (a - b) - c.
Operand Compiler::simpleExpr(int dst, Type* dstType)
{
    Operand a = term(-1, nullptr);
    while (true) {
        Tok t = cur().kind;
        if (t != Tok::Plus && t != Tok::Minus && t != Tok::Or && t != Tok::Xor)
            break;
        int pos = cur().pos;
        ++p_;
        Operand b = term(-1, nullptr);
        Tok nt = cur().kind;
        // Only the final operation of the chain receives dst, so exactly one write lands there.
        // For example, with a + b + c, a + b goes to a temp and then (a + b) + c goes to dst.
        bool last = !(nt == Tok::Plus || nt == Tok::Minus || nt == Tok::Or || nt == Tok::Xor);
        a = binary(t, a, b, last ? dst : -1, last ? dstType : nullptr, pos);
    }
    return a;
}

// This is the multiplicative level, which also handles the postfix 'as' cast because it binds like
// '*'.
Operand Compiler::term(int dst, Type* dstType)
{
    Operand a = factor();
    while (true) {
        Tok t = cur().kind;
        if (t != Tok::Star && t != Tok::Slash && t != Tok::Div && t != Tok::Mod && t != Tok::And && t != Tok::Shl &&
            t != Tok::Shr && t != Tok::As)
            break;
        int pos = cur().pos;
        ++p_;
        if (t == Tok::As) {
            int cpos = cur().pos;
            Type* ct = typeByName(ident());
            if (!ct || ct->kind != TypeKind::Class)
                errorAt("Class type expected", cpos);
            if (!a.type || (a.type->kind != TypeKind::Class && a.type->kind != TypeKind::Nil))
                errorAt("Object expected", pos);
            // A constant operand (such as nil) is only retyped, with no run-time check; any other
            // operand is loaded and checked with OP_CASTCHK.
            if (a.k == Operand::K::Const) {
                a.type = ct;
                continue;
            }
            int r = toReg(a);
            int ci = int(prog_.classes.size());
            prog_.classes.push_back(ct->cls);
            emit(OP_CASTCHK, r, ci);
            // The operand keeps its register and only changes its static type, so the next
            // operator in the loop sees the cast class.
            a.type = ct;
            continue;
        }
        Operand b = factor();
        a = binary(t, a, b, dst, dstType, pos);
    }
    return a;
}

// This is the innermost level: literals, parentheses, set constructors, unary operators and
// designators. It is recursive for unary operators, so not not x and --x nest.
Operand Compiler::factor()
{
    Depth guard(depth_, this, cur().pos);
    const Token& t = cur();
    int pos = t.pos;
    switch (t.kind) {
    case Tok::IntLit: {
        ++p_;
        ConstVal cv;
        cv.i = t.ival;
        // An integer literal that fitsImm accepts is typed Integer; a larger one becomes Int64.
        return constOp(fitsImm(t.ival) ? T_.integer : T_.int64, cv);
    }
    case Tok::RealLit: {
        ++p_;
        ConstVal cv;
        cv.d = t.rval;
        return constOp(T_.real, cv);
    }
    case Tok::StrLit: {
        ++p_;
        ConstVal cv;
        // A one-character literal becomes a Char constant holding its byte value. Longer literals
        // and the empty literal stay strings.
        if (t.text.size() == 1) {
            cv.i = uint8_t(t.text[0]);
            return constOp(T_.chr, cv);
        }
        cv.s = t.text;
        return constOp(T_.string, cv);
    }
    case Tok::Nil: {
        ++p_;
        return constOp(T_.nil, ConstVal {});
    }
    case Tok::LParen: {
        ++p_;
        Operand o = expr();
        expect(Tok::RParen);
        // A parenthesised value followed by '.' or '[' becomes a read-only value designator, so
        // selectors can index or select from it, as in (x).Field or (s)[1].
        if (is(Tok::Dot) || is(Tok::LBrack)) {
            Desig d;
            d.base = Desig::Base::Value;
            d.type = o.type;
            d.reg = toReg(o);
            d.valueTemp = o.temp;
            d.readOnly = true;
            d.pos = pos;
            selectors(d);
            return readDesig(d);
        }
        return o;
    }
    case Tok::LBrack:
        return setConstructor(nullptr);
    case Tok::Not: {
        ++p_;
        Operand o = factor();
        // 'not' accepts only booleans and integers.
        if (!o.type || !o.type->isOrdinal() || !(o.type->isBool() || o.type->isInteger()))
            errorAt("Operator not applicable to this operand type", pos);
        if (o.k == Operand::K::Const) {
            ConstVal cv = o.cv;
            // For a boolean, not flips 0 and 1. For an integer it takes the bitwise complement,
            // and wrapTo brings ~x back into the range of the operand's ordinal kind.
            cv.i = o.type->isBool() ? !cv.i : wrapTo(~cv.i, o.type->ord);
            return constOp(o.type, cv);
        }
        // A pending comparison is negated by swapping its operator for the opposite one, so not (a
        // < b) emits no code of its own.
        if (o.k == Operand::K::Cmp) {
            o.cmpOp = int(negCmp(Tok(o.cmpOp)));
            return o;
        }
        int r = toReg(o);
        int d = allocTemp(false);
        if (o.type->isBool()) {
            emit(OP_NOTB, d, r);
        } else {
            emit(OP_NOT, d, r);
            // Only S32 and S64 skip re-narrowing; any other integer kind is converted back to its
            // own width after the 64-bit complement.
            if (o.type->ord != OrdKind::S64 && o.type->ord != OrdKind::S32)
                emit(OP_CVT, d, d, intKindCode(o.type));
        }
        return Operand::inReg(d, o.type);
    }
    case Tok::Minus:
    case Tok::Plus: {
        ++p_;
        Operand o = factor();
        if (!o.type || !(o.type->isInteger() || o.type->isReal()))
            errorAt("Operator not applicable to this operand type", pos);
        // Unary plus only type-checks its operand and returns it unchanged.
        if (t.kind == Tok::Plus)
            return o;
        if (o.k == Operand::K::Const) {
            ConstVal cv = o.cv;
            if (o.type->isReal())
                cv.d = -cv.d;
            else
                cv.i = int64_t(0ULL - uint64_t(cv.i));
            // The type is chosen again from the negated value, so an integer constant can change
            // between Integer and Int64 when its sign changes.
            Type* ty = o.type->isReal() ? o.type : (fitsImm(cv.i) ? T_.integer : T_.int64);
            return constOp(ty, cv);
        }
        int r = toReg(o);
        int d = allocTemp(false);
        emit(o.type->isReal() ? OP_NEGR : OP_NEG, d, r);
        // Run-time integer negation is always typed Int64, whatever the width of the operand.
        return Operand::inReg(d, o.type->isReal() ? o.type : T_.int64);
    }
    case Tok::At:
        error("Pointers are not supported");
    case Tok::Ident:
    case Tok::String: {
        Desig d = designator();
        // A designator that names a type is either a cast T(x) or, without parentheses, a bare
        // TypeRef operand. binary() rejects a TypeRef as a value.
        if (d.base == Desig::Base::TypeRef) {
            if (accept(Tok::LParen)) {
                Operand o = typeCast(d.type, pos);
                // The cast result can be indexed or selected from directly, as in TClass(o).Field,
                // through a read-only value designator.
                if (is(Tok::Dot) || is(Tok::LBrack)) {
                    Desig v;
                    v.base = Desig::Base::Value;
                    v.type = o.type;
                    v.reg = toReg(o);
                    v.readOnly = true;
                    selectors(v);
                    return readDesig(v);
                }
                return o;
            }
            Operand o;
            o.k = Operand::K::TypeRef;
            o.type = d.type;
            return o;
        }
        return readDesig(d);
    }
    default:
        error(std::string("Expression expected but ") + tokName(t.kind) + " found");
    }
}

// Casts to string and real use ordinary conversion. Ordinal-to-ordinal casts and class or nil to
// class casts call convert with the extra flag set. Any other pair is accepted only when the types
// are identical.
Operand Compiler::typeCast(Type* t, int pos)
{
    Operand o = expr();
    expect(Tok::RParen);
    if (t->isString())
        return convert(o, t, pos);
    if (t->isReal())
        return convert(o, t, pos);
    if (t->isOrdinal() && o.type && o.type->isOrdinal()) {
        // A pending comparison is turned into a value first so it can be converted, as in
        // Integer(a < b).
        if (o.k == Operand::K::Cmp)
            o = materialize(o);
        return convert(o, t, pos, true);
    }
    if (t->kind == TypeKind::Class && o.type && (o.type->kind == TypeKind::Class || o.type->kind == TypeKind::Nil))
        return convert(o, t, pos, true);
    if (o.type == t)
        return o;
    errorAt("Invalid type cast", pos);
}

// When elemHint is null, the element type comes from the first item. Each item is checked to be
// ordinal, and errors are reported at the '[' position.
Operand Compiler::setConstructor(Type* elemHint)
{
    int pos = cur().pos;
    expect(Tok::LBrack);
    ConstVal cv;
    Type* elem = elemHint;
    bool allConst = true;
    struct Item {
        Operand a, b;
        bool range;
    };
    std::vector<Item> items;
    if (!is(Tok::RBrack)) {
        do {
            Operand a = expr();
            Operand b;
            bool range = false;
            if (accept(Tok::DotDot)) {
                b = expr();
                range = true;
            }
            if (!a.type || !a.type->isOrdinal())
                errorAt("Ordinal type required", pos);
            if (!elem)
                elem = a.type;
            // One non-constant endpoint anywhere makes the whole set a run-time value.
            if (a.k != Operand::K::Const || (range && b.k != Operand::K::Const))
                allConst = false;
            items.push_back({a, b, range});
        } while (accept(Tok::Comma));
    }
    expect(Tok::RBrack);
    // Every constructor creates its own new Set type object for its element type.
    Type* st = prog_.types.make(TypeKind::Set, "set");
    st->elem = elem;
    st->bt = &kSetType;
    if (allConst) {
        for (auto& it : items) {
            int64_t lo = it.a.cv.i, hi = it.range ? it.b.cv.i : lo;
            // Each value v sets bit v & 63 of word v >> 6 in the four-word constant, covering
            // 0..255. For example, 70 sets bit 6 of word 1. A range with lo > hi adds nothing.
            for (int64_t v = lo; v <= hi; ++v) {
                if (v < 0 || v > 255)
                    errorAt("Set element out of range", pos);
                cv.set[size_t(v >> 6)] |= uint64_t(1) << (v & 63);
            }
        }
        return constOp(st, cv);
    }
    // The run-time path clears a fresh temp and then adds each element or range in source order.
    int r = allocTemp(true);
    emit(OP_CLR, r);
    for (auto& it : items) {
        int a = toReg(it.a);
        if (it.range) {
            int b = toReg(it.b);
            emit(OP_SETRANGE, r, a, b);
        } else {
            emit(OP_SETINCL, r, a);
        }
    }
    return Operand::inReg(r, st);
}

// The result is one of three forms: a folded boolean constant; a pending Cmp operand holding a
// register and either a second register or an immediate, plus cmpClass; or, for sets, a boolean
// register.
Operand Compiler::compare(Tok op, Operand a, Operand b, int pos)
{
    // Comparisons used as operands, as in (a < b) = (c < d), are materialised to booleans first.
    if (a.k == Operand::K::Cmp)
        a = materialize(a);
    if (b.k == Operand::K::Cmp)
        b = materialize(b);
    Type* ta = a.type;
    Type* tb = b.type;
    if (!ta || !tb)
        errorAt("Expression has no value", pos);
    auto boolConst = [&](bool v) {
        ConstVal cv;
        cv.i = v;
        return constOp(T_.boolean, cv);
    };
    Operand res;
    res.k = Operand::K::Cmp;
    res.type = T_.boolean;
    res.cmpOp = int(op);
    // strings (and chars compared with strings)
    if ((ta->isString() || tb->isString()) && (ta->isString() || ta->isChar()) && (tb->isString() || tb->isChar())) {
        a = convert(a, T_.string, pos);
        b = convert(b, T_.string, pos);
        if (a.k == Operand::K::Const && b.k == Operand::K::Const) {
            int c = a.cv.s.compare(b.cv.s);
            bool v = op == Tok::Eq   ? c == 0
                     : op == Tok::Ne ? c != 0
                     : op == Tok::Lt ? c < 0
                     : op == Tok::Le ? c <= 0
                     : op == Tok::Gt ? c > 0
                                     : c >= 0;
            return boolConst(v);
        }
        res.reg = toReg(a);
        res.rb = toReg(b);
        res.cmpClass = 's';
        return res;
    }
    // If either side is real and the other is real or integer, both are converted to real.
    if ((ta->isReal() || tb->isReal()) && (ta->isReal() || ta->isInteger()) && (tb->isReal() || tb->isInteger())) {
        a = convert(a, T_.real, pos);
        b = convert(b, T_.real, pos);
        if (a.k == Operand::K::Const && b.k == Operand::K::Const) {
            double x = a.cv.d, y = b.cv.d;
            bool v = op == Tok::Eq   ? x == y
                     : op == Tok::Ne ? x != y
                     : op == Tok::Lt ? x < y
                     : op == Tok::Le ? x <= y
                     : op == Tok::Gt ? x > y
                                     : x >= y;
            return boolConst(v);
        }
        res.reg = toReg(a);
        res.rb = toReg(b);
        res.cmpClass = 'r';
        return res;
    }
    if (ta->isOrdinal() && tb->isOrdinal()) {
        // Ordinals compare only within one family: integers, chars, booleans, or compatible enums.
        bool ok = (ta->isInteger() && tb->isInteger()) || (ta->isChar() && tb->isChar()) ||
                  (ta->isBool() && tb->isBool()) || (ta->isEnum() && tb->isEnum() && enumCompatible(ta, tb));
        if (!ok)
            errorAt("Incompatible types: '" + typeName(ta) + "' and '" + typeName(tb) + "'", pos);
        if (a.k == Operand::K::Const && b.k == Operand::K::Const) {
            int64_t x = a.cv.i, y = b.cv.i;
            bool v = op == Tok::Eq   ? x == y
                     : op == Tok::Ne ? x != y
                     : op == Tok::Lt ? x < y
                     : op == Tok::Le ? x <= y
                     : op == Tok::Gt ? x > y
                                     : x >= y;
            return boolConst(v);
        }
        // A constant left side is moved to the right and the operator is mirrored, so 3 < x
        // becomes x > 3 and the constant can become an immediate.
        if (a.k == Operand::K::Const) {
            std::swap(a, b);
            res.cmpOp = int(swapCmp(op));
        }
        res.reg = toReg(a);
        if (b.k == Operand::K::Const && fitsImm(b.cv.i)) {
            res.rbImm = true;
            res.imm = b.cv.i;
        } else {
            res.rb = toReg(b);
        }
        return res;
    }
    // Sets support =, <>, <= and >= only. '>=' is '<=' with the operands swapped, and the result
    // is a register rather than a pending Cmp.
    if (ta->kind == TypeKind::Set && tb->kind == TypeKind::Set) {
        int x = toReg(a), y = toReg(b);
        int r = allocTemp(false);
        if (op == Tok::Eq || op == Tok::Ne) {
            emit(OP_SETEQ, r, x, y);
            if (op == Tok::Ne)
                emit(OP_NOTB, r, r);
        } else if (op == Tok::Le) {
            emit(OP_SETLE, r, x, y);
        } else if (op == Tok::Ge) {
            emit(OP_SETLE, r, y, x);
        } else {
            errorAt("Operator not applicable to this operand type", pos);
        }
        return Operand::inReg(r, T_.boolean);
    }
    // Class, nil and dynamic array values compare only with = and <>. A constant side is compared
    // as the immediate 0, so x = nil tests the register against zero.
    bool refA = ta->kind == TypeKind::Class || ta->kind == TypeKind::Nil || ta->kind == TypeKind::DynArray;
    bool refB = tb->kind == TypeKind::Class || tb->kind == TypeKind::Nil || tb->kind == TypeKind::DynArray;
    if (refA && refB && (op == Tok::Eq || op == Tok::Ne)) {
        if (a.k == Operand::K::Const)
            std::swap(a, b);
        res.reg = toReg(a);
        if (b.k == Operand::K::Const) {
            res.rbImm = true;
            res.imm = 0;
        } else {
            res.rb = toReg(b);
        }
        return res;
    }
    errorAt("Incompatible types: '" + typeName(ta) + "' and '" + typeName(tb) + "'", pos);
}

// The cases are tried in a fixed order: 'in', string '+', sets, booleans, real arithmetic, then
// integers. Moving a case changes which operator meaning wins, for example '+' on two chars.
Operand Compiler::binary(Tok op, Operand a, Operand b, int dst, Type* dstType, int pos)
{
    if (a.k == Operand::K::Cmp)
        a = materialize(a);
    if (b.k == Operand::K::Cmp)
        b = materialize(b);
    Type* ta = a.type;
    Type* tb = b.type;
    if (!ta || !tb || a.k == Operand::K::TypeRef || b.k == Operand::K::TypeRef)
        errorAt("Expression expected", pos);
    // o.temp is false only when the result went into the caller's dst.
    auto result = [&](int r, Type* t) {
        Operand o;
        o.k = Operand::K::Reg;
        o.reg = r;
        o.temp = r != dst;
        o.type = t;
        return o;
    };
    auto notApplicable = [&]() -> Operand { errorAt("Operator not applicable to this operand type", pos); };

    if (op == Tok::In) {
        if (!ta->isOrdinal() || tb->kind != TypeKind::Set)
            notApplicable();
        if (a.k == Operand::K::Const && b.k == Operand::K::Const) {
            ConstVal cv;
            // For constant membership, an element outside 0..255 gives False rather than an error.
            cv.i = a.cv.i >= 0 && a.cv.i < 256 && ((b.cv.set[size_t(a.cv.i >> 6)] >> (a.cv.i & 63)) & 1);
            return constOp(T_.boolean, cv);
        }
        int x = toReg(a), y = toReg(b);
        int r = dst >= 0 && dstType && dstType->isBool() ? dst : allocTemp(false);
        emit(OP_SETIN, r, x, y);
        return result(r, T_.boolean);
    }
    // string concatenation
    if (op == Tok::Plus && (ta->isString() || ta->isChar()) && (tb->isString() || tb->isChar())) {
        a = convert(a, T_.string, pos);
        b = convert(b, T_.string, pos);
        if (a.k == Operand::K::Const && b.k == Operand::K::Const) {
            ConstVal cv;
            cv.s = a.cv.s + b.cv.s;
            return constOp(T_.string, cv);
        }
        int x = toReg(a), y = toReg(b);
        int r = dst >= 0 && dstType && dstType->isString() ? dst : allocTemp(true);
        emit(OP_CONCAT, r, x, y);
        return result(r, T_.string);
    }
    // sets
    if (ta->kind == TypeKind::Set && tb->kind == TypeKind::Set) {
        if (op != Tok::Plus && op != Tok::Minus && op != Tok::Star)
            notApplicable();
        // The result takes whichever set type has an element type, so [] + s keeps the type of s.
        Type* st = ta->elem ? ta : tb;
        if (a.k == Operand::K::Const && b.k == Operand::K::Const) {
            ConstVal cv;
            for (size_t k = 0; k < 4; ++k)
                cv.set[k] = op == Tok::Plus    ? (a.cv.set[k] | b.cv.set[k])
                            : op == Tok::Minus ? (a.cv.set[k] & ~b.cv.set[k])
                                               : (a.cv.set[k] & b.cv.set[k]);
            return constOp(st, cv);
        }
        int x = toReg(a), y = toReg(b);
        int r = allocTemp(true);
        emit(op == Tok::Plus ? OP_SETUNION : op == Tok::Minus ? OP_SETDIFF : OP_SETINTER, r, x, y);
        return result(r, st);
    }
    // booleans
    if (ta->isBool() && tb->isBool()) {
        if (op != Tok::And && op != Tok::Or && op != Tok::Xor)
            notApplicable();
        if (a.k == Operand::K::Const && b.k == Operand::K::Const) {
            ConstVal cv;
            cv.i = op == Tok::And ? (a.cv.i & b.cv.i) : op == Tok::Or ? (a.cv.i | b.cv.i) : (a.cv.i ^ b.cv.i);
            return constOp(T_.boolean, cv);
        }
        int x = toReg(a), y = toReg(b);
        int r = dst >= 0 && dstType && dstType->isBool() ? dst : allocTemp(false);
        emit(op == Tok::And ? OP_AND : op == Tok::Or ? OP_OR : OP_XOR, r, x, y);
        return result(r, T_.boolean);
    }
    // '/' is always real: 7 / 2 converts both sides and gives 3.5. The other arithmetic operators
    // are real only when a side is real.
    bool realOp = op == Tok::Slash ||
                  ((ta->isReal() || tb->isReal()) && (op == Tok::Plus || op == Tok::Minus || op == Tok::Star));
    if (realOp) {
        if (!(ta->isReal() || ta->isInteger()) || !(tb->isReal() || tb->isInteger()))
            notApplicable();
        a = convert(a, T_.real, pos);
        b = convert(b, T_.real, pos);
        if (a.k == Operand::K::Const && b.k == Operand::K::Const) {
            ConstVal cv;
            double x = a.cv.d, y = b.cv.d;
            cv.d = op == Tok::Plus ? x + y : op == Tok::Minus ? x - y : op == Tok::Star ? x * y : x / y;
            return constOp(T_.real, cv);
        }
        int x = toReg(a), y = toReg(b);
        int r = dst >= 0 && dstType && dstType->isReal() ? dst : allocTemp(false);
        emit(op == Tok::Plus ? OP_ADDR : op == Tok::Minus ? OP_SUBR : op == Tok::Star ? OP_MULR : OP_DIVR, r, x, y);
        return result(r, T_.real);
    }
    if (!ta->isInteger() || !tb->isInteger())
        notApplicable();
    bool narrow = intFits(ta, T_.cardinal) || intFits(ta, T_.integer);
    Type* rt = T_.int64;
    // A mod by a constant in the 32-bit range always fits Integer, since |x mod c| < |c|.
    if (op == Tok::Mod && b.k == Operand::K::Const && b.cv.i > INT32_MIN && b.cv.i <= INT32_MAX) {
        rt = T_.integer; // |x mod c| < |c|
    } else if (op == Tok::Div || op == Tok::Mod || op == Tok::And || op == Tok::Or || op == Tok::Xor ||
               op == Tok::Shl || op == Tok::Shr) {
        bool bothNarrow = narrow && (intFits(tb, T_.cardinal) || intFits(tb, T_.integer));
        // When both sides are narrow, the result is Integer if both fit Integer. Otherwise shifts
        // keep the left type and the other operators widen to Int64.
        if (bothNarrow)
            rt = (intFits(ta, T_.integer) && intFits(tb, T_.integer))
                     ? T_.integer
                     : (op == Tok::Shl || op == Tok::Shr ? ta : T_.int64);
        // A shift of a narrow left operand is Integer or Cardinal whatever the right operand is.
        if ((op == Tok::Shl || op == Tok::Shr) && narrow)
            rt = intFits(ta, T_.integer) ? T_.integer : T_.cardinal;
    }
    if (a.k == Operand::K::Const && b.k == Operand::K::Const) {
        int64_t x = a.cv.i, y = b.cv.i;
        uint64_t ux = uint64_t(x), uy = uint64_t(y);
        ConstVal cv;
        switch (op) {
        case Tok::Plus:
            // Folding uses unsigned arithmetic, so overflow wraps modulo 2^64 without undefined
            // behaviour.
            cv.i = int64_t(ux + uy);
            break;
        case Tok::Minus:
            cv.i = int64_t(ux - uy);
            break;
        case Tok::Star:
            cv.i = int64_t(ux * uy);
            break;
        case Tok::Div:
        case Tok::Mod:
            if (y == 0)
                errorAt("Division by zero", pos);
            // Division by -1 is special-cased because INT64_MIN / -1 overflows in C++. The
            // quotient is negated in unsigned arithmetic and the remainder is 0.
            if (y == -1)
                cv.i = op == Tok::Div ? int64_t(0ULL - ux) : 0;
            else
                cv.i = op == Tok::Div ? x / y : x % y;
            break;
        case Tok::And:
            cv.i = x & y;
            break;
        case Tok::Or:
            cv.i = x | y;
            break;
        case Tok::Xor:
            cv.i = x ^ y;
            break;
        case Tok::Shl:
            // Shift counts are masked to 63 for Int64 and to 31 otherwise. The 32-bit left shift
            // is reread as a signed 32-bit value.
            cv.i = rt == T_.int64 ? int64_t(ux << (y & 63)) : int64_t(int32_t(uint32_t(ux) << (y & 31)));
            break;
        case Tok::Shr:
            cv.i = rt == T_.int64 ? int64_t(ux >> (y & 63)) : int64_t(uint32_t(ux) >> (y & 31));
            break;
        default:
            notApplicable();
        }
        // Integer results are truncated to 32 bits, matching the 32-bit types chosen above.
        if (rt == T_.integer)
            cv.i = int32_t(cv.i);
        // An Int64 result small enough for fitsImm is typed Integer, so folded constants stay
        // narrow where they can.
        Type* ct = rt == T_.int64 && fitsImm(cv.i) ? T_.integer : rt;
        if (rt == T_.int64 && fitsImm(cv.i))
            ct = T_.integer;
        return constOp(ct, cv);
    }
    // For + - * the result type follows the destination rather than rt: an S32 destination selects
    // the 32-bit opcodes and Integer, and anything else gives Int64.
    bool to32 = dstType && dstType->isOrdinal() && (dstType->ord == OrdKind::S32);
    int r = dst >= 0 && dstType && dstType->isInteger() ? dst : allocTemp(false);
    // A constant right operand folds into OP_ADDI, with subtraction negating it, so x - 5 emits
    // ADDI r, x, -5. INT32_MIN is excluded because its negation does not fit an int.
    if ((op == Tok::Plus || op == Tok::Minus) && b.k == Operand::K::Const && fitsImm(b.cv.i) && b.cv.i != INT32_MIN) {
        int x = toReg(a);
        int imm = int(op == Tok::Plus ? b.cv.i : -b.cv.i);
        emit(to32 ? OP_ADDI32 : OP_ADDI, r, x, imm);
        return result(r, to32 ? T_.integer : T_.int64);
    }
    // Because addition commutes, a constant left operand can also become the immediate;
    // subtraction cannot do this.
    if (op == Tok::Plus && a.k == Operand::K::Const && fitsImm(a.cv.i)) {
        int y = toReg(b);
        emit(to32 ? OP_ADDI32 : OP_ADDI, r, y, int(a.cv.i));
        return result(r, to32 ? T_.integer : T_.int64);
    }
    int x = toReg(a), y = toReg(b);
    switch (op) {
    case Tok::Plus:
        emit(to32 ? OP_ADD32 : OP_ADD, r, x, y);
        return result(r, to32 ? T_.integer : T_.int64);
    case Tok::Minus:
        emit(to32 ? OP_SUB32 : OP_SUB, r, x, y);
        return result(r, to32 ? T_.integer : T_.int64);
    case Tok::Star:
        emit(to32 ? OP_MUL32 : OP_MUL, r, x, y);
        return result(r, to32 ? T_.integer : T_.int64);
    case Tok::Div:
        emit(OP_IDIV, r, x, y);
        break;
    case Tok::Mod:
        emit(OP_IMOD, r, x, y);
        break;
    case Tok::And:
        emit(OP_AND, r, x, y);
        break;
    case Tok::Or:
        emit(OP_OR, r, x, y);
        break;
    case Tok::Xor:
        emit(OP_XOR, r, x, y);
        break;
    case Tok::Shl:
        emit(rt == T_.int64 ? OP_SHL : OP_SHL32, r, x, y);
        break;
    case Tok::Shr:
        emit(rt == T_.int64 ? OP_SHR : OP_SHR32, r, x, y);
        break;
    default:
        notApplicable();
    }
    // Only a Cardinal left shift gets this extra conversion; Integer shifts use the 32-bit
    // opcodes, and a right shift cannot make the value larger.
    if (rt == T_.cardinal && op == Tok::Shl)
        emit(OP_CVT, r, r, 5);
    return result(r, rt);
}

} // namespace pascal
