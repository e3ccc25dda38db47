#pragma once

#include <cstdint>

#include "sequencer/effect_hooks.h"
#include "sequencer/note_state.h"
#include "sequencer/release_voice.h"
#include "synth/instrument.h"

// The samples of one tick of a channel, after the tick's start
// (Sequencer::startTick), in the order every sample-by-sample path keeps:
// for each sample, the sample hooks and the instance's sample (none without
// an instance), then the release voice's term (none once it has faded).
// The sink takes them: startSample(k), then instanceSample(k, sample) (the
// instance's volume at that sample is state.volume) and releaseTerm(k,
// term) for those there are.
template <class Sink>
inline void playTickSamples(NoteState& state, Instrument* instance, ReleaseVoice& voice, std::uint32_t count,
                            Sink& sink)
{
    for (std::uint32_t k = 0; k < count; ++k) {
        sink.startSample(k);
        if (instance != nullptr) {
            runSampleHooks(state);
            sink.instanceSample(k, instance->sample(state));
        }
        if (voice.fadeRemaining > 0) {
            sink.releaseTerm(k, nextReleaseTerm(voice));
        }
    }
}
