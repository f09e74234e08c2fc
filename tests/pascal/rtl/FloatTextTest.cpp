/*
 * Checks the float-to-decimal routines against an independent reference. exactDigits takes a long
 * printf expansion of |v|. referenceRound then rounds that expansion by hand, half away from zero,
 * to a given number of significant digits. RoundSignificant must match both the digit string and
 * the point position for every count from 1 to 21. A second table checks FormatFloatFixed, which
 * rounds at a fixed number of decimals.
 */
#include "pascal/rtl/FloatText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

using namespace pascal::rtl;

namespace {

// Reference: the exact decimal expansion, rounded half away from zero by
// hand. Slow but plainly right.
struct Exact {
    // The significant digits without the decimal point; for v != 0 the first digit is nonzero.
    std::string digits;
    // The number of digits before the decimal point. For 123.4 the expansion 1.234e+02 gives 2 + 1
    // = 3; for 0.05 it gives -2 + 1 = -1.
    int pointPos = 0;
};

Exact exactDigits(double v)
{
    char buf[1000];
    // 800 fraction digits are more than the longest exact decimal expansion of a double (767
    // significant digits), so the printed digits carry the full value and are followed only by
    // zeros.
    std::snprintf(buf, sizeof buf, "%.800e", std::fabs(v));
    Exact e;
    const char* p = buf;
    for (; *p != 'e'; ++p)
        if (*p != '.')
            e.digits += *p;
    e.pointPos = std::atoi(p + 1) + 1;
    return e;
}

DecimalDigits referenceRound(const Exact& e, int count)
{
    DecimalDigits r;
    int pointPos = e.pointPos;
    std::string kept = e.digits.substr(0, static_cast<size_t>(count));
    // Any digit of '5' or more at position count rounds up, and the digits are of |v|, so halves
    // round away from zero. count is at most 21, well inside the 801 digits. Trace for 9.996 with
    // count 3: "999" becomes "000", and the carry runs off the front, giving "1000" with pointPos
    // 2. After zeros are stripped this is "1" with pointPos 2, which is 10.
    if (e.digits[static_cast<size_t>(count)] >= '5') {
        int i = count - 1;
        while (i >= 0 && kept[static_cast<size_t>(i)] == '9')
            kept[static_cast<size_t>(i--)] = '0';
        if (i >= 0) {
            ++kept[static_cast<size_t>(i)];
        } else {
            kept.insert(kept.begin(), '1');
            ++pointPos;
        }
    }
    // The reference drops trailing zeros, so RoundSignificant must return its digits without them.
    while (!kept.empty() && kept.back() == '0')
        kept.pop_back();
    r.digits = kept;
    r.pointPos = pointPos;
    return r;
}

// Random doubles over the whole range, plus exact halves that test the
// rounding direction at every precision.
TEST(FloatText, RoundingMatchesTheExactExpansion)
{
    std::mt19937_64 gen(12345);
    std::vector<double> values;
    for (int i = 0; i < 3000; ++i) {
        // Random bit patterns cover every exponent, subnormals included; NaN and infinities are
        // dropped.
        uint64_t bits = gen();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v))
            values.push_back(v);
    }
    for (int i = 0; i < 2000; ++i) {
        const double mantissa = static_cast<double>(gen() % 100000000000000000ull);
        values.push_back((mantissa + 0.5) / std::pow(2.0, static_cast<int>(gen() % 8)));
        // Up to 9999 times 10^-15 to 10^14: short decimal values that are mostly inexact in
        // binary.
        values.push_back(static_cast<double>(gen() % 10000) * std::pow(10.0, static_cast<int>(gen() % 30) - 15));
    }
    for (double v : values) {
        // Zero is skipped because its expansion has no nonzero leading digit, and digits[0] would
        // be '0'.
        if (v == 0)
            continue;
        const Exact exact = exactDigits(v);
        for (int count = 1; count <= 21; ++count) {
            const DecimalDigits got = RoundSignificant(v, count);
            const DecimalDigits want = referenceRound(exact, count);
            ASSERT_EQ(got.digits, want.digits) << v << " at " << count;
            ASSERT_EQ(got.pointPos, want.pointPos) << v << " at " << count;
        }
    }
}

TEST(FloatText, FixedRoundsAtTheDecimalPosition)
{
    struct Case {
        double v;
        int decimals;
        const char* expected;
    };
    // These cases round the exact binary value, not the written decimal. The double nearest 0.005
    // lies just above it, so it gives "0.01". The one nearest 9.995 lies just below, so it gives
    // "9.99". 0.49999999999999994 is the largest double below 0.5 and must give "0". The
    // 18-decimal case shows the binary value's real digits.
    const Case cases[] = {
        {0.005, 2, "0.01"},
        {0.004, 2, "0.00"},
        {0.0005, 2, "0.00"},
        {9.995, 2, "9.99"},
        {9.9951, 2, "10.00"},
        {999.5, 0, "1000"},
        {-999.5, 0, "-1000"},
        {0.5, 0, "1"},
        {0.49999999999999994, 0, "0"},
        {12345.1, 18, "12345.100000000000363800"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloatFixed(c.v, c.decimals), c.expected) << c.v;
}

} // namespace
