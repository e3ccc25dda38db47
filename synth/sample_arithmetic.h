#pragma once

// The arithmetic of one sample, as the design writes it (double evaluation,
// a cast to single precision where a value is stored): written once here
// for the nodes and the sequencer, which render sample by sample, and for
// the plain block kernels, which repeat it over a block.

#include <cstdint>

#include "synth/full_turn.h"
#include "synth/sample_rate.h"
#include "synth/truncate.h"

// A harmonic's phase after one more sample: single(phase + step), less one
// full turn once it reaches a full turn.
inline float advancedPhase(float phase, double step)
{
    const float advanced = static_cast<float>(static_cast<double>(phase) + step);
    if (static_cast<double>(advanced) >= fullTurn) {
        return static_cast<float>(static_cast<double>(advanced) - fullTurn);
    }
    return advanced;
}

// The phase step of a harmonic sounding at `frequency` Hz.
inline double phaseStepAt(float frequency)
{
    return (static_cast<double>(frequency) * fullTurn) / static_cast<double>(sampleRate);
}

// An oscillator's sum of harmonics with one more term: single(amplitude x
// value + sum).
inline float withHarmonic(float sum, double amplitude, float value)
{
    return static_cast<float>(amplitude * static_cast<double>(value) + static_cast<double>(sum));
}

// A release voice's fade gain with `fadeRemaining` of its 500 samples left.
inline float fadeGain(std::int32_t fadeRemaining)
{
    return static_cast<float>(static_cast<double>(fadeRemaining) / 500.0);
}

// A release voice's term in the mix: single(single(r x g x volume) x g).
inline float releaseTerm(float r, float gain, float volume)
{
    const float u =
        static_cast<float>(static_cast<double>(r) * static_cast<double>(gain) * static_cast<double>(volume));
    return static_cast<float>(static_cast<double>(u) * static_cast<double>(gain));
}

// A mix value scaled to 16-bit full scale: mix x 32767 x masterVolume / 255.
inline double scaleMixSample(float mix, std::uint8_t masterVolume)
{
    return ((static_cast<double>(mix) * 32767.0) * static_cast<double>(masterVolume)) / 255.0;
}

// A mix value as a 16-bit sample: scaled, truncated toward zero, and
// wrapped to the low 16 bits (no clipping).
inline std::int16_t convertMixSample(float mix, std::uint8_t masterVolume)
{
    const std::int32_t whole = truncateToInt32(scaleMixSample(mix, masterVolume));
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(whole));
}
