// The plain block kernels: one sample at a time, the arithmetic written as
// the nodes' `sample` functions write it. The reference for the vector
// versions, and the table used where no vector version runs.

#include "synth/block_kernels.h"

#include "synth/oscillator.h"
#include "synth/phase_sine.h"
#include "synth/random.h"
#include "synth/sample_arithmetic.h"

namespace {

// Works sample by sample over every lane, and history is sample-major: with lanes 16 and count 3,
// the phases after the second sample sit in history[16..31].
void advancePhases(float* phase, const double* step, std::uint32_t lanes, std::uint32_t count, float* history)
{
    for (std::uint32_t n = 0; n < count; ++n) {
        for (std::uint32_t l = 0; l < lanes; ++l) {
            // The table also uses this loop for the tame entries, so tame lanes take the general
            // step here and fix the bits that the shorter vector chains must match.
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
            // This is the only difference from advancePhases: the step is read from the same
            // sample-major position that history is written to.
            phase[l] = advancedPhase(phase[l], step[std::size_t{n} * lanes + l]);
            history[std::size_t{n} * lanes + l] = phase[l];
        }
    }
}

// The loop runs column by column, so out is written in order. Rows of matrix are stride apart, so
// only the first `columns` values of each row are read.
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
        // The frequency is rounded to single precision before the step is computed, as the vector
        // kernels round it too.
        const float frequency = static_cast<float>(harmonicBase * static_cast<double>(factor[i]));
        steps[i] = phaseStepAt(frequency);
        // Steps after a wild one are still computed, and the flag only reports whether all were
        // tame. An empty block gives true.
        tame = tame && tamePhaseStep(steps[i]);
    }
    return tame;
}

// The unnamed flag is ignored here, and the vector versions hand this function the blocks whose
// phases leave one turn.
void addSineHarmonic(float* sum, const float* phase, float amplitude, std::uint32_t count, bool)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        sum[i] = withHarmonic(sum[i], amplitude, phaseSine(phase[i]));
    }
}

void addWaveHarmonic(std::uint32_t typeCode, float* sum, const float* phase, float amplitude, std::uint32_t count,
                     bool)
{
    // Any code other than saw or triangle gets square, and the wave is picked once per block
    // rather than per sample.
    float (*wave)(float) = typeCode == TypeCode::saw        ? Instrument_Osc::saw
                           : typeCode == TypeCode::triangle ? Instrument_Osc::triangle
                                                            : Instrument_Osc::square;
    for (std::uint32_t i = 0; i < count; ++i) {
        sum[i] = withHarmonic(sum[i], amplitude, wave(phase[i]));
    }
}

void multiply(float* out, const float* a, const float* b, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        // Both operands are widened to double before the product, which is rounded to float once.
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
        // The product and the sum both stay in double with one rounding at the end, so the product
        // is never rounded to float on its own.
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
        // i counts the fade down: with fadeRemaining 500, sample 0 uses 500 and sample 3 uses 497,
        // so the gain is 500/500 and then 497/500.
        term[i] = releaseTerm(r[i], fadeGain(fadeRemaining - static_cast<std::int32_t>(i)), volume);
    }
}

// The scaling, the truncation and the out-of-range case all happen inside convertMixSample.
void convertMix(std::int16_t* pcm, const float* mix, std::uint8_t masterVolume, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        pcm[i] = convertMixSample(mix[i], masterVolume);
    }
}

std::uint32_t scanRandom(std::uint32_t& state, const RandomWindow& window)
{
    std::uint32_t steps = 0;
    for (;;) {
        // The state is stepped before it is tested, so the starting state is never tested and the
        // returned count is at least 1.
        state = nextRandomState(state);
        steps += 1;
        const auto value = static_cast<std::uint32_t>(randomValue(state));
        // Unsigned subtraction makes the middle range one test: with middleLow 100 and middleSpan
        // 50, value 99 wraps to 4294967295 and fails, while 150 gives 50 and passes.
        if (value <= window.low || value - window.middleLow <= window.middleSpan || value >= window.high) {
            return steps;
        }
    }
}

}  // namespace

// Both tame entries point at the general loops, which give tame lanes the same bits.
const BlockKernels plainKernels = {
    "plain",        advancePhases, advancePhases, advancePhasesVarying, advancePhasesVarying, phaseSteps, transpose, addSineHarmonic, addWaveHarmonic, multiply,
    multiplyBy,     addInto,       mixVoice,             mixTerm,         releaseTerms,    scanRandom, convertMix,
};
