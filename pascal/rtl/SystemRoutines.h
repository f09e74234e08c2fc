#pragma once

// Numeric routines of the System unit with Free Pascal's results and errors
// ("Invalid floating point operation", "Floating point overflow",
// "Floating point division by zero"), and its random generator.

#include <array>
#include <cstdint>

namespace pascal::rtl {

// Half to even, as the FPU rounds; RtlError outside the Int64 range.
int64_t Round(double v);
// Toward zero; RtlError outside the Int64 range.
int64_t Trunc(double v);
double Int(double v);
double Frac(double v);
// RtlError for negative arguments.
double Sqrt(double v);

// Real arithmetic results checked as the FPU reports them: an infinite
// result of finite operands is an overflow, NaN an invalid operation.
double CheckReal(double result);
double RealDivide(double a, double b);

// Free Pascal's Mersenne Twister: the same seed gives the same sequence as a
// compiled program (RandSeed is 0 until Randomize).
class Random {
public:
    uint32_t randSeed = 0;

    // 0 <= result < range (range > 0); 0 for 0; range < result <= 0 for
    // negative ranges, as Free Pascal computes it.
    int32_t Next(int32_t range);
    int64_t Next64(int64_t range);
    // 0 <= result < 1.
    double NextReal();
    // Seeds from the clock.
    void Randomize();

private:
    static constexpr int N = 624;
    static constexpr int M = 397;

    uint32_t next32();
    void init(uint32_t seed);
    void update();

    std::array<uint32_t, N> state_ {};
    uint32_t index_ = N + 1;
    uint32_t oldSeed_ = 0;
};

} // namespace pascal::rtl
