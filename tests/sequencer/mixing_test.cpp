/*
 * Checks how the sequencer turns channel output into samples: convertMixSample's scaling and
 * 16-bit wrap, and how channel volume, master volume and a release voice's fade weight enter the
 * float mix buffer. It also checks the order in which channel terms are summed, and which effect
 * hooks run per tick and which per sample, on empty channels and across retriggers. Each fixture
 * test builds a song, plays it and steps one or two rows before reading the mix, the image, the
 * note states or the probe node.
 */
#include <cmath>
#include <limits>

#include "sequencer_fixture.h"

TEST(ConvertMixSample, ScalesTruncatesTowardZeroAndWraps)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The cases fit mix × 32767 × masterVolume / 255, truncated toward zero and cut to 16 bits.
    // 0.5 gives 16383.5, hence 16383; 1.5 gives 49150.5, hence 49150, which wraps to 49150 − 65536
    // = −16386; 1.0 at volume 80 gives about 10279.8, hence 10279.
    const struct {
        float mix;
        int masterVolume;
        std::int16_t sample;
    } cases[] = {
        {0.5f, 255, 16383},   {-0.5f, 255, -16383}, {1.5f, 255, -16386}, {1.0f, 80, 10279},
        {1.0f, 255, 32767},   {-1.0f, 255, -32767}, {0.0f, 0, 0},        {1.0f, 0, 0},
        // Beyond the int32 range and NaN give -2147483648, whose low 16 bits are 0.
        {nan, 255, 0},        {inf, 255, 0},        {-inf, 80, 0},       {1e6f, 255, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mix << " at " << c.masterVolume);
        EXPECT_EQ(convertMixSample(c.mix, static_cast<std::uint8_t>(c.masterVolume)), c.sample);
    }
}

TEST_F(SequencerTest, ChannelSamplesAreScaledByVolumeAndMasterVolume)
{
    auto built = SongBuilder()
                     .tempo(1000)
                     .masterVolume(80)
                     .instrument(new CountingNode(0.5f))
                     .pattern(1)
                     .at(0, 0, cell(57, 1))
                     .at(0, 3, cell(57, 1).fx('V', 0xFF))
                     .build();
    play(std::move(built));
    step();
    // Two channels of 0.5 at full volume sum to 1.0, so the master volume is not in the mix
    // buffer; it enters only at conversion, where 1.0 at volume 80 gives 10279 as in the table
    // above.
    EXPECT_EQ(sequencer.mixBuffer[0], 1.0f);
    EXPECT_EQ(image[0], 10279);
}

TEST_F(SequencerTest, AReleaseVoiceFadesWithTheSquareOfTheFadeLeft)
{
    auto built = SongBuilder()
                     .instrument(new CountingNode(1.0f))
                     .pattern(2)
                     .at(0, 0, cell(57, 1).fx('V', 0xFF))
                     .at(1, 0, noteCut())
                     .build();
    play(std::move(built));
    stepRows(2);
    const float* mix = sequencer.mixBuffer.data() + rowStart(1);
    // Rounds to float after each step, because the EXPECT_EQ checks below ask for these exact
    // bits; the EXPECT_FLOAT_EQ checks test the same weights as plain squares within a few ulps.
    auto weight = [](int fadeRemaining) {
        const float g = static_cast<float>(fadeRemaining / 500.0);
        const float u = static_cast<float>(1.0 * static_cast<double>(g) * 1.0);
        return static_cast<float>(static_cast<double>(u) * static_cast<double>(g));
    };
    // The release voice's first sample has full weight, and each later sample takes one from the
    // 500 left: sample k weighs ((500 − k)/500)², which is 1/250000 at k = 499, and from k = 500
    // on the voice adds nothing.
    EXPECT_EQ(mix[0], 1.0f);
    EXPECT_EQ(mix[1], weight(499));
    EXPECT_FLOAT_EQ(mix[1], (499.0f / 500.0f) * (499.0f / 500.0f));
    EXPECT_EQ(mix[499], weight(1));
    EXPECT_FLOAT_EQ(mix[499], 1.0f / 250000.0f);
    for (int k = 500; k < 6 * 882; ++k) {
        ASSERT_EQ(mix[k], 0.0f) << k;
    }
}

TEST_F(SequencerTest, ReleaseVoicesUseTheVolumeTheyWereMovedWith)
{
    auto built = SongBuilder()
                     .instrument(new CountingNode(1.0f))
                     .pattern(2)
                     .at(0, 0, cell(57, 1).fx('V', 0x33))
                     .at(1, 0, noteCut().fx('V', 0xFF))
                     .build();
    play(std::move(built));
    stepRows(2);
    // The noteCut row's V 0xFF goes to the channel, but the release voice's first sample still
    // carries 0x33/255, the volume it had when it was moved.
    EXPECT_EQ(sequencer.mixBuffer[rowStart(1)], static_cast<float>(0x33 / 255.0));
}

TEST_F(SequencerTest, TermsAreAddedChannelByChannel)
{
    // In float, (1e8 - 1e8) + 1 is 1 but (1e8 + 1) - 1e8 is 0: the sum shows
    // that channel 0's release voice comes before channel 1's instance.
    auto built = SongBuilder()
                     .tempo(1000)
                     .instrument(new CountingNode(1e8f))
                     .instrument(new CountingNode(-1e8f))
                     .instrument(new CountingNode(1.0f))
                     .pattern(2)
                     .at(0, 0, cell(57, 2))
                     .at(0, 1, cell(57, 3))
                     .at(1, 0, cell(57, 1))  // instance +1e8, release voice -1e8
                     .build();
    play(std::move(built));
    stepRows(2);
    EXPECT_EQ(sequencer.mixBuffer[rowStart(1)], 1.0f);
}

TEST_F(SequencerTest, TickHooksRunOnAnEmptyChannelAndSampleHooksDoNot)
{
    auto built = SongBuilder()
                     .tempo(1000)
                     .instrument(new CountingNode(1.0f))
                     .pattern(1)
                     .at(0, 0, empty().fx('V', 0x40).fx('F', 0x0F))
                     .at(0, 1, empty().fx('Q', 0x01))
                     .build();
    play(std::move(built));
    step();
    EXPECT_EQ(stateOf(0).volume, static_cast<float>(64.0 / 255.0));  // "V" ran, "F" did not
    EXPECT_EQ(stateOf(1).tremoloEffect.countdown, 1);                // six ticks ran
    // A retrigger request on an empty channel is only cleared.
    EXPECT_FALSE(stateOf(1).retrigger);
    // No pitch was set and no probe node exists, so no note was started on channel 1.
    EXPECT_EQ(stateOf(1).pitch, 0.0f);
    EXPECT_EQ(probeOn(1), nullptr);
}

TEST_F(SequencerTest, SampleHooksRunBeforeEachSampleOfASoundingChannel)
{
    auto built = SongBuilder()
                     .tempo(1000)
                     .instrument(new CountingNode(1.0f))
                     .pattern(1)
                     .at(0, 0, cell(57, 1).fx('F', 0x0F))
                     .build();
    play(std::move(built));
    step();
    // The first sample already sees one fade step.
    const double speed = static_cast<double>(stateOf(0).fadeEffect.speed);
    // Had the fade run only after the first sample, mix[0] would be the full 1.0.
    EXPECT_EQ(sequencer.mixBuffer[0], static_cast<float>(1.0 - speed));
    EXPECT_LT(stateOf(0).volume, 1.0f);
}

TEST_F(SequencerTest, ARetriggerRestartsACopyAndKeepsReleased)
{
    auto built = SongBuilder()
                     .tempo(65535)  // one sample a tick
                     .instrument(new CountingNode(1.0f, &alive))
                     .pattern(2)
                     .at(0, 0, cell(57, 1))
                     .at(1, 0, noteOff().fx('Q', 0x03))
                     .build();
    play(std::move(built));
    step();
    CountingNode* first = probeOn(0);
    step();  // ticks 0..5 of row 1: retriggers at ticks 2 and 5
    CountingNode* restarted = probeOn(0);
    ASSERT_NE(restarted, nullptr);
    EXPECT_NE(restarted, first);
    EXPECT_EQ(alive, 3);  // prototype, restarted note, the copy fading; the first one is gone
    EXPECT_TRUE(stateOf(0).released);
    EXPECT_TRUE(restarted->lastReleased);
    EXPECT_EQ(restarted->resets, 3);  // at the trigger, then at each restart
    // At one sample a tick, the restart at tick 5 leaves one sample of the row, so the restarted
    // note has rendered that sample and the fading copy has taken one step of its 500.
    EXPECT_EQ(restarted->samples, 1);
    EXPECT_EQ(voiceOf(0).fadeRemaining, 500 - 1);
    EXPECT_FALSE(stateOf(0).retrigger);
}

TEST_F(SequencerTest, ARetriggerTakesTheRetriggerPitch)
{
    auto built = SongBuilder()
                     .tempo(1000)
                     .instrument(new CountingNode(1.0f))
                     .pattern(2)
                     .at(0, 0, cell(60, 1).fx('J', 0x37))
                     .at(1, 0, empty().fx('J', 0x00))
                     .build();
    play(std::move(built));
    step();
    // Ticks 0, 2, 4: base (no request), +3, +7.
    EXPECT_EQ(stateOf(0).pitch, 67.0f);
    EXPECT_EQ(probeOn(0)->lastPitch, 67.0f);
    // The release voice was moved out at the tick-4 restart, so it keeps 63, the pitch of tick 2.
    EXPECT_EQ(voiceOf(0).state.pitch, 63.0f);
}
