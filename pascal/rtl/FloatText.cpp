// Decimal text of doubles (FloatText.h).

#include "pascal/rtl/FloatText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pascal::rtl {

namespace {

// The first `width` significant digits of a > 0 as printed by the C
// library (exact, rounded at the last digit), and the decimal exponent of
// the first digit.
void expand(double a, int width, std::string& digits, int& exp10)
{
    char buf[900];
    std::snprintf(buf, sizeof buf, "%.*e", width - 1, a);
    digits.clear();
    const char* p = buf;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            digits += *p;
    }
    exp10 = *p == 'e' ? std::atoi(p + 1) : 0;
}

// Every double has at most 767 significant decimal digits.
constexpr int exactWidth = 780;

// Rounds |value| half away from zero so that `count` digits are kept
// (count may be 0: then only the rounding of the first digit matters).
// `lead` is the decimal exponent of the first digit of the unrounded value.
DecimalDigits roundKeeping(double value, int count, bool countIsDecimals, int decimals)
{
    DecimalDigits r;
    r.negative = std::signbit(value);
    const double a = std::fabs(value);
    if (a == 0.0)
        return r;

    // A window a few digits longer than what is kept decides the rounding;
    // only a window ending in "50...0" needs the exact expansion.
    std::string digits;
    int exp10 = 0;
    int width = 20;
    expand(a, width, digits, exp10);
    auto keepFor = [&](int e) {
        const int k = countIsDecimals ? e + 1 + decimals : count;
        return countIsDecimals && k > count ? count : k;
    };
    int keep = keepFor(exp10);
    if (keep + 3 > width) {
        width = keep + 3;
        expand(a, width, digits, exp10);
        keep = keepFor(exp10);
    }
    if (keep < 0)
        return DecimalDigits {{}, 0, r.negative};

    auto tieOrBoundary = [&]() {
        if (digits[static_cast<size_t>(keep)] != '5')
            return false;
        for (size_t i = static_cast<size_t>(keep) + 1; i < digits.size(); ++i)
            if (digits[i] != '0')
                return false;
        return true;
    };
    // The window was rounded by the C library; a "50000..." tail may hide
    // "49999..." of the exact value.
    if (tieOrBoundary() && width < exactWidth) {
        width = exactWidth;
        expand(a, width, digits, exp10);
        keep = keepFor(exp10);
    }

    const bool up = digits[static_cast<size_t>(keep)] >= '5';
    std::string kept = digits.substr(0, static_cast<size_t>(keep));
    int pointPos = exp10 + 1;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && kept[static_cast<size_t>(i)] == '9') {
            kept[static_cast<size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++kept[static_cast<size_t>(i)];
        } else {
            kept.insert(kept.begin(), '1');
            ++pointPos;
        }
    }
    while (!kept.empty() && kept.back() == '0')
        kept.pop_back();
    // Leading zeros cannot remain: kept either starts with the first digit
    // or is the "1" of a carry.
    r.digits = kept;
    r.pointPos = kept.empty() ? 0 : pointPos;
    return r;
}

std::string zeros(int n)
{
    return n > 0 ? std::string(static_cast<size_t>(n), '0') : std::string();
}

std::string exponentText(int e, int minDigits, bool plusSign)
{
    std::string out = e < 0 ? "-" : (plusSign ? "+" : "");
    std::string num = std::to_string(e < 0 ? -e : e);
    out += zeros(minDigits - static_cast<int>(num.size())) + num;
    return out;
}

} // namespace

// Beyond this many digits every double is exact: more are only zeros.
constexpr int maxKept = exactWidth - 10;

DecimalDigits RoundSignificant(double value, int count)
{
    return roundKeeping(value, std::clamp(count, 1, maxKept), false, 0);
}

DecimalDigits RoundDecimals(double value, int decimals, int maxSignificant)
{
    return roundKeeping(value, std::clamp(maxSignificant, 1, maxKept), true, std::min(decimals, maxKept));
}

std::string NonFiniteText(double value)
{
    if (std::isnan(value))
        return "Nan";
    if (std::isinf(value))
        return value > 0 ? "+Inf" : "-Inf";
    return {};
}

std::string FormatFloatGeneral(double value, int precision)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);
    const DecimalDigits d = RoundSignificant(value, precision);
    if (d.digits.empty())
        return "0";
    const int n = static_cast<int>(d.digits.size());
    std::string out = d.negative ? "-" : "";
    if (d.pointPos > precision || d.pointPos < -4) {
        out += d.digits[0];
        if (n > 1) {
            out += '.';
            out.append(d.digits, 1);
        }
        out += 'E';
        out += exponentText(d.pointPos - 1, 1, false);
    } else if (d.pointPos <= 0) {
        out += "0.";
        out += zeros(-d.pointPos);
        out += d.digits;
    } else if (n <= d.pointPos) {
        out += d.digits + zeros(d.pointPos - n);
    } else {
        out += d.digits.substr(0, static_cast<size_t>(d.pointPos)) + "." +
               d.digits.substr(static_cast<size_t>(d.pointPos));
    }
    return out;
}

std::string FormatFloatExponent(double value, int precision, int expDigits)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);
    if (precision < 1)
        precision = 1;
    const DecimalDigits d = RoundSignificant(value, precision);
    std::string digits = d.digits + zeros(precision - static_cast<int>(d.digits.size()));
    const int e = d.digits.empty() ? 0 : d.pointPos - 1;
    std::string out = (d.negative && !d.digits.empty()) ? "-" : "";
    out += digits[0];
    if (precision > 1) {
        out += '.';
        out.append(digits, 1);
    }
    out += 'E';
    out += exponentText(e, expDigits, true);
    return out;
}

std::string FormatFloatFixed(double value, int decimals, char thousandSep)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);
    if (decimals < 0)
        decimals = 0;
    const DecimalDigits d = RoundDecimals(value, decimals, 21);
    const bool negative = d.negative && !d.digits.empty();
    const int n = static_cast<int>(d.digits.size());

    std::string intPart;
    if (d.pointPos <= 0 || d.digits.empty())
        intPart = "0";
    else if (n >= d.pointPos)
        intPart = d.digits.substr(0, static_cast<size_t>(d.pointPos));
    else
        intPart = d.digits + zeros(d.pointPos - n);

    const size_t plainLength =
        (negative ? 1 : 0) + intPart.size() + (decimals > 0 ? static_cast<size_t>(decimals) + 1 : 0);
    if (plainLength > 255) {
        const DecimalDigits s = RoundSignificant(value, 2);
        std::string digits = s.digits + zeros(2 - static_cast<int>(s.digits.size()));
        return std::string(negative ? "-" : "") + digits[0] + "." + digits[1] + "E" +
               exponentText(s.pointPos - 1, 4, true);
    }

    std::string frac;
    if (decimals > 0) {
        for (int k = 0; k < decimals; ++k) {
            const int idx = d.pointPos + k;
            frac += (idx >= 0 && idx < n) ? d.digits[static_cast<size_t>(idx)] : '0';
        }
    }
    if (thousandSep != '\0') {
        std::string grouped;
        const size_t len = intPart.size();
        for (size_t i = 0; i < len; ++i) {
            if (i > 0 && (len - i) % 3 == 0)
                grouped += thousandSep;
            grouped += intPart[i];
        }
        intPart = grouped;
    }
    std::string out = negative ? "-" : "";
    out += intPart;
    if (decimals > 0) {
        out += '.';
        out += frac;
    }
    return out;
}

} // namespace pascal::rtl
