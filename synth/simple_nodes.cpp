#include "synth/simple_nodes.h"

#include <cmath>
#include <new>

#include "sequencer/note_state.h"
#include "synth/random.h"

// --------------------------------------------------------------- Pitch

Instrument* Instrument_Pitch::clone() const
{
    return new (std::nothrow) Instrument_Pitch(*this);
}

float Instrument_Pitch::sample(const NoteState& state)
{
    // Pitch 57 is the reference (ratio 1); twelve semitones double it.
    const float exponent = static_cast<float>((static_cast<double>(state.pitch) - 57.0) / 12.0);
    const double factor = static_cast<double>(input(0, state));
    const float ratio = static_cast<float>(std::pow(2.0, static_cast<double>(exponent)));
    return static_cast<float>(static_cast<double>(ratio) * factor);
}

// ----------------------------------------------------------------- Sum

Instrument* Instrument_Sum::clone() const
{
    return new (std::nothrow) Instrument_Sum(*this);
}

float Instrument_Sum::sample(const NoteState& state)
{
    // Empty inputs are skipped, not read as the neutral 1.0.
    float sum = 0.0f;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i] != nullptr) {
            const double value = static_cast<double>(input(static_cast<int>(i), state));
            sum = static_cast<float>(value + static_cast<double>(sum));
        }
    }
    return static_cast<float>(static_cast<double>(gain) * static_cast<double>(sum));
}

// ------------------------------------------------------------- Amplify

Instrument* Instrument_Amplify::clone() const
{
    return new (std::nothrow) Instrument_Amplify(*this);
}

float Instrument_Amplify::sample(const NoteState& state)
{
    return static_cast<float>(static_cast<double>(input(0, state)) * static_cast<double>(gain));
}

// --------------------------------------------------------------- Noise

Instrument* Instrument_Noise::clone() const
{
    return new (std::nothrow) Instrument_Noise(*this);
}

float Instrument_Noise::sample(const NoteState& state)
{
    // Values beyond +-1 are drawn again rather than clipped. A NaN value
    // (from a non-finite amplitude) fails the test and is kept.
    float noise;
    do {
        noise = static_cast<float>(static_cast<double>(gaussianRandom()) *
                                   static_cast<double>(amplitude));
    } while (std::fabs(static_cast<double>(noise)) > 1.0);

    const double level = static_cast<double>(input(0, state));
    return static_cast<float>(level * static_cast<double>(noise));
}
