#pragma once

// Which library instrument each instrument of a song is. A block keeps no
// names, so the tree tells: an instrument is a library instrument when it
// holds that instrument's tree, node for node.

#include <string>
#include <vector>

#include "song/instrument_library.h"
#include "song/song_records.h"

// For each instrument of the song (index = instrument number - 1), the name
// of the library instrument of `names` whose tree it holds, or "" for one
// of the song's own. A library instrument under an amplify of its own (made
// softer or louder) is that instrument.
std::vector<std::string> libraryInstrumentNames(const SongRecords& records, const std::vector<std::string>& names,
                                                const InstrumentLibrary& library);
