#pragma once

// A MIDI file made into a song text: notes quantised to rows, the file's
// first tempo, MIDI channels spread over the song's eight channels by how
// many notes each sounds at once, General MIDI programs and drums played by
// library instruments. What the song cannot carry is counted and said,
// never dropped silently. The same file and options give the same text,
// byte for byte, on every platform (integer arithmetic throughout).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "song/midi_file.h"

struct MidiImportOptions {
    int rowsPerBeat = 4;  // rows a quarter note, 1 to 32
    int rowsPerPattern = 64;  // 1 to 255
    std::uint16_t channels = 0xffff;  // bit c: MIDI channel c + 1 is taken
    std::vector<bool> tracks;  // entry t: track t + 1 is taken; empty for all
    // A library instrument chosen for a MIDI channel (index 0 for channel
    // 1); empty for the one its program gives. On channel 10 it plays the
    // notes as notes, not as drums.
    std::array<std::string, 16> instruments;
    std::string sourceName;  // the file's name, for the text's first line
};

struct MidiImport {
    std::string text;  // the song text
    // "kept 1,204 of 1,310 notes; 106 dropped where more than 8 sounded at once"
    std::string summary;
    std::vector<std::string> warnings;  // each one line
    std::size_t notes = 0;  // the notes of the channels and tracks taken
    std::size_t kept = 0;
    std::size_t droppedAtOnce = 0;  // where more than eight sounded at once
    std::size_t droppedPastEnd = 0;  // past the longest song the limits allow
    std::size_t droppedOutOfRange = 0;  // below the song's lowest note
    std::size_t droppedDrums = 0;  // drum keys the drum map leaves out
    std::uint32_t rows = 0;  // the song's rows
    std::uint16_t tempo = 0;  // the song's tempo
};

// Makes the song text. False with `error` (one line) when the options ask
// for what the file does not have (a track it lacks).
bool importMidi(const MidiFile& file, const MidiImportOptions& options, MidiImport& result, std::string& error);

// "1,310": a count as the summary writes it.
std::string countText(std::uint64_t count);
