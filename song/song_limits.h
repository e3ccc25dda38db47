#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "song/song.h"

// The largest sample count a song may have: the WAV header's sizes
// (36 + 2 x samples) must fit in 32 bits.
inline constexpr std::uint64_t maxSampleCount = 2147483629;

// Samples per tick at a tempo: a minute's samples (2646000) over tempo x 24
// ticks, rounded down; 0 for tempo 0.
std::uint32_t samplesPerTickAt(std::uint16_t tempo);

// The rows the order list plays, through the whole song (0 when an entry
// names no pattern).
std::uint64_t songRowCount(const Song& song);

// The song's length in samples, computed in 64 bits, as the sequencer
// would size its output (0 when an order entry names no pattern).
std::uint64_t songSampleCount(const Song& song);

// The limits a song must meet before it is rendered. True when the song
// meets them all; otherwise false, with a one-line message that names the
// first limit it breaks in `message` (`size` bytes, at least 1; cut short
// if it does not fit). Needs no heap.
bool songMeetsLimits(const Song& song, char* message, std::size_t size);

// The same as a string: empty when the song meets the limits.
inline std::string checkSongLimits(const Song& song)
{
    char message[160];
    return songMeetsLimits(song, message, sizeof message) ? std::string() : std::string(message);
}
