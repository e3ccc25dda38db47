/*
 * Plays instrument mode's notes on a fixed array of voices. process splits each block at its
 * events, rendering up to each event's frame before carrying the event out, and render adds every
 * voice's samples through the shared tick-sample player. A note-on claims a voice through
 * voiceFor, sends that voice's note to its release slot and takes a fresh copy from the
 * PreparedInstrument. Copies go back to the instrument they came from when a note ends, is cut or
 * is silenced.
 */
#include "plugin/live_voices.h"

#include <algorithm>
#include <utility>

#include "sequencer/tick_samples.h"
#include "song/midi_notes.h"

void LiveVoices::process(const LiveEvent* events, std::uint32_t eventCount, PreparedInstrument& instrument,
                         float* out, std::uint32_t frames)
{
    std::fill(out, out + frames, 0.0f);
    std::uint32_t done = 0;
    for (std::uint32_t e = 0; e < eventCount; ++e) {
        const LiveEvent& event = events[e];
        // Clamping keeps the pieces in order and inside the block: an event at frame 10 after one
        // at 40 renders nothing and acts at 40, and one at 600 in a 512-frame block acts at 512.
        const std::uint32_t at = std::clamp(event.frame, done, frames);
        render(out + done, at - done);
        done = at;
        if (event.kind == LiveEvent::Kind::noteOn) {
            noteOn(event.key, event.velocity, instrument);
        } else {
            noteOff(event.key);
        }
    }
    render(out + done, frames - done);
}

int LiveVoices::voiceOf(int key) const
{
    for (int v = 0; v < voiceCount; ++v) {
        const Voice& voice = voices_[static_cast<std::size_t>(v)];
        if (voice.instance && voice.key == key) {
            return v;
        }
    }
    return -1;
}

LiveVoices::Voice& LiveVoices::voiceFor(int key)
{
    if (const int own = voiceOf(key); own >= 0) {
        return voices_[static_cast<std::size_t>(own)];
    }
    Voice* oldest = &voices_[0];
    for (Voice& voice : voices_) {
        if (!voice.instance) {
            return voice;
        }
        // Among busy voices, the smallest startOrder started first; a free voice is returned at
        // once.
        if (voice.startOrder < oldest->startOrder) {
            oldest = &voice;
        }
    }
    return *oldest;
}

void LiveVoices::moveToRelease(Voice& voice)
{
    if (!voice.instance) {
        return;
    }
    // Cuts off a note that may still be fading.
    if (voice.release.instance) {
        // The copy goes back to the instrument it was taken from, which may differ from the one
        // now playing.
        voice.releaseFrom->giveBack(std::move(voice.release.instance));
    }
    voice.release.instance = std::move(voice.instance);
    voice.releaseFrom = voice.instanceFrom;
    voice.release.state = voice.state;
    voice.release.fadeRemaining = ReleaseVoice::fadeLength;
    voice.key = -1;
}

void LiveVoices::end(Voice& voice)
{
    voice.instanceFrom->giveBack(std::move(voice.instance));
    voice.key = -1;
}

void LiveVoices::silence()
{
    for (Voice& voice : voices_) {
        if (voice.instance) {
            end(voice);
        }
        if (voice.release.instance) {
            voice.releaseFrom->giveBack(std::move(voice.release.instance));
        }
        voice.release.fadeRemaining = 0;
    }
}

void LiveVoices::noteOn(int key, int velocity, PreparedInstrument& instrument)
{
    Voice& voice = voiceFor(key);
    moveToRelease(voice);
    voice.instance = instrument.take();
    // With no copy to be had, the voice stays free; its earlier note is already fading.
    if (!voice.instance) {
        return;
    }
    voice.instanceFrom = &instrument;
    voice.key = key;
    // Counting up from 1 gives each note its own order, which voiceFor uses to find the oldest.
    voice.startOrder = ++notesStarted_;
    voice.keyRelease = KeyRelease{};
    NoteState& state = voice.state;
    state.pitch = static_cast<float>(key - midiKeyOffset);
    state.released = false;
    // The volume as a V effect sets it, at the note's first tick.
    const std::uint8_t volume = volumeOfVelocity(static_cast<std::uint8_t>(velocity));
    state.volumeEffect.setUp(EffectCommand{'V', static_cast<std::uint8_t>(volume >> 4),
                                           static_cast<std::uint8_t>(volume & 0x0F)});
    state.volumeEffect.onTick(state);
}

void LiveVoices::noteOff(int key)
{
    if (const int v = voiceOf(key); v >= 0) {
        voices_[static_cast<std::size_t>(v)].state.released = true;
    }
}

void LiveVoices::render(float* out, std::uint32_t count)
{
    if (count == 0) {
        return;
    }
    for (Voice& voice : voices_) {
        renderVoice(voice, out, count);
    }
}

void LiveVoices::renderVoice(Voice& voice, float* out, std::uint32_t count)
{
    // The terms a channel adds to its mix; a released note that has ended
    // adds nothing more.
    struct MixSink {
        float* mix;
        Voice& voice;
        bool ended = false;

        void startSample(std::uint32_t) {}
        void instanceSample(std::uint32_t k, float sample)
        {
            double term = static_cast<double>(sample) * static_cast<double>(voice.state.volume);
            // Once the key is up, KeyRelease decides for each term whether the note still sounds;
            // its first false ends the voice for the rest of the count.
            if (ended || (voice.state.released && !voice.keyRelease.next(term))) {
                ended = true;
                return;
            }
            mix[k] = static_cast<float>(static_cast<double>(mix[k]) + term);
        }
        void releaseTerm(std::uint32_t k, float term)
        {
            mix[k] = static_cast<float>(static_cast<double>(mix[k]) + static_cast<double>(term));
        }
    } sink{out, voice};
    playTickSamples(voice.state, voice.instance.get(), voice.release, count, sink);
    // A note whose release has ended frees its voice here, after the whole count has been played.
    if (sink.ended) {
        end(voice);
    }
}
