// The rows in which two versions of a song render differently, found by
// walking both order lists.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "song/song_difference.h"
#include "support/song_builder.h"
#include "support/tree_builder.h"

namespace {

using namespace build;

// Pattern 0 (4 rows) at entries 0 and 2, pattern 1 (2 rows) at entry 1:
// rows 0-3, 4-5, 6-9.
std::unique_ptr<Song> song(const std::function<void(Song&)>& edit = nullptr)
{
    auto built = SongBuilder()
                     .tempo(1000)
                     .instrument(osc(TypeCode::sine).base(440).harmonic(1, 1.0f).in(1, pitch()))
                     .instrument(osc(TypeCode::saw).base(440).harmonic(1, 1.0f).in(1, pitch()))
                     .pattern(4)
                     .at(0, 0, cell(57, 1))
                     .pattern(2)
                     .at(1, 1, cell(60, 2))
                     .order({0, 1, 0})
                     .build();
    if (edit) {
        edit(*built);
    }
    return built;
}

// next() from every row of the original song.
std::vector<std::uint32_t> nextFromEachRow(const std::function<void(Song&)>& edit)
{
    const DifferingRows differing(*song(), *song(edit));
    std::vector<std::uint32_t> next;
    for (std::uint32_t row = 0; row < 10; ++row) {
        next.push_back(differing.next(row));
    }
    return next;
}

}  // namespace

TEST(DifferingRows, NextRowAtOrAfterEachRow)
{
    using Rows = std::vector<std::uint32_t>;
    // A cell of the pattern that entries 0 and 2 play: both places.
    EXPECT_EQ(nextFromEachRow([](Song& s) { s.patterns[0]->tracks[3][2] = cell(50, 1); }),
              (Rows{2, 2, 2, 8, 8, 8, 8, 8, 8, 10}));
    // An instrument changed: the rows that start a note on it.
    EXPECT_EQ(nextFromEachRow([](Song& s) { static_cast<Instrument_Osc&>(*s.instruments[1]).baseFrequency = 220; }),
              (Rows{5, 5, 5, 5, 5, 5, 10, 10, 10, 10}));
    // A shorter order list: the rows past its end differ.
    EXPECT_EQ(nextFromEachRow([](Song& s) {
                  s.order.pop_back();
                  s.orderLength = 2;
              }),
              (Rows{6, 6, 6, 6, 6, 6, 6, 7, 8, 9}));
    // Another tick length: every row.
    EXPECT_EQ(nextFromEachRow([](Song& s) { s.tempo = 500; }), (Rows{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The master volume: none.
    EXPECT_EQ(nextFromEachRow([](Song& s) { s.masterVolume = 3; }), (Rows{10, 10, 10, 10, 10, 10, 10, 10, 10, 10}));
}
