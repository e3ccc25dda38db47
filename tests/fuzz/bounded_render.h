#pragma once

// The start of a song, with the work bounded so that a fuzz input is never
// slow for its length or its noise alone, rendered through the players' row
// step.

#include <cstdint>
#include <memory>
#include <vector>

#include "sequencer/sequencer.h"
#include "song/song.h"

struct RenderBudget {
    std::uint32_t maxRows = 8;  // rows taken from the start of the order
    // Node evaluations (a noise node counts its expected redraws), summed
    // over every sample and every voice that can sound.
    double maxWork = 1e6;
    // The first row is rendered (at one sample per tick) even beyond
    // maxWork, up to this many times maxWork.
    double hardLimitFactor = 16.0;
};

// A song of the first rows of `song` (which must meet the song limits),
// with copies of its instruments, at the song's tempo or, when that is too
// much work, at the lowest tempo that fits the budget. Null when even one
// row is far too much work.
std::unique_ptr<Song> boundedSongStart(const Song& song, const RenderBudget& budget = {});

struct Rendering {
    std::uint32_t rows = 0;  // row steps taken
    std::uint32_t sampleCount = 0;
    std::vector<std::int16_t> samples;  // the WAV image's data area
    std::vector<float> mix;
};

// Renders a whole song with stepRow from a restarted noise generator.
Rendering renderWholeSong(const Song& song, RenderPath path);
