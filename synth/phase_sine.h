#pragma once

#include "synth/full_turn.h"

// The sine of a single-precision phase, kept in single precision:
// single(sin(x)). For every single-precision x in [0, fullTurn) the project
// computes it with its own polynomial, which gives exactly the float that
// single(sin(x)) of the C runtime gives (an exhaustive test holds the two
// together), so every platform makes the same samples; any other x (negative,
// a turn or more, not finite) goes to the runtime's sin.
float phaseSine(float x);

// The polynomial, for x in [0, fullTurn) (-0 included) in double precision. Written once for
// a double and for vectors of doubles (GCC/Clang vector extensions), with
// plain additions and multiplications only, so every version performs the
// same steps and gives the same bits.
template <class V>
inline V sineOfTurn(V x)
{
    // Round to the nearest multiple of pi with the 1.5 * 2^52 shift.
    constexpr double invPi = 0x1.45f306dc9c883p-2;
    constexpr double roundingShift = 0x1.8p52;
    // pi as a sum of two doubles: x - n*piHigh is exact for the n of a phase.
    constexpr double piHigh = 0x1.921fb54442d18p+1;
    constexpr double piLow = 0x1.1a62633145c07p-53;
    // sin(r) = r + r^3 * (c3 + r^2 * (c5 + ... + r^2 * c21)) for |r| <= pi/2:
    // the Taylor coefficients (-1)^k / (2k+1)!; at degree 21 their error
    // lies far below a double's last bit.
    constexpr double c3 = -0x1.5555555555555p-3;
    constexpr double c5 = 0x1.1111111111111p-7;
    constexpr double c7 = -0x1.a01a01a01a01ap-13;
    constexpr double c9 = 0x1.71de3a556c734p-19;
    constexpr double c11 = -0x1.ae64567f544e4p-26;
    constexpr double c13 = 0x1.6124613a86d09p-33;
    constexpr double c15 = -0x1.ae7f3e733b81fp-41;
    constexpr double c17 = 0x1.952c77030ad4ap-49;
    constexpr double c19 = -0x1.2f49b46814157p-57;
    constexpr double c21 = 0x1.71b8ef6dcf572p-66;

    // x = n*pi + r with n in {0, 1, 2} and |r| <= pi/2; sin(x) = (-1)^n sin(r).
    const V n = (x * invPi + roundingShift) - roundingShift;
    const V r = (x - n * piHigh) - n * piLow;
    const V r2 = r * r;
    V p = r2 * c21 + c19;
    p = p * r2 + c17;
    p = p * r2 + c15;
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
