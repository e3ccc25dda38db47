// Which channels a song pans off the middle: the "P" effect as the rows
// bind it, in the patterns the order list plays.

#include <gtest/gtest.h>

#include <string>

#include "song/song_loader.h"
#include "song/song_pan.h"

namespace {

// Puts the given patterns into a fixed song with one instrument and the given order list, and
// loads it as text. A failed load returns 0xFF, a mask that none of the cases expects, so it shows
// up as a mismatch as well as through the EXPECT on loading.
std::uint8_t pannedIn(const std::string& patterns, const std::string& order = "0")
{
    const std::string text = "instrument 1 = osc sine freq=440 h1=1 { 1: pitch }\n" + patterns +
                             "tempo 120\nvolume 100\norder " + order + "\n";
    LoadedSong loaded;
    std::string error;
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    EXPECT_TRUE(loadSongBytes("song.txt", bytes, SongForm::text, loaded, error)) << error;
    return loaded.song ? pannedChannels(*loaded.song) : 0xFF;
}

}  // namespace

// Bit n of the result stands for channel n: in "either slot" the pans sit in channels 0 and 2,
// giving 0b101. P80 is the middle and sets no bit, and pattern 1 never plays under order "0 0".
// The last two cases expect a later non-pan letter in the same channel to count as a pan, but not
// once an empty slot has come between.
TEST(PannedChannels, FollowTheEffectAsTheRowsBindIt)
{
    const struct {
        const char* name;
        std::string patterns;
        std::string order;
        std::uint8_t panned;
    } cases[] = {
        {"no pan", "pattern 0 rows=2\n00 | A-4 01 V40\n", "0", 0},
        {"the middle is no pan", "pattern 0 rows=2\n00 | A-4 01 P80 | A-4 01 ... P80\n", "0", 0},
        {"either slot, any channel", "pattern 0 rows=2\n00 | A-4 01 P00 | ... .. ... | A-4 01 ... PFF\n", "0",
         0b101},
        {"only in a pattern the order plays", "pattern 0 rows=2\n00 | A-4 01\npattern 1 rows=2\n00 | ... .. P20\n",
         "0 0", 0},
        {"a letter that is no effect sets the held pan up again", "pattern 0 rows=2\n00 | A-4 01 P80\n01 | ... .. X20\n",
         "0", 0b1},
        {"but not in an emptied slot", "pattern 0 rows=3\n00 | A-4 01 P80\n01 | ... .. ...\n02 | ... .. X20\n", "0",
         0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pannedIn(c.patterns, c.order), c.panned) << c.name;
    }
}
