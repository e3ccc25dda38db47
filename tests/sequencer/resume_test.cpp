// Resume points: a render that goes on from a saved state gives the samples
// of the render from the song's start, whichever way the rows are rendered
// before and after; and an edited song goes on from the points its edit
// cannot have touched, again with the samples of its own whole render.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sequencer/song_cursor.h"
#include "song/song_difference.h"
#include "support/cursor_renders.h"
#include "support/random_edit.h"
#include "support/random_song.h"
#include "support/song_builder.h"
#include "support/tree_builder.h"
#include "synth/block_kernels.h"
#include "synth/random.h"

namespace {

using namespace cursor_renders;

// A point before every row, so that every row tried resumes from its own.
constexpr std::uint32_t everyRow = 1;

// Rows to go on from: the first, the last, and a few between, in an order
// that makes the cursor go back as well as forward.
std::vector<std::uint32_t> rowsToTry(std::uint32_t rows, random_song::Random& random)
{
    std::vector<std::uint32_t> tried = {rows - 1, 0};
    for (int i = 0; i < 3; ++i) {
        tried.push_back(random.below(rows));
    }
    return tried;
}

}  // namespace

TEST(ResumePoints, GoingOnFromAPointGivesTheSamplesOfTheWholeRender)
{
    const Way ways[] = {Way::samples, Way::blocks, Way::twoThreads};
    for (std::uint32_t seed = 0; seed < 60; ++seed) {
        const auto song = random_song::randomSong(seed);
        const std::vector<std::int16_t> whole = wholeRender(*song);
        // Points left by one way of rendering, taken up by another.
        const Way leave = ways[seed % 3];
        const Way take = ways[(seed / 3) % 3];
        SongCursor cursor(ResumeTrail::defaultBudget, everyRow);
        renderAs(cursor, leave);
        cursor.start(*song);
        while (cursor.step()) {
        }
        ASSERT_EQ(std::vector<std::int16_t>(cursor.samples(), cursor.samples() + cursor.totalSamples()), whole);
        renderAs(cursor, take);
        random_song::Random random(seed);
        for (std::uint32_t row : rowsToTry(cursor.timeline().totalRows(), random)) {
            ASSERT_EQ(renderFrom(cursor, row), tail(whole, cursor.timeline(), row))
                << "seed " << seed << ", row " << row << ", left by " << nameOf(leave) << ", taken up by "
                << nameOf(take);
            EXPECT_EQ(cursor.renderedFrom(), cursor.timeline().sampleOf(cursor.timeline().positionOfRow(row)))
                << "did not go on from the point before the row";
        }
    }
}

TEST(ResumePoints, AnEffectKeptByAnUnknownLetterRunsOnFromTheChannelsOwnState)
{
    // The vibrato bound at row 0 stays bound through rows 1 to 3 by the
    // letter X, and goes on by its own letter at row 4: a point taken at row
    // 2 must hand the channel it is restored into (here another cursor's)
    // that channel's own vibrato, every time.
    using namespace build;
    SongBuilder builder;
    builder.tempo(2500).instrument(osc(TypeCode::sine).base(440).harmonic(1, 1.0f).in(1, pitch())).pattern(6);
    builder.at(0, 0, cell(45, 1).fx('H', 0x37));
    for (int row = 1; row < 4; ++row) {
        builder.at(row, 0, empty().fx('X', 0x00));
    }
    builder.at(4, 0, empty().fx('H', 0x00));
    const auto song = builder.build();
    const std::vector<std::int16_t> whole = wholeRender(*song);
    SongCursor cursor(ResumeTrail::defaultBudget, everyRow);
    cursor.start(*song);
    while (cursor.step()) {
    }
    SongCursor other;
    other.startEdited(*song, cursor);
    for (int time = 0; time < 2; ++time) {
        EXPECT_EQ(renderFrom(other, 2), tail(whole, other.timeline(), 2)) << "resumed " << time + 1 << " times";
    }
}

TEST(ResumePoints, EveryKernelTableGoesOnAlike)
{
    const BlockKernels& chosen = blockKernels();
    for (const BlockKernels* kernels : runnableBlockKernels()) {
        useBlockKernels(*kernels);
        for (std::uint32_t seed = 200; seed < 215; ++seed) {
            const auto song = random_song::randomSong(seed);
            const std::vector<std::int16_t> whole = wholeRender(*song);
            SongCursor cursor(ResumeTrail::defaultBudget, everyRow);
            cursor.start(*song);
            while (cursor.step()) {
            }
            const std::uint32_t row = cursor.timeline().totalRows() / 2;
            EXPECT_EQ(renderFrom(cursor, row), tail(whole, cursor.timeline(), row))
                << kernels->name << ", seed " << seed;
        }
    }
    useBlockKernels(chosen);
}

TEST(ResumePoints, AnEditedSongGoesOnFromAPointItsEditCannotHaveTouched)
{
    const Way ways[] = {Way::samples, Way::blocks, Way::twoThreads};
    int resumedLate = 0;
    int tried = 0;
    for (std::uint32_t seed = 0; seed < 240; ++seed) {
        const auto original = random_song::randomSong(seed);
        auto edited = random_song::randomSong(seed);
        random_song::Editor editor(seed);
        std::string edits = editor.edit(*edited);
        if (seed % 4 == 0) {
            edits += ", " + editor.edit(*edited);
        }
        const std::vector<std::int16_t> whole = wholeRender(*edited);

        SongCursor before(ResumeTrail::defaultBudget, everyRow);
        renderAs(before, ways[seed % 3]);
        before.start(*original);
        while (before.step()) {
        }
        SongCursor after;
        renderAs(after, seed % 2 == 0 ? Way::blocks : ways[(seed / 3) % 3]);
        after.startEdited(*edited, before);
        const std::uint32_t alike = rowsRenderedAlike(*original, *edited);
        random_song::Random random(seed);
        for (std::uint32_t row : rowsToTry(after.timeline().totalRows(), random)) {
            ASSERT_EQ(renderFrom(after, row), tail(whole, after.timeline(), row))
                << "seed " << seed << " (" << edits << "), row " << row << ", rows alike " << alike;
            tried += 1;
            resumedLate += after.renderedFrom() > 0 ? 1 : 0;
        }
    }
    // The edits leave most rows before them alone: many renders went on
    // from a point, not from the start.
    EXPECT_GT(resumedLate, tried / 4);
}

TEST(ResumePoints, AScoutRendersAheadAndTheLeaderJumpsThroughItsPoints)
{
    const auto song = random_song::randomSong(21, {.wild = false});
    const std::vector<std::int16_t> whole = wholeRender(*song);
    SongCursor leader(ResumeTrail::defaultBudget, everyRow);
    leader.start(*song);
    leader.step();
    leader.step();
    SongCursor scout;
    scout.startScouting(leader);
    while (scout.scout(2)) {
    }
    const std::uint32_t rows = leader.timeline().totalRows();
    EXPECT_EQ(scout.renderedFrom(), leader.timeline().rowSamples()) << "began at the leader's latest point";
    EXPECT_EQ(leader.resumePoints().size(), rows - 1);
    const std::uint32_t last = rows - 1;
    EXPECT_EQ(renderFrom(leader, last), tail(whole, leader.timeline(), last));
    EXPECT_EQ(leader.renderedFrom(), std::uint64_t{last} * leader.timeline().rowSamples());
}

TEST(ResumePoints, StayWithinTheirBudgetByWideningTheSpacing)
{
    const auto song = random_song::randomSong(7, {.wild = false, .loudestNoise = 1.0f, .fastTempos = true});
    const std::vector<std::int16_t> whole = wholeRender(*song);
    SongCursor roomy(ResumeTrail::defaultBudget, everyRow);
    roomy.start(*song);
    while (roomy.step()) {
    }
    const std::size_t all = roomy.resumePoints().bytes();
    ASSERT_GT(roomy.resumePoints().size(), 4u);

    SongCursor tight(all / 3, everyRow);
    tight.start(*song);
    while (tight.step()) {
    }
    const ResumeTrail& trail = tight.resumePoints();
    EXPECT_LE(trail.bytes(), all / 3);
    EXPECT_GT(trail.spacing(), 1u);
    EXPECT_GT(trail.size(), 0u);
    const std::uint32_t row = tight.timeline().totalRows() - 1;
    EXPECT_EQ(renderFrom(tight, row), tail(whole, tight.timeline(), row));
    EXPECT_EQ(tight.renderedFrom() / tight.timeline().rowSamples() % trail.spacing(), 0u);
}

TEST(ResumePoints, NoRoomForOneMeansEveryGoingBackStartsFromTheSongsStart)
{
    const auto song = random_song::randomSong(3);
    const std::vector<std::int16_t> whole = wholeRender(*song);
    SongCursor cursor(1, everyRow);
    cursor.start(*song);
    while (cursor.step()) {
    }
    EXPECT_EQ(cursor.resumePoints().size(), 0u);
    const std::uint32_t row = cursor.timeline().totalRows() - 1;
    EXPECT_EQ(renderFrom(cursor, row), tail(whole, cursor.timeline(), row));
    EXPECT_EQ(cursor.renderedFrom(), 0u);
}

TEST(ResumePoints, MutesAreTheCursorsOwnAfterEveryJump)
{
    // Points are left while channel 1 is open; a jump back with it muted
    // sounds as the whole song rendered with it muted from the start.
    const auto song = random_song::randomSong(11, {.wild = false});
    ChannelMix muted;
    muted.setMuted(0, true);
    restartRandom();
    Sequencer reference;
    const RenderOutput output = reference.start(*song);
    applyMixAtOnce(muted, reference);
    while (stepRow(reference, output.samples, output)) {
    }
    SongCursor cursor(ResumeTrail::defaultBudget, everyRow);
    cursor.start(*song);
    while (cursor.step()) {
    }
    cursor.setChannels(muted, false);
    const std::uint32_t row = cursor.timeline().totalRows() / 2;
    EXPECT_EQ(renderFrom(cursor, row),
              std::vector<std::int16_t>(output.samples + std::uint64_t{row} * cursor.timeline().rowSamples(),
                                        output.samples + output.sampleCount));
}
