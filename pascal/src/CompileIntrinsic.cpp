#include "Compiler.h"
#include "StdLib.h"

#include <functional>

namespace pascal {

Operand Compiler::intrinsic(Intrinsic which, const std::string& name, int pos, bool wantValue)
{
    auto needValue = [&](bool isFunction) {
        if (wantValue && !isFunction)
            errorAt("Expression expected, but '" + name + "' is a procedure", pos);
    };
    auto constInt = [&](int64_t v, Type* t) {
        ConstVal cv;
        cv.i = v;
        return constOp(t, cv);
    };
    switch (which) {
    case Intrinsic::Exit: {
        needValue(false);
        if (accept(Tok::LParen)) {
            if (!inRoutine_ || !fn_->sig.result)
                errorAt("Exit with a value is allowed only in a function", pos);
            int vpos = cur().pos;
            Operand v = expr(0, fn_->sig.result);
            v = convert(v, fn_->sig.result, vpos);
            toReg(v, 0);
            resultSet_ = true;
            expect(Tok::RParen);
        }
        emitExit();
        return Operand {};
    }
    case Intrinsic::Break:
    case Intrinsic::Continue:
        needValue(false);
        emitLoopJump(which == Intrinsic::Break);
        return Operand {};
    case Intrinsic::GetExceptionMessage: {
        needValue(true);
        if (accept(Tok::LParen))
            expect(Tok::RParen);
        if (excepts_.empty())
            return constOp(T_.string, ConstVal {});
        int r = allocTemp(true);
        emit(OP_EXCMSG, r, excepts_.back().excSlot);
        return Operand::inReg(r, T_.string);
    }
    default:
        break;
    }
    expect(Tok::LParen);
    int apos = cur().pos;
    Operand result;
    switch (which) {
    case Intrinsic::Copy: {
        needValue(true);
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
        if (!isArray && nums.empty())
            errorAt("Not enough actual parameters", apos);
        if (nums.size() < 1)
            nums.push_back(constInt(isArray ? 0 : 1, T_.int64));
        if (nums.size() < 2)
            nums.push_back(constInt(INT64_MAX, T_.int64));
        const NativeEntry* e;
        Type* rt;
        if (isArray) {
            auto ne = std::make_unique<NativeEntry>();
            ne->sig.name = "Copy";
            ne->sig.params = {{"A", src.type, ParamMode::Value},
                              {"Index", T_.int64, ParamMode::Value},
                              {"Count", T_.int64, ParamMode::Value}};
            ne->sig.result = src.type;
            ne->fast = arrayCopy;
            e = ne.get();
            prog_.ownNatives.push_back(std::move(ne));
            rt = src.type;
        } else {
            e = outer_.system->at("\x01copy").natives.front();
            src = convert(src, T_.string, apos);
            rt = T_.string;
        }
        int base = allocArea({true, true, false, false});
        toReg(src, base + 1);
        toReg(nums[0], base + 2);
        toReg(nums[1], base + 3);
        emit(OP_CALLN, base, nativeIndex(e));
        tempTop_ = base + 1;
        result = Operand::inReg(base, rt);
        break;
    }
    case Intrinsic::Length: {
        needValue(true);
        Operand a = expr();
        Type* t = a.type;
        if (!t)
            errorAt("Expression has no value", apos);
        if (t->isChar())
            result = constInt(1, T_.integer);
        else if (t->isString() && a.k == Operand::K::Const)
            result = constInt(int64_t(a.cv.s.size()), T_.integer);
        else if (t->kind == TypeKind::StaticArray)
            result = constInt(t->hi - t->lo + 1, T_.integer);
        else if (t->isString() || t->kind == TypeKind::DynArray || t->kind == TypeKind::OpenArray) {
            int x = toReg(a);
            int r = allocTemp(false);
            emit(t->isString() ? OP_LENS : OP_LENA, r, x);
            result = Operand::inReg(r, T_.integer);
        } else {
            errorAt("Incompatible types in Length", apos);
        }
        break;
    }
    case Intrinsic::SetLength: {
        needValue(false);
        Desig d = designator();
        if (!d.type || !(d.type->isString() || d.type->kind == TypeKind::DynArray))
            errorAt("String or dynamic array variable required", apos);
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
            emit(OP_SETLEN, p, dims[0], -1);
            break;
        }
        // one level per dimension; inner levels loop over the elements
        std::function<void(int, Type*, size_t)> level = [&](int ptr, Type* t, size_t k) {
            if (!t || t->kind != TypeKind::DynArray)
                errorAt("Too many dimensions for SetLength", apos);
            emit(OP_SETLEN, ptr, dims[k], blockTypeIndex(t->bt));
            if (k + 1 == dims.size())
                return;
            int i = allocTemp(false);
            emit(OP_LOADI, i, 0);
            int toTest = emit(OP_JMP, -1);
            int body = here();
            int q = allocTemp(false);
            emit(OP_PTRE, q, ptr, i);
            level(q, t->elem, k + 1);
            emit(OP_ADDI, i, i, 1);
            patch(toTest, here());
            emit(OP_JLT, i, dims[k], body);
        };
        level(p, d.type, 0);
        break;
    }
    case Intrinsic::Inc:
    case Intrinsic::Dec: {
        needValue(false);
        Desig d = designator();
        if (!d.type || !d.type->isOrdinal())
            errorAt("Ordinal variable required", apos);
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
        bool is32 = d.type->ord == OrdKind::S32;
        bool wide = d.type->ord == OrdKind::S64;
        if (d.base == Desig::Base::Local && d.path.empty() && delta.k == Operand::K::Const && delta.cv.i > INT32_MIN &&
            delta.cv.i <= INT32_MAX) {
            int imm = int(dec ? -delta.cv.i : delta.cv.i);
            emit(is32 ? OP_ADDI32 : OP_ADDI, d.reg, d.reg, imm);
            if (!is32 && !wide)
                emit(OP_CVT, d.reg, d.reg, intKindCode(d.type));
        } else {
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
        break;
    }
    case Intrinsic::Ord:
    case Intrinsic::Chr:
    case Intrinsic::Succ:
    case Intrinsic::Pred:
    case Intrinsic::Odd: {
        needValue(true);
        Operand a = expr();
        if (a.k == Operand::K::Cmp)
            a = materialize(a);
        if (!a.type || !a.type->isOrdinal())
            errorAt("Ordinal type required", apos);
        if (which == Intrinsic::Chr && !a.type->isInteger())
            errorAt("Integer expression expected", apos);
        if (a.k == Operand::K::Const) {
            int64_t v = a.cv.i;
            switch (which) {
            case Intrinsic::Ord:
                result = constInt(v, a.type->ord == OrdKind::S64 ? T_.int64 : T_.integer);
                break;
            case Intrinsic::Chr:
                result = constInt(uint8_t(v), T_.chr);
                break;
            case Intrinsic::Succ:
                result = constInt(v + 1, a.type);
                break;
            case Intrinsic::Pred:
                result = constInt(v - 1, a.type);
                break;
            default:
                result = constInt(v & 1, T_.boolean);
                break;
            }
            break;
        }
        int x = toReg(a);
        switch (which) {
        case Intrinsic::Ord:
            result = a;
            result.type = a.type->ord == OrdKind::S64 || a.type->ord == OrdKind::U32 ? T_.int64 : T_.integer;
            break;
        case Intrinsic::Chr: {
            int r = allocTemp(false);
            emit(OP_CVT, r, x, 1);
            result = Operand::inReg(r, T_.chr);
            break;
        }
        case Intrinsic::Succ:
        case Intrinsic::Pred: {
            int r = allocTemp(false);
            emit(OP_ADDI, r, x, which == Intrinsic::Succ ? 1 : -1);
            result = Operand::inReg(r, a.type);
            break;
        }
        default: {
            int one = allocTemp(false);
            emit(OP_LOADI, one, 1);
            int r = allocTemp(false);
            emit(OP_AND, r, x, one);
            result = Operand::inReg(r, T_.boolean);
            break;
        }
        }
        break;
    }
    case Intrinsic::Low:
    case Intrinsic::High: {
        needValue(true);
        bool high = which == Intrinsic::High;
        Type* t = nullptr;
        Operand a;
        if (is(Tok::Ident) || is(Tok::String)) {
            const Symbol* s = is(Tok::String) ? nullptr : lookup(lower(cur().text));
            if (is(Tok::String)) {
                ++p_;
                t = T_.string;
            } else if (s && s->kind == Symbol::Kind::Type && peek().kind == Tok::RParen) {
                ++p_;
                t = s->type;
            }
        }
        if (!t) {
            a = expr();
            t = a.type;
        }
        if (!t)
            errorAt("Expression has no value", apos);
        if (t->isOrdinal()) {
            int64_t lo = t->lo, hi = t->hi;
            result = constInt(high ? hi : lo, t->isInteger() ? (t->ord == OrdKind::S64 ? T_.int64 : T_.integer) : t);
            if (t->isInteger() && t->ord == OrdKind::U32 && high)
                result.type = T_.int64;
        } else if (t->kind == TypeKind::StaticArray) {
            result = constInt(high ? t->hi : t->lo, t->index && !t->index->isInteger() ? t->index : T_.integer);
        } else if (t->isString()) {
            if (!high)
                result = constInt(1, T_.integer);
            else {
                if (a.k == Operand::K::Void)
                    errorAt("Variable required", apos);
                int x = toReg(a);
                int r = allocTemp(false);
                emit(OP_LENS, r, x);
                result = Operand::inReg(r, T_.integer);
            }
        } else if (t->kind == TypeKind::DynArray || t->kind == TypeKind::OpenArray) {
            if (!high)
                result = constInt(0, T_.integer);
            else {
                if (a.k == Operand::K::Void)
                    errorAt("Variable required", apos);
                int x = toReg(a);
                int r = allocTemp(false);
                emit(OP_LENA, r, x);
                emit(OP_ADDI, r, r, -1);
                result = Operand::inReg(r, T_.integer);
            }
        } else {
            errorAt("Ordinal or array type required", apos);
        }
        break;
    }
    case Intrinsic::Assigned: {
        needValue(true);
        Operand a = expr();
        if (!a.type ||
            !(a.type->kind == TypeKind::Class || a.type->kind == TypeKind::DynArray || a.type->kind == TypeKind::Nil))
            errorAt("Object or array expected", apos);
        result.k = Operand::K::Cmp;
        result.type = T_.boolean;
        result.cmpOp = int(Tok::Ne);
        result.reg = toReg(a);
        result.rbImm = true;
        result.imm = 0;
        break;
    }
    case Intrinsic::Include:
    case Intrinsic::Exclude: {
        needValue(false);
        Desig d = designator();
        if (!d.type || d.type->kind != TypeKind::Set)
            errorAt("Set variable required", apos);
        expect(Tok::Comma);
        int epos = cur().pos;
        Operand e = expr();
        if (!e.type || !e.type->isOrdinal())
            errorAt("Ordinal expression expected", epos);
        int er = toReg(e);
        Operand cur = readDesig(d);
        int s = toReg(cur);
        int r = allocTemp(true);
        emit(OP_MOVM, r, s);
        if (which == Intrinsic::Include) {
            emit(OP_SETINCL, r, er);
        } else {
            int one = allocTemp(true);
            emit(OP_CLR, one);
            emit(OP_SETINCL, one, er);
            emit(OP_SETDIFF, r, r, one);
        }
        storeDesig(d, Operand::inReg(r, d.type), apos);
        break;
    }
    case Intrinsic::SizeOf: {
        needValue(true);
        Type* t = nullptr;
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
        int64_t size = 8;
        if (t->isOrdinal()) {
            switch (t->ord) {
            case OrdKind::S8:
            case OrdKind::U8:
            case OrdKind::Bool:
            case OrdKind::Char:
                size = 1;
                break;
            case OrdKind::S16:
            case OrdKind::U16:
                size = 2;
                break;
            case OrdKind::S32:
            case OrdKind::U32:
            case OrdKind::Enum:
                size = 4;
                break;
            default:
                size = 8;
                break;
            }
        } else if (t->isReal()) {
            size = t->isSingle ? 4 : 8;
        }
        result = constInt(size, T_.integer);
        break;
    }
    default:
        errorAt("Unknown routine", pos);
    }
    expect(Tok::RParen);
    return result;
}

} // namespace pascal
