#pragma once

// Renders the start of a song through the players' row step, with the work
// bounded so that a fuzz input is never slow for its length or its noise
// alone.

#include <cstdint>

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

struct BoundedRender {
    std::uint32_t rows = 0;  // rows rendered; 0 when even one row is too much work
    std::uint16_t tempo = 0;  // tempo rendered at: the song's, or higher to fit the budget
    std::uint32_t samples = 0;
};

// The song must meet the song limits. Builds a song of the first rows of
// `song` (its instruments are moved into it), at the song's tempo or, when
// that is too much work, at the lowest tempo that fits the budget, and
// renders it with stepRow to its end.
BoundedRender renderSongStart(Song& song, const RenderBudget& budget = {});
