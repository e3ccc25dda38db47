#include "synth/oscillator.h"

#include <cmath>
#include <new>

#include "synth/full_turn.h"
#include "synth/truncate.h"

namespace {

// The synth's 2*pi is 6.283185 in single precision, slightly below 2*pi; the
// other angles are single-precision decimals too, so every renderer lands on
// the same samples.
constexpr double T = fullTurn;
constexpr double P = static_cast<double>(3.1415925f);
constexpr double H = P / 2.0;
// Half the width of a waveform edge, and the edge's slope.
constexpr double D = static_cast<double>(0.005f);
constexpr double K = 1.0 / D;
constexpr double R = static_cast<double>(4.712389f);
constexpr double Q = static_cast<double>(0.6366198f);
constexpr double sampleRate = 44100.0;

// The phase brought into (-T, T) by dropping whole periods.
double reducedPhase(float phase)
{
    const double value = static_cast<double>(phase);
    const double periods = static_cast<double>(truncateToInt32(value / T));
    return static_cast<double>(static_cast<float>(value - periods * T));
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
    const double w = reducedPhase(phase);
    double value;
    if (w <= P - D) {
        value = w / P;
    } else if (w <= P + D) {
        value = 1.0 - (w - P + D) * K;
    } else {
        value = w / P - 2.0;
    }
    return static_cast<float>(value);
}

float Instrument_Osc::triangle(float phase)
{
    const double w = reducedPhase(phase);
    double value;
    if (w <= H) {
        value = (w + w) / P;
    } else if (w <= R) {
        value = 2.0 - w * Q;
    } else {
        value = w * Q - 4.0;
    }
    return static_cast<float>(value);
}

float Instrument_Osc::square(float phase)
{
    const double w = reducedPhase(phase);
    double value;
    if (w <= D) {
        value = -w * K;
    } else if (w <= P - D) {
        value = -1.0;
    } else if (w <= P + D) {
        value = (w - P + D) * K - 1.0;
    } else if (w <= T - D) {
        value = 1.0;
    } else {
        value = 1.0 - (w - T + D) * K;
    }
    return static_cast<float>(value);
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
            static_cast<double>(phase) + (static_cast<double>(frequency) * T) / sampleRate);
        phase = advanced;
        if (static_cast<double>(advanced) >= T) {
            phase = static_cast<float>(static_cast<double>(advanced) - T);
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
            value = static_cast<float>(std::sin(static_cast<double>(phase)));
            break;
        }
        sum = static_cast<float>(amplitude * static_cast<double>(value) + static_cast<double>(sum));
    }

    const double level = static_cast<double>(input(0, state));
    return static_cast<float>(level * static_cast<double>(sum));
}
