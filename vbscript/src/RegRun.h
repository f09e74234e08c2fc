#pragma once

// Running a statement's register ops (BlockCode.h) inside the block program's
// dispatch loop. False: the values left the numeric path; nothing was changed.

#include "Interp.h"

namespace vbscript {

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
    if (a.kind == RegArg::Reg)
        return &regs[a.index];
    return readNum(regVariable(in, a, f), temp) ? &temp : nullptr;
}

// The one-dimension array a names, and i's place in it; null when i is out of range.
inline Variant* regElement(Interp& in, const RegArg& a, const Num& index, Frame& f, Variant*& array)
{
    int64_t i;
    Variant& v = regVariable(in, a, f);
    if (!v.isArray() || !numIndex(index, i))
        return nullptr;
    Array& arr = *v.a;
    if (arr.upper.size() != 1 || i < arr.lower[0] || i > arr.upper[0])
        return nullptr;
    array = &v;
    return &arr.items[size_t(i - arr.lower[0])];
}

inline bool runRegs(Interp& in, const RegOp* op, const RegOp* end, Num* regs, Frame& f)
{
    Num ta, tb;
    for (; op != end; ++op) {
        Num& dst = regs[op->dst];
        switch (op->code) {
        case RegOp::BinaryRR:
            if (!numQuick(op->op, regs[op->a.index], regs[op->b.index], dst))
                return false;
            break;
        case RegOp::BinaryRV:
            if (!readNum(regVariable(in, op->b, f), tb) || !numQuick(op->op, regs[op->a.index], tb, dst))
                return false;
            break;
        case RegOp::BinaryVR:
            if (!readNum(regVariable(in, op->a, f), ta) || !numQuick(op->op, ta, regs[op->b.index], dst))
                return false;
            break;
        case RegOp::BinaryVV:
            if (!readNum(regVariable(in, op->a, f), ta) || !readNum(regVariable(in, op->b, f), tb) ||
                !numQuick(op->op, ta, tb, dst))
                return false;
            break;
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
            if (!a || !(op->code == RegOp::Negate ? numNegate(*a, dst) : numNot(*a, dst)))
                return false;
            break;
        }
        case RegOp::Index: {
            const Num* b = regOperand(in, op->b, regs, f, tb);
            Variant* array;
            const Variant* item = b ? regElement(in, op->a, *b, f, array) : nullptr;
            if (!item || !readNum(*item, dst))
                return false;
            break;
        }
        case RegOp::Store: {
            const Num* b = regOperand(in, op->b, regs, f, tb);
            Variant* v = b ? in.numTarget(*op->target, f) : nullptr;
            if (!v)
                return false;
            storeNum(*v, *b);
            break;
        }
        case RegOp::StoreIndex: {
            const Num* b = regOperand(in, op->b, regs, f, tb);
            const Num* c = b ? regOperand(in, op->c, regs, f, ta) : nullptr;
            Variant* array;
            if (!c || !in.numTarget(*op->target, f) || !regElement(in, op->a, *c, f, array))
                return false;
            if (array->a.use_count() > 1)
                unshare(*array);
            int64_t i;
            numIndex(*c, i);
            storeNum(array->a->items[size_t(i - array->a->lower[0])], *b);
            break;
        }
        }
    }
    return true;
}

} // namespace vbscript
