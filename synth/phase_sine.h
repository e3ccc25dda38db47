#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "synth/full_turn.h"

// The sine of a single-precision phase, kept in single precision:
// single(sin(x)). For every single-precision x in [0, fullTurn) the project
// computes it with its own polynomials, which give exactly the float that
// single(sin(x)) of the C runtime gives (an exhaustive test holds the two
// together), so every platform makes the same samples; any other x (negative,
// a turn or more, not finite) goes to the runtime's sin.
float phaseSine(float x);

// Both polynomials below are written once for a double and for vectors of
// doubles (GCC/Clang vector extensions), with plain additions,
// multiplications and bit operations only, so every version performs the
// same steps and gives the same bits. Both take x in [0, fullTurn) (-0
// included) and first write it as x = n*pi + r with n in {0, 1, 2} and
// |r| <= pi/2, so that sin(x) = (-1)^n sin(r).
namespace phase_sine {

// Round to the nearest multiple of pi with the 1.5 * 2^52 shift.
inline constexpr double invPi = 0x1.45f306dc9c883p-2;
inline constexpr double roundingShift = 0x1.8p52;
// pi as a sum of two doubles: x - n*piHigh is exact for the n of a phase.
inline constexpr double piHigh = 0x1.921fb54442d18p+1;
inline constexpr double piLow = 0x1.1a62633145c07p-53;

template <class To, class From>
inline To bitsAs(From from)
{
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

}  // namespace phase_sine

// The exact polynomial, in double precision: for every float x of the turn
// its single-precision rounding is single(sin(x)).
template <class V>
inline V sineOfTurn(V x)
{
    using namespace phase_sine;
    // sin(r) = r + r^3 * (c3 + r^2 * (c5 + ... + r^2 * c17)) for |r| <= pi/2:
    // the Taylor coefficients (-1)^k / (2k+1)!. Degree 17 leaves an error of
    // a few hundred double ulps at |r| = pi/2, still too small to move any
    // single-precision result (the exhaustive test shows it; degree 15 would
    // move some).
    constexpr double c3 = -0x1.5555555555555p-3;
    constexpr double c5 = 0x1.1111111111111p-7;
    constexpr double c7 = -0x1.a01a01a01a01ap-13;
    constexpr double c9 = 0x1.71de3a556c734p-19;
    constexpr double c11 = -0x1.ae64567f544e4p-26;
    constexpr double c13 = 0x1.6124613a86d09p-33;
    constexpr double c15 = -0x1.ae7f3e733b81fp-41;
    constexpr double c17 = 0x1.952c77030ad4ap-49;

    const V n = (x * invPi + roundingShift) - roundingShift;
    const V r = (x - n * piHigh) - n * piLow;
    const V r2 = r * r;
    V p = r2 * c17 + c15;
    p = p * r2 + c13;
    p = p * r2 + c11;
    p = p * r2 + c9;
    p = p * r2 + c7;
    p = p * r2 + c5;
    p = p * r2 + c3;
    const V sine = r + (r * r2) * p;
    // sin(-0) is -0, which the sum above would turn into +0.
    return x == 0.0 ? x : (n == 1.0 ? -sine : sine);
}

// The short polynomial, in double precision, and whether its float can be
// trusted. Returns y, an approximation of sin(x) within 2^-35 of its size;
// `unsafe` (64-bit unsigned integers, one per lane) gets its top bit set
// where the single-precision rounding of y might not be that of sin(x):
// there the caller takes sineOfTurn. It is set for about one phase in a
// thousand.
//
// The bound, step by step:
// - r: x - n*piHigh is exact (n*piHigh is, and x lies within a factor of two
//   of it); subtracting n*piLow rounds once, 2^-53 of r. What piHigh + piLow
//   misses of pi is below 2^-80 of r even for the floats nearest pi and 2pi.
//   An error of e*r in r moves sin(r) by at most e*sin(r) (r cot r <= 1).
// - sin(r) = r * Q(r^2), Q of degree 5 fitted for the least relative error
//   on |r| <= pi/2 (Remez): with its coefficients rounded to doubles the
//   error is at most 2.36e-11 of sin(r), the maximum over a dense grid of
//   the reduced interval.
// - Evaluating it: 13 roundings of 2^-53 each; Horner's sums of absolute
//   terms stay within 2.3 times Q, so together below 40 * 2^-53 = 4.5e-15.
// So |y - sin(x)| < 2.37e-11 |sin(x)| < 2^-35 |y|, which is under 2^18 units
// in the last place of y (an ulp of y is at least 2^-53 |y|).
//
// The test: the float nearest a double changes only at the midpoints between
// floats, which have 2^28 in the low 29 bits of the double. When y's low 29
// bits lie more than 2^18 from 2^28, no midpoint lies between y and sin(x),
// so both round to the same float (the midpoints of the binade below y lie
// further still). Results smaller than a normal float do not arise: for
// x < 2^-26, y = x exactly, and single(sin(x)) is x itself.
// The exhaustive test checks both the bound and the answers for every float
// of the turn.
template <class V, class U>
inline V shortSineOfTurn(V x, U& unsafe)
{
    using namespace phase_sine;
    constexpr double c3 = -0x1.555555476962bp-3;
    constexpr double c5 = 0x1.11110c49ffd96p-7;
    constexpr double c7 = -0x1.a017d99fdc3e2p-13;
    constexpr double c9 = 0x1.717080160b657p-19;
    constexpr double c11 = -0x1.9a688664a40cbp-26;
    constexpr std::uint64_t bound = std::uint64_t{1} << 18;
    constexpr std::uint64_t midpoint = std::uint64_t{1} << 28;
    constexpr std::uint64_t lowBits = (std::uint64_t{1} << 29) - 1;

    const V shifted = x * invPi + roundingShift;
    const V n = shifted - roundingShift;
    // (-1)^n sin(r) = sin(+-r): the sign of r flipped for odd n, whose low
    // bit sits in the last bit of the shifted value. -0 stays -0.
    const U r0 = bitsAs<U>((x - n * piHigh) - n * piLow);
    const V r = bitsAs<V>(r0 ^ (bitsAs<U>(shifted) << 63));
    const V s = r * r;
    V q = s * c11 + c9;
    q = q * s + c7;
    q = q * s + c5;
    q = q * s + c3;
    q = q * s + 1.0;
    const V y = r * q;
    // Within the bound of the midpoint: (low bits - (midpoint - bound)) mod
    // 2^29 is at most 2 * bound, and the subtraction below goes negative.
    unsafe = ((bitsAs<U>(y) - (midpoint - bound)) & lowBits) - (2 * bound + 1);
    return y;
}

inline float phaseSine(float x)
{
    const double phase = static_cast<double>(x);
    if (phase >= 0.0 && phase < fullTurn) {
        std::uint64_t unsafe;
        const double sine = shortSineOfTurn(phase, unsafe);
        return static_cast<float>((unsafe >> 63) == 0 ? sine : sineOfTurn(phase));
    }
    return static_cast<float>(std::sin(phase));
}
