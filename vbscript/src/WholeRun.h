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
                                             int64_t& v, bool& integer)
{
    if constexpr (P == WR) {
        v = regs[x].v;
        integer = regs[x].integer;
    } else if constexpr (P == WK) {
        v = x;
        integer = kInteger;
    } else {
        const Variant& var = *vars[x];
        if (unsigned(var.type) - unsigned(VarType::Integer) > 1u)
            return false;
        v = var.i;
        integer = var.type == VarType::Integer;
    }
    return true;
}

// Integer while both operands are and the value fits; Long within its range.
[[gnu::always_inline]] inline bool wholeFit(int64_t r, bool integer, Whole& out)
{
    if (uint64_t(r) - uint64_t(int64_t(INT32_MIN)) > uint64_t(UINT32_MAX))
        return false;
    out.v = r;
    out.integer = integer && uint64_t(r + 32768) <= 65535u;
    return true;
}

template <int O, int PA, int PB>
[[gnu::always_inline]] inline bool wholeArithOp(const WholeOp& op, Whole* regs, Variant* const* vars)
{
    int64_t x, y;
    bool ix, iy;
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
    return wholeFit(r, ix && iy, regs[op.dst]);
}

template <int O, int PA, int PB>
[[gnu::always_inline]] inline bool wholeCompareOp(const WholeOp& op, Whole* regs, Variant* const* vars, bool& truth)
{
    int64_t x, y;
    bool ix, iy;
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

template <int PB>
[[gnu::always_inline]] inline bool wholeIndexOp(const WholeOp& op, Whole* regs, Variant* const* vars)
{
    int64_t i;
    bool ii;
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
    regs[op.dst] = Whole {v, type == VarType::Integer};
    return true;
}

inline Num wholeNum(int64_t v, bool integer)
{
    Num n;
    n.type = integer ? VarType::Integer : VarType::Long;
    n.i = v;
    return n;
}

template <int PB>
[[gnu::always_inline]] inline bool wholeStoreOp(const WholeOp& op, Whole* regs, Variant* const* vars)
{
    int64_t v;
    bool integer;
    if (!wholeRead<PB>(op.b, op.flags & WholeOp::kB, regs, vars, v, integer))
        return false;
    storeNum(*vars[op.a], wholeNum(v, integer));
    return true;
}

template <int PB, int PC>
[[gnu::always_inline]] inline bool wholeStoreIndexOp(const WholeOp& op, Whole* regs, Variant* const* vars)
{
    int64_t v, i;
    bool integer, ii;
    size_t k;
    Variant& var = *vars[op.a];
    if (!wholeRead<PB>(op.b, op.flags & WholeOp::kB, regs, vars, v, integer) ||
        !wholeRead<PC>(op.c, op.flags & WholeOp::kC, regs, vars, i, ii) || !wholeArray(var, i, k))
        return false;
    if (var.a.use_count() > 1)
        unshare(var);
    storeElement(*var.a, k, wholeNum(v, integer));
    return true;
}

template <int PA>
[[gnu::always_inline]] inline bool wholeUnaryOp(const WholeOp& op, bool negate, Whole* regs, Variant* const* vars)
{
    int64_t x;
    bool ix;
    if (!wholeRead<PA>(op.a, op.flags & WholeOp::kA, regs, vars, x, ix))
        return false;
    return wholeFit(negate ? -x : ~x, ix, regs[op.dst]);
}

// The ops [op, end); truth is set by a condition's closing comparison.
[[gnu::always_inline]] inline bool runWhole(const WholeOp* op, const WholeOp* end, Whole* regs, Variant* const* vars,
                                            bool& truth)
{
    for (; op != end; ++op) {
        switch (op->code) {
#define VBS_W3(M, o, pa) M(o, pa, WR) M(o, pa, WV) M(o, pa, WK)
#define VBS_W9(M, o) VBS_W3(M, o, WR) VBS_W3(M, o, WV) VBS_W3(M, o, WK)
#define VBS_ARITH(o, pa, pb)                                                                                           \
    case wholeArith(o, pa, pb):                                                                                        \
        if (!wholeArithOp<o, pa, pb>(*op, regs, vars))                                                                 \
            return false;                                                                                              \
        break;
#define VBS_COMPARE(o, pa, pb)                                                                                         \
    case wholeCompare(o, pa, pb):                                                                                      \
        if (!wholeCompareOp<o, pa, pb>(*op, regs, vars, truth))                                                        \
            return false;                                                                                              \
        break;
            VBS_W9(VBS_ARITH, WAdd)
            VBS_W9(VBS_ARITH, WSub)
            VBS_W9(VBS_ARITH, WMul)
            VBS_W9(VBS_ARITH, WIntDiv)
            VBS_W9(VBS_ARITH, WMod)
            VBS_W9(VBS_COMPARE, WEq)
            VBS_W9(VBS_COMPARE, WNe)
            VBS_W9(VBS_COMPARE, WLt)
            VBS_W9(VBS_COMPARE, WGt)
            VBS_W9(VBS_COMPARE, WLe)
            VBS_W9(VBS_COMPARE, WGe)
#undef VBS_COMPARE
#undef VBS_ARITH
#define VBS_BY_PLACE(M) M(WR) M(WV) M(WK)
#define VBS_UNARY(pa)                                                                                                  \
    case wholeNegate(pa):                                                                                              \
        if (!wholeUnaryOp<pa>(*op, true, regs, vars))                                                                  \
            return false;                                                                                              \
        break;                                                                                                         \
    case wholeNot(pa):                                                                                                 \
        if (!wholeUnaryOp<pa>(*op, false, regs, vars))                                                                 \
            return false;                                                                                              \
        break;
#define VBS_INDEX(pb)                                                                                                  \
    case wholeIndex(pb):                                                                                               \
        if (!wholeIndexOp<pb>(*op, regs, vars))                                                                        \
            return false;                                                                                              \
        break;                                                                                                         \
    case wholeStore(pb):                                                                                               \
        if (!wholeStoreOp<pb>(*op, regs, vars))                                                                        \
            return false;                                                                                              \
        break;
#define VBS_STORE_INDEX(o, pb, pc)                                                                                     \
    case wholeStoreIndex(pb, pc):                                                                                      \
        if (!wholeStoreIndexOp<pb, pc>(*op, regs, vars))                                                               \
            return false;                                                                                              \
        break;
            VBS_BY_PLACE(VBS_UNARY)
            VBS_BY_PLACE(VBS_INDEX)
            VBS_W9(VBS_STORE_INDEX, 0)
#undef VBS_STORE_INDEX
#undef VBS_INDEX
#undef VBS_UNARY
#undef VBS_BY_PLACE
#undef VBS_W9
#undef VBS_W3
        default:
            return false;
        }
    }
    return true;
}

} // namespace vbscript
