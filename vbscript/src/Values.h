#pragma once

// Helpers of the Variant conversions and operators, shared inside the engine.

#include "vbscript/Object.h"
#include "vbscript/Variant.h"

#include <string>
#include <string_view>

namespace vbscript {

// Limits that keep a runaway script from exhausting the host's memory:
// "Out of string space" (14) and "Out of memory" (7) past them.
constexpr size_t kMaxStringBytes = size_t(256) << 20;
constexpr size_t kMaxArrayItems = 10'000'000;
// Raises 14 when a string of this many bytes would pass the limit.
void checkStringLength(size_t bytes);
// Memory.cpp: noteAllocation (Variant.h) looks at the running script's memory
// every few MiB noted, and at once for one large allocation: "Out of memory"
// (7) past its limit, and a stop request ends the run there, so that a long
// run of allocations or copies does not outlast it. lookAtMemory looks now
// (a checkpoint's).
void lookAtMemory();

// A string whose UTF-16 form has an odd number of bytes (ChrB, MidB, ...):
// its whole units in s, the last byte in i as 0x100 | byte; 0 there for any
// other string. Only the byte functions, & and + and comparisons see that byte.
inline bool halfUnit(const Variant& v)
{
    return v.type == VarType::String && v.i != 0;
}
// A host's Byte array, which & and CStr read as a string of its bytes.
inline bool byteArray(const Variant& v)
{
    return v.type == VarType::Array && v.arr()->bytes;
}
// A string's bytes as the byte functions see them: two per unit, low byte
// first, and its last byte when it has one.
std::string bytesOf(const Variant& v);
// Bytes back to a string, an odd last byte kept as its half unit.
Variant fromBytes(std::string_view bytes);

// Numeric text as the conversions accept it ("  -1.5e3 ", "&HFF", "1,000"). False when not a number.
bool parseNumber(std::string_view text, double& value);
// Up to `digits` significant digits, exponent form only where needed ("1E+20").
std::string formatNumber(double value, int digits = 15);
std::string formatCurrency(int64_t scaled);
int64_t roundEven(double value);
// The value of an object's default member; other values unchanged.
Variant valueOf(const Variant& v);
// A numeric Variant for arithmetic: strings become Double, Empty Integer 0; Null stays Null.
Variant numeric(const Variant& v);
Variant makeInteger(int64_t v); // Integer, promoted to Long, then to Double
Variant makeLong(int64_t v);    // Long, promoted to Double
Variant currency(double value);
const char* typeName(VarType type);
std::string typeName(const Variant& v);
int varType(const Variant& v);

// Operators.cpp
enum class BinOp {
    Add,
    Sub,
    Mul,
    Div,
    IntDiv,
    Mod,
    Pow,
    Concat,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    And,
    Or,
    Xor,
    Eqv,
    Imp,
    Is,
};
Variant binary(BinOp op, const Variant& a, const Variant& b);
// Arithmetic.h: the operators' rules on whole numbers and Doubles, and
// fastBinary(op, a, b, out), binary() for Integer, Long and Double operands,
// inline.
// Appends v's text as & writes it (Null as nothing), without a temporary for strings and whole numbers.
void appendText(std::string& out, const Variant& v);
// The text of v: its own string when it is one, else converted into `scratch`.
inline const std::string& textOf(const Variant& v, std::string& scratch)
{
    if (v.isString())
        return v.str();
    scratch = v.toString();
    return scratch;
}
Variant negate(const Variant& a);
Variant logicalNot(const Variant& a);
// -1, 0 or 1; false when either side is Null. Text comparison ignores case.
bool compare(const Variant& a, const Variant& b, bool text, int& result);
// The operands of a comparison written with a literal (sides: bit 0 a, bit 1 b):
// the other side takes the literal's type (a string against a number literal is
// read as a number, 13 when it is none; a number against a string literal is
// its text); two literals compare a numeric string as a number.
void literalOperands(int sides, Variant& a, Variant& b);

} // namespace vbscript
