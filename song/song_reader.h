#pragma once

#include <cstdint>
#include <memory>

#include "song/song.h"

// Cursor over a song block. A read beyond the end yields 0 and sets
// `failed`, which stays set; the reader never stops early.
struct SongReader {
    SongReader(const std::uint8_t* block, std::uint32_t length) : source(block), sourceLength(length) {}

    std::uint8_t readByte();
    std::uint32_t readU32();
    float readF32();

    const std::uint8_t* source;
    std::uint32_t sourceLength;
    std::uint32_t position = 0;
    bool failed = false;
};

// Reads a whole song block; null when the block is cut short or holds a
// node the reader cannot follow. No partial song is ever returned.
std::unique_ptr<Song> readSong(SongReader& reader);
