#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sequencer/row_plan.h"

class Sequencer;

// Plans the rows that rendering by blocks renders (row_plan.h): walks each
// channel's ticks in the design's order, the tick's start (hooks and
// retriggers), the sample hooks (the pitch and volume of every sample) and
// the noise of every sample, drawn from the shared generator in the very
// order the samples would draw it. Keeps what it learns of each tree while
// a row is planned.
class RowPlanner {
public:
    RowPlanner();
    ~RowPlanner();
    RowPlanner(const RowPlanner&) = delete;
    RowPlanner& operator=(const RowPlanner&) = delete;

    // Starts planning `row` (or a group of its channels) afresh.
    void startRow(RowPlan& row);
    // Plans the channel's ticks into `row`. A retrigger moves the instance
    // it cuts off into `cutOff` (rows planned before may still render it)
    // and restarts from `retriggerCopy` when given (a tree of the same
    // instrument that nothing renders), else from the instance itself.
    void planChannel(Sequencer& sequencer, RowPlan& row, int channel, std::vector<InstrumentTree>* cutOff,
                     const Instrument* retriggerCopy);
    // Renders the channel's row sample by sample, into its terms for the
    // whole row: for trees with a node that cannot render blocks, or more
    // noise than may be drawn ahead.
    void renderSampleBySample(Sequencer& sequencer, RowPlan& row, int channel,
                              std::vector<InstrumentTree>* cutOff);
    // An estimate of what rendering the channel's trees costs in the row.
    double estimatedCost(const RowPlan& row, int channel);
    // How many noise values the channel's row would draw ahead.
    std::size_t noiseAhead(const Sequencer& sequencer, int channel);

private:
    // What the plan needs to know of each tree of a row, worked out once.
    struct TreeFacts {
        const Instrument* tree;
        double cost;  // of a sample
        std::size_t noiseBegin;  // its noise nodes in treeNoise_, in draw order
        std::size_t noiseEnd;
    };
    TreeFacts factsOf(Instrument* tree);
    void planTick(Sequencer& sequencer, RowPlan& row, int channel, int tick, std::vector<InstrumentTree>* cutOff,
                  const Instrument* retriggerCopy);
    void planNoise(RowPlan& row, PlannedVoice& voice);
    void drawNoise(RowPlan& row, const PlannedVoice& instance, const PlannedVoice& release,
                   std::uint32_t samplesPerTick);
    NoiseDrawer& drawerFor(float amplitude);

    std::vector<Instrument_Noise*> collected_;
    std::vector<TreeFacts> treeFacts_;
    std::vector<Instrument_Noise*> treeNoise_;
    std::vector<std::unique_ptr<NoiseDrawer>> drawers_;
};

// Whether a tree (none counts) renders by blocks: a node that cannot (a
// test's probe) makes its channel render sample by sample.
bool rendersBlocks(const Instrument* tree);

// What rendering one sample of a tree costs, roughly: a sine (or waveform)
// for each heard harmonic, a phase step for every harmonic, a little for
// every other node.
double treeCost(const Instrument* tree);
