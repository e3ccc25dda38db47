#pragma once

// A song written as a Standard MIDI File (format 1): a first track with the
// tempo and a 4/4 time signature, then one track for each song channel
// that plays notes, on MIDI channels 1 to 8. A row is 24 ticks of 96 a
// quarter note (the song counts 4 rows a beat), and the tempo is the
// song's true pace, the engine's whole samples a tick included, so the
// file lasts as long as the song. A note sounds from the row that starts it
// to the row of its note-off, its cut or the channel's next note, at the
// channel's volume (the V effect) as its velocity; a library instrument of
// a known family becomes a program change.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "song/song.h"

struct MidiExport {
    std::vector<std::uint8_t> bytes;  // the file
    std::size_t notes = 0;  // note-ons written
    std::vector<std::string> warnings;  // what the file cannot carry, counted
};

// `instrumentNames` holds for each instrument of the song (index =
// instrument number - 1) the library instrument it is, or "" for one of
// the song's own.
MidiExport exportMidi(const Song& song, const std::vector<std::string>& instrumentNames);
