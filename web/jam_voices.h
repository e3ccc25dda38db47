#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sequencer/key_release.h"
#include "sequencer/note_state.h"
#include "song/song.h"

// The notes of the page's keyboard piano. Each voice plays one of the
// song's instruments as a channel plays a note that a cell triggers (a
// fresh copy of the instrument's tree, the note's pitch, volume 1), for as
// long as its key is held; released, it goes on as a note-off lets a note
// go on (the envelopes' release) until it has been silent for a while.
//
// The noise generator is the process's one: a process that plays a song
// too would hear the piano's draws in its noise (the page gives the piano
// a worker of its own).
class JamVoices {
public:
    // A released voice ends as KeyRelease ends a key's note.
    static constexpr std::uint32_t silenceToEnd = KeyRelease::silenceToEnd;
    static constexpr std::size_t maxVoices = 32;

    JamVoices() = default;
    JamVoices(const JamVoices&) = delete;
    JamVoices& operator=(const JamVoices&) = delete;

    // The song whose instruments the voices take (a block). Sounding voices
    // keep their own copies. False, and the old song kept, when the block
    // cannot be read.
    bool load(const std::uint8_t* block, std::size_t size);
    std::uint8_t masterVolume() const { return song_ ? song_->masterVolume : 0; }

    // Starts voice `id` on `note` with instrument `instrument` (from 1). False
    // when the instrument is empty or missing, or `maxVoices` sound already.
    // An id that sounds already is started anew.
    bool start(std::uint32_t id, int note, int instrument);
    // The key is up: the voice's note is released.
    void release(std::uint32_t id);
    bool sounding(std::uint32_t id) const { return find(id) != nullptr; }
    std::size_t voiceCount() const { return voices_.size(); }

    // Renders the voice's next `count` samples into `mix`: each the term
    // the voice would add to a channel's mix. Returns false once the voice
    // has ended (the samples after its end are 0), and forgets it then.
    bool render(std::uint32_t id, float* mix, std::uint32_t count);

private:
    struct Voice {
        std::uint32_t id = 0;
        InstrumentTree instance;
        NoteState state;
        KeyRelease keyRelease;
    };

    Voice* find(std::uint32_t id) const;
    void end(std::uint32_t id);
    // The voice's next term; false when it has ended.
    bool next(Voice& voice, float& term);

    std::unique_ptr<Song> song_;
    std::vector<std::unique_ptr<Voice>> voices_;
};
