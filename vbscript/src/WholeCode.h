#pragma once

// The whole-number tier of a block program: a statement's register ops again,
// for when every value they read is an Integer or a Long. Operands are
// registers, variables (read in place through the run's table of variables)
// or constants held in the op itself; each result is checked to stay within
// Long, so nothing here becomes a Double. A run that meets any other value
// stops before it changes anything, and the register ops take the statement.

#include "vbscript/Variant.h"

#include <cstdint>

namespace vbscript {

struct Whole {
    int64_t v;
    VarType type; // Integer or Long
};

// Where an operand is: a register, the run's variable k, or the constant in the op.
enum WholePlace : uint8_t {
    WR,
    WV,
    WK
};
enum WholeArith : uint8_t {
    WAdd,
    WSub,
    WMul,
    WIntDiv,
    WMod,
    kWholeArith
};
enum WholeCompare : uint8_t {
    WEq,
    WNe,
    WLt,
    WGt,
    WLe,
    WGe,
    kWholeCompare
};

struct WholeOp {
    uint8_t code = 0;
    uint8_t flags = 0;           // a constant operand that is an Integer: kA, kB, kC
    int32_t dst = 0;             // the register of the result
    int32_t a = 0, b = 0, c = 0; // by place: register, variable or the constant's value
    int32_t unit = 0;            // in a block's stream: the block op it belongs to
    static constexpr uint8_t kA = 1, kB = 2, kC = 4;
    static constexpr uint8_t kJumpWhen = 8; // a comparison that branches: on to c when its truth is this
};

// The op codes: one per operation and operand places.
constexpr uint8_t wholeArith(int o, int pa, int pb)
{
    return uint8_t(o * 9 + pa * 3 + pb);
}
constexpr uint8_t wholeCompare(int o, int pa, int pb) // the condition's truth; its program's last op
{
    return uint8_t(kWholeArith * 9 + o * 9 + pa * 3 + pb);
}
inline constexpr uint8_t kWholeUnary = (int(kWholeArith) + int(kWholeCompare)) * 9;
constexpr uint8_t wholeNegate(int pa)
{
    return uint8_t(kWholeUnary + pa);
}
constexpr uint8_t wholeNot(int pa)
{
    return uint8_t(kWholeUnary + 3 + pa);
}
constexpr uint8_t wholeIndex(int pb) // dst = variable a(b)
{
    return uint8_t(kWholeUnary + 6 + pb);
}
constexpr uint8_t wholeStore(int pb) // variable a = b
{
    return uint8_t(kWholeUnary + 9 + pb);
}
constexpr uint8_t wholeStoreIndex(int pb, int pc) // variable a(c) = b
{
    return uint8_t(kWholeUnary + 12 + pb * 3 + pc);
}
// The block's stream (BlockCode::fastOps) adds control. An op that jumps also
// settles the statement steps (BlockCode::chainSteps): pay, signed, is what it
// takes for the chain at its target less what it gives back of its own.
inline constexpr uint8_t kWholeJump = kWholeUnary + 21; // on at stream op a; pay in b
// For counter b, loop state c: back to a while in range; pay in dst
inline constexpr uint8_t kWholeFor = kWholeUnary + 22;
inline constexpr uint8_t kWholeLeave = kWholeUnary + 23; // on at block op a, which the block's runner takes
// An arithmetic op whose result goes straight into variable c.
constexpr uint8_t wholeArithStore(uint8_t arith)
{
    return uint8_t(kWholeUnary + 24 + arith);
}
// A comparison with the branch after it (kJumpWhen, c); pay in dst.
constexpr uint8_t wholeCompareBranch(uint8_t compare)
{
    return uint8_t(kWholeUnary + 24 + kWholeArith * 9 + (compare - wholeCompare(0, 0, 0)));
}
inline constexpr uint8_t kWholeStreamEnd = kWholeUnary + 24 + (int(kWholeArith) + int(kWholeCompare)) * 9;
// dst = variable c(a op b), for an Add or Sub arith (its op and places).
constexpr uint8_t wholeIndexArith(uint8_t arith)
{
    return uint8_t(kWholeStreamEnd + arith);
}
inline constexpr int kWholeCodes = kWholeStreamEnd + 2 * 9;
static_assert(kWholeCodes <= 256);

} // namespace vbscript
