// The instruments instrument mode offers: the whole library, carried inside
// and prepared, and an instrument of a song text, refused with a clear
// reason when it cannot play.

#include "plugin/instrument_choice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "plugin/embedded_library.h"
#include "synth/same_trees.h"

namespace {

// A song text whose instrument 1 is an amplify at gain 0.5 over the library's "bell" and whose
// instrument 2 is empty; the pattern, tempo, volume and order lines are there only so that the
// text is a whole song.
constexpr const char* twoInstruments = R"(
instrument 1 = amplify gain=0.5 { 0: library "bell" }
instrument 2 = empty
pattern 0 rows=1
tempo 125
volume 255
order 0
)";

}  // namespace

TEST(InstrumentChoice, CarriesEveryLibraryInstrumentPreparedInNameOrder)
{
    // Counts only the ".txt" files of the library's instrument folder, which the choice must carry
    // one for one.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VORNEL_LIBRARY_DIR "/instruments")) {
        files += entry.path().extension() == ".txt" ? 1 : 0;
    }
    InstrumentChoice choice;
    ASSERT_EQ(choice.libraryCount(), files);
    for (std::size_t i = 0; i < choice.libraryCount(); ++i) {
        SCOPED_TRACE(std::string(choice.libraryName(i)));
        EXPECT_TRUE(choice.library(i).ready());
        // libraryIndex undoes libraryName for every index.
        EXPECT_EQ(choice.libraryIndex(choice.libraryName(i)), static_cast<int>(i));
        if (i > 0) {
            // Strictly rising names put the list in name order and rule out a name carried twice.
            EXPECT_LT(choice.libraryName(i - 1), choice.libraryName(i));
        }
    }
    EXPECT_EQ(choice.libraryIndex("no-such-instrument"), -1);
    // An index past the end gives the last instrument rather than failing.
    EXPECT_EQ(&choice.library(choice.libraryCount() + 5), &choice.library(choice.libraryCount() - 1));
}

TEST(InstrumentChoice, ASongTextInstrumentTakesLibraryNamesFromTheLibraryCarried)
{
    std::string error;
    const auto softer = prepareSongTextInstrument(twoInstruments, 1, error);
    ASSERT_TRUE(softer) << error;
    InstrumentChoice choice;
    const Instrument* bell = choice.library(static_cast<std::size_t>(choice.libraryIndex("bell"))).prototype();
    ASSERT_NE(bell, nullptr);
    // The amplify of the song, over the bell's tree.
    const Instrument* under = softer->prototype()->inputs[0];
    EXPECT_TRUE(sameTrees(under, bell, [](const Instrument&, const Instrument&) { return true; }));
}

TEST(InstrumentChoice, ASongTextInstrumentThatCannotPlayIsRefusedWithAReason)
{
    const struct {
        const char* text;
        int number;
        const char* reason;
    } cases[] = {
        {twoInstruments, 2, "instrument 2 is empty"},
        {twoInstruments, 3, "it has no instrument 3"},
        {twoInstruments, 0, "it has no instrument 0"},
        {"instrument 1 = library \"no-such\"\ntempo 1\nvolume 1\norder\n", 1, "no such instrument"},
        {"tempo 125 volume", 1, "song text:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        // Each case must fail and leave an error holding its reason; the last text is cut short,
        // so only the prefix of a reading error is checked.
        EXPECT_FALSE(prepareSongTextInstrument(c.text, c.number, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}
