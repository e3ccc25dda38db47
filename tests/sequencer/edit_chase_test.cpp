// An edit to a pattern that plays several times: the edited song's render,
// once it stands in the state of the old song's point at a row, takes up the
// old song's points as far as the next row the edit changed, and still
// gives the samples of its own whole render.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sequencer/song_cursor.h"
#include "song/song_difference.h"
#include "support/cursor_renders.h"
#include "support/random_edit.h"
#include "support/random_song.h"
#include "support/song_builder.h"
#include "support/tree_builder.h"

namespace {

using namespace build;
using namespace cursor_renders;

constexpr std::uint32_t everyRow = 1;

// Entries that play the song's patterns several times each: 0 1 0 2 0 1 ...
void repeatPatterns(Song& song)
{
    song.order.clear();
    for (std::uint32_t entry = 0; entry < 7; ++entry) {
        song.order.push_back(static_cast<std::uint8_t>(entry % 2 == 0 ? 0 : (entry / 2) % song.patternCount));
    }
    song.orderLength = static_cast<std::uint8_t>(song.order.size());
}

std::unique_ptr<Song> repeatingSong(std::uint32_t seed)
{
    auto song = random_song::randomSong(seed, {.wild = seed % 4 == 0});
    repeatPatterns(*song);
    return song;
}

// A note, a note-off or an effect typed into pattern 0, which entries 0, 2,
// 4 and 6 play.
std::string editRepeatedPattern(Song& song, random_song::Random& random)
{
    Pattern& pattern = *song.patterns[0];
    const std::uint32_t row = random.below(pattern.rowCount);
    PatternCell& typed = pattern.tracks[random.below(channelCount)][row];
    const char letters[] = {'H', 'V', 'Q', 'S', 'F', 'J', 'P'};
    switch (random.below(3)) {
    case 0:
        typed = cell(30 + static_cast<int>(random.below(40)), 1 + static_cast<int>(random.below(song.instrumentCount)));
        return "note at row " + std::to_string(row);
    case 1:
        typed = noteOff();
        return "note-off at row " + std::to_string(row);
    default:
        typed = empty().fx(random.pick(letters), static_cast<int>(random.below(256)));
        return "effect at row " + std::to_string(row);
    }
}

}  // namespace

TEST(EditChase, EditsOfPatternsThatPlaySeveralTimesGiveTheWholeRender)
{
    const Way ways[] = {Way::samples, Way::blocks, Way::twoThreads};
    int tried = 0;
    int metEarlier = 0;
    for (std::uint32_t seed = 0; seed < 90; ++seed) {
        const auto original = repeatingSong(seed);
        auto edited = repeatingSong(seed);
        random_song::Random random(seed);
        random_song::Editor editor(seed);
        const std::string edits = seed % 3 == 0 ? editor.edit(*edited) : editRepeatedPattern(*edited, random);
        const std::vector<std::int16_t> whole = wholeRender(*edited);

        // Points every row, or every few rows; left by one way of rendering,
        // chased by another, in slices as the players chase.
        const std::uint32_t spacing = seed % 2 == 0 ? everyRow : 3 * SongTimeline(*original).rowSamples();
        SongCursor before(ResumeTrail::defaultBudget, spacing);
        renderAs(before, ways[seed % 3]);
        before.start(*original);
        while (before.stepRun(1 + random.below(5))) {
        }
        SongCursor after(ResumeTrail::defaultBudget, spacing);
        renderAs(after, ways[(seed / 3) % 3]);
        after.startEdited(*edited, before);
        const std::uint32_t rows = after.timeline().totalRows();
        const std::uint32_t alike = rowsRenderedAlike(*original, *edited);
        const std::uint32_t target = rows - 1 - random.below(rows / 3 + 1);
        while (!after.seekStep(target, 1 + random.below(3))) {
        }
        const std::uint64_t chased = after.rowsRendered();
        if (seed % 2 == 1) {
            // A scout renders on ahead from the latest point, taking up old
            // points too; going back comes to the points it left.
            SongCursor scout;
            renderAs(scout, ways[seed % 3]);
            scout.startScouting(after);
            while (scout.scout(1 + random.below(4))) {
            }
        }
        while (after.stepRun(1 + random.below(5))) {
        }
        const std::string context = "seed " + std::to_string(seed) + " (" + edits + "), rows alike " +
                                    std::to_string(alike) + ", chased to row " + std::to_string(target);
        ASSERT_EQ(samplesFrom(after, target), tail(whole, after.timeline(), target)) << context;
        // And back, through the points taken up or left (by the scout too).
        const std::uint32_t back = random.below(rows);
        ASSERT_EQ(renderFrom(after, back), tail(whole, after.timeline(), back)) << context << ", back to " << back;
        tried += target > alike ? 1 : 0;
        metEarlier += target > alike && chased < target - alike ? 1 : 0;
    }
    // Many edits' influence ends before the row heard (in songs of noise
    // and wild values, often it never does).
    EXPECT_GT(metEarlier, tried / 6) << "of " << tried;
}

namespace {

// Entries 0 and 10 play pattern 0, the rest pattern 1; instrument 1 a tone,
// 2 a noise. Channel 0 plays a note every four rows; channel 1 a note with a
// vibrato at row 0, a plain one at row 4, and binds the vibrato again at row
// 6, where it goes on from the phase it had.
std::unique_ptr<Song> twelveEntries(const std::function<void(Song&)>& edit = nullptr)
{
    auto tone = [] {
        return amplify(0.4f, adsr(50, 2000, 0.5f, 3000, 0).in(0, osc(TypeCode::sine).base(440).harmonic(1, 1.0f).harmonic(3, 0.3f).in(1, pitch())));
    };
    SongBuilder builder;
    builder.tempo(125).instrument(tone()).instrument(adsr(10, 1000, 0.2f, 500, 0).in(0, noise(0.5f)));
    for (int pattern = 0; pattern < 2; ++pattern) {
        builder.pattern(16);
        for (int row = 0; row < 16; row += 4) {
            builder.at(row, 0, cell(45 + row + pattern, 1));
        }
        builder.at(0, 1, cell(57 + pattern, 1).fx('H', 0x24)).at(4, 1, cell(52 + pattern, 1));
        builder.at(6, 1, empty().fx('H', 0x00));
    }
    builder.order({0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1});
    auto song = builder.build();
    if (edit) {
        edit(*song);
    }
    return song;
}

struct ChaseCase {
    const char* name;
    PatternCell typed;  // into pattern 0, row 1
    int channel;
    bool meets;
};

void PrintTo(const ChaseCase& c, std::ostream* out)
{
    *out << c.name;
}

class ChaseAnEdit : public testing::TestWithParam<ChaseCase> {};

}  // namespace

TEST_P(ChaseAnEdit, MeetsTheOldSongsStateWhereTheEditsInfluenceEnds)
{
    const ChaseCase& c = GetParam();
    const auto original = twelveEntries();
    const auto edited = twelveEntries([&](Song& song) { song.patterns[0]->tracks[c.channel][1] = c.typed; });
    const std::vector<std::int16_t> whole = wholeRender(*edited);
    const std::uint32_t changed = 1;
    const std::uint32_t heard = 10 * 16 + 8;  // half way through entry 10
    for (const Way way : {Way::samples, Way::blocks, Way::twoThreads}) {
        SongCursor playing(ResumeTrail::defaultBudget, everyRow);
        renderAs(playing, way);
        playing.start(*original);
        while (playing.step()) {
        }
        SongCursor chase(ResumeTrail::defaultBudget, everyRow);
        renderAs(chase, way);
        chase.startEdited(*edited, playing);
        while (!chase.seekStep(heard, 2)) {
        }
        const std::uint64_t rows = chase.rowsRendered();
        while (chase.step()) {
        }
        EXPECT_EQ(samplesFrom(chase, heard), tail(whole, chase.timeline(), heard)) << nameOf(way);
        if (c.meets) {
            // The edited note is over after its channel's next note (row 4):
            // entries 1 to 9 come from the old song, and so does the rest
            // of entry 10 once the state meets again after its row 1.
            EXPECT_LT(rows, (heard - changed) / 8) << nameOf(way);
        } else {
            EXPECT_EQ(rows, heard - changed) << nameOf(way);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ChaseAnEdit,
    testing::Values(ChaseCase{"ToneBetweenTwoNotes", cell(64, 1), 0, true},
                    ChaseCase{"NoteOff", noteOff(), 0, true},
                    // Every later draw of the noise generator moves.
                    ChaseCase{"NoiseBetweenTwoNotes", cell(64, 2), 0, false},
                    // The vibrato's phase runs on into its next binding, after
                    // a note at row 4 has set the pitch alike.
                    ChaseCase{"VibratoTouched", empty().fx('H', 0x37), 1, false}),
    [](const testing::TestParamInfo<ChaseCase>& info) { return std::string(info.param.name); });
