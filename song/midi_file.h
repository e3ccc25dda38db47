#pragma once

// A Standard MIDI File read into its events: formats 0 and 1, time in ticks
// of a quarter note. What a song can use is kept (notes, program changes,
// pan, volume and expression controllers, pitch bends, tempo, time
// signature, track names); every other event is read past by its length.
// The file is a stranger's: every length is checked against the bytes that
// are there, and the work and memory are bounded by the file's size.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class MidiEventKind : std::uint8_t {
    noteOn,  // `key`, `value` the velocity (1 to 127)
    noteOff,  // `key` (a note-on with velocity 0 is read as one)
    controller,  // `key` the controller number, `value` its value
    program,  // `key` the program, 0 to 127
    pitchBend,  // `number` 0 to 16383, 8192 the centre
    tempo,  // `number` microseconds a quarter note
    timeSignature,  // `key` the numerator, `value` the denominator's power of 2
    endOfTrack,
};

struct MidiEvent {
    std::uint64_t tick = 0;  // from the start of the file
    std::uint32_t order = 0;  // the event's place in its track, for a stable sort
    std::uint16_t track = 0;  // 0-based
    MidiEventKind kind = MidiEventKind::noteOn;
    std::uint8_t channel = 0;  // 0 to 15, for channel events
    std::uint8_t key = 0;
    std::uint8_t value = 0;
    std::uint32_t number = 0;
};

struct MidiFile {
    std::uint16_t format = 0;  // 0 or 1
    std::uint16_t ticksPerQuarter = 0;
    // The name of each track (its first track name event), empty when it
    // has none.
    std::vector<std::string> trackNames;
    // Every track's events together, by tick; at the same tick, in the
    // order of their tracks and then as each track has them.
    std::vector<MidiEvent> events;
    std::uint64_t lastTick = 0;  // the latest event's tick: the file's end
};

// Reads a MIDI file. On failure returns false with `error` one line that
// says what is wrong and at which byte offset ("byte 22: ...").
bool readMidiFile(const std::uint8_t* data, std::size_t size, MidiFile& file, std::string& error);

// Whether bytes begin as a MIDI file does ("MThd").
bool looksLikeMidiFile(const std::uint8_t* data, std::size_t size);
