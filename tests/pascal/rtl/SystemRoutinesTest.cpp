/*
 * Checks the Pascal runtime's numeric routines against fixed expectations. Round and Trunc must
 * give int64 results or raise RtlError. Floating-point faults must raise RtlError with set
 * messages. Random must reproduce fixed sequences. Frac, Int and NextReal results are compared
 * through FloatToStr, so the expected strings also pin down that routine's output format.
 */
#include "pascal/rtl/RtlError.h"
#include "pascal/rtl/StrRoutines.h"
#include "pascal/rtl/SystemRoutines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace pascal::rtl;

namespace {

TEST(SystemRoutines, RoundHalfToEvenAndTruncWithinInt64)
{
    // An empty optional means the call must throw RtlError rather than return a value.
    struct Case {
        double v;
        std::optional<int64_t> round;
        std::optional<int64_t> trunc;
    };
    // Exact halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. 1.4999999999999998 is
    // below a half and 2.675 is not a tie. 9.3e18 and -9.3e18 lie just outside the int64 range of
    // about ±9.22e18, so they throw, as NaN and infinity do.
    const Case cases[] = {
        {2.5, 2, 2},
        {3.5, 4, 3},
        {-2.5, -2, -2},
        {-3.5, -4, -3},
        {0.5, 0, 0},
        {-0.5, 0, 0},
        {1.4999999999999998, 1, 1},
        {2.675, 3, 2},
        {123.456, 123, 123},
        {1e18, 1000000000000000000, 1000000000000000000},
        {9.3e18, std::nullopt, std::nullopt},
        {1e20, std::nullopt, std::nullopt},
        {-1e20, std::nullopt, std::nullopt},
        {-9.3e18, std::nullopt, std::nullopt},
        {NAN, std::nullopt, std::nullopt},
        {HUGE_VAL, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        if (c.round)
            EXPECT_EQ(Round(c.v), *c.round) << c.v;
        else
            EXPECT_THROW(Round(c.v), RtlError) << c.v;
        if (c.trunc)
            EXPECT_EQ(Trunc(c.v), *c.trunc) << c.v;
        else
            EXPECT_THROW(Trunc(c.v), RtlError) << c.v;
    }
    // The expected digits keep the binary error of 123.456 visible. Int(-9.3e18) must not throw,
    // because its result goes straight to FloatToStr as a real.
    EXPECT_EQ(FloatToStr(Frac(123.456)), "0.456000000000003");
    EXPECT_EQ(FloatToStr(Frac(-2.5)), "-0.5");
    EXPECT_EQ(FloatToStr(Int(-9.3e18)), "-9.3E18");
}

TEST(SystemRoutines, FloatingPointErrors)
{
    // Returns the RtlError text, or "(no error)" when nothing throws, so that case fails the
    // comparison with a readable value.
    auto message = [](auto fn) {
        try {
            fn();
        } catch (const RtlError& e) {
            return std::string(e.what());
        }
        return std::string("(no error)");
    };
    EXPECT_EQ(message([] { Sqrt(-1); }), "Invalid floating point operation");
    EXPECT_EQ(message([] { RealDivide(1, 0); }), "Floating point division by zero");
    EXPECT_EQ(message([] { RealDivide(0, 0); }), "Invalid floating point operation");
    // 1e308 * 10 has already become infinity, so CheckReal is what turns it into the overflow
    // error.
    EXPECT_EQ(message([] { CheckReal(1e308 * 10); }), "Floating point overflow");
    EXPECT_EQ(Sqrt(2.25), 1.5);
    EXPECT_EQ(RealDivide(1, 4), 0.25);
}

// Sequences printed by a compiled Free Pascal program.
TEST(SystemRoutines, RandomRepeatsFreePascalsSequence)
{
    Random r;
    std::vector<int32_t> first;
    for (int i = 0; i < 5; ++i)
        first.push_back(r.Next(100));
    EXPECT_EQ(first, (std::vector<int32_t> {54, 59, 71, 84, 60}));
    EXPECT_EQ(FloatToStr(r.NextReal()), "0.857945619849488");
    EXPECT_EQ(r.Next64(1000000000000), 928679757507);
    EXPECT_EQ(r.Next(-10), -4);
    EXPECT_EQ(r.Next(0), 0);
    EXPECT_EQ(r.Next(1), 0);

    // Assigning randSeed alone restarts the sequence, so both rounds must give the same five
    // values.
    for (int round = 0; round < 2; ++round) {
        r.randSeed = 42;
        std::vector<int32_t> seq;
        for (int i = 0; i < 5; ++i)
            seq.push_back(r.Next(1000));
        EXPECT_EQ(seq, (std::vector<int32_t> {374, 796, 950, 183, 731}));
    }
}

} // namespace
