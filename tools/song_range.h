#pragma once

#include <cstdint>

#include "sequencer/sequencer.h"
#include "sequencer/channel_mix.h"

// Starts `sequencer` on `song` as a whole-song render starts (the noise
// generator restarted, the channels set as `mix` says, at once) and renders
// on without sound up to sample `from`, the first sample of a row: the
// notes, effects, fades and noise draws there are then exactly as in a
// whole-song render. The rows from there on come from
// stepRow(sequencer, output.samples, output), into the sequencer's own
// buffer. Returns the output; `moreRows` tells whether a row is left.
RenderOutput startSequencerAt(Sequencer& sequencer, const Song& song, const ChannelMix& mix, std::uint64_t from,
                              bool& moreRows);

// Renders on without sound up to sample `to` (a row start at or after the
// rows rendered so far).
void renderSilentlyTo(Sequencer& sequencer, const RenderOutput& output, std::uint64_t to, bool& moreRows);
