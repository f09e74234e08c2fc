// Math and conversion functions: Abs, Int, Round, Sqr, Rnd, Hex, CInt, CLng, CDbl, CStr, ...

#include "vbscript/src/Builtins.h"

#include "vbscript/src/DateTime.h"

#include <cmath>
#include <cstdio>

namespace vbscript {

namespace {

// Applies f to the number, keeping Null and the integral subtypes.
template <class F> Variant keepType(Args& a, F f)
{
    // Numeric conversion comes first, so numeric strings are accepted, and a Null result is
    // returned as is.
    arity(a, 1, 1);
    const Variant v = numeric(a[0]);
    if (v.isNull())
        return v;
    // Integer, Long and Byte are already whole, so rounding cannot change them. Boolean becomes an
    // Integer holding the same value.
    if (v.type == VarType::Integer || v.type == VarType::Long || v.type == VarType::Byte)
        return v;
    if (v.type == VarType::Boolean)
        return makeInteger(v.i);
    // Currency is rounded through a double and converted back with currency().
    if (v.type == VarType::Currency)
        return currency(f(v.toDouble()));
    // Any other numeric subtype keeps its type; only its double payload is replaced.
    Variant r = v;
    r.d = f(v.d);
    return r;
}

// Numeric conversion followed by a double. Null raises 94 instead of giving 0.
double real(const Variant& v)
{
    const Variant n = numeric(v);
    if (n.isNull())
        raise(94);
    return n.toDouble();
}

// Shared by CInt, CLng and CByte. The first check allows half a unit beyond each bound, so values
// that round into range pass: 32767.4 passes and 32767.5 raises 6. The second check catches values
// that pass the first but round outside the bounds.
Variant ranged(const Variant& v, double lo, double hi, VarType type)
{
    if (v.isNull())
        raise(94);
    const double d = v.isString() ? real(v) : v.toDouble();
    if (!(d >= lo - 0.5 && d < hi + 0.5))
        raise(6);
    Variant r;
    r.type = type;
    r.i = roundEven(d);
    if (r.i < lo || r.i > hi)
        raise(6);
    return r;
}

std::string radix(const Variant& v, int base)
{
    if (v.isNull())
        return {};
    const Variant n = numeric(v);
    int64_t x = n.toLong();
    // Negative values are printed in two's complement. An Integer or Byte of at least -32768 uses
    // 16 bits; anything else uses 32 bits. So -1 as an Integer gives "FFFF", and -1 as a Long
    // gives "FFFFFFFF".
    uint64_t u = x >= 0                                                                   ? uint64_t(x)
                 : x >= -32768 && (n.type == VarType::Integer || n.type == VarType::Byte) ? uint64_t(uint16_t(x))
                                                                                          : uint64_t(uint32_t(x));
    char buf[32];
    std::snprintf(buf, sizeof buf, base == 16 ? "%llX" : "%llo", static_cast<unsigned long long>(u));
    return buf;
}

} // namespace

void addMathBuiltins(BuiltinTable& t)
{
    t["abs"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        const Variant v = numeric(a[0]);
        if (v.isNull())
            return v;
        // Integer, Long and Currency are negated in their own type. Byte cannot be negative.
        // Boolean becomes an Integer holding the negated value. Everything else becomes a Double.
        return v.type == VarType::Integer || v.type == VarType::Long || v.type == VarType::Currency
                   ? (v.i < 0 ? negate(v) : v)
               : v.type == VarType::Byte    ? v
               : v.type == VarType::Boolean ? makeInteger(-v.i)
                                            : Variant::number(std::fabs(v.toDouble()));
    };
    t["sgn"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        const double d = real(a[0]);
        return makeInteger(d > 0 ? 1 : d < 0 ? -1 : 0);
    };
    t["int"] = [](Interp&, Args& a) { return keepType(a, [](double d) { return std::floor(d); }); };
    t["fix"] = [](Interp&, Args& a) { return keepType(a, [](double d) { return std::trunc(d); }); };
    t["round"] = [](Interp&, Args& a) {
        arity(a, 1, 2);
        // Digit counts outside 0..15 raise 5.
        const int64_t digits = optLong(a, 1, 0);
        if (digits < 0 || digits > 15)
            raise(5);
        // The value is copied into a one-argument list because keepType checks for exactly one
        // argument.
        Args one {a[0]};
        return keepType(one, [digits](double d) {
            const double scale = std::pow(10.0, double(digits));
            // nearbyint follows the current floating-point rounding mode. Under the default
            // round-to-nearest-even mode, Round(2.5) gives 2.
            return std::nearbyint(d * scale) / scale;
        });
    };
    t["sqr"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        const double d = real(a[0]);
        if (d < 0)
            raise(5);
        return Variant::number(std::sqrt(d));
    };
    t["exp"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        const double r = std::exp(real(a[0]));
        if (!std::isfinite(r))
            raise(6);
        return Variant::number(r);
    };
    t["log"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        const double d = real(a[0]);
        if (d <= 0)
            raise(5);
        return Variant::number(std::log(d));
    };
    t["sin"] = [](Interp&, Args& a) { return arity(a, 1, 1), Variant::number(std::sin(real(a[0]))); };
    t["cos"] = [](Interp&, Args& a) { return arity(a, 1, 1), Variant::number(std::cos(real(a[0]))); };
    t["tan"] = [](Interp&, Args& a) { return arity(a, 1, 1), Variant::number(std::tan(real(a[0]))); };
    t["atn"] = [](Interp&, Args& a) { return arity(a, 1, 1), Variant::number(std::atan(real(a[0]))); };
    t["randomize"] = [](Interp& in, Args& a) {
        arity(a, 0, 1);
        // With no argument, the seed is the current date serial in seconds. With an argument, it
        // is the value times 1000, truncated.
        in.random.seed(a.empty() ? unsigned(dates::now() * 86400.0) : unsigned(int64_t(real(a[0]) * 1000)));
        return Variant();
    };
    t["rnd"] = [](Interp& in, Args& a) {
        arity(a, 0, 1);
        // With no argument, Rnd behaves as if given 1. Any nonzero value draws a new number; zero
        // repeats the last one. Values are stored as float, so results have single precision.
        const double n = a.empty() ? 1 : real(a[0]);
        if (n != 0)
            in.lastRandom = float(std::uniform_real_distribution<double>(0, 1)(in.random));
        Variant r;
        r.type = VarType::Single;
        r.d = in.lastRandom;
        return r;
    };
    t["hex"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        return a[0].isNull() ? a[0] : Variant::string(radix(a[0], 16));
    };
    t["oct"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        return a[0].isNull() ? a[0] : Variant::string(radix(a[0], 8));
    };
}

void addConversionBuiltins(BuiltinTable& t)
{
    t["cstr"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        if (a[0].isString()) // as it is, a last half unit with it
            return a[0];
        // Byte arrays are rebuilt into a string through fromBytes instead of being formatted as
        // arrays.
        if (byteArray(a[0]))
            return fromBytes(bytesOf(a[0]));
        return Variant::string(a[0].toString());
    };
    t["cint"] = [](Interp&, Args& a) { return arity(a, 1, 1), ranged(a[0], -32768, 32767, VarType::Integer); };
    t["clng"] = [](Interp&, Args& a) {
        return arity(a, 1, 1), ranged(a[0], -2147483648.0, 2147483647.0, VarType::Long);
    };
    t["cbyte"] = [](Interp&, Args& a) { return arity(a, 1, 1), ranged(a[0], 0, 255, VarType::Byte); };
    t["cdbl"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        if (a[0].isNull())
            raise(94);
        return Variant::number(a[0].isString() ? real(a[0]) : a[0].toDouble());
    };
    t["csng"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        if (a[0].isNull())
            raise(94);
        const double d = a[0].isString() ? real(a[0]) : a[0].toDouble();
        // Magnitudes beyond the largest single-precision value raise 6 before narrowing to float.
        if (std::fabs(d) > 3.402823466e38)
            raise(6);
        Variant r;
        r.type = VarType::Single;
        r.d = double(float(d));
        return r;
    };
    t["ccur"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        if (a[0].isNull())
            raise(94);
        return currency(a[0].isString() ? real(a[0]) : a[0].toDouble());
    };
    t["cbool"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        if (a[0].isNull())
            raise(94);
        return Variant::boolean(a[0].toBool());
    };
    t["cdate"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        if (a[0].isNull())
            raise(94);
        double d;
        // Strings go through the same date-then-number parsing as dateArg; if neither parses, 13
        // is raised.
        if (a[0].isString()) {
            if (!dates::parse(a[0].str(), d) && !parseNumber(a[0].str(), d))
                raise(13);
        } else
            d = a[0].toDouble();
        return Variant::date(d);
    };
}

} // namespace vbscript
