/*
 * Single-precision sine of a phase: the exact polynomial within one turn, the runtime's sin
 * elsewhere.
 */
#include "synth/phase_sine.h"

#include <cmath>

float phaseSine(float x)
{
    const double phase = static_cast<double>(x);
    if (phase >= 0.0 && phase < fullTurn) {
        return static_cast<float>(sineOfTurn(phase));
    }
    // Negative phases, phases of a turn or more, and non-finite phases land here.
    return static_cast<float>(std::sin(phase));
}
