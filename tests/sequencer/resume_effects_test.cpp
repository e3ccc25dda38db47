// Every effect letter kept running by an unknown letter goes on after a
// resume point exactly as in the whole render: the point carries each
// channel's bound slots and the effects' running state into another cursor.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sequencer/song_cursor.h"
#include "support/cursor_renders.h"
#include "support/song_builder.h"
#include "support/tree_builder.h"
#include "synth/random.h"

namespace {

using cursor_renders::wholeRender;

// What the effects leave in a channel's note state, bit for bit.
struct Voice {
    float pitch;
    float volume;
    float pan;

    explicit Voice(const NoteState& state) : pitch(state.pitch), volume(state.volume), pan(state.pan) {}
    bool operator==(const Voice& other) const { return std::memcmp(this, &other, sizeof(Voice)) == 0; }
};

// Each letter bound on row 1 with a short period (a slide with the note
// it slides to), then kept by the unknown letter X, whose nibbles set the
// bound effect up anew on every row, up to the last row.
struct Running {
    char letter;
    int parameter;
    int note;  // of the binding cell; 0 for none
};

constexpr Running everyLetter[] = {
    {'V', 0x60, 0},  // volume: each X row sets another level
    {'H', 0x37, 0},  // vibrato
    {'P', 0x20, 0},  // pan, which the mono mix does not hear: checked in the note state
    {'Q', 0x02, 0},  // restarts every other tick
    {'J', 0x47, 0},  // arpeggio
    {'S', 0x10, 57},  // slides up an octave
    {'F', 0x02, 0},  // fades toward silence
};

constexpr int rows = 12;

std::unique_ptr<Song> songRunning(const Running& effect)
{
    using namespace build;
    SongBuilder builder;
    builder.tempo(2500)
        .instrument(amplify(0.5f, osc(TypeCode::saw).base(220).harmonic(1, 1.0f).harmonic(3, 0.25f).in(1, pitch())))
        .pattern(rows);
    builder.at(0, 0, cell(45, 1));
    builder.at(1, 0, cell(effect.note, 0).fx(effect.letter, effect.parameter));
    for (int row = 2; row < rows; ++row) {
        // Nibbles that change from row to row, within a short period.
        builder.at(row, 0, empty().fx('X', effect.parameter + (row % 3) * 0x11));
    }
    return builder.build();
}

}  // namespace

TEST(EffectResume, EveryLetterKeptByAnUnknownLetterGoesOnFromAPointInAFreshCursor)
{
    for (const Running& effect : everyLetter) {
        const auto song = songRunning(effect);
        const std::vector<std::int16_t> whole = wholeRender(*song);
        SongCursor first(ResumeTrail::defaultBudget, 1);
        first.start(*song);
        while (first.step()) {
        }
        ASSERT_EQ(std::vector<std::int16_t>(first.samples(), first.samples() + first.totalSamples()), whole)
            << effect.letter;
        const Voice end(first.sequencer().states[0]);
        const std::uint64_t rowSamples = first.timeline().rowSamples();
        for (std::uint32_t row : {3u, 6u, 10u}) {
            SongCursor fresh;
            fresh.startEdited(*song, first);
            fresh.seek(row);
            while (fresh.step()) {
            }
            EXPECT_EQ(fresh.renderedFrom(), row * rowSamples) << effect.letter << ": did not resume at row " << row;
            EXPECT_EQ(std::vector<std::int16_t>(fresh.samples() + row * rowSamples, fresh.samples() + fresh.totalSamples()),
                      std::vector<std::int16_t>(whole.begin() + static_cast<long>(row * rowSamples), whole.end()))
                << effect.letter << " resumed at row " << row;
            EXPECT_TRUE(Voice(fresh.sequencer().states[0]) == end) << effect.letter << " resumed at row " << row;
        }
    }
}
