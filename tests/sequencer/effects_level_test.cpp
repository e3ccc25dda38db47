// Volume ("V"), pan ("P") and fade ("F"): the effects on the channel's level
// and pan.
#include <gtest/gtest.h>

#include "sequencer/note_state.h"
#include "support/effect_command.h"

namespace {

// Runs one tick of the bound effects in slot order, skipping empty slots; volume and pan act here.
void runTick(NoteState& state) {
    for (PlayEffect* effect : state.effectSlots)
        if (effect != nullptr) effect->onTick(state);
}

// Runs one sample of the bound effects, which is the step at which a fade moves the volume.
void runSample(NoteState& state) {
    for (PlayEffect* effect : state.effectSlots)
        if (effect != nullptr) effect->onSample(state);
}

}  // namespace

TEST(VolumeEffect, SetsVolumeFromTheParameterAtTheNextTick) {
    const std::pair<int, float> table[] = {
        {0x00, 0.0f}, {0xFF, 1.0f}, {0x40, static_cast<float>(64 / 255.0)}};
    for (const auto& [parameter, expected] : table) {
        SCOPED_TRACE(parameter);
        NoteState state;
        state.volume = 0.5f;
        state.bindEffect(0, fx('V', parameter));
        EXPECT_EQ(state.volume, 0.5f) << "setting up alone changes nothing";
        runTick(state);
        EXPECT_EQ(state.volume, expected);
    }
}

TEST(VolumeEffect, VolumeStaysWhenTheSlotIsEmptied) {
    NoteState state;
    state.bindEffect(0, fx('V', 0x40));
    runTick(state);
    // An empty command clears the slot but leaves the volume that the earlier tick set.
    state.bindEffect(0, EffectCommand{});
    runTick(state);
    EXPECT_EQ(state.volume, static_cast<float>(64 / 255.0));
}

TEST(PanEffect, MapsTheParameterOntoAQuarterTurnEitherWay) {
    // The pan is (parameter − 128)/128 of a quarter turn: 0x80 is centre, 0x00 the full quarter
    // turn one way, and 0xFF only 127/128 of it, 1.5585244, the other way.
    const struct {
        int parameter;
        double expected;
    } table[] = {{0x80, 0.0}, {0x00, -1.5707963}, {0xFF, 1.5585244}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.parameter);
        NoteState state;
        state.bindEffect(0, fx('P', row.parameter));
        runTick(state);
        EXPECT_NEAR(state.pan, row.expected, 0.5e-7);
    }
}

TEST(PanEffect, QuarterTurnIsTheSinglePrecisionConstant) {
    // With the double 1.5707963 the angle for 0xFF would round to
    // 1.5585245 instead.
    NoteState state;
    state.bindEffect(0, fx('P', 0xFF));
    runTick(state);
    // The expected angle multiplies in double but starts from the float quarter turn, 127 ×
    // 1.5707963f × 0.0078125, and then rounds to float once.
    EXPECT_EQ(state.pan, static_cast<float>(127 * static_cast<double>(1.5707963f) * 0.0078125));
    EXPECT_NE(state.pan, static_cast<float>(127 * 1.5707963 * 0.0078125));
}

TEST(FadeEffect, FadesDownToTargetAndStopsExactlyThere) {
    NoteState state;
    state.bindEffect(0, fx('F', 0x0F));
    EXPECT_EQ(state.fadeEffect.target, 0.0f);
    // Parameter 0x0F fades down to 0 at 1/3000 per sample, so a fade from full volume takes about
    // 3000 samples.
    EXPECT_EQ(state.fadeEffect.speed, static_cast<float>(1 / 3000.0));

    float previous = state.volume;
    int samples = 0;
    // The 4000-sample cap ends the loop if the volume never reaches 0.
    while (state.volume > 0.0f && samples < 4000) {
        runSample(state);
        EXPECT_LT(state.volume, previous);
        previous = state.volume;
        ++samples;
    }
    EXPECT_EQ(state.volume, 0.0f);
    EXPECT_NEAR(samples, 3000, 1);
    // A further sample leaves the volume on its target rather than passing it.
    runSample(state);
    EXPECT_EQ(state.volume, 0.0f);
}

TEST(FadeEffect, FadesUpTowardFullVolume) {
    NoteState state;
    state.volume = 0.0f;
    state.bindEffect(0, fx('F', 0xF0));
    EXPECT_EQ(state.fadeEffect.target, 1.0f);
    // Parameter 0xF0 fades up to 1 at 1/48000 per sample.
    EXPECT_EQ(state.fadeEffect.speed, static_cast<float>(1 / 48000.0));
    runSample(state);
    EXPECT_EQ(state.volume, static_cast<float>(1 / 48000.0));
}

TEST(FadeEffect, ZeroParameterContinuesTheEarlierFade) {
    NoteState state;
    state.bindEffect(0, fx('F', 0x83));
    const Fade before = state.fadeEffect;
    state.bindEffect(0, fx('F', 0x00));
    EXPECT_EQ(state.fadeEffect.target, before.target);
    EXPECT_EQ(state.fadeEffect.speed, before.speed);

    // One nibble zero is applied in full.
    state.bindEffect(0, fx('F', 0x05));
    EXPECT_EQ(state.fadeEffect.target, 0.0f);
    // Low nibble 5 gives a speed of (5 + 1)/16 of 1/3000 per sample, toward 0.
    EXPECT_EQ(state.fadeEffect.speed, static_cast<float>(6 * 0.0625 / 3000.0));
}

TEST(FadeEffect, BoundInBothSlotsMovesTwiceAsFarPerSample) {
    NoteState state;
    state.bindEffect(0, fx('F', 0x0F));
    state.bindEffect(1, fx('F', 0x0F));
    runSample(state);
    // Each bound slot steps the volume once per sample, storing a float after each step: 1 −
    // 1/3000, then minus 1/3000 again.
    const float once = static_cast<float>(1.0 - static_cast<double>(static_cast<float>(1 / 3000.0)));
    EXPECT_EQ(state.volume, static_cast<float>(static_cast<double>(once) - static_cast<double>(static_cast<float>(1 / 3000.0))));
}
