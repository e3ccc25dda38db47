#pragma once

#include <cstdint>
#include <vector>

#include "song/song_records.h"

// Encodes the records as a song block, storing exactly what they say is
// present; fills `offsets` when given. The records hold at most 255
// instruments, patterns and order entries (the text reader sees to it).
std::vector<std::uint8_t> encodeBlock(const SongRecords& records, BlockOffsets* offsets = nullptr);
