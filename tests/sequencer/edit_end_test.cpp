// An edit that cuts the song's end (the edited song a prefix of the old
// one: every row it has is alike) keeps only the old song's resume points
// inside the edited song. A point at its row count would stand past the
// order list's end, where the scout that follows every takeover on the page
// would restore it.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "sequencer/song_cursor.h"
#include "song/song_difference.h"
#include "support/song_builder.h"
#include "support/tree_builder.h"
#include "synth/random.h"

namespace {

std::unique_ptr<Song> song(int rows)
{
    using namespace build;
    SongBuilder builder;
    builder.tempo(2000).masterVolume(255).instrument(osc(TypeCode::sine).base(440).harmonic(1, 1.0f).in(1, pitch()));
    builder.pattern(rows).at(0, 0, cell(45, 1)).order({0});
    return builder.build();
}

std::vector<std::int16_t> wholeRender(const Song& song)
{
    restartRandom();
    Sequencer sequencer;
    const RenderOutput output = sequencer.start(song);
    while (stepRow(sequencer, output.samples, output)) {
    }
    return {output.samples, output.samples + output.sampleCount};
}

constexpr std::uint32_t everyRow = 1;  // a resume point before every row

}  // namespace

TEST(EditedSongEnd, ACutEndKeepsOnlyPointsInsideTheSongAndScoutsAndSeeksThroughThem)
{
    const auto original = song(4);
    const auto edited = song(2);
    ASSERT_EQ(rowsRenderedAlike(*original, *edited), 2u);

    SongCursor before(ResumeTrail::defaultBudget, everyRow);
    before.start(*original);
    while (before.step()) {
    }
    SongCursor after;
    after.startEdited(*edited, before);
    const std::uint32_t rows = after.timeline().totalRows();
    ASSERT_EQ(rows, 2u);
    const auto latest = after.resumePoints().latest(rows);
    ASSERT_NE(latest, nullptr);
    EXPECT_LT(latest->row(), rows);

    // The page's scout after the takeover, then a seek back into the song.
    SongCursor scout;
    scout.startScouting(after);
    while (scout.scout(1)) {
    }
    const std::vector<std::int16_t> whole = wholeRender(*edited);
    after.seek(1);
    while (after.step()) {
    }
    const std::uint64_t from = after.timeline().rowSamples();
    EXPECT_EQ(std::vector<std::int16_t>(after.samples() + from, after.samples() + after.totalSamples()),
              std::vector<std::int16_t>(whole.begin() + static_cast<long>(from), whole.end()));
}
