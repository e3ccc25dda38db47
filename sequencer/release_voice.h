#pragma once

#include <cstdint>

#include "sequencer/note_state.h"
#include "synth/instrument.h"

// A channel's fading voice: a note that left its channel, with a snapshot
// of the channel's note state, faded out over fadeLength samples.
struct ReleaseVoice {
    static constexpr std::int32_t fadeLength = 500;

    ReleaseVoice() = default;
    ~ReleaseVoice() { delete instance; }
    ReleaseVoice(const ReleaseVoice&) = delete;
    ReleaseVoice& operator=(const ReleaseVoice&) = delete;

    Instrument* instance = nullptr;  // owned
    NoteState state;
    std::int32_t fadeRemaining = 0;
};
