#include "synth/oscillator.h"

#include <cmath>
#include <new>

#include "synth/phase_sine.h"
#include "synth/truncate.h"
#include "synth/waveforms.h"

namespace {

constexpr double sampleRate = 44100.0;

// The phase brought into (-T, T) by dropping whole periods.
double reducedPhase(float phase)
{
    const double value = static_cast<double>(phase);
    const double periods = static_cast<double>(truncateToInt32(value / waveform::T));
    return static_cast<double>(static_cast<float>(value - periods * waveform::T));
}

}  // namespace

Instrument* Instrument_Osc::clone() const
{
    return new (std::nothrow) Instrument_Osc(*this);
}

void Instrument_Osc::reset()
{
    phases.fill(startPhase);
}

float Instrument_Osc::saw(float phase)
{
    return static_cast<float>(waveform::saw(reducedPhase(phase)));
}

float Instrument_Osc::triangle(float phase)
{
    return static_cast<float>(waveform::triangle(reducedPhase(phase)));
}

float Instrument_Osc::square(float phase)
{
    return static_cast<float>(waveform::square(reducedPhase(phase)));
}

float Instrument_Osc::sample(const NoteState& state)
{
    // Input 1 before the harmonics and input 0 after them: noise nodes in the
    // two subtrees draw from the shared generator in this order.
    const double frequencyFactor = static_cast<double>(input(1, state));
    const double base = static_cast<double>(baseFrequency);

    float sum = 0.0f;
    for (int k = 1; k <= harmonicCount; ++k) {
        float& phase = phases[static_cast<std::size_t>(k - 1)];
        const float frequency = static_cast<float>(static_cast<double>(k) * base * frequencyFactor);
        const float advanced = static_cast<float>(
            static_cast<double>(phase) + (static_cast<double>(frequency) * waveform::T) / sampleRate);
        phase = advanced;
        if (static_cast<double>(advanced) >= waveform::T) {
            phase = static_cast<float>(static_cast<double>(advanced) - waveform::T);
        }

        const double amplitude = static_cast<double>(harmonics[static_cast<std::size_t>(k - 1)]);
        // A silent sine harmonic adds exactly +0 to the sum while its phase
        // is finite, so its sine need not be taken; the result is the same
        // bit for bit.
        if (amplitude == 0.0 && typeCode == TypeCode::sine && std::isfinite(phase)) {
            continue;
        }

        float value;
        switch (typeCode) {
        case TypeCode::saw:
            value = saw(phase);
            break;
        case TypeCode::triangle:
            value = triangle(phase);
            break;
        case TypeCode::square:
            value = square(phase);
            break;
        default:
            value = phaseSine(phase);
            break;
        }
        sum = static_cast<float>(amplitude * static_cast<double>(value) + static_cast<double>(sum));
    }

    const double level = static_cast<double>(input(0, state));
    return static_cast<float>(level * static_cast<double>(sum));
}
