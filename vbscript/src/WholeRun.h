#pragma once

// Running a statement's whole-number ops (WholeCode.h) inside the block
// program's dispatch loop. False: a value was not an Integer or a Long, or a
// result left Long, or the operation raises; nothing was changed.

#include "vbscript/src/Interp.h"
#include "vbscript/src/NumCode.h"
#include "vbscript/src/WholeCode.h"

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

// Variable var = v; in place when it holds an Integer or a Long already.
[[gnu::always_inline]] inline void storeWhole(Variant& var, int64_t v, unsigned type)
{
    if (unsigned(var.type) - unsigned(VarType::Integer) <= 1u) {
        var.type = VarType(type);
        var.i = v;
        return;
    }
    storeNum(var, wholeNum(v, type));
}

// a op b into variable c.
template <int O, int PA, int PB>
[[gnu::always_inline]] inline bool wholeArithStoreOp(const WholeOp& op, const Whole* regs, Variant* const* vars)
{
    Whole r;
    if (!wholeArithValue<O, PA, PB>(op, regs, vars, r))
        return false;
    storeWhole(*vars[op.c], r.v, unsigned(r.type));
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

// Element i of variable var as a whole number.
[[gnu::always_inline]] inline bool wholeElement(const Variant& var, int64_t i, Whole& out)
{
    if (!var.isArray())
        return false;
    VarType type;
    int64_t v;
    int64_t lower;
    size_t n;
    if (const ArrayNumber* held = var.a->flatNumbers(lower, n)) {
        const uint64_t k = uint64_t(i - lower);
        if (k >= n)
            return false;
        type = held[k].type;
        v = held[k].i;
    } else {
        size_t k;
        const Array* arr = wholeArray(var, i, k);
        if (!arr)
            return false;
        if (const ArrayNumber* numbers = arr->numbers()) { // held as numbers, more dimensions declared
            type = numbers[k].type;
            v = numbers[k].i;
        } else {
            const Variant& e = arr->items()[k];
            type = e.type;
            v = e.i;
        }
    }
    if (unsigned(type) - unsigned(VarType::Integer) > 1u)
        return false;
    out = Whole {v, type};
    return true;
}

template <int PB> [[gnu::always_inline]] inline bool wholeIndexOp(const WholeOp& op, Whole* regs, Variant* const* vars)
{
    int64_t i;
    unsigned ii;
    return wholeRead<PB>(op.b, op.flags & WholeOp::kB, regs, vars, i, ii) && wholeElement(*vars[op.a], i, regs[op.dst]);
}

// dst = variable c(a op b).
template <int O, int PA, int PB>
[[gnu::always_inline]] inline bool wholeIndexArithOp(const WholeOp& op, Whole* regs, Variant* const* vars)
{
    Whole i;
    return wholeArithValue<O, PA, PB>(op, regs, vars, i) && wholeElement(*vars[op.c], i.v, regs[op.dst]);
}

template <int PB> [[gnu::always_inline]] inline bool wholeStoreOp(const WholeOp& op, Whole* regs, Variant* const* vars)
{
    int64_t v;
    unsigned type;
    if (!wholeRead<PB>(op.b, op.flags & WholeOp::kB, regs, vars, v, type))
        return false;
    storeWhole(*vars[op.a], v, type);
    return true;
}

template <int PB, int PC>
[[gnu::always_inline]] inline bool wholeStoreIndexOp(const WholeOp& op, Whole* regs, Variant* const* vars)
{
    int64_t v, i;
    unsigned type, ii;
    Variant& var = *vars[op.a];
    if (!wholeRead<PB>(op.b, op.flags & WholeOp::kB, regs, vars, v, type) ||
        !wholeRead<PC>(op.c, op.flags & WholeOp::kC, regs, vars, i, ii) || !var.isArray())
        return false;
    int64_t lower;
    size_t n;
    ArrayNumber* held;
    if (var.a.use_count() == 1 && (held = var.a->flatNumbers(lower, n))) {
        const uint64_t k = uint64_t(i - lower);
        if (k >= n)
            return false;
        held[k].type = VarType(type);
        held[k].i = v;
        return true;
    }
    size_t k;
    if (!wholeArray(var, i, k))
        return false;
    if (var.a.use_count() > 1)
        unshare(var);
    Array& arr = *var.a;
    if ((held = arr.numbers())) {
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

// The whole-number ops as a list, in the order of their codes: X(code, name,
// call, then) for each, where call runs the op (false: it left the whole
// numbers) and then is NEXT or BRANCH, what follows it.
#define VBS_P3(M, X, o, pa) M(X, o, pa, WR) M(X, o, pa, WV) M(X, o, pa, WK)
#define VBS_P9(M, X, o) VBS_P3(M, X, o, WR) VBS_P3(M, X, o, WV) VBS_P3(M, X, o, WK)
#define VBS_ARITH_X(X, o, pa, pb)                                                                                      \
    X(wholeArith(o, pa, pb), arith_##o##_##pa##_##pb, (wholeArithOp<o, pa, pb>(*op, regs, vars)), NEXT)
#define VBS_COMPARE_X(X, o, pa, pb)                                                                                    \
    X(wholeCompare(o, pa, pb), compare_##o##_##pa##_##pb, (wholeCompareOp<o, pa, pb>(*op, regs, vars, truth)), NEXT)
#define VBS_NEGATE_X(X, o, x, p) X(wholeNegate(p), negate_##p, (wholeUnaryOp<p>(*op, true, regs, vars)), NEXT)
#define VBS_NOT_X(X, o, x, p) X(wholeNot(p), not_##p, (wholeUnaryOp<p>(*op, false, regs, vars)), NEXT)
#define VBS_INDEX_X(X, o, x, p) X(wholeIndex(p), index_##p, (wholeIndexOp<p>(*op, regs, vars)), NEXT)
#define VBS_STORE_X(X, o, x, p) X(wholeStore(p), store_##p, (wholeStoreOp<p>(*op, regs, vars)), NEXT)
#define VBS_STORE_INDEX_X(X, o, pb, pc)                                                                                \
    X(wholeStoreIndex(pb, pc), storeindex_##pb##_##pc, (wholeStoreIndexOp<pb, pc>(*op, regs, vars)), NEXT)
#define VBS_ARITH_STORE_X(X, o, pa, pb)                                                                                \
    X(wholeArithStore(wholeArith(o, pa, pb)), arithstore_##o##_##pa##_##pb,                                            \
      (wholeArithStoreOp<o, pa, pb>(*op, regs, vars)), NEXT)
#define VBS_COMPARE_BRANCH_X(X, o, pa, pb)                                                                             \
    X(wholeCompareBranch(wholeCompare(o, pa, pb)), comparebranch_##o##_##pa##_##pb,                                    \
      (wholeCompareOp<o, pa, pb>(*op, regs, vars, truth)), BRANCH)
#define VBS_ARITHS(M, X)                                                                                               \
    VBS_P9(M, X, WAdd) VBS_P9(M, X, WSub) VBS_P9(M, X, WMul) VBS_P9(M, X, WIntDiv) VBS_P9(M, X, WMod)
#define VBS_COMPARES(M, X)                                                                                             \
    VBS_P9(M, X, WEq) VBS_P9(M, X, WNe) VBS_P9(M, X, WLt) VBS_P9(M, X, WGt) VBS_P9(M, X, WLe) VBS_P9(M, X, WGe)
// The ops of a statement's own program.
#define VBS_WHOLE_OPS(X)                                                                                               \
    VBS_ARITHS(VBS_ARITH_X, X)                                                                                         \
    VBS_COMPARES(VBS_COMPARE_X, X)                                                                                     \
    VBS_P3(VBS_NEGATE_X, X, 0, 0)                                                                                      \
    VBS_P3(VBS_NOT_X, X, 0, 0) VBS_P3(VBS_INDEX_X, X, 0, 0) VBS_P3(VBS_STORE_X, X, 0, 0) VBS_P9(VBS_STORE_INDEX_X, X, 0)
// The fused ops only a block's stream has (codes after its control ops).
#define VBS_STREAM_OPS(X) VBS_ARITHS(VBS_ARITH_STORE_X, X) VBS_COMPARES(VBS_COMPARE_BRANCH_X, X)
// An element read at a sum or difference, in statements and streams (the last codes).
#define VBS_INDEX_ARITH_X(X, o, pa, pb)                                                                                \
    X(wholeIndexArith(wholeArith(o, pa, pb)), indexarith_##o##_##pa##_##pb, (wholeIndexArithOp<o, pa, pb>(*op, regs, vars)), \
      NEXT)
#define VBS_INDEX_ARITH_OPS(X) VBS_P9(VBS_INDEX_ARITH_X, X, WAdd) VBS_P9(VBS_INDEX_ARITH_X, X, WSub)

// The ops [op, end); truth is set by a condition's closing comparison.
[[gnu::always_inline]] inline bool runWhole(const WholeOp* op, const WholeOp* end, Whole* regs, Variant* const* vars,
                                            bool& truth)
{
    for (; op != end; ++op) {
        switch (op->code) {
#define VBS_CASE(code, name, call, then)                                                                               \
    case code:                                                                                                         \
        if (!call)                                                                                                     \
            return false;                                                                                              \
        break;
            VBS_WHOLE_OPS(VBS_CASE)
            VBS_INDEX_ARITH_OPS(VBS_CASE)
#undef VBS_CASE
        default:
            return false;
        }
    }
    return true;
}

} // namespace vbscript
