#pragma once

// The one noise generator of the process: identical on every platform so
// that every renderer makes the same noise.

// Next value from 0 to 32767.
int nextRandom();
// Puts the generator back into its starting state.
void restartRandom();
// One normally distributed value by the Box-Muller method (two or more
// draws).
float gaussianRandom();
