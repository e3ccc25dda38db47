/*
 * Checks NoteState on its own: the defaults of its note values and effect objects, and how
 * bindEffect points a slot at the effect named by a letter and sets that effect up from the
 * parameter. A zero letter empties a slot, and an unknown letter sets up the slot's bound effect
 * again. Copying takes the values, while the slots keep pointing at the source's effect objects.
 */
#include <gtest/gtest.h>

#include "sequencer/note_state.h"
#include "support/effect_command.h"

TEST(NoteState, StartsAtItsDefaults) {
    NoteState state;
    EXPECT_EQ(state.pitch, 0.0f);
    EXPECT_EQ(state.volume, 1.0f);
    EXPECT_EQ(state.pan, 0.0f);
    EXPECT_FALSE(state.retrigger);
    EXPECT_EQ(state.retriggerPitch, 0.0f);
    EXPECT_FALSE(state.released);
    EXPECT_EQ(state.effectSlots[0], nullptr);
    EXPECT_EQ(state.effectSlots[1], nullptr);
    EXPECT_EQ(state.volumeEffect.level, 1.0f);
    EXPECT_EQ(state.fadeEffect.target, 1.0f);
    EXPECT_EQ(state.fadeEffect.speed, 0.0f);
    EXPECT_EQ(state.vibraEffect.phase, 0.0f);
    EXPECT_EQ(state.vibraEffect.depth, 0.0f);
    EXPECT_EQ(state.panEffect.angle, 0.0f);
    EXPECT_EQ(state.tremoloEffect.period, 0);
    EXPECT_EQ(state.tremoloEffect.countdown, 0);
    EXPECT_EQ(state.c64Effect.countdown, 0);
    EXPECT_EQ(state.c64Effect.baseNote, 0);
    EXPECT_EQ(state.c64Effect.step, 0);
    EXPECT_EQ(state.slideEffect.target, 0.0f);
    EXPECT_EQ(state.slideEffect.speed, 0.0f);
}


TEST(NoteState, BindsEachLetterToItsOwnEffectObject) {
    NoteState state;
    // Both slots bound to the same letter get the same address, so there is one effect object per
    // letter, shared by the slots.
    const std::pair<char, const PlayEffect*> table[] = {
        {'F', &state.fadeEffect},  {'H', &state.vibraEffect},   {'J', &state.c64Effect},
        {'P', &state.panEffect},   {'Q', &state.tremoloEffect}, {'S', &state.slideEffect},
        {'V', &state.volumeEffect},
    };
    for (const auto& [letter, effect] : table) {
        SCOPED_TRACE(letter);
        state.bindEffect(0, fx(letter, 0x11));
        state.bindEffect(1, fx(letter, 0x11));
        EXPECT_EQ(state.effectSlots[0], effect);
        EXPECT_EQ(state.effectSlots[1], effect);
    }
}

TEST(NoteState, LetterZeroEmptiesTheSlot) {
    NoteState state;
    state.bindEffect(1, fx('V', 0x40));
    state.bindEffect(1, EffectCommand{});
    EXPECT_EQ(state.effectSlots[1], nullptr);
}

TEST(NoteState, UnknownLetterKeepsTheSlotAndSetsItsEffectUpAgain) {
    NoteState state;
    state.bindEffect(0, fx('S', 0x40));
    state.bindEffect(0, fx('X', 0x12));
    EXPECT_EQ(state.effectSlots[0], &state.slideEffect);
    // The unknown letter's parameter 0x12 = 18 sets the slide up again, giving 18 × 0.00390625 /
    // 125 = 0.0005625, while the slot still points at the slide.
    EXPECT_EQ(state.slideEffect.speed, static_cast<float>(18 * 0.00390625 / 125.0));

    // Lower case letters are unknown letters too.
    state.bindEffect(0, fx('v', 0x00));
    EXPECT_EQ(state.effectSlots[0], &state.slideEffect);
}

TEST(NoteState, UnknownLetterOnAnEmptySlotDoesNothing) {
    NoteState state;
    state.bindEffect(0, fx('Z', 0x33));
    EXPECT_EQ(state.effectSlots[0], nullptr);
    // With nothing bound, the unknown letter sets up no effect, so the volume effect keeps its
    // default level.
    EXPECT_EQ(state.volumeEffect.level, 1.0f);
}

TEST(NoteState, SameLetterInBothSlotsSetsUpTwiceWithSlotOneLast) {
    NoteState state;
    state.bindEffect(0, fx('V', 0x10));
    state.bindEffect(1, fx('V', 0x20));
    // Slot 1's 0x20 is the last set-up, so the level is 32/255 and slot 0's 0x10 is overwritten.
    EXPECT_EQ(state.volumeEffect.level, static_cast<float>(0x20 / 255.0));
}

TEST(NoteState, CopyTakesValuesAndKeepsSlotsOnTheSourceEffects) {
    NoteState source;
    source.pitch = 61.5f;
    source.volume = 0.25f;
    source.released = true;
    source.bindEffect(0, fx('S', 0x20));
    source.bindEffect(1, fx('H', 0x37));
    source.slideEffect.target = 64.0f;

    NoteState copy(source);
    EXPECT_EQ(copy.pitch, 61.5f);
    EXPECT_EQ(copy.volume, 0.25f);
    EXPECT_TRUE(copy.released);
    // The slots are copied as pointers, so the copy's slots name the source's effect objects, not
    // its own.
    EXPECT_EQ(copy.effectSlots[0], &source.slideEffect);
    EXPECT_EQ(copy.effectSlots[1], &source.vibraEffect);
    EXPECT_EQ(copy.slideEffect.target, 64.0f);
    EXPECT_EQ(copy.vibraEffect.depth, 0.5f);

    NoteState assigned;
    assigned = source;
    // Assignment behaves like the copy constructor.
    EXPECT_EQ(assigned.effectSlots[0], &source.slideEffect);
    EXPECT_EQ(assigned.slideEffect.speed, source.slideEffect.speed);
    EXPECT_EQ(assigned.pitch, 61.5f);

    // The copy's effects are its own objects: changing them leaves the
    // source alone.
    copy.slideEffect.target = 1.0f;
    EXPECT_EQ(source.slideEffect.target, 64.0f);
}
