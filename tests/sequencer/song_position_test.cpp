/*
 * Song-position tests check how the sequencer turns tempo and order list into a sample count. They
 * also check how its row step advances through order entries, copies rendered rows into the image
 * and reports progress. Each test starts a fresh song through the fixture's play, which also sizes
 * the image to the song.
 */
#include <sstream>
#include <string>

#include "sequencer_fixture.h"

namespace {

// One pattern per listed row count, with no instruments, so every test built on it renders
// silence.
std::unique_ptr<Song> silentSong(int tempo, std::initializer_list<int> rowsPerPattern)
{
    SongBuilder builder;
    builder.tempo(tempo);
    for (int rows : rowsPerPattern) {
        builder.pattern(rows);
    }
    return builder.build();
}

}  // namespace

TEST_F(SequencerTest, TempoSetsTheSamplesPerTickByIntegerDivision)
{
    const struct {
        int tempo;
        std::uint32_t samplesPerTick;
    } cases[] = {{100, 1102}, {125, 882}, {120, 918}, {65535, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tempo);
        play(silentSong(c.tempo, {1}));
        EXPECT_EQ(sequencer.samplesPerTick, c.samplesPerTick);
        // A one-row pattern is six ticks long.
        EXPECT_EQ(output.sampleCount, 6 * c.samplesPerTick);
    }
}

TEST_F(SequencerTest, StartHandsOutTheWholeSongBuffer)
{
    play(silentSong(100, {4}));
    EXPECT_TRUE(output.valid);
    // The output points into the sequencer's own PCM buffer, so the image and the buffer are
    // separate copies.
    EXPECT_EQ(output.samples, sequencer.pcmBuffer.data());
    EXPECT_EQ(output.sampleCount, 4u * 6u * 1102u);
    EXPECT_EQ(sequencer.mixBuffer.size(), output.sampleCount);
}

TEST_F(SequencerTest, SongLengthAddsTheRowsOfEveryOrderEntry)
{
    auto built = SongBuilder().pattern(64).pattern(36).order({0, 1, 1}).build();
    play(std::move(built));
    // The length is counted in ticks, six per row, and pattern 1 is counted once for each time the
    // order list names it.
    EXPECT_EQ(sequencer.songLength(), (64u + 36u + 36u) * 6u);
}

TEST_F(SequencerTest, AnOrderEntryBeyondThePatternsMakesTheLengthZero)
{
    // Such a song never passes the limits check; the length rule still
    // holds for the whole song, not the sum so far.
    auto built = SongBuilder().pattern(64).pattern(36).order({0, 1, 2}).build();
    play(std::move(built));
    EXPECT_EQ(sequencer.songLength(), 0u);
    EXPECT_EQ(output.sampleCount, 0u);
}

TEST_F(SequencerTest, RowStepGoesOnToTheNextOrderEntryAndStopsAfterTheLast)
{
    play(silentSong(1000, {2, 3}));
    const struct {
        bool more;
        std::uint32_t orderIndex;
        std::uint32_t row;
    } steps[] = {{true, 0, 1}, {true, 1, 0}, {true, 1, 1}, {true, 1, 2}, {false, 2, 0}};
    for (const auto& expected : steps) {
        EXPECT_EQ(step(), expected.more);
        EXPECT_EQ(sequencer.orderIndex, expected.orderIndex);
        EXPECT_EQ(sequencer.row, expected.row);
    }
    // The pattern last played stays current after the end.
    EXPECT_EQ(sequencer.currentPattern, song->patterns[1].get());
    EXPECT_EQ(sequencer.renderPosition, output.sampleCount);
    EXPECT_EQ(sequencer.copyPosition, output.sampleCount);
}

TEST_F(SequencerTest, RowStepCopiesEveryRenderedRowIntoTheImage)
{
    auto built = SongBuilder()
                     .tempo(1000)
                     .instrument(new CountingNode(0.25f))
                     .pattern(3)
                     .at(0, 0, cell(57, 1))
                     .at(2, 0, noteCut())
                     .build();
    play(std::move(built));
    // The image is filled with 77 first, so any sample the row steps failed to copy would show up.
    image.assign(output.sampleCount, 77);
    EXPECT_EQ(playToEnd(), 3);
    EXPECT_EQ(image, std::vector<std::int16_t>(sequencer.pcmBuffer.begin(), sequencer.pcmBuffer.end()));
    // The first sample is the 0.25 probe's value, a quarter of full scale, before the cut on row
    // 2.
    EXPECT_EQ(image[0], 8191);
}

TEST_F(SequencerTest, ProgressLinesShowEachNewPercentFromZeroAndNever100)
{
    play(silentSong(1000, {7}));
    std::ostringstream progress;
    sequencer.renderProgress = &progress;
    playToEnd();
    // Seven rows: 0/7, 1/7, ... 6/7 of the song copied before each step.
    EXPECT_EQ(progress.str(),
              "Rendered: 0 %\nRendered: 14 %\nRendered: 28 %\nRendered: 42 %\n"
              "Rendered: 57 %\nRendered: 71 %\nRendered: 85 %\n");
}

TEST_F(SequencerTest, ProgressPrintsOnlyWhenThePercentGrows)
{
    play(silentSong(1000, {250}));
    std::ostringstream progress;
    sequencer.renderProgress = &progress;
    // With 250 rows the percent grows by 0.4 a row, so each whole percent from 0 to 99 is printed
    // exactly once.
    playToEnd();
    std::istringstream lines(progress.str());
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        EXPECT_EQ(line, "Rendered: " + std::to_string(count) + " %");
        count += 1;
    }
    EXPECT_EQ(count, 100);  // 0 to 99
}

TEST(RenderedPercent, IsTakenIn64BitsForLongSongs)
{
    // copied x 100 is beyond 32 bits here; a 32-bit product would give 7.
    EXPECT_EQ(renderedPercent(50000000, 100000000), 50);
    // Both at the 32-bit maximum still gives 100, with no overflow.
    EXPECT_EQ(renderedPercent(4294967295u, 4294967295u), 100);
    EXPECT_EQ(renderedPercent(0, 1), 0);
}

TEST_F(SequencerTest, StartingAgainRendersTheSameSamples)
{
    auto build = [] {
        return SongBuilder()
            .tempo(1000)
            .instrument(new CountingNode(0.5f))
            .pattern(4)
            .at(0, 0, cell(57, 1).fx('V', 0x40))
            .at(3, 0, cell(60, 1).fx('F', 0x0F))
            .build();
    };
    play(build());
    playToEnd();
    const std::vector<std::int16_t> first = image;

    // Progress is turned off for the second run.
    sequencer.renderProgress = nullptr;
    play(build());
    // Starting again resets the copy position and the last printed percent, so 0 % would be
    // printed again. It also sets the channel volume, which V 0x40 lowered, back to 1.
    EXPECT_EQ(sequencer.copyPosition, 0u);
    EXPECT_EQ(sequencer.lastRenderedPercent, -1);
    EXPECT_EQ(stateOf(0).volume, 1.0f);
    playToEnd();
    EXPECT_EQ(image, first);
}
