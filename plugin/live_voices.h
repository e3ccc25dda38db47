#pragma once

#include <array>
#include <cstdint>

#include "plugin/prepared_instrument.h"
#include "sequencer/key_release.h"
#include "sequencer/note_state.h"
#include "sequencer/release_voice.h"
#include "song/song.h"

// A key pressed or let go, `frame` samples into the block being processed.
struct LiveEvent {
    enum class Kind : std::uint8_t { noteOn, noteOff };
    std::uint32_t frame = 0;
    Kind kind = Kind::noteOn;
    std::uint8_t key = 0;  // MIDI key, 0 to 127
    std::uint8_t velocity = 0;  // 1 to 127 for a note-on
};

// Instrument mode: up to eight notes played from keys at once, each on a
// voice that plays it exactly as a song's channel plays a note. A note-on
// starts a re-armed copy of the instrument's tree at the key's pitch, with
// the volume that a V effect would set for the velocity; a note-off
// releases it as a note-off cell does. A key pressed again while its note
// sounds, or a ninth note (which takes the voice of the oldest note), sends
// the voice's note to the voice's release voice, which fades it out over
// 500 samples. A released note whose key stays up ends as KeyRelease says,
// and its voice is free again.
//
// Rendering and the events allocate nothing, take no lock and do no I/O:
// the copies come from the PreparedInstrument, which must outlive the
// notes it gave.
class LiveVoices {
public:
    static constexpr int voiceCount = channelCount;

    LiveVoices() = default;
    LiveVoices(const LiveVoices&) = delete;
    LiveVoices& operator=(const LiveVoices&) = delete;
    // Gives every copy back (silence).
    ~LiveVoices() { silence(); }

    // Renders `frames` samples into `out` (overwritten), carrying out each
    // event at its frame: the block is rendered in pieces split at the
    // events, which come in the order of their frames (a frame past the
    // block counts as its last). New notes play `instrument`.
    void process(const LiveEvent* events, std::uint32_t eventCount, PreparedInstrument& instrument, float* out,
                 std::uint32_t frames);

    void noteOn(int key, int velocity, PreparedInstrument& instrument);
    void noteOff(int key);
    // Adds the voices' next `count` samples into `out`, voice 0 first, each
    // voice's note before its release voice, as a song's channels add up.
    void render(float* out, std::uint32_t count);

    // Ends every note and every fade at once, their copies given back to
    // the instruments they came from.
    void silence();

    // The voice that plays `key`, or -1.
    int voiceOf(int key) const;

private:
    struct Voice {
        InstrumentTree instance;
        PreparedInstrument* instanceFrom = nullptr;
        NoteState state;
        ReleaseVoice release;
        PreparedInstrument* releaseFrom = nullptr;
        KeyRelease keyRelease;
        int key = -1;
        std::uint64_t startOrder = 0;
    };

    // The voice for a new note on `key`: the key's own, a free one, or the
    // one whose note started first.
    Voice& voiceFor(int key);
    static void moveToRelease(Voice& voice);
    static void end(Voice& voice);
    static void renderVoice(Voice& voice, float* out, std::uint32_t count);

    std::array<Voice, voiceCount> voices_{};
    std::uint64_t notesStarted_ = 0;
};
