// Intrinsics: standard routines the compiler expands inline (Length,
// SetLength, Inc, Copy, High, Exit, ...). intrinsic() only dispatches; each
// routine, or group of closely related ones, has a function of its own.

#include "pascal/src/Compiler.h"
#include "pascal/src/StdLib.h"

namespace pascal {

namespace {

// Procedures have no value; naming one where an expression is wanted is an error.
bool isProcedure(Intrinsic which)
{
    // These names produce no value. intrinsic() rejects them when a value is wanted.
    switch (which) {
    case Intrinsic::Exit:
    case Intrinsic::Break:
    case Intrinsic::Continue:
    case Intrinsic::SetLength:
    case Intrinsic::Inc:
    case Intrinsic::Dec:
    case Intrinsic::Include:
    case Intrinsic::Exclude:
        return true;
    default:
        return false;
    }
}

// SizeOf of a value of type t: ordinals by their range, Single 4, everything else 8.
int64_t sizeOfType(const Type* t)
{
    // Sizes come only from the type kind. Non-ordinals such as strings, sets, classes and arrays
    // all report 8, except Single, which reports 4.
    if (!t->isOrdinal())
        return t->isReal() && t->isSingle ? 4 : 8;
    switch (t->ord) {
    case OrdKind::S8:
    case OrdKind::U8:
    case OrdKind::Bool:
    case OrdKind::Char:
        return 1;
    case OrdKind::S16:
    case OrdKind::U16:
        return 2;
    case OrdKind::S32:
    case OrdKind::U32:
    case OrdKind::Enum:
        return 4;
    default:
        return 8;
    }
}

} // namespace

Operand Compiler::intrinsic(Intrinsic which, const std::string& name, int pos, bool wantValue)
{
    // This check runs before any argument is parsed, so the error points at the routine's name.
    if (wantValue && isProcedure(which))
        errorAt("Expression expected, but '" + name + "' is a procedure", pos);
    switch (which) {
    case Intrinsic::Exit:
        return intrinsicExit(pos);
    case Intrinsic::Break:
    case Intrinsic::Continue:
        // Break and Continue take no argument list, so the next token is left untouched.
        emitLoopJump(which == Intrinsic::Break);
        return Operand {};
    case Intrinsic::GetExceptionMessage:
        return intrinsicExceptionMessage();
    case Intrinsic::Copy:
        return intrinsicArgs(&Compiler::intrinsicCopy, which);
    case Intrinsic::Length:
        return intrinsicArgs(&Compiler::intrinsicLength, which);
    case Intrinsic::SetLength:
        return intrinsicArgs(&Compiler::intrinsicSetLength, which);
    case Intrinsic::Inc:
    case Intrinsic::Dec:
        return intrinsicArgs(&Compiler::intrinsicIncDec, which);
    case Intrinsic::Ord:
    case Intrinsic::Chr:
    case Intrinsic::Succ:
    case Intrinsic::Pred:
    case Intrinsic::Odd:
        return intrinsicArgs(&Compiler::intrinsicOrdinal, which);
    case Intrinsic::Low:
    case Intrinsic::High:
        return intrinsicArgs(&Compiler::intrinsicLowHigh, which);
    case Intrinsic::Assigned:
        return intrinsicArgs(&Compiler::intrinsicAssigned, which);
    case Intrinsic::Include:
    case Intrinsic::Exclude:
        return intrinsicArgs(&Compiler::intrinsicIncludeExclude, which);
    case Intrinsic::SizeOf:
        return intrinsicArgs(&Compiler::intrinsicSizeOf, which);
    default:
        // The '(' is required first, so a missing parenthesis is reported before the
        // unknown-routine error.
        expect(Tok::LParen);
        errorAt("Unknown routine", pos);
    }
}

// The parser runs inside the parentheses, and apos, the first argument's position, is used for all
// of its errors.
Operand Compiler::intrinsicArgs(IntrinsicParser parse, Intrinsic which)
{
    expect(Tok::LParen);
    int apos = cur().pos;
    Operand result = (this->*parse)(which, apos);
    expect(Tok::RParen);
    return result;
}

Operand Compiler::constInt(int64_t v, Type* t)
{
    ConstVal cv;
    cv.i = v;
    return constOp(t, cv);
}

// Exit, or Exit(value) in a function: the value becomes the result.
Operand Compiler::intrinsicExit(int pos)
{
    if (accept(Tok::LParen)) {
        if (!inRoutine_ || !fn_->sig.result)
            errorAt("Exit with a value is allowed only in a function", pos);
        int vpos = cur().pos;
        // The value is built with register 0 as its destination hint, converted to the result
        // type, and then forced into register 0. resultSet_ marks the function result as assigned.
        Operand v = expr(0, fn_->sig.result);
        v = convert(v, fn_->sig.result, vpos);
        toReg(v, 0);
        resultSet_ = true;
        expect(Tok::RParen);
    }
    emitExit();
    return Operand {};
}

// The message of the exception being handled; '' outside an except block.
Operand Compiler::intrinsicExceptionMessage()
{
    // The empty parentheses are optional.
    if (accept(Tok::LParen))
        expect(Tok::RParen);
    // Inside nested handlers the innermost one (back()) supplies the exception slot.
    if (excepts_.empty())
        return constOp(T_.string, ConstVal {});
    int r = allocTemp(true);
    emit(OP_EXCMSG, r, excepts_.back().excSlot);
    return Operand::inReg(r, T_.string);
}

// Copy(S, Index, Count) of a string or a character, Copy(A [, Index [, Count]])
// of a dynamic array: a call of a native routine.
Operand Compiler::intrinsicCopy(Intrinsic, int apos)
{
    Operand src = expr();
    if (!src.type)
        errorAt("Expression has no value", apos);
    std::vector<Operand> nums;
    while (accept(Tok::Comma)) {
        int npos = cur().pos;
        Operand n = expr();
        if (!n.type || !n.type->isInteger())
            errorAt("Integer expression expected", npos);
        nums.push_back(n);
    }
    if (nums.size() > 2)
        errorAt("Too many actual parameters", apos);
    bool isArray = src.type->kind == TypeKind::DynArray;
    if (!isArray && !(src.type->isString() || src.type->isChar()))
        errorAt("Incompatible types in Copy", apos);
    // A string needs at least an index. Missing arguments then default to index 0 for arrays or 1
    // for strings, and count INT64_MAX, so Copy(s, 3) takes the rest of s from position 3.
    if (!isArray && nums.empty())
        errorAt("Not enough actual parameters", apos);
    if (nums.size() < 1)
        nums.push_back(constInt(isArray ? 0 : 1, T_.int64));
    if (nums.size() < 2)
        nums.push_back(constInt(INT64_MAX, T_.int64));
    const NativeEntry* e;
    Type* rt;
    if (isArray) {
        e = arrayCopyNative(src.type);
        rt = src.type;
    } else {
        // A char source is converted to string so that the string native receives a string.
        e = outer_.system->at("\x01copy").natives.front();
        src = convert(src, T_.string, apos);
        rt = T_.string;
    }
    // The call uses a contiguous area: the result goes in base and the arguments in
    // base+1..base+3. Setting tempTop_ to base+1 afterwards frees the argument registers and keeps
    // the result.
    int base = allocArea({true, true, false, false});
    toReg(src, base + 1);
    toReg(nums[0], base + 2);
    toReg(nums[1], base + 3);
    emit(OP_CALLN, base, nativeIndex(e));
    tempTop_ = base + 1;
    return Operand::inReg(base, rt);
}

// A native Copy for one dynamic array type, owned by the program.
const NativeEntry* Compiler::arrayCopyNative(Type* arrayType)
{
    // A new native entry is made for every array Copy call. prog_.ownNatives owns it through the
    // unique_ptr, so the returned pointer stays valid after the move.
    auto ne = std::make_unique<NativeEntry>();
    ne->sig.name = "Copy";
    ne->sig.params = {{"A", arrayType, ParamMode::Value},
                      {"Index", T_.int64, ParamMode::Value},
                      {"Count", T_.int64, ParamMode::Value}};
    ne->sig.result = arrayType;
    ne->fast = arrayCopy;
    const NativeEntry* e = ne.get();
    prog_.ownNatives.push_back(std::move(ne));
    return e;
}

// Length: a constant for characters, constant strings and static arrays.
Operand Compiler::intrinsicLength(Intrinsic, int apos)
{
    Operand a = expr();
    Type* t = a.type;
    if (!t)
        errorAt("Expression has no value", apos);
    // The result is a constant for a char (1), a constant string (its size) and a static array (hi
    // - lo + 1, so array[3..7] gives 5). Other cases are measured at run time.
    if (t->isChar())
        return constInt(1, T_.integer);
    if (t->isString() && a.k == Operand::K::Const)
        return constInt(int64_t(a.cv.s.size()), T_.integer);
    if (t->kind == TypeKind::StaticArray)
        return constInt(t->hi - t->lo + 1, T_.integer);
    if (!(t->isString() || t->kind == TypeKind::DynArray || t->kind == TypeKind::OpenArray))
        errorAt("Incompatible types in Length", apos);
    int x = toReg(a);
    int r = allocTemp(false);
    emit(t->isString() ? OP_LENS : OP_LENA, r, x);
    return Operand::inReg(r, T_.integer);
}

// SetLength(S, N) of a string, SetLength(A, N1, N2, ...) of a dynamic array.
Operand Compiler::intrinsicSetLength(Intrinsic, int apos)
{
    Desig d = designator();
    if (!d.type || !(d.type->isString() || d.type->kind == TypeKind::DynArray))
        errorAt("String or dynamic array variable required", apos);
    // addrOf yields a register holding the variable's address, so OP_SETLEN resizes the variable
    // in place.
    int p = addrOf(d, apos);
    std::vector<int> dims;
    while (accept(Tok::Comma)) {
        int npos = cur().pos;
        Operand n = expr();
        if (!n.type || !n.type->isInteger())
            errorAt("Integer expression expected", npos);
        dims.push_back(toReg(n));
    }
    if (dims.empty())
        errorAt("Not enough actual parameters", apos);
    if (d.type->isString()) {
        if (dims.size() > 1)
            errorAt("Too many actual parameters", apos);
        // A string passes -1 where an array passes its block type index.
        emit(OP_SETLEN, p, dims[0], -1);
        return Operand {};
    }
    setLengthLevel(p, d.type, dims, 0, apos);
    return Operand {};
}

// Sets the length of the array at ptr (of type t) to dims[k]; the levels
// below loop over its elements.
void Compiler::setLengthLevel(int ptr, Type* t, const std::vector<int>& dims, size_t k, int apos)
{
    // This error fires when more lengths are given than the array has dynamic levels.
    if (!t || t->kind != TypeKind::DynArray)
        errorAt("Too many dimensions for SetLength", apos);
    emit(OP_SETLEN, ptr, dims[k], blockTypeIndex(t->bt));
    if (k + 1 == dims.size())
        return;
    // The loop runs i from 0 to dims[k] - 1 with the test at the bottom, reached first through the
    // patched jump, so a zero length runs no iterations. SetLength(A, 2, 3) sets A to 2 and then
    // each A[i] to 3.
    int i = allocTemp(false);
    emit(OP_LOADI, i, 0);
    int toTest = emit(OP_JMP, -1);
    int body = here();
    int q = allocTemp(false);
    emit(OP_PTRE, q, ptr, i);
    setLengthLevel(q, t->elem, dims, k + 1, apos);
    emit(OP_ADDI, i, i, 1);
    patch(toTest, here());
    emit(OP_JLT, i, dims[k], body);
}

// Inc(V [, N]) and Dec(V [, N]) of an ordinal variable.
Operand Compiler::intrinsicIncDec(Intrinsic which, int apos)
{
    Desig d = designator();
    if (!d.type || !d.type->isOrdinal())
        errorAt("Ordinal variable required", apos);
    // Only writable locals, globals and references qualify; a read-only or value designator is
    // rejected.
    if (d.readOnly || (d.base != Desig::Base::Local && d.base != Desig::Base::Global && d.base != Desig::Base::Ref))
        errorAt("Variable required", apos);
    bool dec = which == Intrinsic::Dec;
    Operand delta;
    if (accept(Tok::Comma)) {
        int dpos = cur().pos;
        delta = expr();
        if (!delta.type || !delta.type->isInteger())
            errorAt("Integer expression expected", dpos);
    } else {
        delta = constInt(1, T_.integer);
    }
    // INT32_MIN is excluded from the immediate range because negating it for Dec would overflow an
    // int.
    bool immediate = delta.k == Operand::K::Const && delta.cv.i > INT32_MIN && delta.cv.i <= INT32_MAX;
    // Only a plain local with no selector path and an immediate delta is adjusted directly in its
    // register.
    if (d.base == Desig::Base::Local && d.path.empty() && immediate)
        incLocal(d, int(dec ? -delta.cv.i : delta.cv.i));
    else
        incDesig(d, delta, dec, apos);
    return Operand {};
}

// A local variable in its register: added to in place.
void Compiler::incLocal(const Desig& d, int imm)
{
    bool is32 = d.type->ord == OrdKind::S32;
    bool wide = d.type->ord == OrdKind::S64;
    // S32 uses the 32-bit add and S64 the plain add. Any narrower kind is re-narrowed by OP_CVT
    // afterwards.
    emit(is32 ? OP_ADDI32 : OP_ADDI, d.reg, d.reg, imm);
    if (!is32 && !wide)
        emit(OP_CVT, d.reg, d.reg, intKindCode(d.type));
}

// Any other variable: read, add, narrow and store back.
void Compiler::incDesig(Desig& d, Operand delta, bool dec, int apos)
{
    // The new value is computed with 64-bit add or sub and narrowed with OP_CVT to the variable's
    // kind unless that kind is S64, then written back through storeDesig.
    bool wide = d.type->ord == OrdKind::S64;
    Operand cur = readDesig(d);
    int x = toReg(cur);
    int r = allocTemp(false);
    if (delta.k == Operand::K::Const && delta.cv.i > INT32_MIN && delta.cv.i <= INT32_MAX) {
        emit(OP_ADDI, r, x, int(dec ? -delta.cv.i : delta.cv.i));
    } else {
        int y = toReg(delta);
        emit(dec ? OP_SUB : OP_ADD, r, x, y);
    }
    if (!wide)
        emit(OP_CVT, r, r, intKindCode(d.type));
    Operand v = Operand::inReg(r, d.type);
    storeDesig(d, v, apos);
}

// Ord, Chr, Succ, Pred and Odd; folded when the argument is a constant.
Operand Compiler::intrinsicOrdinal(Intrinsic which, int apos)
{
    Operand a = expr();
    // A pending comparison is turned into a boolean first, so Ord(a < b) works.
    if (a.k == Operand::K::Cmp)
        a = materialize(a);
    if (!a.type || !a.type->isOrdinal())
        errorAt("Ordinal type required", apos);
    if (which == Intrinsic::Chr && !a.type->isInteger())
        errorAt("Integer expression expected", apos);
    if (a.k == Operand::K::Const)
        return foldOrdinal(which, a);
    return emitOrdinal(which, a);
}

Operand Compiler::foldOrdinal(Intrinsic which, const Operand& a)
{
    int64_t v = a.cv.i;
    switch (which) {
    case Intrinsic::Ord:
        // A folded Ord is Int64 only for S64 operands; every other kind gives Integer.
        return constInt(v, a.type->ord == OrdKind::S64 ? T_.int64 : T_.integer);
    case Intrinsic::Chr:
        // Only the low byte is kept: Chr(321) folds to 321 mod 256 = 65.
        return constInt(uint8_t(v), T_.chr);
    case Intrinsic::Succ:
        // Folded Succ and Pred add or subtract 1 with no range check against the type's bounds.
        return constInt(v + 1, a.type);
    case Intrinsic::Pred:
        return constInt(v - 1, a.type);
    default:
        return constInt(v & 1, T_.boolean);
    }
}

Operand Compiler::emitOrdinal(Intrinsic which, Operand a)
{
    int x = toReg(a);
    switch (which) {
    case Intrinsic::Ord: {
        Operand result = a;
        // Ord emits no code: the same register is retyped, to Int64 for S64 and U32 operands and
        // to Integer otherwise.
        result.type = a.type->ord == OrdKind::S64 || a.type->ord == OrdKind::U32 ? T_.int64 : T_.integer;
        return result;
    }
    case Intrinsic::Chr: {
        int r = allocTemp(false);
        emit(OP_CVT, r, x, 1);
        return Operand::inReg(r, T_.chr);
    }
    case Intrinsic::Succ:
    case Intrinsic::Pred: {
        int r = allocTemp(false);
        // Succ and Pred at run time are a 64-bit add of ±1 with no narrowing or range check.
        emit(OP_ADDI, r, x, which == Intrinsic::Succ ? 1 : -1);
        return Operand::inReg(r, a.type);
    }
    default: {
        // Odd ANDs with a 1 loaded into a register, giving the low bit as the boolean.
        int one = allocTemp(false);
        emit(OP_LOADI, one, 1);
        int r = allocTemp(false);
        emit(OP_AND, r, x, one);
        return Operand::inReg(r, T_.boolean);
    }
    }
}

// Low and High of a type or of a value: constants except High of a string
// or a dynamic or open array.
Operand Compiler::intrinsicLowHigh(Intrinsic which, int apos)
{
    bool high = which == Intrinsic::High;
    Operand a;
    // A type name alone in the parentheses is taken first; otherwise the argument is compiled as
    // an expression.
    Type* t = typeArgument();
    if (!t) {
        a = expr();
        t = a.type;
    }
    if (!t)
        errorAt("Expression has no value", apos);
    if (t->isOrdinal()) {
        // Integer types report Integer or Int64 bounds, and chars, booleans and enums keep their
        // own type. High of U32 is widened to Int64.
        Operand result =
            constInt(high ? t->hi : t->lo, t->isInteger() ? (t->ord == OrdKind::S64 ? T_.int64 : T_.integer) : t);
        if (t->isInteger() && t->ord == OrdKind::U32 && high)
            result.type = T_.int64;
        return result;
    }
    if (t->kind == TypeKind::StaticArray)
        return constInt(high ? t->hi : t->lo, t->index && !t->index->isInteger() ? t->index : T_.integer);
    bool isString = t->isString();
    if (!isString && t->kind != TypeKind::DynArray && t->kind != TypeKind::OpenArray)
        errorAt("Ordinal or array type required", apos);
    // Low is constant: 1 for strings, 0 for dynamic and open arrays.
    if (!high)
        return constInt(isString ? 1 : 0, T_.integer);
    // High of a string or array type name has no value to measure, so it is an error.
    if (a.k == Operand::K::Void)
        errorAt("Variable required", apos);
    int x = toReg(a);
    int r = allocTemp(false);
    if (isString) {
        emit(OP_LENS, r, x);
    } else {
        emit(OP_LENA, r, x);
        // The array's High is its length minus 1, which is -1 when the array is empty. A string's
        // High is its length.
        emit(OP_ADDI, r, r, -1);
    }
    return Operand::inReg(r, T_.integer);
}

// The argument of Low and High when it names a type ('string' or a type
// name alone in the parentheses); null when it is an expression.
Type* Compiler::typeArgument()
{
    if (is(Tok::String)) {
        ++p_;
        return T_.string;
    }
    if (!is(Tok::Ident))
        return nullptr;
    const Symbol* s = lookup(lower(cur().text));
    // The symbol must be a type, and peek() must show ')' right after it. Otherwise, as in
    // High(T.x) or High(v), the argument is parsed as an expression.
    if (s && s->kind == Symbol::Kind::Type && peek().kind == Tok::RParen) {
        ++p_;
        return s->type;
    }
    return nullptr;
}

// Assigned(X): a pending comparison X <> nil.
Operand Compiler::intrinsicAssigned(Intrinsic, int apos)
{
    Operand a = expr();
    if (!a.type ||
        !(a.type->kind == TypeKind::Class || a.type->kind == TypeKind::DynArray || a.type->kind == TypeKind::Nil))
        errorAt("Object or array expected", apos);
    // The result has the same pending form compare() builds for x <> nil: a register tested
    // against the immediate 0.
    Operand result;
    result.k = Operand::K::Cmp;
    result.type = T_.boolean;
    result.cmpOp = int(Tok::Ne);
    result.reg = toReg(a);
    result.rbImm = true;
    result.imm = 0;
    return result;
}

// Include(S, E) and Exclude(S, E) of a set variable.
Operand Compiler::intrinsicIncludeExclude(Intrinsic which, int apos)
{
    Desig d = designator();
    if (!d.type || d.type->kind != TypeKind::Set)
        errorAt("Set variable required", apos);
    expect(Tok::Comma);
    int epos = cur().pos;
    Operand e = expr();
    if (!e.type || !e.type->isOrdinal())
        errorAt("Ordinal expression expected", epos);
    // The element is evaluated before the set is read. The set is copied into a fresh temp with
    // OP_MOVM before it changes, and only the copy is stored back.
    int er = toReg(e);
    Operand cur = readDesig(d);
    int s = toReg(cur);
    int r = allocTemp(true);
    emit(OP_MOVM, r, s);
    if (which == Intrinsic::Include) {
        emit(OP_SETINCL, r, er);
    } else {
        // Exclude builds a one-element set and subtracts it with OP_SETDIFF.
        int one = allocTemp(true);
        emit(OP_CLR, one);
        emit(OP_SETINCL, one, er);
        emit(OP_SETDIFF, r, r, one);
    }
    storeDesig(d, Operand::inReg(r, d.type), apos);
    return Operand {};
}

// SizeOf of a type name or of an expression's type: a constant.
Operand Compiler::intrinsicSizeOf(Intrinsic, int apos)
{
    Type* t = nullptr;
    // A type name is taken here without checking what follows it; anything else is compiled as an
    // expression and only its type is used.
    if (is(Tok::Ident)) {
        const Symbol* s = lookup(lower(cur().text));
        if (s && s->kind == Symbol::Kind::Type) {
            ++p_;
            t = s->type;
        }
    }
    if (!t)
        t = expr().type;
    if (!t)
        errorAt("Expression has no value", apos);
    return constInt(sizeOfType(t), T_.integer);
}

} // namespace pascal
