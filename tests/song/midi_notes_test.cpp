// MIDI's notes and velocities among a song's: A-4 is key 69 and note 57,
// and a velocity becomes the V parameter of the same loudness.

#include "song/midi_notes.h"

#include <gtest/gtest.h>

TEST(MidiNotes, AVelocityBecomesTheNearestVParameter)
{
    const struct {
        int velocity;
        int volume;
    } cases[] = {{0, 0}, {1, 2}, {63, 126}, {64, 129}, {100, 201}, {126, 253}, {127, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.velocity);
        EXPECT_EQ(int{volumeOfVelocity(static_cast<std::uint8_t>(c.velocity))}, c.volume);
    }
    EXPECT_EQ(69 - midiKeyOffset, 57);
}
