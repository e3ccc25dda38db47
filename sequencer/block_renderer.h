#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "sequencer/helper_thread.h"
#include "sequencer/row_steps.h"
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
// A row is rendered in two passes. The plan walks each channel's six ticks
// in the design's order: tick hooks, retriggers, the sample hooks (which
// give the pitch and volume of every sample), and the noise of every sample,
// drawn from the shared generator in the very order the samples would draw
// it. The audio pass then renders the channels tick by tick in blocks: every
// voice prepares its block, one phase bank advances all their harmonics
// together, and the voices render their terms. Last the terms go into the
// mix channel by channel, in the design's order.
//
// Nothing in the audio pass feeds back into the plan, so rows can be planned
// ahead of their audio. With a second thread, the channels are shared out
// between the two for a run of rows: the owner plans the next row, renders
// its channels of this one, and mixes it, while the helper renders its
// channels row after row as the plans come; the two meet only where one
// waits for the other's row.
//
// Rows that do not fit that way (very long rows, more noise than may be
// drawn ahead, trees with nodes that cannot render blocks) are rendered one
// at a time: channels in groups when their noise is large, long rows tick
// by tick, and a channel whose trees include a node that cannot render
// blocks (tests' probes) sample by sample in the plan.
class BlockRenderer {
public:
    BlockRenderer();
    ~BlockRenderer();
    BlockRenderer(const BlockRenderer&) = delete;
    BlockRenderer& operator=(const BlockRenderer&) = delete;

    // Renders the current row (already processed) and moves renderPosition
    // on by a row.
    void renderRow(Sequencer& sequencer);
    // Processes and renders up to `rows` rows from the current one (see
    // RowSteps), and stops after the row for which advance() is false, or
    // for which rendered() is. Returns the rows rendered.
    std::uint32_t renderRows(Sequencer& sequencer, std::uint32_t rows, RowSteps& steps);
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
        // The pitch and volume of each sample start at hookValues[hooks]
        // and hookValues[hooks + count] of its row; without them (noHooks)
        // the values below hold for the whole tick.
        std::size_t hooks = noHooks;
        float pitch = 0.0f;
        float volume = 1.0f;
        std::int32_t fade = 0;  // release voices: fadeRemaining at the tick's start
        std::size_t noiseBegin = 0;  // its entries in its row's noise
        std::size_t noiseEnd = 0;
    };
    static constexpr std::size_t noHooks = ~std::size_t{0};
    struct TickPlan {
        Voice instance;
        Voice release;
    };
    // Noise drawn ahead for one noise node in one tick: its values start at
    // noisePool[offset] of its row.
    struct NoiseDraws {
        Instrument_Noise* node;
        std::size_t offset;
        NoiseDrawer* drawer;
    };
    // One channel in a planned row.
    struct ChannelRow {
        std::array<TickPlan, 6> ticks;
        // Rendered sample by sample in the plan, into `instance`, `volume`
        // and `release` for the whole row; otherwise those hold the terms of
        // the ticks in hand.
        bool sampleBySample = false;
        // Muted through the row: its terms are not worked out.
        bool muted = false;
        // Each sample's instance output and volume, and release term.
        std::vector<float> instance;
        std::vector<float> volume;
        std::vector<float> release;
    };
    // A planned row: all that its audio pass and its mix need.
    struct RowPlan {
        std::uint32_t start = 0;  // its first sample in the song
        std::array<ChannelRow, channelCount> channels;
        std::vector<float> hookValues;  // pitch and volume arrays of its ticks
        std::vector<float> noisePool;
        std::vector<NoiseDraws> noise;
    };
    // What rendering a channel costs, roughly, for sharing the channels out:
    // the work its trees counted, or an estimate from its trees before they
    // have rendered any.
    struct ChannelLoad {
        double cost = 0.0;
        double counted = 0.0;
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

    // ---- one row at a time
    void renderRowAlone(Sequencer& sequencer);
    // How many channels from `first` on one group can take: the noise drawn
    // ahead for a row must fit the memory set aside for it.
    int groupEnd(const Sequencer& sequencer, int first);
    // How many noise values the channel's row would draw ahead.
    std::size_t noiseAhead(const Sequencer& sequencer, int channel);
    void renderGroup(Sequencer& sequencer, int first, int last);
    void renderSpan(Sequencer& sequencer, int first, int last, Span span);
    void shareOut(int first, int last);
    static void renderWorkspaceJob(void* renderer);

    // ---- rows planned ahead, on two threads
    // Whether the current row (processed) can be planned ahead: one group
    // of channels, no channel sample by sample.
    bool plansAhead(const Sequencer& sequencer);
    // Renders rows planned ahead until `rows` are done, a row cannot be
    // planned ahead (it is left processed), the song ends or the steps stop
    // it; returns the rows rendered.
    struct RunEnd {
        bool more = true;  // the last row planned has a successor
        bool processed = false;  // the next row is processed, not planned
        bool stopped = false;  // steps.rendered() said stop
    };
    std::uint32_t renderAhead(Sequencer& sequencer, std::uint32_t rows, RowSteps& steps, RunEnd& end);
    // Where the owner's time goes in a run of rows.
    struct RunTimes {
        double plan = 0.0;
        double audio = 0.0;
        double mix = 0.0;
    };
    // Shares the channels out and starts the helper; true when it runs.
    bool startRun(Sequencer& sequencer, std::uint32_t rows);
    void endRun(Sequencer& sequencer, bool helped);
    // Processes the current row and plans it into `row`; false when it
    // cannot be planned ahead (it is processed then, not planned).
    bool planAhead(Sequencer& sequencer, RowSteps& steps, RowPlan& row);
    void learnFromRun(std::uint32_t rendered, bool helped, const RunTimes& times);
    void shareOutAhead(const Sequencer& sequencer);
    void keepCopies(const Sequencer& sequencer, const std::array<Instrument*, channelCount>& before);
    static void helperJob(void* renderer);
    void renderHelperRows();

    // ---- the plan
    void planChannel(Sequencer& sequencer, RowPlan& row, int channel);
    void planTick(Sequencer& sequencer, RowPlan& row, int channel, int tick);
    void planNoise(RowPlan& row, Voice& voice);
    void drawNoise(RowPlan& row, const Voice& instance, const Voice& release);
    NoiseDrawer& drawerFor(float amplitude);
    void renderSampleBySample(Sequencer& sequencer, RowPlan& row, int channel);
    // An estimate of what rendering the channel's trees costs in the row.
    double estimatedCost(const RowPlan& row, int channel);

    // ---- the audio pass
    void sizeTerms(RowPlan& row, int first, int last, Span span);
    void renderWorkspace(Workspace& workspace, RowPlan& row, Span span);
    void renderBlock(Workspace& workspace, RowPlan& row, Span span, int tick, std::uint32_t start,
                     std::uint32_t count);
    void prepareVoice(Workspace& workspace, RowPlan& row, const Voice& voice, BlockContext& context,
                      std::uint32_t start, std::uint32_t count, double* work);
    void mixSpan(Sequencer& sequencer, const RowPlan& row, int first, int last, Span span);
    void mixChannel(Sequencer& sequencer, int channel, const float* instance, const float* volume,
                    const float* release, std::uint32_t releaseCount, std::uint32_t mixStart, std::uint32_t count);
    void convertRow(Sequencer& sequencer, std::uint32_t start);

    // Rows in hand: one for a row alone; two when planning ahead (the one
    // being rendered and the next).
    std::array<RowPlan, 2> rows_;
    std::array<ChannelLoad, channelCount> loads_{};
    std::vector<Instrument_Noise*> collected_;
    // What the plan needs to know of each tree of a row, worked out once.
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
    // Instances cut off while rows planned before still had to render
    // them; destroyed once those are rendered.
    std::vector<Instrument*> displaced_;

    std::array<Workspace, 2> workspaces_;
    HelperThread helper_;
    unsigned threads_ = 1;
    std::uint32_t samplesPerTick_ = 0;

    // Planning ahead with a helper: which thread renders each channel, and a
    // copy of each helper channel's instrument to retrigger from (the
    // helper may be rendering the instance itself).
    std::array<bool, channelCount> helped_{};
    std::array<Instrument*, channelCount> copies_{};  // owned
    bool retriggerFromCopies_ = false;
    // What the two threads tell each other: rows planned (the helper may
    // render them), rows the helper has rendered, and that no more come.
    std::mutex progressMutex_;
    std::condition_variable progressChanged_;
    std::uint32_t planned_ = 0;
    std::uint32_t helperRendered_ = 0;
    bool helperFailed_ = false;  // a row of the helper's threw
    bool planningDone_ = false;
    double helperSeconds_ = 0.0;  // on audio, in the run of rows
    // The owner's time on the plan and the mix over the two threads' time
    // on audio, in the last run of rows: what the owner does besides its
    // channels, for sharing the next run out.
    double ownerOverhead_ = 0.12;
    // The span of a row alone that the helper renders.
    Span aloneSpan_{0, 0};
};
