// Where two versions of a song can first sound different.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "song/song_difference.h"
#include "support/song_builder.h"
#include "support/tree_builder.h"

namespace {

using namespace build;

// Two instruments; entries 0 1 0 over patterns of 8 and 4 rows (20 rows):
// instrument 2 first plays at entry 1 row 2 (row 10), pattern 1's cell at row
// 3 is first played at row 11; a cell at row 9 names instrument 4, which the
// song does not have.
std::unique_ptr<Song> song(const std::function<void(Song&)>& edit = nullptr)
{
    // Pattern 0 plays song rows 0 to 7 and 12 to 19, and pattern 1 plays rows 8 to 11. So pattern
    // 1's cells at rows 1, 2 and 3 sound at song rows 9, 10 and 11.
    auto built = SongBuilder()
                     .tempo(1000)
                     .masterVolume(200)
                     .instrument(amplify(0.5f, osc(TypeCode::saw).base(440).harmonic(1, 1.0f).in(1, pitch())))
                     .instrument(adsr(10, 20, 0.5f, 30, 0).in(0, noise(0.7f)))
                     .pattern(8)
                     .at(0, 0, cell(57, 1))
                     .at(5, 1, cell(60, 1).fx('V', 0x40))
                     .pattern(4)
                     .at(1, 4, cell(40, 4))
                     .at(2, 2, cell(50, 2))
                     .at(3, 3, noteOff())
                     .order({0, 1, 0})
                     .build();
    // The edit runs on a freshly built song, so each pair differs only by that edit.
    if (edit) {
        edit(*built);
    }
    return built;
}

struct DifferenceCase {
    const char* name;
    std::function<void(Song&)> edit;
    // How many rows from the start render alike; 20, the whole song, means no audible difference.
    std::uint32_t rows;
};

class SongDifference : public testing::TestWithParam<DifferenceCase> {};

TEST_P(SongDifference, FindsTheFirstRowThatCanSoundDifferent)
{
    const DifferenceCase& c = GetParam();
    // Both songs are built anew for each case, so no edit carries into another.
    EXPECT_EQ(rowsRenderedAlike(*song(), *song(c.edit)), c.rows);
}

Instrument& instrument(Song& s, int number)
{
    // Instrument numbers start at 1, as in cells.
    return *s.instruments[static_cast<std::size_t>(number - 1)];
}

// Expected rows follow from where an edit first plays. A tempo of 1001 keeps the tick length of
// 1000, so nothing changes. Instrument 2 first plays at row 10. The effect is on row 5 of pattern
// 0. Entry 2 starts at row 12 = 8 + 4. A -0.0 phase differs from +0.0 bit for bit, so it differs
// from row 0.
INSTANTIATE_TEST_SUITE_P(
    Edits, SongDifference,
    testing::Values(
        DifferenceCase{"nothing", nullptr, 20},
        DifferenceCase{"masterVolumeOnlyScalesTheConversion", [](Song& s) { s.masterVolume = 90; }, 20},
        DifferenceCase{"aTempoOfTheSameTickLength", [](Song& s) { s.tempo = 1001; }, 20},
        DifferenceCase{"anotherTickLength", [](Song& s) { s.tempo = 100; }, 0},
        DifferenceCase{"anInstrumentTreeFromItsFirstNote",
                       [](Song& s) { static_cast<Instrument_ADSR&>(instrument(s, 2)).attack = 11; }, 10},
        DifferenceCase{"aNodeDeepInATree",
                       [](Song& s) { static_cast<Instrument_Osc&>(*instrument(s, 1).inputs[0]).harmonics[3] = 0.1f; },
                       0},
        DifferenceCase{"aZeroOfTheOtherSign",
                       [](Song& s) { static_cast<Instrument_Osc&>(*instrument(s, 1).inputs[0]).startPhase = -0.0f; },
                       0},
        DifferenceCase{"aCellWhereItIsFirstPlayed", [](Song& s) { s.patterns[1]->tracks[3][3] = cell(2, 0); }, 11},
        DifferenceCase{"anEffectOfACell",
                       [](Song& s) { s.patterns[0]->tracks[1][5] = cell(60, 1).fx('V', 0x41); }, 5},
        DifferenceCase{"anAddedInstrumentWhereACellNamedIt",
                       [](Song& s) {
                           // Two instruments are added so that instrument 4 exists, and
                           // instrumentCount must be raised along with the vector. The row 9 cell
                           // that named the missing instrument now sounds, so rows differ from 9.
                           s.instruments.emplace_back(noise(1.0f));
                           s.instruments.emplace_back(noise(1.0f));
                           s.instrumentCount = 4;
                       },
                       9},
        DifferenceCase{"anUnusedInstrument",
                       [](Song& s) {
                           // Instrument 3 is named by no cell, so the song sounds the same.
                           s.instruments.emplace_back(noise(1.0f));
                           s.instrumentCount = 3;
                       },
                       20},
        DifferenceCase{"anOrderEntryChanged", [](Song& s) { s.order[2] = 1; }, 12},
        DifferenceCase{"anOrderEntryOfTheSameCells",
                       [](Song& s) {
                           // Pattern 2 copies pattern 1's cells, so pointing entry 1 at it plays
                           // the same cells and nothing differs.
                           s.patterns.push_back(std::make_unique<Pattern>(*s.patterns[1]));
                           s.patternCount = 3;
                           s.order[1] = 2;
                       },
                       20},
        DifferenceCase{"anEntryAddedAtTheEnd",
                       [](Song& s) {
                           // The added entry only lengthens the song; all 20 shared rows still
                           // match.
                           s.order.push_back(1);
                           s.orderLength = 4;
                       },
                       20},
        DifferenceCase{"theLastEntryTakenAway",
                       [](Song& s) {
                           // Dropping the last entry ends the song after row 11, so only 12 rows
                           // are shared.
                           s.order.pop_back();
                           s.orderLength = 2;
                       },
                       12}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SameInstrumentTree, ComparesShapeKindsAndParametersBitForBit)
{
    // Two null trees count as the same; a tree against null does not.
    EXPECT_TRUE(sameInstrumentTree(nullptr, nullptr));
    const InstrumentTree a = amplify(0.5f, osc(TypeCode::sine).base(440).harmonic(1, 1.0f).in(1, pitch()));
    EXPECT_FALSE(sameInstrumentTree(a.get(), nullptr));
    // A clone matches its source.
    EXPECT_TRUE(sameInstrumentTree(a.get(), InstrumentTree(a->cloneTree()).get()));
    const InstrumentTree otherWave = amplify(0.5f, osc(TypeCode::saw).base(440).harmonic(1, 1.0f).in(1, pitch()));
    EXPECT_FALSE(sameInstrumentTree(a.get(), otherWave.get()));
    const InstrumentTree noPitch = amplify(0.5f, osc(TypeCode::sine).base(440).harmonic(1, 1.0f));
    EXPECT_FALSE(sameInstrumentTree(a.get(), noPitch.get()));
    // Pitch on input 2 rather than 1 differs, so input positions are compared, not only which
    // nodes are present.
    const InstrumentTree pitchElsewhere =
        amplify(0.5f, osc(TypeCode::sine).base(440).harmonic(1, 1.0f).in(2, pitch()));
    EXPECT_FALSE(sameInstrumentTree(a.get(), pitchElsewhere.get()));
    const InstrumentTree sumCodes[] = {sum(1.0f, TypeCode::sum), sum(1.0f, TypeCode::sumAlt)};
    EXPECT_FALSE(sameInstrumentTree(sumCodes[0].get(), sumCodes[1].get())) << "the type code is kept";
}

}  // namespace
