#pragma once

#include "sequencer/note_state.h"

// The per-tick hooks of the effects bound to a note state, slot 0 first.
inline void runTickHooks(NoteState& state)
{
    for (PlayEffect* effect : state.effectSlots) {
        if (effect != nullptr) {
            effect->onTick(state);
        }
    }
}

// The per-sample hooks, slot 0 first.
inline void runSampleHooks(NoteState& state)
{
    for (PlayEffect* effect : state.effectSlots) {
        if (effect != nullptr) {
            effect->onSample(state);
        }
    }
}

// True when a bound effect moves the pitch or the volume from sample to
// sample (vibrato, slide, fade); the other effects act on ticks only.
inline bool movesPerSample(const NoteState& state)
{
    for (const PlayEffect* effect : state.effectSlots) {
        if (effect == &state.vibraEffect || effect == &state.slideEffect || effect == &state.fadeEffect) {
            return true;
        }
    }
    return false;
}
