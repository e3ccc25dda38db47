#pragma once

#include <array>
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

// The presence mask in front of a node's optional values: one bit per
// entry; a present entry is followed by its 32-bit value, an absent one
// costs nothing and reads as 0.0.
class PresenceMask {
public:
    static constexpr std::uint32_t maxEntries = 16;

    // Reads the (entryCount + 7) / 8 mask bytes.
    PresenceMask(SongReader& reader, std::uint32_t entryCount);

    // The value of the entry at the cursor; moves the cursor on by one.
    float nextOptionalValue();
    // The same value as its 32 bits (0 for an absent entry).
    std::uint32_t nextOptionalBits();

private:
    SongReader& reader_;
    std::uint32_t count_;
    std::uint32_t cursor_ = 0;
    std::array<std::uint8_t, (maxEntries + 7) / 8> bytes_{};
};

// Trees deeper than this are refused; the root is level 1.
inline constexpr int maxTreeDepth = 64;

// Reads a whole song block; null when the block is cut short or holds a
// node the reader cannot follow. No partial song is ever returned.
std::unique_ptr<Song> readSong(SongReader& reader);

// The record readers readSong is made of. readInstrument gives null for an
// empty node, and also (setting `failed`) for an unknown type code or a
// node below level maxTreeDepth.
InstrumentTree readInstrument(SongReader& reader, int level = 1);
std::unique_ptr<Pattern> readPattern(SongReader& reader);
void readTrack(SongReader& reader, std::vector<PatternCell>& track);
PatternCell readCell(SongReader& reader);
