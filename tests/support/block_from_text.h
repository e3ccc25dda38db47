#pragma once

// A song written as song text, encoded to the block a program carries. A
// text that does not read throws, naming its line.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "song/song_text.h"
#include "song/song_writer.h"

inline std::vector<std::uint8_t> blockFromText(std::string_view text)
{
    SongRecords records;
    TextError error;
    if (!parseSongText(text, records, error)) {
        throw std::runtime_error("test song, line " + std::to_string(error.line) + ": " + error.message);
    }
    return encodeBlock(records);
}
