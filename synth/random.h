#pragma once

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
