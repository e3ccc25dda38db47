#pragma once

// What a song may legally hold but almost surely holds by a slip: notes
// that no instrument plays, effects whose parameters change nothing heard,
// patterns that the order list never plays. The tools print these as
// warnings; the song plays as it is.

#include <string>
#include <vector>

#include "song/song.h"

struct SongWarning {
    // Where the slip is, as a person counts: the order entry that first
    // plays it (-1 for a pattern that no entry plays), the pattern, the row
    // (-1 for the whole pattern) and the channel, 1 to 8 (0 for none).
    int entry = -1;
    int pattern = -1;
    int row = -1;
    int channel = 0;
    std::string message;  // what happens, e.g. "a note on instrument 5, which ..."
    int otherPlaces = 0;  // further places with the same message
};

// The warnings of a song, each slip once with its first place in playing
// order (unplayed patterns last). Order entries that name no pattern are
// left out: they break a song limit, which checkSongLimits reports.
std::vector<SongWarning> checkSongWarnings(const Song& song);

// "pattern 1, row 4, channel 1 (order entry 2): <message> (and 3 more
// places)".
std::string songWarningText(const SongWarning& warning);
