#pragma once

// The song text as the page's editor sees it, in JSON: the song read from
// the text (instruments with their parameters and names, patterns with
// their cells, the order list, tempo and volume) together with where each
// part stands in the text, so that the page can change one part and leave
// the rest of the text as it is. Offsets are counted in UTF-16 code units,
// as JavaScript counts a string.

#include <string>
#include <string_view>

#include "song/instrument_library.h"
#include "song/song_records.h"
#include "song/song_text.h"

// Reads `text`. On success the JSON is {"ok":true, ...} and `records` holds
// the song; on an error it is {"ok":false,"error":{"line","column","message"}}
// and `records` is left as it was. `library "NAME"` comes from `library`
// (none: an error).
std::string songTextJson(std::string_view text, SongRecords& records, const InstrumentLibrary* library = nullptr);

// A reading error as JSON: {"ok":false,"error":{"line","column","message"}}.
std::string textErrorJson(const TextError& error);

// A text the engine wrote, as JSON: {"ok":true,"text":...}.
std::string writtenTextJson(std::string_view text);

// The node kinds (song/node_kinds.h) in JSON: for each its type code, name,
// inputs and parameters (name, whole or real, required, optional, low, high,
// unit).
std::string nodeKindsJson();
