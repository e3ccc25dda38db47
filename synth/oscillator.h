#pragma once

#include "synth/instrument.h"

// Additive oscillator: fourteen harmonics of one waveform chosen by the type
// code (7 sine, 8 saw, 9 triangle, 10 square). Input 1 scales the
// frequency, input 0 the output.
class Instrument_Osc final : public Instrument {
public:
    static constexpr int harmonicCount = 14;

    Instrument* clone() const override;
    float sample(const NoteState& state) override;
    void reset() override;

    // Waveforms of one period; the phase is reduced into (-T, T) first.
    static float saw(float phase);
    static float triangle(float phase);
    static float square(float phase);

    std::array<float, harmonicCount> harmonics{};
    float baseFrequency = 0.0f;
    float startPhase = 0.0f;
    std::array<float, harmonicCount> phases{};
};
