#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sequencer/block_audio.h"
#include "sequencer/helper_thread.h"
#include "sequencer/row_plan.h"
#include "sequencer/row_planner.h"
#include "sequencer/row_steps.h"
#include "sequencer/run_progress.h"
#include "song/song.h"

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
    // ---- one row at a time
    void renderRowAlone(Sequencer& sequencer);
    // How many channels from `first` on one group can take: the noise drawn
    // ahead for a row must fit the memory set aside for it.
    int groupEnd(const Sequencer& sequencer, int first);
    void renderGroup(Sequencer& sequencer, int first, int last);
    void renderSpan(Sequencer& sequencer, int first, int last, TickSpan span);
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
    void keepCopies(const Sequencer& sequencer, const std::array<const Instrument*, channelCount>& before);
    static void helperJob(void* renderer);
    void renderHelperRows();

    // Rows in hand: one for a row alone; two when planning ahead (the one
    // being rendered and the next).
    std::array<RowPlan, 2> rows_;
    RowPlanner planner_;
    // What rendering a channel costs, roughly, for sharing the channels out:
    // the work its trees counted in the last row or run, or an estimate from
    // its trees before they have rendered any.
    std::array<double, channelCount> costs_{};
    // The work its trees count while rendering (BlockContext::work).
    std::array<double, channelCount> counted_{};
    // Instances cut off while rows planned before still had to render
    // them; destroyed once those are rendered.
    std::vector<InstrumentTree> displaced_;

    std::array<Workspace, 2> workspaces_;
    HelperThread helper_;
    unsigned threads_ = 1;
    std::uint32_t samplesPerTick_ = 0;

    // Planning ahead with a helper: which thread renders each channel, and a
    // copy of each helper channel's instrument to retrigger from (the
    // helper may be rendering the instance itself).
    std::array<bool, channelCount> helped_{};
    std::array<InstrumentTree, channelCount> copies_{};
    bool retriggerFromCopies_ = false;
    RunProgress progress_;
    double helperSeconds_ = 0.0;  // on audio, in the run of rows
    // The owner's time on the plan and the mix over the two threads' time
    // on audio, in the last run of rows: what the owner does besides its
    // channels, for sharing the next run out.
    double ownerOverhead_ = 0.12;
    // The span of a row alone that the helper renders.
    TickSpan aloneSpan_{0, 0};
};
