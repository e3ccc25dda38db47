#pragma once

#include <cstdint>

#include "sequencer/row_plan.h"

class Sequencer;

// The mix of rendering by blocks: a planned row's terms into the
// sequencer's mix, channel by channel in the design's order, and the mix
// into 16-bit samples. The channels' mutes act here: a muted channel is
// marked in the plan (its terms are not worked out), and a mute that fades
// in or out weights its terms sample by sample.

// Marks the channels [first, last) of `row` that the sequencer mutes now.
void markMutedChannels(const Sequencer& sequencer, RowPlan& row, int first, int last);

// What a channel costs to render when muted (only its state moves on: its
// phases, not its sines), for sharing channels out between threads.
double costWhenMuted(double cost, bool muted);

// Mixes the terms of channels [first, last) of `row` for `span`.
void mixPlannedSpan(Sequencer& sequencer, const RowPlan& row, int first, int last, TickSpan span);

// Converts the mix of the row that starts at sample `start` into the
// sequencer's 16-bit samples.
void convertPlannedRow(Sequencer& sequencer, std::uint32_t start);
