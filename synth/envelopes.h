#pragma once

#include "synth/instrument.h"

// Attack, decay, sustain, release envelope counted in samples; multiplies
// input 0 by its level.
class Instrument_ADSR final : public Instrument {
public:
    Instrument* clone() const override;
    float sample(const NoteSignals& state) override;
    void reset() override;
#if VORNEL_BLOCK_RENDERING
    bool rendersBlocks() const override { return true; }
    void prepareBlock(BlockContext& block) override;
    void sampleBlock(BlockContext& block, float* out) override;
    double outputBound(const BlockContext& block) const override;
    void skipBlock(BlockContext& block) override;
#endif

    std::uint32_t attack = 0;
    std::uint32_t decay = 0;
    float sustain = 0.0f;
    std::uint32_t release = 0;
    std::uint32_t gateLength = 0;

    float currentLevel = 0.0f;
    float attackStep = 0.0f;
    float decayStep = 0.0f;
    float releaseStep = 0.0f;
    std::uint32_t elapsed = 0;

private:
    // The gate (a length of 0 has none) has run out: the release goes on
    // whether the note is released or not.
    bool gateClosed() const { return gateLength != 0 && elapsed >= gateLength; }
    // Moves the envelope on by one sample and returns its level.
    float advance(bool released);
#if VORNEL_BLOCK_RENDERING
    // Moves it on by the block, each sample's level into levels.
    void advanceBlock(const BlockContext& block, float* levels);
    // The level is +0 and stays there through the block.
    bool silentThrough(const BlockContext& block) const;

    // This block, the level holds input 0 silent: its outputs are not
    // worked out.
    bool silenced_ = false;
#endif
};

// Breakpoint envelope: 16 levels joined by 15 equal linear ramps spread over
// `duration` samples; multiplies input 0 by its level.
class Instrument_Interp final : public Instrument {
public:
    static constexpr int pointCount = 16;

    Instrument* clone() const override;
    float sample(const NoteSignals& state) override;
    void reset() override;
#if VORNEL_BLOCK_RENDERING
    bool rendersBlocks() const override { return true; }
    void sampleBlock(BlockContext& block, float* out) override;
    double outputBound(const BlockContext& block) const override;
    void skipBlock(BlockContext& block) override;
#endif

    std::uint32_t duration = 0;
    std::array<float, pointCount> points{};

    std::int32_t segment = 0;
    std::int32_t segmentLength = 0;
    std::int32_t segmentElapsed = 0;
    float currentValue = 0.0f;
    float segmentStep = 0.0f;

private:
    // Moves the envelope on by one sample and returns its level.
    float advance();
};
