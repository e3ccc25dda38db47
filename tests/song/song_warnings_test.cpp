// Warnings for what a song may hold but almost surely holds by a slip, each
// with its place, and none for what sounds as written.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "song/song_loader.h"
#include "song/song_warnings.h"

namespace {

// One instrument and an order line around the given patterns.
std::string songText(const std::string& patterns, const std::string& order = "0")
{
    // Instrument 1 is a sine with a pitch input and instrument 2 is empty, so the song has 2
    // instruments; the given patterns come before tempo, volume and the order line, whose entries
    // default to the single entry 0.
    return "instrument 1 = osc sine freq=440 h1=1 { 1: pitch }\n"
           "instrument 2 = empty\n" +
           patterns + "tempo 120\nvolume 100\norder " + order + "\n";
}

// Loads the text as a song file and returns each warning's text in the order checkSongWarnings
// gives them; a text that fails to load fails the test, and if no song was loaded the list is
// empty.
std::vector<std::string> warningsOf(const std::string& text)
{
    LoadedSong loaded;
    std::string error;
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    EXPECT_TRUE(loadSongBytes("song.txt", bytes, SongForm::text, loaded, error)) << error;
    std::vector<std::string> texts;
    if (loaded.song) {
        for (const SongWarning& warning : checkSongWarnings(*loaded.song)) {
            texts.push_back(songWarningText(warning));
        }
    }
    return texts;
}

struct WarningCase {
    const char* name;
    std::string text;
    std::vector<std::string> expected;
};

// Lets googletest show a case by its name when a parameterized test fails, instead of dumping its
// fields.
void PrintTo(const WarningCase& c, std::ostream* out) { *out << c.name; }

// The ending shared by every warning about a note that cannot sound; in the warnings, channels
// count from 1 while rows and order entries count from 0.
const std::string unheard = ": it is not heard, and it ends the note the channel was playing";

// Expected warnings are compared as a whole vector, so their order counts: slips in pattern, row
// and channel order, then unplayed patterns in the case with both. A 00 effect is no slip when the
// other slot of its row or an earlier pattern in playing order set it up; a pattern played twice
// is warned about once, at its first order entry; an order entry naming a missing pattern gives no
// warning here.
const WarningCase warningCases[] = {
    {"notes, effects and patterns that all do what they say",
     songText("pattern 0 rows=8\n"
              "00 | A-4 01 V40 H37 | C-3 01 Q03 J37\n"
              "01 | ... .. H00 ... | ... .. Q00 J00\n"
              "02 | C-5 .. S20     | E-3 01 F0F\n"
              "03 | ... .. S00     | ... .. F00\n"
              "04 | === | ^^^\n"),
     {}},
    {"a note on an instrument the song does not define, on an empty one, without one",
     songText("pattern 0 rows=4\n"
              "00 | A-4 03 | A-4 02 | A-4 ..\n"
              "02 | ...    | ...    | ...    | ... | ... | ... | ... | B-4 07\n"),
     {"pattern 0, row 0, channel 1 (order entry 0): a note on instrument 3, which the song does not define (it has 2 "
      "instruments)" + unheard,
      "pattern 0, row 0, channel 2 (order entry 0): a note on instrument 2, which is empty" + unheard,
      "pattern 0, row 0, channel 3 (order entry 0): a note without an instrument number" + unheard,
      "pattern 0, row 2, channel 8 (order entry 0): a note on instrument 7, which the song does not define (it has 2 "
      "instruments)" + unheard}},
    {"a slide takes its note, so its instrument number does not matter; in either slot",
     songText("pattern 0 rows=4\n00 | A-4 01 | A-4 01\n01 | C-5 .. S20 | C-5 09 V40 S20\n"), {}},
    {"an effect letter with 00 that continues nothing",
     songText("pattern 0 rows=2\n"
              "00 | A-4 01 H00 | A-4 01 Q00 | A-4 01 J00 | C-5 01 S00 | A-4 01 F00\n"),
     {"pattern 0, row 0, channel 1 (order entry 0): H00 goes on with a vibrato that no earlier row of this channel "
      "set up: the pitch does not move",
      "pattern 0, row 0, channel 2 (order entry 0): Q00 goes on with a retrigger that no earlier row of this channel "
      "set up: the note restarts at every tick",
      "pattern 0, row 0, channel 3 (order entry 0): J00 goes on with an arpeggio that no earlier row of this channel "
      "set up: the note restarts at its own pitch",
      "pattern 0, row 0, channel 4 (order entry 0): S00 goes on with a slide that no earlier row of this channel set "
      "up: its speed is 0 (and a note in its cell is not played)",
      "pattern 0, row 0, channel 5 (order entry 0): F00 goes on with a fade that no earlier row of this channel set "
      "up: the volume does not change"}},
    {"00 goes on from the other slot of the same row, and from an earlier pattern in playing order",
     songText("pattern 0 rows=2\n00 | A-4 01 S00 S20\n"
              "pattern 1 rows=2\n00 | A-4 01 F00\n"
              "pattern 2 rows=2\n00 | A-4 01 F0F\n",
              "0 2 1"),
     {}},
    {"playing order, not pattern order, decides what came earlier",
     songText("pattern 0 rows=2\n00 | A-4 01 F0F\n"
              "pattern 1 rows=2\n00 | A-4 01 F00\n",
              "1 0 1"),
     {"pattern 1, row 0, channel 1 (order entry 0): F00 goes on with a fade that no earlier row of this channel set "
      "up: the volume does not change"}},
    {"a vibrato of rate 0; pan, which stereo hears, is no slip",
     songText("pattern 0 rows=4\n00 | A-4 01 H30 P40\n01 | ... .. P80\n02 | ... .. ... | ... .. P00\n"),
     {"pattern 0, row 0, channel 1 (order entry 0): H30: a vibrato of rate 0 (the second digit): the pitch does not "
      "move"}},
    {"a letter that is no effect: nothing in an empty slot; the row before's effect again in a held one",
     songText("pattern 0 rows=4\n00 | A-4 01 X12\n01 | ... .. V40\n02 | ... .. v20\n"),
     {"pattern 0, row 0, channel 1 (order entry 0): X12 is not an effect (V, H, P, Q, J, S, F): it does nothing",
      "pattern 0, row 2, channel 1 (order entry 0): v20 is not an effect (V, H, P, Q, J, S, F): the slot keeps the "
      "effect of the row before and sets it up again from these digits"}},
    {"a pattern that no order entry plays; a slip in a pattern played twice is told once",
     songText("pattern 0 rows=2\n00 | A-4 05\npattern 1 rows=2\n00 | A-4 01\npattern 2 rows=0\n", "0 0"),
     {"pattern 0, row 0, channel 1 (order entry 0): a note on instrument 5, which the song does not define (it has 2 "
      "instruments)" + unheard,
      "pattern 1: no order entry plays it", "pattern 2: no order entry plays it"}},
    {"an order entry without its pattern breaks a limit and is passed over here",
     songText("pattern 0 rows=2\n00 | A-4 01\n", "0 3"), {}},
};

// Each WarningCase runs as its own test of this parameterized suite.
class SongWarnings : public ::testing::TestWithParam<WarningCase> {};

TEST_P(SongWarnings, TellsEachSlipAtItsFirstPlace)
{
    // The whole list must match, so a missing or extra warning fails the case just as a changed
    // wording does.
    EXPECT_EQ(warningsOf(GetParam().text), GetParam().expected);
}

// Cases is the instantiation's prefix; each case is shown by its name through PrintTo.
INSTANTIATE_TEST_SUITE_P(Cases, SongWarnings, ::testing::ValuesIn(warningCases));

}  // namespace
