#pragma once

#include "synth/instrument.h"

// Equal-tempered frequency ratio of the note's pitch (1.0 at pitch 57)
// times input 0.
class Instrument_Pitch final : public Instrument {
public:
    Instrument* clone() const override;
    float sample(const NoteSignals& state) override;
#if VORNEL_BLOCK_RENDERING
    bool rendersBlocks() const override { return true; }
    void sampleBlock(BlockContext& block, float* out) override;
    double outputBound(const BlockContext& block) const override;
#endif

    // The frequency ratio of a pitch: single(2^single((pitch - 57) / 12)).
    static float ratio(float pitch);
};

// Sum of the inputs that hold a node (empty ones are skipped), times gain.
// Type codes 3 and 4 both make one.
class Instrument_Sum final : public Instrument {
public:
    Instrument* clone() const override;
    float sample(const NoteSignals& state) override;
#if VORNEL_BLOCK_RENDERING
    bool rendersBlocks() const override { return true; }
    void sampleBlock(BlockContext& block, float* out) override;
    int inputsRead(int order[inputCount]) const override;
    double outputBound(const BlockContext& block) const override;
#endif

    float gain = 0.0f;
};

// Input 0 times gain.
class Instrument_Amplify final : public Instrument {
public:
    Instrument* clone() const override;
    float sample(const NoteSignals& state) override;
#if VORNEL_BLOCK_RENDERING
    bool rendersBlocks() const override { return true; }
    void sampleBlock(BlockContext& block, float* out) override;
    double outputBound(const BlockContext& block) const override;
#endif

    float gain = 0.0f;
};

// Gaussian white noise scaled by amplitude, redrawn until it lies within
// [-1, 1], times input 0.
class Instrument_Noise final : public Instrument {
public:
    Instrument* clone() const override;
    float sample(const NoteSignals& state) override;
#if VORNEL_BLOCK_RENDERING
    bool rendersBlocks() const override { return true; }
    void sampleBlock(BlockContext& block, float* out) override;
    double outputBound(const BlockContext& block) const override;
    void collectNoise(std::vector<Instrument_Noise*>& noise) override;
#endif

    // One noise value as sample() makes it: gaussian values times the
    // amplitude, drawn until one lies within [-1, 1].
    float draw() const;

    float amplitude = 0.0f;
#if VORNEL_BLOCK_RENDERING
    // In block rendering, the values drawn ahead for the next block (set by
    // the sequencer before each block).
    const float* drawn = nullptr;
#endif
};
