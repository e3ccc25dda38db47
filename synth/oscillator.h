#pragma once

#include "synth/instrument.h"

// Additive oscillator: fourteen harmonics of one waveform chosen by the type
// code (7 sine, 8 saw, 9 triangle, 10 square). Input 1 scales the
// frequency, input 0 the output.
class Instrument_Osc final : public Instrument {
public:
    static constexpr int harmonicCount = 14;

    Instrument* clone() const override;
    float sample(const NoteState& state) override;
    void reset() override;
    bool rendersBlocks() const override { return true; }
    void prepareBlock(BlockContext& block) override;
    void sampleBlock(BlockContext& block, float* out) override;
    int inputsRead(int order[inputCount]) const override;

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

private:
    // Evaluates input 1 for the block and works out the harmonics' steps.
    void prepareSteps(BlockContext& block);
    // Advances the harmonics without a bank, into histories of the block.
    void advanceOwnPhases(BlockContext& block);
    // Adds the harmonics of the block into sum.
    void addHarmonics(BlockContext& block, float* sum) const;

    // Between prepareSteps and the end of sampleBlock: the steps of each
    // harmonic (one, or one per sample), and then each harmonic's phase after
    // every sample of the block.
    bool prepared_ = false;
    bool stepsVary_ = false;
    std::array<double, harmonicCount> steps_{};
    std::array<const double*, harmonicCount> varyingSteps_{};
    std::array<std::uint32_t, harmonicCount> lanes_{};
    std::array<const float*, harmonicCount> histories_{};
};
