// Variant construction, subtypes and conversions.

#include "vbscript/src/Arithmetic.h"
#include "vbscript/src/Values.h"

#include "vbscript/src/DateTime.h"
#include "vbscript/src/Locale.h"
#include "vbscript/src/Text.h"

#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace vbscript {

const std::string Variant::emptyString_;
const std::shared_ptr<Object> Variant::nullObject_;
const std::shared_ptr<Array> Variant::nullArray_;

void checkStringLength(size_t bytes)
{
    if (bytes > kMaxStringBytes)
        raise(14);
}

Variant Variant::null()
{
    Variant v;
    v.type = VarType::Null;
    return v;
}

Variant Variant::boolean(bool b)
{
    Variant v;
    v.type = VarType::Boolean;
    // True is held as -1 (all bits set) and False as 0; toLong hands this i back unchanged, so a
    // Boolean converts to -1 or 0.
    v.i = b ? -1 : 0;
    return v;
}

Variant Variant::integer(int64_t n)
{
    return makeInteger(n);
}

Variant Variant::longValue(int64_t n)
{
    return makeLong(n);
}

Variant Variant::number(double d)
{
    Variant v;
    v.type = VarType::Double;
    v.d = d;
    return v;
}

Variant Variant::date(double d)
{
    Variant v;
    v.type = VarType::Date;
    v.d = d;
    return v;
}

Variant Variant::string(std::string s)
{
    Variant v;
    v.type = VarType::String;
    v.ownStr() = std::move(s);
    return v;
}

Variant Variant::object(std::shared_ptr<Object> o)
{
    Variant v;
    v.type = VarType::Object;
    v.ownObj() = std::move(o);
    return v;
}

Variant Variant::array(std::vector<Variant> items)
{
    // The memory note comes before the array is built, so a limit that raises leaves no half-made
    // Variant behind.
    noteAllocation(items.size() * sizeof(Variant));
    Variant v;
    v.type = VarType::Array;
    Array& a = *(v.ownArr() = std::make_shared<Array>());
    a.lower = {0};
    // One dimension with bounds 0 to size-1; an empty vector gives upper -1, i.e. an array with no
    // elements.
    a.upper = {int(items.size()) - 1};
    a.items() = std::move(items);
    return v;
}

// Replaces the Variant items with n zeroed number cells; the bounds must already be set, since
// flat_ and lower0_ are derived from them.
void Array::makeNumbers(size_t n)
{
    noteAllocation(n * sizeof(ArrayNumber));
    items_.clear();
    numberItems_.assign(n, ArrayNumber());
    numbers_ = true;
    // flat_ holds only for a single dimension whose bound count is n, e.g. lower 1, upper 10, n 10
    // gives flat_ with lower0_ 1; the int64 cast keeps upper - lower + 1 from overflowing int.
    flat_ = lower.size() == 1 && upper.size() == 1 && size_t(int64_t(upper[0]) - lower[0] + 1) == n;
    lower0_ = flat_ ? lower[0] : 0;
}

void Array::resize(size_t n)
{
    // Only growth is noted; shrinking frees memory and is not counted.
    if (numbers_) {
        if (n > numberItems_.size())
            noteAllocation((n - numberItems_.size()) * sizeof(ArrayNumber));
        numberItems_.resize(n);
        flat_ = lower.size() == 1 && upper.size() == 1 && size_t(int64_t(upper[0]) - lower[0] + 1) == n;
        lower0_ = flat_ ? lower[0] : 0;
        return;
    }
    if (n > items_.size())
        noteAllocation((n - items_.size()) * sizeof(Variant));
    items_.resize(n);
}

// Turns number cells back into Variants, one per cell, and drops the number storage for good, so
// numbers() is false afterwards.
void Array::spill() const
{
    noteAllocation(numberItems_.size() * sizeof(Variant));
    items_.resize(numberItems_.size());
    for (size_t k = 0; k < numberItems_.size(); ++k)
        items_[k] = numberItems_[k].value();
    numberItems_.clear();
    numberItems_.shrink_to_fit();
    numbers_ = flat_ = false;
}

Variant makeInteger(int64_t n)
{
    Variant v;
    arith::setWhole(v, n, true);
    return v;
}

Variant makeLong(int64_t n)
{
    Variant v;
    arith::setWhole(v, n, false);
    return v;
}

Variant currency(double value)
{
    // Currency is held scaled by 10000 and rounded to nearest, e.g. 1.23456 gives 12345.6, stored
    // as 12346.
    const double scaled = std::nearbyint(value * 10000.0);
    // The bound stays under the int64 range; a NaN also fails this test, so it raises 6 as well.
    if (!(std::fabs(scaled) < 9.2e18))
        raise(6);
    Variant v;
    v.type = VarType::Currency;
    v.i = int64_t(scaled);
    return v;
}

bool Variant::isNumeric() const
{
    switch (type) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Date:
    case VarType::Boolean:
    case VarType::Byte:
        return true;
    default:
        return false;
    }
}

int64_t roundEven(double value)
{
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    return int64_t(std::nearbyint(value)); // the default rounding mode is to nearest, ties to even
}

bool parseNumber(std::string_view text, double& value)
{
    size_t p = 0, n = text.size();
    while (p < n && std::isspace(static_cast<unsigned char>(text[p])))
        ++p;
    while (n > p && std::isspace(static_cast<unsigned char>(text[n - 1])))
        --n;
    if (p == n)
        return false;
    // Hex or octal text needs at least one digit and at most 16, so the value fits in uint64.
    if (text[p] == '&' && p + 1 < n) {
        const char kind = char(std::toupper(static_cast<unsigned char>(text[p + 1])));
        const int base = kind == 'H' ? 16 : kind == 'O' ? 8 : 0;
        if (!base || p + 2 == n || n - p - 2 > 16)
            return false;
        uint64_t v = 0;
        for (size_t i = p + 2; i < n; ++i) {
            // Any character that is not a digit of base 16 gets 99, which every base rejects;
            // octal rejects 8 and 9 the same way.
            const int digit = std::isdigit(static_cast<unsigned char>(text[i]))    ? text[i] - '0'
                              : std::isxdigit(static_cast<unsigned char>(text[i])) ? std::toupper(text[i]) - 'A' + 10
                                                                                   : 99;
            if (digit >= base)
                return false;
            v = v * uint64_t(base) + uint64_t(digit);
        }
        // Values that fit 16 bits are read as signed 16-bit and those that fit 32 bits as signed
        // 32-bit: "&HFFFF" is -1 and "&H8000" is -32768.
        value = v <= 0xFFFF ? double(int16_t(v)) : v <= 0xFFFFFFFFu ? double(int32_t(v)) : double(v);
        return true;
    }
    // The locale's group separators go, its decimal separator is the point;
    // a space-like group separator stands for any of the spaces.
    const LocaleFormats& loc = locale();
    const std::string_view decimal = loc.decimal, group = loc.group;
    const bool spaced = group == "\xc2\xa0" || group == "\xe2\x80\xaf";
    std::string clean;
    clean.reserve(n - p);
    // With the US English separators, "1,000.5" loses its comma and keeps its point, giving
    // "1000.5". With the German ones, "1.000,5" loses its point (the group) and its comma becomes
    // '.'. A '.' that is neither separator becomes '?', which the checks below reject.
    if (group.size() == 1 && decimal.size() == 1) { // one byte each: US English, German, ...
        const char g = group[0], point = decimal[0];
        for (size_t i = p; i < n; ++i) {
            const char c = text[i];
            if (c != g) // a point that is no decimal separator makes no number
                clean += c == point ? '.' : c == '.' ? '?' : c;
        }
    } else {
        for (size_t i = p; i < n;) {
            const std::string_view rest = text.substr(i, n - i);
            if (rest.starts_with(group)) {
                i += group.size();
            } else if (rest.starts_with(decimal)) {
                clean += '.';
                i += decimal.size();
            } else if (spaced && (rest[0] == ' ' || rest.starts_with("\xc2\xa0") || rest.starts_with("\xe2\x80\xaf"))) {
                // Skips the byte length of whichever space form matched: 1 for a space, 2 for
                // U+00A0, 3 for U+202F.
                i += rest[0] == ' ' ? 1 : rest[0] == '\xc2' ? 2 : 3;
            } else {
                clean += text[i] == '.' ? '?' : text[i];
                ++i;
            }
        }
    }
    // The cleaned text must be sign, digits, optional point, digits, optional exponent before
    // strtod sees it, so forms strtod would take ("inf", "nan", "0x1p3") are refused. ".5" and
    // "5." pass, "." alone does not.
    bool digits = false;
    size_t i = 0;
    if (i < clean.size() && (clean[i] == '+' || clean[i] == '-'))
        ++i;
    while (i < clean.size() && std::isdigit(static_cast<unsigned char>(clean[i])))
        ++i, digits = true;
    if (i < clean.size() && clean[i] == '.')
        ++i;
    while (i < clean.size() && std::isdigit(static_cast<unsigned char>(clean[i])))
        ++i, digits = true;
    if (!digits)
        return false;
    if (i < clean.size() && (clean[i] == 'e' || clean[i] == 'E')) {
        ++i;
        if (i < clean.size() && (clean[i] == '+' || clean[i] == '-'))
            ++i;
        // An exponent needs a digit: "1e" and "1e+" are not numbers.
        if (i == clean.size() || !std::isdigit(static_cast<unsigned char>(clean[i])))
            return false;
        while (i < clean.size() && std::isdigit(static_cast<unsigned char>(clean[i])))
            ++i;
    }
    if (i != clean.size())
        return false;
    value = std::strtod(clean.c_str(), nullptr);
    // Overflow such as "1e400" gives infinity and is refused.
    return std::isfinite(value);
}

std::string bytesOf(const Variant& v)
{
    std::string b;
    if (v.isArray()) { // a Byte array (responseBody, Stream.Read): its bytes
        const Array& array = *v.arr();
        // Only a one-dimensional Byte array held as Variants whose items are all Byte gives its
        // bytes; anything else raises 13.
        if (!array.bytes || array.dims() != 1 || array.numbers())
            raise(13);
        const std::vector<Variant>& items = array.items();
        b.reserve(items.size());
        for (const Variant& item : items) {
            if (item.type != VarType::Byte)
                raise(13);
            b += char(item.i);
        }
        return b;
    }
    std::string t0;
    const std::u16string u = text::toUnits(textOf(v, t0));
    b.reserve(u.size() * 2 + 1);
    // Low byte first: "A" gives 0x41 0x00.
    for (const char16_t c : u) {
        b += char(c & 0xFF);
        b += char(c >> 8);
    }
    // A half unit adds its last byte after the whole units.
    if (halfUnit(v))
        b += char(v.i & 0xFF);
    return b;
}

Variant fromBytes(std::string_view b)
{
    std::u16string u;
    u.reserve(b.size() / 2);
    // Pairs become units; with three bytes 41 00 42, the string is "A" and i is 0x142.
    for (size_t i = 0; i + 1 < b.size(); i += 2)
        u += char16_t(static_cast<unsigned char>(b[i]) | static_cast<unsigned char>(b[i + 1]) << 8);
    Variant v = Variant::string(text::fromUnits(u));
    if (b.size() % 2)
        v.i = 0x100 | static_cast<unsigned char>(b.back());
    return v;
}

std::string formatNumber(double value, int digits)
{
    // Zero, including -0.0, is written "0" and never "-0".
    if (value == 0)
        return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*G", digits, value);
    std::string s = buf;
    // "1.5E-07" as the language writes it; %G already drops trailing zeros.
    const size_t e = s.find('E');
    if (e != std::string::npos) {
        size_t digitsStart = e + 2;
        // Strips leading exponent zeros after the 'E' and its sign but keeps two digits: "1E+020"
        // becomes "1E+20", "1E-05" stays.
        while (digitsStart + 2 < s.size() && s[digitsStart] == '0')
            s.erase(digitsStart, 1);
    }
    return s;
}

std::string formatCurrency(int64_t scaled)
{
    // The magnitude is taken in unsigned arithmetic so the most negative value negates without
    // overflow.
    const uint64_t magnitude = scaled < 0 ? 0 - uint64_t(scaled) : uint64_t(scaled);
    std::string s = (scaled < 0 ? "-" : "") + std::to_string(magnitude / 10000);
    // Adding 10000 and dropping the leading '1' pads the fraction to four digits: 12345 gives "1"
    // and "2345", so "1.2345". For 15000, "5000" trims to "5", giving "1.5". For -5 the result is
    // "-0.0005".
    std::string frac = std::to_string(magnitude % 10000 + 10000).substr(1);
    while (!frac.empty() && frac.back() == '0')
        frac.pop_back();
    return frac.empty() ? s : s + "." + frac;
}

Variant valueOf(const Variant& v)
{
    if (v.type != VarType::Object)
        return v;
    // Nothing raises 91.
    if (!v.obj())
        raise(91);
    Args none;
    Variant result;
    // The default member is called by the empty name with no arguments. A missing one, or one that
    // gives back an object, raises 438.
    if (!v.obj()->call("", none, result))
        raise(438);
    if (result.type == VarType::Object)
        raise(438);
    return result;
}

Variant numeric(const Variant& v)
{
    switch (v.type) {
    case VarType::Empty:
        return makeInteger(0);
    case VarType::String: {
        double d;
        // Only numeric text is accepted here, not dates; it always becomes a Double.
        if (!parseNumber(v.str(), d))
            raise(13);
        return Variant::number(d);
    }
    case VarType::Object:
        return numeric(valueOf(v));
    case VarType::Array:
    case VarType::Error:
        raise(13);
    // Null, Boolean, Date and the numeric types pass through unchanged.
    default:
        return v;
    }
}

void appendText(std::string& out, const Variant& v)
{
    switch (v.type) {
    case VarType::Empty:
    case VarType::Null:
        return;
    case VarType::String:
        // The length is checked before appending, so a raise leaves out unchanged.
        checkStringLength(out.size() + v.str().size());
        noteAllocation(v.str().size());
        out += v.str();
        return;
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte: {
        // 24 bytes hold any int64 in decimal: up to 19 digits plus a sign.
        char buf[24];
        const auto end = std::to_chars(buf, buf + sizeof buf, v.i).ptr;
        checkStringLength(out.size() + size_t(end - buf));
        out.append(buf, end);
        return;
    }
    default: {
        const std::string text = v.toString();
        checkStringLength(out.size() + text.size());
        noteAllocation(text.size());
        out += text;
    }
    }
}

std::string Variant::toString() const
{
    switch (type) {
    case VarType::Empty:
        return {};
    case VarType::Null:
        raise(94);
    case VarType::Boolean:
        return i ? "True" : "False";
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte:
        return std::to_string(i);
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency: {
        // Single keeps 7 significant digits and Double 15. The decimal point is localized
        // afterwards, and parseNumber maps it back.
        std::string text = type == VarType::Currency ? formatCurrency(i) : formatNumber(d, type == VarType::Single ? 7 : 15);
        localizeDecimal(text);
        return text;
    }
    case VarType::Date:
        return dates::format(d);
    case VarType::String:
        return str();
    case VarType::Object:
        return valueOf(*this).toString();
    default:
        raise(13);
    }
}

double Variant::toDouble() const
{
    switch (type) {
    case VarType::Empty:
        return 0;
    case VarType::Null:
        raise(94);
    case VarType::Boolean:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte:
        return double(i);
    case VarType::Currency:
        return double(i) / 10000.0;
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
        return d;
    case VarType::String: {
        double v;
        // Numeric text is tried before date text.
        if (parseNumber(str(), v))
            return v;
        if (dates::parse(str(), v))
            return v;
        raise(13);
    }
    case VarType::Object:
        return valueOf(*this).toDouble();
    default:
        raise(13);
    }
}

int64_t Variant::toLong() const
{
    // Whole types and Boolean return i without a range check.
    if (type == VarType::Integer || type == VarType::Long || type == VarType::Byte || type == VarType::Boolean)
        return i;
    const double v = toDouble();
    // The range is the values that round into Long: -2147483648.5 rounds to even -2147483648,
    // while 2147483647.5 would round to 2147483648 and so raises 6.
    if (!(v >= -2147483648.5 && v < 2147483647.5))
        raise(6);
    return roundEven(v);
}

bool Variant::toBool() const
{
    switch (type) {
    case VarType::Empty:
        return false;
    case VarType::Null:
        raise(94);
    case VarType::String: {
        // Before falling back to numeric text, the words true and false are tested in the way
        // sameName matches them.
        if (sameName(str(), "true"))
            return true;
        if (sameName(str(), "false"))
            return false;
        double v;
        if (!parseNumber(str(), v))
            raise(13);
        return v != 0;
    }
    default:
        return toDouble() != 0;
    }
}

const char* typeName(VarType type)
{
    switch (type) {
    case VarType::Empty:
        return "Empty";
    case VarType::Null:
        return "Null";
    case VarType::Integer:
        return "Integer";
    case VarType::Long:
        return "Long";
    case VarType::Single:
        return "Single";
    case VarType::Double:
        return "Double";
    case VarType::Currency:
        return "Currency";
    case VarType::Date:
        return "Date";
    case VarType::String:
        return "String";
    case VarType::Object:
        return "Object";
    case VarType::Error:
        return "Error";
    case VarType::Boolean:
        return "Boolean";
    case VarType::Byte:
        return "Byte";
    case VarType::Array:
        // An array of any element type is named "Variant()".
        return "Variant()";
    }
    return "Unknown";
}

std::string typeName(const Variant& v)
{
    if (v.type == VarType::Object)
        return v.obj() ? v.obj()->typeName() : "Nothing";
    return typeName(v.type);
}

int varType(const Variant& v)
{
    // The VarType enum's numeric value is the code returned.
    return int(v.type);
}

} // namespace vbscript
