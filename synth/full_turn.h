#pragma once

// The full turn in radians used throughout: the decimal 6.283185 in single
// precision (6.283185005187988), a hair below 2*pi. Every renderer must use
// this very number to produce the same samples.
inline constexpr double fullTurn = static_cast<double>(6.283185f);
