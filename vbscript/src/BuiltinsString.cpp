// String functions: Len, Left, Mid, InStr, Replace, Split, Join, Trim, ...

#include "Builtins.h"

#include <algorithm>
#include <cctype>

namespace vbscript {

namespace {

std::string lowered(const std::string& s)
{
    return lowerCase(s);
}

// Position (0-based) of what in s from start, or npos; text comparison ignores case.
size_t findIn(const std::string& s, const std::string& what, size_t start, bool text)
{
    if (!text)
        return s.find(what, start);
    return lowered(s).find(lowered(what), start);
}

size_t findLast(const std::string& s, const std::string& what, size_t start, bool text)
{
    if (!text)
        return s.rfind(what, start);
    return lowered(s).rfind(lowered(what), start);
}

int64_t count(const Variant& v)
{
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
        return a[0];
    const std::string s = a[0].toString(), find = a[1].toString(), with = a[2].toString();
    const int64_t start = optLong(a, 3, 1);
    int64_t limit = optLong(a, 4, -1);
    const bool text = textCompare(a, 5);
    if (start < 1 || limit < -1)
        raise(5);
    if (size_t(start) > s.size() + 1)
        return Variant::string("");
    // The result starts at `start`, as the language returns it.
    std::string out;
    size_t p = size_t(start - 1);
    if (find.empty())
        return Variant::string(s.substr(p));
    while (limit != 0) {
        const size_t hit = findIn(s, find, p, text);
        if (hit == std::string::npos)
            break;
        out.append(s, p, hit - p);
        out += with;
        p = hit + find.size();
        if (limit > 0)
            --limit;
    }
    out.append(s, p, std::string::npos);
    return Variant::string(std::move(out));
}

Variant split(Interp&, Args& a)
{
    arity(a, 1, 4);
    const std::string s = a[0].toString();
    const std::string delim = a.size() > 1 && !a[1].isEmpty() ? a[1].toString() : " ";
    int64_t limit = optLong(a, 2, -1);
    const bool text = textCompare(a, 3);
    std::vector<Variant> parts;
    if (s.empty())
        return Variant::array({});
    if (delim.empty())
        return Variant::array({Variant::string(s)});
    size_t p = 0;
    while (limit < 0 || int64_t(parts.size()) + 1 < limit) {
        const size_t hit = findIn(s, delim, p, text);
        if (hit == std::string::npos)
            break;
        parts.push_back(Variant::string(s.substr(p, hit - p)));
        p = hit + delim.size();
    }
    if (limit != 0)
        parts.push_back(Variant::string(s.substr(p)));
    return Variant::array(std::move(parts));
}

Variant join(Interp&, Args& a)
{
    arity(a, 1, 2);
    if (!a[0].isArray() || a[0].a->dims() != 1)
        raise(13);
    const std::string delim = a.size() > 1 ? a[1].toString() : " ";
    std::string out;
    bool first = true;
    for (const Variant& v : a[0].a->items) {
        if (!first)
            out += delim;
        first = false;
        out += v.isNull() ? std::string() : v.toString();
    }
    return Variant::string(std::move(out));
}

Variant instr(Interp&, Args& a)
{
    arity(a, 2, 4);
    // InStr([start, ]string1, string2[, compare])
    size_t base = 0;
    int64_t start = 1;
    if (a.size() >= 3) {
        if (a[0].isNull())
            raise(94);
        start = a[0].toLong();
        if (start < 1)
            raise(5);
        base = 1;
    }
    const bool text = a.size() == 4 ? textCompare(a, 3) : false;
    if (a[base].isNull() || a[base + 1].isNull())
        return Variant::null();
    const std::string s = a[base].toString(), what = a[base + 1].toString();
    if (size_t(start) > s.size())
        return makeLong(0);
    if (what.empty())
        return makeLong(start);
    const size_t hit = findIn(s, what, size_t(start - 1), text);
    return makeLong(hit == std::string::npos ? 0 : int64_t(hit) + 1);
}

Variant instrRev(Interp&, Args& a)
{
    arity(a, 2, 4);
    if (a[0].isNull() || a[1].isNull())
        return Variant::null();
    const std::string s = a[0].toString(), what = a[1].toString();
    const int64_t start = optLong(a, 2, -1);
    const bool text = textCompare(a, 3);
    if (start == 0 || start < -1)
        raise(5);
    if (start > int64_t(s.size()))
        return makeLong(0);
    const size_t last = start == -1 ? s.size() : size_t(start);
    if (what.empty())
        return makeLong(int64_t(last));
    if (what.size() > last)
        return makeLong(0);
    const size_t hit = findLast(s, what, last - what.size(), text);
    return makeLong(hit == std::string::npos ? 0 : int64_t(hit) + 1);
}

Variant mid(Interp&, Args& a)
{
    arity(a, 2, 3);
    if (a[0].isNull())
        return a[0];
    const std::string s = a[0].toString();
    const int64_t start = a[1].toLong();
    if (start < 1)
        raise(5);
    const int64_t len = a.size() > 2 ? count(a[2]) : int64_t(s.size());
    if (size_t(start) > s.size())
        return Variant::string("");
    return Variant::string(s.substr(size_t(start - 1), size_t(len)));
}

Variant filter(Interp&, Args& a)
{
    arity(a, 2, 4);
    if (!a[0].isArray() || a[0].a->dims() != 1)
        raise(13);
    const std::string what = a[1].toString();
    const bool include = a.size() > 2 && !a[2].isEmpty() ? a[2].toBool() : true;
    const bool text = textCompare(a, 3);
    std::vector<Variant> out;
    for (const Variant& v : a[0].a->items) {
        const bool hit = findIn(v.toString(), what, 0, text) != std::string::npos;
        if (hit == include)
            out.push_back(Variant::string(v.toString()));
    }
    return Variant::array(std::move(out));
}

} // namespace

void addStringBuiltins(BuiltinTable& t)
{
    t["len"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        return a[0].isNull() ? a[0] : makeLong(int64_t(a[0].toString().size()));
    };
    t["left"] = [](Interp&, Args& a) {
        arity(a, 2, 2);
        return a[0].isNull() ? a[0] : Variant::string(a[0].toString().substr(0, size_t(count(a[1]))));
    };
    t["right"] = [](Interp&, Args& a) {
        arity(a, 2, 2);
        if (a[0].isNull())
            return a[0];
        const std::string s = a[0].toString();
        const size_t n = std::min(size_t(count(a[1])), s.size());
        return Variant::string(s.substr(s.size() - n));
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
        std::string s = a[0].toString();
        for (char& c : s)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return Variant::string(s);
    };
    t["lcase"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        return a[0].isNull() ? a[0] : Variant::string(lowerCase(a[0].toString()));
    };
    t["space"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        const int64_t n = count(a[0]);
        if (n > 100000000)
            raise(14);
        return Variant::string(std::string(size_t(n), ' '));
    };
    t["string"] = [](Interp&, Args& a) {
        arity(a, 2, 2);
        const int64_t n = count(a[0]);
        if (n > 100000000)
            raise(14);
        if (a[1].isNull())
            return a[1];
        char c;
        if (a[1].isString()) {
            if (a[1].s.empty())
                raise(5);
            c = a[1].s[0];
        } else
            c = char(a[1].toLong() & 0xFF);
        return Variant::string(std::string(size_t(n), c));
    };
    t["strreverse"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        std::string s = a[0].toString();
        std::reverse(s.begin(), s.end());
        return Variant::string(s);
    };
    t["strcomp"] = [](Interp&, Args& a) {
        arity(a, 2, 3);
        if (a[0].isNull() || a[1].isNull())
            return Variant::null();
        const bool text = textCompare(a, 2);
        std::string x = a[0].toString(), y = a[1].toString();
        if (text)
            x = lowerCase(x), y = lowerCase(y);
        const int c = x.compare(y);
        return makeInteger(c < 0 ? -1 : c > 0 ? 1 : 0);
    };
    t["asc"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        const std::string s = a[0].toString();
        if (s.empty())
            raise(5);
        return makeInteger(static_cast<unsigned char>(s[0]));
    };
    t["ascw"] = t["asc"];
    t["chr"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        const int64_t c = a[0].toLong();
        if (c < 0 || c > 255)
            raise(5);
        return Variant::string(std::string(1, char(c)));
    };
    t["chrw"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        int64_t c = a[0].toLong();
        if (c < -32768 || c > 65535)
            raise(5);
        if (c < 0)
            c += 65536;
        std::string s; // UTF-8, as script strings are held
        if (c < 0x80)
            s += char(c);
        else if (c < 0x800) {
            s += char(0xC0 | (c >> 6));
            s += char(0x80 | (c & 0x3F));
        } else {
            s += char(0xE0 | (c >> 12));
            s += char(0x80 | ((c >> 6) & 0x3F));
            s += char(0x80 | (c & 0x3F));
        }
        return Variant::string(s);
    };
}

} // namespace vbscript
