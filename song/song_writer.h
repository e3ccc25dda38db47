#pragma once

#include <cstdint>
#include <vector>

#include "song/song_records.h"

// Encodes the records as a song block, storing exactly what they say is
// present; fills `offsets` when given.
std::vector<std::uint8_t> encodeBlock(const SongRecords& records, BlockOffsets* offsets = nullptr);
