// Operands: registers, constants, conversions between types, comparisons and jumps.

#include "pascal/src/CompileUtil.h"

namespace pascal {

using namespace compile_util;

// ---------------------------------------------------------------- emission helpers

int Compiler::emit(int op, int a, int b, int c)
{
    // Returns the index of the appended instruction, so a jump emitted with a -1 target can be
    // fixed later by patch or collected in a list for patchJumps.
    fn_->code.push_back(Ins {op, a, b, c});
    return int(fn_->code.size()) - 1;
}

void Compiler::patch(int at, int target)
{
    Ins& i = fn_->code[size_t(at)];
    // The field that holds a jump target depends on the opcode: JMP keeps it in a; JT and JF keep
    // the tested register in a and the target in b; every other opcode, such as the
    // compare-and-jump forms emitted by condJump and caseStmt, keeps it in c.
    switch (i.op) {
    case OP_JMP:
        i.a = target;
        break;
    case OP_JT:
    case OP_JF:
        i.b = target;
        break;
    default:
        i.c = target;
        break;
    }
}

void Compiler::patchJumps(std::vector<int>& list, int target)
{
    for (int at : list)
        patch(at, target);
    // Clearing the list lets the caller reuse it and keeps the same jumps from being patched a
    // second time.
    list.clear();
}

Operand Compiler::constOp(Type* t, const ConstVal& cv)
{
    Operand o;
    o.k = Operand::K::Const;
    o.type = t;
    o.cv = cv;
    return o;
}

int Compiler::constIndex(const ConstVal& cv, Type* t)
{
    // Every call appends a new pool entry, with no merging of equal constants, and keeps consts
    // and constManaged index-aligned; the returned index is what LOADK and LOADKM take in b.
    Value v;
    // Zeroing first leaves the entry zero for anything the branches below do not write.
    v.i = 0;
    bool managed = false;
    if (t->isString()) {
        v.p = makeStr(cv.s);
        managed = true;
    } else if (t->kind == TypeKind::Set) {
        bool any = false;
        for (auto w : cv.set)
            any |= w != 0;
        // A set whose four words are all zero allocates no block, but the entry is still marked
        // managed.
        if (any) {
            Block* b = newBlock(&kSetType);
            for (int k = 0; k < 4; ++k)
                b->v()[k].i = int64_t(cv.set[size_t(k)]);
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
static bool retargetable(int op)
{
    switch (op) {
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_ADD32:
    case OP_SUB32:
    case OP_MUL32:
    case OP_ADDI:
    case OP_ADDI32:
    case OP_IDIV:
    case OP_IMOD:
    case OP_NEG:
    case OP_AND:
    case OP_OR:
    case OP_XOR:
    case OP_NOT:
    case OP_NOTB:
    case OP_SHL:
    case OP_SHR:
    case OP_SHL32:
    case OP_SHR32:
    case OP_CVT:
    case OP_EQ:
    case OP_NE:
    case OP_LT:
    case OP_LE:
    case OP_EQI:
    case OP_LTI:
    case OP_GTI:
    case OP_ADDR:
    case OP_SUBR:
    case OP_MULR:
    case OP_DIVR:
    case OP_NEGR:
    case OP_ITOR:
    case OP_EQR:
    case OP_NER:
    case OP_LTR:
    case OP_LER:
    case OP_STRIDX:
    case OP_LENS:
    case OP_LENA:
    case OP_EQS:
    case OP_NES:
    case OP_LTS:
    case OP_LES:
    case OP_SETIN:
    case OP_SETEQ:
    case OP_SETLE:
    case OP_GETF:
    case OP_GETE:
    case OP_GETE0:
    case OP_GETG:
    case OP_LOADREF:
    case OP_LOADI:
    case OP_LOADK:
    case OP_CONCAT:
    case OP_CHSTR:
    case OP_GETFM:
    case OP_GETEM:
    case OP_GETEM0:
    case OP_GETGM:
    case OP_LOADREFM:
    case OP_LOADKM:
    case OP_SETUNION:
    case OP_SETDIFF:
    case OP_SETINTER:
    case OP_EXCMSG:
        return true;
    default:
        return false;
    }
}

int Compiler::toReg(Operand& o, int dst)
{
    // Moves the operand into a register and rewrites o as a Reg operand, so a second call returns
    // that register without emitting more code. With dst >= 0 the value lands in dst; otherwise a
    // temp is allocated, marked managed when the type is.
    switch (o.k) {
    case Operand::K::Const: {
        bool m = isManaged(o.type);
        int r = dst >= 0 ? dst : allocTemp(m);
        if (o.type->isString()) {
            // An empty string constant needs no pool entry: a cleared register stands for it.
            if (o.cv.s.empty())
                emit(OP_CLR, r);
            else
                emit(OP_LOADKM, r, constIndex(o.cv, o.type));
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
        // temp is set only when this call allocated the register, never when the caller supplied
        // dst.
        o.temp = dst < 0;
        return r;
    }
    case Operand::K::Reg:
        if (dst >= 0 && dst != o.reg) {
            // Peephole: when the temp was written by the very last instruction and that
            // instruction only writes a, it is redirected to write dst and no move is emitted. The
            // line-table test skips this when a statement entry starts at the current pc, since
            // then the last instruction belongs to an earlier statement.
            if (o.temp && !fn_->code.empty() && fn_->code.back().a == o.reg && retargetable(fn_->code.back().op) &&
                (fn_->lines.empty() || fn_->lines.back().pc < here())) {
                fn_->code.back().a = dst;
                o.reg = dst;
                o.temp = false;
                return dst;
            }
            // Managed values move with MOVT when the source is a temp and MOVM otherwise; other
            // values use a plain MOV.
            if (isManaged(o.type))
                emit(o.temp ? OP_MOVT : OP_MOVM, dst, o.reg);
            else
                emit(OP_MOV, dst, o.reg);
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
    // A pending comparison becomes a boolean register through materialize.
    case Operand::K::Cmp: {
        Operand m = materialize(o, dst);
        o = m;
        return o.reg;
    }
    // Void and type operands have no register form; both report an error.
    case Operand::K::Void:
        error("Expression has no value");
    case Operand::K::TypeRef:
        error("Expression expected but type found");
    }
    return -1;
}


int Compiler::intKindCode(Type* t) const
{
    // Gives the kind code OP_CVT takes in c. Bool and Char share the U8 code, Enum shares S32, and
    // every other kind, including 64-bit integers, maps to 6; the grouping matches kindRange.
    switch (t->ord) {
    case OrdKind::S8:
        return 0;
    case OrdKind::U8:
    case OrdKind::Bool:
    case OrdKind::Char:
        return 1;
    case OrdKind::S16:
        return 2;
    case OrdKind::U16:
        return 3;
    case OrdKind::S32:
    case OrdKind::Enum:
        return 4;
    case OrdKind::U32:
        return 5;
    default:
        return 6;
    }
}

static void kindRange(const Type* t, int64_t& lo, int64_t& hi)
{
    // Inclusive value range of each ordinal kind; any kind not listed gets the full int64 range,
    // and UINT32_MAX fits because the bounds are int64_t.
    switch (t->ord) {
    case OrdKind::S8:
        lo = -128;
        hi = 127;
        return;
    case OrdKind::U8:
    case OrdKind::Bool:
    case OrdKind::Char:
        lo = 0;
        hi = 255;
        return;
    case OrdKind::S16:
        lo = -32768;
        hi = 32767;
        return;
    case OrdKind::U16:
        lo = 0;
        hi = 65535;
        return;
    case OrdKind::S32:
    case OrdKind::Enum:
        lo = INT32_MIN;
        hi = INT32_MAX;
        return;
    case OrdKind::U32:
        lo = 0;
        hi = UINT32_MAX;
        return;
    default:
        lo = INT64_MIN;
        hi = INT64_MAX;
        return;
    }
}

bool Compiler::intFits(Type* src, Type* dst) const
{
    int64_t sl, sh, dl, dh;
    kindRange(src, sl, sh);
    kindRange(dst, dl, dh);
    // True only when every value of src lies in dst's range: U8 (0..255) fits S16 (-32768..32767),
    // but S8 does not fit U8 because -128 < 0.
    return sl >= dl && sh <= dh;
}


static bool sameArrayShape(Type* a, Type* b)
{
    // Decides whether two array element types match: identical types always match, nested dynamic
    // or open arrays compare their elements recursively, ordinals compare their OrdKind, and other
    // kinds match by kind except records, static arrays, sets and classes, which need the
    // identical type.
    if (a == b)
        return true;
    if ((a->kind == TypeKind::DynArray || a->kind == TypeKind::OpenArray) &&
        (b->kind == TypeKind::DynArray || b->kind == TypeKind::OpenArray))
        return sameArrayShape(a->elem, b->elem);
    if (a->kind == TypeKind::Ordinal && b->kind == TypeKind::Ordinal)
        return a->ord == b->ord;
    return a->kind == b->kind && a->kind != TypeKind::Record && a->kind != TypeKind::StaticArray &&
           a->kind != TypeKind::Set && a->kind != TypeKind::Class;
}

bool Compiler::assignable(Type* dst, const Operand& src) const
{
    Type* s = src.type;
    // Implicit assignment compatibility, checked by convert before it emits anything; a missing
    // type on either side is never assignable.
    if (!s || !dst)
        return false;
    if (s == dst)
        return true;
    switch (dst->kind) {
    case TypeKind::Ordinal:
        if (!s->isOrdinal())
            return false;
        // Any integer width is accepted here; convert narrows or wraps the value afterwards.
        if (dst->isInteger())
            return s->isInteger();
        if (dst->isBool())
            return s->isBool();
        if (dst->isChar())
            return s->isChar();
        if (dst->isEnum())
            return s->isEnum() && enumCompatible(dst, s);
        return false;
    case TypeKind::Real:
        // Integers widen to real implicitly, but a real never becomes an ordinal here.
        return s->isReal() || s->isInteger();
    case TypeKind::String:
        return s->isString() || s->isChar();
    case TypeKind::Set:
        // Sets match when either side lacks an element type, when the element types are identical,
        // when both are ordinals of the same OrdKind, when both are integers, or when
        // enumCompatible accepts the element types.
        return s->kind == TypeKind::Set &&
               (!s->elem || !dst->elem || s->elem == dst->elem ||
                (s->elem->isOrdinal() && dst->elem->isOrdinal() &&
                 (s->elem->ord == dst->elem->ord || (s->elem->isInteger() && dst->elem->isInteger()))) ||
                enumCompatible(s->elem, dst->elem));
    case TypeKind::Class:
        // Nil, or a class whose cls inherits from the target's cls.
        return s->kind == TypeKind::Nil || (s->kind == TypeKind::Class && s->cls->inherits(dst->cls));
    case TypeKind::DynArray:
        return s->kind == TypeKind::Nil || (s->kind == TypeKind::DynArray && sameArrayShape(s->elem, dst->elem));
    case TypeKind::OpenArray:
        // An open array accepts a dynamic, static or open array whose element type has the same
        // shape.
        return (s->kind == TypeKind::DynArray || s->kind == TypeKind::StaticArray || s->kind == TypeKind::OpenArray) &&
               sameArrayShape(s->elem, dst->elem);
    default:
        return false;
    }
}

Operand Compiler::convert(Operand o, Type* want, int pos, bool explicitCast)
{
    // Checks that o can become want and returns the converted operand, reporting an error at pos
    // otherwise. Identical types return o unchanged; explicitCast additionally allows any
    // ordinal-to-ordinal and class-to-class pair.
    Type* s = o.type;
    if (!s)
        errorAt("Expression has no value", pos);
    if (o.k == Operand::K::TypeRef)
        errorAt("Expression expected but type found", pos);
    if (s == want)
        return o;
    bool ok = assignable(want, o);
    // A one-character string constant becomes a char constant, e.g. 'A' becomes 65; going through
    // uint8_t keeps the code within 0..255.
    if (!ok && want->isChar() && o.k == Operand::K::Const && s->isString() && o.cv.s.size() == 1) {
        ConstVal cv;
        cv.i = uint8_t(o.cv.s[0]);
        return constOp(want, cv);
    }
    if (!ok && explicitCast && want->isOrdinal() && s->isOrdinal())
        ok = true;
    if (!ok && explicitCast && want->kind == TypeKind::Class && s->kind == TypeKind::Class)
        ok = true;
    if (!ok && want->kind == TypeKind::DynArray && o.k == Operand::K::Const && s->kind == TypeKind::Set)
        ok = false;
    if (!ok)
        errorAt("Incompatible types: '" + typeName(want) + "' and '" + typeName(s) + "'", pos);

    switch (want->kind) {
    case TypeKind::Ordinal: {
        // Constants are folded at compile time by wrapTo with the target kind, so no instruction
        // is emitted.
        if (o.k == Operand::K::Const) {
            ConstVal cv = o.cv;
            cv.i = wrapTo(cv.i, want->ord);
            return constOp(want, cv);
        }
        // A pending comparison is only retyped and stays unmaterialized.
        if (o.k == Operand::K::Cmp) {
            o.type = want;
            return o;
        }
        if (!intFits(s, want)) {
            // Example: a 32-bit destination fed by b + c that OP_ADD just computed into a temp;
            // the ADD becomes ADD32 and no CVT is needed. This applies only to S32 targets and
            // only to ADD, SUB, MUL and ADDI.
            if (want->ord == OrdKind::S32 && o.k == Operand::K::Reg && o.temp && !fn_->code.empty() &&
                fn_->code.back().a == o.reg) {
                // the wide result of + - * feeds a 32-bit destination: truncate in the operation itself
                Ins& last = fn_->code.back();
                int narrow = last.op == OP_ADD    ? OP_ADD32
                             : last.op == OP_SUB  ? OP_SUB32
                             : last.op == OP_MUL  ? OP_MUL32
                             : last.op == OP_ADDI ? OP_ADDI32
                                                  : -1;
                if (narrow >= 0) {
                    last.op = narrow;
                    o.type = want;
                    return o;
                }
            }
            // Otherwise the value is narrowed by a CVT into a fresh non-managed temp, with the
            // target kind code in c.
            int r = toReg(o);
            int t = allocTemp(false);
            emit(OP_CVT, t, r, intKindCode(want));
            return Operand::inReg(t, want);
        }
        // When every source value fits the target, only the type changes.
        o.type = want;
        return o;
    }
    case TypeKind::Real:
        if (s->isInteger()) {
            // Integer constants become real constants at compile time; other integers are
            // converted at run time by ITOR into a fresh temp.
            if (o.k == Operand::K::Const) {
                ConstVal cv;
                cv.d = double(o.cv.i);
                return constOp(want, cv);
            }
            int r = toReg(o);
            int t = allocTemp(false);
            emit(OP_ITOR, t, r);
            return Operand::inReg(t, want);
        }
        o.type = want;
        return o;
    case TypeKind::String:
        // A char becomes a one-character string: at compile time for constants, otherwise by CHSTR
        // into a managed temp.
        if (s->isChar()) {
            if (o.k == Operand::K::Const) {
                ConstVal cv;
                cv.s = std::string(1, char(o.cv.i));
                return constOp(want, cv);
            }
            int r = toReg(o);
            int t = allocTemp(true);
            emit(OP_CHSTR, t, r);
            return Operand::inReg(t, want);
        }
        o.type = want;
        return o;
    case TypeKind::OpenArray: {
        // Every conversion to an open array emits OPENARR into a managed temp, even from another
        // open array.
        int r = toReg(o);
        int t = allocTemp(true);
        emit(OP_OPENARR, t, r);
        return Operand::inReg(t, want);
    }
    default:
        // A nil constant keeps its constant form under the new type; every other case only
        // retypes.
        if (s->kind == TypeKind::Nil && o.k == Operand::K::Const)
            return constOp(want, o.cv);
        o.type = want;
        return o;
    }
}

Operand Compiler::materialize(Operand c, int dst)
{
    // Turns a pending comparison into a boolean in dst or a fresh non-managed temp and returns it
    // as a Reg operand; any other operand comes back unchanged.
    if (c.k != Operand::K::Cmp)
        return c;
    int r = dst >= 0 ? dst : allocTemp(false);
    Tok op = Tok(c.cmpOp);
    int a = c.reg, b = c.rb;
    if (c.rbImm) {
        // Immediate forms exist only for equal, less-than and greater-than, so Ne, Ge and Le
        // negate with NOTB: x <> 5 is EQI then NOTB, x >= 5 is LTI then NOTB, x <= 5 is GTI then
        // NOTB.
        if (op == Tok::Eq || op == Tok::Ne) {
            emit(OP_EQI, r, a, int(c.imm));
            if (op == Tok::Ne)
                emit(OP_NOTB, r, r);
        } else if (op == Tok::Lt || op == Tok::Ge) {
            emit(OP_LTI, r, a, int(c.imm));
            if (op == Tok::Ge)
                emit(OP_NOTB, r, r);
        } else {
            emit(OP_GTI, r, a, int(c.imm));
            if (op == Tok::Le)
                emit(OP_NOTB, r, r);
        }
    } else {
        // Register forms exist only for EQ, NE, LT and LE, so a > b is emitted as b < a and a >= b
        // as b <= a.
        if (op == Tok::Gt || op == Tok::Ge) {
            std::swap(a, b);
            op = swapCmp(op);
        }
        static const int ints[] = {OP_EQ, OP_NE, OP_LT, OP_LE};
        static const int reals[] = {OP_EQR, OP_NER, OP_LTR, OP_LER};
        static const int strs[] = {OP_EQS, OP_NES, OP_LTS, OP_LES};
        // cmpClass 'r' selects the real table, 's' the string table, anything else the integer
        // table; k indexes Eq, Ne, Lt, Le in that order.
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

void Compiler::condJump(Operand c, bool jumpIf, std::vector<int>& list)
{
    // Emits a jump taken when the condition's truth equals jumpIf and appends its index to list
    // with target -1 for patchJumps. A missing type skips the boolean check.
    if (c.type && !c.type->isBool())
        error("Type of expression must be BOOLEAN");
    // A constant condition emits either an unconditional jump or nothing at all.
    if (c.k == Operand::K::Const) {
        if ((c.cv.i != 0) == jumpIf)
            list.push_back(emit(OP_JMP, -1));
        return;
    }
    // Integer comparisons fuse into one compare-and-jump; for jumpIf false the comparison is
    // negated first, so x < 5 becomes JGEI x, 5. Real and string comparisons go through the
    // register path below.
    if (c.k == Operand::K::Cmp && c.cmpClass == 'i') {
        Tok op = Tok(c.cmpOp);
        if (!jumpIf)
            op = negCmp(op);
        if (c.rbImm) {
            int code = op == Tok::Lt   ? OP_JLTI
                       : op == Tok::Le ? OP_JLEI
                       : op == Tok::Gt ? OP_JGTI
                       : op == Tok::Ge ? OP_JGEI
                       : op == Tok::Eq ? OP_JEQI
                                       : OP_JNEI;
            list.push_back(emit(code, c.reg, int(c.imm), -1));
        } else {
            int a = c.reg, b = c.rb;
            // Register compare-and-jumps exist only for LT, LE, EQ and NE, so Gt and Ge swap
            // operands.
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
    // JT and JF keep the target in b, which patch fills in.
    list.push_back(emit(jumpIf ? OP_JT : OP_JF, r, -1));
}


} // namespace pascal
