#pragma once

// Which library instrument plays a General MIDI program or drum, and the
// way back: the program a library instrument is exported as. The tables
// are in song/midi_instruments.cpp and docs/midi.md.

#include <optional>
#include <string_view>

// The General MIDI family of a program (0 to 127): "piano", "strings", ...
std::string_view programFamily(int program);

// The library instrument that plays a program (0 to 127).
std::string_view instrumentForProgram(int program);

// A drum of the General MIDI drum map (MIDI channel 10): the library
// instrument and the song note it plays at.
struct DrumSound {
    std::string_view instrument;
    int note = 57;  // A-4, where a drum sounds as written
};

// The drum for a key of channel 10, or nothing for a key the map leaves
// out.
std::optional<DrumSound> drumForKey(int key);

// The program a library instrument is written as in a MIDI file: the first
// program that imports as it, or nothing for an instrument no program
// imports as (the drums, the effects that no family takes).
std::optional<int> programForInstrument(std::string_view name);
