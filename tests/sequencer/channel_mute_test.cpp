/*
 * Checks channel muting from three sides. mixOf renders the two-channel noisy song with chosen
 * channels muted from the start and returns its float mix. The first test requires the full mix to
 * equal the sum of the two one-channel mixes, and an all-muted render to be silent. The second
 * drives a ChannelMute's gain by hand through a fade out, a fade back in and a reversal. The third
 * fades a channel out between rows and reads the ramp from the sequencer's mix buffer.
 */
#include <vector>

#include "sequencer_fixture.h"
#include "support/tree_builder.h"
#include "synth/random.h"

namespace {

using namespace build;

// Two channels of noisy tones: both draw from the shared generator, so a
// muted channel that stopped running would change the other one's noise.
std::unique_ptr<Song> twoNoisyChannels()
{
    return SongBuilder()
        .tempo(1000)
        .instrument(amplify(0.5f, noise(0.7f).in(0, osc(TypeCode::sine).base(440).harmonic(1, 1.0f).in(1, pitch()))))
        .instrument(sum(1.0f).in(0, noise(0.3f)).in(2, osc(TypeCode::saw).base(220).harmonic(1, 0.5f).in(1, pitch())))
        .pattern(3)
        .at(0, 0, cell(57, 1))
        .at(0, 1, cell(60, 2))
        .at(1, 0, cell(64, 1))  // the old note fades in channel 0's release voice
        .build();
}

std::vector<float> mixOf(const std::vector<int>& muted)
{
    // Each render restarts the shared generator, so renders with different channels muted draw the
    // same noise and can be compared sample by sample.
    restartRandom();
    auto song = twoNoisyChannels();
    Sequencer sequencer;
    const RenderOutput output = sequencer.start(*song);
    for (int channel : muted) {
        // Mutes are set after start but before any row is stepped, so they cover the whole render.
        sequencer.setMuted(channel, true);
    }
    std::vector<std::int16_t> image(output.sampleCount);
    while (stepRow(sequencer, image.data(), output)) {
    }
    // The float mix is returned rather than the 16-bit image, so the comparisons below can be
    // exact.
    return {sequencer.mixBuffer.begin(), sequencer.mixBuffer.end()};
}

}  // namespace

TEST(ChannelMute, AMutedChannelRunsOnAndOnlyItsTermsLeaveTheMix)
{
    const std::vector<float> full = mixOf({});
    const std::vector<float> channel0 = mixOf({1});
    const std::vector<float> channel1 = mixOf({0});
    ASSERT_EQ(full.size(), channel0.size());
    int sounding = 0;
    for (std::size_t i = 0; i < full.size(); ++i) {
        // Channel 0's two terms come first, then channel 1's one term.
        const float both = static_cast<float>(static_cast<double>(channel0[i]) + static_cast<double>(channel1[i]));
        ASSERT_EQ(full[i], both) << i;
        // Counting the samples where channel 1 sounds keeps the test from passing on a silent
        // channel.
        sounding += channel1[i] != 0.0f;
    }
    EXPECT_GT(sounding, 0);
    const std::vector<float> none = mixOf({0, 1});
    for (float value : none) {
        ASSERT_EQ(value, 0.0f);
    }
}

TEST(ChannelMute, FadesRampTheTermsAndTurnBackFromTheGainReached)
{
    ChannelMute mute;
    EXPECT_TRUE(mute.open());
    EXPECT_EQ(mute.nextGain(), 1.0);

    mute.fadeTo(true);
    EXPECT_TRUE(mute.muted());
    EXPECT_FALSE(mute.open());
    EXPECT_EQ(mute.nextGain(), 1.0);
    double previous = 1.0;
    for (int k = 1; k < ChannelMute::fadeLength; ++k) {
        const double gain = mute.nextGain();
        ASSERT_LT(gain, previous);
        ASSERT_GT(gain, 0.0);
        previous = gain;
    }
    EXPECT_TRUE(mute.silent());
    EXPECT_EQ(mute.nextGain(), 0.0);

    mute.fadeTo(false);
    for (int k = 0; k < 100; ++k) {
        mute.nextGain();
    }
    // The fade in from 0 gives 0, 1/fadeLength, ..., 99/fadeLength over these 100 calls, so
    // reversing must start at 100/fadeLength and not jump back to 1.
    const double reached = 100.0 / ChannelMute::fadeLength;
    mute.fadeTo(true);  // turns back: starts from the gain reached
    EXPECT_DOUBLE_EQ(mute.nextGain(), reached);
    // set jumps straight to open with full gain, with no fade.
    mute.set(false);
    EXPECT_TRUE(mute.open());
    EXPECT_EQ(mute.nextGain(), 1.0);
}

TEST_F(SequencerTest, AMuteFadedInWhilePlayingScalesTheChannelsTerms)
{
    // CountingNode returns 1.0 on every sample, so the mix reads directly as the channel's gain.
    play(SongBuilder().tempo(1000).instrument(new CountingNode(1.0f)).pattern(2).at(0, 0, cell(57, 1)).build());
    step();
    sequencer.fadeMuted(0, true);
    step();
    const float* mix = sequencer.mixBuffer.data() + rowStart(1);
    EXPECT_EQ(mix[0], 1.0f);
    EXPECT_LT(mix[1], 1.0f);
    EXPECT_GT(mix[ChannelMute::fadeLength - 1], 0.0f);
    EXPECT_EQ(mix[ChannelMute::fadeLength], 0.0f);
    // The count covers both stepped rows, so the probe kept sampling through the fade and the
    // silence after it.
    EXPECT_EQ(probeOn(0)->samples, 2 * 6 * 110);  // it still ran
}
