#pragma once

#include "synth/instrument.h"

// Equal-tempered frequency ratio of the note's pitch (1.0 at pitch 57)
// times input 0.
class Instrument_Pitch final : public Instrument {
public:
    Instrument* clone() const override;
    float sample(const NoteState& state) override;
};

// Sum of the inputs that hold a node (empty ones are skipped), times gain.
// Type codes 3 and 4 both make one.
class Instrument_Sum final : public Instrument {
public:
    Instrument* clone() const override;
    float sample(const NoteState& state) override;

    float gain = 0.0f;
};

// Input 0 times gain.
class Instrument_Amplify final : public Instrument {
public:
    Instrument* clone() const override;
    float sample(const NoteState& state) override;

    float gain = 0.0f;
};

// Gaussian white noise scaled by amplitude, redrawn until it lies within
// [-1, 1], times input 0.
class Instrument_Noise final : public Instrument {
public:
    Instrument* clone() const override;
    float sample(const NoteState& state) override;

    float amplitude = 0.0f;
};
