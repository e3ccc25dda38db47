#pragma once

// The song text: the readable form of a song block, for people (the format
// is described in docs/song-text.md).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "song/song_records.h"

struct TextError {
    std::size_t line = 0;  // 1-based
    std::size_t column = 0;  // 1-based
    std::string message;  // says what was expected there
};

struct SongTextMap;
class InstrumentLibrary;

// Parses a song text. On an error returns false, fills `error` and leaves
// `records` (and `map`) untouched. `library "NAME"` takes the instrument from
// `library`; without one it is an error. Given a map, fills it with where
// each part of the song stands in the text (song/song_text_map.h); an
// instrument taken from the library has no nodes there.
bool parseSongText(std::string_view text, SongRecords& records, TextError& error,
                   const InstrumentLibrary* library = nullptr, SongTextMap* map = nullptr);

// Writes the records as song text; parseSongText of the result gives
// records that encode to the same block.
std::string writeSongText(const SongRecords& records);

// One instrument tree as the text writes it after "instrument N = ";
// nested lines are indented by `indent` + 2 spaces per level.
std::string writeNodeText(const NodeRecord& root, int indent = 0);

// One pattern as the text writes it: "pattern N rows=R", then its rows.
std::string writePatternText(const PatternRecord& pattern, std::size_t number);

// One pattern cell as the text writes it: "C-4 01 V40 ...".
std::string cellText(const CellRecord& cell);

// The text names of single values, shared with the tools.
std::string noteText(std::uint8_t note);  // "A-4", "===", "^^^"
std::string floatText(std::uint32_t bits);  // shortest form that reads back exactly
std::string nodeKindText(std::uint8_t typeCode);  // "adsr", "osc sine", ...
