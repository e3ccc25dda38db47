#pragma once

#include <iosfwd>
#include <string>

#include "song/song.h"

// Writes each warning of the song (see checkSongWarnings) on a line of its
// own: "NAME: warning: pattern 1, row 4, channel 1 (order entry 2): ...".
void printSongWarnings(std::ostream& out, const std::string& name, const Song& song);

// The first of those lines, with the count of the others ("... (and 2
// more warnings: vornel info NAME lists them)"); empty when there is none.
std::string songWarningSummary(const std::string& name, const Song& song);
