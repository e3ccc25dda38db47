#pragma once

#include "synth/full_turn.h"

// The oscillator's saw, triangle and square over one period, as functions of
// the reduced phase w in (-T, T). Written once for a double and for vectors
// of doubles (GCC/Clang vector extensions): a vector evaluates every row and
// picks per lane, a double only the row it needs, and both perform the same
// steps on the value they keep. A NaN w fails every test and takes the last
// row.
namespace waveform {

// The synth's angles are single-precision decimals, so every renderer lands
// on the same samples.
inline constexpr double T = fullTurn;
inline constexpr double P = static_cast<double>(3.1415925f);
inline constexpr double H = P / 2.0;
// Half the width of a waveform edge, and the edge's slope.
inline constexpr double D = static_cast<double>(0.005f);
inline constexpr double K = 1.0 / D;
inline constexpr double R = static_cast<double>(4.712389f);
inline constexpr double Q = static_cast<double>(0.6366198f);

// A constant as a value of type V.
template <class V>
inline V constant(double value)
{
    return V{} + value;
}

template <class V>
inline V saw(V w)
{
    return w <= P - D ? w / P : (w <= P + D ? 1.0 - (w - P + D) * K : w / P - 2.0);
}

template <class V>
inline V triangle(V w)
{
    return w <= H ? (w + w) / P : (w <= R ? 2.0 - w * Q : w * Q - 4.0);
}

template <class V>
inline V square(V w)
{
    return w <= D           ? -w * K
           : w <= P - D     ? constant<V>(-1.0)
           : w <= P + D     ? (w - P + D) * K - 1.0
           : w <= T - D     ? constant<V>(1.0)
                            : 1.0 - (w - T + D) * K;
}

}  // namespace waveform
