#pragma once

#include <cstdint>

#include "sequencer/note_state.h"
#include "song/song.h"
#include "synth/instrument.h"

// A channel's fading voice: a note that left its channel, with a snapshot
// of the channel's note state, faded out over fadeLength samples.
struct ReleaseVoice {
    static constexpr std::int32_t fadeLength = 500;

    InstrumentTree instance;
    NoteState state;
    std::int32_t fadeRemaining = 0;
};

// The voice's next sample weighted by the square of the fade left,
// single(single(r x g x volume) x g) with g = fadeRemaining / 500 before the
// count goes down by one. Only while fadeRemaining > 0.
float nextReleaseTerm(ReleaseVoice& voice);
