// A song cursor that renders into a window of a few rows, moved on as the
// caller lets go of what it has taken, holds every sample of the whole-song
// render: mono and stereo, the 16-bit samples and the mix, on every render
// path, row by row and in runs of rows, with part of a row kept across a
// move of the window, after seeks, and with mutes changed between rows.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sequencer/song_cursor.h"
#include "song/song_reader.h"
#include "support/block_from_text.h"
#include "support/cursor_renders.h"
#include "support/random_song.h"
#include "synth/random.h"

namespace {

using cursor_renders::Way;

struct Buffers {
    std::vector<std::int16_t> pcm, left, right;
    std::vector<float> mix, mixLeft, mixRight;
};

bool sameFloat(float a, float b)
{
    // Equal as numbers (a zero's sign may differ where a silent harmonic was
    // skipped; it never reaches a sample), or both NaN.
    return a == b || (std::isnan(a) && std::isnan(b));
}

// The whole song in whole-song buffers, sample by sample, stereo; channel
// 2 muted from row `muteRow` on.
Buffers wholeSong(const Song& song, std::uint32_t muteRow)
{
    SongCursor cursor(0);
    cursor.setRenderPath(RenderPath::samples);
    cursor.setStereo(true);
    cursor.start(song);
    while (cursor.nextRow() < cursor.timeline().totalRows()) {
        if (cursor.nextRow() == muteRow) {
            ChannelMix mix;
            mix.setMuted(2, true);
            cursor.setChannels(mix, false);
        }
        cursor.step();
    }
    const Sequencer& s = cursor.sequencer();
    return {{s.pcmBuffer.begin(), s.pcmBuffer.end()}, {s.pcmLeft.begin(), s.pcmLeft.end()},
            {s.pcmRight.begin(), s.pcmRight.end()},   {s.mixBuffer.begin(), s.mixBuffer.end()},
            {s.mixLeft.begin(), s.mixLeft.end()},     {s.mixRight.begin(), s.mixRight.end()}};
}

// Samples [from, to) of the cursor's window against the whole song's.
void expectWindowHolds(const SongCursor& cursor, const Buffers& whole, std::uint64_t from, std::uint64_t to,
                       const std::string& what)
{
    const Sequencer& s = cursor.sequencer();
    for (std::uint64_t i = from; i < to; ++i) {
        const auto at = static_cast<std::uint32_t>(i);
        ASSERT_EQ(*cursor.samplesAt(i), whole.pcm[i]) << what << ", sample " << i;
        ASSERT_EQ(*s.at(s.pcmLeft, at), whole.left[i]) << what << ", left " << i;
        ASSERT_EQ(*s.at(s.pcmRight, at), whole.right[i]) << what << ", right " << i;
        ASSERT_TRUE(sameFloat(*s.at(s.mixBuffer, at), whole.mix[i])) << what << ", mix " << i;
        ASSERT_TRUE(sameFloat(*s.at(s.mixLeft, at), whole.mixLeft[i])) << what << ", left mix " << i;
        ASSERT_TRUE(sameFloat(*s.at(s.mixRight, at), whole.mixRight[i])) << what << ", right mix " << i;
    }
}

}  // namespace

TEST(RenderWindow, HoldsEverySampleOfTheWholeSongOnEveryPath)
{
    const Way ways[] = {Way::samples, Way::blocks, Way::twoThreads, Way::runs, Way::runsOnTwoThreads};
    for (std::uint32_t seed = 700; seed < 720; ++seed) {
        const auto song = random_song::randomSong(seed);
        random_song::Random random(seed);
        SongCursor probe(0);
        probe.start(*song);
        const std::uint32_t rows = probe.timeline().totalRows();
        const std::uint32_t rowSamples = probe.timeline().rowSamples();
        const std::uint32_t muteRow = random.below(rows);
        const Buffers whole = wholeSong(*song, muteRow);
        const Way way = ways[seed % std::size(ways)];
        const std::uint32_t run = cursor_renders::inRuns(way) ? 3 : 1;
        // Three rows' worth at most: the window moves many times; resume
        // points every three rows.
        SongCursor cursor(ResumeTrail::defaultBudget, 3 * rowSamples);
        cursor_renders::renderAs(cursor, way);
        cursor.setStereo(true);
        cursor.setWindow(1 + random.below(3 * rowSamples));
        cursor.start(*song);
        const std::string what = "seed " + std::to_string(seed) + ", " + cursor_renders::nameOf(way);
        // From the start, then from rows a seek goes to; what is not let go
        // of (half a row) stays in the window as it moves on.
        std::uint64_t kept = 0;
        const std::uint32_t places[] = {0u, random.below(rows), rows - 1, random.below(rows)};
        for (std::size_t place = 0; place < std::size(places); ++place) {
            const std::uint32_t seekTo = places[place];
            if (place > 0) {
                ChannelMix mix;
                mix.setMuted(2, seekTo >= muteRow);
                cursor.setChannels(mix, false);
                cursor.seek(seekTo);
                kept = cursor.renderedTo();
                ASSERT_EQ(kept, std::uint64_t{seekTo} * rowSamples) << what;
            }
            while (cursor.nextRow() < rows) {
                if (cursor.nextRow() == muteRow) {
                    ChannelMix mix;
                    mix.setMuted(2, true);
                    cursor.setChannels(mix, false);
                }
                // Runs stop at the mute's row.
                const std::uint32_t ahead = muteRow > cursor.nextRow() ? muteRow - cursor.nextRow() : rows;
                ASSERT_TRUE(cursor_renders::stepOn(cursor, std::min(run, ahead))) << what;
                expectWindowHolds(cursor, whole, kept, cursor.renderedTo(), what);
                kept = std::max(kept, cursor.renderedTo() - rowSamples / 2);
                cursor.letGo(kept);
            }
            ASSERT_EQ(cursor.renderedTo(), whole.pcm.size()) << what;
        }
    }
}

TEST(RenderWindow, StaysWithinTwoRowsWhateverTheSongsLength)
{
    // 256 rows of a note every row: the window spans two of them.
    std::string text = "instrument 1 = osc saw freq=440 h1=1 h2=0.5 { 1: pitch }\npattern 0 rows=64\n";
    for (int row = 0; row < 64; ++row) {
        text += (row < 10 ? "0" : "") + std::to_string(row) + " | C-4 01 | E-4 01\n";
    }
    text += "order 0 0 0 0\ntempo 125\nvolume 200\n";
    const auto block = blockFromText(text);
    SongReader reader(block.data(), static_cast<std::uint32_t>(block.size()));
    const auto song = readSong(reader);
    ASSERT_NE(song, nullptr);
    SongCursor cursor;
    cursor.setWindow(1);
    cursor.start(*song);
    const std::size_t windowLength = cursor.sequencer().mixBuffer.size();
    EXPECT_EQ(windowLength, std::size_t{2} * cursor.timeline().rowSamples());
    while (cursor.stepRun(4)) {
        cursor.letGo(cursor.renderedTo());
        ASSERT_EQ(cursor.sequencer().mixBuffer.size(), windowLength);
        ASSERT_EQ(cursor.sequencer().pcmBuffer.size(), windowLength);
    }
    EXPECT_EQ(cursor.renderedTo(), cursor.totalSamples());
    EXPECT_EQ(cursor.nextRow(), 256u);
}
