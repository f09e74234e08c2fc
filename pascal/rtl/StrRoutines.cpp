// String and number routines (StrRoutines.h).

#include "pascal/rtl/StrRoutines.h"

#include "pascal/rtl/FloatText.h"
#include "pascal/rtl/RtlError.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace pascal::rtl {

namespace {

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// Byte-wise comparison; prefixes compare by length sign, as Free Pascal does.
template <typename Map> int compareMapped(std::string_view a, std::string_view b, Map map)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int ca = static_cast<unsigned char>(map(a[i]));
        const int cb = static_cast<unsigned char>(map(b[i]));
        if (ca != cb)
            return ca - cb;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Case mapping of one UTF-8 sequence of two bytes (U+0080..U+07FF) for the
// letters whose partner also takes two bytes. Returns the code point mapped.
unsigned mapTwoByte(unsigned cp, bool toUpper)
{
    auto inRange = [cp](unsigned lo, unsigned hi) { return cp >= lo && cp <= hi; };
    if (toUpper) {
        if (inRange(0xE0, 0xFE) && cp != 0xF7)
            return cp - 0x20; // Latin-1
        if (cp == 0xFF)
            return 0x178;
        if (inRange(0x100, 0x17F) && cp != 0x131 && cp != 0x138 && cp != 0x149 && cp != 0x17F) {
            const bool oddPairs = inRange(0x139, 0x148) || inRange(0x179, 0x17E);
            if (oddPairs ? (cp % 2 == 0) : (cp % 2 == 1))
                return cp - 1; // Latin Extended-A
            return cp;
        }
        if (inRange(0x3B1, 0x3C9) && cp != 0x3C2)
            return cp - 0x20; // Greek
        if (cp == 0x3C2)
            return 0x3A3;
        if (inRange(0x430, 0x44F))
            return cp - 0x20; // Cyrillic
        if (inRange(0x450, 0x45F))
            return cp - 0x50;
        return cp;
    }
    if (inRange(0xC0, 0xDE) && cp != 0xD7)
        return cp + 0x20;
    if (inRange(0x100, 0x17F) && cp != 0x130 && cp != 0x138 && cp != 0x149 && cp != 0x178 && cp != 0x17F) {
        const bool oddPairs = inRange(0x139, 0x148) || inRange(0x179, 0x17E);
        if (oddPairs ? (cp % 2 == 1) : (cp % 2 == 0))
            return cp + 1;
        return cp;
    }
    if (cp == 0x178)
        return 0xFF;
    if (inRange(0x391, 0x3A9) && cp != 0x3A2)
        return cp + 0x20;
    if (inRange(0x410, 0x42F))
        return cp + 0x20;
    if (inRange(0x400, 0x40F))
        return cp + 0x50;
    return cp;
}

std::string ansiCase(std::string_view s, bool toUpper)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += toUpper ? upper(static_cast<char>(c)) : lower(static_cast<char>(c));
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
            const unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
            const unsigned m = mapTwoByte(cp, toUpper);
            out += static_cast<char>(0xC0 | (m >> 6));
            out += static_cast<char>(0x80 | (m & 0x3F));
            ++i;
            continue;
        }
        out += static_cast<char>(c);
    }
    return out;
}

bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

// Integer text as Free Pascal's Val reads it: leading blanks and tabs, a
// sign, an optional base prefix ($, 0x, x, & octal, % binary), digits, and
// an optional #0 terminator. Returns the magnitude; false on bad syntax or
// when the magnitude exceeds 64 bits.
struct ParsedInt {
    uint64_t magnitude = 0;
    bool negative = false;
    bool decimal = true;
};

bool parseInt(std::string_view s, ParsedInt& out)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        out.negative = s[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i < s.size()) {
        const char c = s[i];
        if (c == '$' || c == 'x' || c == 'X') {
            base = 16;
            ++i;
        } else if (c == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
            base = 16;
            i += 2;
        } else if (c == '&') {
            base = 8;
            ++i;
        } else if (c == '%') {
            base = 2;
            ++i;
        }
    }
    out.decimal = base == 10;
    const size_t firstDigit = i;
    uint64_t v = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\0')
            break;
        unsigned d;
        if (c >= '0' && c <= '9')
            d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        if (d >= base)
            return false;
        if (v > (std::numeric_limits<uint64_t>::max() - d) / base)
            return false;
        v = v * base + d;
    }
    if (i == firstDigit)
        return false;
    out.magnitude = v;
    return true;
}

[[noreturn]] void invalidInteger(std::string_view s)
{
    throw RtlError("\"" + std::string(s) + "\" is an invalid integer");
}

} // namespace

std::string Copy(std::string_view s, int64_t index, int64_t count)
{
    if (index < 1)
        index = 1;
    const auto len = static_cast<int64_t>(s.size());
    if (index > len || count <= 0)
        return {};
    if (count > len - index + 1)
        count = len - index + 1;
    return std::string(s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count)));
}

void Delete(std::string& s, int64_t index, int64_t count)
{
    const auto len = static_cast<int64_t>(s.size());
    if (index < 1 || index > len || count <= 0)
        return;
    if (count > len - index + 1)
        count = len - index + 1;
    s.erase(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

void Insert(std::string_view source, std::string& s, int64_t index)
{
    if (source.empty())
        return;
    if (index < 1)
        index = 1;
    const auto len = static_cast<int64_t>(s.size());
    if (index > len + 1)
        index = len + 1;
    s.insert(static_cast<size_t>(index - 1), source);
}

namespace {

// Where needle is in haystack at or after from, in time linear in both:
// string_view::find can take the product of the lengths, which is bounded only
// for a short needle; a longer one goes to glibc's memmem (two-way search).
size_t findFrom(std::string_view haystack, std::string_view needle, size_t from)
{
    if (from > haystack.size())
        return std::string_view::npos;
    if (needle.size() <= 64)
        return haystack.find(needle, from);
    const void* at = memmem(haystack.data() + from, haystack.size() - from, needle.data(), needle.size());
    return at ? static_cast<size_t>(static_cast<const char*>(at) - haystack.data()) : std::string_view::npos;
}

} // namespace

int64_t Pos(std::string_view substr, std::string_view s, int64_t offset)
{
    if (substr.empty() || offset < 1 || offset > static_cast<int64_t>(s.size()))
        return 0;
    const size_t at = findFrom(s, substr, static_cast<size_t>(offset - 1));
    return at == std::string_view::npos ? 0 : static_cast<int64_t>(at) + 1;
}

std::string StringOfChar(char c, int64_t count)
{
    return count > 0 ? std::string(static_cast<size_t>(count), c) : std::string();
}

std::string Trim(std::string_view s)
{
    return TrimRight(TrimLeft(s));
}

std::string TrimLeft(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s)
{
    size_t n = s.size();
    while (n > 0 && isBlank(s[n - 1]))
        --n;
    return std::string(s.substr(0, n));
}

std::string UpperCase(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = upper(c);
    return out;
}

std::string LowerCase(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = lower(c);
    return out;
}

std::string AnsiUpperCase(std::string_view s)
{
    return ansiCase(s, true);
}
std::string AnsiLowerCase(std::string_view s)
{
    return ansiCase(s, false);
}

int CompareStr(std::string_view a, std::string_view b)
{
    return compareMapped(a, b, [](char c) { return c; });
}

int CompareText(std::string_view a, std::string_view b)
{
    return compareMapped(a, b, upper);
}

bool SameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CompareText(a, b) == 0;
}

std::string QuotedStr(std::string_view s, char quote)
{
    std::string out;
    out.reserve(s.size() + 2);
    out += quote;
    for (char c : s) {
        out += c;
        if (c == quote)
            out += quote;
    }
    out += quote;
    return out;
}

std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern, unsigned flags,
                          size_t maxSize)
{
    if (oldPattern.empty())
        return std::string(s);
    const bool ignoreCase = flags & rfIgnoreCase;
    std::string haystack;
    std::string needle;
    if (ignoreCase) {
        haystack = UpperCase(s);
        needle = UpperCase(oldPattern);
    }
    const std::string_view hs = ignoreCase ? std::string_view(haystack) : s;
    const std::string_view nd = ignoreCase ? std::string_view(needle) : oldPattern;

    std::string out;
    size_t from = 0;
    while (from <= s.size()) {
        const size_t at = findFrom(hs, nd, from);
        if (at == std::string_view::npos)
            break;
        out.append(s.substr(from, at - from));
        out.append(newPattern);
        if (out.size() > maxSize)
            throw std::length_error("StringReplace: the result is too long");
        from = at + nd.size();
        if (!(flags & rfReplaceAll))
            break;
    }
    out.append(s.substr(std::min(from, s.size())));
    return out;
}

std::string IntToStr(int64_t value)
{
    return std::to_string(value);
}

std::string IntToHex(int64_t value, int digits, int byteSize)
{
    auto bits = static_cast<uint64_t>(value);
    // Operands narrower than Integer are widened to it, as Free Pascal does.
    if (value < 0 && byteSize < 8)
        bits &= 0xFFFFFFFFull;
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    do {
        out += hex[bits & 0xF];
        bits >>= 4;
    } while (bits != 0);
    if (digits > static_cast<int>(out.size()))
        out.append(static_cast<size_t>(digits) - out.size(), '0');
    std::reverse(out.begin(), out.end());
    return out;
}

bool TryStrToInt64(std::string_view s, int64_t& out)
{
    ParsedInt p;
    if (!parseInt(s, p))
        return false;
    if (p.decimal) {
        const uint64_t limit = p.negative ? uint64_t {1} << 63 : (uint64_t {1} << 63) - 1;
        if (p.magnitude > limit)
            return false;
    }
    // Hexadecimal, octal and binary take all 64 bits; the sign then negates.
    const uint64_t bits = p.negative ? (~p.magnitude + 1) : p.magnitude;
    out = static_cast<int64_t>(bits);
    return true;
}

bool TryStrToInt(std::string_view s, int32_t& out)
{
    ParsedInt p;
    if (!parseInt(s, p))
        return false;
    uint64_t bits;
    if (p.decimal) {
        const uint64_t limit = p.negative ? uint64_t {1} << 31 : (uint64_t {1} << 31) - 1;
        if (p.magnitude > limit)
            return false;
        bits = p.negative ? (~p.magnitude + 1) : p.magnitude;
    } else {
        if (p.magnitude > 0xFFFFFFFFull)
            return false;
        bits = p.negative ? (~p.magnitude + 1) : p.magnitude;
    }
    out = static_cast<int32_t>(static_cast<uint32_t>(bits & 0xFFFFFFFFull));
    return true;
}

int32_t StrToInt(std::string_view s)
{
    int32_t v = 0;
    if (!TryStrToInt(s, v))
        invalidInteger(s);
    return v;
}

int64_t StrToInt64(std::string_view s)
{
    int64_t v = 0;
    if (!TryStrToInt64(s, v))
        invalidInteger(s);
    return v;
}

int32_t StrToIntDef(std::string_view s, int32_t def)
{
    int32_t v = 0;
    return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64Def(std::string_view s, int64_t def)
{
    int64_t v = 0;
    return TryStrToInt64(s, v) ? v : def;
}

std::string FloatToStr(double value, int precision)
{
    return FormatFloatGeneral(value, precision);
}

bool TryStrToFloat(std::string_view s, double& out)
{
    // Blanks around the number, then the number up to an optional #0.
    size_t b = 0;
    size_t e = s.size();
    const size_t nul = s.find('\0');
    if (nul != std::string_view::npos)
        e = nul;
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    const std::string_view t = s.substr(b, e - b);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    const std::string_view body = t.substr(i);
    auto sameText = [](std::string_view a, std::string_view w) { return SameText(a, w); };
    if (sameText(body, "inf")) {
        out = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    if (sameText(body, "nan")) {
        out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    // Val's syntax: [sign] digits* [. digits*] [E [sign] digits*], where
    // something must follow a sign and an 'E'; a number without any mantissa
    // digit reads as 0.
    if (i == t.size())
        return false;
    auto digitsFrom = [&t](size_t& j) {
        const size_t start = j;
        while (j < t.size() && t[j] >= '0' && t[j] <= '9')
            ++j;
        return std::string(t.substr(start, j - start));
    };
    size_t j = i;
    const std::string intDigits = digitsFrom(j);
    std::string fracDigits;
    if (j < t.size() && t[j] == '.') {
        ++j;
        fracDigits = digitsFrom(j);
    }
    std::string exponent;
    if (j < t.size() && (t[j] == 'e' || t[j] == 'E')) {
        ++j;
        if (j == t.size())
            return false;
        std::string expSign;
        if (t[j] == '+' || t[j] == '-')
            expSign = t[j++];
        const std::string expDigits = digitsFrom(j);
        if (!expDigits.empty())
            exponent = "e" + expSign + expDigits;
    }
    if (j != t.size())
        return false;
    if (intDigits.empty() && fracDigits.empty()) {
        out = negative ? -0.0 : 0.0;
        return true;
    }
    const std::string text =
        (negative ? "-" : "") + (intDigits.empty() ? "0" : intDigits) + "." + fracDigits + exponent;
    out = std::strtod(text.c_str(), nullptr);
    return true;
}

double StrToFloat(std::string_view s)
{
    double v = 0;
    if (!TryStrToFloat(s, v))
        throw RtlError("\"" + std::string(s) + "\" is an invalid float");
    return v;
}

} // namespace pascal::rtl
