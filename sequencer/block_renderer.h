#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sequencer/note_state.h"
#include "song/song.h"
#include "synth/block.h"

class Sequencer;
class Instrument;
class Instrument_Noise;

// Renders a Sequencer's rows by blocks (synth/block.h), with the same
// samples as rendering them sample by sample.
//
// A row is rendered for groups of channels (usually all eight at once) in
// two passes. The plan walks each channel's six ticks in the design's order:
// tick hooks, retriggers, the sample hooks (which give the pitch and volume
// of every sample), and the noise of every sample, drawn from the shared
// generator in the very order the samples would draw it. The audio pass then
// renders the group tick by tick in blocks: every voice of the group
// prepares its block, one phase bank advances all their harmonics together,
// the voices render, and their terms go into the mix channel by channel.
// A channel whose trees include a node that cannot render blocks (tests'
// probes) is rendered sample by sample in the plan instead.
class BlockRenderer {
public:
    void renderRow(Sequencer& sequencer);

private:
    // One voice (a channel's instance, or its release voice) in one tick.
    struct Voice {
        Instrument* tree = nullptr;  // null: silent in this tick
        std::uint32_t count = 0;  // samples it plays from the tick's start
        bool released = false;
        // The pitch and volume of each sample start at hookValues_[hooks]
        // and hookValues_[hooks + count]; without them (noHooks) the values
        // below hold for the whole tick.
        std::size_t hooks = noHooks;
        float pitch = 0.0f;
        float volume = 1.0f;
        std::int32_t fade = 0;  // release voices: fadeRemaining at the tick's start
        std::size_t noiseBegin = 0;  // its entries in noise_
        std::size_t noiseEnd = 0;
    };
    static constexpr std::size_t noHooks = ~std::size_t{0};
    struct TickPlan {
        Voice instance;
        Voice release;
    };
    struct ChannelPlan {
        std::array<TickPlan, 6> ticks;
        // Rendered sample by sample in the plan; its terms are in rowTerms_.
        bool sampleBySample = false;
    };
    // Noise drawn ahead for one noise node in one tick: its values start at
    // noisePool_[offset].
    struct NoiseDraws {
        Instrument_Noise* node;
        std::size_t offset;
    };
    // A channel's terms over a row, for channels rendered sample by sample.
    struct RowTerms {
        std::vector<float> instance;
        std::vector<float> volume;
        std::vector<float> release;
    };

    void renderGroup(Sequencer& sequencer, int first, int last);
    void planChannel(Sequencer& sequencer, int channel);
    void planTick(Sequencer& sequencer, int channel, int tick);
    void planNoise(Voice& voice);
    void drawNoise(const Voice& instance, const Voice& release);
    void renderSampleBySample(Sequencer& sequencer, int channel);
    void retrigger(Sequencer& sequencer, int channel);
    void renderTick(Sequencer& sequencer, int first, int last, int tick);
    void renderBlock(Sequencer& sequencer, int first, int last, int tick, std::uint32_t start, std::uint32_t count);
    void prepareVoice(const Voice& voice, BlockContext& context, std::uint32_t start, std::uint32_t count);
    // How many channels from `first` on one group can take: the noise drawn
    // ahead for a row must fit the memory set aside for it.
    int groupEnd(const Sequencer& sequencer, int first);
    void mixChannel(Sequencer& sequencer, int channel, const float* instance, const float* volume,
                    const float* release, std::uint32_t releaseCount, std::uint32_t mixStart, std::uint32_t count);

    std::array<ChannelPlan, channelCount> plans_;
    std::vector<float> hookValues_;  // pitch and volume arrays of the row's ticks
    std::vector<float> noisePool_;
    std::vector<NoiseDraws> noise_;
    std::vector<Instrument_Noise*> collected_;
    std::array<RowTerms, channelCount> rowTerms_;
    // Instances that retriggers took out of a release voice while the rows
    // before them still had to be rendered; destroyed after the row.
    std::vector<Instrument*> displaced_;

    BlockScratch scratch_;
    PhaseBank bank_;
    std::uint32_t rowStart_ = 0;
    std::uint32_t samplesPerTick_ = 0;
};
