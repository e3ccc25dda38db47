#pragma once

// Library instruments written out in full: a song text that stands without
// a library, as the page opens the library's example songs.

#include <string>
#include <string_view>

#include "song/song_text.h"

class InstrumentLibrary;

// The tree of the library instrument `name` as its file writes it (its
// instrument 1, from the kind to its last parameter or '}', comments and
// layout inside it kept). False with `reason` in a few words when the
// library has no such instrument or its file does not read.
bool libraryTreeText(const InstrumentLibrary& library, const std::string& name, std::string& tree,
                     std::string& reason);

// `text` with each `library "NAME"` replaced by the instrument's tree
// (libraryTreeText), its lines after the first indented as the line the
// reference stands on; the rest of the text as it is. False with `error`
// when the text does not read.
bool writeOutLibrary(std::string_view text, const InstrumentLibrary& library, std::string& written,
                     TextError& error);
