#pragma once

#include "synth/instrument.h"

class PhaseBank;

// Additive oscillator: fourteen harmonics of one waveform chosen by the type
// code (7 sine, 8 saw, 9 triangle, 10 square). Input 1 scales the
// frequency, input 0 the output.
class Instrument_Osc final : public Instrument {
public:
    static constexpr int harmonicCount = 14;

    Instrument* clone() const override;
    float sample(const NoteSignals& state) override;
    void reset() override;
#if VORNEL_BLOCK_RENDERING
    bool rendersBlocks() const override { return true; }
    void prepareBlock(BlockContext& block) override;
    void sampleBlock(BlockContext& block, float* out) override;
    double outputBound(const BlockContext& block) const override;
    void forgoOutputs(BlockContext& block) override;
    void skipBlock(BlockContext& block) override;
    int inputsRead(int order[inputCount]) const override;
#endif

    // How far harmonic k's phase moves in one sample at frequency factor f.
    double phaseStep(int k, float frequencyFactor) const;

    // Waveforms of one period; the phase is reduced into (-T, T) first.
    static float saw(float phase);
    static float triangle(float phase);
    static float square(float phase);

    std::array<float, harmonicCount> harmonics{};
    float baseFrequency = 0.0f;
    float startPhase = 0.0f;
    std::array<float, harmonicCount> phases{};

#if VORNEL_BLOCK_RENDERING
    // Brings the phases of silent harmonics up to date (see below); block
    // rendering may leave them behind.
    void catchUpSilentPhases();
    // The same harmonics are left behind, with the same frequency factors
    // still to catch them up by, bit for bit.
    bool sameLeftBehind(const Instrument_Osc& other) const;

private:
    // Evaluates input 1 for the block and works out the harmonics' steps.
    void prepareSteps(BlockContext& block);
    // The silent harmonics that this block can leave behind (see
    // pendingRuns_), as a mask of bit h for harmonic h + 1.
    std::uint32_t silentHarmonicsToLeaveBehind() const;
    void leaveSilentBehind(float frequencyFactor, std::uint32_t count);
    bool leftBehind(std::size_t h) const { return (behindMask_ >> h) & 1u; }
    // Advances the harmonics without a bank, into histories of the block.
    void advanceOwnPhases(BlockContext& block);
    // True when harmonic h's phase stays within [0, T) over the block.
    bool staysWithinTurn(std::size_t h) const;
    // Adds the harmonics of the block into sum.
    void addHarmonics(BlockContext& block, float* sum) const;
#endif

private:

    // Set by prepareBlock: the harmonics are in this bank's lanes.
    bool prepared_ = false;
    PhaseBank* preparedBank_ = nullptr;
    // Between prepareSteps and the end of sampleBlock: the steps of each
    // harmonic (one, or one per sample), and then each harmonic's phase after
    // every sample of the block (null for a silent harmonic that cannot be
    // heard).
    bool stepsVary_ = false;
    std::array<double, harmonicCount> steps_{};
    std::array<const double*, harmonicCount> varyingSteps_{};
    std::array<std::uint32_t, harmonicCount> lanes_{};
    std::array<const float*, harmonicCount> histories_{};
    std::array<bool, harmonicCount> withinTurn_{};

    // A silent harmonic adds nothing while its waveform's value stays
    // finite, and moderate steps keep it so (silentHarmonicsToLeaveBehind).
    // So block rendering does not advance such phases sample by sample: it
    // records the frequency factors of the samples instead, in runs, and the
    // phases of the harmonics in behindMask_ are brought up to date when a
    // step is no longer moderate, when the record is full, or before
    // sample() (catchUpSilentPhases).
    struct FactorRun {
        float factor;
        std::uint32_t samples;
    };
    static constexpr std::uint32_t runCapacity = 16;
    std::array<FactorRun, runCapacity> pendingRuns_{};
    std::uint32_t pendingRunCount_ = 0;
    std::uint32_t behindMask_ = 0;
    // The steps of the last block, kept for the next one at the same
    // frequency factor.
    float stepsFactor_ = 0.0f;
    bool stepsKnown_ = false;
    // Of those steps: the tame ones, and the moderate ones (bit h). For a
    // block with a step per sample, whether every step is tame.
    std::array<bool, harmonicCount> stepTame_{};
    std::array<bool, harmonicCount> varyingStepsTame_{};
    std::uint32_t moderateSteps_ = 0;
};
