#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sequencer/helper_thread.h"
#include "sequencer/note_state.h"
#include "song/song.h"
#include "synth/block.h"
#include "synth/noise_drawer.h"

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
// renders the channels tick by tick in blocks: every voice prepares its
// block, one phase bank advances all their harmonics together, and the
// voices render their terms. With a second thread, the channels are shared
// out between the two, each with its own bank. Last the terms go into the
// mix channel by channel, in the design's order.
// A channel whose trees include a node that cannot render blocks (tests'
// probes) is rendered sample by sample in the plan instead.
class BlockRenderer {
public:
    BlockRenderer();

    void renderRow(Sequencer& sequencer);
    // 1 or 2 threads for the audio pass.
    void setThreads(unsigned threads) { threads_ = threads; }

    // Noise drawn ahead for a group of channels stays within this many
    // values (32 MB); a row that would need more is rendered in smaller
    // groups.
    static constexpr std::size_t noiseBudget = std::size_t{8} << 20;
    // At most what its own memory takes (for a memory check): the scratch
    // buffers it starts with, the noise drawers' tables when there is
    // noise, and its buffers for a row, at `samplesPerTick` and with
    // `noiseValues` noise values drawn ahead for a row of all channels.
    static std::uint64_t ownMemory(std::uint32_t samplesPerTick, std::uint64_t noiseValues);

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
        // Rendered sample by sample in the plan, into `terms` for the whole
        // row; otherwise `terms` holds the terms of the ticks in hand.
        bool sampleBySample = false;
        // What rendering it costs, roughly, for sharing the channels out:
        // the work its trees counted in the last span, or an estimate
        // from its trees before it has rendered any.
        double cost = 0.0;
        double counted = 0.0;
        // Muted through the span: its terms are not worked out.
        bool muted = false;
        // Each sample's instance output and volume, and release term.
        std::vector<float> instance;
        std::vector<float> volume;
        std::vector<float> release;
    };
    // Noise drawn ahead for one noise node in one tick: its values start at
    // noisePool_[offset].
    struct NoiseDraws {
        Instrument_Noise* node;
        std::size_t offset;
        NoiseDrawer* drawer;
    };
    // What one thread needs to render blocks of its channels.
    struct Workspace {
        BlockScratch scratch;
        PhaseBank bank;
        std::array<BlockContext, channelCount> instanceContexts;
        std::array<BlockContext, channelCount> releaseContexts;
        std::array<std::uint32_t, channelCount> releaseCounts{};
        std::vector<int> channels;
    };
    // A stretch of ticks rendered and mixed at once.
    struct Span {
        int firstTick;
        int ticks;
    };

    // How many channels from `first` on one group can take: the noise drawn
    // ahead for a row must fit the memory set aside for it.
    int groupEnd(const Sequencer& sequencer, int first);
    // How many noise values the channel's row would draw ahead.
    std::size_t noiseAhead(const Sequencer& sequencer, int channel);
    void renderGroup(Sequencer& sequencer, int first, int last);

    // The plan.
    void planChannel(Sequencer& sequencer, int channel);
    void planTick(Sequencer& sequencer, int channel, int tick);
    void planNoise(Voice& voice);
    void drawNoise(const Voice& instance, const Voice& release);
    NoiseDrawer& drawerFor(float amplitude);
    void renderSampleBySample(Sequencer& sequencer, int channel);

    // The audio pass.
    void renderSpan(Sequencer& sequencer, int first, int last, Span span);
    void shareOut(int first, int last);
    static void renderWorkspaceJob(void* renderer);
    void renderWorkspace(Workspace& workspace);
    void renderBlock(Workspace& workspace, int tick, std::uint32_t start, std::uint32_t count);
    void prepareVoice(Workspace& workspace, const Voice& voice, BlockContext& context, std::uint32_t start,
                      std::uint32_t count, double* work);
    void mixSpan(Sequencer& sequencer, int first, int last);
    void mixChannel(Sequencer& sequencer, int channel, const float* instance, const float* volume,
                    const float* release, std::uint32_t releaseCount, std::uint32_t mixStart, std::uint32_t count);

    std::array<ChannelPlan, channelCount> plans_;
    std::vector<float> hookValues_;  // pitch and volume arrays of the row's ticks
    std::vector<float> noisePool_;
    std::vector<NoiseDraws> noise_;
    std::vector<Instrument_Noise*> collected_;
    // What the plan needs to know of each tree of the row, worked out once.
    struct TreeFacts {
        const Instrument* tree;
        double cost;  // of a sample
        std::size_t noiseBegin;  // its noise nodes in treeNoise_, in draw order
        std::size_t noiseEnd;
    };
    TreeFacts factsOf(Instrument* tree);
    std::vector<TreeFacts> treeFacts_;
    std::vector<Instrument_Noise*> treeNoise_;
    std::vector<std::unique_ptr<NoiseDrawer>> drawers_;
    // Instances that retriggers took out of a release voice while the ticks
    // before them still had to be rendered; destroyed after the row.
    std::vector<Instrument*> displaced_;

    std::array<Workspace, 2> workspaces_;
    HelperThread helper_;
    unsigned threads_ = 1;
    std::uint32_t rowStart_ = 0;
    std::uint32_t samplesPerTick_ = 0;
    Span span_{0, 0};
};
