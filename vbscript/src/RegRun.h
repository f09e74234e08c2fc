/*
 * Runs a statement's register ops on Num values. Each op reads registers or variables (a local by
 * frame slot, a global by pointer, otherwise a field of Me), computes through numQuick, numNegate,
 * numNot or a one-dimension array element, and writes to a register, a variable or an array
 * element. runRegs stops and returns false at the first op whose value is not numeric, whose index
 * is out of range, or whose target is a local constant. The caller then runs the statement on its
 * general path.
 */
#pragma once

// Running a statement's register ops (BlockCode.h) inside the block program's
// dispatch loop. False: the values left the numeric path; nothing was changed.

#include "vbscript/src/Interp.h"

namespace vbscript {

// The default case covers fields: a.index is a position in the fields of the frame's Me object.
inline Variant& regVariable(Interp& in, const RegArg& a, Frame& f)
{
    switch (a.kind) {
    case RegArg::Local:
        return *f.slots[size_t(a.index)];
    case RegArg::Global:
        return *a.global;
    default:
        return f.me->fields[size_t(a.index)];
    }
    (void)in;
}

// An operand: a register, or a variable's value read into temp.
inline const Num* regOperand(Interp& in, const RegArg& a, Num* regs, Frame& f, Num& temp)
{
    // A register is returned in place. A variable is converted into temp, so the pointer lives as
    // long as temp. The result is null when readNum refuses the value.
    if (a.kind == RegArg::Reg)
        return &regs[a.index];
    return readNum(regVariable(in, a, f), temp) ? &temp : nullptr;
}

// Whether the variable a may be assigned: not a local constant (the general
// path raises); a global constant is not compiled as a target.
inline bool regWritable(const RegArg& a, const Expr& name, Frame& f)
{
    // True for globals, fields, and locals of a frame with no proc or a proc with no constants. It
    // is false only for a local whose name is one of its proc's constants.
    return a.kind != RegArg::Local || !f.proc || f.proc->constants.empty() || !f.proc->constants.count(name.lower);
}

// The one-dimension array a names, and index's place in it; null when out of range.
inline Variant* regArray(Interp& in, const RegArg& a, const Num& index, Frame& f, size_t& k)
{
    // Integer and Long indexes are used as they are; any other type must convert through numIndex
    // or the access fails.
    int64_t i = index.i;
    Variant& v = regVariable(in, a, f);
    if (!v.isArray() || (index.type != VarType::Integer && index.type != VarType::Long && !numIndex(index, i)))
        return nullptr;
    const Array& arr = *v.a;
    // The array must have exactly one dimension, and the bounds are inclusive. With lower 1 and
    // upper 3, index 3 gives k = 2, while 0 or 4 gives null.
    if (arr.upper.size() != 1 || i < arr.lower[0] || i > arr.upper[0])
        return nullptr;
    k = size_t(i - arr.lower[0]);
    return &v;
}

// dst = a o b for a Binary op placed as At; o is a constant where the op is specialised.
template <RegOp::Code At>
[[gnu::always_inline]] inline bool regBinary(Interp& in, const RegOp& op, BinOp o, Num* regs, Frame& f, Num& dst)
{
    // At fixes at compile time which operands are registers. Only variable operands are read, into
    // ta or tb, and the op fails if either read fails.
    Num ta, tb;
    const Num* a = &ta;
    const Num* b = &tb;
    if constexpr (At == RegOp::BinaryRR || At == RegOp::BinaryRV)
        a = &regs[op.a.index];
    else if (!readNum(regVariable(in, op.a, f), ta))
        return false;
    if constexpr (At == RegOp::BinaryRR || At == RegOp::BinaryVR)
        b = &regs[op.b.index];
    else if (!readNum(regVariable(in, op.b, f), tb))
        return false;
    return numQuick(o, *a, *b, dst);
}

static_assert(kFastCount == 11, "runRegs has a case for each of kFastOps");

[[gnu::always_inline]] inline bool runRegs(Interp& in, const RegOp* op, const RegOp* end, Num* regs, Frame& f)
{
    // These temporaries are reused by every op, so a pointer into them is valid only within that
    // op.
    Num ta, tb;
    for (; op != end; ++op) {
        Num& dst = regs[op->dst];
        switch (op->code) {
        case RegOp::BinaryRR:
            if (!regBinary<RegOp::BinaryRR>(in, *op, op->op, regs, f, dst))
                return false;
            break;
        case RegOp::BinaryRV:
            if (!regBinary<RegOp::BinaryRV>(in, *op, op->op, regs, f, dst))
                return false;
            break;
        case RegOp::BinaryVR:
            if (!regBinary<RegOp::BinaryVR>(in, *op, op->op, regs, f, dst))
                return false;
            break;
        case RegOp::BinaryVV:
            if (!regBinary<RegOp::BinaryVV>(in, *op, op->op, regs, f, dst))
                return false;
            break;
// fastCode folds a placement and an index into kFastOps into one op code. The expansion below
// gives 44 cases (4 placements for each of 11 ops), each passing its operator as a constant.
#define VBS_FAST(at, k)                                                                                                \
    case fastCode(RegOp::at, k):                                                                                       \
        if (!regBinary<RegOp::at>(in, *op, kFastOps[k], regs, f, dst))                                                 \
            return false;                                                                                              \
        break;
#define VBS_FAST_ALL(k) VBS_FAST(BinaryRR, k) VBS_FAST(BinaryRV, k) VBS_FAST(BinaryVR, k) VBS_FAST(BinaryVV, k)
            VBS_FAST_ALL(0)
            VBS_FAST_ALL(1)
            VBS_FAST_ALL(2)
            VBS_FAST_ALL(3)
            VBS_FAST_ALL(4)
            VBS_FAST_ALL(5)
            VBS_FAST_ALL(6)
            VBS_FAST_ALL(7)
            VBS_FAST_ALL(8)
            VBS_FAST_ALL(9)
            VBS_FAST_ALL(10)
#undef VBS_FAST_ALL
#undef VBS_FAST
        case RegOp::Move: {
            const Num* a = regOperand(in, op->a, regs, f, ta);
            if (!a)
                return false;
            dst.copy(*a);
            break;
        }
        case RegOp::Negate:
        case RegOp::Not: {
            const Num* a = regOperand(in, op->a, regs, f, ta);
            // Negate and Not share the operand read. The op fails when the operand is not numeric
            // or the operation refuses it.
            if (!a || !(op->code == RegOp::Negate ? numNegate(*a, dst) : numNot(*a, dst)))
                return false;
            break;
        }
        case RegOp::Index: {
            // op->b is the index and op->a the array variable; the element is read into dst only
            // after regArray finds it in range.
            const Num* b = regOperand(in, op->b, regs, f, tb);
            size_t k;
            const Variant* array = b ? regArray(in, op->a, *b, f, k) : nullptr;
            if (!array || !readElement(*array->a, k, dst))
                return false;
            break;
        }
        case RegOp::Store: {
            const Num* b = regOperand(in, op->b, regs, f, tb);
            // The value is read before writability is checked. A local constant makes the op fail,
            // so the general path can raise.
            if (!b || !regWritable(op->a, *op->target, f))
                return false;
            storeNum(regVariable(in, op->a, f), *b);
            break;
        }
        case RegOp::StoreIndex: {
            const Num* b = regOperand(in, op->b, regs, f, tb);
            // op->b is the value and op->c the index. The index goes into ta because tb already
            // holds the value.
            const Num* c = b ? regOperand(in, op->c, regs, f, ta) : nullptr;
            size_t k;
            Variant* array;
            if (!c || !regWritable(op->a, *op->target, f) || !(array = regArray(in, op->a, *c, f, k)))
                return false;
            // An array shared with another Variant is unshared first, so the other holder does not
            // see the store.
            if (array->a.use_count() > 1)
                unshare(*array);
            storeElement(*array->a, k, *b);
            break;
        }
        }
    }
    return true;
}

} // namespace vbscript
