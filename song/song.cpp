/*
 * Builds an empty pattern: each of the eight tracks gets rows default cells.
 */
#include "song/song.h"

Pattern::Pattern(std::uint8_t rows) : rowCount(rows)
{
    for (auto& track : tracks) {
        track.assign(rows, PatternCell{});
    }
}
