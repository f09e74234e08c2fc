#include "Compiler.h"

#include <cmath>

namespace pascal {

namespace {
// Bounds the recursion of the parser on deeply nested input.
struct Depth {
    explicit Depth(int& d, const Compiler* c, int pos) : d_(d) {
        if (++d_ > 400) { --d_; throw CompileError{"Expression or statement nested too deeply", pos}; }
        (void)c;
    }
    ~Depth() { --d_; }
    int& d_;
};

int64_t wrapTo(int64_t v, OrdKind k) {
    switch (k) {
    case OrdKind::S8: return int8_t(v);
    case OrdKind::U8: case OrdKind::Bool: case OrdKind::Char: return uint8_t(v);
    case OrdKind::S16: return int16_t(v);
    case OrdKind::U16: return uint16_t(v);
    case OrdKind::S32: return int32_t(v);
    case OrdKind::U32: return uint32_t(v);
    default: return v;
    }
}

Tok swapCmp(Tok t) {
    switch (t) {
    case Tok::Lt: return Tok::Gt;
    case Tok::Le: return Tok::Ge;
    case Tok::Gt: return Tok::Lt;
    case Tok::Ge: return Tok::Le;
    default: return t;
    }
}
Tok negCmp(Tok t) {
    switch (t) {
    case Tok::Lt: return Tok::Ge;
    case Tok::Le: return Tok::Gt;
    case Tok::Gt: return Tok::Le;
    case Tok::Ge: return Tok::Lt;
    case Tok::Eq: return Tok::Ne;
    default: return Tok::Eq;
    }
}
bool fitsImm(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }
} // namespace

// ---------------------------------------------------------------- emission helpers

int Compiler::emit(int op, int a, int b, int c) {
    fn_->code.push_back(Ins{op, a, b, c});
    return int(fn_->code.size()) - 1;
}

void Compiler::patch(int at, int target) {
    Ins& i = fn_->code[size_t(at)];
    switch (i.op) {
    case OP_JMP: i.a = target; break;
    case OP_JT: case OP_JF: i.b = target; break;
    default: i.c = target; break;
    }
}

void Compiler::patchJumps(std::vector<int>& list, int target) {
    for (int at : list) patch(at, target);
    list.clear();
}

Operand Compiler::constOp(Type* t, const ConstVal& cv) {
    Operand o;
    o.k = Operand::K::Const;
    o.type = t;
    o.cv = cv;
    return o;
}

int Compiler::constIndex(const ConstVal& cv, Type* t) {
    Value v;
    v.i = 0;
    bool managed = false;
    if (t->isString()) {
        v.p = makeStr(cv.s);
        managed = true;
    } else if (t->kind == TypeKind::Set) {
        bool any = false;
        for (auto w : cv.set) any |= w != 0;
        if (any) {
            Block* b = newBlock(&kSetType);
            for (int k = 0; k < 4; ++k) b->v()[k].i = int64_t(cv.set[size_t(k)]);
            v.p = b;
        }
        managed = true;
    } else if (t->isReal()) {
        v.d = cv.d;
    } else {
        v.i = cv.i;
    }
    prog_.consts.push_back(v);
    prog_.constManaged.push_back(managed);
    return int(prog_.consts.size()) - 1;
}

// Instructions that only write their a operand after reading the others: the
// producer of a temp can write the final destination instead.
static bool retargetable(int op) {
    switch (op) {
    case OP_ADD: case OP_SUB: case OP_MUL: case OP_ADD32: case OP_SUB32: case OP_MUL32: case OP_ADDI: case OP_ADDI32:
    case OP_IDIV: case OP_IMOD: case OP_NEG: case OP_AND: case OP_OR: case OP_XOR: case OP_NOT: case OP_NOTB:
    case OP_SHL: case OP_SHR: case OP_SHL32: case OP_SHR32: case OP_CVT: case OP_EQ: case OP_NE: case OP_LT: case OP_LE:
    case OP_EQI: case OP_LTI: case OP_GTI: case OP_ADDR: case OP_SUBR: case OP_MULR: case OP_DIVR: case OP_NEGR:
    case OP_ITOR: case OP_EQR: case OP_NER: case OP_LTR: case OP_LER: case OP_STRIDX: case OP_LENS: case OP_LENA:
    case OP_EQS: case OP_NES: case OP_LTS: case OP_LES: case OP_SETIN: case OP_SETEQ: case OP_SETLE:
    case OP_GETF: case OP_GETE: case OP_GETE0: case OP_GETG: case OP_LOADREF: case OP_LOADI: case OP_LOADK:
    case OP_CONCAT: case OP_CHSTR: case OP_GETFM: case OP_GETEM: case OP_GETEM0: case OP_GETGM: case OP_LOADREFM:
    case OP_LOADKM: case OP_SETUNION: case OP_SETDIFF: case OP_SETINTER: case OP_EXCMSG:
        return true;
    default:
        return false;
    }
}

int Compiler::toReg(Operand& o, int dst) {
    switch (o.k) {
    case Operand::K::Const: {
        bool m = isManaged(o.type);
        int r = dst >= 0 ? dst : allocTemp(m);
        if (o.type->isString()) {
            if (o.cv.s.empty()) emit(OP_CLR, r);
            else emit(OP_LOADKM, r, constIndex(o.cv, o.type));
        } else if (o.type->kind == TypeKind::Set) {
            emit(OP_LOADKM, r, constIndex(o.cv, o.type));
        } else if (o.type->kind == TypeKind::Nil || m) {
            emit(OP_CLR, r);
        } else if (o.type->isReal()) {
            emit(OP_LOADK, r, constIndex(o.cv, o.type));
        } else if (fitsImm(o.cv.i)) {
            emit(OP_LOADI, r, int(o.cv.i));
        } else {
            emit(OP_LOADK, r, constIndex(o.cv, o.type));
        }
        o.k = Operand::K::Reg;
        o.reg = r;
        o.temp = dst < 0;
        return r;
    }
    case Operand::K::Reg:
        if (dst >= 0 && dst != o.reg) {
            if (o.temp && !fn_->code.empty() && fn_->code.back().a == o.reg && retargetable(fn_->code.back().op) &&
                (fn_->lines.empty() || fn_->lines.back().pc < here())) {
                fn_->code.back().a = dst;
                o.reg = dst;
                o.temp = false;
                return dst;
            }
            if (isManaged(o.type)) emit(o.temp ? OP_MOVT : OP_MOVM, dst, o.reg);
            else emit(OP_MOV, dst, o.reg);
            return dst;
        }
        return o.reg;
    case Operand::K::Global: {
        bool m = isManaged(o.type);
        int r = dst >= 0 ? dst : allocTemp(m);
        emit(m ? OP_GETGM : OP_GETG, r, o.reg);
        o.k = Operand::K::Reg;
        o.reg = r;
        o.temp = dst < 0;
        return r;
    }
    case Operand::K::Ref: {
        bool m = isManaged(o.type);
        int r = dst >= 0 ? dst : allocTemp(m);
        emit(m ? OP_LOADREFM : OP_LOADREF, r, o.reg);
        o.k = Operand::K::Reg;
        o.reg = r;
        o.temp = dst < 0;
        return r;
    }
    case Operand::K::Cmp: {
        Operand m = materialize(o, dst);
        o = m;
        return o.reg;
    }
    case Operand::K::Void:
        error("Expression has no value");
    case Operand::K::TypeRef:
        error("Expression expected but type found");
    }
    return -1;
}


int Compiler::intKindCode(Type* t) const {
    switch (t->ord) {
    case OrdKind::S8: return 0;
    case OrdKind::U8: case OrdKind::Bool: case OrdKind::Char: return 1;
    case OrdKind::S16: return 2;
    case OrdKind::U16: return 3;
    case OrdKind::S32: case OrdKind::Enum: return 4;
    case OrdKind::U32: return 5;
    default: return 6;
    }
}

static void kindRange(const Type* t, int64_t& lo, int64_t& hi) {
    switch (t->ord) {
    case OrdKind::S8: lo = -128; hi = 127; return;
    case OrdKind::U8: case OrdKind::Bool: case OrdKind::Char: lo = 0; hi = 255; return;
    case OrdKind::S16: lo = -32768; hi = 32767; return;
    case OrdKind::U16: lo = 0; hi = 65535; return;
    case OrdKind::S32: case OrdKind::Enum: lo = INT32_MIN; hi = INT32_MAX; return;
    case OrdKind::U32: lo = 0; hi = UINT32_MAX; return;
    default: lo = INT64_MIN; hi = INT64_MAX; return;
    }
}

bool Compiler::intFits(Type* src, Type* dst) const {
    int64_t sl, sh, dl, dh;
    kindRange(src, sl, sh);
    kindRange(dst, dl, dh);
    return sl >= dl && sh <= dh;
}


static bool sameArrayShape(Type* a, Type* b) {
    if (a == b) return true;
    if ((a->kind == TypeKind::DynArray || a->kind == TypeKind::OpenArray) && (b->kind == TypeKind::DynArray || b->kind == TypeKind::OpenArray))
        return sameArrayShape(a->elem, b->elem);
    if (a->kind == TypeKind::Ordinal && b->kind == TypeKind::Ordinal) return a->ord == b->ord;
    return a->kind == b->kind && a->kind != TypeKind::Record && a->kind != TypeKind::StaticArray && a->kind != TypeKind::Set && a->kind != TypeKind::Class;
}

static bool enumCompatible(Type* a, Type* b) {
    Type* ba = a->elem && a->elem->isEnum() ? a->elem : a;
    Type* bb = b->elem && b->elem->isEnum() ? b->elem : b;
    return ba == bb;
}

bool Compiler::assignable(Type* dst, const Operand& src) const {
    Type* s = src.type;
    if (!s || !dst) return false;
    if (s == dst) return true;
    switch (dst->kind) {
    case TypeKind::Ordinal:
        if (!s->isOrdinal()) return false;
        if (dst->isInteger()) return s->isInteger();
        if (dst->isBool()) return s->isBool();
        if (dst->isChar()) return s->isChar();
        if (dst->isEnum()) return s->isEnum() && enumCompatible(dst, s);
        return false;
    case TypeKind::Real:
        return s->isReal() || s->isInteger();
    case TypeKind::String:
        return s->isString() || s->isChar();
    case TypeKind::Set:
        return s->kind == TypeKind::Set && (!s->elem || !dst->elem || s->elem == dst->elem || (s->elem->isOrdinal() && dst->elem->isOrdinal() && (s->elem->ord == dst->elem->ord || (s->elem->isInteger() && dst->elem->isInteger()))) || enumCompatible(s->elem, dst->elem));
    case TypeKind::Class:
        return s->kind == TypeKind::Nil || (s->kind == TypeKind::Class && s->cls->inherits(dst->cls));
    case TypeKind::DynArray:
        return s->kind == TypeKind::Nil || (s->kind == TypeKind::DynArray && sameArrayShape(s->elem, dst->elem));
    case TypeKind::OpenArray:
        return (s->kind == TypeKind::DynArray || s->kind == TypeKind::StaticArray || s->kind == TypeKind::OpenArray) && sameArrayShape(s->elem, dst->elem);
    default:
        return false;
    }
}

Operand Compiler::convert(Operand o, Type* want, int pos, bool explicitCast) {
    Type* s = o.type;
    if (!s) errorAt("Expression has no value", pos);
    if (o.k == Operand::K::TypeRef) errorAt("Expression expected but type found", pos);
    if (s == want) return o;
    bool ok = assignable(want, o);
    if (!ok && want->isChar() && o.k == Operand::K::Const && s->isString() && o.cv.s.size() == 1) {
        ConstVal cv;
        cv.i = uint8_t(o.cv.s[0]);
        return constOp(want, cv);
    }
    if (!ok && explicitCast && want->isOrdinal() && s->isOrdinal()) ok = true;
    if (!ok && explicitCast && want->kind == TypeKind::Class && s->kind == TypeKind::Class) ok = true;
    if (!ok && want->kind == TypeKind::DynArray && o.k == Operand::K::Const && s->kind == TypeKind::Set) ok = false;
    if (!ok) errorAt("Incompatible types: '" + typeName(want) + "' and '" + typeName(s) + "'", pos);

    switch (want->kind) {
    case TypeKind::Ordinal: {
        if (o.k == Operand::K::Const) {
            ConstVal cv = o.cv;
            cv.i = wrapTo(cv.i, want->ord);
            return constOp(want, cv);
        }
        if (o.k == Operand::K::Cmp) {
            o.type = want;
            return o;
        }
        if (!intFits(s, want)) {
            if (want->ord == OrdKind::S32 && o.k == Operand::K::Reg && o.temp && !fn_->code.empty() && fn_->code.back().a == o.reg) {
                // the wide result of + - * feeds a 32-bit destination: truncate in the operation itself
                Ins& last = fn_->code.back();
                int narrow = last.op == OP_ADD ? OP_ADD32 : last.op == OP_SUB ? OP_SUB32 : last.op == OP_MUL ? OP_MUL32 : last.op == OP_ADDI ? OP_ADDI32 : -1;
                if (narrow >= 0) {
                    last.op = narrow;
                    o.type = want;
                    return o;
                }
            }
            int r = toReg(o);
            int t = allocTemp(false);
            emit(OP_CVT, t, r, intKindCode(want));
            Operand res;
            res.k = Operand::K::Reg;
            res.reg = t;
            res.temp = true;
            res.type = want;
            return res;
        }
        o.type = want;
        return o;
    }
    case TypeKind::Real:
        if (s->isInteger()) {
            if (o.k == Operand::K::Const) {
                ConstVal cv;
                cv.d = double(o.cv.i);
                return constOp(want, cv);
            }
            int r = toReg(o);
            int t = allocTemp(false);
            emit(OP_ITOR, t, r);
            Operand res;
            res.k = Operand::K::Reg;
            res.reg = t;
            res.temp = true;
            res.type = want;
            return res;
        }
        o.type = want;
        return o;
    case TypeKind::String:
        if (s->isChar()) {
            if (o.k == Operand::K::Const) {
                ConstVal cv;
                cv.s = std::string(1, char(o.cv.i));
                return constOp(want, cv);
            }
            int r = toReg(o);
            int t = allocTemp(true);
            emit(OP_CHSTR, t, r);
            Operand res;
            res.k = Operand::K::Reg;
            res.reg = t;
            res.temp = true;
            res.type = want;
            return res;
        }
        o.type = want;
        return o;
    case TypeKind::OpenArray: {
        int r = toReg(o);
        int t = allocTemp(true);
        emit(OP_OPENARR, t, r);
        Operand res;
        res.k = Operand::K::Reg;
        res.reg = t;
        res.temp = true;
        res.type = want;
        return res;
    }
    default:
        if (s->kind == TypeKind::Nil && o.k == Operand::K::Const) return constOp(want, o.cv);
        o.type = want;
        return o;
    }
}

int Compiler::toRegTyped(Operand o, Type* want, int dst, int pos) {
    Operand c = convert(std::move(o), want, pos);
    return toReg(c, dst);
}

Operand Compiler::materialize(Operand c, int dst) {
    if (c.k != Operand::K::Cmp) return c;
    int r = dst >= 0 ? dst : allocTemp(false);
    Tok op = Tok(c.cmpOp);
    int a = c.reg, b = c.rb;
    if (c.rbImm) {
        if (op == Tok::Eq || op == Tok::Ne) {
            emit(OP_EQI, r, a, int(c.imm));
            if (op == Tok::Ne) emit(OP_NOTB, r, r);
        } else if (op == Tok::Lt || op == Tok::Ge) {
            emit(OP_LTI, r, a, int(c.imm));
            if (op == Tok::Ge) emit(OP_NOTB, r, r);
        } else {
            emit(OP_GTI, r, a, int(c.imm));
            if (op == Tok::Le) emit(OP_NOTB, r, r);
        }
    } else {
        if (op == Tok::Gt || op == Tok::Ge) {
            std::swap(a, b);
            op = swapCmp(op);
        }
        static const int ints[] = {OP_EQ, OP_NE, OP_LT, OP_LE};
        static const int reals[] = {OP_EQR, OP_NER, OP_LTR, OP_LER};
        static const int strs[] = {OP_EQS, OP_NES, OP_LTS, OP_LES};
        const int* tab = c.cmpClass == 'r' ? reals : (c.cmpClass == 's' ? strs : ints);
        int k = op == Tok::Eq ? 0 : op == Tok::Ne ? 1 : op == Tok::Lt ? 2 : 3;
        emit(tab[k], r, a, b);
    }
    Operand res;
    res.k = Operand::K::Reg;
    res.reg = r;
    res.temp = dst < 0;
    res.type = T_.boolean;
    return res;
}

void Compiler::condJump(Operand c, bool jumpIf, std::vector<int>& list) {
    if (c.type && !c.type->isBool()) error("Type of expression must be BOOLEAN");
    if (c.k == Operand::K::Const) {
        if ((c.cv.i != 0) == jumpIf) list.push_back(emit(OP_JMP, -1));
        return;
    }
    if (c.k == Operand::K::Cmp && c.cmpClass == 'i') {
        Tok op = Tok(c.cmpOp);
        if (!jumpIf) op = negCmp(op);
        if (c.rbImm) {
            int code = op == Tok::Lt ? OP_JLTI : op == Tok::Le ? OP_JLEI : op == Tok::Gt ? OP_JGTI : op == Tok::Ge ? OP_JGEI : op == Tok::Eq ? OP_JEQI : OP_JNEI;
            list.push_back(emit(code, c.reg, int(c.imm), -1));
        } else {
            int a = c.reg, b = c.rb;
            if (op == Tok::Gt || op == Tok::Ge) {
                std::swap(a, b);
                op = swapCmp(op);
            }
            int code = op == Tok::Lt ? OP_JLT : op == Tok::Le ? OP_JLE : op == Tok::Eq ? OP_JEQ : OP_JNE;
            list.push_back(emit(code, a, b, -1));
        }
        return;
    }
    int r = toReg(c);
    if (c.temp && !fn_->code.empty() && fn_->code.back().op == OP_NOTB && fn_->code.back().a == r) {
        // "if not x": test x with the opposite jump
        r = fn_->code.back().b;
        fn_->code.pop_back();
        jumpIf = !jumpIf;
    }
    list.push_back(emit(jumpIf ? OP_JT : OP_JF, r, -1));
}

// ---------------------------------------------------------------- expressions

Operand Compiler::expr(int dst, Type* dstType) {
    Depth guard(depth_, this, cur().pos);
    Operand a = simpleExpr(-1, nullptr);
    Tok t = cur().kind;
    if (t == Tok::Eq || t == Tok::Ne || t == Tok::Lt || t == Tok::Le || t == Tok::Gt || t == Tok::Ge || t == Tok::In || t == Tok::Is) {
        int pos = cur().pos;
        ++p_;
        if (t == Tok::Is) {
            int cpos = cur().pos;
            Type* ct = typeByName(ident());
            if (!ct || ct->kind != TypeKind::Class) errorAt("Class type expected", cpos);
            if (!a.type || a.type->kind != TypeKind::Class) errorAt("Object expected", pos);
            int r = toReg(a);
            int res = dst >= 0 && dstType && dstType->isBool() ? dst : allocTemp(false);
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
        Operand b = simpleExpr(-1, nullptr);
        if (t == Tok::In) return binary(Tok::In, a, b, dst, dstType, pos);
        return compare(t, a, b, pos);
    }
    (void)dst;
    return a;
}

Operand Compiler::simpleExpr(int dst, Type* dstType) {
    Operand a = term(-1, nullptr);
    while (true) {
        Tok t = cur().kind;
        if (t != Tok::Plus && t != Tok::Minus && t != Tok::Or && t != Tok::Xor) break;
        int pos = cur().pos;
        ++p_;
        Operand b = term(-1, nullptr);
        Tok nt = cur().kind;
        bool last = !(nt == Tok::Plus || nt == Tok::Minus || nt == Tok::Or || nt == Tok::Xor);
        a = binary(t, a, b, last ? dst : -1, last ? dstType : nullptr, pos);
    }
    return a;
}

Operand Compiler::term(int dst, Type* dstType) {
    Operand a = factor();
    while (true) {
        Tok t = cur().kind;
        if (t != Tok::Star && t != Tok::Slash && t != Tok::Div && t != Tok::Mod && t != Tok::And && t != Tok::Shl && t != Tok::Shr && t != Tok::As) break;
        int pos = cur().pos;
        ++p_;
        if (t == Tok::As) {
            int cpos = cur().pos;
            Type* ct = typeByName(ident());
            if (!ct || ct->kind != TypeKind::Class) errorAt("Class type expected", cpos);
            if (!a.type || (a.type->kind != TypeKind::Class && a.type->kind != TypeKind::Nil)) errorAt("Object expected", pos);
            if (a.k == Operand::K::Const) {
                a.type = ct;
                continue;
            }
            int r = toReg(a);
            int ci = int(prog_.classes.size());
            prog_.classes.push_back(ct->cls);
            emit(OP_CASTCHK, r, ci);
            a.type = ct;
            continue;
        }
        Operand b = factor();
        a = binary(t, a, b, dst, dstType, pos);
    }
    return a;
}

Operand Compiler::factor() {
    Depth guard(depth_, this, cur().pos);
    const Token& t = cur();
    int pos = t.pos;
    switch (t.kind) {
    case Tok::IntLit: {
        ++p_;
        ConstVal cv;
        cv.i = t.ival;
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
        if (t.text.size() == 1) {
            cv.i = uint8_t(t.text[0]);
            return constOp(T_.chr, cv);
        }
        cv.s = t.text;
        return constOp(T_.string, cv);
    }
    case Tok::Nil: {
        ++p_;
        return constOp(T_.nil, ConstVal{});
    }
    case Tok::LParen: {
        ++p_;
        Operand o = expr();
        expect(Tok::RParen);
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
        if (!o.type || !o.type->isOrdinal() || !(o.type->isBool() || o.type->isInteger())) errorAt("Operator not applicable to this operand type", pos);
        if (o.k == Operand::K::Const) {
            ConstVal cv = o.cv;
            cv.i = o.type->isBool() ? !cv.i : wrapTo(~cv.i, o.type->ord);
            return constOp(o.type, cv);
        }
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
            if (o.type->ord != OrdKind::S64 && o.type->ord != OrdKind::S32) emit(OP_CVT, d, d, intKindCode(o.type));
        }
        Operand res;
        res.k = Operand::K::Reg;
        res.reg = d;
        res.temp = true;
        res.type = o.type;
        return res;
    }
    case Tok::Minus: case Tok::Plus: {
        ++p_;
        Operand o = factor();
        if (!o.type || !(o.type->isInteger() || o.type->isReal())) errorAt("Operator not applicable to this operand type", pos);
        if (t.kind == Tok::Plus) return o;
        if (o.k == Operand::K::Const) {
            ConstVal cv = o.cv;
            if (o.type->isReal()) cv.d = -cv.d;
            else cv.i = int64_t(0ULL - uint64_t(cv.i));
            Type* ty = o.type->isReal() ? o.type : (fitsImm(cv.i) ? T_.integer : T_.int64);
            return constOp(ty, cv);
        }
        int r = toReg(o);
        int d = allocTemp(false);
        emit(o.type->isReal() ? OP_NEGR : OP_NEG, d, r);
        Operand res;
        res.k = Operand::K::Reg;
        res.reg = d;
        res.temp = true;
        res.type = o.type->isReal() ? o.type : T_.int64;
        return res;
    }
    case Tok::At:
        error("Pointers are not supported");
    case Tok::Ident: case Tok::String: {
        Desig d = designator();
        if (d.base == Desig::Base::TypeRef) {
            if (accept(Tok::LParen)) {
                Operand o = typeCast(d.type, pos);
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

Operand Compiler::typeCast(Type* t, int pos) {
    Operand o = expr();
    expect(Tok::RParen);
    if (t->isString()) return convert(o, t, pos);
    if (t->isReal()) return convert(o, t, pos);
    if (t->isOrdinal() && o.type && o.type->isOrdinal()) {
        if (o.k == Operand::K::Cmp) o = materialize(o);
        return convert(o, t, pos, true);
    }
    if (t->kind == TypeKind::Class && o.type && (o.type->kind == TypeKind::Class || o.type->kind == TypeKind::Nil)) return convert(o, t, pos, true);
    if (o.type == t) return o;
    errorAt("Invalid type cast", pos);
}

Operand Compiler::setConstructor(Type* elemHint) {
    int pos = cur().pos;
    expect(Tok::LBrack);
    ConstVal cv;
    Type* elem = elemHint;
    bool allConst = true;
    struct Item { Operand a, b; bool range; };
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
            if (!a.type || !a.type->isOrdinal()) errorAt("Ordinal type required", pos);
            if (!elem) elem = a.type;
            if (a.k != Operand::K::Const || (range && b.k != Operand::K::Const)) allConst = false;
            items.push_back({a, b, range});
        } while (accept(Tok::Comma));
    }
    expect(Tok::RBrack);
    Type* st = prog_.types.make(TypeKind::Set, "set");
    st->elem = elem;
    st->bt = &kSetType;
    if (allConst) {
        for (auto& it : items) {
            int64_t lo = it.a.cv.i, hi = it.range ? it.b.cv.i : lo;
            for (int64_t v = lo; v <= hi; ++v) {
                if (v < 0 || v > 255) errorAt("Set element out of range", pos);
                cv.set[size_t(v >> 6)] |= uint64_t(1) << (v & 63);
            }
        }
        return constOp(st, cv);
    }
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
    Operand o;
    o.k = Operand::K::Reg;
    o.reg = r;
    o.temp = true;
    o.type = st;
    return o;
}

Operand Compiler::compare(Tok op, Operand a, Operand b, int pos) {
    if (a.k == Operand::K::Cmp) a = materialize(a);
    if (b.k == Operand::K::Cmp) b = materialize(b);
    Type* ta = a.type;
    Type* tb = b.type;
    if (!ta || !tb) errorAt("Expression has no value", pos);
    auto boolConst = [&](bool v) { ConstVal cv; cv.i = v; return constOp(T_.boolean, cv); };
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
            bool v = op == Tok::Eq ? c == 0 : op == Tok::Ne ? c != 0 : op == Tok::Lt ? c < 0 : op == Tok::Le ? c <= 0 : op == Tok::Gt ? c > 0 : c >= 0;
            return boolConst(v);
        }
        res.reg = toReg(a);
        res.rb = toReg(b);
        res.cmpClass = 's';
        return res;
    }
    if ((ta->isReal() || tb->isReal()) && (ta->isReal() || ta->isInteger()) && (tb->isReal() || tb->isInteger())) {
        a = convert(a, T_.real, pos);
        b = convert(b, T_.real, pos);
        if (a.k == Operand::K::Const && b.k == Operand::K::Const) {
            double x = a.cv.d, y = b.cv.d;
            bool v = op == Tok::Eq ? x == y : op == Tok::Ne ? x != y : op == Tok::Lt ? x < y : op == Tok::Le ? x <= y : op == Tok::Gt ? x > y : x >= y;
            return boolConst(v);
        }
        res.reg = toReg(a);
        res.rb = toReg(b);
        res.cmpClass = 'r';
        return res;
    }
    if (ta->isOrdinal() && tb->isOrdinal()) {
        bool ok = (ta->isInteger() && tb->isInteger()) || (ta->isChar() && tb->isChar()) || (ta->isBool() && tb->isBool()) || (ta->isEnum() && tb->isEnum() && enumCompatible(ta, tb));
        if (!ok) errorAt("Incompatible types: '" + typeName(ta) + "' and '" + typeName(tb) + "'", pos);
        if (a.k == Operand::K::Const && b.k == Operand::K::Const) {
            int64_t x = a.cv.i, y = b.cv.i;
            bool v = op == Tok::Eq ? x == y : op == Tok::Ne ? x != y : op == Tok::Lt ? x < y : op == Tok::Le ? x <= y : op == Tok::Gt ? x > y : x >= y;
            return boolConst(v);
        }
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
    if (ta->kind == TypeKind::Set && tb->kind == TypeKind::Set) {
        int x = toReg(a), y = toReg(b);
        int r = allocTemp(false);
        if (op == Tok::Eq || op == Tok::Ne) {
            emit(OP_SETEQ, r, x, y);
            if (op == Tok::Ne) emit(OP_NOTB, r, r);
        } else if (op == Tok::Le) {
            emit(OP_SETLE, r, x, y);
        } else if (op == Tok::Ge) {
            emit(OP_SETLE, r, y, x);
        } else {
            errorAt("Operator not applicable to this operand type", pos);
        }
        Operand o;
        o.k = Operand::K::Reg;
        o.reg = r;
        o.temp = true;
        o.type = T_.boolean;
        return o;
    }
    bool refA = ta->kind == TypeKind::Class || ta->kind == TypeKind::Nil || ta->kind == TypeKind::DynArray;
    bool refB = tb->kind == TypeKind::Class || tb->kind == TypeKind::Nil || tb->kind == TypeKind::DynArray;
    if (refA && refB && (op == Tok::Eq || op == Tok::Ne)) {
        if (a.k == Operand::K::Const) std::swap(a, b);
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

Operand Compiler::binary(Tok op, Operand a, Operand b, int dst, Type* dstType, int pos) {
    if (a.k == Operand::K::Cmp) a = materialize(a);
    if (b.k == Operand::K::Cmp) b = materialize(b);
    Type* ta = a.type;
    Type* tb = b.type;
    if (!ta || !tb || a.k == Operand::K::TypeRef || b.k == Operand::K::TypeRef) errorAt("Expression expected", pos);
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
        if (!ta->isOrdinal() || tb->kind != TypeKind::Set) notApplicable();
        if (a.k == Operand::K::Const && b.k == Operand::K::Const) {
            ConstVal cv;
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
        if (op != Tok::Plus && op != Tok::Minus && op != Tok::Star) notApplicable();
        Type* st = ta->elem ? ta : tb;
        if (a.k == Operand::K::Const && b.k == Operand::K::Const) {
            ConstVal cv;
            for (size_t k = 0; k < 4; ++k)
                cv.set[k] = op == Tok::Plus ? (a.cv.set[k] | b.cv.set[k]) : op == Tok::Minus ? (a.cv.set[k] & ~b.cv.set[k]) : (a.cv.set[k] & b.cv.set[k]);
            return constOp(st, cv);
        }
        int x = toReg(a), y = toReg(b);
        int r = allocTemp(true);
        emit(op == Tok::Plus ? OP_SETUNION : op == Tok::Minus ? OP_SETDIFF : OP_SETINTER, r, x, y);
        return result(r, st);
    }
    // booleans
    if (ta->isBool() && tb->isBool()) {
        if (op != Tok::And && op != Tok::Or && op != Tok::Xor) notApplicable();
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
    bool realOp = op == Tok::Slash || ((ta->isReal() || tb->isReal()) && (op == Tok::Plus || op == Tok::Minus || op == Tok::Star));
    if (realOp) {
        if (!(ta->isReal() || ta->isInteger()) || !(tb->isReal() || tb->isInteger())) notApplicable();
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
    if (!ta->isInteger() || !tb->isInteger()) notApplicable();
    bool narrow = intFits(ta, T_.cardinal) || intFits(ta, T_.integer);
    Type* rt = T_.int64;
    if (op == Tok::Mod && b.k == Operand::K::Const && b.cv.i > INT32_MIN && b.cv.i <= INT32_MAX) {
        rt = T_.integer;  // |x mod c| < |c|
    } else if (op == Tok::Div || op == Tok::Mod || op == Tok::And || op == Tok::Or || op == Tok::Xor || op == Tok::Shl || op == Tok::Shr) {
        bool bothNarrow = narrow && (intFits(tb, T_.cardinal) || intFits(tb, T_.integer));
        if (bothNarrow) rt = (intFits(ta, T_.integer) && intFits(tb, T_.integer)) ? T_.integer : (op == Tok::Shl || op == Tok::Shr ? ta : T_.int64);
        if ((op == Tok::Shl || op == Tok::Shr) && narrow) rt = intFits(ta, T_.integer) ? T_.integer : T_.cardinal;
    }
    if (a.k == Operand::K::Const && b.k == Operand::K::Const) {
        int64_t x = a.cv.i, y = b.cv.i;
        uint64_t ux = uint64_t(x), uy = uint64_t(y);
        ConstVal cv;
        switch (op) {
        case Tok::Plus: cv.i = int64_t(ux + uy); break;
        case Tok::Minus: cv.i = int64_t(ux - uy); break;
        case Tok::Star: cv.i = int64_t(ux * uy); break;
        case Tok::Div: case Tok::Mod:
            if (y == 0) errorAt("Division by zero", pos);
            if (y == -1) cv.i = op == Tok::Div ? int64_t(0ULL - ux) : 0;
            else cv.i = op == Tok::Div ? x / y : x % y;
            break;
        case Tok::And: cv.i = x & y; break;
        case Tok::Or: cv.i = x | y; break;
        case Tok::Xor: cv.i = x ^ y; break;
        case Tok::Shl: cv.i = rt == T_.int64 ? int64_t(ux << (y & 63)) : int64_t(int32_t(uint32_t(ux) << (y & 31))); break;
        case Tok::Shr: cv.i = rt == T_.int64 ? int64_t(ux >> (y & 63)) : int64_t(uint32_t(ux) >> (y & 31)); break;
        default: notApplicable();
        }
        if (rt == T_.integer) cv.i = int32_t(cv.i);
        Type* ct = rt == T_.int64 && fitsImm(cv.i) ? T_.integer : rt;
        if (rt == T_.int64 && fitsImm(cv.i)) ct = T_.integer;
        return constOp(ct, cv);
    }
    bool to32 = dstType && dstType->isOrdinal() && (dstType->ord == OrdKind::S32);
    int r = dst >= 0 && dstType && dstType->isInteger() ? dst : allocTemp(false);
    if ((op == Tok::Plus || op == Tok::Minus) && b.k == Operand::K::Const && fitsImm(b.cv.i) && b.cv.i != INT32_MIN) {
        int x = toReg(a);
        int imm = int(op == Tok::Plus ? b.cv.i : -b.cv.i);
        emit(to32 ? OP_ADDI32 : OP_ADDI, r, x, imm);
        return result(r, to32 ? T_.integer : T_.int64);
    }
    if (op == Tok::Plus && a.k == Operand::K::Const && fitsImm(a.cv.i)) {
        int y = toReg(b);
        emit(to32 ? OP_ADDI32 : OP_ADDI, r, y, int(a.cv.i));
        return result(r, to32 ? T_.integer : T_.int64);
    }
    int x = toReg(a), y = toReg(b);
    switch (op) {
    case Tok::Plus: emit(to32 ? OP_ADD32 : OP_ADD, r, x, y); return result(r, to32 ? T_.integer : T_.int64);
    case Tok::Minus: emit(to32 ? OP_SUB32 : OP_SUB, r, x, y); return result(r, to32 ? T_.integer : T_.int64);
    case Tok::Star: emit(to32 ? OP_MUL32 : OP_MUL, r, x, y); return result(r, to32 ? T_.integer : T_.int64);
    case Tok::Div: emit(OP_IDIV, r, x, y); break;
    case Tok::Mod: emit(OP_IMOD, r, x, y); break;
    case Tok::And: emit(OP_AND, r, x, y); break;
    case Tok::Or: emit(OP_OR, r, x, y); break;
    case Tok::Xor: emit(OP_XOR, r, x, y); break;
    case Tok::Shl: emit(rt == T_.int64 ? OP_SHL : OP_SHL32, r, x, y); break;
    case Tok::Shr: emit(rt == T_.int64 ? OP_SHR : OP_SHR32, r, x, y); break;
    default: notApplicable();
    }
    if (rt == T_.cardinal && op == Tok::Shl) emit(OP_CVT, r, r, 5);
    return result(r, rt);
}

} // namespace pascal
