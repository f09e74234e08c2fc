// String functions: Len, Left, Mid, InStr, Replace, Split, Join, Trim, ...

#include "vbscript/src/Builtins.h"
#include "vbscript/src/Text.h"

#include <algorithm>
#include <type_traits>

namespace vbscript {

namespace {

// Each function works on bytes when its strings are ASCII and on UTF-16 code
// units otherwise; both give positions and lengths in characters.
template <class F> Variant onText(F&& f, std::initializer_list<const std::string*> strings)
{
    // Picks the representation. If any given string has a non-ASCII byte, f runs on UTF-16 units;
    // otherwise it runs on bytes. The empty value passed in only selects S.
    for (const std::string* s : strings)
        if (!text::isAscii(*s))
            return f(std::u16string());
    return f(std::string());
}

// The string itself for bytes, a converted copy for UTF-16.
template <class S> decltype(auto) as(const std::string& s)
{
    // For std::string, the parenthesised return makes decltype(auto) a reference to the argument,
    // so no copy is made. The UTF-16 branch returns a new string by value.
    if constexpr (std::is_same_v<S, std::string>)
        return (s);
    else
        return text::toUnits(s);
}

template <class S> Variant str(S s)
{
    if constexpr (std::is_same_v<S, std::string>)
        return Variant::string(std::move(s));
    else
        return Variant::string(text::fromUnits(s));
}

template <class S> S folded(const S& s)
{
    if constexpr (std::is_same_v<S, std::string>)
        return text::lower(s);
    else
        return text::lower(std::u16string(s));
}

// Position (0-based) of what in s from start, or npos; text comparison ignores case.
template <class S> size_t findIn(const S& s, const S& what, size_t start, bool text)
{
    // Text comparison lower-cases both whole strings on every call before searching.
    if (!text)
        return s.find(what, start);
    return folded(s).find(folded(what), start);
}

template <class S> size_t findLast(const S& s, const S& what, size_t start, bool text)
{
    if (!text)
        return s.rfind(what, start);
    return folded(s).rfind(folded(what), start);
}

int64_t count(const Variant& v)
{
    // A negative count raises 5, so callers can cast the result to size_t.
    const int64_t n = v.toLong();
    if (n < 0)
        raise(5);
    return n;
}

Variant trimmed(Args& a, bool left, bool right)
{
    arity(a, 1, 1);
    if (a[0].isNull())
        return a[0];
    std::string s = a[0].toString();
    size_t b = 0, e = s.size();
    // Only the space character is trimmed; tabs and other whitespace stay.
    while (left && b < e && s[b] == ' ')
        ++b;
    while (right && e > b && s[e - 1] == ' ')
        --e;
    return Variant::string(s.substr(b, e - b));
}

Variant replace(Interp&, Args& a)
{
    arity(a, 3, 6);
    if (a[0].isNull())
        raise(94);
    std::string t0, t1, t2;
    const std::string &s8 = textOf(a[0], t0), &find8 = textOf(a[1], t1), &with8 = textOf(a[2], t2);
    const int64_t start = optLong(a, 3, 1);
    int64_t limit = optLong(a, 4, -1);
    const bool text = textCompare(a, 5);
    // A start below 1 raises 5. A limit of -1 means replace every match, and 0 means replace none.
    if (start < 1 || limit < -1)
        raise(5);
    return onText(
        [&]<class S>(S) {
            const auto &s = as<S>(s8), &find = as<S>(find8), &with = as<S>(with8);
            // A start past the end plus one gives an empty string.
            if (size_t(start) > s.size() + 1)
                return Variant::string("");
            // The result starts at `start`, as the language returns it.
            S out;
            // Characters before `start` are dropped. Replace("abcabc", "a", "x", 3) gives "cxbc".
            size_t p = size_t(start - 1);
            if (find.empty())
                return str(s.substr(p));
            while (limit != 0) {
                const size_t hit = findIn(s, find, p, text);
                if (hit == S::npos)
                    break;
                out.append(s, p, hit - p);
                out += with;
                // The length limit and allocation accounting are applied after each replacement,
                // so a growing result is stopped early.
                checkStringLength(out.size());
                noteAllocation((hit - p + with.size()) * sizeof(s[0]));
                p = hit + find.size();
                if (limit > 0)
                    --limit;
            }
            out.append(s, p, S::npos);
            return str(std::move(out));
        },
        {&s8, &find8, &with8});
}

Variant split(Interp&, Args& a)
{
    arity(a, 1, 4);
    const std::string s8 = a[0].toString();
    // An omitted or Empty delimiter means one space.
    const std::string delim8 = a.size() > 1 && !a[1].isEmpty() ? a[1].toString() : " ";
    const int64_t limit = optLong(a, 2, -1);
    const bool text = textCompare(a, 3);
    // An empty string gives an empty array. An empty delimiter gives the whole string as one
    // element.
    if (s8.empty())
        return Variant::array({});
    if (delim8.empty())
        return Variant::array({Variant::string(s8)});
    std::vector<Variant> parts;
    onText(
        [&]<class S>(S) {
            const auto &s = as<S>(s8), &delim = as<S>(delim8);
            size_t p = 0;
            // At most limit-1 cuts are made, and the rest goes into the last element:
            // Split("a,b,c", ",", 2) gives "a" and "b,c". A limit of 0 gives an empty array.
            while (limit < 0 || int64_t(parts.size()) + 1 < limit) {
                const size_t hit = findIn(s, delim, p, text);
                if (hit == S::npos)
                    break;
                noteAllocation(sizeof(Variant) + (hit - p) * sizeof(s[0]));
                parts.push_back(str(s.substr(p, hit - p)));
                p = hit + delim.size();
            }
            if (limit != 0)
                parts.push_back(str(s.substr(p)));
            return Variant();
        },
        {&s8, &delim8});
    return Variant::array(std::move(parts));
}

Variant join(Interp&, Args& a)
{
    arity(a, 1, 2);
    // Anything but a one-dimensional array raises 13.
    if (!a[0].isArray() || a[0].arr()->dims() != 1)
        raise(13);
    const std::string delim = a.size() > 1 ? a[1].toString() : " ";
    std::string out;
    bool first = true;
    for (const Variant& v : a[0].arr()->items()) {
        if (!first)
            out += delim;
        first = false;
        const size_t before = out.size();
        // Null elements join as empty strings; the length limit is checked after each one.
        out += v.isNull() ? std::string() : v.toString();
        checkStringLength(out.size());
        noteAllocation(out.size() - before);
    }
    return Variant::string(std::move(out));
}

Variant instr(Interp&, Args& a)
{
    arity(a, 2, 4);
    // InStr([start, ]string1, string2[, compare])
    size_t base = 0;
    int64_t start = 1;
    // With three or more arguments, the first is the start position and the strings shift right by
    // one.
    if (a.size() >= 3) {
        if (a[0].isNull())
            raise(94);
        start = a[0].toLong();
        if (start < 1)
            raise(5);
        base = 1;
    }
    // The compare mode is read only when all four arguments are given.
    const bool text = a.size() == 4 ? textCompare(a, 3) : false;
    if (a[base].isNull() || a[base + 1].isNull())
        return Variant::null();
    std::string t0, t1;
    const std::string &s8 = textOf(a[base], t0), &what8 = textOf(a[base + 1], t1);
    return onText(
        [&]<class S>(S) {
            const auto &s = as<S>(s8), &what = as<S>(what8);
            // A start past the end gives 0, even when the search string is empty.
            if (size_t(start) > s.size())
                return makeLong(0);
            // An empty search string is found at the start: InStr(2, "abc", "") gives 2.
            if (what.empty())
                return makeLong(start);
            const size_t hit = findIn(s, what, size_t(start - 1), text);
            return makeLong(hit == S::npos ? 0 : int64_t(hit) + 1);
        },
        {&s8, &what8});
}

Variant instrRev(Interp&, Args& a)
{
    arity(a, 2, 4);
    if (a[0].isNull() || a[1].isNull())
        return Variant::null();
    std::string t0, t1;
    const std::string &s8 = textOf(a[0], t0), &what8 = textOf(a[1], t1);
    const int64_t start = optLong(a, 2, -1);
    const bool text = textCompare(a, 3);
    // The start must be -1 (meaning the end) or at least 1; anything else raises 5.
    if (start == 0 || start < -1)
        raise(5);
    return onText(
        [&]<class S>(S) {
            const auto &s = as<S>(s8), &what = as<S>(what8);
            if (start > int64_t(s.size()))
                return makeLong(0);
            const size_t last = start == -1 ? s.size() : size_t(start);
            if (what.empty())
                return makeLong(int64_t(last));
            if (what.size() > last)
                return makeLong(0);
            // Searches for a match that ends at or before `last`. InStrRev("abcabc", "bc", 4)
            // searches from index 2, finds index 1 and returns 2.
            const size_t hit = findLast(s, what, last - what.size(), text);
            return makeLong(hit == S::npos ? 0 : int64_t(hit) + 1);
        },
        {&s8, &what8});
}

// Mid, Left and Right: `count` characters from 0-based `from` (clamped).
Variant cut(const std::string& s8, int64_t from, int64_t count, bool fromEnd)
{
    // With fromEnd, `from` is ignored and the last `count` characters are taken. Otherwise substr
    // clamps a count that runs past the end.
    return onText(
        [&]<class S>(S) {
            const auto& s = as<S>(s8);
            const size_t n = s.size();
            if (fromEnd) {
                const size_t k = std::min(size_t(count), n);
                return str(s.substr(n - k));
            }
            if (size_t(from) >= n)
                return Variant::string("");
            return str(s.substr(size_t(from), size_t(count)));
        },
        {&s8});
}

Variant mid(Interp&, Args& a)
{
    arity(a, 2, 3);
    if (a[0].isNull())
        return a[0];
    std::string t0;
    const std::string& s = textOf(a[0], t0);
    const int64_t start = a[1].toLong();
    if (start < 1)
        raise(5);
    // Without a length, the rest of the string is taken; a negative length raises 5.
    const int64_t len = a.size() > 2 ? count(a[2]) : int64_t(s.size());
    return cut(s, start - 1, len, false);
}

Variant filter(Interp&, Args& a)
{
    arity(a, 2, 4);
    if (!a[0].isArray() || a[0].arr()->dims() != 1)
        raise(13);
    const std::string what = a[1].toString();
    // Inclusion defaults to true when the argument is omitted or Empty. Matching is by substring,
    // and kept items come back as strings.
    const bool include = a.size() > 2 && !a[2].isEmpty() ? a[2].toBool() : true;
    const bool text = textCompare(a, 3);
    std::vector<Variant> out;
    for (const Variant& v : a[0].arr()->items()) {
        const std::string item = v.toString();
        const bool hit = text ? text::lower(item).find(text::lower(what)) != std::string::npos
                              : item.find(what) != std::string::npos;
        if (hit == include)
            out.push_back(Variant::string(item));
    }
    return Variant::array(std::move(out));
}

// The first character of a string argument (5 when empty).
char16_t firstUnit(const Variant& v)
{
    const std::string s = v.toString();
    // An empty string raises 5. A first byte below 0x80 is the character itself. Otherwise the
    // first four bytes are decoded, the most one UTF-8 character can use, and the first UTF-16
    // unit is taken.
    if (s.empty())
        raise(5);
    if (static_cast<unsigned char>(s[0]) < 0x80)
        return char16_t(s[0]);
    return text::toUnits(s.substr(0, 4))[0];
}

Variant repeated(int64_t n, char16_t c)
{
    // ASCII characters are repeated as bytes. Any other character is repeated as a UTF-16 unit and
    // then converted back.
    if (c < 0x80)
        return Variant::string(std::string(size_t(n), char(c)));
    return Variant::string(text::fromUnits(std::u16string(size_t(n), c)));
}

Variant instrB(Interp&, Args& a)
{
    arity(a, 2, 4);
    size_t first = 0;
    int64_t start = 1;
    // As in InStr, three or more arguments mean the first is the start position.
    if (a.size() > 2) {
        if (a[0].isNull())
            raise(94);
        start = a[0].toLong();
        if (start < 1)
            raise(5);
        first = 1;
    }
    if (a[first].isNull() || a[first + 1].isNull())
        return Variant::null();
    const bool text = a.size() == 4 && textCompare(a, 3);
    // Text comparison: the units in lower case, a half unit as it is.
    const auto lowered = [](const Variant& v) {
        if (v.isArray())
            return v;
        Variant l = Variant::string(text::lower(v.toString()));
        // Copies the trailing half-unit state kept in i into the lowered copy, or clears it when
        // there is none.
        l.i = halfUnit(v) ? v.i : 0;
        return l;
    };
    const std::string s = bytesOf(text ? lowered(a[first]) : a[first]);
    const std::string what = bytesOf(text ? lowered(a[first + 1]) : a[first + 1]);
    // Positions are in bytes. A start past the end gives 0.
    if (size_t(start) > s.size())
        return makeLong(0);
    const size_t hit = s.find(what, size_t(start - 1));
    return makeLong(hit == std::string::npos ? 0 : int64_t(hit + 1));
}

bool keptByEscape(char16_t c)
{
    // Letters, digits and the characters @*_+-./ pass through Escape unchanged.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           (c < 128 && std::string_view("@*_+-./").find(char(c)) != std::string_view::npos);
}

int hexValue(char16_t c)
{
    // Returns -1 for anything that is not a hex digit.
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

} // namespace

void addByteBuiltins(BuiltinTable& t)
{
    t["lenb"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        if (a[0].isNull())
            return a[0];
        if (a[0].isArray())
            return makeLong(int64_t(bytesOf(a[0]).size()));
        std::string t0;
        // Two bytes per character, plus one more for a trailing half unit.
        return makeLong(int64_t(2 * text::length(textOf(a[0], t0))) + (halfUnit(a[0]) ? 1 : 0));
    };
    t["leftb"] = [](Interp&, Args& a) {
        arity(a, 2, 2);
        if (a[0].isNull())
            return a[0];
        const std::string b = bytesOf(a[0]);
        // The count is clamped to the byte length; a negative count raises 5.
        return fromBytes(std::string_view(b).substr(0, size_t(std::min<int64_t>(count(a[1]), int64_t(b.size())))));
    };
    t["rightb"] = [](Interp&, Args& a) {
        arity(a, 2, 2);
        if (a[0].isNull())
            return a[0];
        const std::string b = bytesOf(a[0]);
        const size_t n = size_t(std::min<int64_t>(count(a[1]), int64_t(b.size())));
        return fromBytes(std::string_view(b).substr(b.size() - n));
    };
    t["midb"] = [](Interp&, Args& a) {
        arity(a, 2, 3);
        if (a[0].isNull())
            return a[0];
        const int64_t start = a[1].toLong();
        if (start < 1)
            raise(5);
        const std::string b = bytesOf(a[0]);
        // A start past the last byte gives an empty string.
        if (size_t(start) > b.size())
            return Variant::string("");
        const size_t n = a.size() > 2 ? size_t(std::min<int64_t>(count(a[2]), int64_t(b.size()))) : b.size();
        return fromBytes(std::string_view(b).substr(size_t(start - 1), n));
    };
    t["instrb"] = instrB;
    t["ascb"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        if (a[0].isNull())
            raise(94);
        const std::string b = bytesOf(a[0]);
        if (b.empty())
            raise(5);
        // Returns the first byte as 0..255. An empty value raises 5.
        return makeInteger(static_cast<unsigned char>(b[0]));
    };
    t["chrb"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        const int64_t c = a[0].toLong();
        if (c < 0 || c > 255)
            raise(5);
        Variant half = Variant::string({});
        // The result is an empty string whose i field holds the byte with 0x100 set, so ChrB(65)
        // stores 0x141.
        half.i = 0x100 | c;
        return half;
    };
    t["escape"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        if (a[0].isNull())
            return a[0];
        std::string t0;
        static const char digits[] = "0123456789ABCDEF";
        std::string out;
        for (const char16_t c : text::toUnits(textOf(a[0], t0))) {
            // Units below 256 become %XX and larger units become %uXXXX, both in upper-case hex: a
            // space gives %20.
            if (keptByEscape(c))
                out += char(c);
            else if (c < 256)
                out += {'%', digits[c >> 4], digits[c & 15]};
            else
                out += {'%', 'u', digits[c >> 12], digits[(c >> 8) & 15], digits[(c >> 4) & 15], digits[c & 15]};
        }
        return Variant::string(out);
    };
    t["unescape"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        if (a[0].isNull())
            return a[0];
        std::string t0;
        const std::u16string u = text::toUnits(textOf(a[0], t0));
        std::u16string out;
        // Reads n hex digits starting at `at`. Returns -1 if any digit is invalid or lies past the
        // end.
        auto hexAt = [&](size_t at, size_t n) {
            int v = 0;
            for (size_t k = 0; k < n; ++k) {
                const int h = at + k < u.size() ? hexValue(u[at + k]) : -1;
                if (h < 0)
                    return -1;
                v = v * 16 + h;
            }
            return v;
        };
        for (size_t i = 0; i < u.size(); ++i) {
            // %u must be followed by four hex digits and %XX needs two. When they are missing, the
            // % is copied as is, so "%zz" stays "%zz".
            if (u[i] == '%') {
                if (i + 1 < u.size() && u[i + 1] == 'u') {
                    if (const int v = hexAt(i + 2, 4); v >= 0) {
                        out += char16_t(v);
                        i += 5;
                        continue;
                    }
                } else if (const int v = hexAt(i + 1, 2); v >= 0) {
                    out += char16_t(v);
                    i += 2;
                    continue;
                }
            }
            out += u[i];
        }
        return Variant::string(text::fromUnits(out));
    };
}

void addStringBuiltins(BuiltinTable& t)
{
    // String registration also brings in the byte functions.
    addByteBuiltins(t);
    t["len"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        std::string t0;
        return a[0].isNull() ? a[0] : makeLong(int64_t(text::length(textOf(a[0], t0))));
    };
    t["left"] = [](Interp&, Args& a) {
        arity(a, 2, 2);
        std::string t0;
        return a[0].isNull() ? a[0] : cut(textOf(a[0], t0), 0, count(a[1]), false);
    };
    t["right"] = [](Interp&, Args& a) {
        arity(a, 2, 2);
        if (a[0].isNull())
            return a[0];
        std::string t0;
        return cut(textOf(a[0], t0), 0, count(a[1]), true);
    };
    t["mid"] = mid;
    t["instr"] = instr;
    t["instrrev"] = instrRev;
    t["replace"] = replace;
    t["split"] = split;
    t["join"] = join;
    t["filter"] = filter;
    t["trim"] = [](Interp&, Args& a) { return trimmed(a, true, true); };
    t["ltrim"] = [](Interp&, Args& a) { return trimmed(a, true, false); };
    t["rtrim"] = [](Interp&, Args& a) { return trimmed(a, false, true); };
    t["ucase"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        if (a[0].isNull())
            return a[0];
        std::string t0;
        return Variant::string(text::upper(textOf(a[0], t0)));
    };
    t["lcase"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        std::string t0;
        return a[0].isNull() ? a[0] : Variant::string(text::lower(textOf(a[0], t0)));
    };
    t["space"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        // A negative count raises 5. The length limit and allocation are checked before the string
        // is built.
        const int64_t n = count(a[0]);
        checkStringLength(size_t(n));
        noteAllocation(size_t(n));
        return Variant::string(std::string(size_t(n), ' '));
    };
    t["string"] = [](Interp&, Args& a) {
        arity(a, 2, 2);
        if (a[0].isNull())
            return a[0];
        // The count is checked before the character, so String(-1, Null) raises 5 rather than
        // returning Null.
        const int64_t n = count(a[0]);
        checkStringLength(size_t(n));
        noteAllocation(size_t(n));
        if (a[1].isNull())
            return a[1];
        // A numeric character keeps only its low 8 bits before ANSI mapping, so 321 acts like 65.
        const char16_t c = a[1].isString() ? firstUnit(a[1]) : text::fromAnsi(int(a[1].toLong() & 0xFF));
        return repeated(n, c);
    };
    t["strreverse"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        if (a[0].isNull())
            raise(94);
        std::string s = a[0].toString();
        // ASCII text is reversed byte by byte; other text is reversed by UTF-16 units.
        if (text::isAscii(s)) {
            std::reverse(s.begin(), s.end());
            return Variant::string(s);
        }
        std::u16string u = text::toUnits(s);
        std::reverse(u.begin(), u.end());
        return Variant::string(text::fromUnits(u));
    };
    t["strcomp"] = [](Interp&, Args& a) {
        arity(a, 2, 3);
        if (a[0].isNull() || a[1].isNull())
            return Variant::null();
        const bool text = textCompare(a, 2);
        std::string t0, t1;
        const std::string &x = textOf(a[0], t0), &y = textOf(a[1], t1);
        // Plain comparison orders by bytes. Text comparison lower-cases both strings first.
        int c = text ? text::lower(x).compare(text::lower(y)) : x.compare(y);
        if (c == 0) // the same whole units: a last half unit decides
            c = int((halfUnit(a[0]) ? a[0].i : 0) - (halfUnit(a[1]) ? a[1].i : 0));
        return makeInteger(c < 0 ? -1 : c > 0 ? 1 : 0);
    };
    t["asc"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        if (a[0].isNull())
            raise(94);
        const int code = text::ansiCode(firstUnit(a[0]));
        // A unit with no ANSI code gives '?' (63).
        return makeInteger(code < 0 ? '?' : code);
    };
    t["ascw"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        if (a[0].isNull())
            raise(94);
        // The int16_t cast makes units above 0x7FFF negative: U+FFFF gives -1.
        return makeInteger(int16_t(firstUnit(a[0])));
    };
    t["chr"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        const int64_t c = a[0].toLong();
        if (c < 0 || c > 255)
            raise(5);
        return repeated(1, text::fromAnsi(int(c)));
    };
    t["chrw"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        int64_t c = a[0].toLong();
        if (c < -32768 || c > 65535)
            raise(5);
        // Negative codes wrap into 16 bits: -1 gives U+FFFF.
        if (c < 0)
            c += 65536;
        return repeated(1, char16_t(c));
    };
}

} // namespace vbscript
