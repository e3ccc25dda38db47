#include "synth/oscillator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "synth/block.h"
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

// A silent harmonic adds 0 x value: +-0 while the value is finite, which
// leaves the sum as it is (but for the sign of a zero, which no sample
// shows). The sine of a finite phase is finite, and every waveform is finite
// within a turn either side of 0; beyond that the square's edges grow with
// the phase and may overflow, and a non-finite phase gives NaN.
bool silentHarmonicAddsZero(std::uint32_t typeCode, const float* phase, std::uint32_t count)
{
    if (typeCode == TypeCode::sine) {
        return std::all_of(phase, phase + count, [](float p) { return std::isfinite(p); });
    }
    return std::all_of(phase, phase + count, [](float p) {
        return static_cast<double>(p) > -waveform::T && static_cast<double>(p) < waveform::T;
    });
}

}  // namespace

Instrument* Instrument_Osc::clone() const
{
    return new (std::nothrow) Instrument_Osc(*this);
}

void Instrument_Osc::reset()
{
    phases.fill(startPhase);
    prepared_ = false;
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
    const float frequencyFactor = input(1, state);

    float sum = 0.0f;
    for (int k = 1; k <= harmonicCount; ++k) {
        float& phase = phases[static_cast<std::size_t>(k - 1)];
        const float advanced = static_cast<float>(static_cast<double>(phase) + phaseStep(k, frequencyFactor));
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

// ------------------------------------------------------- block rendering

double Instrument_Osc::phaseStep(int k, float frequencyFactor) const
{
    // The product k x base x f is exact in double precision; only its
    // conversion to single precision rounds.
    const float frequency = static_cast<float>(static_cast<double>(k) * static_cast<double>(baseFrequency) *
                                               static_cast<double>(frequencyFactor));
    return (static_cast<double>(frequency) * waveform::T) / sampleRate;
}

int Instrument_Osc::inputsRead(int order[inputCount]) const
{
    order[0] = 1;
    order[1] = 0;
    return 2;
}

void Instrument_Osc::prepareSteps(BlockContext& block)
{
    // The frequency input is evaluated now, ahead of the harmonics, as
    // sample() does; oscillators inside it advance their own phases.
    BlockContext frequencyBlock = block;
    frequencyBlock.bank = nullptr;
    const float* f = inputBlock(1, frequencyBlock);

    stepsVary_ = false;
    for (std::uint32_t i = 1; i < block.count; ++i) {
        if (std::memcmp(&f[i], &f[0], sizeof(float)) != 0) {
            stepsVary_ = true;
            break;
        }
    }
    for (int k = 1; k <= harmonicCount; ++k) {
        const auto h = static_cast<std::size_t>(k - 1);
        if (!stepsVary_) {
            steps_[h] = phaseStep(k, f[0]);
            continue;
        }
        double* steps = block.scratch->doubles(block.count);
        for (std::uint32_t i = 0; i < block.count; ++i) {
            steps[i] = phaseStep(k, f[i]);
        }
        varyingSteps_[h] = steps;
    }
    prepared_ = true;
}

void Instrument_Osc::prepareBlock(BlockContext& block)
{
    prepareSteps(block);
    for (int k = 1; k <= harmonicCount; ++k) {
        const auto h = static_cast<std::size_t>(k - 1);
        lanes_[h] = stepsVary_ ? block.bank->addVarying(&phases[h], varyingSteps_[h], block.count)
                               : block.bank->add(&phases[h], steps_[h], block.count);
    }
    if (inputs[0] != nullptr) {
        inputs[0]->prepareBlock(block);
    }
}

void Instrument_Osc::advanceOwnPhases(BlockContext& block)
{
    constexpr std::uint32_t width = laneMultiple;
    static_assert(harmonicCount <= width);
    float phase[width] = {};
    std::copy(phases.begin(), phases.end(), phase);
    const std::uint32_t count = block.count;
    float* history = block.scratch->floats(width * count);
    if (stepsVary_) {
        double* steps = block.scratch->doubles(width * count);
        std::fill(steps, steps + width * count, 0.0);
        for (std::size_t h = 0; h < harmonicCount; ++h) {
            for (std::uint32_t i = 0; i < count; ++i) {
                steps[i * width + h] = varyingSteps_[h][i];
            }
        }
        block.kernels->advancePhasesVarying(phase, steps, width, count, history);
    } else {
        double step[width] = {};
        std::copy(steps_.begin(), steps_.end(), step);
        block.kernels->advancePhases(phase, step, width, count, history);
    }
    std::copy(phase, phase + harmonicCount, phases.begin());
    for (std::size_t h = 0; h < harmonicCount; ++h) {
        float* own = block.scratch->floats(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            own[i] = history[i * width + h];
        }
        histories_[h] = own;
    }
}

void Instrument_Osc::addHarmonics(BlockContext& block, float* sum) const
{
    for (std::size_t h = 0; h < harmonicCount; ++h) {
        const float amplitude = harmonics[h];
        const float* phase = histories_[h];
        if (amplitude == 0.0f && silentHarmonicAddsZero(typeCode, phase, block.count)) {
            continue;
        }
        if (typeCode == TypeCode::sine) {
            block.kernels->addSineHarmonic(sum, phase, amplitude, block.count);
        } else {
            block.kernels->addWaveHarmonic(typeCode, sum, phase, amplitude, block.count);
        }
    }
}

void Instrument_Osc::sampleBlock(BlockContext& block, float* out)
{
    if (prepared_ && block.bank != nullptr) {
        for (std::size_t h = 0; h < harmonicCount; ++h) {
            histories_[h] = block.bank->phases(lanes_[h]);
        }
    } else {
        prepareSteps(block);
        advanceOwnPhases(block);
    }
    prepared_ = false;

    std::fill(out, out + block.count, 0.0f);
    addHarmonics(block, out);
    multiplyByInput(block, out);
}
