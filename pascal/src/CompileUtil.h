/*
 * Helpers shared by the expression and operand compilers: a recursion-depth guard, truncation of
 * values to ordinal widths, comparison-token rewriting, a 32-bit range check and enum
 * compatibility.
 */
#pragma once

// Small helpers shared by CompileExpr.cpp and CompileOperand.cpp.

#include "pascal/src/Compiler.h"

namespace pascal::compile_util {

// Bounds the recursion of the parser on deeply nested input.
struct Depth {
    explicit Depth(int& d, const Compiler* c, int pos) : d_(d)
    {
        // The counter is restored before throwing because a throwing constructor never runs the
        // destructor.
        if (++d_ > 400) {
            --d_;
            throw CompileError {"Expression or statement nested too deeply", pos};
        }
        (void)c;
    }
    ~Depth() { --d_; }
    int& d_;
};

// Truncates to the width of k and re-extends by its signedness; e.g. 200 as S8 gives -56, -1 as
// U16 gives 65535. Other kinds pass through unchanged.
inline int64_t wrapTo(int64_t v, OrdKind k)
{
    switch (k) {
    case OrdKind::S8:
        return int8_t(v);
    case OrdKind::U8:
    case OrdKind::Bool:
    case OrdKind::Char:
        return uint8_t(v);
    case OrdKind::S16:
        return int16_t(v);
    case OrdKind::U16:
        return uint16_t(v);
    case OrdKind::S32:
        return int32_t(v);
    case OrdKind::U32:
        return uint32_t(v);
    default:
        return v;
    }
}

// Gives the operator that holds when the operands swap sides: a < b is b > a; Eq and Ne stay as
// they are.
inline Tok swapCmp(Tok t)
{
    switch (t) {
    case Tok::Lt:
        return Tok::Gt;
    case Tok::Le:
        return Tok::Ge;
    case Tok::Gt:
        return Tok::Lt;
    case Tok::Ge:
        return Tok::Le;
    default:
        return t;
    }
}
// Logical negation of a comparison; Ne and any other token give Eq.
inline Tok negCmp(Tok t)
{
    switch (t) {
    case Tok::Lt:
        return Tok::Ge;
    case Tok::Le:
        return Tok::Gt;
    case Tok::Gt:
        return Tok::Le;
    case Tok::Ge:
        return Tok::Lt;
    case Tok::Eq:
        return Tok::Ne;
    default:
        return Tok::Eq;
    }
}
inline bool fitsImm(int64_t v)
{
    return v >= INT32_MIN && v <= INT32_MAX;
}

// Enum subranges keep their base enum in elem, so both sides compare by base: a subrange of an
// enum matches the enum itself.
inline bool enumCompatible(Type* a, Type* b)
{
    Type* ba = a->elem && a->elem->isEnum() ? a->elem : a;
    Type* bb = b->elem && b->elem->isEnum() ? b->elem : b;
    return ba == bb;
}

} // namespace pascal::compile_util
