#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "song/song.h"

// Why a song block cannot be played.
enum class SongRefusal {
    none,
    // Cut short, or holding a node the reader cannot follow.
    unreadable,
    // Read, but breaking a song limit (songMeetsLimits).
    limits,
};

// Reads a song block for playing: the song when it reads and meets the
// limits; otherwise null, with why in `refusal` and a one-line reason in
// `problem` (`size` bytes, at least 1). Needs no heap beyond the song's.
std::unique_ptr<Song> readPlayableSong(const std::uint8_t* block, std::uint32_t length, SongRefusal& refusal,
                                       char* problem, std::size_t size);
