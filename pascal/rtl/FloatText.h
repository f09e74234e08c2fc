#pragma once

// Decimal text of doubles as Free Pascal's FloatToStrF writes it: digits
// come from the exact binary value, rounded half away from zero.

#include <string>

namespace pascal::rtl {

// value = 0.<digits> x 10^pointPos; digits has no leading or trailing zeros
// and is empty for zero.
struct DecimalDigits {
    std::string digits;
    int pointPos = 0;
    bool negative = false;
};

// Rounded to `count` significant digits (count >= 1).
DecimalDigits RoundSignificant(double value, int count);
// Rounded at the given number of decimals, keeping at most maxSignificant
// digits (the rest become zeros).
DecimalDigits RoundDecimals(double value, int decimals, int maxSignificant);

// "+Inf", "-Inf", "Nan" for values that are not finite, else empty.
std::string NonFiniteText(double value);

// General format: plain notation unless the exponent is at least
// `precision` or below -5, then "1.5E-7" (no '+', no padding).
std::string FormatFloatGeneral(double value, int precision);
// "d.dddE+ddd": precision significant digits, the exponent padded to
// expDigits.
std::string FormatFloatExponent(double value, int precision, int expDigits);
// Fixed notation with the given decimals; thousandSep inserts separators
// into the integral part ('\0' for none). Texts longer than 255 bytes fall
// back to "1.2E+0300", as Free Pascal's Str does.
std::string FormatFloatFixed(double value, int decimals, char thousandSep = '\0');

} // namespace pascal::rtl
