#include "synth/envelopes.h"

#include <cmath>
#include <limits>
#include <new>

#include "sequencer/note_state.h"
#include "synth/block.h"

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
    const bool gateClosed = gateLength != 0 && elapsed >= gateLength;
    if (released || gateClosed) {
        currentLevel = addStep(currentLevel, releaseStep);
    }
    currentLevel = clampLevel(currentLevel);
    ++elapsed;
    return currentLevel;
}

float Instrument_ADSR::sample(const NoteState& state)
{
    const float level = advance(state.released);
    const double signal = static_cast<double>(input(0, state));
    return static_cast<float>(signal * static_cast<double>(level));
}

void Instrument_ADSR::sampleBlock(BlockContext& block, float* out)
{
    for (std::uint32_t i = 0; i < block.count; ++i) {
        out[i] = advance(block.released);
    }
    multiplyByInput(block, out);
}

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

float Instrument_Interp::sample(const NoteState& state)
{
    const float level = advance();
    const double signal = static_cast<double>(input(0, state));
    return static_cast<float>(signal * static_cast<double>(level));
}

void Instrument_Interp::sampleBlock(BlockContext& block, float* out)
{
    for (std::uint32_t i = 0; i < block.count; ++i) {
        out[i] = advance();
    }
    multiplyByInput(block, out);
}
