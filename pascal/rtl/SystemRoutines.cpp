// Numeric routines of the System unit and the random generator
// (SystemRoutines.h).

#include "pascal/rtl/SystemRoutines.h"

#include "pascal/rtl/RtlError.h"

#include <chrono>
#include <cmath>

namespace pascal::rtl {

namespace {

[[noreturn]] void invalidOp()
{
    throw RtlError("Invalid floating point operation");
}

int64_t toInt64(double v)
{
    // -2^63 is exact in a double; 2^63 is the first value out of range.
    if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0))
        invalidOp();
    return static_cast<int64_t>(v);
}

} // namespace

int64_t Round(double v)
{
    // nearbyint uses the current rounding mode; under the default, 2.5 gives 2 and 3.5 gives 4.
    return toInt64(std::nearbyint(v));
}
int64_t Trunc(double v)
{
    return toInt64(std::trunc(v));
}
double Int(double v)
{
    return std::trunc(v);
}
double Frac(double v)
{
    // The result keeps the sign of v: Frac(-2.75) is -0.75.
    return v - std::trunc(v);
}

double Sqrt(double v)
{
    // -0.0 < 0 is false, so Sqrt(-0.0) returns -0.0 rather than raising.
    if (v < 0 || std::isnan(v))
        invalidOp();
    return std::sqrt(v);
}

double CheckReal(double result)
{
    if (std::isnan(result))
        invalidOp();
    if (std::isinf(result))
        throw RtlError("Floating point overflow");
    return result;
}

double RealDivide(double a, double b)
{
    if (b == 0) {
        // 0/0 and NaN/0 are invalid operations; any other division by zero, infinite dividends
        // included, raises division by zero.
        if (a == 0 || std::isnan(a))
            invalidOp();
        throw RtlError("Floating point division by zero");
    }
    return CheckReal(a / b);
}

void Random::init(uint32_t seed)
{
    state_[0] = seed;
    for (uint32_t i = 1; i < N; ++i)
        state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + i;
    // Setting index_ to N makes the next draw call update before it reads state_.
    index_ = N;
}

void Random::update()
{
    auto twist = [](uint32_t u, uint32_t v) {
        const uint32_t mix = (u & 0x80000000u) | (v & 0x7FFFFFFFu);
        return (mix >> 1) ^ ((0u - (v & 1u)) & 0x9908B0DFu);
    };
    int k = 0;
    // The three loops split the regeneration so that k + M wraps past the end of state_ without a
    // modulo.
    for (; k < N - M; ++k)
        state_[k] = state_[k + M] ^ twist(state_[k], state_[k + 1]);
    for (; k < N - 1; ++k)
        state_[k] = state_[k + M - N] ^ twist(state_[k], state_[k + 1]);
    state_[N - 1] = state_[M - 1] ^ twist(state_[N - 1], state_[0]);
    index_ = 0;
}

uint32_t Random::next32()
{
    uint32_t i = index_++;
    // A changed seed restarts the sequence; the stored seed is inverted so
    // that setting the same seed again is noticed.
    if (randSeed != oldSeed_ || i >= N + 1) {
        init(randSeed);
        randSeed = ~randSeed;
        oldSeed_ = randSeed;
        i = N;
    }
    if (i == N) {
        update();
        i = 0;
        // Slot 0 is returned by this call, so the next call reads slot 1.
        index_ = 1;
    }
    uint32_t r = state_[i];
    r ^= r >> 11;
    r ^= (r << 7) & 0x9D2C5680u;
    r ^= (r << 15) & 0xEFC60000u;
    r ^= r >> 18;
    return r;
}

int32_t Random::Next(int32_t range)
{
    int64_t l = range;
    if (l < 0)
        ++l;
    // Returns the high 32 bits of draw times range: with range 10 and a draw of 2^31 this gives 5.
    // For -10, l becomes -9, and the results run from -9 to 0.
    return static_cast<int32_t>((static_cast<int64_t>(next32()) * l) >> 32);
}

int64_t Random::Next64(int64_t range)
{
    uint64_t r = next32();
    // The second draw fills bits 32 to 62; bit 63 is cleared, so r is never negative.
    r |= (static_cast<uint64_t>(next32()) << 32) & 0x7FFFFFFFFFFFFFFFull;
    if (range == 0)
        return 0;
    // The remainder takes the dividend's sign, so a negative range gives 0 up to |range| - 1; for
    // example, range -5 gives 0 to 4.
    return static_cast<int64_t>(r) % range;
}

double Random::NextReal()
{
    return next32() * (1.0 / 4294967296.0);
}

void Random::Randomize()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // The seed is the low 32 bits of the microsecond count; next32 sees the change and reseeds on
    // its next draw.
    randSeed = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

} // namespace pascal::rtl
