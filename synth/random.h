#pragma once

#include <cstdint>

// The one noise generator of the process: identical on every platform so
// that every renderer makes the same noise. A linear congruential generator
// with a 32-bit state that starts at 1 (state = state * 214013 + 2531011).

// Next value from 0 to 32767: bits 16 to 30 of the new state.
int nextRandom();
// Puts the generator back into its starting state (tests, and tools that
// render more than one song in a process).
void restartRandom();
// One normally distributed value by the Box-Muller method (two or more
// draws).
float gaussianRandom();

// The generator's state, for code that draws the same values faster
// (NoiseDrawer): it reads the state, steps it as nextRandom would, and
// writes it back.
std::uint32_t randomState();
void setRandomState(std::uint32_t state);

// The generator's constants: state = state * randomMultiplier + randomIncrement.
inline constexpr std::uint32_t randomMultiplier = 214013u;
inline constexpr std::uint32_t randomIncrement = 2531011u;

// One step of the generator, and the value (0 to 32767) that a state gives.
inline constexpr std::uint32_t nextRandomState(std::uint32_t state)
{
    return state * randomMultiplier + randomIncrement;
}
inline constexpr int randomValue(std::uint32_t state)
{
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

// The two factors of a gaussian value, single(q(r1) * s(r2)), for draws r1
// (1 to 32767) and r2 (0 to 32767): q = single(sqrt(single(-2 *
// single(log(r1 / 32768))))) and s = single(sin(single(r2 / 32768 * T))).
float gaussianRadius(int r1);
float gaussianSine(int r2);
