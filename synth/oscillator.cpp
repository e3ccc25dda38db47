#include "synth/oscillator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#if VORNEL_BLOCK_RENDERING
#include "synth/block.h"
#endif
#include "synth/phase_sine.h"
#include "synth/same_bits.h"
#include "synth/sample_arithmetic.h"
#include "synth/truncate.h"
#include "synth/waveforms.h"

namespace {

// The phase brought into (-T, T) by dropping whole periods.
double reducedPhase(float phase)
{
    const double value = static_cast<double>(phase);
    const double periods = static_cast<double>(truncateToInt32(value / waveform::T));
    return static_cast<double>(static_cast<float>(value - periods * waveform::T));
}

#if VORNEL_BLOCK_RENDERING
// Steps and phases of at most this size leave a silent harmonic behind (see
// silentHarmonicsToLeaveBehind).
constexpr double moderateStep = 0x1p60;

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
#endif

}  // namespace

Instrument* Instrument_Osc::clone() const
{
    return new (std::nothrow) Instrument_Osc(*this);
}

void Instrument_Osc::reset()
{
    phases.fill(startPhase);
    prepared_ = false;
    pendingRunCount_ = 0;
    behindMask_ = 0;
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

float Instrument_Osc::sample(const NoteSignals& state)
{
#if VORNEL_BLOCK_RENDERING
    if (pendingRunCount_ != 0) {
        catchUpSilentPhases();
    }
#endif
    // Input 1 before the harmonics and input 0 after them: noise nodes in the
    // two subtrees draw from the shared generator in this order.
    const float frequencyFactor = input(1, state);

    float sum = 0.0f;
    for (int k = 1; k <= harmonicCount; ++k) {
        float& phase = phases[static_cast<std::size_t>(k - 1)];
        phase = advancedPhase(phase, phaseStep(k, frequencyFactor));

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
        sum = withHarmonic(sum, amplitude, value);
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
    return phaseStepAt(frequency);
}

#if VORNEL_BLOCK_RENDERING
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

    std::uint32_t first;
    std::memcpy(&first, &f[0], sizeof first);
    stepsVary_ = false;
    for (std::uint32_t i = 1; i < block.count; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &f[i], sizeof bits);
        stepsVary_ |= bits != first;
    }
    if (!stepsVary_) {
        if (!stepsKnown_ || std::memcmp(&stepsFactor_, &f[0], sizeof(float)) != 0) {
            moderateSteps_ = 0;
            for (std::size_t h = 0; h < harmonicCount; ++h) {
                steps_[h] = phaseStep(static_cast<int>(h) + 1, f[0]);
                stepTame_[h] = tamePhaseStep(steps_[h]);
                if (std::fabs(steps_[h]) <= moderateStep) {
                    moderateSteps_ |= 1u << h;
                }
            }
            stepsFactor_ = f[0];
            stepsKnown_ = true;
        }
    } else {
        for (std::size_t h = 0; h < harmonicCount; ++h) {
            double* steps = block.scratch->doubles(block.count);
            const double harmonicBase = static_cast<double>(h + 1) * static_cast<double>(baseFrequency);
            varyingStepsTame_[h] = block.kernels->phaseSteps(steps, f, harmonicBase, block.count);
            varyingSteps_[h] = steps;
        }
    }

    const std::uint32_t mask = silentHarmonicsToLeaveBehind();
    if (mask != behindMask_) {
        catchUpSilentPhases();
    }
    behindMask_ = mask;
    if (mask != 0) {
        leaveSilentBehind(f[0], block.count);
    }
    for (std::size_t h = 0; h < harmonicCount; ++h) {
        withinTurn_[h] = !leftBehind(h) && staysWithinTurn(h);
    }
}

std::uint32_t Instrument_Osc::silentHarmonicsToLeaveBehind() const
{
    // A silent harmonic adds +-0 whenever its waveform's value is finite,
    // which it is for any phase of at most 2^86 in size. Steps of at most
    // 2^60 never take a phase of at most 2^60 there: a phase stops moving
    // once a step is below a quarter of its last place (2^26 times smaller
    // than the phase), so it never outgrows 2^86. The phases held for the
    // harmonics left behind are those of the last catch-up, all within 2^60.
    if (stepsVary_) {
        return 0;
    }
    std::uint32_t mask = 0;
    for (std::size_t h = 0; h < harmonicCount; ++h) {
        if (harmonics[h] == 0.0f && ((moderateSteps_ >> h) & 1u) != 0 &&
            std::fabs(static_cast<double>(phases[h])) <= moderateStep) {
            mask |= 1u << h;
        }
    }
    return mask;
}

void Instrument_Osc::leaveSilentBehind(float frequencyFactor, std::uint32_t count)
{
    if (pendingRunCount_ > 0) {
        FactorRun& last = pendingRuns_[pendingRunCount_ - 1];
        if (std::memcmp(&last.factor, &frequencyFactor, sizeof(float)) == 0) {
            last.samples += count;
            return;
        }
    }
    if (pendingRunCount_ == runCapacity) {
        catchUpSilentPhases();
    }
    pendingRuns_[pendingRunCount_++] = FactorRun{frequencyFactor, count};
}

void Instrument_Osc::catchUpSilentPhases()
{
    if (pendingRunCount_ == 0) {
        return;
    }
    // The other lanes stand still at 0 meanwhile.
    constexpr std::uint32_t width = laneMultiple;
    constexpr std::uint32_t chunk = 128;
    float phase[width] = {};
    float history[width * chunk];
    const BlockKernels& kernels = blockKernels();
    for (std::size_t h = 0; h < harmonicCount; ++h) {
        phase[h] = leftBehind(h) ? phases[h] : 0.0f;
    }
    for (std::uint32_t r = 0; r < pendingRunCount_; ++r) {
        double step[width] = {};
        for (std::size_t h = 0; h < harmonicCount; ++h) {
            if (leftBehind(h)) {
                step[h] = phaseStep(static_cast<int>(h) + 1, pendingRuns_[r].factor);
            }
        }
        for (std::uint32_t done = 0; done < pendingRuns_[r].samples; done += chunk) {
            kernels.advancePhases(phase, step, width, std::min(chunk, pendingRuns_[r].samples - done), history);
        }
    }
    for (std::size_t h = 0; h < harmonicCount; ++h) {
        if (leftBehind(h)) {
            phases[h] = phase[h];
        }
    }
    pendingRunCount_ = 0;
}

bool Instrument_Osc::sameLeftBehind(const Instrument_Osc& other) const
{
    if (behindMask_ != other.behindMask_ || pendingRunCount_ != other.pendingRunCount_) {
        return false;
    }
    for (std::uint32_t r = 0; r < pendingRunCount_; ++r) {
        const FactorRun& x = pendingRuns_[r];
        const FactorRun& y = other.pendingRuns_[r];
        if (!sameBits(x.factor, y.factor) || x.samples != y.samples) {
            return false;
        }
    }
    return true;
}

bool Instrument_Osc::staysWithinTurn(std::size_t h) const
{
    // Tame steps from a phase within one turn never leave it (see
    // tamePhaseStep).
    if (!tamePhase(phases[h])) {
        return false;
    }
    return stepsVary_ ? varyingStepsTame_[h] : stepTame_[h];
}

void Instrument_Osc::prepareBlock(BlockContext& block)
{
    prepareSteps(block);
    for (int k = 1; k <= harmonicCount; ++k) {
        const auto h = static_cast<std::size_t>(k - 1);
        if (leftBehind(h)) {
            continue;
        }
        // A silent harmonic that stays within one turn adds nothing: only
        // its last phase is wanted.
        const bool history = harmonics[h] != 0.0f || !withinTurn_[h];
        lanes_[h] = stepsVary_
                        ? block.bank->addVarying(&phases[h], varyingSteps_[h], block.count, history, withinTurn_[h])
                        : block.bank->add(&phases[h], steps_[h], block.count, history, withinTurn_[h]);
    }
    prepared_ = true;
    preparedBank_ = block.bank;
    if (block.work != nullptr) {
        *block.work += static_cast<double>(harmonicCount - std::popcount(behindMask_)) * block.count;
    }
    if (inputs[0] != nullptr) {
        inputs[0]->prepareBlock(block);
    }
}

double Instrument_Osc::outputBound(const BlockContext& block) const
{
    // Within one turn no waveform goes beyond 1 (the triangle by a hair),
    // and each sum's rounding adds at most a part in 2^24.
    double total = 0.0;
    for (std::size_t h = 0; h < harmonicCount; ++h) {
        if (leftBehind(h)) {
            continue;
        }
        if (!prepared_ || !withinTurn_[h]) {
            return std::numeric_limits<double>::infinity();
        }
        total += std::fabs(static_cast<double>(harmonics[h]));
    }
    return total * 1.01 * inputBound(0, block);
}

void Instrument_Osc::forgoOutputs(BlockContext& block)
{
    if (prepared_) {
        for (std::size_t h = 0; h < harmonicCount; ++h) {
            if (!leftBehind(h)) {
                preparedBank_->forgoHistory(lanes_[h]);
            }
        }
    }
    if (inputs[0] != nullptr) {
        inputs[0]->forgoOutputs(block);
    }
}

void Instrument_Osc::skipBlock(BlockContext& block)
{
    // The frequency input was read when the block was prepared; without a
    // bank the phases move here.
    if (!prepared_) {
        prepareSteps(block);
        advanceOwnPhases(block);
    }
    prepared_ = false;
    if (inputs[0] != nullptr) {
        inputs[0]->skipBlock(block);
    }
}

void Instrument_Osc::advanceOwnPhases(BlockContext& block)
{
    constexpr std::uint32_t width = laneMultiple;
    static_assert(harmonicCount <= width);
    float phase[width] = {};
    std::copy(phases.begin(), phases.end(), phase);
    const std::uint32_t count = block.count;
    float* history = block.scratch->floats(std::size_t{width} * count);
    // Harmonics left behind stand still here (a step of 0 keeps a phase).
    if (stepsVary_) {
        double* steps = block.scratch->doubles(std::size_t{width} * count);
        std::fill(steps, steps + std::size_t{width} * count, 0.0);
        for (std::size_t h = 0; h < harmonicCount; ++h) {
            for (std::uint32_t i = 0; i < count; ++i) {
                steps[i * width + h] = varyingSteps_[h][i];
            }
        }
        block.kernels->advancePhasesVarying(phase, steps, width, count, history);
    } else {
        double step[width] = {};
        for (std::size_t h = 0; h < harmonicCount; ++h) {
            step[h] = leftBehind(h) ? 0.0 : steps_[h];
        }
        block.kernels->advancePhases(phase, step, width, count, history);
    }
    std::copy(phase, phase + harmonicCount, phases.begin());
    for (std::size_t h = 0; h < harmonicCount; ++h) {
        if (leftBehind(h)) {
            histories_[h] = nullptr;
            continue;
        }
        float* own = block.scratch->floats(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            own[i] = history[i * width + h];
        }
        histories_[h] = own;
    }
}

void Instrument_Osc::addHarmonics(BlockContext& block, float* sum) const
{
    double heard = 0.0;
    for (std::size_t h = 0; h < harmonicCount; ++h) {
        const float amplitude = harmonics[h];
        const float* phase = histories_[h];
        if (phase == nullptr || (amplitude == 0.0f && silentHarmonicAddsZero(typeCode, phase, block.count))) {
            continue;
        }
        if (typeCode == TypeCode::sine) {
            block.kernels->addSineHarmonic(sum, phase, amplitude, block.count, withinTurn_[h]);
        } else {
            block.kernels->addWaveHarmonic(typeCode, sum, phase, amplitude, block.count, withinTurn_[h]);
        }
        heard += 1.0;
    }
    if (block.work != nullptr) {
        // A harmonic's sine costs some five phase steps.
        *block.work += heard * 5.0 * block.count;
    }
}

void Instrument_Osc::sampleBlock(BlockContext& block, float* out)
{
    if (prepared_) {
        for (std::size_t h = 0; h < harmonicCount; ++h) {
            histories_[h] = leftBehind(h) ? nullptr : preparedBank_->phases(lanes_[h]);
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
#endif
