#include "synth/envelopes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#if VORNEL_BLOCK_RENDERING
#include "synth/block.h"
#endif

namespace {

// Levels stay within [0, 1]; a NaN level is passed through unchanged.
float clampLevel(float level)
{
    if (level < 0.0f) {
        return 0.0f;
    }
    if (level > 1.0f) {
        return 1.0f;
    }
    return level;
}

float addStep(float level, float step)
{
    return static_cast<float>(static_cast<double>(level) + static_cast<double>(step));
}

constexpr std::int32_t lastSegment = Instrument_Interp::pointCount - 2;
constexpr std::uint32_t segmentCount = Instrument_Interp::pointCount - 1;

}  // namespace

// ---------------------------------------------------------------- ADSR

Instrument* Instrument_ADSR::clone() const
{
    return new (std::nothrow) Instrument_ADSR(*this);
}

void Instrument_ADSR::reset()
{
    currentLevel = 0.0f;
    elapsed = 0;
    // A zero attack or decay makes its step infinite (or NaN), but that step
    // is then never applied: its phase is zero samples long.
    attackStep = static_cast<float>(1.0 / static_cast<double>(attack));
    const double sustainLevel = static_cast<double>(sustain);
    decayStep = static_cast<float>((sustainLevel - 1.0) / static_cast<double>(decay));
    // A zero release drops the level to 0 on the first release sample,
    // whatever the sustain level (0/0 would leave a NaN level otherwise).
    if (release == 0) {
        releaseStep = -std::numeric_limits<float>::infinity();
    } else {
        releaseStep = static_cast<float>((0.0 - sustainLevel) / static_cast<double>(release));
    }
}

float Instrument_ADSR::advance(bool released)
{
    if (elapsed < attack) {
        currentLevel = addStep(currentLevel, attackStep);
    } else if (elapsed < attack + decay) {  // unsigned sum, wraps like the counters
        currentLevel = addStep(currentLevel, decayStep);
    }
    // The release adds to whatever the attack or decay did this sample.
    if (released || gateClosed()) {
        currentLevel = addStep(currentLevel, releaseStep);
    }
    currentLevel = clampLevel(currentLevel);
    ++elapsed;
    return currentLevel;
}

float Instrument_ADSR::sample(const NoteSignals& state)
{
    const float level = advance(state.released);
    const double signal = static_cast<double>(input(0, state));
    return static_cast<float>(signal * static_cast<double>(level));
}

#if VORNEL_BLOCK_RENDERING
void Instrument_ADSR::prepareBlock(BlockContext& block)
{
    Instrument::prepareBlock(block);
    // A level of 0 makes any finite input a zero: the input need not be
    // worked out, only moved on.
    silenced_ = inputs[0] != nullptr && silentThrough(block) && inputBound(0, block) < silentBound;
    if (silenced_) {
        inputs[0]->forgoOutputs(block);
    }
}

bool Instrument_ADSR::silentThrough(const BlockContext& block) const
{
    const bool sustaining = elapsed >= attack && !(elapsed < attack + decay);
    if (!sustaining || std::signbit(currentLevel) || currentLevel != 0.0f) {
        return false;
    }
    // In the sustain the level moves only by the release step.
    const bool releasing = block.released || gateClosed();
    const bool releaseComes = releasing || (gateLength != 0 && gateLength - elapsed < block.count);
    return !releaseComes || releaseStep <= 0.0f;
}

double Instrument_ADSR::outputBound(const BlockContext& block) const
{
    // The level stays within [0, 1] unless the sustain level is NaN.
    if (std::isnan(sustain) || std::isnan(currentLevel)) {
        return std::numeric_limits<double>::infinity();
    }
    return inputBound(0, block);
}

void Instrument_ADSR::skipBlock(BlockContext& block)
{
    advanceBlock(block, block.scratch->floats(block.count));
    silenced_ = false;
    Instrument::skipBlock(block);
}

void Instrument_ADSR::sampleBlock(BlockContext& block, float* out)
{
    advanceBlock(block, out);
    if (silenced_) {
        silenced_ = false;
        inputs[0]->skipBlock(block);
        return;
    }
    multiplyByInput(block, out);
}

void Instrument_ADSR::advanceBlock(const BlockContext& block, float* out)
{
    // Stretch by stretch: within one, the phase (attack, decay or sustain)
    // and the release stay as they are, so each sample takes the same
    // steps; a level that cannot move fills its stretch at once.
    std::uint32_t i = 0;
    while (i < block.count) {
        std::uint32_t stretch = block.count - i;
        bool stepping = true;
        float step = 0.0f;
        if (elapsed < attack) {
            step = attackStep;
            stretch = std::min(stretch, attack - elapsed);
        } else if (elapsed < attack + decay) {  // unsigned sum, wraps like the counters
            step = decayStep;
            stretch = std::min(stretch, attack + decay - elapsed);
        } else {
            stepping = false;
        }
        const bool releasing = block.released || gateClosed();
        if (!releasing && gateLength != 0) {
            stretch = std::min(stretch, gateLength - elapsed);
        }

        const bool still = !stepping && (!releasing || (!std::signbit(currentLevel) && currentLevel == 0.0f &&
                                                         releaseStep <= 0.0f));
        if (still) {
            std::fill(out + i, out + i + stretch, currentLevel);
        } else {
            float level = currentLevel;
            for (std::uint32_t k = 0; k < stretch; ++k) {
                if (stepping) {
                    level = addStep(level, step);
                }
                if (releasing) {
                    level = addStep(level, releaseStep);
                }
                level = clampLevel(level);
                out[i + k] = level;
            }
            currentLevel = level;
        }
        elapsed += stretch;
        i += stretch;
    }
}
#endif

// -------------------------------------------------------------- Interp

namespace {

float rampStep(const std::array<float, Instrument_Interp::pointCount>& points,
               std::int32_t segment, std::int32_t segmentLength)
{
    const std::size_t from = static_cast<std::size_t>(segment);
    const float rise = static_cast<float>(static_cast<double>(points[from + 1]) -
                                          static_cast<double>(points[from]));
    return static_cast<float>(static_cast<double>(rise) / static_cast<double>(segmentLength));
}

}  // namespace

Instrument* Instrument_Interp::clone() const
{
    return new (std::nothrow) Instrument_Interp(*this);
}

void Instrument_Interp::reset()
{
    currentValue = points[0];
    // Shorter than one sample per ramp: one sample per ramp, so no step is
    // ever divided by zero.
    segmentLength = duration < segmentCount ? 1 : static_cast<std::int32_t>(duration / segmentCount);
    segment = 0;
    segmentElapsed = 0;
    segmentStep = rampStep(points, segment, segmentLength);
}

float Instrument_Interp::advance()
{
    currentValue = clampLevel(addStep(currentValue, segmentStep));

    // Past the last ramp this counter runs on for as long as the note
    // sounds; let it wrap instead of overflowing (nothing reads it then).
    segmentElapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(segmentElapsed) + 1u);
    if (segmentElapsed >= segmentLength && segment < lastSegment) {
        ++segment;
        segmentElapsed = 0;
        segmentStep = rampStep(points, segment, segmentLength);
    }
    return currentValue;
}

float Instrument_Interp::sample(const NoteSignals& state)
{
    const float level = advance();
    const double signal = static_cast<double>(input(0, state));
    return static_cast<float>(signal * static_cast<double>(level));
}

#if VORNEL_BLOCK_RENDERING
void Instrument_Interp::sampleBlock(BlockContext& block, float* out)
{
    for (std::uint32_t i = 0; i < block.count; ++i) {
        out[i] = advance();
    }
    multiplyByInput(block, out);
}

double Instrument_Interp::outputBound(const BlockContext& block) const
{
    // The value stays within [0, 1] unless a point is NaN.
    if (std::isnan(currentValue) || std::any_of(points.begin(), points.end(), [](float p) { return std::isnan(p); })) {
        return std::numeric_limits<double>::infinity();
    }
    return inputBound(0, block);
}

void Instrument_Interp::skipBlock(BlockContext& block)
{
    for (std::uint32_t i = 0; i < block.count; ++i) {
        advance();
    }
    Instrument::skipBlock(block);
}
#endif
