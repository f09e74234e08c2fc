#pragma once

// Running a statement's whole-number ops (WholeCode.h) inside the block
// program's dispatch loop. False: a value was not an Integer or a Long, or a
// result left Long, or the operation raises; nothing was changed.

#include "Interp.h"
#include "NumCode.h"
#include "WholeCode.h"

namespace vbscript {

template <int P>
[[gnu::always_inline]] inline bool wholeRead(int32_t x, bool kInteger, const Whole* regs, Variant* const* vars,
                                             int64_t& v, unsigned& type)
{
    if constexpr (P == WR) {
        v = regs[x].v;
        type = unsigned(regs[x].type);
    } else if constexpr (P == WK) {
        v = x;
        type = kInteger ? unsigned(VarType::Integer) : unsigned(VarType::Long);
    } else {
        const Variant& var = *vars[x];
        type = unsigned(var.type);
        if (type - unsigned(VarType::Integer) > 1u)
            return false;
        v = var.i;
    }
    return true;
}

// Integer while both operands are and the value fits; Long within its range.
// type: the operands' subtypes or-ed, Long (3) when either is one.
[[gnu::always_inline]] inline bool wholeFit(int64_t r, unsigned type, Whole& out)
{
    static_assert((unsigned(VarType::Integer) | 1u) == unsigned(VarType::Long));
    if ((uint64_t(r) - uint64_t(int64_t(INT32_MIN))) >> 32)
        return false;
    out.v = r;
    out.type = VarType(type | unsigned(uint64_t(r + 32768) > 65535u));
    return true;
}

// a op b, within Long; false past it or when the operation raises.
template <int O, int PA, int PB>
[[gnu::always_inline]] inline bool wholeArithValue(const WholeOp& op, const Whole* regs, Variant* const* vars,
                                                   Whole& out)
{
    int64_t x, y;
    unsigned ix, iy;
    if (!wholeRead<PA>(op.a, op.flags & WholeOp::kA, regs, vars, x, ix) ||
        !wholeRead<PB>(op.b, op.flags & WholeOp::kB, regs, vars, y, iy))
        return false;
    int64_t r;
    // Operands within Long: sums and products are exact in 64 bits.
    if constexpr (O == WAdd)
        r = x + y;
    else if constexpr (O == WSub)
        r = x - y;
    else if constexpr (O == WMul)
        r = x * y;
    else {
        if (y == 0 || y == -1) // raises, or leaves Long: the general path's
            return false;
        r = O == WMod ? int32_t(x) % int32_t(y) : int32_t(x) / int32_t(y);
    }
    return wholeFit(r, ix | iy, out);
}

template <int O, int PA, int PB>
[[gnu::always_inline]] inline bool wholeArithOp(const WholeOp& op, Whole* regs, Variant* const* vars)
{
    return wholeArithValue<O, PA, PB>(op, regs, vars, regs[op.dst]);
}

inline Num wholeNum(int64_t v, unsigned type)
{
    Num n;
    n.type = VarType(type);
    n.i = v;
    return n;
}

// a op b into variable c.
template <int O, int PA, int PB>
[[gnu::always_inline]] inline bool wholeArithStoreOp(const WholeOp& op, const Whole* regs, Variant* const* vars)
{
    Whole r;
    if (!wholeArithValue<O, PA, PB>(op, regs, vars, r))
        return false;
    storeNum(*vars[op.c], wholeNum(r.v, unsigned(r.type)));
    return true;
}

template <int O, int PA, int PB>
[[gnu::always_inline]] inline bool wholeCompareOp(const WholeOp& op, Whole* regs, Variant* const* vars, bool& truth)
{
    int64_t x, y;
    unsigned ix, iy;
    if (!wholeRead<PA>(op.a, op.flags & WholeOp::kA, regs, vars, x, ix) ||
        !wholeRead<PB>(op.b, op.flags & WholeOp::kB, regs, vars, y, iy))
        return false;
    if constexpr (O == WEq)
        truth = x == y;
    else if constexpr (O == WNe)
        truth = x != y;
    else if constexpr (O == WLt)
        truth = x < y;
    else if constexpr (O == WGt)
        truth = x > y;
    else if constexpr (O == WLe)
        truth = x <= y;
    else
        truth = x >= y;
    return true;
}

// Element i of the one-dimension array v; null when v is no such array or i is out of range.
[[gnu::always_inline]] inline Array* wholeArray(const Variant& v, int64_t i, size_t& k)
{
    if (!v.isArray())
        return nullptr;
    Array& arr = *v.a;
    if (arr.upper.size() != 1 || i < arr.lower[0] || i > arr.upper[0])
        return nullptr;
    k = size_t(i - arr.lower[0]);
    return &arr;
}

template <int PB> [[gnu::always_inline]] inline bool wholeIndexOp(const WholeOp& op, Whole* regs, Variant* const* vars)
{
    int64_t i;
    unsigned ii;
    size_t k;
    const Array* arr;
    if (!wholeRead<PB>(op.b, op.flags & WholeOp::kB, regs, vars, i, ii) || !(arr = wholeArray(*vars[op.a], i, k)))
        return false;
    VarType type;
    int64_t v;
    if (const ArrayNumber* n = arr->numbers()) {
        type = n[k].type;
        v = n[k].i;
    } else {
        const Variant& e = arr->items()[k];
        type = e.type;
        v = e.i;
    }
    if (unsigned(type) - unsigned(VarType::Integer) > 1u)
        return false;
    regs[op.dst] = Whole {v, type};
    return true;
}

template <int PB> [[gnu::always_inline]] inline bool wholeStoreOp(const WholeOp& op, Whole* regs, Variant* const* vars)
{
    int64_t v;
    unsigned type;
    if (!wholeRead<PB>(op.b, op.flags & WholeOp::kB, regs, vars, v, type))
        return false;
    storeNum(*vars[op.a], wholeNum(v, type));
    return true;
}

template <int PB, int PC>
[[gnu::always_inline]] inline bool wholeStoreIndexOp(const WholeOp& op, Whole* regs, Variant* const* vars)
{
    int64_t v, i;
    unsigned type, ii;
    size_t k;
    Variant& var = *vars[op.a];
    if (!wholeRead<PB>(op.b, op.flags & WholeOp::kB, regs, vars, v, type) ||
        !wholeRead<PC>(op.c, op.flags & WholeOp::kC, regs, vars, i, ii) || !wholeArray(var, i, k))
        return false;
    if (var.a.use_count() > 1)
        unshare(var);
    Array& arr = *var.a;
    if (ArrayNumber* held = arr.numbers()) {
        held[k].type = VarType(type);
        held[k].i = v;
    } else {
        storeNum(arr.items()[k], wholeNum(v, type));
    }
    return true;
}

template <int PA>
[[gnu::always_inline]] inline bool wholeUnaryOp(const WholeOp& op, bool negate, Whole* regs, Variant* const* vars)
{
    int64_t x;
    unsigned ix;
    if (!wholeRead<PA>(op.a, op.flags & WholeOp::kA, regs, vars, x, ix))
        return false;
    return wholeFit(negate ? -x : ~x, ix, regs[op.dst]);
}

// The cases of the whole-number op codes for a switch over op->code: FAIL
// when an op leaves the whole numbers, NEXT after it is done.
#define VBS_W3(M, o, pa) M(o, pa, WR) M(o, pa, WV) M(o, pa, WK)
#define VBS_W9(M, o) VBS_W3(M, o, WR) VBS_W3(M, o, WV) VBS_W3(M, o, WK)
#define VBS_WHOLE_CASE(label, call)                                                                                    \
    case label:                                                                                                        \
        if (!(call))                                                                                                   \
            VBS_FAIL;                                                                                                  \
        VBS_NEXT;
#define VBS_ARITH(o, pa, pb) VBS_WHOLE_CASE(wholeArith(o, pa, pb), (wholeArithOp<o, pa, pb>(*op, regs, vars)))
#define VBS_COMPARE(o, pa, pb)                                                                                         \
    VBS_WHOLE_CASE(wholeCompare(o, pa, pb), (wholeCompareOp<o, pa, pb>(*op, regs, vars, truth)))
#define VBS_UNARY(o, x, pa)                                                                                            \
    VBS_WHOLE_CASE(wholeNegate(pa), (wholeUnaryOp<pa>(*op, true, regs, vars)))                                         \
    VBS_WHOLE_CASE(wholeNot(pa), (wholeUnaryOp<pa>(*op, false, regs, vars)))
#define VBS_INDEX(o, pa, pb)                                                                                           \
    VBS_WHOLE_CASE(wholeIndex(pb), (wholeIndexOp<pb>(*op, regs, vars)))                                                \
    VBS_WHOLE_CASE(wholeStore(pb), (wholeStoreOp<pb>(*op, regs, vars)))
#define VBS_STORE_INDEX(o, pb, pc) VBS_WHOLE_CASE(wholeStoreIndex(pb, pc), (wholeStoreIndexOp<pb, pc>(*op, regs, vars)))
#define VBS_WHOLE_CASES                                                                                                \
    VBS_W9(VBS_ARITH, WAdd)                                                                                            \
    VBS_W9(VBS_ARITH, WSub)                                                                                            \
    VBS_W9(VBS_ARITH, WMul)                                                                                            \
    VBS_W9(VBS_ARITH, WIntDiv)                                                                                         \
    VBS_W9(VBS_ARITH, WMod)                                                                                            \
    VBS_W9(VBS_COMPARE, WEq)                                                                                           \
    VBS_W9(VBS_COMPARE, WNe)                                                                                           \
    VBS_W9(VBS_COMPARE, WLt)                                                                                           \
    VBS_W9(VBS_COMPARE, WGt)                                                                                           \
    VBS_W9(VBS_COMPARE, WLe)                                                                                           \
    VBS_W9(VBS_COMPARE, WGe)                                                                                           \
    VBS_W3(VBS_UNARY, 0, 0)                                                                                            \
    VBS_W3(VBS_INDEX, 0, 0)                                                                                            \
    VBS_W9(VBS_STORE_INDEX, 0)

// The fused ops of a block's stream, with the same FAIL and NEXT; JUMP(to)
// goes on at stream op to.
#define VBS_ARITH_STORE(o, pa, pb)                                                                                     \
    VBS_WHOLE_CASE(wholeArithStore(wholeArith(o, pa, pb)), (wholeArithStoreOp<o, pa, pb>(*op, regs, vars)))
#define VBS_COMPARE_BRANCH(o, pa, pb)                                                                                  \
    case wholeCompareBranch(wholeCompare(o, pa, pb)):                                                                  \
        if (!wholeCompareOp<o, pa, pb>(*op, regs, vars, truth))                                                        \
            VBS_FAIL;                                                                                                  \
        if (truth == bool(op->flags & WholeOp::kJumpWhen))                                                             \
            VBS_JUMP(op->c);                                                                                           \
        VBS_NEXT;
#define VBS_STREAM_CASES                                                                                               \
    VBS_W9(VBS_ARITH_STORE, WAdd)                                                                                      \
    VBS_W9(VBS_ARITH_STORE, WSub)                                                                                      \
    VBS_W9(VBS_ARITH_STORE, WMul)                                                                                      \
    VBS_W9(VBS_ARITH_STORE, WIntDiv)                                                                                   \
    VBS_W9(VBS_ARITH_STORE, WMod)                                                                                      \
    VBS_W9(VBS_COMPARE_BRANCH, WEq)                                                                                    \
    VBS_W9(VBS_COMPARE_BRANCH, WNe)                                                                                    \
    VBS_W9(VBS_COMPARE_BRANCH, WLt)                                                                                    \
    VBS_W9(VBS_COMPARE_BRANCH, WGt)                                                                                    \
    VBS_W9(VBS_COMPARE_BRANCH, WLe)                                                                                    \
    VBS_W9(VBS_COMPARE_BRANCH, WGe)

// The ops [op, end); truth is set by a condition's closing comparison.
[[gnu::always_inline]] inline bool runWhole(const WholeOp* op, const WholeOp* end, Whole* regs, Variant* const* vars,
                                            bool& truth)
{
    for (; op != end; ++op) {
        switch (op->code) {
#define VBS_FAIL return false
#define VBS_NEXT break
            VBS_WHOLE_CASES
#undef VBS_NEXT
#undef VBS_FAIL
        default:
            return false;
        }
    }
    return true;
}

} // namespace vbscript
