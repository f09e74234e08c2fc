// UTF-8 <-> UTF-16 code units, case mapping and the Chr/Asc code page.

#include "vbscript/src/Text.h"

#include <clocale>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <locale.h>

namespace vbscript::text {

namespace {

// 0x80..0x9F of Windows-1252; 0 where the code page has no character.
constexpr char16_t kAnsiHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Unicode case rules regardless of the process locale.
locale_t unicodeLocale()
{
    // Built once, on first use, and then kept for the life of the process. When "C.UTF-8" cannot
    // be made, the plain "C" locale is used instead, so the case mapping below always has a locale
    // to work with.
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
        return l ? l : newlocale(LC_CTYPE_MASK, "C", locale_t(0));
    }();
    return loc;
}

// Writes one code point as UTF-8 in 1 to 4 bytes, chosen by its range. For example, 0xE9 is below
// 0x800 and so becomes 0xC3 0xA9. A lone surrogate value takes the three-byte branch, which keeps
// it in the form the header's round trip relies on.
void putUnit(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Decodes one sequence at s[p]; a malformed byte stands for itself (Latin-1).
uint32_t decode(std::string_view s, size_t& p)
{
    // b reads a byte as unsigned. cont checks the index against the size before it reads, so a
    // sequence cut short at the end of s falls through to the one-byte case.
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(p);
    const auto cont = [&](size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
    // Lead bytes start at 0xC2, which turns away 0xC0 and 0xC1: those could only encode overlong
    // forms of ASCII.
    if (c >= 0xC2 && c < 0xE0 && cont(p + 1)) {
        const uint32_t v = uint32_t(c & 0x1F) << 6 | (b(p + 1) & 0x3F);
        p += 2;
        return v;
    }
    if (c >= 0xE0 && c < 0xF0 && cont(p + 1) && cont(p + 2)) {
        const uint32_t v = uint32_t(c & 0x0F) << 12 | uint32_t(b(p + 1) & 0x3F) << 6 | (b(p + 2) & 0x3F);
        // Three-byte values below 0x800 are overlong and fall through. Values from 0xD800 to
        // 0xDFFF pass this check, so a lone surrogate decodes to itself.
        if (v >= 0x800) {
            p += 3;
            return v;
        }
    }
    if (c >= 0xF0 && c < 0xF5 && cont(p + 1) && cont(p + 2) && cont(p + 3)) {
        const uint32_t v = uint32_t(c & 0x07) << 18 | uint32_t(b(p + 1) & 0x3F) << 12 | uint32_t(b(p + 2) & 0x3F) << 6 |
                           (b(p + 3) & 0x3F);
        // Only 0x10000..0x10FFFF is taken here. Anything outside that range falls through to the
        // one-byte case.
        if (v >= 0x10000 && v < 0x110000) {
            p += 4;
            return v;
        }
    }
    // Any byte that starts no valid sequence is consumed alone and returned as its own value. A
    // stray 0xE9, for example, becomes U+00E9.
    ++p;
    return c;
}

} // namespace

bool isAscii(std::string_view s)
{
    // 64 bytes at a time, or'ed together and tested once (the compiler vectorises it).
    const char* p = s.data();
    size_t n = s.size();
    for (; n >= 64; p += 64, n -= 64) {
        uint64_t any = 0;
        for (int k = 0; k < 8; ++k) {
            uint64_t word;
            std::memcpy(&word, p + 8 * k, 8);
            any |= word;
        }
        // The mask tests the high bit of each of the eight bytes at once; a set bit anywhere means
        // a non-ASCII byte.
        if (any & 0x8080808080808080u)
            return false;
    }
    // The tail of fewer than 64 bytes is or-ed byte by byte. An empty s leaves any at 0 and counts
    // as ASCII.
    unsigned char any = 0;
    for (; n > 0; ++p, --n)
        any |= static_cast<unsigned char>(*p);
    return any < 0x80;
}

std::u16string toUnits(std::string_view s)
{
    std::u16string out;
    // Each byte yields at most one unit: a four-byte sequence gives two units, so the reserve is
    // never exceeded.
    out.reserve(s.size());
    for (size_t p = 0; p < s.size();) {
        const uint32_t c = decode(s, p);
        // Code points above the BMP are split into a surrogate pair. For U+1F600, c - 0x10000 =
        // 0xF600, which gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (c >= 0x10000) {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else
            out += char16_t(c);
    }
    return out;
}

std::string fromUnits(std::u16string_view u)
{
    std::string out;
    out.reserve(u.size());
    for (size_t i = 0; i < u.size(); ++i) {
        const char16_t c = u[i];
        // A high surrogate joins only with a low one right after it. Any other surrogate is
        // written on its own as three bytes, which toUnits then decodes back to the same unit.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] < 0xE000) {
            putUnit(out, 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(u[i + 1]) - 0xDC00));
            ++i;
        } else
            putUnit(out, c);
    }
    return out;
}

size_t length(std::string_view s)
{
    size_t n = 0;
    for (size_t p = 0; p < s.size();) {
        // ASCII bytes are counted without calling decode. Other sequences count 2 when they decode
        // above 0xFFFF, as they would take a surrogate pair, and 1 otherwise.
        if (static_cast<unsigned char>(s[p]) < 0x80) {
            ++p;
            ++n;
            continue;
        }
        n += decode(s, p) >= 0x10000 ? 2 : 1;
    }
    return n;
}

char16_t lowerUnit(char16_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c;
    // Surrogate units are never case-mapped.
    if (c >= 0xD800 && c < 0xE000)
        return c;
    const wint_t r = towlower_l(wint_t(c), unicodeLocale());
    // A mapping whose result would not fit in one unit leaves the unit unchanged, so the length in
    // units stays the same.
    return r < 0x10000 ? char16_t(r) : c;
}

char16_t upperUnit(char16_t c)
{
    if (c < 0x80)
        return c >= 'a' && c <= 'z' ? char16_t(c - 32) : c;
    if (c >= 0xD800 && c < 0xE000)
        return c;
    const wint_t r = towupper_l(wint_t(c), unicodeLocale());
    return r < 0x10000 ? char16_t(r) : c;
}

std::u16string lower(std::u16string u)
{
    for (char16_t& c : u)
        c = lowerUnit(c);
    return u;
}

std::u16string upper(std::u16string u)
{
    for (char16_t& c : u)
        c = upperUnit(c);
    return u;
}

std::string lower(std::string_view s)
{
    // Pure ASCII is lowered byte by byte in a copy. Any other text goes through UTF-16 and back,
    // one unit at a time.
    if (isAscii(s)) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = char(c + 32);
        return out;
    }
    return fromUnits(lower(toUnits(s)));
}

std::string upper(std::string_view s)
{
    if (isAscii(s)) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'a' && c <= 'z')
                c = char(c - 32);
        return out;
    }
    return fromUnits(upper(toUnits(s)));
}

int ansiCode(char16_t c)
{
    // Codes below 0x80 and from 0xA0 to 0xFF are the character's own value. Anything else is
    // searched for in the 0x80..0x9F table, whose zero entries never match.
    if (c < 0x80 || (c >= 0xA0 && c < 0x100))
        return c;
    for (int i = 0; i < 32; ++i)
        if (kAnsiHigh[i] && kAnsiHigh[i] == c)
            return 0x80 + i;
    return -1;
}

char16_t fromAnsi(int code)
{
    // A code from 0x80 to 0x9F whose table entry is 0 gives back the code itself as a unit. Any
    // other code is converted to char16_t as it is.
    if (code >= 0x80 && code < 0xA0)
        return kAnsiHigh[code - 0x80] ? kAnsiHigh[code - 0x80] : char16_t(code);
    return char16_t(code);
}

} // namespace vbscript::text
