// Periodic retrigger ("Q") and the retriggering arpeggio ("J").
#include <gtest/gtest.h>

#include <vector>

#include "sequencer/note_state.h"
#include "support/effect_command.h"

namespace {

// What one tick left: whether a restart was requested, and at which pitch.
struct TickResult {
    bool retrigger;
    float retriggerPitch;
};

// Runs `ticks` ticks of the bound effects; records and clears each
// retrigger request as the renderer would.
std::vector<TickResult> runTicks(NoteState& state, int ticks) {
    std::vector<TickResult> results;
    for (int t = 0; t < ticks; ++t) {
        for (PlayEffect* effect : state.effectSlots)
            if (effect != nullptr) effect->onTick(state);
        results.push_back({state.retrigger, state.retriggerPitch});
        // Clearing the flag keeps one request from showing again on the next tick.
        state.retrigger = false;
    }
    return results;
}

// Lists the ticks at which a restart was requested.
std::vector<int> requestTicks(const std::vector<TickResult>& results) {
    std::vector<int> ticks;
    for (std::size_t t = 0; t < results.size(); ++t)
        if (results[t].retrigger) ticks.push_back(static_cast<int>(t));
    return ticks;
}

}  // namespace

TEST(TremoloEffect, RequestsEveryPeriodTicksAfterTheSetUp) {
    const struct {
        int parameter;
        std::vector<int> ticks;
    } table[] = {
        {0x01, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {0x06, {5, 11}},
        {0x04, {3, 7, 11}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.parameter);
        NoteState state;
        state.bindEffect(0, fx('Q', row.parameter));
        // A period p requests first at tick p − 1 and then every p ticks: 4 gives 3, 7 and 11,
        // while 1 gives every tick.
        EXPECT_EQ(requestTicks(runTicks(state, 12)), row.ticks);
    }
}

TEST(TremoloEffect, RestartsAtTheCurrentPitch) {
    NoteState state;
    state.pitch = 61.25f;
    state.bindEffect(0, fx('Q', 0x01));
    const auto results = runTicks(state, 1);
    EXPECT_TRUE(results[0].retrigger);
    // The restart carries the pitch the state holds, fractional part included.
    EXPECT_EQ(results[0].retriggerPitch, 61.25f);
}

TEST(TremoloEffect, ZeroParameterOnAFreshStateRequestsEveryTick) {
    NoteState state;
    state.bindEffect(0, fx('Q', 0x00));
    // A fresh state has period 0, which requests on every tick, just as period 1 does.
    EXPECT_EQ(state.tremoloEffect.period, 0);
    EXPECT_EQ(requestTicks(runTicks(state, 4)), (std::vector<int>{0, 1, 2, 3}));
}

TEST(TremoloEffect, CountdownCarriesAcrossRowsWithAZeroParameter) {
    NoteState state;
    state.bindEffect(0, fx('Q', 0x04));
    auto first = runTicks(state, 6);  // requests at 3; countdown left 2
    state.bindEffect(0, fx('Q', 0x00));
    auto second = runTicks(state, 6);
    EXPECT_EQ(requestTicks(first), (std::vector<int>{3}));
    // Period 4 requests at tick 3, and ticks 4 and 5 use up two counts; the zero parameter keeps
    // the period and the two counts left, so the next requests fall at ticks 1 and 5.
    EXPECT_EQ(requestTicks(second), (std::vector<int>{1, 5}));
}

TEST(C64Effect, RecordsNotesAboveTwoAndNeverTakesThem) {
    NoteState state;
    state.bindEffect(0, fx('J', 0x37));
    // The arpeggio records the base note but returns false, so the offer passes on to later slots;
    // notes 0, 1 and 2 leave the base at 60.
    for (int note : {60, 0, 1, 2}) EXPECT_FALSE(state.c64Effect.onNote(note, state));
    EXPECT_EQ(state.c64Effect.baseNote, 60);
}

TEST(C64Effect, ArpeggioRestartsAtBaseAndBothIntervals) {
    NoteState state;
    state.bindEffect(0, fx('J', 0x37));
    state.c64Effect.onNote(60, state);
    const auto firstRow = runTicks(state, 6);
    state.bindEffect(0, fx('J', 0x00));
    const auto secondRow = runTicks(state, 6);
    state.bindEffect(0, fx('J', 0x00));
    const auto thirdRow = runTicks(state, 6);

    // Ticks 0, 2 and 4 of the set-up row: 60 without a request, 63, 67.
    EXPECT_FALSE(firstRow[0].retrigger);
    EXPECT_EQ(firstRow[0].retriggerPitch, 60.0f);
    EXPECT_EQ(requestTicks(firstRow), (std::vector<int>{2, 4}));
    EXPECT_EQ(firstRow[2].retriggerPitch, 63.0f);
    EXPECT_EQ(firstRow[4].retriggerPitch, 67.0f);
    // On later rows bound with 0x00 the cycle runs on, requesting at ticks 0, 2 and 4 and
    // restarting at 60, 63 and 67.
    for (const auto* row : {&secondRow, &thirdRow}) {
        EXPECT_EQ(requestTicks(*row), (std::vector<int>{0, 2, 4}));
        EXPECT_EQ((*row)[0].retriggerPitch, 60.0f);
        EXPECT_EQ((*row)[2].retriggerPitch, 63.0f);
        EXPECT_EQ((*row)[4].retriggerPitch, 67.0f);
    }
}

TEST(C64Effect, ZeroParameterOnAFreshStateStartsFromZeroedFields) {
    // Countdown, step and base note start at 0: the effect acts at once and
    // restarts at pitch 0 from the second action on.
    NoteState state;
    state.bindEffect(0, fx('J', 0x00));
    const auto results = runTicks(state, 6);
    EXPECT_EQ(requestTicks(results), (std::vector<int>{2, 4}));
    EXPECT_EQ(results[2].retriggerPitch, 0.0f);
}
