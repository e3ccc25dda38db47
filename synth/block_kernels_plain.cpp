// The plain block kernels: one sample at a time, the arithmetic written as
// the nodes' `sample` functions write it. The reference for the vector
// versions, and the table used where no vector version runs.

#include "synth/block_kernels.h"

#include "synth/full_turn.h"
#include "synth/oscillator.h"
#include "synth/phase_sine.h"
#include "synth/random.h"
#include "synth/sample_rate.h"
#include "synth/truncate.h"

namespace {

float advancedPhase(float phase, double step)
{
    const float advanced = static_cast<float>(static_cast<double>(phase) + step);
    if (static_cast<double>(advanced) >= fullTurn) {
        return static_cast<float>(static_cast<double>(advanced) - fullTurn);
    }
    return advanced;
}

void advancePhases(float* phase, const double* step, std::uint32_t lanes, std::uint32_t count, float* history)
{
    for (std::uint32_t n = 0; n < count; ++n) {
        for (std::uint32_t l = 0; l < lanes; ++l) {
            phase[l] = advancedPhase(phase[l], step[l]);
            history[std::size_t{n} * lanes + l] = phase[l];
        }
    }
}

void advancePhasesVarying(float* phase, const double* step, std::uint32_t lanes, std::uint32_t count,
                          float* history)
{
    for (std::uint32_t n = 0; n < count; ++n) {
        for (std::uint32_t l = 0; l < lanes; ++l) {
            phase[l] = advancedPhase(phase[l], step[std::size_t{n} * lanes + l]);
            history[std::size_t{n} * lanes + l] = phase[l];
        }
    }
}

void transpose(const float* matrix, std::uint32_t rows, std::uint32_t stride, std::uint32_t columns, float* out)
{
    for (std::uint32_t c = 0; c < columns; ++c) {
        for (std::uint32_t r = 0; r < rows; ++r) {
            out[std::size_t{c} * rows + r] = matrix[std::size_t{r} * stride + c];
        }
    }
}

bool phaseSteps(double* steps, const float* factor, double harmonicBase, std::uint32_t count)
{
    bool tame = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        const float frequency = static_cast<float>(harmonicBase * static_cast<double>(factor[i]));
        steps[i] = (static_cast<double>(frequency) * fullTurn) / static_cast<double>(sampleRate);
        tame = tame && tamePhaseStep(steps[i]);
    }
    return tame;
}

float addTerm(float sum, float amplitude, float value)
{
    return static_cast<float>(static_cast<double>(amplitude) * static_cast<double>(value) +
                              static_cast<double>(sum));
}

void addSineHarmonic(float* sum, const float* phase, float amplitude, std::uint32_t count, bool)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        sum[i] = addTerm(sum[i], amplitude, phaseSine(phase[i]));
    }
}

void addWaveHarmonic(std::uint32_t typeCode, float* sum, const float* phase, float amplitude, std::uint32_t count,
                     bool)
{
    float (*wave)(float) = typeCode == TypeCode::saw        ? Instrument_Osc::saw
                           : typeCode == TypeCode::triangle ? Instrument_Osc::triangle
                                                            : Instrument_Osc::square;
    for (std::uint32_t i = 0; i < count; ++i) {
        sum[i] = addTerm(sum[i], amplitude, wave(phase[i]));
    }
}

void multiply(float* out, const float* a, const float* b, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        out[i] = static_cast<float>(static_cast<double>(a[i]) * static_cast<double>(b[i]));
    }
}

void multiplyBy(float* out, const float* a, float factor, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        out[i] = static_cast<float>(static_cast<double>(a[i]) * static_cast<double>(factor));
    }
}

void addInto(float* sum, const float* a, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        sum[i] = static_cast<float>(static_cast<double>(a[i]) + static_cast<double>(sum[i]));
    }
}

void mixVoice(float* mix, const float* s, const float* volume, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        mix[i] = static_cast<float>(static_cast<double>(mix[i]) +
                                    static_cast<double>(s[i]) * static_cast<double>(volume[i]));
    }
}

void mixTerm(float* mix, const float* term, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        mix[i] = static_cast<float>(static_cast<double>(mix[i]) + static_cast<double>(term[i]));
    }
}

void releaseTerms(float* term, const float* r, float volume, std::int32_t fadeRemaining, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        const float g = static_cast<float>(static_cast<double>(fadeRemaining - static_cast<std::int32_t>(i)) / 500.0);
        const float u = static_cast<float>(static_cast<double>(r[i]) * static_cast<double>(g) *
                                           static_cast<double>(volume));
        term[i] = static_cast<float>(static_cast<double>(u) * static_cast<double>(g));
    }
}

void convertMix(std::int16_t* pcm, const float* mix, std::uint8_t masterVolume, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        const double scaled =
            ((static_cast<double>(mix[i]) * 32767.0) * static_cast<double>(masterVolume)) / 255.0;
        pcm[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(truncateToInt32(scaled)));
    }
}

std::uint32_t scanRandom(std::uint32_t& state, const RandomWindow& window)
{
    std::uint32_t steps = 0;
    for (;;) {
        state = nextRandomState(state);
        steps += 1;
        const auto value = static_cast<std::uint32_t>(randomValue(state));
        if (value <= window.low || value - window.middleLow <= window.middleSpan || value >= window.high) {
            return steps;
        }
    }
}

}  // namespace

const BlockKernels plainKernels = {
    "plain",        advancePhases, advancePhases, advancePhasesVarying, advancePhasesVarying, phaseSteps, transpose, addSineHarmonic, addWaveHarmonic, multiply,
    multiplyBy,     addInto,       mixVoice,             mixTerm,         releaseTerms,    scanRandom, convertMix,
};
