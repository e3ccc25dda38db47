#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sequencer/row_plan.h"
#include "synth/block.h"

// The audio pass of rendering by blocks: renders the channels of a planned
// row (row_plan.h) tick by tick in blocks. Every voice prepares its block,
// one phase bank advances all their harmonics together, and the voices
// render their terms; a muted channel's trees only move their state on.
// Each thread renders its own channels with a workspace of its own.

// What one thread needs to render blocks of its channels.
struct Workspace {
    BlockScratch scratch;
    PhaseBank bank;
    std::array<BlockContext, channelCount> instanceContexts;
    std::array<BlockContext, channelCount> releaseContexts;
    std::array<std::uint32_t, channelCount> releaseCounts{};
    std::vector<int> channels;
};

// Sizes the terms of channels [first, last) of `row` rendered by blocks
// for `span`.
void sizeTerms(RowPlan& row, int first, int last, TickSpan span, std::uint32_t samplesPerTick);

// Renders `span` of `row` for the workspace's channels into their terms;
// the work each channel's trees count is added to counted[channel].
void renderWorkspace(Workspace& workspace, RowPlan& row, TickSpan span, std::uint32_t samplesPerTick,
                     std::array<double, channelCount>& counted);
