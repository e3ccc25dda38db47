// Places in a song: reading ORDER[:ROW], checking them against the song,
// and the samples where rows begin.
#include <gtest/gtest.h>

#include "song/song_position.h"
#include "support/song_builder.h"

namespace {

// Entries 0 1 0 1 0 1 over patterns of 16 and 8 rows, at tempo 1000 (660
// samples a row).
std::unique_ptr<Song> sixEntries()
{
    // Patterns 0 and 1 each play three times, giving 3 × (16 + 8) = 72 rows in all.
    return SongBuilder().tempo(1000).pattern(16).pattern(8).order({0, 1, 0, 1, 0, 1}).build();
}

// The row length the timeline must report for tempo 1000; the sample positions below are written
// as whole multiples of it.
constexpr std::uint64_t rowSamples = 660;

struct ParseCase {
    const char* text;
    bool valid;
    SongPosition position;
};

class PositionParsing : public testing::TestWithParam<ParseCase> {};

// position starts as {99, 99} so a failed parse that writes to it is caught. The error must quote
// the whole input, as in "got '2:3:4'".
TEST_P(PositionParsing, ReadsOrderAndRowOrSaysWhatItExpected)
{
    const ParseCase c = GetParam();
    SongPosition position{99, 99};
    std::string error;
    EXPECT_EQ(parseSongPosition(c.text, position, error), c.valid);
    if (c.valid) {
        EXPECT_EQ(position, c.position);
    } else {
        EXPECT_NE(error.find(std::string("got '") + c.text + "'"), std::string::npos) << error;
        EXPECT_EQ(position, (SongPosition{99, 99})) << "changed on failure";
    }
}

// Leading zeros are accepted and a missing row means row 0. Parsing does not check the song, so
// "2:16" is valid here. An empty part, a sign, a decimal point, a third part, a leading space and
// a number too large are all refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, PositionParsing,
    testing::Values(ParseCase{"0", true, {0, 0}}, ParseCase{"2", true, {2, 0}}, ParseCase{"2:16", true, {2, 16}},
                    ParseCase{"012:007", true, {12, 7}}, ParseCase{"", false, {}}, ParseCase{"2:", false, {}},
                    ParseCase{":3", false, {}}, ParseCase{"-1", false, {}}, ParseCase{"1.5", false, {}},
                    ParseCase{"2:3:4", false, {}}, ParseCase{"x", false, {}}, ParseCase{" 2", false, {}},
                    ParseCase{"99999999999", false, {}}));

// {1, 8} is refused because entry 1 plays the 8-row pattern 1, while {2, 8} is accepted because
// entry 2 plays the 16-row pattern 0. Errors give the count and the valid range.
TEST(SongTimeline, ChecksPlacesAgainstTheOrderListAndEachEntrysPattern)
{
    const SongTimeline timeline(*sixEntries());
    EXPECT_EQ(timeline.check({0, 0}), "");
    EXPECT_EQ(timeline.check({5, 7}), "");
    EXPECT_EQ(timeline.check({6, 0}), "order entry 6 does not exist: the order list has 6 entries (0 to 5)");
    EXPECT_EQ(timeline.check({1, 8}),
              "row 8 does not exist: order entry 1 plays pattern 1, which has 8 rows (0 to 7)");
    EXPECT_EQ(timeline.check({2, 8}), "");
    // The song's end is a place to end at, not to start from.
    EXPECT_NE(timeline.check({6, 0}), "");
    // checkEnd also accepts the place one past the last entry, but only at row 0.
    EXPECT_EQ(timeline.checkEnd({6, 0}), "");
    EXPECT_NE(timeline.checkEnd({6, 1}), "");
}

// sampleOf counts every row before the place: {2, 3} lies after 16 + 8 rows plus 3 more, 27 rows
// in all. One past the last entry gives the total.
TEST(SongTimeline, RowsBeginAtWholeRowsOfSamplesAndMapBack)
{
    const SongTimeline timeline(*sixEntries());
    EXPECT_EQ(timeline.rowSamples(), rowSamples);
    EXPECT_EQ(timeline.totalSamples(), 72 * rowSamples);
    EXPECT_EQ(timeline.sampleOf({0, 0}), 0u);
    EXPECT_EQ(timeline.sampleOf({1, 0}), 16 * rowSamples);
    EXPECT_EQ(timeline.sampleOf({2, 3}), 27 * rowSamples);
    EXPECT_EQ(timeline.sampleOf({6, 0}), timeline.totalSamples());
    for (std::uint32_t entry = 0; entry < timeline.entries(); ++entry) {
        for (std::uint32_t row = 0; row < timeline.rowsOf(entry); ++row) {
            const std::uint64_t first = timeline.sampleOf({entry, row});
            // Both the first and the last sample of each row must map back to that row, so
            // positionAt rounds down to the row's start.
            EXPECT_EQ(timeline.positionAt(first), (SongPosition{entry, row}));
            EXPECT_EQ(timeline.positionAt(first + rowSamples - 1), (SongPosition{entry, row}));
        }
    }
    EXPECT_EQ(timeline.positionAt(timeline.totalSamples()), (SongPosition{5, 7})) << "past the end: the last row";
}

// A row past its pattern drops to that pattern's last row. An entry past the list becomes the last
// entry at row 0 rather than keeping the row, so {9, 3} gives {5, 0}.
TEST(SongTimeline, ClampsAPlaceTheSongNoLongerHasToTheNearestOne)
{
    const SongTimeline timeline(*sixEntries());
    EXPECT_EQ(timeline.clamp({2, 5}), (SongPosition{2, 5}));
    EXPECT_EQ(timeline.clamp({1, 12}), (SongPosition{1, 7}));
    EXPECT_EQ(timeline.clamp({9, 3}), (SongPosition{5, 0}));
}

}  // namespace
