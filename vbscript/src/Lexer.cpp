// The tokenizer.

#include "vbscript/src/Lexer.h"

#include "vbscript/src/DateTime.h"
#include "vbscript/src/Locale.h"
#include "vbscript/src/Values.h"

#include <cctype>
#include <cmath>

namespace vbscript {

namespace {

[[noreturn]] void fail(int number, int line, int col)
{
    ScriptError e(number, errorDescription(number));
    e.line = line;
    e.column = col;
    throw e;
}

bool nameStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || (static_cast<unsigned char>(c) >= 0x80);
}

bool nameChar(char c)
{
    return nameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '_';
}

std::string lowered(std::string_view s)
{
    std::string l(s);
    for (char& c : l)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return l;
}

// The length of a &H or &O number at p (with its & suffix), or 0 when the
// '&' there is the operator: no digits follow, or a name goes on after them
// ("x" &hi, "x" &hello).
size_t radixLiteral(std::string_view src, size_t p)
{
    if (src[p] != '&' || p + 1 >= src.size())
        return 0;
    const char r = char(std::toupper(static_cast<unsigned char>(src[p + 1])));
    if (r != 'H' && r != 'O')
        return 0;
    size_t q = p + 2;
    auto digit = [&](char c) {
        return r == 'H' ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : c >= '0' && c <= '7';
    };
    while (q < src.size() && digit(src[q]))
        ++q;
    if (q == p + 2)
        return 0;
    if (q < src.size() && src[q] == '&')
        return q + 1 - p;
    if (q < src.size() && nameChar(src[q]))
        return 0;
    return q - p;
}

} // namespace

std::vector<Token> tokenize(std::string_view src)
{
    // Number and date literals are read the same whatever the locale.
    const LocaleScope invariant(&defaultLocale());
    std::vector<Token> out;
    size_t p = 0;
    int line = 1;
    size_t lineStart = 0;
    bool space = false;
    bool continued = false; // after a line continuation: a '.' there goes on the expression before it
    auto push = [&](Token t) {
        t.spaceBefore = space && !(continued && t.punct("."));
        space = false;
        continued = false;
        out.push_back(std::move(t));
    };
    // One statement end for a run of them; text "\n" when a line ends there.
    auto eos = [&](int col, bool newline) {
        if (!out.empty() && out.back().kind == Tok::Eos) {
            if (newline)
                out.back().text = "\n";
            return;
        }
        if (!out.empty()) {
            Token t;
            t.kind = Tok::Eos;
            t.text = newline ? "\n" : ":";
            t.line = line;
            t.col = col;
            out.push_back(t);
        }
    };
    while (p < src.size()) {
        const char c = src[p];
        const int col = int(p - lineStart) + 1;
        if (c == ' ' || c == '\t' || c == '\r') {
            ++p;
            space = true;
            continue;
        }
        if (c == '\n' || c == ':') {
            eos(col, c == '\n');
            ++p;
            if (c == '\n') {
                ++line;
                lineStart = p;
            }
            continue;
        }
        if (c == '\'') {
            while (p < src.size() && src[p] != '\n')
                ++p;
            continue;
        }
        if (c == '_' && (p + 1 == src.size() || std::isspace(static_cast<unsigned char>(src[p + 1])))) {
            size_t q = p + 1;
            while (q < src.size() && (src[q] == ' ' || src[q] == '\t' || src[q] == '\r'))
                ++q;
            if (q < src.size() && src[q] == '\n') { // line continuation
                p = q + 1;
                ++line;
                lineStart = p;
                space = true;
                continued = true;
                continue;
            }
        }
        Token t;
        t.line = line;
        t.col = col;
        if (nameStart(c) || c == '[') {
            size_t start = p;
            if (c == '[') {
                ++start;
                while (p < src.size() && src[p] != ']' && src[p] != '\n')
                    ++p;
                if (p == src.size() || src[p] != ']')
                    fail(1002, line, col);
                t.text = std::string(src.substr(start, p - start));
                t.bracketed = true;
                ++p;
            } else {
                while (p < src.size() && nameChar(src[p]))
                    ++p;
                t.text = std::string(src.substr(start, p - start));
            }
            if (t.text.size() > 255)
                fail(1030, line, col);
            t.lower = lowered(t.text);
            if (t.lower == "rem" && c != '[') {
                while (p < src.size() && src[p] != '\n')
                    ++p;
                continue;
            }
            t.kind = Tok::Name;
            push(std::move(t));
            continue;
        }
        const bool afterValue =
            !out.empty() && !space &&
            (out.back().kind == Tok::Name || out.back().kind == Tok::Literal || out.back().punct(")"));
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && p + 1 < src.size() && std::isdigit(static_cast<unsigned char>(src[p + 1])) && !afterValue)) {
            const size_t start = p;
            bool real = false;
            while (p < src.size() && std::isdigit(static_cast<unsigned char>(src[p])))
                ++p;
            if (p < src.size() && src[p] == '.') {
                real = true;
                ++p;
                while (p < src.size() && std::isdigit(static_cast<unsigned char>(src[p])))
                    ++p;
            }
            if (p < src.size() && (src[p] == 'e' || src[p] == 'E')) {
                size_t q = p + 1;
                if (q < src.size() && (src[q] == '+' || src[q] == '-'))
                    ++q;
                if (q < src.size() && std::isdigit(static_cast<unsigned char>(src[q]))) {
                    real = true;
                    p = q;
                    while (p < src.size() && std::isdigit(static_cast<unsigned char>(src[p])))
                        ++p;
                }
            }
            if (p < src.size() && nameChar(src[p]))
                fail(1025, line, int(p - lineStart) + 1);
            double v = 0;
            parseNumber(src.substr(start, p - start), v);
            if (!std::isfinite(v))
                fail(1031, line, col);
            t.kind = Tok::Literal;
            t.value = !real && v <= 2147483647.0 ? Variant::integer(int64_t(v)) : Variant::number(v);
            push(std::move(t));
            continue;
        }
        if (const size_t width = radixLiteral(src, p)) {
            const bool hex = std::toupper(src[p + 1]) == 'H';
            const bool longSuffix = src[p + width - 1] == '&';
            std::string_view digits = src.substr(p + 2, width - 2 - (longSuffix ? 1 : 0));
            uint64_t v = 0;
            for (const char d : digits) {
                v = v * (hex ? 16 : 8) +
                    uint64_t(std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : std::toupper(d) - 'A' + 10);
                if (v > 0xFFFFFFFFu)
                    fail(1002, line, col); // more digits than a Long holds
            }
            p += width;
            // The bits of an Integer when they fit 16 and no suffix asks for a Long, else of a Long.
            t.kind = Tok::Literal;
            if (!longSuffix && v <= 0xFFFF)
                t.value = makeInteger(int16_t(uint16_t(v)));
            else
                t.value = makeLong(int32_t(uint32_t(v)));
            push(std::move(t));
            continue;
        }
        if (c == '"') {
            ++p;
            std::string s;
            for (;;) {
                if (p >= src.size() || src[p] == '\n')
                    fail(1033, line, col);
                if (src[p] == '"') {
                    if (p + 1 < src.size() && src[p + 1] == '"') {
                        s += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += src[p++];
            }
            t.kind = Tok::Literal;
            t.value = Variant::string(std::move(s));
            push(std::move(t));
            continue;
        }
        if (c == '#') {
            const size_t end = src.find('#', p + 1);
            const size_t nl = src.find('\n', p + 1);
            double serial = 0;
            if (end == std::string_view::npos || (nl != std::string_view::npos && nl < end) ||
                !dates::parse(std::string(src.substr(p + 1, end - p - 1)), serial))
                fail(1002, line, col);
            p = end + 1;
            t.kind = Tok::Literal;
            t.value = Variant::date(serial);
            push(std::move(t));
            continue;
        }
        static const char* const twoChar[] = {"<=", ">=", "<>", "=<", "=>", "><"};
        size_t width = 1;
        for (const char* op : twoChar)
            if (src.substr(p, 2) == op)
                width = 2;
        if (width == 1 && std::string_view("+-*/\\^&=<>(),.").find(c) == std::string_view::npos)
            fail(1032, line, col);
        std::string text(src.substr(p, width));
        if (text == "=<")
            text = "<=";
        else if (text == "=>")
            text = ">=";
        else if (text == "><")
            text = "<>";
        t.kind = Tok::Punct;
        t.text = std::move(text);
        p += width;
        push(std::move(t));
    }
    eos(int(p - lineStart) + 1, true);
    Token end;
    end.kind = Tok::End;
    end.line = line;
    end.col = int(p - lineStart) + 1;
    out.push_back(end);
    return out;
}

} // namespace vbscript
