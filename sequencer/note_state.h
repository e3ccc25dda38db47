#pragma once

#include <array>

#include "sequencer/play_effects.h"
#include "song/effect_command.h"
#include "synth/note_signals.h"

// The state of one voice: what the nodes read (pitch and released, the
// NoteSignals it is), what the mixer multiplies by (volume), what the
// effects write, and the channel's seven effect objects with the two slots
// bound for the current row.
//
// Copies (the snapshot a release voice takes) copy the slot references as
// they stand, so a copy's slots designate the source's effect objects.
// Nothing reads the slots of a copy.
struct NoteState : NoteSignals {
    static constexpr int slotCount = 2;

    // Binds slot `slot` (0 or 1) from a cell's command: letter 0 empties
    // the slot, a known letter binds that effect, any other letter keeps
    // what the slot holds; then the bound effect, if any, is set up.
    void bindEffect(int slot, const EffectCommand& command);

    float volume = 1.0f;
    float pan = 0.0f;
    bool retrigger = false;
    float retriggerPitch = 0.0f;
    std::array<PlayEffect*, slotCount> effectSlots{};
    Volume volumeEffect;
    Vibra vibraEffect;
    Pan panEffect;
    Tremolo tremoloEffect;
    C64 c64Effect;
    Slide slideEffect;
    Fade fadeEffect;
};
