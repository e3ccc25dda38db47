#pragma once

// Renders of a song to hold cursors to: the whole song from its start, and
// what a cursor renders from a row on, by samples, by blocks, or by blocks
// on two threads, row by row or in runs of rows.

#include <cstdint>
#include <vector>

#include "sequencer/song_cursor.h"
#include "synth/random.h"

namespace cursor_renders {

// How a cursor renders: by samples, by blocks, or by blocks on two threads;
// row by row, or (the last two) in runs of rows (stepRun).
enum class Way { samples, blocks, twoThreads, runs, runsOnTwoThreads };

inline void renderAs(SongCursor& cursor, Way way)
{
    cursor.setRenderPath(way == Way::samples ? RenderPath::samples : RenderPath::blocks);
    cursor.setRenderThreads(way == Way::twoThreads || way == Way::runsOnTwoThreads ? 2 : 1);
}

inline const char* nameOf(Way way)
{
    switch (way) {
    case Way::samples: return "samples";
    case Way::blocks: return "blocks";
    case Way::twoThreads: return "two threads";
    case Way::runs: return "runs of rows";
    case Way::runsOnTwoThreads: return "runs of rows on two threads";
    }
    return "";
}

inline bool inRuns(Way way)
{
    return way == Way::runs || way == Way::runsOnTwoThreads;
}

// The next row, or the next run of at most `run` rows.
inline bool stepOn(SongCursor& cursor, std::uint32_t run)
{
    return run > 1 ? cursor.stepRun(run) : cursor.step();
}

// The whole song rendered from its start, as the players do.
inline std::vector<std::int16_t> wholeRender(const Song& song)
{
    restartRandom();
    Sequencer sequencer;
    const RenderOutput output = sequencer.start(song);
    while (stepRow(sequencer, output.samples, output)) {
    }
    return {output.samples, output.samples + output.sampleCount};
}

// The cursor's samples from row `row` to the end, once it has rendered them.
inline std::vector<std::int16_t> samplesFrom(const SongCursor& cursor, std::uint32_t row)
{
    const std::uint64_t from = cursor.timeline().sampleOf(cursor.timeline().positionOfRow(row));
    return {cursor.samples() + from, cursor.samples() + cursor.totalSamples()};
}

// From row `row` to the end, as the cursor renders it from there (in runs
// of at most `run` rows).
inline std::vector<std::int16_t> renderFrom(SongCursor& cursor, std::uint32_t row, std::uint32_t run = 1)
{
    cursor.seek(row);
    while (stepOn(cursor, run)) {
    }
    return samplesFrom(cursor, row);
}

inline std::vector<std::int16_t> tail(const std::vector<std::int16_t>& samples, const SongTimeline& timeline,
                                      std::uint32_t row)
{
    return {samples.begin() + static_cast<long>(std::uint64_t{row} * timeline.rowSamples()), samples.end()};
}

}  // namespace cursor_renders
