#pragma once

// String and number routines with Delphi semantics on 8-bit strings:
// indexes are 1-based, out-of-range arguments behave as in Free Pascal
// (Delphi mode), failures throw RtlError.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pascal::rtl {

// System unit
std::string Copy(std::string_view s, int64_t index, int64_t count);
void Delete(std::string& s, int64_t index, int64_t count);
void Insert(std::string_view source, std::string& s, int64_t index);
// 0 when not found or when either string is empty; offset is 1-based.
int64_t Pos(std::string_view substr, std::string_view s, int64_t offset = 1);
std::string StringOfChar(char c, int64_t count);

// Blanks are every byte <= ' ' (control characters included), as in Delphi.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// ASCII only.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// UTF-8 aware for well-formed two-byte Latin/Greek/Cyrillic letters; other
// bytes are mapped as ASCII.
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);

// Byte-wise; the result is the difference of the first differing bytes or
// of the lengths, as Free Pascal returns it.
int CompareStr(std::string_view a, std::string_view b);
// As CompareStr after ASCII upper-casing of both operands.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);

std::string QuotedStr(std::string_view s, char quote = '\'');

enum ReplaceFlag : unsigned {
    rfReplaceAll = 1u,
    rfIgnoreCase = 2u
};
// A result longer than maxSize throws std::length_error.
std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern, unsigned flags,
                          size_t maxSize = SIZE_MAX);

std::string IntToStr(int64_t value);
// byteSize is the size of the operand's type (1, 2, 4 or 8): a negative
// value is shown in two's complement of 32 bits (types up to Integer, as
// Free Pascal widens them) or 64 bits (Int64).
std::string IntToHex(int64_t value, int digits, int byteSize = 8);

// As Val reads them: leading blanks and tabs, a sign, decimal or '$', '0x',
// 'x' hex, '&' octal, '%' binary, text after a #0 ignored. StrToInt takes
// decimals within Integer and other bases up to $FFFFFFFF (wrapping to
// negative). Failures: RtlError "\"s\" is an invalid integer".
int32_t StrToInt(std::string_view s);
int64_t StrToInt64(std::string_view s);
int32_t StrToIntDef(std::string_view s, int32_t def);
int64_t StrToInt64Def(std::string_view s, int64_t def);
// Non-throwing parse shared by the routines above and Val-like callers.
bool TryStrToInt(std::string_view s, int32_t& out);
bool TryStrToInt64(std::string_view s, int64_t& out);

// General format with the given number of significant digits (15 for Double
// and Currency, 10 for Single as Free Pascal prints them): plain notation
// when the exponent allows it, otherwise "1.5E-7" as Free Pascal prints it.
std::string FloatToStr(double value, int precision = 15);
// '.' decimal separator, optional exponent, surrounding blanks, "inf" and
// "nan"; RtlError "\"s\" is an invalid float" otherwise.
double StrToFloat(std::string_view s);
bool TryStrToFloat(std::string_view s, double& out);

} // namespace pascal::rtl
