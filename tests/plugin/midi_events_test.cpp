// The MIDI messages instrument mode hears: note-ons and note-offs on every
// channel; everything else, pitch bend and the mod wheel included, is
// ignored.

#include "plugin/midi_events.h"

#include <gtest/gtest.h>

#include <vector>

TEST(LiveEventOf, NotesOnAnyChannelBecomeKeyEventsAndTheRestIsIgnored)
{
    const struct {
        std::vector<std::uint8_t> message;
        bool heard;
        LiveEvent::Kind kind;
        int key;
        int velocity;
    } cases[] = {
        {{0x90, 60, 100}, true, LiveEvent::Kind::noteOn, 60, 100},
        {{0x9F, 127, 1}, true, LiveEvent::Kind::noteOn, 127, 1},
        {{0x90, 60, 0}, true, LiveEvent::Kind::noteOff, 60, 0},  // a note-on of velocity 0
        {{0x85, 61, 64}, true, LiveEvent::Kind::noteOff, 61, 0},
        {{0xE0, 0x00, 0x50}, false, {}, 0, 0},  // pitch bend
        {{0xB0, 1, 127}, false, {}, 0, 0},  // mod wheel
        {{0xC0, 5}, false, {}, 0, 0},  // program change
        {{0x90, 60}, false, {}, 0, 0},  // cut short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int{c.message[0]});
        LiveEvent event{};
        ASSERT_EQ(liveEventOf(33, c.message.data(), static_cast<std::uint32_t>(c.message.size()), event), c.heard);
        if (c.heard) {
            EXPECT_EQ(event.frame, 33u);
            EXPECT_EQ(event.kind, c.kind);
            EXPECT_EQ(event.key, c.key);
            EXPECT_EQ(event.velocity, c.velocity);
        }
    }
}
