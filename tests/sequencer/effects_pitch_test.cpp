// Vibrato ("H") and slide to note ("S"): the effects on the pitch.
#include <gtest/gtest.h>

#include <cmath>

#include "sequencer/note_state.h"
#include "support/effect_command.h"

namespace {

// Runs one sample of the bound effects, the step at which vibrato and slide move the pitch.
void runSample(NoteState& state) {
    for (PlayEffect* effect : state.effectSlots)
        if (effect != nullptr) effect->onSample(state);
}

// Offers a note byte to the bound slots as row processing does.
bool offerNote(NoteState& state, int note) {
    for (PlayEffect* effect : state.effectSlots)
        if (effect != nullptr && effect->onNote(note, state)) return true;
    return false;
}

float single(double value) { return static_cast<float>(value); }

}  // namespace

TEST(VibraEffect, DepthFromHighNibbleAndNoStepHoldsPitchStill) {
    NoteState state;
    state.pitch = 57.0f;
    state.bindEffect(0, fx('H', 0x20));
    // High nibble 2 gives a depth of 0.375 (0x37 gives 0.5 below); a zero low nibble gives no
    // phase step, so the phase stays 0 and the displacement sin(0) is 0.
    EXPECT_EQ(state.vibraEffect.depth, 0.375f);
    EXPECT_EQ(state.vibraEffect.phaseStep, 0.0f);
    for (int i = 0; i < 100; ++i) runSample(state);
    EXPECT_EQ(state.pitch, 57.0f);
}

TEST(VibraEffect, StepUsesTheDivisor44000AndTheSinglePrecisionTurn) {
    NoteState state;
    state.bindEffect(0, fx('H', 0x37));
    EXPECT_EQ(state.vibraEffect.depth, 0.5f);
    // The step is the low nibble times the float constant 6.283185f over 44000, computed in double
    // and rounded once: for 7, about 0.0009996 per sample.
    EXPECT_EQ(state.vibraEffect.phaseStep, single(7 * static_cast<double>(6.283185f) / 44000.0));
}

TEST(VibraEffect, EachSampleSwapsTheOldDisplacementForTheNewOne) {
    NoteState state;
    state.pitch = 60.0f;
    state.bindEffect(0, fx('H', 0x37));

    // The same three steps, written out in double with floats stored.
    float pitch = 60.0f;
    float phase = 0.0f;
    const double depth = 0.5;
    const double step = state.vibraEffect.phaseStep;
    // Taking back the old displacement before adding the new one keeps the pitch centred on its
    // base; each float rounding in between must match for exact equality.
    for (int i = 0; i < 500; ++i) {
        pitch = single(pitch - depth * single(std::sin(phase)));
        phase = single(phase + step);
        pitch = single(pitch + depth * single(std::sin(phase)));
        runSample(state);
        ASSERT_EQ(state.pitch, pitch) << "sample " << i;
    }
    EXPECT_EQ(state.vibraEffect.phase, phase);
    EXPECT_NEAR(state.pitch, 60.0 + 0.5 * std::sin(phase), 1e-4);
}

TEST(VibraEffect, ZeroParameterKeepsDepthAndStepAndThePhaseRunsOn) {
    NoteState state;
    state.bindEffect(0, fx('H', 0x37));
    runSample(state);
    const Vibra before = state.vibraEffect;
    // A zero parameter rebinds without touching depth, step or phase, so the vibrato goes on where
    // it was.
    state.bindEffect(0, fx('H', 0x00));
    EXPECT_EQ(state.vibraEffect.depth, before.depth);
    EXPECT_EQ(state.vibraEffect.phaseStep, before.phaseStep);
    EXPECT_EQ(state.vibraEffect.phase, before.phase);
    runSample(state);
    EXPECT_GT(state.vibraEffect.phase, before.phase);
}

TEST(SlideEffect, TakesNotesAboveTwoAsItsTarget) {
    NoteState state;
    state.pitch = 57.0f;
    state.released = true;
    state.bindEffect(1, fx('S', 0x20));
    // The slide takes a real note as its target, yet the pitch does not jump and the released flag
    // is left as it was.
    EXPECT_TRUE(offerNote(state, 60));
    EXPECT_EQ(state.slideEffect.target, 60.0f);
    EXPECT_EQ(state.pitch, 57.0f);
    EXPECT_TRUE(state.released);
}

TEST(SlideEffect, DeclinesNothingNoteOffAndCut) {
    for (int note : {0, 1, 2}) {
        SCOPED_TRACE(note);
        NoteState state;
        state.slideEffect.target = 50.0f;
        state.bindEffect(0, fx('S', 0x20));
        EXPECT_FALSE(offerNote(state, note));
        EXPECT_EQ(state.slideEffect.target, 50.0f);
    }
}

// 0xFF moves 255/32000, about 0.008 per sample, so one pitch unit needs about 126 samples; after
// 201 samples the pitch must sit exactly on the target, not past it.
TEST(SlideEffect, MovesByParameterOver32000PerSampleAndStopsOnTheNote) {
    for (const auto& [from, to] : {std::pair{57.0f, 58.0f}, std::pair{58.0f, 57.0f}}) {
        SCOPED_TRACE(from);
        NoteState state;
        state.pitch = from;
        state.bindEffect(0, fx('S', 0xFF));
        offerNote(state, static_cast<int>(to));
        const float speed = single(255 / 32000.0);
        EXPECT_EQ(state.slideEffect.speed, speed);

        runSample(state);
        EXPECT_EQ(state.pitch, single(from + (to > from ? speed : -speed)));
        for (int i = 0; i < 200; ++i) runSample(state);
        EXPECT_EQ(state.pitch, to);
    }
}

TEST(SlideEffect, ZeroParameterContinuesTowardTheSameTarget) {
    NoteState state;
    state.pitch = 40.0f;
    state.bindEffect(0, fx('S', 0x10));
    offerNote(state, 52);
    runSample(state);
    state.bindEffect(0, fx('S', 0x00));
    // Note 0 is declined, so the target stays 52 and the slide keeps climbing at 16/32000.
    EXPECT_FALSE(offerNote(state, 0));
    EXPECT_EQ(state.slideEffect.target, 52.0f);
    EXPECT_EQ(state.slideEffect.speed, single(16 / 32000.0));
    const float before = state.pitch;
    runSample(state);
    EXPECT_GT(state.pitch, before);
}

TEST(SlideEffect, InBothSlotsTheFirstTakesTheNoteAndTheSlideRunsTwiceAsFast) {
    NoteState state;
    state.pitch = 50.0f;
    state.bindEffect(0, fx('S', 0x40));
    state.bindEffect(1, fx('S', 0x40));
    EXPECT_TRUE(offerNote(state, 60));
    runSample(state);
    const double speed = single(64 / 32000.0);
    // Slot 0 takes the note, but both slides step the pitch each sample: 50 + 64/32000, rounded,
    // plus 64/32000 again.
    EXPECT_EQ(state.pitch, single(single(50.0 + speed) + speed));
}
