// Resume points: a render that goes on from a saved state gives the samples
// of the render from the song's start, whichever way the rows are rendered
// before and after; and an edited song goes on from the points its edit
// cannot have touched, again with the samples of its own whole render.

#include <gtest/gtest.h>

#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "sequencer/song_cursor.h"
#include "song/song_difference.h"
#include "song/song_limits.h"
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
    const Way ways[] = {Way::samples, Way::blocks, Way::twoThreads, Way::runs, Way::runsOnTwoThreads};
    constexpr std::uint32_t wayCount = std::size(ways);
    for (std::uint32_t seed = 0; seed < 75; ++seed) {
        const auto song = random_song::randomSong(seed);
        const std::vector<std::int16_t> whole = wholeRender(*song);
        // Points left by one way of rendering, taken up by another; runs
        // end where a point is due, so their points are four rows apart.
        const Way leave = ways[seed % wayCount];
        const Way take = ways[(seed / wayCount) % wayCount];
        const std::uint32_t run = 2 + seed % 5;
        const std::uint32_t rowSamples = samplesPerTickAt(song->tempo) * Sequencer::ticksPerRow;
        SongCursor cursor(ResumeTrail::defaultBudget, inRuns(leave) ? 4 * rowSamples : everyRow);
        renderAs(cursor, leave);
        cursor.start(*song);
        while (stepOn(cursor, inRuns(leave) ? run : 1)) {
        }
        ASSERT_EQ(std::vector<std::int16_t>(cursor.samples(), cursor.samples() + cursor.totalSamples()), whole)
            << "seed " << seed << ", " << nameOf(leave);
        renderAs(cursor, take);
        random_song::Random random(seed);
        for (std::uint32_t row : rowsToTry(cursor.timeline().totalRows(), random)) {
            ASSERT_EQ(renderFrom(cursor, row, inRuns(take) ? run : 1), tail(whole, cursor.timeline(), row))
                << "seed " << seed << ", row " << row << ", left by " << nameOf(leave) << ", taken up by "
                << nameOf(take);
            const auto point = cursor.resumePoints().latest(row);
            EXPECT_EQ(cursor.renderedFrom(), point ? point->sample() : 0u)
                << "did not go on from the point before the row";
            if (!inRuns(leave)) {
                EXPECT_EQ(cursor.renderedFrom(), cursor.timeline().sampleOf(cursor.timeline().positionOfRow(row)));
            }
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

TEST(ResumePoints, AnEditThatCutsTheSongsEndKeepsNoPointAtTheNewEnd)
{
    // The edited song is the first half of the old one: every row it has
    // renders alike, so the old points are kept, but the old point before
    // row 2 stands at the edited song's end, one past its order list.
    using namespace build;
    auto songOfRows = [](int rows) {
        SongBuilder builder;
        builder.tempo(2000).instrument(osc(TypeCode::sine).base(440).harmonic(1, 1.0f).in(1, pitch())).pattern(rows);
        builder.at(0, 0, cell(45, 1));
        return builder.build();
    };
    const auto original = songOfRows(4);
    const auto edited = songOfRows(2);
    const std::vector<std::int16_t> whole = wholeRender(*edited);
    for (const Way way : {Way::samples, Way::blocks, Way::twoThreads}) {
        SongCursor before(ResumeTrail::defaultBudget, everyRow);
        before.start(*original);
        while (before.step()) {
        }
        SongCursor after;
        renderAs(after, way);
        after.startEdited(*edited, before);
        EXPECT_LT(after.resumePoints().latest(UINT32_MAX)->row(), after.timeline().totalRows()) << nameOf(way);
        // The page scouts on after every takeover, then seeks.
        SongCursor scout;
        renderAs(scout, way);
        scout.startScouting(after);
        while (scout.scout(1)) {
        }
        EXPECT_EQ(renderFrom(after, 1), tail(whole, after.timeline(), 1)) << nameOf(way);
        after.seek(2);
        EXPECT_TRUE(after.ended()) << nameOf(way);
    }
}

TEST(ResumePoints, RowsCutShortByAFailedAllocationAreRenderedAgainFromAPoint)
{
    // An instrument whose sampling fails once, at a chosen call, as an
    // allocation inside a row's rendering may: the sequencer has moved on
    // to the row by then, the cursor has not. Each row plays another note,
    // so a row rendered from the wrong place differs.
    using namespace build;
    long calls = 0;
    long failAt = -1;
    SongBuilder builder;
    builder.tempo(2500).instrument(probe([&](const NoteSignals& state) {
        if (++calls == failAt) {
            throw std::bad_alloc();
        }
        return static_cast<float>(state.pitch) / 128.0f;
    }));
    builder.pattern(8);
    for (int row = 0; row < 8; ++row) {
        builder.at(row, 0, cell(40 + row, 1));
    }
    const auto song = builder.build();
    const std::vector<std::int16_t> whole = wholeRender(*song);
    const long rowSamples = 6 * (2646000 / (2500 * 24));
    for (const bool run : {false, true}) {
        for (const std::uint32_t failingRow : {1u, 3u, 6u}) {
            SongCursor cursor(ResumeTrail::defaultBudget, everyRow);
            renderAs(cursor, Way::samples);
            cursor.start(*song);
            cursor.step();
            calls = 0;
            failAt = (failingRow - 1) * rowSamples + rowSamples / 2;
            EXPECT_THROW(
                while (run ? cursor.stepRun(8) : cursor.step()) {}, std::bad_alloc)
                << "row " << failingRow;
            failAt = -1;
            EXPECT_TRUE(cursor.ended());
            EXPECT_FALSE(cursor.step()) << "went on from a row cut short";
            // Ahead of the failure, and back before it.
            for (const std::uint32_t row : {7u, failingRow, 0u}) {
                EXPECT_EQ(renderFrom(cursor, row), tail(whole, cursor.timeline(), row))
                    << (run ? "a run" : "a row") << " failed at row " << failingRow << ", then row " << row;
            }
        }
    }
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
