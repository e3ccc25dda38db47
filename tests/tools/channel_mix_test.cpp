// Mute and solo as a tracker's buttons set them, and channel lists.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "sequencer/channel_mix.h"
#include "tools/channel_list.h"

namespace {

// The channels heard, as a mask (bit 0 for channel 1).
std::uint8_t heardMask(const ChannelMix& mix)
{
    // Checks ChannelMix's mute and solo toggles through parameterised cases, each a sequence of
    // button presses and the eight-bit mask of channels then heard. It also checks
    // parseChannelList and channelListText, which turn text like "1,3" into such a mask and back.
    // Channels are numbered 0 to 7 in ChannelMix calls but 1 to 8 in text, with bit 0 for the
    // first channel either way.
    std::uint8_t mask = 0;
    for (int channel = 0; channel < 8; ++channel) {
        // Sets bit n when channel n is audible, so 0xff means all eight are heard.
        mask = static_cast<std::uint8_t>(mask | (mix.audible(channel) ? 1u << channel : 0u));
    }
    return mask;
}

struct MixCase {
    const char* name;
    std::function<void(ChannelMix&)> steps;
    std::uint8_t heard;
};

class MuteAndSolo : public testing::TestWithParam<MixCase> {};

TEST_P(MuteAndSolo, HearsWhatATrackerWould)
{
    ChannelMix mix;
    // The case's presses run on a fresh mix, so no state carries over between cases.
    GetParam().steps(mix);
    EXPECT_EQ(heardMask(mix), GetParam().heard);
}

// The masks set out the rules. While any solo is set, only soloed channels are heard, even muted
// ones. Mutes made before or during a solo count again once no solo remains.
INSTANTIATE_TEST_SUITE_P(
    Steps, MuteAndSolo,
    testing::Values(
        MixCase{"nothingSet", [](ChannelMix&) {}, 0xff},
        MixCase{"twoMuted", [](ChannelMix& m) { m.toggleMute(2); m.toggleMute(5); }, 0b11011011},
        MixCase{"mutedTwiceIsOpen", [](ChannelMix& m) { m.toggleMute(2); m.toggleMute(2); }, 0xff},
        MixCase{"soloHearsOnlyIt", [](ChannelMix& m) { m.toggleMute(0); m.toggleSolo(3); }, 0b1000},
        MixCase{"soloOfAMutedChannelIsHeard", [](ChannelMix& m) { m.toggleMute(3); m.toggleSolo(3); }, 0b1000},
        MixCase{"severalSolos", [](ChannelMix& m) { m.toggleSolo(1); m.toggleSolo(6); }, 0b01000010},
        MixCase{"unsoloGivesTheMutesBack",
                [](ChannelMix& m) { m.toggleMute(0); m.toggleMute(7); m.toggleSolo(3); m.toggleSolo(3); }, 0b01111110},
        MixCase{"muteWhileSoloedCountsAfterwards",
                [](ChannelMix& m) { m.toggleSolo(3); m.toggleMute(1); m.clearSolos(); }, 0b11111101},
        MixCase{"oneOfTwoSolosTakenBack", [](ChannelMix& m) { m.toggleSolo(1); m.toggleSolo(2); m.toggleSolo(1); },
                0b100}),
    [](const auto& info) { return std::string(info.param.name); });

struct ListCase {
    const char* text;
    bool valid;
    std::uint8_t mask;
};

class ChannelLists : public testing::TestWithParam<ListCase> {};

TEST_P(ChannelLists, ReadChannelsOneToEight)
{
    const ListCase c = GetParam();
    // 0xaa is a mask no valid case expects, so the check after parsing shows that a rejected text
    // leaves the mask unchanged.
    std::uint8_t mask = 0xaa;
    std::string error;
    EXPECT_EQ(parseChannelList(c.text, mask, error), c.valid) << c.text;
    EXPECT_EQ(mask, c.valid ? c.mask : 0xaa);
    if (!c.valid) {
        EXPECT_NE(error.find("1 to 8"), std::string::npos);
    }
}

// Rejected: channels outside 1 to 8, empty text, a leading or trailing comma, a space as
// separator, two digits and letters. A repeated channel is accepted and set once.
INSTANTIATE_TEST_SUITE_P(
    Texts, ChannelLists,
    testing::Values(ListCase{"1", true, 0b1}, ListCase{"8", true, 0x80}, ListCase{"1,3", true, 0b101},
                    ListCase{"1,3,3", true, 0b101}, ListCase{"1,2,3,4,5,6,7,8", true, 0xff},
                    ListCase{"0", false, 0}, ListCase{"9", false, 0}, ListCase{"", false, 0},
                    ListCase{"1,", false, 0}, ListCase{",1", false, 0}, ListCase{"1 2", false, 0},
                    ListCase{"12", false, 0}, ListCase{"a", false, 0}));

TEST(ChannelLists, AreShownInOrderFromOne)
{
    // Set bits are listed from channel 1 upward, joined by commas; an empty mask gives empty text.
    EXPECT_EQ(channelListText(0), "");
    EXPECT_EQ(channelListText(0b10000101), "1,3,8");
}

}  // namespace
