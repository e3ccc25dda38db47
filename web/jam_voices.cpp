/*
 * Keeps a loaded song and a list of live voices looked up by id, each with its own cloned
 * instrument tree and note state. start clones the instrument. render pulls samples through next
 * until the voice ends, then erases it. release only flags the note state, so the fade begins at
 * the next render.
 */
#include "web/jam_voices.h"

#include <algorithm>

#include "song/song_reader.h"

bool JamVoices::load(const std::uint8_t* block, std::size_t size)
{
    // The size is narrowed to 32 bits for the reader.
    SongReader reader(block, static_cast<std::uint32_t>(size));
    std::unique_ptr<Song> song = readSong(reader);
    if (!song) {
        return false;
    }
    // The song is replaced only on success, and sounding voices own clones, so they play on across
    // a reload.
    song_ = std::move(song);
    return true;
}

JamVoices::Voice* JamVoices::find(std::uint32_t id) const
{
    for (const auto& voice : voices_) {
        if (voice->id == id) {
            return voice.get();
        }
    }
    return nullptr;
}

void JamVoices::end(std::uint32_t id)
{
    const auto at = std::find_if(voices_.begin(), voices_.end(), [&](const auto& voice) { return voice->id == id; });
    if (at != voices_.end()) {
        voices_.erase(at);
    }
}

bool JamVoices::start(std::uint32_t id, int note, int instrument)
{
    // Ending the id first frees its slot, so restarting a sounding id is not refused by the
    // maxVoices check.
    end(id);
    if (!song_ || instrument < 1 || instrument > song_->instrumentCount || voices_.size() >= maxVoices) {
        return false;
    }
    const Instrument* prototype = song_->instruments[static_cast<std::size_t>(instrument - 1)].get();
    // Each voice gets its own copy, so its playing state never touches the song's instrument or
    // other voices; an empty slot gives null, and start fails.
    InstrumentTree instance(prototype != nullptr ? prototype->cloneTree() : nullptr);
    if (!instance) {
        return false;
    }
    instance->resetTree();
    auto voice = std::make_unique<Voice>();
    voice->id = id;
    voice->instance = std::move(instance);
    voice->state.pitch = static_cast<float>(note);
    voices_.push_back(std::move(voice));
    return true;
}

void JamVoices::release(std::uint32_t id)
{
    if (Voice* voice = find(id)) {
        voice->state.released = true;
    }
}

bool JamVoices::next(Voice& voice, float& term)
{
    const float s = voice.instance->sample(voice.state);
    // What a channel adds to its mix for its instance (volume 1).
    term = static_cast<float>(static_cast<double>(s) * static_cast<double>(voice.state.volume));
    // A held voice never ends; only a released one can.
    if (!voice.state.released) {
        return true;
    }
    double faded = term;
    // keyRelease fades the term and says whether the voice goes on.
    const bool going = voice.keyRelease.next(faded);
    term = static_cast<float>(faded);
    return going;
}

bool JamVoices::render(std::uint32_t id, float* mix, std::uint32_t count)
{
    Voice* voice = find(id);
    std::uint32_t i = 0;
    bool going = voice != nullptr;
    // The loop stops after the sample that ended the voice, which is kept; the rest are zeroed. An
    // unknown id gives all zeros and false.
    for (; going && i < count; ++i) {
        going = next(*voice, mix[i]);
    }
    std::fill(mix + i, mix + count, 0.0f);
    // The ended voice is erased, so later render or sounding calls for the id give false.
    if (!going) {
        end(id);
    }
    return going;
}
